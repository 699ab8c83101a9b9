#include "browser/RecoveryBackoff.h"

#include <algorithm>

namespace velmora {
namespace {

constexpr qint64 kMinuteMs = 60000;
// More deaths than this within a minute slow every recovery down, also
// those of a page that loads each time and dies right after.
constexpr int kDeathsBeforeSlowing = 10;
constexpr int kSlowDelayMs = 2000;

}  // namespace

void RecoveryBackoff::died(qint64 nowMs)
{
    m_deaths.removeIf([nowMs](qint64 at) { return nowMs - at > kMinuteMs; });
    m_deaths.append(nowMs);
    // Died again before any document came back: the last recovery failed.
    m_failedInARow = m_recoveredSinceDeath ? 0 : m_failedInARow + 1;
    m_recoveredSinceDeath = false;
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
