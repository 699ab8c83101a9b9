#pragma once

#include <QList>
#include <QtGlobal>

namespace velmora {

// How long a dead page waits before it is brought back, and when to stop:
// each recovery that fails (the page dies again before any document came
// back) waits longer than the one before, and after a few failures in a row
// the recoveries stop. A page that dies very often waits longer even when
// each recovery works.
class RecoveryBackoff {
public:
    // Failed recoveries in a row before giving up.
    static constexpr int kAttempts = 3;

    void died(qint64 nowMs);
    // A document came back: the recovery worked.
    void recovered() { m_recoveredSinceDeath = true; }
    // One more recovery asked for after giving up; should it fail too, it
    // gives up again at once.
    void retryOnce() { m_failedInARow = kAttempts - 1; }

    bool givenUp() const { return m_failedInARow >= kAttempts; }
    // Before the recovery after the last death.
    int delayMs() const;

private:
    int m_failedInARow = 0;
    bool m_recoveredSinceDeath = true;
    QList<qint64> m_deaths;  // when the page died, within the minute before the last death
};

}  // namespace velmora
