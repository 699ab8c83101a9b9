// The cache cleaner dialog: the confirmation word, the clean steps and the
// state it keeps between showings. The real cleaning is replaced by
// recorders; what the steps delete is tested with the services themselves.
#include "cachecleaner/CleanCache.h"
#include "cachecleaner/CleanRules.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// The tests compare the list box with these texts character for character, so any change to the
// wording in the dialog has to be made here too.
const QString kBrowserLine = QStringLiteral("浏览器缓存清理成功！");
const QString kFlashLine = QStringLiteral("Flash缓存清理成功！");

TEST(ConfirmWord, ThreeLettersYesInAnyCase)
{
    // Only letter case is forgiven. Nothing is trimmed, so a space on either side or a trailing
    // newline is refused, and full-width letters do not count as their ASCII forms.
    const struct {
        const char16_t* text;
        bool accepted;
    } cases[] = {
        {u"yes", true}, {u"YES", true},     {u"Yes", true},   {u"yEs", true},   {u"", false},
        {u"ye", false}, {u"yess", false},   {u" yes", false}, {u"yes ", false}, {u"YES\n", false},
        {u"no", false}, {u"ｙｅｓ", false}, {u"yez", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(velmora::IsConfirmWord(QString::fromUtf16(c.text)), c.accepted)
            << QString::fromUtf16(c.text).toStdString();
}

QStringList lines(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Each test gets a new fixture and so a new dialog in its starting state. The two steps are
// swapped for recorders before the dialog is shown. A click then runs record(), which notes the
// step and the state of the dialog at that moment, and the test reads calls, the flags and the
// list box afterwards.
class CleanCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // record() comes first because && stops at a false left side: with the operands swapped, a
        // step set to fail would never be noted in calls. The flag is read when the step runs, so
        // a test can change it after SetUp.
        form.ClearUrlCacheImpl = [this] { return record(QStringLiteral("url")) && urlDone; };
        form.ClearFlashCacheImpl = [this] { return record(QStringLiteral("flash")) && flashDone; };
        form.move(30, 30);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // What a step sees of the dialog while it runs.
    bool record(const QString& step)
    {
        calls << step;
        // Both flags can only go from true to false, so one bad step is remembered through later
        // good ones. They also stay true when no step ran, so they prove something only together
        // with a check of calls.
        busyCursor = busyCursor && form.cursor().shape() == Qt::WaitCursor;
        inputsLocked = inputsLocked && !form.Button1->isEnabled() && !form.Edit1->isEnabled() &&
                       !form.CheckBox1->isEnabled() && !form.CheckBox2->isEnabled();
        // Always true, so that the recorder's result is decided by urlDone or flashDone alone.
        return true;
    }

    // Adds to the text already in the box rather than replacing it: "YE" followed by "S" gives
    // "YES".
    void type(const QString& text)
    {
        form.Edit1->setFocus();
        QTest::keyClicks(form.Edit1, text);
    }

    TForm3 form;
    QStringList calls;
    bool busyCursor = true;
    bool inputsLocked = true;
    // What the steps report: done, or failed / not confirmed.
    bool urlDone = true;
    bool flashDone = true;
};

TEST_F(CleanCacheTest, LaysOutTheFormAsDesigned)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("清理缓存"));
    EXPECT_EQ(form.size(), QSize(330, 337));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "not resizable";
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(form.font().pixelSize(), 16);

    const struct {
        QWidget* widget;
        QRect geometry;
    } places[] = {
        {form.CheckBox2, {184, 32, 137, 17}}, {form.CheckBox1, {23, 32, 145, 17}},  {form.Edit1, {24, 160, 161, 27}},
        {form.Button1, {191, 156, 120, 35}},  {form.ListBox1, {24, 203, 287, 106}}, {form.Label1, {23, 76, 288, 38}},
    };
    for (const auto& p : places)
        EXPECT_EQ(p.widget->geometry(), p.geometry) << p.widget->metaObject()->className();
    // One line with the design font; a wider substitute wraps it, still clear
    // of the edit box below.
    EXPECT_EQ(form.Label2->pos(), QPoint(23, 120));
    EXPECT_EQ(form.Label2->width(), 222);
    EXPECT_GE(form.Label2->height(), 19);
    // The top is fixed at 120 and the edit box starts at 160. One line of 19 pixels ends at 138
    // and two end at 157, which still fits; a third would end at 176 and fail.
    EXPECT_LE(form.Label2->geometry().bottom(), form.Edit1->y());

    EXPECT_EQ(form.CheckBox2->text(), QStringLiteral("清理Flash缓存"));
    EXPECT_TRUE(form.CheckBox2->isChecked());
    EXPECT_EQ(form.CheckBox1->text(), QStringLiteral("清理浏览器缓存"));
    EXPECT_FALSE(form.CheckBox1->isChecked());
    EXPECT_TRUE(form.Edit1->text().isEmpty());
    EXPECT_EQ(form.Button1->text(), QStringLiteral("清理缓存"));
    EXPECT_FALSE(form.Button1->isEnabled());
    EXPECT_EQ(form.ListBox1->count(), 0);
    EXPECT_EQ(form.Label1->text(), QStringLiteral("该操作会删除缓存中所有的文件和状态，是否继续清理缓存？"));
    EXPECT_EQ(form.Label2->text(), QStringLiteral("若继续，在输入框中输入\"YES\":"));
    EXPECT_TRUE(form.Label1->wordWrap());

    // Tab order, labels outside it.
    const QWidget* order[] = {form.CheckBox2, form.CheckBox1, form.Edit1, form.Button1, form.ListBox1};
    // Compares each of the four neighbouring pairs. The focus chain also holds widgets that take
    // no focus, such as the labels, so these are skipped until the next real tab stop or the
    // expected widget is reached.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        const QWidget* next = order[i]->nextInFocusChain();
        while (next->focusPolicy() == Qt::NoFocus && next != order[i + 1])
            next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]) << "after tab stop " << i;
    }
    EXPECT_EQ(form.Label1->focusPolicy(), Qt::NoFocus);

    // One line of the list is one line of the font.
    form.ListBox1->addItem(kFlashLine);
    EXPECT_EQ(form.ListBox1->visualItemRect(form.ListBox1->item(0)).height(), 19);

    // Runs only when the variable names a folder. It stays at the end because it fills the edit
    // box, which the checks above expect to be empty.
    if (const QByteArray dir = qgetenv("VELMORA_SCREENSHOT_DIR"); !dir.isEmpty()) {
        form.Edit1->setText(QStringLiteral("YES"));
        form.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/cleancache.png"));
    }
}

