// Pages nobody controls, with the real engine: page processes that die (one
// at a time, while loading, on every load, in a hidden window) and pages that
// keep opening dialogs. The player never loses the game or the way out.
#include "browser/PageDialogs.h"
#include "browser/PageRecovery.h"
#include "browser/WebBrowser.h"
#include "cachecleaner/CleanCache.h"
#include "game/GameForm.h"
#include "controls/MyImage.h"
#include "launcher/EnterForm.h"
#include "tests/e2e/ClientHarness.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <signal.h>

#include <iostream>

using namespace velmora::test;
using velmora::WebBrowser;

namespace {

const QString kGamePath = QStringLiteral("/game?windowsize=max");


QString pageScript(WebBrowser* browser, const QString& script)
{
    return evaluate(browser, script).toString();
}

// Ends the page process of a browser as a crash or the out-of-memory killer would.
qint64 killPageProcess(WebBrowser* browser)
{
    const qint64 pid = browser->PageProcessId();
    if (pid > 0)
        ::kill(pid_t(pid), SIGKILL);
    return pid;
}

// The page is back: a live page process that runs the page's script again.
bool pageIsBack(WebBrowser* browser, qint64 deadPid)
{
    return waitUntil(
               [&] {
        const qint64 pid = browser->PageProcessId();
        return pid > 0 && pid != deadPid && !browser->recovery()->pageDead() && !browser->Busy();
               },
               60000) &&
        waitUntil([&] { return pageScript(browser, "document.readyState") == "complete"; }, 60000);
}

// Starts the game from the login page with a POST, as the login page's form does.
void submitLogin(const QString& gamePath)
{
    submitForm(launcher()->WebBrowser1, "client://loadgame|" + server().url(gamePath.mid(1)),
               {{QStringLiteral("user"), QStringLiteral("玩家")}});
}

// The page dialog on screen, if any (the engine's own, before the fix, too):
// any dialog but the exit question and the cache cleaner.
QDialog* openPageDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (dialog && dialog->isVisible() && !qobject_cast<QMessageBox*>(dialog) && !qobject_cast<TForm3*>(dialog))
            return dialog;
    }
    return nullptr;
}

QMessageBox* openMessageBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// What xdotool prints, one entry a line.
QStringList xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(30000);
    return QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The print dialogs on screen, as the X server has them: the client's, or
// the engine's own (its title in English on the test desktop).
QStringList printDialogs()
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("^(打印|Print)$")});
}

// The window an X window is kept above (its transient-for hint), 0 for none.
unsigned long transientFor(const QString& window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_TRANSIENT_FOR")});
    xprop.waitForFinished(30000);
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput());
    const qsizetype at = out.indexOf(QLatin1String("# "));
    return at < 0 ? 0 : out.mid(at + 2).trimmed().toULong(nullptr, 16);
}

// The centre of a page element, in the page's coordinates.
QPoint centreOf(WebBrowser* browser, const QString& id)
{
    const QStringList xy =
        pageScript(browser, QStringLiteral("(function (r) { return Math.round(r.left + r.width / 2) + ',' +"
                                           " Math.round(r.top + r.height / 2); })"
                                           "(document.getElementById('%1').getBoundingClientRect())")
                                .arg(id))
            .split(QLatin1Char(','));
    return xy.size() == 2 ? QPoint(xy[0].toInt(), xy[1].toInt()) : QPoint();
}

// The X windows of this program on screen now.
QStringList shownWindows()
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                    QString::number(QCoreApplication::applicationPid())});
}

QStringList windowsSince(const QStringList& before)
{
    QStringList since;
    for (const QString& window : shownWindows())
        if (!before.contains(window))
            since.append(window);
    return since;
}

int printCalls(WebBrowser* browser)
{
    return evaluate(browser, QStringLiteral("window.printCalls")).toInt();
}

class PageFaults : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(startClientOnLoginPage(73)); }
    void TearDown() override
    {
        killer.stop();
        stopClient();
        velmora::RecoveryBackoff::setSettleMs(velmora::RecoveryBackoff::kSettleMs);
    }

    // Each death counts as a crash of its own, however soon it follows the
    // last recovery: the page comes back every time instead of backing off.
    static void crashesNowAndThen() { velmora::RecoveryBackoff::setSettleMs(0); }

    void startGame(const QString& gamePath = kGamePath)
    {
        submitLogin(gamePath);
        ASSERT_FALSE(server().waitForRequest(gamePath).isEmpty());
        ASSERT_TRUE(waitUntil([] {
            return game()->WebBrowser1->isVisible() && !game()->WebBrowser1->Busy() &&
                   pageScript(game()->WebBrowser1, "document.readyState") == "complete";
        }));
    }

    // Kills every new page process of a browser as soon as it shows up: a
    // page that crashes on every load.
    void killEveryLoad(WebBrowser* browser)
    {
        QObject::connect(&killer, &QTimer::timeout, [browser] { killPageProcess(browser); });
        killer.start(5);
    }

    QTimer killer;
};

