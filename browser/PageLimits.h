#pragma once

#include <QtGlobal>

namespace velmora {

// Which new-window requests of a page may reach the desktop. A page gets its
// new windows only from a player's gesture (a click, a key), and a few per
// gesture at most; the client's own scripts (the partner buttons) are
// trusted for a moment after they run.
class NewWindowGate {
public:
    static constexpr int kPerGesture = 3;
    static constexpr qint64 kGestureMs = 1000;
    static constexpr qint64 kTrustMs = 2000;

    // Whether a request the engine says the player started (or not) goes out.
    bool admit(bool userInitiated, qint64 nowMs);
    // As admit, and the first refusal is written to the log (the rest are counted).
    bool admitOrLog(bool userInitiated, qint64 nowMs);
    // The client itself is about to open windows from the page.
    void trustFor(qint64 nowMs) { m_trustedUntil = nowMs + kTrustMs; }
    // Requests refused so far, and whether the first refusal is still to be told.
    int refused() const { return m_refused; }
    bool takeFirstRefusal();

private:
    qint64 m_trustedUntil = -1;
    qint64 m_windowStart = -1;
    int m_inWindow = 0;
    int m_refused = 0;
    bool m_refusalTold = false;
};

// How many of the pages' console messages reach the log: the first few of
// each page, and no more than a few hundred in a whole run, with a count of
// the rest told once per page, so no page can fill the player's disk.
class ConsoleLimit {
public:
    static constexpr int kPerPage = 20;
    static constexpr int kPerRun = 200;

    // Whether this message is written; false once the page has had its share.
    bool admit();
    // The number dropped so far on this page, to be told once; 0 when there is nothing (new) to tell.
    int takeDroppedNotice();
    // A new page starts with a fresh share.
    void pageChanged();

private:
    int m_written = 0;
    int m_writtenInRun = 0;
    int m_dropped = 0;
    bool m_told = false;
};

}  // namespace velmora
