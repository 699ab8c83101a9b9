#pragma once

#include <QWebEnginePage>

namespace velmora {

class WebBrowser;

// The engine's page behind a WebBrowser, with the navigation bridge in every
// frame. It owns none of the decisions: navigations, bridge messages and new
// windows go to the browser, the page's own dialogs to the browser's dialogs.
class BridgePage : public QWebEnginePage {
public:
    BridgePage(QWebEngineProfile* profile, WebBrowser* owner);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    void javaScriptAlert(const QUrl& origin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& msg) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    WebBrowser* m_owner;
};

}  // namespace velmora
