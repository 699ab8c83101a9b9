/*
 * Counts dialogs asked for within kSuccessiveMs of the last one closing; with kLimit at 3, the
 * fourth in a row silences the page.
 */
#include "browser/DialogThrottle.h"

namespace velmora {

bool DialogThrottle::allow(qint64 nowMs)
{
    if (m_silenced)
        return false;
    if (m_lastClosed >= 0 && nowMs - m_lastClosed <= kSuccessiveMs)
        ++m_inARow;
    else
        m_inARow = 1;
    if (m_inARow > kLimit)
        m_silenced = true;
    return !m_silenced;
}

void DialogThrottle::closed(qint64 nowMs)
{
    m_lastClosed = nowMs;
}

void DialogThrottle::pageChanged()
{
    *this = DialogThrottle();
}

}  // namespace velmora
