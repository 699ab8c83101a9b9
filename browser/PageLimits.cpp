/*
 * Keeps a page within budgets for new windows, log messages and memory. The window gate spends a
 * gesture's share first, then what trustFor granted, and counts the rest as refused. Time comes
 * from the caller.
 */
#include "browser/PageLimits.h"

#include <algorithm>

namespace velmora {

bool NewWindowGate::admit(bool userInitiated, qint64 nowMs)
{
    if (userInitiated) {
        // Seconds start with a gesture, not the clock: one begun at 5000 lasts until a request at
        // 6000 or later.
        if (m_secondStart < 0 || nowMs - m_secondStart >= 1000) {
            m_secondStart = nowMs;
            m_inSecond = 0;
        }
        if (m_inSecond < kPerSecond) {
            ++m_inSecond;
            return true;
        }
    }
    // The partner's script may run while the player is at it too.
    if (m_trusted > 0 && nowMs <= m_trustedUntil) {
        --m_trusted;
        return true;
    }
    ++m_refused;
    return false;
}

bool NewWindowGate::admitOrLog(bool userInitiated, qint64 nowMs)
{
    if (admit(userInitiated, nowMs))
        return true;
    if (takeFirstRefusal())
        qInfo(
            "velmora: a page asked for a new window beyond the player's clicks and keys; refused (further "
            "refusals are counted)");
    return false;
}

void NewWindowGate::trustFor(qint64 nowMs)
{
    // What an earlier button's script left unopened has lapsed by now.
    if (nowMs > m_trustedUntil)
        m_trusted = 0;
    // Grants add up while the time runs: calls at 0 and 1500 allow two windows until 3500.
    m_trusted += kPerTrust;
    m_trustedUntil = nowMs + kTrustMs;
}

bool NewWindowGate::takeFirstRefusal()
{
    if (m_refused == 0 || m_refusalTold)
        return false;
    m_refusalTold = true;
    return true;
}

bool ConsoleLimit::admit()
{
    if (m_written < kPerPage && m_writtenInRun < kPerRun) {
        ++m_written;
        ++m_writtenInRun;
        return true;
    }
    ++m_dropped;
    return false;
}

int ConsoleLimit::takeDroppedNotice()
{
    if (m_dropped == 0 || m_told)
        return 0;
    m_told = true;
    return m_dropped;
}

void ConsoleLimit::pageChanged()
{
    // The run's count stays: ten pages of 20 messages use up all 200.
    m_written = 0;
    m_dropped = 0;
    m_told = false;
}

qint64 pageMemoryLimitMb(qint64 machineMb, const QByteArray& setting)
{
    // A setting is taken unbounded; otherwise 8192 gives 2730, and 3000 gives 1536 instead of
    // 1000.
    bool ok = false;
    const qint64 set = setting.trimmed().toLongLong(&ok);
    if (ok && set > 0)
        return set;
    // A machine of unknown size gets the floor.
    return std::clamp(machineMb / 3, kPageMemoryFloorMb, kPageMemoryCeilingMb);
}

}  // namespace velmora