// ------------------------------------------------------------ dead page process

TEST_F(PageFaults, LoginPageComesBackTwentyTimesInARow)
{
    crashesNowAndThen();
    const QString login = QStringLiteral("/login.html?ch=73");
    const int before = server().requestsTo(login).size();
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        ASSERT_EQ(pageScript(launcher()->WebBrowser1, "window.marked = 1; 'marked'"), "marked");
        const qint64 dead = killPageProcess(launcher()->WebBrowser1);
        ASSERT_GT(dead, 0);
        ASSERT_TRUE(pageIsBack(launcher()->WebBrowser1, dead));
        ASSERT_TRUE(waitUntil([&] { return server().requestsTo(login).size() == before + round; }));
        EXPECT_EQ(pageScript(launcher()->WebBrowser1,
                             "typeof window.marked + '|' + document.getElementById('heading').textContent"),
                  "undefined|Velmora 登录");
        EXPECT_FALSE(launcher()->WebBrowser1->recovery()->messageShown());
    }
    for (const QJsonObject& r : server().requestsTo(login))
        EXPECT_EQ(r["method"].toString(), "GET");
    EXPECT_TRUE(launcher()->isVisible());
    EXPECT_FALSE(game()->isVisible());
}

TEST_F(PageFaults, PageThatAnsweredAPostComesBackByGet)
{
    evaluate(launcher()->WebBrowser1, "document.getElementById('plain').submit(); 'sent'");
    ASSERT_TRUE(waitUntil([] {
        return launcher()->WebBrowser1->LocationURL().contains("/echo?title=posted") &&
               !launcher()->WebBrowser1->Busy();
    }));
    ASSERT_TRUE(waitUntil([] { return pageScript(launcher()->WebBrowser1, "document.title") == "posted"; }));
    const qint64 dead = killPageProcess(launcher()->WebBrowser1);
    ASSERT_GT(dead, 0);
    ASSERT_TRUE(pageIsBack(launcher()->WebBrowser1, dead));
    const QList<QJsonObject> echoes = server().requestsTo("/echo?title=posted");
    ASSERT_EQ(echoes.size(), 2);
    EXPECT_EQ(echoes[0]["method"].toString(), "POST");
    EXPECT_EQ(echoes[1]["method"].toString(), "GET");
    EXPECT_TRUE(echoes[1]["body"].toString().isEmpty());
}

TEST_F(PageFaults, GamePageComesBackTwentyTimesInARowByPlainGet)
{
    crashesNowAndThen();
    ASSERT_NO_FATAL_FAILURE(startGame());
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const qint64 dead = killPageProcess(game()->WebBrowser1);
        ASSERT_GT(dead, 0);
        ASSERT_TRUE(pageIsBack(game()->WebBrowser1, dead));
        ASSERT_TRUE(waitUntil([&] { return server().requestsTo(kGamePath).size() == 1 + round; }));
        EXPECT_EQ(pageScript(game()->WebBrowser1, "document.getElementById('state').textContent"), "game");
    }
    const QList<QJsonObject> requests = server().requestsTo(kGamePath);
    ASSERT_EQ(requests.size(), 21);
    EXPECT_EQ(requests[0]["method"].toString(), "POST");
    for (int i = 1; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i]["method"].toString(), "GET") << i;
        EXPECT_TRUE(requests[i]["body"].toString().isEmpty()) << i;
    }
    EXPECT_TRUE(game()->isVisible());
    EXPECT_EQ(game()->WebBrowser1->LocationURL(), server().url(kGamePath.mid(1)));
}

