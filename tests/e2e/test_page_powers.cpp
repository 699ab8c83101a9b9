// What pages may ask of the desktop with the real engine: downloads (saved in
// the desktop's download folder after the player's Yes), and the game page's
// full screen, pointer lock, clipboard writes and window.close(), none of
// which the launcher's page gets.
#include "browser/Downloads.h"
#include "browser/LoadErrors.h"
#include "browser/WebBrowser.h"
#include "game/GameForm.h"
#include "launcher/EnterForm.h"
#include "tests/e2e/ClientHarness.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velmora::test;

namespace {

// Looked up afresh on each call, so the waits' lambdas can use it without capturing anything.
velmora::WebBrowser* gamePage()
{
    return game()->WebBrowser1;
}

// The target for synthetic key presses: Esc and F9 are sent to the widget that takes the page's
// input, not to the game window.
QWidget* pageWidget(velmora::WebBrowser* browser)
{
    return pageInput(browser);
}

// The tests compare plain text, so scripts wrap booleans and null in String(...) to get "true" or
// "null", and scripts run for their effect end in a literal such as 'ok'.
QString script(velmora::WebBrowser* browser, const QString& source)
{
    return evaluate(browser, source).toString();
}

// Matches by object name and visibility, so a box that is closed but not yet deleted does not
// count. Null means no such question is up, which Answer takes as "look again later".
QMessageBox* openQuestion(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->isVisible() && box->objectName() == name)
            return box;
    }
    return nullptr;
}

// Answers a question once it is up, from the event loop: the question runs a
// loop of its own under the request that raised it. before, when set, must
// hold first (it may act while the question is open).
struct Answer {
    QString question;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    // Enter instead of a click: the question's default answer.
    bool byEnter = false;
    std::function<bool()> before;
    int seen = 0;
    QString text;
    QMessageBox::StandardButton byDefault = QMessageBox::NoButton;
    QObject alive;

    void arm()
    {
        QTimer::singleShot(20, &alive, [this] {
            QMessageBox* box = openQuestion(question);
            if (!box || (before && !before())) {
                arm();
                return;
            }
            ++seen;
            text = box->text();
            byDefault = box->standardButton(box->defaultButton());
            if (byEnter)
                QTest::keyClick(box, Qt::Key_Return);
            else
                box->button(answer)->click();
        });
    }
};

QString noticeText(velmora::WebBrowser* browser)
{
    // An absent or hidden notice reads as empty text, so a wait for a path or a phrase simply goes
    // on until the label shows.
    auto* label = browser->findChild<QLabel*>(QStringLiteral("PageNotice"));
    return label && label->isVisible() ? label->text() : QString();
}

QString fileText(const QString& path)
{
    // A file that is absent or cannot be opened reads as empty, like an empty file, which lets
    // callers poll while a download is still being written: comparing the whole text fails until
    // the last byte is there.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The game window on the fixture page, handed over by the login page's form.
class PagePowers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startClientOnLoginPage(73));
        // The form posts to the client address, which names the page for the game window after the
        // bar; the launcher hands it over as in a real login.
        submitForm(launcher()->WebBrowser1, "client://loadgame|" + server().url("powers.html"),
                   {{QStringLiteral("user"), QStringLiteral("player")}});
        // The address is checked before readyState, because a document shown earlier could report
        // "complete" as well.
        ASSERT_TRUE(waitUntil([] {
            return game()->isVisible() && gamePage()->isVisible() &&
                   gamePage()->LocationURL().contains(QLatin1String("powers.html")) &&
                   script(gamePage(), "document.readyState") == "complete";
        }));
    }
    void TearDown() override { stopClient(); }
};

