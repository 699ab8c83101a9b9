// A site's own login question (HTTP Basic and Digest), with the real engine
// and the player's real keys: the client's dialog is on screen at once over
// the window whose page asked, also while the game page is still hidden, the
// keyboard already in it; the request it answers keeps its method and body.
// The engine's session keeps every login given and sends it unasked to the
// same server again, so each case needs an engine of its own: CTest runs each
// in a process of its own.
#include "browser/LoadErrors.h"
#include "browser/LoginQuestions.h"
#include "browser/WebBrowser.h"
#include "game/GameForm.h"
#include "controls/MyImage.h"
#include "launcher/EnterForm.h"
#include "tests/e2e/ClientHarness.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMutex>
#include <QProcess>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <iostream>
#include <ostream>

using namespace velmora::test;
using velmora::FailureKind;
using velmora::LoadErrors;
using velmora::LoginQuestion;
using velmora::WebBrowser;

namespace {

const QString kUser = QStringLiteral("player1");
const QString kPassword = QStringLiteral("s3cret-Pw");
const QString kPlayerField = QStringLiteral("user=%E7%8E%A9%E5%AE%B6");  // 玩家, as the login form sends it

QString pageScript(WebBrowser* browser, const QString& script)
{
    return evaluate(browser, script).toString();
}

// A page behind a login, in a folder and a realm of the test's own: the
// engine's session keeps each realm's login and sends it unasked again.
QString protectedPath(const QString& scheme, const QString& folder, const QString& realm)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("user"), kUser);
    query.addQueryItem(QStringLiteral("pass"), kPassword);
    query.addQueryItem(QStringLiteral("realm"), realm + QLatin1Char(' ') + folder);
    return QStringLiteral("/auth/%1/%2/game?").arg(scheme, folder) + query.toString(QUrl::FullyEncoded);
}

LoginQuestion* questionOf(WebBrowser* browser)
{
    LoginQuestion* dialog = browser->logins()->dialog();
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// The dialog on screen, active, the keyboard in its user name field.
bool readyForKeys(WebBrowser* browser)
{
    LoginQuestion* dialog = questionOf(browser);
    return dialog && dialog->isActiveWindow() && QApplication::focusWidget() == dialog->userField();
}

void xdotool(const QStringList& arguments)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0) << arguments.join(' ').toStdString();
}

// As the player answers: the user name, Tab, the password, Return; no click first.
void typeLogin(const QString& user, const QString& password)
{
    ASSERT_NO_FATAL_FAILURE(xdotool({"type", "--delay", "30", user}));
    ASSERT_NO_FATAL_FAILURE(xdotool({"key", "Tab"}));
    ASSERT_NO_FATAL_FAILURE(xdotool({"type", "--delay", "30", password}));
    ASSERT_NO_FATAL_FAILURE(xdotool({"key", "Return"}));
}


void screenshot(const QString& name)
{
    // For the picture only: what changed just now reaches the X server and is drawn.
    QTest::qWait(500);
    const QString file = QDir::temp().filePath(name + QStringLiteral(".png"));
    QProcess::execute(QStringLiteral("import"), {"-window", "root", file});
    std::cout << "[          ] screenshot: " << file.toStdString() << std::endl;
}


QString authorizationOf(const QJsonObject& request)
{
    return request.value("headers").toObject().value("Authorization").toString();
}

QString bodyOf(const QJsonObject& request)
{
    return request.value("body").toString();
}

// Counts the login dialogs that came on screen while it lives.
class ShownQuestions {
public:
    explicit ShownQuestions(WebBrowser* browser)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, browser] {
            if (LoginQuestion* dialog = questionOf(browser); dialog && dialog != m_last) {
                m_last = dialog;
                ++count;
            }
        });
        m_poll.start(10);
    }
    int count = 0;

private:
    QTimer m_poll;
    QPointer<LoginQuestion> m_last;
};


