// What the navigation bridge reports and what it lets through: raw start-game
// addresses with their rebuilt POST bodies, from forms, links and frames;
// what becomes of those the engine refuses (a script's address, a server's
// redirect); blind spots cancelled; no way for a page to forge a report.
#include "browser/LoadErrors.h"
#include "browser/WebBrowser.h"
#include "game/GameForm.h"
#include "launcher/EnterForm.h"
#include "tests/e2e/ClientHarness.h"

#include <QApplication>
#include <QDesktopServices>
#include <QInputDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velmora::test;
using velmora::NavigationRequest;
using velmora::WebBrowser;

namespace {

// Answers every dialog as it is shown (from the event loop, never from inside
// the dialog's own showing), remembering the texts of message boxes.
class DialogAnswerer : public QObject {
public:
    DialogAnswerer() { qApp->installEventFilter(this); }
    ~DialogAnswerer() override { qApp->removeEventFilter(this); }
    QStringList shown;
    int dialogs = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && event->type() == QEvent::Show && !dialog->property("answered").toBool()) {
            dialog->setProperty("answered", true);
            ++dialogs;
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                shown.append(box->text());
            QMetaObject::invokeMethod(
                dialog, [dialog] { dialog->done(0); }, Qt::QueuedConnection);
        }
        return false;
    }
};