// The engine drops a load with the page process that made it: the page comes
// back by GET, its POST not sent again.
TEST_F(PageFaults, GameLoadUnderWayWhenThePageDiesComesBackByGetWithoutItsPost)
{
    const QString slow = QStringLiteral("/slow?s=6");
    submitLogin(slow);
    ASSERT_TRUE(waitUntil([] { return game()->isVisible() && game()->WebBrowser1->Busy(); }));
    ASSERT_FALSE(server().waitForRequest(slow).isEmpty());
    ASSERT_GT(killPageProcess(game()->WebBrowser1), 0);
    ASSERT_TRUE(waitUntil([&] { return server().requestsTo(slow).size() == 2; }, 60000));
    ASSERT_TRUE(waitUntil(
        [] { return !game()->WebBrowser1->Busy() && pageScript(game()->WebBrowser1, "document.title") == "slow"; },
        60000));
    const QList<QJsonObject> requests = server().requestsTo(slow);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0]["method"].toString(), "POST");
    EXPECT_EQ(requests[1]["method"].toString(), "GET");
    EXPECT_FALSE(game()->WebBrowser1->recovery()->pageDead());
}

TEST_F(PageFaults, HiddenGameWindowComesBackWhenShown)
{
    ASSERT_NO_FATAL_FAILURE(startGame());
    game()->HideToTray();
    const qint64 dead = killPageProcess(game()->WebBrowser1);
    ASSERT_GT(dead, 0);
    ASSERT_TRUE(waitUntil([] { return game()->WebBrowser1->recovery()->pageDead(); }));
    // Nothing is loaded for a window nobody sees.
    EXPECT_FALSE(waitUntil([] { return server().requestsTo(kGamePath).size() > 1; }, 3000));
    game()->ShowFromTray();
    ASSERT_TRUE(pageIsBack(game()->WebBrowser1, dead));
    const QList<QJsonObject> requests = server().requestsTo(kGamePath);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1]["method"].toString(), "GET");
}

TEST_F(PageFaults, PageCrashingOnEveryLoadSettlesOnTheMessage)
{
    const QString login = QStringLiteral("/login.html?ch=73");
    const int before = server().requestsTo(login).size();
    velmora::PageRecovery* recovery = launcher()->WebBrowser1->recovery();
    killEveryLoad(launcher()->WebBrowser1);
    ASSERT_TRUE(waitUntil([&] { return recovery->messageShown(); }, 60000));
    const int asked = server().requestsTo(login).size() - before;
    std::cout << "[          ] loads before the message: " << asked << std::endl;
    EXPECT_LE(asked, velmora::PageRecovery::kAttempts);
    // Settled: no more loads while the message is up.
    EXPECT_FALSE(waitUntil([&] { return server().requestsTo(login).size() - before > asked; }, 8000));
    EXPECT_TRUE(recovery->messageShown());
    EXPECT_TRUE(recovery->retryButton()->isVisible());

    // Once the page process holds again, the player's retry brings the page back.
    killer.stop();
    QTest::mouseClick(recovery->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(pageIsBack(launcher()->WebBrowser1, 0));
    EXPECT_FALSE(recovery->messageShown());
    EXPECT_EQ(pageScript(launcher()->WebBrowser1, "document.getElementById('heading').textContent"), "Velmora 登录");
}

// ------------------------------------------------------------------ print

// The client's log lines about refused print() calls, while it lives.
struct PrintRefusals {
    static QStringList& lines()
    {
        static QStringList logged;
        return logged;
    }
    PrintRefusals()
    {
        lines().clear();
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (text.contains(QLatin1String("print")))
                lines().append(text);
        });
    }
    ~PrintRefusals() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};