// Downloads land in a download folder of the test's own (XDG user dirs).
class Downloads : public PagePowers {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid() && m_home.isValid());
        // Only the path is chosen here; the folder is not created, so a test can make it, leave it
        // to the download, or put a file in its place. The non-ASCII name also takes the path
        // through the UTF-8 of the configuration file.
        m_folder = m_home.filePath(QStringLiteral("下载"));
        QFile dirs(m_config.filePath(QStringLiteral("user-dirs.dirs")));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write(QStringLiteral("XDG_DOWNLOAD_DIR=\"%1\"\n").arg(m_folder).toUtf8());
        // Closed, and so flushed, before the client starts and may read it.
        dirs.close();
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        // Comes last: the client has to start with XDG_CONFIG_HOME already pointing at the test's
        // folder.
        PagePowers::SetUp();
    }
    void TearDown() override
    {
        // The client stops first, so it never runs on with the restored environment.
        PagePowers::TearDown();
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }

    // Clicks the link as the player and waits for the question.
    void download(Answer& answer, const QString& link)
    {
        // The link argument is script source that triggers the download, not an address.
        answer.question = QStringLiteral("DownloadQuestion");
        // Taken before arming, so that an Answer used twice waits for its new question: with seen
        // at 1, the wait ends at 2.
        const int seen = answer.seen;
        // Armed before the click, because the question's own loop may hold up the code that
        // follows until somebody answers.
        answer.arm();
        ASSERT_TRUE(runOnClick(gamePage(), link));
        ASSERT_TRUE(waitUntil([&] { return answer.seen > seen; }));
    }

    QString saved(const QString& name) const { return QDir(m_folder).filePath(name); }

    // The temporary folders are removed with the fixture object, which happens after TearDown has
    // stopped the client.
    QTemporaryDir m_config;
    QTemporaryDir m_home;
    QString m_folder;
    QByteArray m_oldConfig;
};

TEST_F(Downloads, EveryKindIsSavedUnderAFreeNameAndTheWindowSaysWhere)
{
    ASSERT_TRUE(QDir().mkpath(m_folder));
    {
        // The inner block closes the file, so its text is on disk before the first download looks
        // for a free name.
        QFile there(saved(QStringLiteral("report.txt")));
        ASSERT_TRUE(there.open(QIODevice::WriteOnly));
        there.write("the player's own\n");
    }
    // offered is the name the question must mention, savedAs the name the file gets on disk; they
    // differ when the offered name is taken.
    struct Case {
        const char* link;
        const char* offered;
        const char* savedAs;
        const char* body;
    };
    // The order of the rows counts. report.txt already exists, so the first download becomes
    // "report (1).txt"; notes.txt is free in the second row and taken by the fourth, which gives
    // "notes (1).txt".
    const Case cases[] = {
        {"attachment", "report.txt", "report (1).txt", "attachment report.txt\n"},
        {"named", "notes.txt", "notes.txt", "notes body\n"},
        {"blob", "blob.txt", "blob.txt", "blob body\n"},
        {"named", "notes.txt", "notes (1).txt", "notes body\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.savedAs);
        Answer yes;
        ASSERT_NO_FATAL_FAILURE(download(yes, QStringLiteral("document.getElementById('%1').click()").arg(c.link)));
        EXPECT_TRUE(yes.text.contains(QLatin1String(c.offered))) << yes.text.toStdString();
        const QString path = saved(QString::fromUtf8(c.savedAs));
        EXPECT_TRUE(waitUntil([&] { return fileText(path) == QLatin1String(c.body); }));
        // The savedAs names differ from row to row, so a notice left over from the row before
        // cannot satisfy this wait.
        EXPECT_TRUE(waitUntil([&] { return noticeText(gamePage()).contains(path); }))
            << noticeText(gamePage()).toStdString();
    }
    // The player's file keeps its text, and the count is that file plus four downloads; an
    // overwritten file or a leftover partial one would change the 5.
    EXPECT_EQ(fileText(saved(QStringLiteral("report.txt"))), "the player's own\n");
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files).size(), 5);
}