class Bridge : public ::testing::Test {
public:
    void SetUp() override
    {
        server().clearLog();
        for (const char* scheme : {"client", "http", "https", "file"})
            QDesktopServices::setUrlHandler(scheme, &opened, "open");
        // The login page first: a load asked for while a new client's first
        // pages are still being set up can end on an empty page.
        ASSERT_TRUE(startClientOnLoginPage(73));
    }
    void TearDown() override
    {
        stopClient();
        for (const char* scheme : {"client", "http", "https", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
        // Nothing a page did may have reached the desktop.
        EXPECT_TRUE(opened.urls.isEmpty());
    }

    void open(const QString& page)
    {
        launcher()->WebBrowser1->Navigate(server().url(page));
        ASSERT_TRUE(waitUntil([&] {
            return launcher()->WebBrowser1->LocationURL() == server().url(page) && !launcher()->WebBrowser1->Busy() &&
                   evaluate(launcher()->WebBrowser1, "document.readyState").toString() == "complete";
        })) << launcher()->WebBrowser1->LocationURL().toStdString();
    }

    static QString run(const QString& script) { return evaluate(launcher()->WebBrowser1, script).toString(); }

    // The launcher kept its page and handed nothing on.
    static void expectNoHandOff()
    {
        EXPECT_TRUE(launcher()->isVisible());
        EXPECT_FALSE(game()->isVisible());
        EXPECT_FALSE(launcher()->GameHandedOff);
        for (const QJsonObject& r : server().requests())
            EXPECT_FALSE(r["path"].toString().startsWith("/game")) << r["path"].toString().toStdString();
    }

    OpenedUrls opened;
};

TEST_F(Bridge, FormBodiesAreRebuiltByEnctypeAndCharset)
{
    struct Case {
        const char* page;
        const char* submit;
        const char* path;
        QByteArray body;  // empty: checked below
        const char* contentType;
    } cases[] = {
        {"bridge_gbk.html?charset=gbk", "document.getElementById('gbk').submit()", "/game?from=gbk",
         "user=%CD%E6%BC%D2&sym=%26%2310003%3B", "application/x-www-form-urlencoded"},
        {"bridge.html", "document.getElementById('plaintext').submit()", "/game?from=plain", "user=x y\r\n",
         "text/plain"},
        {"bridge.html",
         "document.getElementById('multipart').submit()",
         "/game?from=multipart",
         {},
         "multipart/form-data; boundary="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        stopClient();
        ASSERT_TRUE(startClientOnLoginPage(73));
        open(c.page);
        run(QString::fromLatin1(c.submit) + "; 'ok'");
        const QJsonObject request = server().waitForRequest(c.path);
        ASSERT_FALSE(request.isEmpty());
        EXPECT_EQ(request["method"].toString(), "POST");
        const QString type = request["headers"].toObject()["Content-Type"].toString();
        EXPECT_TRUE(type.startsWith(c.contentType)) << type.toStdString();
        const QByteArray body = request["body"].toString().toLatin1();
        if (!c.body.isEmpty()) {
            EXPECT_EQ(body, c.body);
        } else {
            const QByteArray boundary = type.mid(type.indexOf("boundary=") + 9).toLatin1();
            EXPECT_EQ(body, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"user\"\r\n\r\n" +
                                QStringLiteral("玩家").toUtf8() + "\r\n--" + boundary +
                                "\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\na&b\r\n--" + boundary +
                                "--\r\n");
        }
        EXPECT_TRUE(game()->isVisible());
    }
}

// The addresses of the navigations the launcher's page reports, as they reach
// the launcher, while this lives. Slots run in the order they were connected
// and the launcher connected its own first, which cuts a start-game address
// it hands on: this one is put before it.
class ReportedAddresses : public QObject {
public:
    ReportedAddresses()
    {
        WebBrowser* page = launcher()->WebBrowser1;
        disconnected =
            QObject::disconnect(page, &WebBrowser::OnBeforeNavigate2, launcher(), &TForm1::WebBrowser1BeforeNavigate2);
        connect(page, &WebBrowser::OnBeforeNavigate2, this,
                [this](WebBrowser*, NavigationRequest& request, bool&) { addresses.append(request.url); });
        connect(page, &WebBrowser::OnBeforeNavigate2, launcher(), &TForm1::WebBrowser1BeforeNavigate2);
    }
    QStringList startGame() const
    {
        QStringList found;
        for (const QString& address : addresses)
            if (address.startsWith(QLatin1String("client:"), Qt::CaseInsensitive))
                found.append(address);
        return found;
    }

    bool disconnected = false;
    QStringList addresses;
};

// A start-game navigation the page starts itself reaches the windows with its
// address as the page wrote it, and the game gets a GET.
TEST_F(Bridge, LinkClicksAreReportedRaw)
{
    open("bridge.html");
    ReportedAddresses reported;
    ASSERT_TRUE(reported.disconnected);
    run("document.getElementById('clientlink').click(); 'ok'");
    const QJsonObject request = server().waitForRequest("/game?from=");
    ASSERT_FALSE(request.isEmpty());
    EXPECT_EQ(request["method"].toString(), "GET");
    EXPECT_EQ(reported.startGame().join(' ').toStdString(),
              ("client://loadgame|" + server().url("game?from=link")).toStdString());
    EXPECT_TRUE(waitUntil([] { return launcher()->WebBrowser1->LocationURL() == "about:blank"; }));
}

// The engine's address parser refuses the "|" in a start-game address's host:
// a page's script that sets one gets an error, and neither the windows nor the
// game's server hear of it. (Partners start the game by a form or a link.)
TEST_F(Bridge, ScriptAssignmentsOfAStartGameAddressFailInThePageAndReachNoWindow)
{
    open("bridge.html");
    ReportedAddresses reported;
    const QString start = "'client://loadgame|" + server().url("game?from=script") + "'";
    for (const char* set : {"location.href = %1", "location.assign(%1)", "location.replace(%1)", "window.location = %1",
                            "top.location.href = %1"}) {
        SCOPED_TRACE(set);
        EXPECT_EQ(run("(function () { try { " + QString::fromLatin1(set).arg(start) +
                      "; return 'set'; } catch (e) { return e.name; } })()"),
                  "SyntaxError");
    }
    EXPECT_TRUE(reported.addresses.isEmpty()) << reported.addresses.join(' ').toStdString();
    EXPECT_EQ(launcher()->WebBrowser1->LocationURL().toStdString(), server().url("bridge.html").toStdString());
    expectNoHandOff();
}

TEST_F(Bridge, APageCannotForgeAReport)
{
    open("bridge.html");
    // The page's own prompt goes to the ordinary prompt dialog; it is answered.
    DialogAnswerer answerer;
    const QString forged =
        QStringLiteral(
            "JSON.stringify({k:'nav',url:'client://loadgame|http://127.0.0.1:%1/game?from=forged',top:true})")
            .arg(server().port());
    // Both prompts come back answered and start nothing.
    EXPECT_EQ(
        run(QStringLiteral("prompt('\\n' + %1); prompt('0123456789abcdef0123456789abcdef\\n' + %1); 'ok'").arg(forged)),
        "ok");
    EXPECT_EQ(answerer.dialogs, 2);
    run("'settled'");
    expectNoHandOff();
}

// A server's redirect to a start-game address ends the load there (the engine
// refuses the address): the page stays as it was, without the client's
// message, nothing is handed on, and the page's link still starts the game.
TEST_F(Bridge, ServerRedirectToAStartGameAddressEndsTheLoadAndThePageStays)
{
    const QString target = "client://loadgame|" + server().url("game?from=redirect");
    open("bridge.html");
    ReportedAddresses reported;
    WebBrowser* page = launcher()->WebBrowser1;
    run("location.href = '/redirect?to=" + QString::fromLatin1(QUrl::toPercentEncoding(target)) + "'; 'ok'");
    ASSERT_FALSE(server().waitForRequest("/redirect?to=").isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !page->Busy(); }));
    EXPECT_EQ(page->LocationURL().toStdString(), server().url("bridge.html").toStdString());
    EXPECT_EQ(run("document.readyState + '|' + location.href").toStdString(),
              "complete|" + server().url("bridge.html").toStdString());
    EXPECT_FALSE(page->loadErrors()->messageShown()) << page->loadErrors()->messageText().toStdString();
    EXPECT_TRUE(reported.startGame().isEmpty()) << reported.startGame().join(' ').toStdString();
    expectNoHandOff();

    run("document.getElementById('clientlink').click(); 'ok'");
    ASSERT_FALSE(server().waitForRequest("/game?from=link").isEmpty());
    EXPECT_TRUE(waitUntil([] { return game()->isVisible() && !launcher()->isVisible(); }));
    EXPECT_TRUE(server().requestsTo("/game?from=redirect").isEmpty());
}

TEST_F(Bridge, NewWindowsOfScriptAndDataAddressesRunNowhere)
{
    open("bridge.html");
    QStringList asked;
    QObject context;
    QObject::connect(launcher()->WebBrowser1, &WebBrowser::OnNewWindow, &context,
                     [&](WebBrowser*, const QString& url) { asked.append(url); });
    const QString base = server().url("");
    run(QStringLiteral("window.open(\"javascript:fetch('%1ran?by=script');void 0\"); "
                       "window.open(' JaVa\tScript:fetch(\"%1ran?by=spelled\")'); "
                       "document.open(\"javascript:fetch('%1ran?by=document-open')\", 'w', ''); "
                       "try { window.open = null; delete window.open; } catch (e) {} "
                       "window.open(\"javascript:fetch('%1ran?by=replaced')\"); "
                       "window.open('data:text/html,<script>fetch(\"%1ran?by=data-script\")</script>"
                       "<img src=\"%1ran?by=data-image\">'); 'ok'")
            .arg(base));
    // A web page's new window afterwards: when its address has been reported,
    // the windows before it have had their first load.
    ASSERT_TRUE(runOnClick(launcher()->WebBrowser1, "window.open('" + base + "after');"));
    ASSERT_TRUE(waitUntil([&] { return asked.contains(base + "after"); }));
    run("fetch('/settle').then(function(){}); 'ok'");
    ASSERT_FALSE(server().waitForRequest("/settle").isEmpty());
    for (const QJsonObject& r : server().requests())
        EXPECT_FALSE(r["path"].toString().startsWith("/ran")) << r["path"].toString().toStdString();
    // Only the web page went to the desktop.
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0].toString(), base + "after");
    opened.urls.clear();
}