TEST_F(CleanCacheTest, ButtonFollowsTheTypedWord)
{
    type(QStringLiteral("YE"));
    EXPECT_FALSE(form.Button1->isEnabled());
    type(QStringLiteral("S"));
    EXPECT_TRUE(form.Button1->isEnabled());
    type(QStringLiteral(" "));
    EXPECT_FALSE(form.Button1->isEnabled()) << "trailing space";
    QTest::keyClick(form.Edit1, Qt::Key_Backspace);
    EXPECT_TRUE(form.Button1->isEnabled());
    QTest::keyClick(form.Edit1, Qt::Key_Backspace);
    EXPECT_FALSE(form.Button1->isEnabled()) << "a letter deleted";
    // Text set by the program must enable the button just as typed keys do; other tests rely on
    // this.
    form.Edit1->setText(QStringLiteral("yes"));
    EXPECT_TRUE(form.Button1->isEnabled());
}

TEST_F(CleanCacheTest, CleanRunsTheCheckedStepsInOrderAndReports)
{
    // The Flash box is checked from the start, so this one change makes both steps run.
    form.CheckBox1->setChecked(true);
    type(QStringLiteral("Yes"));
    QTest::mouseClick(form.Button1, Qt::LeftButton);

    EXPECT_EQ(calls, QStringList({QStringLiteral("url"), QStringLiteral("flash")}));
    EXPECT_EQ(lines(form.ListBox1), QStringList({kBrowserLine, kFlashLine}));
    EXPECT_TRUE(busyCursor) << "hourglass while the steps run";
    EXPECT_TRUE(inputsLocked) << "inputs disabled while the steps run";
    EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor) << "default cursor afterwards";
    EXPECT_TRUE(form.Button1->isEnabled());
    EXPECT_TRUE(form.Edit1->isEnabled());
    EXPECT_TRUE(form.CheckBox1->isEnabled());
    EXPECT_TRUE(form.CheckBox2->isEnabled());

    // Calls the handler directly for a second run on the same dialog; the list must then hold both
    // runs, four lines in all.
    form.Button1Click(form.Button1);
    EXPECT_EQ(lines(form.ListBox1), QStringList({kBrowserLine, kFlashLine, kBrowserLine, kFlashLine}))
        << "lines are appended, never replaced";
}

