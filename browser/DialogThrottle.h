#pragma once

#include <QtGlobal>

namespace velmora {

// Tells a page that keeps opening dialogs from one that asks now and then:
// a dialog asked for soon after the previous one closed continues a run, and
// a run longer than the limit silences the page until another page loads.
class DialogThrottle {
public:
    static constexpr int kLimit = 3;
    static constexpr qint64 kSuccessiveMs = 3000;

    // Whether a dialog asked for at this time may be shown.
    bool allow(qint64 nowMs);
    void closed(qint64 nowMs);
    void pageChanged();
    bool silenced() const { return m_silenced; }

private:
    int m_inARow = 0;
    qint64 m_lastClosed = -1;
    bool m_silenced = false;
};

}  // namespace velmora