// A page asking to print every 100 ms: nothing shows until the player clicks
// its button, then one dialog, whatever the page asks meanwhile.
TEST_F(PageFaults, PrintShowsOneDialogOnlyOnThePlayersClick)
{
    PrintRefusals refusals;
    ASSERT_NO_FATAL_FAILURE(startGame(QStringLiteral("/print.html?loop")));
    WebBrowser* page = game()->WebBrowser1;
    ASSERT_TRUE(waitUntil([&] { return printCalls(page) >= 30; }, 60000));
    EXPECT_TRUE(printDialogs().isEmpty());

    clickInPage(page, centreOf(page, QStringLiteral("print")));
    ASSERT_TRUE(waitUntil([] { return !printDialogs().isEmpty(); }, 60000));
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 QStringLiteral("/tmp/velmora-print-dialog.png")});
    const int asked = printCalls(page);
    ASSERT_TRUE(waitUntil([&] { return printCalls(page) >= asked + 20; }, 60000));
    const QStringList shown = printDialogs();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(transientFor(shown[0]), game()->winId());

    // Esc, as the player would, to the dialog that has the keyboard.
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(waitUntil([] { return printDialogs().isEmpty(); }, 60000));
    const int closed = printCalls(page);
    ASSERT_TRUE(waitUntil([&] { return printCalls(page) >= closed + 20; }, 60000));
    EXPECT_TRUE(printDialogs().isEmpty());

    // The next click asks again; the dialog's Print prints the page, here
    // with the desktop's one printer, a file (in the current folder).
    QTemporaryDir folder;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(folder.isValid() && QDir::setCurrent(folder.path()));
    clickInPage(page, centreOf(page, QStringLiteral("print")));
    ASSERT_TRUE(waitUntil([] { return printDialogs().size() == 1; }, 60000));
    xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
    QFile printed(folder.filePath(QStringLiteral("output.pdf")));
    EXPECT_TRUE(waitUntil(
        [&] {
        if (!printed.open(QIODevice::ReadOnly))
            return false;
        const bool whole = printed.readAll().contains("%%EOF");
        printed.close();
        return whole;
        },
        60000));
    QDir::setCurrent(before);
    EXPECT_TRUE(printDialogs().isEmpty());

    // Hundreds refused, one line, naming the page by its site alone.
    EXPECT_EQ(refusals.lines(),
              QStringList(QStringLiteral("velmora: a page of http://127.0.0.1:%1 asked to print without the "
                                         "player's click; refused")
                              .arg(server().port())));
}

// The dialog answers the page that asked: it goes when that page's window
// hides, its process dies or the page itself goes, and the page that comes
// back may ask again.
TEST_F(PageFaults, PrintDialogGoesWithItsPage)
{
    ASSERT_NO_FATAL_FAILURE(startGame(QStringLiteral("/print.html")));
    WebBrowser* page = game()->WebBrowser1;
    clickInPage(page, centreOf(page, QStringLiteral("print")));
    ASSERT_TRUE(waitUntil([] { return printDialogs().size() == 1; }, 60000));
    game()->HideToTray();
    EXPECT_TRUE(waitUntil([] { return printDialogs().isEmpty(); }, 60000));
    game()->ShowFromTray();

    clickInPage(page, centreOf(page, QStringLiteral("print")));
    ASSERT_TRUE(waitUntil([] { return printDialogs().size() == 1; }, 60000));
    const qint64 dead = killPageProcess(page);
    ASSERT_GT(dead, 0);
    EXPECT_TRUE(waitUntil([] { return printDialogs().isEmpty(); }, 60000));
    ASSERT_TRUE(pageIsBack(page, dead));

    clickInPage(page, centreOf(page, QStringLiteral("print")));
    ASSERT_TRUE(waitUntil([] { return printDialogs().size() == 1; }, 60000));
    stopClient();
    EXPECT_TRUE(waitUntil([] { return printDialogs().isEmpty(); }, 60000));
}

// The engine's own dialogs, and the client's print dialog, each open over the
// game page as the exit question's Yes comes.
struct OpenDialog {
    const char* name;
    const char* element;  // the page's control the player clicks
};

void PrintTo(const OpenDialog& dialog, std::ostream* out)
{
    *out << dialog.name;
}

class DialogAtExit : public PageFaults, public ::testing::WithParamInterface<OpenDialog> {};

TEST_P(DialogAtExit, TheExitQuestionsYesEndsTheClient)
{
    ASSERT_NO_FATAL_FAILURE(startGame(QStringLiteral("/print.html")));
    WebBrowser* page = game()->WebBrowser1;
    const QStringList before = shownWindows();
    clickInPage(page, centreOf(page, QString::fromLatin1(GetParam().element)));
    ASSERT_TRUE(waitUntil([&] { return !windowsSince(before).isEmpty(); }, 60000));
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"),
                       QStringLiteral("/tmp/velmora-at-exit-%1.png").arg(QString::fromLatin1(GetParam().name))});
    QObject context;
    const int code = runApplication(
        [&] {
        poll(&context, [] {
            QMessageBox* box = openMessageBox();
            if (!box)
                return false;
            box->button(QMessageBox::Yes)->click();
            return true;
        });
        QTest::mouseClick(game()->GraphicControl11, Qt::LeftButton, {}, QPoint(15, 15));
        },
        60000);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(game()->isVisible());
    // Nothing of the game is left on screen.
    EXPECT_TRUE(waitUntil([&] { return windowsSince(before).isEmpty(); }, 10000))
        << windowsSince(before).join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(PageFaults, DialogAtExit,
                         ::testing::Values(OpenDialog{"print", "print"}, OpenDialog{"file", "file"},
                                           OpenDialog{"select", "pick"}, OpenDialog{"color", "color"}),
                         [](const ::testing::TestParamInfo<OpenDialog>& info) { return info.param.name; });