class LoginQuestions : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadErrors::setTimeLimitMs(30000);
        ASSERT_TRUE(startClientOnLoginPage(73));
    }
    void TearDown() override { stopClient(); }

    // The login page's start-game form, to a game address behind a login.
    static void handOffTo(const QString& path)
    {
        submitForm(launcher()->WebBrowser1, "client://loadgame|" + server().url(path.mid(1)),
                   {{QStringLiteral("user"), QStringLiteral("玩家")}});
    }

    // The game window shows, its page not yet (the client's "loading"), and
    // the question is over it, ready for the player's keys.
    static void expectQuestionOverHiddenGame()
    {
        ASSERT_TRUE(waitUntil([] { return game() && questionOf(game()->WebBrowser1); }, 30000));
        LoginQuestion* dialog = questionOf(game()->WebBrowser1);
        EXPECT_EQ(dialog->parentWidget(), game());
        EXPECT_FALSE(game()->WebBrowser1->isVisible());
        EXPECT_EQ(game()->WebBrowser1->loadErrors()->messageText(), QStringLiteral("正在载入……"));
        EXPECT_TRUE(waitUntil([] { return readyForKeys(game()->WebBrowser1); }, 30000))
            << "active: "
            << (QApplication::activeWindow() ? qPrintable(QApplication::activeWindow()->objectName()) : "none");
    }

    static bool gamePageShown()
    {
        WebBrowser* page = game()->WebBrowser1;
        return page->isVisible() && !page->Busy() && pageScript(page, "document.title") == "authed";
    }
};

// ------------------------------------------------------------ answered

struct AnswerCase {
    const char* name;
    bool game;           // the hand-off to the game window, else the login page's own form
    const char* scheme;  // basic, digest
    bool wrongFirst;     // a wrong password first: asked again with the note
};

void PrintTo(const AnswerCase& c, std::ostream* out)
{
    *out << c.name;
}

class AnsweredLogin : public LoginQuestions, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnsweredLogin, KeepsTheRequestsMethodAndBodyAndThePageShows)
{
    const AnswerCase& c = GetParam();
    const QString path = protectedPath(c.scheme, c.name, QStringLiteral("Velmora <b>game</b> realm"));
    WebBrowser* browser = c.game ? nullptr : launcher()->WebBrowser1;
    if (c.game) {
        handOffTo(path);
        ASSERT_NO_FATAL_FAILURE(expectQuestionOverHiddenGame());
        browser = game()->WebBrowser1;
    } else {
        submitForm(launcher()->WebBrowser1, server().url(path.mid(1)),
                   {{QStringLiteral("user"), QStringLiteral("玩家")}});
        ASSERT_TRUE(waitUntil([&] { return questionOf(browser); }, 30000));
        EXPECT_EQ(questionOf(browser)->parentWidget(), launcher());
        ASSERT_TRUE(waitUntil([&] { return readyForKeys(browser); }, 30000));
    }
    LoginQuestion* dialog = questionOf(browser);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("需要登录"));
    EXPECT_TRUE(dialog->siteLine()->text().contains(QStringLiteral("127.0.0.1:%1").arg(server().port())));
    // The realm is the server's text, never markup.
    EXPECT_EQ(dialog->findChild<QLabel*>("LoginRealm")->textFormat(), Qt::PlainText);
    EXPECT_TRUE(dialog->findChild<QLabel*>("LoginRealm")->text().contains("<b>game</b>"));
    EXPECT_FALSE(dialog->note()->isVisible());
    EXPECT_EQ(dialog->passwordField()->echoMode(), QLineEdit::Password);
    if (c.game)
        screenshot(QStringLiteral("login-question-%1").arg(c.name));

    if (c.wrongFirst) {
        ASSERT_NO_FATAL_FAILURE(typeLogin(kUser, QStringLiteral("wrong")));
        ASSERT_TRUE(waitUntil([&] { return questionOf(browser) && questionOf(browser) != dialog; }, 30000));
        dialog = questionOf(browser);
        EXPECT_TRUE(dialog->note()->isVisible());
        EXPECT_EQ(dialog->note()->text(), QStringLiteral("用户名或密码不正确，请重新输入。"));
        ASSERT_TRUE(waitUntil([&] { return readyForKeys(browser); }, 30000));
    }
    ASSERT_NO_FATAL_FAILURE(typeLogin(kUser, kPassword));

    ASSERT_TRUE(
        waitUntil([&] { return !browser->Busy() && pageScript(browser, "document.title") == "authed"; }, 30000));
    if (c.game) {
        EXPECT_TRUE(waitUntil(gamePageShown, 30000));
    }
    EXPECT_FALSE(questionOf(browser));
    EXPECT_EQ(pageScript(browser, "document.getElementById('method').textContent"), "POST");
    EXPECT_EQ(pageScript(browser, "document.getElementById('body').textContent"), kPlayerField);
    // Every request the server got was the POST with its body: the first
    // without a login, then with the one the player typed.
    const QList<QJsonObject> requests = server().requestsTo(path);
    ASSERT_EQ(requests.size(), c.wrongFirst ? 3 : 2);
    for (const QJsonObject& r : requests) {
        EXPECT_EQ(r.value("method").toString(), "POST");
        EXPECT_EQ(bodyOf(r), kPlayerField);
    }
    EXPECT_TRUE(authorizationOf(requests.first()).isEmpty());
    const QString login = authorizationOf(requests.last());
    if (QLatin1String(c.scheme) == QLatin1String("basic"))
        EXPECT_EQ(login, "Basic " + (kUser + ":" + kPassword).toUtf8().toBase64());
    else
        EXPECT_TRUE(login.startsWith("Digest ") && login.contains("username=\"" + kUser + "\"")) << login.toStdString();
    EXPECT_EQ(browser->loadErrors()->failure(), FailureKind::None);
}

