#include "browser/BridgePage.h"

#include "browser/BridgeMessage.h"
#include "browser/BridgeScripts.h"
#include "browser/PageDialogs.h"
#include "browser/PagePowers.h"
#include "browser/WebBrowser.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineCertificateError>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>

namespace velmora {

BridgePage::BridgePage(QWebEngineProfile* profile, WebBrowser* owner) : QWebEnginePage(profile, owner), m_owner(owner)
{
    scripts().insert(bridgeScript());
    scripts().insert(newWindowGuardScript());
    scripts().insert(closeGuardScript());
    // A certificate the engine doubts is never taken: the load fails and says why.
    connect(this, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError& error) {
        QWebEngineCertificateError refused = error;
        refused.rejectCertificate();
    });
    // A new window is reported by the address it asks for and never made:
    // a window the engine made would load that address first.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        const QUrl url = request.requestedUrl();
        const bool userInitiated = request.isUserInitiated();
        QMetaObject::invokeMethod(
            m_owner,
            [owner = QPointer<WebBrowser>(m_owner), url, userInitiated] {
            if (owner)
                owner->onNewWindowAddress(url, userInitiated);
            },
            Qt::QueuedConnection);
    });
}

bool BridgePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    return m_owner->acceptNavigation(url, int(type), isMainFrame);
}

bool BridgePage::javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& defaultValue, QString* result)
{
    if (const std::optional<QString> message = bridgePromptMessage(msg, bridgeToken())) {
        if (parseBridgeMessage(*message).kind == QLatin1String("close")) {
            if (m_owner->m_page == this)
                m_owner->m_powers->pageAsksToClose();
            *result = QStringLiteral("go");
            return true;
        }
        return m_owner->bridgeMessage(*message, result);
    }
    return m_owner->dialogs()->run(PageDialogKind::Prompt, origin, msg, defaultValue, result);
}

void BridgePage::javaScriptAlert(const QUrl& origin, const QString& msg)
{
    m_owner->dialogs()->run(PageDialogKind::Alert, origin, msg, QString(), nullptr);
}

bool BridgePage::javaScriptConfirm(const QUrl& origin, const QString& msg)
{
    // The engine asks its leave-page question through here, with its own text.
    static const QString leaving = QCoreApplication::translate(
        "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
    const PageDialogKind kind = msg == leaving ? PageDialogKind::Unload : PageDialogKind::Confirm;
    return m_owner->dialogs()->run(kind, origin, msg, QString(), nullptr);
}

void BridgePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                          const QString& sourceID)
{
    // What reaches the log is limited: a page could otherwise fill the disk.
    if (m_owner->admitConsoleMessage())
        QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
}

QWebEnginePage* BridgePage::createWindow(WebWindowType)
{
    return nullptr;  // no window is ever hosted
}

}  // namespace velmora
