/*
 * Drives the real client from a test: a loopback server stands in for the web, the channel table
 * points at it, and clicks go through the X server by xdotool. Waits go through waitUntil, which
 * keeps Qt's event loop turning, so page loads, script results and server output can arrive while
 * a test blocks. Tests read the server's requests back from a log file on disk. The server must be
 * started before the channel table is built, because the rows carry its port, and the table must
 * be filled before the client starts. The helpers that reach into launcher() need a running
 * client.
 */
#include "tests/e2e/ClientHarness.h"

#include "app/BuildChannel.h"
#include "app/ClientWindows.h"
#include "app/Startup.h"
#include "browser/WebBrowser.h"
#include "channels/ChannelTable.h"
#include "launcher/EnterForm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QJsonDocument>
#include <QMutex>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <climits>
#include <string>
#include <vector>

namespace velmora {
namespace {
// Three layers that point into each other: g_cells owns the text, g_rows holds pointers into those
// strings, and g_table points at the rows. Changing a lower layer means building the ones above it
// again.
std::vector<std::string> g_cells;
std::vector<ChannelRow> g_rows;
ChannelTableData g_table{nullptr, 0};
}  // namespace

// Gives the client this program's table. Until buildChannelTable has run it has a null pointer and
// no rows.
const ChannelTableData& channelTableData()
{
    return g_table;
}

}  // namespace velmora

