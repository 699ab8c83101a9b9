/*
 * Races a script ping against a single-shot timer after each load request; an answer or settle()
 * ends the watch, and only an unanswered expiry calls the hung handler.
 */
#include "browser/PageWatch.h"

#include "base/HandlerGuard.h"

#include <QPointer>
#include <QTimer>

namespace velmora {

PageWatch::PageWatch(QObject* parent, Page page, std::function<void()> hung)
    : QObject(parent), m_page(std::move(page)), m_hung(std::move(hung)), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { expired(); });
}

bool PageWatch::answering() const
{
    return m_page.waitsOnPlayer() || m_page.answering();
}

void PageWatch::watchLoad()
{
    // A ping answered after settle() or a newer watchLoad() carries an old number, so it cannot
    // stop the current watch's timer.
    const int round = ++m_round;
    m_answered = false;
    m_timer->start(kAnswerLimitMs);
    QPointer<PageWatch> self(this);
    m_page.ping([self, round] {
        if (self && self->m_round == round) {
            self->m_answered = true;
            self->m_timer->stop();
        }
    });
}

void PageWatch::settle()
{
    ++m_round;
    m_answered = true;
    m_timer->stop();
}

void PageWatch::expired()
{
    if (m_answered)
        return;
    // A page waiting on its own dialog answers once the player has.
    if (m_page.waitsOnPlayer()) {
        m_timer->start(kAnswerLimitMs);
        return;
    }
    // Settled first, so a watch the handler starts is not undone here.
    settle();
    guard(m_hung);
}

}  // namespace velmora
