// The WebKitGTK page inside a Qt window, driven through the X server as a
// player drives it: the keyboard follows clicks between the page and Qt's
// own widgets, keys typed with the pointer over the page still reach the
// window's hot keys first, and text reaches the page's fields.
#include "browser/DialogThrottle.h"
#include "browser/PageNotice.h"
#include "browser/WebBrowser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QScreen>
#include <QShortcut>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using velmora::WebBrowser;

namespace {

const char kPage[] =
    "data:text/html,<!DOCTYPE html><body style='margin:0'>"
    "<input id=i style='position:absolute;left:0;top:0;width:300px;height:40px'>"
    "<select id=s style='position:absolute;left:0;top:60px'><option>a<option>b</select></body>";

void xdotool(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(tool.waitForFinished(30000)) << args.join(' ').toStdString();
    ASSERT_EQ(tool.exitCode(), 0) << args.join(' ').toStdString() << tool.readAllStandardError().toStdString();
}

void clickAt(const QPoint& global)
{
    xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
    xdotool({"click", "1"});
}

void type(const QString& text)
{
    xdotool({"type", "--delay", "40", text});
}

class PageEmbedding : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        edit = new QLineEdit;
        layout->addWidget(edit);
        browser = new WebBrowser;
        layout->addWidget(browser, 1);
        auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), window.get());
        QObject::connect(f5, &QShortcut::activated, [this] { ++refreshes; });
        QObject::connect(browser, &WebBrowser::OnDocumentComplete, browser,
                         [this](WebBrowser*, const QString&) { loaded = true; });
        window->resize(640, 400);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
        xdotool({"windowactivate", "--sync", QString::number(window->winId())});
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->isActiveWindow(); }, 30000));
        browser->Navigate(QString::fromLatin1(kPage));
        ASSERT_TRUE(QTest::qWaitFor([this] { return loaded; }, 60000));
    }
    // The window and the page in it go before the fields their slots write.
    void TearDown() override { window.reset(); }

    QVariant evaluate(const QString& script)
    {
        QVariant result;
        bool done = false;
        browser->RunScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000)) << script.toStdString();
        return result;
    }

    bool pageReads(const QString& script, const QVariant& expected)
    {
        return QTest::qWaitFor([&] { return evaluate(script) == expected; }, 30000);
    }

    QPoint inPage(int x, int y) const { return browser->pageWidget()->mapToGlobal(QPoint(x, y)); }

    std::unique_ptr<QWidget> window;
    QLineEdit* edit = nullptr;
    WebBrowser* browser = nullptr;
    bool loaded = false;
    int refreshes = 0;
};

TEST_F(PageEmbedding, KeyboardFollowsClicksAndTheWindowsHotKeysComeFirst)
{
    clickAt(inPage(20, 20));
    ASSERT_TRUE(pageReads(QStringLiteral("document.hasFocus() && document.activeElement.id"), QStringLiteral("i")));
    type(QStringLiteral("hello"));
    EXPECT_TRUE(pageReads(QStringLiteral("document.getElementById('i').value"), QStringLiteral("hello")));
    EXPECT_TRUE(edit->text().isEmpty());

    // F5 with the pointer over the focused page: the window's, not the page's.
    xdotool({"key", "F5"});
    EXPECT_TRUE(QTest::qWaitFor([this] { return refreshes == 1; }, 30000));
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('i').value")), QVariant(QStringLiteral("hello")));

    // A click on Qt's own field takes the keyboard back from the page.
    clickAt(edit->mapToGlobal(QPoint(10, edit->height() / 2)));
    ASSERT_TRUE(QTest::qWaitFor([this] { return edit->hasFocus(); }, 30000));
    type(QStringLiteral("qt"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return edit->text() == QLatin1String("qt"); }, 30000));
    EXPECT_TRUE(pageReads(QStringLiteral("document.hasFocus()"), false));
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('i').value")), QVariant(QStringLiteral("hello")));
}

TEST_F(PageEmbedding, FocusPageHandsTheKeyboardToThePageWithoutAClick)
{
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return edit->hasFocus(); }, 30000));
    evaluate(QStringLiteral("document.getElementById('i').focus(); 'ok'"));
    browser->FocusPage();
    ASSERT_TRUE(pageReads(QStringLiteral("document.hasFocus()"), true));
    // The pointer is away from the page: X hands the keys to the Qt window, which passes them on.
    xdotool({"mousemove", "--sync", "0", "0"});
    type(QStringLiteral("abc"));
    EXPECT_TRUE(pageReads(QStringLiteral("document.getElementById('i').value"), QStringLiteral("abc")));
    EXPECT_TRUE(edit->text().isEmpty());
}

// A page that loops on alerts may not hold the player: after a few answered
// in a row the rest are answered for it, and the page runs on.
TEST_F(PageEmbedding, APageLoopingOnAlertsIsSilencedAndRunsOn)
{
    int answered = 0;
    // The page waits inside the engine's call for each answer: the player's
    // answers come from the event loop that runs meanwhile.
    QTimer player;
    QObject::connect(&player, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (dialog && dialog->isVisible() && dialog->objectName() == QLatin1String("PageDialog")) {
                dialog->accept();
                ++answered;
            }
        }
    });
    player.start(20);
    evaluate(QStringLiteral("setTimeout(function () { for (var i = 0; i < 50; i++) alert('again ' + i);"
                            " document.title = 'done'; }, 0); 'armed'"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return browser->Title() == QLatin1String("done"); }, 30000));
    EXPECT_GE(answered, 1);
    EXPECT_LE(answered, velmora::DialogThrottle::kLimit + 1);
}

// The client's own words over the page (a notice, the message of a page that
// cannot be loaded) are what the player sees there, not hidden under the
// engine's window of the page.
TEST_F(PageEmbedding, TheClientsWordsOverThePageAreSeenAboveIt)
{
    // The colour the X server shows at a point of the widget's background: the
    // white page, or the words' dark.
    const auto seenDark = [](QWidget* widget, QPoint point) {
        const QPoint at = widget->mapToGlobal(point);
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
        return !shot.isNull() && qGray(shot.pixel(0, 0)) < 100;
    };
    velmora::showPageNotice(browser, QStringLiteral("已下载“a.txt”"));
    auto* notice = browser->findChild<QLabel*>(QStringLiteral("PageNotice"));
    ASSERT_TRUE(notice && notice->isVisible());
    // Above the line of text, in the notice's padding.
    EXPECT_TRUE(QTest::qWaitFor([&] { return seenDark(notice, QPoint(notice->width() / 2, 2)); }, 10000))
        << "the notice";

    // A port nothing listens on any more: the page cannot be loaded.
    quint16 port = 0;
    {
        QTcpServer listener;
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
        port = listener.serverPort();
    }
    browser->Navigate(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    QFrame* message = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Beside the page, not in it: it stays up while the page is hidden.
            message = browser->window()->findChild<QFrame*>(QStringLiteral("PageMessage"));
            return message && message->isVisible();
        },
        30000));
    // Well above its centred words and button.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return seenDark(message, QPoint(message->width() / 4, message->height() / 4)); }, 10000))
        << "the message";
}

}  // namespace