TEST_F(CleanCacheTest, OnlyCheckedStepsRun)
{
    const struct {
        bool browser;
        bool flash;
        QStringList calls;
        QStringList lines;
    } cases[] = {
        {false, false, {}, {}},
        {true, false, {QStringLiteral("url")}, {kBrowserLine}},
        {false, true, {QStringLiteral("flash")}, {kFlashLine}},
    };
    form.Edit1->setText(QStringLiteral("YES"));
    for (const auto& c : cases) {
        // The cases share one dialog, and both the recorder and the list only grow, so each case
        // has to start by emptying them.
        calls.clear();
        form.ListBox1->clear();
        form.CheckBox1->setChecked(c.browser);
        form.CheckBox2->setChecked(c.flash);
        form.Button1Click(form.Button1);
        EXPECT_EQ(calls, c.calls) << c.browser << c.flash;
        EXPECT_EQ(lines(form.ListBox1), c.lines) << c.browser << c.flash;
    }
}

// A step that failed or could not be confirmed is never reported as a success.
TEST_F(CleanCacheTest, ReportsSuccessOnlyForStepsThatWereDone)
{
    const QString browserFailed = QStringLiteral("浏览器缓存未能清理完成，请稍后再试。");
    const QString flashFailed = QStringLiteral("Flash缓存未能全部清理，部分文件无法删除。");
    // The mixed cases also show that the steps are independent: when the browser step fails, the
    // Flash step still runs and reports its own result.
    const struct {
        bool url;
        bool flash;
        QStringList lines;
    } cases[] = {
        {true, true, {kBrowserLine, kFlashLine}},
        {false, true, {browserFailed, kFlashLine}},
        {true, false, {kBrowserLine, flashFailed}},
        {false, false, {browserFailed, flashFailed}},
    };
    form.CheckBox1->setChecked(true);
    form.Edit1->setText(QStringLiteral("YES"));
    for (const auto& c : cases) {
        form.ListBox1->clear();
        urlDone = c.url;
        flashDone = c.flash;
        form.Button1Click(form.Button1);
        EXPECT_EQ(lines(form.ListBox1), c.lines) << c.url << c.flash;
    }
}

TEST_F(CleanCacheTest, WithoutTheWordAClickChangesNothing)
{
    form.CheckBox1->setChecked(true);
    form.Edit1->setText(QStringLiteral("ye"));
    // A mouse click would not get past the disabled button. Calling the handler directly shows
    // that it checks the word itself, with both steps checked and ready to run.
    form.Button1Click(form.Button1);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(form.ListBox1->count(), 0);
    EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(CleanCacheTest, StateSurvivesClosingAndReopening)
{
    // Both boxes are set to the opposite of their starting state, so a dialog that reset itself on
    // reopening would be noticed.
    form.CheckBox1->setChecked(true);
    form.CheckBox2->setChecked(false);
    type(QStringLiteral("YES"));
    form.Button1Click(form.Button1);
    ASSERT_EQ(lines(form.ListBox1), QStringList({kBrowserLine}));

    form.close();  // the close box
    EXPECT_TRUE(form.isHidden());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    EXPECT_TRUE(form.CheckBox1->isChecked());
    EXPECT_FALSE(form.CheckBox2->isChecked());
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("YES"));
    EXPECT_TRUE(form.Button1->isEnabled());
    EXPECT_EQ(lines(form.ListBox1), QStringList({kBrowserLine}));
}

TEST(CleanCacheOwner, StaysAboveTheWindowThatOpensIt)
{
    QWidget game;
    // Declared after its parent so that it is destroyed first; otherwise the parent would try to
    // delete a child that lives on the stack.
    TForm3 dialog(&game);
    EXPECT_EQ(dialog.parentWidget(), &game);
    // A widget with a parent is normally embedded in it; the dialog has to remain a window of its
    // own.
    EXPECT_TRUE(dialog.isWindow());
    // Closing must only hide the dialog, or the state kept between showings would be lost with it.
    EXPECT_FALSE(dialog.testAttribute(Qt::WA_DeleteOnClose));
}

}  // namespace
