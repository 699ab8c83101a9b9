#include "browser/LoadErrors.h"

#include "base/HandlerGuard.h"
#include "browser/PageMessage.h"

#include <QMessageBox>
#include <QNetworkInformation>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace velmora {
namespace {

int g_timeLimitMs = 30000;

// The system's word that the network is back, where a backend for it loads.
QNetworkInformation* networkInformation()
{
    static const bool loaded = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    return loaded ? QNetworkInformation::instance() : nullptr;
}

}  // namespace

void LoadErrors::setTimeLimitMs(int ms)
{
    g_timeLimitMs = ms;
}

int LoadErrors::timeLimitMs()
{
    return g_timeLimitMs;
}

LoadErrors::LoadErrors(QWidget* browser, PageMessage* message, std::function<void()> reload, std::function<void()> stop,
                       ClearSite clearSite)
    : QObject(browser),
      m_browser(browser),
      m_message(message),
      m_reload(std::move(reload)),
      m_stop(std::move(stop)),
      m_clearSite(std::move(clearSite))
{
    m_hang = new QTimer(this);
    m_hang->setSingleShot(true);
    connect(m_hang, &QTimer::timeout, this, [this] {
        // Shown before the stop, whose own report is then nothing new.
        loadFailed(FailureKind::TimedOut, 0, QString());
        if (m_stop)
            guard(m_stop);
    });
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, [this] { retryNow(); });
}

void LoadErrors::listenForTheNetwork()
{
    // Loaded with the first failure only: start-up needs none of it.
    if (m_listening)
        return;
    m_listening = true;
    if (QNetworkInformation* info = networkInformation()) {
        connect(info, &QNetworkInformation::reachabilityChanged, this, [this](QNetworkInformation::Reachability r) {
            if (r == QNetworkInformation::Reachability::Online && m_retry->isActive())
                retryNow();
        });
    }
}

bool LoadErrors::messageShown() const
{
    return m_message->shown(this);
}

QString LoadErrors::messageText() const
{
    return messageShown() ? m_message->text() : QString();
}

void LoadErrors::loadStarted()
{
    m_retry->stop();
    m_showsError = false;
    m_hangHeld = false;
    m_hang->start(g_timeLimitMs);
    if (!messageShown() && !m_browser->isVisible())
        showLoading();
}

void LoadErrors::stopHang()
{
    m_hang->stop();
    m_hangHeld = false;
}

void LoadErrors::holdTimeLimit(bool hold)
{
    if (hold && m_hang->isActive()) {
        m_hang->stop();
        m_hangHeld = true;
    } else if (!hold && m_hangHeld) {
        m_hangHeld = false;
        m_hang->start(g_timeLimitMs);
    }
}

void LoadErrors::loadStopped()
{
    stopHang();
    if (m_kind == FailureKind::None)
        hideMessage();
}

void LoadErrors::loadSucceeded()
{
    stopHang();
    m_retry->stop();
    m_retries = 0;
    m_kind = FailureKind::None;
    hideMessage();
}

void LoadErrors::committed(bool errorPage)
{
    // An answer came: what the page then loads (pictures, the game's own files) may take its time.
    stopHang();
    // The engine's error page stays under the message; a real page replaces it.
    if (errorPage)
        return;
    m_kind = FailureKind::None;
    hideMessage();
}

void LoadErrors::loadFailed(FailureKind kind, int code, const QString& host)
{
    if (kind == FailureKind::Aborted || kind == FailureKind::None)
        return;  // another load took its place, or ours was stopped
    stopHang();
    m_showsError = true;
    if (kind == FailureKind::ServerPage) {
        // The server's own page says what went wrong: shown as it was sent.
        m_kind = FailureKind::None;
        hideMessage();
        return;
    }
    m_kind = kind;
    m_code = code;
    if (!host.isEmpty())
        m_failedHost = host;
    showFailure();
    if (retriesByItself(kind) && !m_retry->isActive()) {
        listenForTheNetwork();
        m_retry->start(retryDelayMs(m_retries));
    }
}

void LoadErrors::retryNow()
{
    m_retry->stop();
    // A window off screen waits: its page is tried again when it could be seen.
    if (!m_browser->window()->isVisible()) {
        m_retry->start(retryDelayMs(m_retries));
        return;
    }
    ++m_retries;
    if (m_reload)
        guard(m_reload);
}

void LoadErrors::showFailure()
{
    // The recovery's word on a page that keeps dying stands.
    if (m_message->heldByOther(this))
        return;
    const auto retry = [this] {
        m_retries = 0;
        retryNow();
    };
    if (m_kind == FailureKind::TooMuchStored && !m_failedHost.isEmpty())
        m_message->show(this, failureReason(m_kind, m_code), retry, QStringLiteral("清除该网站的登录资料"),
                        [this] { askToClearSite(); });
    else
        m_message->show(this, failureReason(m_kind, m_code), retry);
}

void LoadErrors::showLoading()
{
    if (m_message->heldByOther(this))
        return;
    m_message->show(this, QStringLiteral("正在载入……"), nullptr);
}

void LoadErrors::hideMessage()
{
    m_message->hide(this);
}

void LoadErrors::askToClearSite()
{
    const QString host = m_failedHost;
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("清除登录资料"),
                                QStringLiteral("要清除本机为 %1 保存的登录资料（Cookie）吗？\n"
                                               "只有 %1 的登录会丢失，之后需要在该网站重新登录；"
                                               "其他网站的登录不受影响。")
                                    .arg(host),
                                QMessageBox::NoButton, m_browser->window());
    QPushButton* yes = box->addButton(QStringLiteral("是"), QMessageBox::YesRole);
    box->addButton(QStringLiteral("否"), QMessageBox::NoRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<LoadErrors> self(this);
    connect(box, &QMessageBox::finished, this, [self, box, yes, host] {
        if (!self || box->clickedButton() != yes)
            return;
        if (!self->m_clearSite)
            return;
        self->m_clearSite(host, [self] {
            if (self)
                self->retryNow();
        });
    });
    box->open();
}

}  // namespace velmora
