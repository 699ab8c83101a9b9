#pragma once

#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

class QObject;
class TForm1;
class TForm2;
class TForm3;
class QWidget;
namespace velmora {
class ClientWindows;
class WebBrowser;
}  // namespace velmora

namespace velmora::test {

// Pumps the event loop until cond holds or the time limit passes.
bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 30000);

// The loopback fixture server: serves tests/fixtures/pages and logs requests.
class FixtureServer {
public:
    // extraArguments: more of server.py's options (--tls-cert and --tls-key make it HTTPS).
    bool start(const QString& root, const QStringList& extraArguments = {});
    void stop();
    int port() const { return m_port; }
    // Requests whose path starts with one of these get no answer, as from a
    // server that is down; an empty list brings the server back.
    void setDown(const QStringList& pathPrefixes);
    QString url(const QString& path) const;
    // Every request logged so far, oldest first: method, path, headers, body (decoded).
    QList<QJsonObject> requests() const;
    // Those of them for exactly this path and query.
    QList<QJsonObject> requestsTo(const QString& path) const;
    // Those whose path starts with prefix.
    QList<QJsonObject> requestsUnder(const QString& prefix) const;
    // Waits for a request whose path starts with prefix; returns it (empty when none came).
    QJsonObject waitForRequest(const QString& pathPrefix, int timeoutMs = 30000);
    void clearLog();

private:
    QProcess m_process;
    QTemporaryDir m_dir;
    QString m_log;
    QString m_scheme = QStringLiteral("http");
    int m_port = 0;
};

FixtureServer& server();

// Fills the channel table of this test program: every row points at the
// fixture server (login.html?ch=N, site.html?ch=N, ...), row 17 ends in "mac=",
// row 58's service link is "chatim://talk?uin=800058123&site=velmora&menu=yes".
void buildChannelTable(int port);

// Runs steps from timers while the application's own loop runs, as in the
// program: a closing window ends it through QCoreApplication::exit. Returns
// the loop's exit code, 99 when nothing ended it within the time limit.
int runApplication(const std::function<void()>& start, int limitMs = 120000);
// Calls f every 20 ms from the event loop until it returns true.
void poll(QObject* context, std::function<bool()> f);

// Where the X server has a window (the window manager may have put it
// elsewhere than where Qt last heard).
QPoint screenOrigin(QWidget* window);

// A point of a window's (its own pixels) in the X server's pixels, which are
// more on a scaled screen.
QPoint inScreenPixels(const QWidget* window, QPoint point);

// What a command printed; empty when it failed.
QString commandOutput(const QString& program, const QStringList& args);
// Whether a window manager runs on the display (it names its check window on the root).
bool windowManagerRunning();

// A point of the launcher's own surface (the background, inside its shape,
// over no panel), searched from x0, y0 along a row or a column; -1, -1 when
// there is none.
QPoint launcherSurfacePoint(int x0, int y0, int dx, int dy);

// A real click in the middle of a widget of the client's, through the X server.
void clickWidget(QWidget* widget);

// The client's log lines (qInfo and the like) while this lives.
class LogLines {
public:
    LogLines();
    ~LogLines();
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    bool has(const QString& part) const { return !matching(part).isEmpty(); }
    QStringList matching(const QString& part) const;
    QString all() const;

private:
    QStringList m_lines;
};

// Runs a script in a browser's page and returns its result.
QVariant evaluate(velmora::WebBrowser* browser, const QString& script, int timeoutMs = 30000);

// Runs a script from a player's click on the page (a click handler of the
// page's own, then a real press): what it opens counts as the player's doing.
bool runOnClick(velmora::WebBrowser* browser, const QString& script);

// The page's container in its Qt window: where the window hands the page its
// keys, and what has the focus while the page has it.
QWidget* pageInput(velmora::WebBrowser* browser);

// A press of this button at a point of the page, as the player makes it:
// through the X server, the only way a press reaches the page; clicks: 2 for
// a double click.
void clickInPage(velmora::WebBrowser* browser, QPoint at, Qt::MouseButton button = Qt::LeftButton, int clicks = 1);

// Shows tests/fixtures/pages/buttons.html in the browser; false when it never came.
bool showButtonsPage(velmora::WebBrowser* browser);
// What that page has counted so far, by event and button or key: "mousedown2"
// (the right button's presses), "contextmenu2", "keydownx"...
QJsonObject buttonCounts(velmora::WebBrowser* browser);

// Adds a POST form aimed at action to the browser's page, with these text
// fields, and submits it with a click on its button, as a player would.
void submitForm(velmora::WebBrowser* browser, const QString& action, const QList<std::pair<QString, QString>>& fields);

// Creates the windows as the program does, and tears them down (keeping the
// engine profile for the next test).
void startClient();
void stopClient();

// The running client's windows (null when no client runs).
TForm1* launcher();
TForm2* game();
TForm3* cleaner();
velmora::ClientWindows* client();

// Starts the client and waits until the launcher shows the channel's login
// page, finished and restyled; false when it never did.
bool startClientOnLoginPage(int channel);

// Stands in for the desktop's URL opener (QDesktopServices::setUrlHandler):
// records what the client hands to the system.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

}  // namespace velmora::test