TEST_F(Downloads, NothingIsSavedWithoutTheYesAndOnlyOneQuestionIsOpen)
{
    // While the question is open the page asks again: refused, not asked.
    const int refusedBefore = velmora::Downloads::refusedWhileAsking();
    Answer no;
    no.answer = QMessageBox::No;
    bool askedAgain = false;
    no.before = [&] {
        if (!askedAgain) {
            askedAgain = true;
            gamePage()->RunScript(QStringLiteral("document.getElementById('blob').click()"));
        }
        return velmora::Downloads::refusedWhileAsking() > refusedBefore;
    };
    ASSERT_NO_FATAL_FAILURE(download(no,
                                     "var a = document.createElement('a'); a.href = '/attachment?name=refused.txt';"
                                     " document.body.appendChild(a); a.click();"));
    EXPECT_TRUE(no.text.contains(QLatin1String("refused.txt")));
    EXPECT_EQ(no.seen, 1);

    // A later download the player wants arrives, and it alone.
    Answer yes;
    ASSERT_NO_FATAL_FAILURE(download(yes, "document.getElementById('named').click()"));
    ASSERT_TRUE(waitUntil([&] { return fileText(saved(QStringLiteral("notes.txt"))) == "notes body\n"; }));
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files), QStringList{QStringLiteral("notes.txt")});
}

// A link whose answer is a file ends its navigation without a document: that
// is neither a failed load nor one that hangs, and the page stays in view.
TEST_F(Downloads, ADownloadIsNoLoadThatFailedOrHung)
{
    const int limit = velmora::LoadErrors::timeLimitMs();
    velmora::LoadErrors::setTimeLimitMs(1500);
    Answer yes;
    ASSERT_NO_FATAL_FAILURE(download(yes, "document.getElementById('attachment').click()"));
    ASSERT_TRUE(waitUntil([&] { return !fileText(saved(QStringLiteral("report.txt"))).isEmpty(); }));
    // Past the load's time limit, twice over.
    EXPECT_FALSE(waitUntil([] { return gamePage()->loadErrors()->messageShown(); }, 3000))
        << gamePage()->loadErrors()->messageText().toStdString();
    velmora::LoadErrors::setTimeLimitMs(limit);
    EXPECT_TRUE(gamePage()->LocationURL().contains(QLatin1String("powers.html")));
    EXPECT_EQ(script(gamePage(), "document.readyState"), "complete");
}