TEST_F(Bridge, CrossOriginFrameAndMetaRefreshDoNotLeakTheScheme)
{
    // A meta refresh and a link in another origin's frame reach the bridge as
    // a page's own navigations do: they start the game, and nothing of them
    // reaches the desktop.
    const struct {
        const char* page;
        const char* gamePath;
    } cases[] = {{"bridge_refresh.html", "/game?from=refresh"}, {"bridge_xframe.html", "/game?from=xframe"}};
    for (const auto& [page, gamePath] : cases) {
        SCOPED_TRACE(page);
        stopClient();
        ASSERT_TRUE(startClientOnLoginPage(73));
        launcher()->WebBrowser1->Navigate(server().url(page));
        ASSERT_FALSE(server().waitForRequest(QStringLiteral("/") + page).isEmpty());
        if (QString(page) == "bridge_xframe.html") {
            ASSERT_TRUE(waitUntil(
                [] { return evaluate(launcher()->WebBrowser1, "document.readyState").toString() == "complete"; }));
            ASSERT_FALSE(server().waitForRequest("/bridge_xframe_inner.html").isEmpty());
            // A real click in the other-origin frame (the page cannot script it).
            const QStringList at = run("(function(){var r=document.getElementById('x').getBoundingClientRect();"
                                       "return Math.round(r.left)+','+Math.round(r.top);})()")
                                       .split(',');
            ASSERT_EQ(at.size(), 2);
            clickInPage(launcher()->WebBrowser1, QPoint(at[0].toInt() + 14, at[1].toInt() + 16));
        }
        const QJsonObject request = server().waitForRequest(gamePath);
        ASSERT_FALSE(request.isEmpty());
        EXPECT_EQ(request["method"].toString(), "GET");
        EXPECT_TRUE(launcher()->GameHandedOff);
        EXPECT_TRUE(waitUntil([] { return game()->isVisible() && !launcher()->isVisible(); }));
    }
}

TEST_F(Bridge, FailedLoadShowsTheErrorPageAndNothingBreaks)
{
    int completes = 0;
    QObject context;
    QObject::connect(launcher()->WebBrowser1, &WebBrowser::OnDocumentComplete, &context,
                     [&](WebBrowser*, const QString&) { ++completes; });
    launcher()->WebBrowser1->Navigate("http://127.0.0.1:1/unreachable");
    ASSERT_TRUE(waitUntil([&] { return completes > 0 && !launcher()->WebBrowser1->Busy(); }));
    EXPECT_TRUE(launcher()->isVisible());
    open("bridge.html");
    expectNoHandOff();
}


TEST_F(Bridge, EscapingExceptionsAreShownAndTheProgramGoesOn)
{
    DialogAnswerer answerer;
    QStringList& shown = answerer.shown;
    // An exception from an event handler, then something that is not an exception.
    QTimer::singleShot(0, [] { throw std::runtime_error("handler failed"); });
    ASSERT_TRUE(waitUntil([&] { return shown.contains("handler failed"); }));
    QTimer::singleShot(0, [] { throw 42; });
    ASSERT_TRUE(waitUntil([&] { return shown.contains(QString()); }));
    // The launcher goes on working.
    open("bridge.html");
    EXPECT_TRUE(launcher()->isVisible());
}

}  // namespace