const AnswerCase kAnswerCases[] = {
    {"GameBehindBasic", true, "basic", false},
    {"GameBehindDigest", true, "digest", false},
    {"GameBehindDigestWrongPasswordFirst", true, "digest", true},
    {"LoginPageFormBehindBasic", false, "basic", false},
    {"LoginPageFormBehindBasicWrongPasswordFirst", false, "basic", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, AnsweredLogin, ::testing::ValuesIn(kAnswerCases),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ cancelled, and the player never locked in

TEST_F(LoginQuestions, CancelShowsTheClientsMessageAndItsButtonAsksAgainByGet)
{
    const QString path = protectedPath("basic", "cancelled", QStringLiteral("Velmora"));
    handOffTo(path);
    ASSERT_NO_FATAL_FAILURE(expectQuestionOverHiddenGame());
    WebBrowser* page = game()->WebBrowser1;
    ASSERT_NO_FATAL_FAILURE(xdotool({"key", "Escape"}));
    LoadErrors* errors = page->loadErrors();
    ASSERT_TRUE(waitUntil([&] { return errors->failure() == FailureKind::LoginCancelled; }, 30000))
        << int(errors->failure()) << " " << errors->messageText().toStdString() << " busy " << page->Busy() << " "
        << page->LocationURL().toStdString() << " dialog " << bool(questionOf(page)) << " requests "
        << server().requestsTo(path).size();
    EXPECT_EQ(errors->messageText(), QStringLiteral("该页面需要用户名和密码才能打开，已取消登录。"));
    auto* retry = game()->findChild<QPushButton*>("PageMessageRetry");
    ASSERT_TRUE(retry);
    ASSERT_TRUE(waitUntil([&] { return retry->isVisible() && !page->Busy(); }, 30000));
    EXPECT_EQ(retry->text(), QStringLiteral("重新载入"));
    EXPECT_FALSE(questionOf(page));
    EXPECT_TRUE(errors->messageShown());
    screenshot(QStringLiteral("login-cancelled"));
    ASSERT_EQ(server().requestsTo(path).size(), 1);

    ASSERT_NO_FATAL_FAILURE(clickWidget(retry));
    ASSERT_TRUE(waitUntil([&] { return server().requestsTo(path).size() == 2; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return readyForKeys(page); }, 30000));
    ASSERT_NO_FATAL_FAILURE(typeLogin(kUser, kPassword));
    ASSERT_TRUE(waitUntil(gamePageShown, 30000));
    EXPECT_FALSE(errors->messageShown());
    const QList<QJsonObject> requests = server().requestsTo(path);
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].value("method").toString(), "POST");
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(requests[i].value("method").toString(), "GET") << i;
        EXPECT_TRUE(bodyOf(requests[i]).isEmpty()) << i;
    }
    EXPECT_FALSE(authorizationOf(requests[2]).isEmpty());
}

