#include "browser/PageRecovery.h"

#include "base/HandlerGuard.h"
#include "browser/PageMessage.h"

#include <QDeadlineTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace velmora {
namespace {

// A load asked for that the engine never starts must not hold the recovery.
constexpr int kLoadStartLimitMs = 5000;

// Monotonic milliseconds.
qint64 now()
{
    return QDeadlineTimer::current().deadline();
}

}  // namespace

PageRecovery::PageRecovery(QWidget* browser, std::function<void()> reload, std::function<void()> stop,
                           PageMessage* message)
    : QObject(browser),
      m_browser(browser),
      m_reload(std::move(reload)),
      m_stop(std::move(stop)),
      m_message(message ? message : new PageMessage(browser))
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { fire(); });
}

PageRecovery::~PageRecovery() = default;

bool PageRecovery::messageShown() const
{
    return m_message->shown(this);
}

QPushButton* PageRecovery::retryButton() const
{
    return messageShown() ? m_message->retryButton() : nullptr;
}

void PageRecovery::pageDied(bool outOfMemory)
{
    m_backoff.died(now());
    m_outOfMemory = outOfMemory;
    m_dead = true;
    if (m_backoff.givenUp()) {
        m_timer->stop();
        m_state = State::GaveUp;
        // The engine carries a load on from one dying page process to the
        // next: stopped, nothing loads under the message, and the player's
        // retry loads the page rather than waiting for that load.
        if (m_loadPending) {
            m_loadPending = false;
            if (m_stop)
                guard(m_stop);
        }
        showMessage();
        return;
    }
    if (m_state == State::GaveUp)
        return;
    if (m_loadPending) {
        // A navigation under way carries on in a new page process.
        m_timer->stop();
        m_state = State::WaitingForLoad;
        return;
    }
    schedule();
}

void PageRecovery::loadRequested()
{
    m_loadPending = true;
    QTimer::singleShot(kLoadStartLimitMs, this, [this] {
        if (m_loadPending && !m_loadSeen) {
            m_loadPending = false;
            if (m_dead)
                schedule();
        }
    });
    m_loadSeen = false;
    waitForTheLoad();
}

void PageRecovery::loadDropped()
{
    m_loadPending = false;
    if (m_dead)
        schedule();
}

void PageRecovery::loadStarted()
{
    m_loadPending = true;
    m_loadSeen = true;
    waitForTheLoad();
}

void PageRecovery::waitForTheLoad()
{
    // A load on its way brings the page back by itself: no reload of ours.
    if (m_state == State::Scheduled || m_state == State::WaitingForShow) {
        m_timer->stop();
        m_state = State::WaitingForLoad;
    }
}

void PageRecovery::loadStopped()
{
    m_loadPending = false;
    if (m_dead)
        schedule();
}

void PageRecovery::loadFinished(bool processAlive)
{
    m_loadPending = false;
    if (!processAlive) {
        if (m_dead)
            schedule();
        return;
    }
    m_dead = false;
    m_backoff.recovered(now());
    m_timer->stop();
    m_state = State::Alive;
    hideMessage();
}

void PageRecovery::schedule()
{
    if (m_state == State::GaveUp)
        return;
    m_state = State::Scheduled;
    m_timer->start(m_backoff.delayMs());
}

void PageRecovery::fire()
{
    if (!m_dead) {
        m_state = State::Alive;
        return;
    }
    if (m_loadPending) {
        m_state = State::WaitingForLoad;
        return;
    }
    if (!windowShown()) {
        // Hidden windows come back when they are shown again.
        m_state = State::WaitingForShow;
        watchWindow();
        return;
    }
    m_state = State::WaitingForLoad;
    guard(m_reload);
}

bool PageRecovery::windowShown() const
{
    const QWidget* window = m_browser->window();
    return window->isVisible() && !window->isMinimized();
}

void PageRecovery::watchWindow()
{
    QWidget* window = m_browser->window();
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_window->installEventFilter(this);
}

bool PageRecovery::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_window && (type == QEvent::Show || type == QEvent::WindowStateChange)) {
        if (m_state == State::WaitingForShow)
            schedule();
    }
    return QObject::eventFilter(watched, event);
}

void PageRecovery::showMessage()
{
    const QString text = m_outOfMemory ? QStringLiteral("页面占用的内存过多，几次被关闭后已停止自动重新载入。")
                                       : QStringLiteral("页面意外关闭，几次重新载入都没有成功。");
    m_message->show(this, text, [this] {
        hideMessage();
        // Should this try fail too, the message comes straight back.
        m_backoff.retryOnce();
        m_state = State::Scheduled;
        m_timer->start(0);
    });
}

void PageRecovery::hideMessage()
{
    m_message->hide(this);
}

}  // namespace velmora