namespace velmora::test {

// The condition is tested before the clock, so one that already holds returns true without a turn
// of the event loop, even with a limit of 0. The limit is looked at only between tests: a
// condition that itself waits, such as one calling evaluate, can carry the whole past timeoutMs.
bool waitUntil(const std::function<bool()>& cond, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!cond()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // A nested loop of 10 ms delivers the events that the condition depends on; a plain sleep
        // would hold them back.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// True once the server has told its port. The scheme follows from the options, as url() has to
// match how the server listens.
bool FixtureServer::start(const QString& root, const QStringList& extraArguments)
{
    m_log = m_dir.filePath(QStringLiteral("requests.jsonl"));
    if (extraArguments.contains(QStringLiteral("--tls-cert")))
        m_scheme = QStringLiteral("https");
    // The server's error text goes to the test's own error stream, which leaves standard output to
    // the port line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(
        QStringLiteral(VELMORA_PYTHON),
        QStringList{QStringLiteral(VELMORA_FIXTURE_SERVER), QStringLiteral("--root"), root, QStringLiteral("--log"),
                    m_log, QStringLiteral("--down-file"), m_dir.filePath(QStringLiteral("down.txt"))} +
            extraArguments);
    if (!m_process.waitForStarted(30000))
        return false;
    QByteArray line;
    // Also ends when the process does, so a server that dies at once is noticed without the full
    // 30 seconds. The line is then still empty and fails the test below.
    waitUntil(
        [&] {
        if (m_process.canReadLine()) {
            line = m_process.readLine();
            return true;
        }
        return m_process.state() == QProcess::NotRunning;
        },
        30000);
    if (!line.startsWith("port "))
        return false;
    // "port 40123" followed by a line end gives 40123: five characters are skipped and the line
    // end is trimmed. Text that is no number gives 0, which counts as a failed start.
    m_port = line.mid(5).trimmed().toInt();
    return m_port > 0;
}

void FixtureServer::stop()
{
    m_process.kill();
    m_process.waitForFinished(10000);
}

// The slash before the path is added here, so callers pass "login.html?ch=3" without one. The path
// goes in last: an escape of its own, such as %20, is then not taken for a place marker by a later
// arg().
QString FixtureServer::url(const QString& path) const
{
    return QStringLiteral("%1://127.0.0.1:%2/%3").arg(m_scheme).arg(m_port).arg(path);
}

// Each call replaces the whole list, so prefixes from an earlier call do not add up.
void FixtureServer::setDown(const QStringList& pathPrefixes)
{
    QFile file(m_dir.filePath(QStringLiteral("down.txt")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(pathPrefixes.join(QLatin1Char('\n')).toUtf8());
}

// Reads the whole log again on each call, so the result is a snapshot. A log that is not there
// yet, or that clearLog removed, reads as no requests.
QList<QJsonObject> FixtureServer::requests() const
{
    QList<QJsonObject> result;
    QFile file(m_log);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        QJsonObject o = QJsonDocument::fromJson(line).object();
        // The log holds bodies in base64. Latin-1 turns each byte into one character, so any body
        // keeps its length and its bytes, but UTF-8 text in it stays undecoded.
        o.insert(QStringLiteral("body"),
                 QString::fromLatin1(QByteArray::fromBase64(o.value(QStringLiteral("body")).toString().toLatin1())));
        result.append(o);
    }
    return result;
}

// Logged paths begin with a slash and carry their query: "/login.html?ch=3" matches, "login.html"
// does not.
QList<QJsonObject> FixtureServer::requestsTo(const QString& path) const
{
    QList<QJsonObject> found;
    for (const QJsonObject& r : requests())
        if (r.value(QStringLiteral("path")).toString() == path)
            found.append(r);
    return found;
}

QList<QJsonObject> FixtureServer::requestsUnder(const QString& prefix) const
{
    QList<QJsonObject> found;
    for (const QJsonObject& r : requests())
        if (r.value("path").toString().startsWith(prefix))
            found.append(r);
    return found;
}

// Finds the oldest match, and one logged before the call counts too. To wait for a new request,
// call clearLog before the action that causes it.
QJsonObject FixtureServer::waitForRequest(const QString& pathPrefix, int timeoutMs)
{
    QJsonObject found;
    waitUntil(
        [&] {
        for (const QJsonObject& r : requests()) {
            if (r.value(QStringLiteral("path")).toString().startsWith(pathPrefix)) {
                found = r;
                return true;
            }
        }
        return false;
        },
        timeoutMs);
    return found;
}

void FixtureServer::clearLog()
{
    QFile::remove(m_log);
}

// One server for the whole test program, made on the first call; it still needs start() before its
// port and addresses mean anything.
FixtureServer& server()
{
    static FixtureServer instance;
    return instance;
}

// Lays out five cells a channel: the login address, then window.open calls for site, topup,
// service and forum. A further call replaces the strings, so pointers kept from the earlier table
// no longer hold.
void buildChannelTable(int port)
{
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    // Ends the window.open call that each cell begins: the first quote closes the address.
    const std::string features =
        "','_blank','channelmode=1,resizable=yes,toolbar=no,menubar=no,titlebar=no,scrollbars=yes');";
    g_cells.clear();
    g_cells.reserve(73 * 5);
    for (int ch = 1; ch <= 73; ++ch) {
        const std::string n = std::to_string(ch);
        g_cells.push_back(base + "login.html?ch=" + n + (ch == 17 ? "&mac=" : ""));
        for (const char* page : {"site", "topup", "service", "forum"}) {
            // As in the partner table, one channel's service link is a messenger's own address.
            if (ch == 58 && std::string(page) == "service")
                g_cells.push_back("window.open('chatim://talk?uin=800058123&site=velmora&menu=yes" + features);
            else
                g_cells.push_back("window.open('" + base + page + ".html?ch=" + n + features);
        }
    }
    // Rows are made only after the last cell is in, since a growing vector could move the strings
    // and leave these pointers behind. Row i is channel i + 1: channel 17 is row 16, with cells 80
    // to 84.
    g_rows.clear();
    for (int i = 0; i < 73; ++i) {
        const std::string* c = &g_cells[size_t(i) * 5];
        g_rows.push_back({c[0].c_str(), c[1].c_str(), c[2].c_str(), c[3].c_str(), c[4].c_str()});
    }
    g_table = {g_rows.data(), int(g_rows.size())};
}

// Turns RunScript's callback into a plain return value by pumping events until it is called. On a
// timeout the result is an invalid QVariant, whose toString() is empty, so comparing with an
// expected text fails as it should.
QVariant evaluate(WebBrowser* browser, const QString& script, int timeoutMs)
{
    bool done = false;
    QVariant result;
    browser->RunScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    waitUntil([&] { return done; }, timeoutMs);
    return result;
}

// The flag is set ahead of the script, so true means that the click arrived, not that the script
// succeeded. The line break after the script keeps a trailing // comment in it from swallowing the
// closing brace. The handler runs for one click only.
bool runOnClick(WebBrowser* browser, const QString& script)
{
    // The page's own click handler runs it, from a real press on the page: the
    // engine counts what it does as the player's doing.
    if (evaluate(browser,
                 "window.__velmoraClicked = false; document.addEventListener('click', function () {"
                 " window.__velmoraClicked = true; " +
                     script + "\n}, {once: true}); 'armed'")
            .toString() != QLatin1String("armed"))
        return false;
    // Inside the game window's panel, which hides the page's outer 3 pixels.
    clickInPage(browser, QPoint(5, 5));
    return waitUntil([&] { return evaluate(browser, "String(window.__velmoraClicked)").toString() == "true"; });
}

QWidget* pageInput(WebBrowser* browser)
{
    QWidget* view = browser->pageWidget();
    return view->focusProxy() ? view->focusProxy() : view;
}

// The start function waits in a zero timer until exec() is running, because an exit() called
// before the loop starts has no effect. The watchdog is local, so it cannot fire into a later run.
int runApplication(const std::function<void()>& start, int limitMs)
{
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(limitMs);
    QTimer::singleShot(0, start);
    return QCoreApplication::exec();
}

// The first call comes after 20 ms, not at once. The next timer is set only after f has returned
// false, so calls do not overlap, and destroying context ends the chain.
void poll(QObject* context, std::function<bool()> f)
{
    QTimer::singleShot(20, context, [context, f] {
        if (!f())
            poll(context, f);
    });
}

// Falls back on Qt's own idea of the place when xdotool cannot be run, takes over 30 seconds or
// leaves out a coordinate.
QPoint screenOrigin(QWidget* window)
{
    QPoint origin = window->mapToGlobal(QPoint(0, 0));
    QProcess where;
    where.start(QStringLiteral("xdotool"),
                {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window->winId())});
    if (!where.waitForFinished(30000))
        return origin;
    // INT_MIN marks a coordinate not read yet; 0 and negative numbers are real places on a screen.
    QPoint found(INT_MIN, INT_MIN);
    for (const QByteArray& line : where.readAllStandardOutput().split('\n')) {
        if (line.startsWith("X="))
            found.setX(line.mid(2).toInt());
        else if (line.startsWith("Y="))
            found.setY(line.mid(2).toInt());
    }
    return found.x() != INT_MIN && found.y() != INT_MIN ? found : origin;
}

// At a ratio of 1.5 the point 10, 21 becomes 15, 32: the product 31.5 is rounded, not cut off.
QPoint inScreenPixels(const QWidget* window, QPoint point)
{
    return (QPointF(point) * window->devicePixelRatioF()).toPoint();
}

// A program that cannot be started, crashes, exits with another code than 0 or runs over 30
// seconds gives the same empty text as one that prints nothing.
QString commandOutput(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool windowManagerRunning()
{
    return commandOutput(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
        .contains(QLatin1String("window id"));
}

// Walks in steps of dx, dy until it leaves the window. At least one of them must be non-zero, or
// the search would stay on its first point.
QPoint launcherSurfacePoint(int x0, int y0, int dx, int dy)
{
    for (int x = x0, y = y0; x >= 0 && y >= 0 && x < launcher()->width() && y < launcher()->height();
         x += dx, y += dy) {
        const QPoint p(x, y);
        if (launcher()->mask().contains(p) && launcher()->childAt(p) == launcher()->Image1)
            return p;
    }
    return {-1, -1};
}

// Only the offset inside the window is scaled, as the origin is in the X server's pixels already.
// With the origin at 100, 50, a centre at 40, 20 and a ratio of 2, the click lands on 180, 90.
void clickWidget(QWidget* widget)
{
    QWidget* window = widget->window();
    const QPoint at = screenOrigin(window) + inScreenPixels(window, widget->mapTo(window, widget->rect().center()));
    // From the corner: a move to where the pointer already is waits long.
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("0"), QStringLiteral("0"),
                       QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                       QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

namespace {

// The message handler is a plain function without captures, so it finds the living LogLines
// through these. There is room for one at a time.
QMutex g_logMutex;
QStringList* g_log = nullptr;
QtMessageHandler g_previousHandler = nullptr;

}  // namespace

LogLines::LogLines()
{
    QMutexLocker lock(&g_logMutex);
    g_log = &m_lines;
    g_previousHandler =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            {
                // The lock ends with this block, before the previous handler runs: the mutex is
                // not recursive, and a message logged from in there would block on it.
                QMutexLocker lock(&g_logMutex);
                if (g_log)
                    g_log->append(text);
            }
            g_previousHandler(type, context, text);
        });
}

LogLines::~LogLines()
{
    // The old handler comes back first. A thread already inside ours may still reach the lock
    // afterwards, and then finds null in place of a list that is being destroyed.
    qInstallMessageHandler(g_previousHandler);
    QMutexLocker lock(&g_logMutex);
    g_log = nullptr;
}

// Takes the lock because other threads may be logging, and returns a copy. The search is
// case-sensitive.
QStringList LogLines::matching(const QString& part) const
{
    QMutexLocker lock(&g_logMutex);
    return m_lines.filter(part);
}

QString LogLines::all() const
{
    QMutexLocker lock(&g_logMutex);
    return m_lines.join('\n');
}

void clickInPage(WebBrowser* browser, QPoint at, Qt::MouseButton button, int clicks)
{
    // The page is GTK's: only a press through the X server reaches it, at the
    // window's place as the X server has it.
    QWidget* window = browser->window();
    QPoint global = screenOrigin(window) + inScreenPixels(window, browser->pageWidget()->mapTo(window, at));
    // The window manager keeps the screen's outermost pixels for itself.
    const QRect screen = QRect(inScreenPixels(window, browser->screen()->geometry().topLeft()),
                               inScreenPixels(window, browser->screen()->geometry().bottomRight()))
                             .adjusted(8, 8, -8, -8);
    // On an unscaled 1920 by 1080 screen at 0, 0 the pointer is kept within 8 to 1911 across and 8
    // to 1071 down. A point nearer the edge is moved inwards, so the press can land a few pixels
    // off.
    global.setX(qBound(screen.left(), global.x(), screen.right()));
    global.setY(qBound(screen.top(), global.y(), screen.bottom()));
    // The X server's button numbers: 1 left, 2 middle, 3 right. Any other Qt button is pressed as
    // the left one.
    const int number = button == Qt::RightButton ? 3 : button == Qt::MiddleButton ? 2 : 1;
    // A move that waits for the pointer to arrive waits long when it is
    // already there (the last press's place): it comes from the corner.
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("0"), QStringLiteral("0"),
                       QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
                       QString::number(global.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                       QString::number(clicks), QString::number(number)});
}

// The address alone can change before the page is ready, so the script also asks for a finished
// document and for the counts object that the page's own script makes.
bool showButtonsPage(WebBrowser* browser)
{
    browser->Navigate(server().url(QStringLiteral("buttons.html")));
    return waitUntil([browser] {
        return browser->LocationURL().endsWith(QLatin1String("/buttons.html")) && !browser->Busy() &&
               evaluate(browser, QStringLiteral("document.readyState + typeof window.counts")).toString() ==
                   QLatin1String("completeobject");
    });
}

// The counts cross over as JSON text. When no answer comes in time the text is empty, and so is
// the object.
QJsonObject buttonCounts(WebBrowser* browser)
{
    const QString counts = evaluate(browser, QStringLiteral("JSON.stringify(window.counts)")).toString();
    return QJsonDocument::fromJson(counts.toUtf8()).object();
}

// Returns once the script has run, which says nothing about the POST's arrival; use waitForRequest
// for that. The button has no name, so it adds no field of its own.
void submitForm(WebBrowser* browser, const QString& action, const QList<std::pair<QString, QString>>& fields)
{
    QJsonArray pairs;
    for (const auto& [name, value] : fields)
        pairs.append(QJsonArray{name, value});
    // JSON doubles as the script's argument list, which takes care of quotes and backslashes in
    // the values: action "/a" with field x = 1 becomes ["/a",[["x","1"]]].
    const QByteArray args = QJsonDocument(QJsonArray{action, pairs}).toJson(QJsonDocument::Compact);
    evaluate(browser,
             QStringLiteral(
                 "(function (action, fields) {"
                 "  var f = document.createElement('form'); f.method = 'post'; f.action = action;"
                 "  fields.forEach(function (p) {"
                 "    var i = document.createElement('input'); i.name = p[0]; i.value = p[1]; f.appendChild(i); });"
                 "  var b = document.createElement('button'); b.type = 'submit'; f.appendChild(b);"
                 "  document.body.appendChild(f); b.click(); return 'ok';"
                 "}).apply(null, %1)")
                 .arg(QString::fromUtf8(args)));
}

namespace {
std::unique_ptr<velmora::ClientWindows>& windows()
{
    static std::unique_ptr<velmora::ClientWindows> instance;
    return instance;
}
}  // namespace

// Call stopClient before starting again: the new windows are built before the assignment lets go
// of the old ones.
void startClient()
{
    velmora::prepareApplication();
    windows() = std::make_unique<velmora::ClientWindows>(velmora::kBuildChannel);
}

void stopClient()
{
    windows().reset();
}

TForm1* launcher()
{
    return windows() ? windows()->launcher() : nullptr;
}

TForm2* game()
{
    return windows() ? windows()->game() : nullptr;
}

TForm3* cleaner()
{
    return windows() ? windows()->cleaner() : nullptr;
}

// A borrowed pointer, like those of the three forms: stopClient ends what it points at, so fetch
// it again after a restart.
velmora::ClientWindows* client()
{
    return windows().get();
}

// The log is emptied first, so that it holds only this client's requests. The two waits have 30
// seconds each. The address is matched as a part because channel 17's goes on with "&mac=" after
// the number, and the background colour tells the restyled page from one that has merely loaded.
bool startClientOnLoginPage(int channel)
{
    server().clearLog();
    startClient();
    const QString login = QStringLiteral("login.html?ch=%1").arg(channel);
    return waitUntil([&] { return launcher()->WebBrowser1->LocationURL().contains(login); }) && waitUntil([] {
               return evaluate(launcher()->WebBrowser1,
                               "document.readyState + '|' + getComputedStyle(document.body).backgroundColor")
                          .toString() == "complete|rgb(14, 9, 5)";
           });
}

}  // namespace velmora::test