// Over the login page shown: the message in the page's place, the login page
// left as it was under it.
TEST_F(LoginQuestions, CancelOverTheLoginPageShowsTheClientsMessage)
{
    const QString path = protectedPath("basic", "cancelledInLauncher", QStringLiteral("Velmora"));
    WebBrowser* page = launcher()->WebBrowser1;
    submitForm(page, server().url(path.mid(1)), {{QStringLiteral("user"), QStringLiteral("玩家")}});
    ASSERT_TRUE(waitUntil([&] { return readyForKeys(page); }, 30000));
    ASSERT_NO_FATAL_FAILURE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(waitUntil([&] { return page->loadErrors()->failure() == FailureKind::LoginCancelled && !page->Busy(); },
                          30000));
    EXPECT_EQ(page->loadErrors()->messageText(), QStringLiteral("该页面需要用户名和密码才能打开，已取消登录。"));
    auto* retry = launcher()->findChild<QPushButton*>("PageMessageRetry");
    ASSERT_TRUE(retry);
    EXPECT_TRUE(retry->isVisible());
    EXPECT_EQ(pageScript(page, "document.getElementById('heading').textContent"), QStringLiteral("Velmora 登录"));
    EXPECT_EQ(server().requestsTo(path).size(), 1);
    screenshot(QStringLiteral("login-cancelled-launcher"));
}

// The question holds the load's time limit, and the game window answers the
// player meanwhile: its menu, F9 to the tray and back (the question goes and
// comes with it).
TEST_F(LoginQuestions, WhileAskedTheLoadWaitsAndTheGameWindowStillAnswers)
{
    LoadErrors::setTimeLimitMs(3000);
    const QString path = protectedPath("basic", "waiting", QStringLiteral("Velmora"));
    handOffTo(path);
    ASSERT_NO_FATAL_FAILURE(expectQuestionOverHiddenGame());
    WebBrowser* page = game()->WebBrowser1;
    EXPECT_FALSE(waitUntil([&] { return page->loadErrors()->failure() != FailureKind::None; }, 6000))
        << page->loadErrors()->messageText().toStdString();
    ASSERT_TRUE(questionOf(page));

    ASSERT_NO_FATAL_FAILURE(clickWidget(game()->GraphicControl14));
    ASSERT_TRUE(waitUntil([] { return game()->PopupMenu1->isVisible(); }, 30000));
    ASSERT_NO_FATAL_FAILURE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(waitUntil([] { return !game()->PopupMenu1->isVisible() && game()->isActiveWindow(); }, 30000));
    ASSERT_NO_FATAL_FAILURE(xdotool({"key", "F9"}));
    const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
    ASSERT_TRUE(waitUntil([&] { return tray ? !game()->isVisible() : game()->isMinimized(); }, 30000));
    LoginQuestion* dialog = page->logins()->dialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(waitUntil([&] { return !dialog->isVisible(); }, 30000)) << "the question went along";
    game()->ShowFromTray();
    ASSERT_TRUE(waitUntil([&] { return readyForKeys(page); }, 30000));
    ASSERT_NO_FATAL_FAILURE(typeLogin(kUser, kPassword));
    ASSERT_TRUE(waitUntil(gamePageShown, 30000));
    const QList<QJsonObject> requests = server().requestsTo(path);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].value("method").toString(), "POST");
    EXPECT_EQ(bodyOf(requests[1]), kPlayerField);
    EXPECT_EQ(page->loadErrors()->failure(), FailureKind::None);
}