// ------------------------------------------------------------------ dialogs

TEST_F(PageFaults, DialogLoopStopsAfterTheLimitAndTheBridgeStillAnswers)
{
    int shown = 0;
    QObject context;
    poll(&context, [&] {
        if (QDialog* dialog = openPageDialog()) {
            ++shown;
            dialog->reject();  // Escape, as a player would
        }
        return false;
    });
    launcher()->WebBrowser1->Navigate(server().url("prompt_loop.html?n=1000"));
    const QJsonObject done = server().waitForRequest("/dialog_loop_done", 60000);
    ASSERT_FALSE(done.isEmpty());
    EXPECT_EQ(done["path"].toString(), "/dialog_loop_done?answered=1000");
    EXPECT_EQ(shown, velmora::DialogThrottle::kLimit);
    EXPECT_TRUE(launcher()->WebBrowser1->dialogs()->throttle().silenced());

    // The silenced page still starts the game through the bridge.
    submitLogin(kGamePath);
    EXPECT_FALSE(server().waitForRequest(kGamePath).isEmpty());
    EXPECT_TRUE(waitUntil([] { return game()->isVisible() && !launcher()->isVisible(); }));

    // Another page may ask again.
    launcher()->WebBrowser1->Navigate(server().url("login.html?ch=73&again=1"));
    ASSERT_TRUE(waitUntil([] { return !launcher()->WebBrowser1->dialogs()->throttle().silenced(); }));
}

TEST_F(PageFaults, LauncherCloseButtonEndsTheProgramWhileThePageLoopsOnPrompt)
{
    launcher()->WebBrowser1->Navigate(server().url("prompt_loop.html?n=100000"));
    bool clicked = false;
    QObject context;
    const int code = runApplication([&] {
        poll(&context, [&] {
            if (!openPageDialog())
                return false;
            clicked = true;
            QTest::mouseClick(launcher()->GraphicControl11, Qt::LeftButton, {}, QPoint(18, 18));
            return true;
        });
    });
    EXPECT_TRUE(clicked);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(launcher()->isVisible());
    EXPECT_EQ(openPageDialog(), nullptr);
}

TEST_F(PageFaults, LauncherCloseRequestEndsTheProgramWhileThePageLoopsOnPrompt)
{
    launcher()->WebBrowser1->Navigate(server().url("prompt_loop.html?n=100000"));
    QObject context;
    const int code = runApplication([&] {
        poll(&context, [&] {
            if (!openPageDialog())
                return false;
            // What Alt+F4 and the window system's close request do.
            launcher()->windowHandle()->close();
            return true;
        });
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(launcher()->isVisible());
}

TEST_F(PageFaults, GameCloseButtonAsksTheExitQuestionWhileThePageLoopsOnPrompt)
{
    ASSERT_NO_FATAL_FAILURE(startGame());
    game()->WebBrowser1->Navigate(server().url("prompt_loop.html?n=100000"));
    QObject context;
    QStringList questions;
    bool dialogSurvivedNo = false;
    // Answers the exit question once it is up.
    auto answer = [&](QMessageBox::StandardButton button) {
        poll(&context, [&questions, button] {
            QMessageBox* box = openMessageBox();
            if (!box)
                return false;
            questions.append(box->text());
            box->button(button)->click();
            return true;
        });
    };
    const int code = runApplication([&] {
        poll(&context, [&] {
            if (!openPageDialog())
                return false;
            answer(QMessageBox::No);
            QTest::mouseClick(game()->GraphicControl11, Qt::LeftButton, {}, QPoint(15, 15));
            dialogSurvivedNo = openPageDialog() != nullptr && game()->isVisible();
            answer(QMessageBox::Yes);
            QTest::mouseClick(game()->GraphicControl11, Qt::LeftButton, {}, QPoint(15, 15));
            return true;
        });
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(questions,
              QStringList({QStringLiteral("正在游戏中，确定退出？"), QStringLiteral("正在游戏中，确定退出？")}));
    EXPECT_TRUE(dialogSurvivedNo);
    EXPECT_FALSE(game()->isVisible());
    EXPECT_EQ(openPageDialog(), nullptr);
}

}  // namespace
