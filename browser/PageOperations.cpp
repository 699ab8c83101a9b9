/*
 * Runs an operation at once when nothing stands in its way, and otherwise queues it for a flush
 * from the event loop. Two queues keep the order: m_handlerOps is moved ahead of m_ops before
 * operations are taken from the front.
 */
#include "browser/PageOperations.h"

#include <QTimer>

namespace velmora {

PageOperations::PageOperations(QObject* parent) : QObject(parent) {}

void PageOperations::perform(std::function<void()> op)
{
    if (!mayRun()) {
        m_handlerOps.push_back(std::move(op));
        scheduleFlush();
        return;
    }
    if (m_holdForBlank || !m_ops.empty()) {
        m_ops.push_back(std::move(op));
        scheduleFlush();
        return;
    }
    op();
}

void PageOperations::holdForBlank(int limitMs)
{
    m_holdForBlank = true;
    QTimer::singleShot(limitMs, this, [this] { releaseBlankHold(); });
}

void PageOperations::releaseBlankHold()
{
    if (!m_holdForBlank)
        return;
    m_holdForBlank = false;
    scheduleFlush();
}

void PageOperations::clear()
{
    m_ops.clear();
    m_handlerOps.clear();
}

void PageOperations::scheduleFlush()
{
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
        // Cleared before flushing, so that flush() can schedule another round.
        m_flushScheduled = false;
        flush();
        },
        Qt::QueuedConnection);
}

void PageOperations::takeHandlerOps()
{
    // Taken from the back and pushed to the front, the order survives: a, b ahead of c gives a, b,
    // c.
    while (!m_handlerOps.empty()) {
        m_ops.push_front(std::move(m_handlerOps.back()));
        m_handlerOps.pop_back();
    }
}

void PageOperations::flush()
{
    if (!mayRun()) {
        scheduleFlush();
        return;
    }
    takeHandlerOps();
    while (!m_ops.empty() && !m_holdForBlank && mayRun()) {
        // Taken off the queue before it runs, since the operation may itself call perform() or
        // clear().
        std::function<void()> op = std::move(m_ops.front());
        m_ops.pop_front();
        guard(op);
        // Operations asked for while it ran go first.
        takeHandlerOps();
    }
}

}  // namespace velmora