// ------------------------------------------------------------ pages that ask too much

struct PicturesCase {
    const char* name;
    const char* query;  // of auth_pictures.html
    int dialogs;        // the questions the player sees
    bool answer;        // the player logs in (else cancels with Esc)
    const char* state;  // what the page counted in the end
    int requests;       // the pictures' requests the server got
};

void PrintTo(const PicturesCase& c, std::ostream* out)
{
    *out << c.name;
}

class PicturesBehindALogin : public LoginQuestions, public ::testing::WithParamInterface<PicturesCase> {};

TEST_P(PicturesBehindALogin, AskAsTheRulesSay)
{
    const PicturesCase& c = GetParam();
    LogLines log;
    WebBrowser* browser = launcher()->WebBrowser1;
    ShownQuestions shown(browser);
    const QString folder = QStringLiteral("/auth/basic/") + c.name;
    browser->Navigate(server().url(QStringLiteral("auth_pictures.html?folder=%1&realm=%1&%2").arg(c.name, c.query)));
    const QString refusal = QStringLiteral("not the page's own site");
    if (c.dialogs == 0) {
        ASSERT_TRUE(waitUntil([&] { return !log.matching(refusal).isEmpty(); }, 30000)) << log.all().toStdString();
    }
    if (c.dialogs > 0) {
        ASSERT_TRUE(waitUntil([&] { return readyForKeys(browser); }, 30000));
        if (c.answer)
            ASSERT_NO_FATAL_FAILURE(typeLogin(QStringLiteral("player1"), QStringLiteral("s3cret")));
        else
            ASSERT_NO_FATAL_FAILURE(xdotool({"key", "Escape"}));
    }
    ASSERT_TRUE(waitUntil(
        [&] { return pageScript(browser, "document.getElementById('state').textContent") == c.state; }, 30000))
        << pageScript(browser, "document.getElementById('state').textContent").toStdString();
    EXPECT_EQ(server().requestsUnder(folder).size(), c.requests);
    EXPECT_EQ(shown.count, c.dialogs);
    EXPECT_FALSE(questionOf(browser));
    // The page itself was no login's: it stays, no message over it.
    EXPECT_FALSE(browser->loadErrors()->messageShown());
    const QStringList refused = log.matching(refusal);
    if (QString(c.query).contains("host=localhost")) {
        ASSERT_EQ(refused.size(), 1) << log.all().toStdString();
        EXPECT_TRUE(refused[0].contains(QStringLiteral("localhost:%1").arg(server().port())));
        EXPECT_FALSE(refused[0].contains("/auth")) << "the site only, not the address";
    } else {
        EXPECT_TRUE(refused.isEmpty()) << log.all().toStdString();
    }
    for (const QString& line : log.matching(QString()))
        EXPECT_FALSE(line.contains("s3cret") || line.contains("player1")) << line.toStdString();
}

const PicturesCase kPicturesCases[] = {
    // Another site's pictures may not pose as a login of the page's.
    // Another site's frame may not pose as a login of the page's (the
    // engine itself asks nothing for another site's pictures).
    {"OtherSitesFrame", "host=localhost&n=0&frame=1", 0, false, "loaded:0 failed:0", 1},
    // Three pictures of one realm: one question, one answer for all.
    {"OneRealm", "n=3", 1, true, "loaded:3 failed:0", 6},
    // Cancelled, then asked again by the page: no second question.
    {"AskingAgainAfterCancel", "n=1&again=1", 1, false, "loaded:0 failed:2", 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, PicturesBehindALogin, ::testing::ValuesIn(kPicturesCases),
                         [](const ::testing::TestParamInfo<PicturesCase>& info) {
    return std::string(info.param.name);
});

}  // namespace
