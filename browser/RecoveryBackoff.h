#pragma once

#include <QList>
#include <QtGlobal>

namespace velmora {

// How long a dead page waits before it is brought back, and when to stop:
// each recovery that fails (the page dies again before any document came
// back, or soon after one came, as a page that eats memory until it is
// killed does) waits longer than the one before, and after a few failures
// in a row the recoveries stop. A page that dies very often waits longer
// even when each recovery works.
class RecoveryBackoff {
public:
    // Failed recoveries in a row before giving up.
    static constexpr int kAttempts = 3;
    // How long a page that came back must live for its recovery to count as one that worked.
    static constexpr qint64 kSettleMs = 30000;
    // Tests that bring a page back many times in a row shorten it.
    static void setSettleMs(qint64 ms);

    void died(qint64 nowMs);
    // A document came back.
    void recovered(qint64 nowMs);
    // One more recovery asked for after giving up; should it fail too, it
    // gives up again at once.
    void retryOnce() { m_failedInARow = kAttempts - 1; }

    bool givenUp() const { return m_failedInARow >= kAttempts; }
    // Before the recovery after the last death.
    int delayMs() const;

private:
    int m_failedInARow = 0;
    qint64 m_recoveredAt = -1;  // when the last document came back; -1: none since the last death
    bool m_everDied = false;
    QList<qint64> m_deaths;  // when the page died, within the minute before the last death
};

}  // namespace velmora
