/*
 * Decides by counters and by times the caller passes in, with no timers. A refusal is counted, and
 * its notice is handed out once.
 */
#include "browser/PageLimits.h"

namespace velmora {

bool NewWindowGate::admit(bool userInitiated, qint64 nowMs)
{
    // Trusted requests return before the counters, so they use up none of a gesture's share.
    if (nowMs <= m_trustedUntil)
        return true;
    if (!userInitiated) {
        ++m_refused;
        return false;
    }
    // A burst from one gesture: the first few go, the rest are refused.
    if (m_windowStart < 0 || nowMs - m_windowStart > kGestureMs) {
        // The span runs from its first request and does not slide: with requests at 0, 300 and 900
        // admitted, one at 1000 is refused and one at 1001 opens a new span.
        m_windowStart = nowMs;
        m_inWindow = 0;
    }
    if (m_inWindow >= kPerGesture) {
        ++m_refused;
        return false;
    }
    ++m_inWindow;
    return true;
}

bool NewWindowGate::admitOrLog(bool userInitiated, qint64 nowMs)
{
    if (admit(userInitiated, nowMs))
        return true;
    if (takeFirstRefusal())
        qInfo("velmora: a page asked for a new window without a player's click; refused (further refusals are "
              "counted)");
    return false;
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
    // m_writtenInRun is left alone, so ten pages of 20 messages use up the run's 200.
    m_written = 0;
    m_dropped = 0;
    m_told = false;
}

}  // namespace velmora
