#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace velmora {

// Which new-window requests of a page may reach the desktop. A page gets a
// window only from a player's gesture (a click, a key), one per gesture (the
// engine counts a gesture for the first request after it alone), and a few a
// second at most however fast the player clicks or types. A partner button
// of the client's own opens the one window its script asks for, soon after.
class NewWindowGate {
public:
    // Every link cell of the channel table is one window.open.
    static constexpr int kPerTrust = 1;
    static constexpr qint64 kTrustMs = 2000;
    static constexpr int kPerSecond = 3;

    // Whether a request goes out; userInitiated: the engine counts it the one
    // of a player's gesture.
    bool admit(bool userInitiated, qint64 nowMs);
    // As admit, and the first refusal is written to the log (the rest are counted).
    bool admitOrLog(bool userInitiated, qint64 nowMs);
    // The client itself is about to run a script that opens a window from the page.
    void trustFor(qint64 nowMs);
    // Requests refused so far, and whether the first refusal is still to be told.
    int refused() const { return m_refused; }
    bool takeFirstRefusal();

private:
    qint64 m_trustedUntil = -1;
    int m_trusted = 0;  // windows the client's scripts may still open
    qint64 m_secondStart = -1;
    int m_inSecond = 0;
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

// The memory one page process may take before the engine ends it (MiB): a
// third of the machine's, within bounds a real game stays under and the
// machine keeps room beside. setting: the VELMORA_PAGE_MEMORY_LIMIT_MB
// environment variable, a whole number of MiB that overrides it (tests give
// a small one); anything else leaves the share.
inline constexpr qint64 kPageMemoryFloorMb = 1536;
inline constexpr qint64 kPageMemoryCeilingMb = 8192;
qint64 pageMemoryLimitMb(qint64 machineMb, const QByteArray& setting);

}  // namespace velmora
