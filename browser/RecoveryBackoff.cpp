#include "browser/RecoveryBackoff.h"

#include <algorithm>

namespace velmora {
namespace {

constexpr qint64 kMinuteMs = 60000;
// More deaths than this within a minute slow every recovery down, also
// those of a page that loads each time and dies right after.
constexpr int kDeathsBeforeSlowing = 10;
constexpr int kSlowDelayMs = 2000;

qint64 g_settleMs = RecoveryBackoff::kSettleMs;

}  // namespace

void RecoveryBackoff::setSettleMs(qint64 ms)
{
    g_settleMs = ms;
}

void RecoveryBackoff::recovered(qint64 nowMs)
{
    if (m_recoveredAt < 0)
        m_recoveredAt = nowMs;
}

void RecoveryBackoff::died(qint64 nowMs)
{
    m_deaths.removeIf([nowMs](qint64 at) { return nowMs - at > kMinuteMs; });
    m_deaths.append(nowMs);
    // Died again before any document came back, or soon after one came:
    // the last recovery failed.
    const bool lived = !m_everDied || (m_recoveredAt >= 0 && nowMs - m_recoveredAt >= g_settleMs);
    m_failedInARow = lived ? 0 : m_failedInARow + 1;
    m_everDied = true;
    m_recoveredAt = -1;
}

int RecoveryBackoff::delayMs() const
{
    static const int steps[] = {0, 1000, 3000};
    int delay = steps[std::clamp(m_failedInARow, 0, 2)];
    if (m_deaths.size() > kDeathsBeforeSlowing)
        delay = std::max(delay, kSlowDelayMs);
    return delay;
}

}  // namespace velmora