TEST_F(Downloads, AFolderThatCannotBeWrittenIsSaidSo)
{
    // A file where the folder should be: nothing can be saved there.
    {
        // Opening for writing creates a plain file at the folder's own path, so making the folder
        // or a file inside it must fail.
        QFile blocker(m_folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    Answer yes;
    ASSERT_NO_FATAL_FAILURE(download(yes, "document.getElementById('named').click()"));
    // The question still comes and gets its Yes; the failure is told afterwards, in the page's
    // notice.
    EXPECT_TRUE(waitUntil([] { return noticeText(gamePage()).contains(QStringLiteral("不可写")); }))
        << noticeText(gamePage()).toStdString();
}

// The clipboard as another program of the desktop reads it (the engine's
// toolkit may not be the one this program asks through). The owner answers
// from the event loop, which runs meanwhile.
QString clipboardText()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    if (!waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, 10000)) {
        xclip.kill();
        xclip.waitForFinished();
        return QString();
    }
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

QRect screenRect()
{
    // The whole screen, with the space that desktop panels take, since a full-screen window covers
    // that as well.
    return QGuiApplication::primaryScreen()->geometry();
}

TEST_F(PagePowers, FullScreenOnAClickAndEscGivesTheWindowBack)
{
    const QRect before = game()->geometry();
    ASSERT_TRUE(game()->Panel1->isVisible());
    EXPECT_EQ(script(gamePage(), "String(document.fullscreenEnabled)"), "true");

    // A lambda returning void, as ASSERT macros need. A failure in it leaves just the lambda, so
    // the calls are wrapped in ASSERT_NO_FATAL_FAILURE to end the test too.
    auto enter = [] {
        ASSERT_TRUE(runOnClick(gamePage(), "document.documentElement.requestFullscreen()"));
        ASSERT_TRUE(waitUntil([] {
            // Both sides must agree: the window fills the screen, the panel is gone, the page
            // fills the window, and the document itself reports its root element as full screen.
            return game()->geometry() == screenRect() && !game()->Panel1->isVisible() &&
                   gamePage()->geometry() == game()->rect() &&
                   script(gamePage(), "String(document.fullscreenElement === document.documentElement)") == "true";
        })) << "window "
            << game()->geometry().width() << "x" << game()->geometry().height();
    };
    auto back = [&] {
        ASSERT_TRUE(waitUntil([&] {
            return game()->geometry() == before && game()->Panel1->isVisible() &&
                   script(gamePage(), "String(document.fullscreenElement)") == "null";
        }));
    };

    // Esc leaves it.
    ASSERT_NO_FATAL_FAILURE(enter());
    QTest::keyClick(pageWidget(gamePage()), Qt::Key_Escape);
    ASSERT_NO_FATAL_FAILURE(back());

    // So does the page itself.
    ASSERT_NO_FATAL_FAILURE(enter());
    // Run without a click: browsers ask for a user gesture to enter full screen, not to leave it.
    script(gamePage(), "document.exitFullscreen(); 'ok'");
    ASSERT_NO_FATAL_FAILURE(back());

    // The hot keys still work from the full screen.
    ASSERT_NO_FATAL_FAILURE(enter());
    QTest::keyClick(pageWidget(gamePage()), Qt::Key_F9);
    EXPECT_TRUE(waitUntil([] { return game()->IsInTray(); }));
}

TEST_F(PagePowers, PointerLockOnAClickAndEscLetsItGo)
{
    ASSERT_TRUE(runOnClick(gamePage(), "document.body.requestPointerLock()"));
    // The comparison is made inside the page, because an element cannot come back as useful text.
    ASSERT_TRUE(waitUntil(
        [] { return script(gamePage(), "String(document.pointerLockElement === document.body)") == "true"; }));
    QTest::keyClick(pageWidget(gamePage()), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([] { return script(gamePage(), "String(document.pointerLockElement)") == "null"; }));
}

TEST_F(PagePowers, ClipboardWritesOnAClickButNoReading)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(runOnClick(gamePage(), "navigator.clipboard.writeText('velmora-written')"));
    EXPECT_TRUE(waitUntil([&] { return clipboardText() == "velmora-written"; })) << clipboardText().toStdString();

    // The older copy route takes the selected text, hence the textarea. Its text differs from the
    // first write, so the first result cannot pass for this one.
    ASSERT_TRUE(runOnClick(gamePage(),
                           "var t = document.createElement('textarea'); t.value = 'velmora-copied';"
                           " document.body.appendChild(t); t.select(); document.execCommand('copy');"));
    EXPECT_TRUE(waitUntil([&] { return clipboardText() == "velmora-copied"; })) << clipboardText().toStdString();

    // Known content to read, put there by the program itself. The read reports later through its
    // promise, so __read starts empty and ends as "refused" or "read:" plus the text; the paste
    // command gives its result at once.
    clipboard->setText(QStringLiteral("the player's secret"));
    ASSERT_TRUE(runOnClick(gamePage(),
                           "window.__read = '';"
                           " navigator.clipboard.readText().then(function (t) { window.__read = 'read:' + t; },"
                           " function () { window.__read = 'refused'; });"
                           " window.__pasted = String(document.execCommand('paste'));"));
    EXPECT_TRUE(waitUntil([] { return script(gamePage(), "window.__read") == "refused"; }))
        << script(gamePage(), "window.__read").toStdString();
    EXPECT_EQ(script(gamePage(), "window.__pasted"), "false");
}

TEST_F(PagePowers, WindowCloseOfAPageWithHistoryAsksTheExitQuestion)
{
    // Adds a second history entry. Browsers commonly ignore window.close() from a page no script
    // opened once its history is longer than one, so this is the case where the request could get
    // lost.
    script(gamePage(), "location.href = location.pathname + '?second'; 'ok'");
    ASSERT_TRUE(waitUntil([] {
        return gamePage()->LocationURL().contains(QLatin1String("?second")) &&
               script(gamePage(), "document.readyState") == "complete";
    }));
    // Guards the premise: with a single entry the test would pass without proving its point.
    ASSERT_GE(evaluate(gamePage(), "history.length").toInt(), 2);

    Answer no;
    no.question = QStringLiteral("ExitQuestion");
    no.answer = QMessageBox::No;
    no.arm();
    script(gamePage(), "window.close(); 'asked'");
    ASSERT_TRUE(waitUntil([&] { return no.seen == 1; }));
    EXPECT_EQ(no.text, QStringLiteral("正在游戏中，确定退出？"));
    EXPECT_TRUE(game()->isVisible());
    // After the No the page is still loaded and answers scripts, so the request closed neither
    // window nor document.
    EXPECT_EQ(script(gamePage(), "document.getElementById('state').textContent"), "powers");
}

