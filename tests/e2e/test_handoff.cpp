// The hand-off as the game's server sees it: each login form, sent once to the
// game server itself and once to its start-game address, must arrive the same
// way both times (method, body byte for byte, type, Origin, Referer); and what
// a page may not do with the hand-off: a frame of another site acting without
// the player, an address the engine refuses lost in silence.
#include "browser/WebBrowser.h"
#include "game/GameForm.h"
#include "launcher/EnterForm.h"
#include "tests/e2e/ClientHarness.h"

#include <QDesktopServices>
#include <QMutex>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velmora::test;
using velmora::WebBrowser;

namespace {

// How a row's form is sent: by the page's script (with the submitter the
// player would press), by a real click in a frame, by Enter typed in a field.
enum class Send { Script, ClickInFrame, EnterInField };

struct FormRow {
    const char* name;
    const char* id;      // the form's id, or "frame-<iframe id>"
    const char* page;    // the login page, with the charset it is served in
    const char* submit;  // for Send::Script: the script that sends it
    Send send = Send::Script;
};

// What of a request a game server can tell apart; a multipart body's boundary
// is the sender's own choice each time.
struct Seen {
    QString method, contentType, origin, referer;
    QByteArray body;
};

Seen seen(const QJsonObject& request)
{
    const QJsonObject headers = request["headers"].toObject();
    Seen s{request["method"].toString(), headers["Content-Type"].toString(), headers["Origin"].toString(),
           headers["Referer"].toString(), request["body"].toString().toLatin1()};
    const qsizetype at = s.contentType.indexOf(QLatin1String("boundary="));
    if (at >= 0) {
        const QByteArray boundary = s.contentType.mid(at + 9).toLatin1();
        s.body.replace(boundary, "BOUNDARY");
        s.contentType = s.contentType.left(at + 9) + "BOUNDARY";
    }
    return s;
}


class HandOff : public ::testing::Test {
public:
    void SetUp() override
    {
        server().clearLog();
        for (const char* scheme : {"client", "http", "https", "file"})
            QDesktopServices::setUrlHandler(scheme, &opened, "open");
    }
    void TearDown() override
    {
        stopClient();
        for (const char* scheme : {"client", "http", "https", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
        EXPECT_TRUE(opened.urls.isEmpty());
    }

    static QString run(const QString& script) { return evaluate(launcher()->WebBrowser1, script).toString(); }

    static void open(const QString& page)
    {
        // The last row's page may still be there while its POST is answered.
        run("window.replaced = true");
        launcher()->WebBrowser1->Navigate(server().url(page));
        ASSERT_TRUE(waitUntil([&] {
            return launcher()->WebBrowser1->LocationURL() == server().url(page) && !launcher()->WebBrowser1->Busy() &&
                   run("document.readyState + (window.replaced ? '' : '+')") == "complete+";
        })) << launcher()->WebBrowser1->LocationURL().toStdString();
    }

    // A point of the launcher's page where the element of this script's
    // rectangle is, moved by offset.
    static QPoint placeOf(const QString& element, QPoint offset)
    {
        const QStringList at = run("(function(){var r=" + element +
                                   ".getBoundingClientRect();return Math.round(r.left)+','+Math.round(r.top);})()")
                                   .split(',');
        return at.size() == 2 ? QPoint(at[0].toInt(), at[1].toInt()) + offset : QPoint();
    }

    // Sends the row's form to address and returns what the server got at path.
    static QJsonObject sendRow(const FormRow& row, const QString& address, const QString& path)
    {
        const QString aimed = run(QStringLiteral("setAim('%1', '%2')").arg(row.id, address));
        if (aimed == "frame" && !waitUntil([] { return run("String(window.aimedFrames)") == "1"; }))
            return {};
        switch (row.send) {
        case Send::Script: run(QString::fromLatin1(row.submit) + "; 'sent'"); break;
        case Send::ClickInFrame:
            clickInPage(
                launcher()->WebBrowser1,
                placeOf(QStringLiteral("document.getElementById('%1')").arg(QString(row.id).mid(6)), QPoint(40, 28)));
            break;
        case Send::EnterInField:
            clickInPage(launcher()->WebBrowser1, placeOf("document.getElementById('typed-field')", QPoint(20, 8)));
            waitUntil([] { return run("document.activeElement && document.activeElement.id") == "typed-field"; });
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
            break;
        }
        return server().waitForRequest(path);
    }

    OpenedUrls opened;
};

TEST_F(HandOff, EveryLoginFormReachesTheGameServerAsTheBrowserWouldSendIt)
{
    const char* kSubmit = "HTMLFormElement.prototype.requestSubmit.call(document.getElementById('%1')%2)";
    const FormRow rows[] = {
        {"fields named like the form's own properties", "shadow", "handoff_forms.html", "shadow"},
        {"a submit button named submit, pressed", "submitnamed", "handoff_forms.html",
         "submitnamed|input[name=submit]"},
        {"formaction and formmethod on the pressed button", "formaction", "handoff_forms.html",
         "formaction|#formaction-button"},
        {"an image button", "image", "handoff_forms.html", "image|#image-button"},
        {"an entry added by the page's formdata listener", "listener", "handoff_forms.html", "listener"},
        {"text/plain", "plain", "handoff_forms.html", "plain"},
        {"multipart", "multipart", "handoff_forms.html", "multipart"},
        {"a GBK page", "shadow", "handoff_forms.html?charset=gbk", "shadow"},
        {"a GBK page whose bytes also read as UTF-8", "gbkutf8", "handoff_forms.html?charset=gbk", "gbkutf8"},
        {"a Big5 page", "plain", "handoff_forms.html?charset=big5", "plain"},
        {"a Shift_JIS page", "multipart", "handoff_forms.html?charset=shift_jis", "multipart"},
        {"a form in a frame of the same site", "frame-same", "handoff_forms.html",
         "HTMLFormElement.prototype.requestSubmit.call(document.getElementById('same').contentDocument.forms[0])"},
        {"a form in another site's frame, sent by the player's click", "frame-cross", "handoff_forms.html", "",
         Send::ClickInFrame},
        {"Enter typed in a field", "typed", "handoff_forms.html", "", Send::EnterInField},
    };
    int number = 0;
    for (const FormRow& row : rows) {
        SCOPED_TRACE(row.name);
        ++number;
        QString submit = QString::fromLatin1(row.submit);
        if (row.send == Send::Script && !submit.contains('(')) {
            const QStringList parts = submit.split('|');
            submit = QString::fromLatin1(kSubmit).arg(
                parts[0], parts.size() > 1 ? ", document.querySelector('#" + parts[0] + " " + parts[1] + "')" : "");
        }
        const QByteArray script = submit.toUtf8();
        FormRow sent = row;
        sent.submit = script.constData();
        const QString target = QStringLiteral("game?row=%1&via=").arg(number);

        ASSERT_TRUE(startClientOnLoginPage(73));
        open(row.page);
        const QJsonObject direct = sendRow(sent, server().url(target + "direct"), "/" + target + "direct");
        ASSERT_FALSE(direct.isEmpty()) << "the form never reached the game server by itself";
        open(row.page);
        const QJsonObject handedOn =
            sendRow(sent, "client://loadgame|" + server().url(target + "handoff"), "/" + target + "handoff");
        ASSERT_FALSE(handedOn.isEmpty()) << "the hand-off never reached the game server";
        EXPECT_TRUE(waitUntil([] { return game()->isVisible() && !launcher()->isVisible(); }));

        const Seen want = seen(direct);
        const Seen got = seen(handedOn);
        EXPECT_EQ(want.method, "POST");
        EXPECT_FALSE(want.body.isEmpty());
        EXPECT_EQ(got.method.toStdString(), want.method.toStdString());
        EXPECT_EQ(got.body.toStdString(), want.body.toStdString());
        EXPECT_EQ(got.contentType.toStdString(), want.contentType.toStdString());
        EXPECT_EQ(got.origin.toStdString(), want.origin.toStdString());
        EXPECT_EQ(got.referer.toStdString(), want.referer.toStdString());
        stopClient();
        server().clearLog();
    }
}

// Another site's frame in the login page acts for the player only right
// after the player's own click in it: unasked, its start-game form and link
// are refused (and a partner reads why in the log), and it cannot send the
// top page away, to its own site (the engine refuses that) or to the login
// page's (the client does); after a click, both go as the top page's would.
TEST_F(HandOff, AnotherSitesFrameActsOnlyAfterThePlayersClickInIt)
{
    const struct {
        const char* does;
        bool clicked;
        const char* gamePath;  // where it leads when it is honoured
    } cases[] = {
        {"form", false, "/game?from=xsite-form"}, {"link", false, "/game?from=xsite-link"},
        {"top", false, "/game?from=xsite-top"},   {"top-here", false, "/game?from=xsite-top-here"},
        {"form", true, "/game?from=xsite-form"},  {"top", true, "/game?from=xsite-top"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.does) + (c.clicked ? " after a click" : " unasked"));
        LogLines log;
        ASSERT_TRUE(startClientOnLoginPage(73));
        const QString page = QStringLiteral("xsite.html?do=%1&when=%2").arg(c.does, c.clicked ? "click" : "auto");
        open(page);
        if (c.clicked) {
            ASSERT_FALSE(server().waitForRequest("/xsite_inner.html").isEmpty());
            clickInPage(launcher()->WebBrowser1, placeOf("document.getElementById('x')", QPoint(40, 28)));
            ASSERT_FALSE(server().waitForRequest(c.gamePath).isEmpty());
            EXPECT_TRUE(waitUntil([&] {
                return QString(c.does).startsWith("top") ? launcher()->WebBrowser1->LocationURL().endsWith(c.gamePath)
                                                         : game()->isVisible();
            }));
        } else {
            ASSERT_FALSE(server().waitForRequest(QStringLiteral("/settled?do=") + c.does).isEmpty());
            // A page of the login page's own site may be asked for (as the
            // frame could with a picture), but never shown in its place.
            if (QString(c.does) != "top-here") {
                EXPECT_TRUE(server().requestsTo(c.gamePath).isEmpty());
            }
            EXPECT_EQ(run("document.getElementById('mark').textContent"), "login");
            EXPECT_TRUE(launcher()->WebBrowser1->LocationURL().contains("xsite.html"));
            EXPECT_FALSE(launcher()->GameHandedOff);
            EXPECT_TRUE(launcher()->isVisible());
            if (QString(c.does) == "top-here") {
                EXPECT_TRUE(log.has("tried to send the page elsewhere without the player's click in it; refused"));
            } else if (QString(c.does) != "top") {
                EXPECT_TRUE(log.has("started the game without the player's click in it; refused"));
            }
        }
        stopClient();
        server().clearLog();
    }
}

// Addresses that are no page: another program's scheme never replaces the
// page in either window (without a click nothing reaches the desktop, and an
// address that is not the channel's own link never does), a start-game
// address opened by window.open starts the game, and a start-game address a
// script sets or a server redirects to, which the engine refuses, leaves a
// line for the partner.
TEST_F(HandOff, AddressesThatAreNoPageLeaveThePageAlone)
{
    LogLines log;
    ASSERT_TRUE(startClientOnLoginPage(73));
    open("handoff_forms.html");
    WebBrowser* page = launcher()->WebBrowser1;
    const QString shown = page->LocationURL();
    run("document.body.insertAdjacentHTML('afterbegin', '<a id=\"im\" href=\"im://message/?uin=123\" "
        "style=\"display:block;width:120px;height:30px\">im</a>'); window.mark = 'kept'; 'ok'");
    clickInPage(page, placeOf("document.getElementById('im')", QPoint(20, 10)));
    run("location.href = 'mailto:someone@example.com'; 'ok'");
    ASSERT_TRUE(waitUntil([&] { return log.has("a page's navigation to a mailto: address"); }));
    ASSERT_TRUE(waitUntil([&] { return log.has("a page's navigation to a im: address"); }));
    EXPECT_EQ(run("window.mark"), "kept");
    EXPECT_EQ(page->LocationURL(), shown);
    EXPECT_FALSE(page->ShowsErrorPage());

    // A script's start-game address: the engine refuses it, the partner is told.
    run("setTimeout(function () { location.href = 'client://loadgame|" + server().url("game?from=script") +
        "'; }, 0); 'ok'");
    EXPECT_TRUE(waitUntil([&] { return log.has("the engine refused an address that a script of"); }));
    EXPECT_FALSE(launcher()->GameHandedOff);
    // A server's redirect to one: the same line, the page stays.
    open("xsite.html");
    const QString target = "client://loadgame|" + server().url("game?from=redirect");
    run("location.href = '/redirect?to=" + QString::fromLatin1(QUrl::toPercentEncoding(target)) + "'; 'ok'");
    EXPECT_TRUE(waitUntil(
        [&] { return log.has("the engine refused an address that a script of " + server().url("xsite.html")); }));
    EXPECT_TRUE(waitUntil([&] { return !page->Busy(); }));
    EXPECT_EQ(run("document.getElementById('mark').textContent"), "login");
    EXPECT_FALSE(launcher()->GameHandedOff);

    // window.open of a start-game address is a start like a link's.
    run("window.open('client://loadgame|" + server().url("game?from=open") + "'); 'ok'");
    ASSERT_FALSE(server().waitForRequest("/game?from=open").isEmpty());
    EXPECT_TRUE(waitUntil([] { return game()->isVisible() && !launcher()->isVisible(); }));

    // The game window keeps its page the same way.
    ASSERT_TRUE(waitUntil([] { return !game()->WebBrowser1->Busy(); }));
    const QString gamePage = game()->WebBrowser1->LocationURL();
    evaluate(game()->WebBrowser1, "window.mark = 'kept'; location.href = 'im://message/?uin=456'; 'ok'");
    EXPECT_TRUE(waitUntil([&] { return log.has("a page's navigation to a im: address"); }));
    EXPECT_EQ(evaluate(game()->WebBrowser1, "window.mark").toString(), "kept");
    EXPECT_EQ(game()->WebBrowser1->LocationURL(), gamePage);
}

}  // namespace