// The exit question's default answer, which an Enter gives: No when the page
// asked (its window.close() comes unseen, maybe while the player types into
// the game's chat), Yes when the player did.
TEST_F(PagePowers, TheExitQuestionDefaultsToNoOnlyWhenThePageAsks)
{
    const struct {
        const char* asker;
        std::function<void()> ask;
        QMessageBox::StandardButton byDefault;
    } cases[] = {
        {"window.close()", [] { script(gamePage(), "window.close(); 'asked'"); }, QMessageBox::No},
        {"the close button", [] { game()->GraphicControl11Click(nullptr); }, QMessageBox::Yes},
        {"the window menu", [] { game()->N5Click(nullptr); }, QMessageBox::Yes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asker);
        Answer answer;
        answer.question = QStringLiteral("ExitQuestion");
        answer.answer = QMessageBox::No;
        // Enter where it keeps the game, a click on No elsewhere.
        answer.byEnter = c.byDefault == QMessageBox::No;
        answer.arm();
        c.ask();
        ASSERT_TRUE(waitUntil([&] { return answer.seen == 1 && !QApplication::activeModalWidget(); }));
        EXPECT_EQ(answer.byDefault, c.byDefault);
        EXPECT_TRUE(game()->isVisible());
        EXPECT_EQ(script(gamePage(), "document.getElementById('state').textContent"), "powers");
    }
}

class LauncherPage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(startClientOnLoginPage(73)); }
    void TearDown() override { stopClient(); }
};

TEST_F(LauncherPage, GetsNoneOfTheGamePagesPowers)
{
    velmora::WebBrowser* login = launcher()->WebBrowser1;
    const QRect before = launcher()->geometry();
    // A known text that the page never writes, so a write that got through would show in the last
    // clipboard check.
    QGuiApplication::clipboard()->setText(QStringLiteral("unchanged"));
    // Refused, or not even offered.
    EXPECT_EQ(script(login, "String(!!document.fullscreenEnabled)"), "false");
    // All three requests are made in one click, so a refusal cannot be put down to a missing user
    // gesture. An absent full-screen or clipboard API is turned into a rejected promise and counts
    // as refused. Pointer lock reports by event, so its listener is added before the request.
    ASSERT_TRUE(
        runOnClick(login,
                   "window.__asked = {};"
                   " document.addEventListener('pointerlockerror', function () {"
                   "   window.__asked.lock = 'refused'; });"
                   " document.body.requestPointerLock();"
                   " (document.documentElement.requestFullscreen ? document.documentElement.requestFullscreen()"
                   "  : Promise.reject(new Error('no full screen'))).then(function () {"
                   "   window.__asked.screen = 'granted'; }, function () { window.__asked.screen = 'refused'; });"
                   " (navigator.clipboard ? navigator.clipboard.writeText('from the launcher')"
                   "  : Promise.reject(new Error('no clipboard'))).then(function () {"
                   "   window.__asked.write = 'granted'; }, function () { window.__asked.write = 'refused'; });"));
    EXPECT_TRUE(waitUntil([&] {
        // An outcome still pending joins as an empty part, for example "refused,,refused", so the
        // wait lasts until all three have reported.
        return script(login, "[window.__asked.screen, window.__asked.write, window.__asked.lock].join()") ==
               "refused,refused,refused";
    })) << script(login, "JSON.stringify(window.__asked)").toStdString();
    EXPECT_EQ(script(login, "String(document.pointerLockElement)"), "null");
    // The page's own report is not enough: the window's size and the desktop clipboard must be
    // untouched as well.
    EXPECT_EQ(launcher()->geometry(), before);
    EXPECT_EQ(clipboardText(), "unchanged");

    // window.close() asks nothing there: its report has come and gone by the
    // time the page answers the next script.
    script(login, "window.close(); 'asked'");
    EXPECT_EQ(script(login, "document.readyState"), "complete");
    // Delivers events still queued, so that a question raised by the close request would be open
    // when the modal widget is checked.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(launcher()->isVisible());
}

}  // namespace
