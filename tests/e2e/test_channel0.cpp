// Test mode: the address box and GO button, and the placeholder written once
// although the creation handler opens the blank page twice.
#include "browser/WebBrowser.h"
#include "launcher/EnterForm.h"
#include "tests/e2e/ClientHarness.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::test;

namespace {

QString pageText()
{
    return evaluate(launcher()->WebBrowser1, "document.body ? document.body.innerText : ''").toString();
}

TEST(Channel0, ShowsTheAddressBoxAndOpensWhatItHolds)
{
    server().clearLog();
    startClient();
    EXPECT_TRUE(launcher()->Edit1->isVisible());
    EXPECT_TRUE(launcher()->Button1->isVisible());
    EXPECT_EQ(launcher()->Edit1->text(), server().url("login.html?ch=28"));
    EXPECT_EQ(launcher()->Button1->text(), QStringLiteral("起始页（GO）"));
    // The box and the button belong to the window's shape in test mode.
    EXPECT_TRUE(launcher()->mask().contains(launcher()->Button1->geometry().center()));

    // The second blank page replaces the first and gets no placeholder.
    ASSERT_TRUE(waitUntil([] { return !launcher()->FirstBlankPending && !launcher()->WebBrowser1->Busy(); }));
    ASSERT_TRUE(waitUntil([] { return pageText().isEmpty(); }));

    launcher()->Edit1->setText(server().url("standards.html"));
    QTest::mouseClick(launcher()->Button1, Qt::LeftButton);
    EXPECT_FALSE(server().waitForRequest("/standards.html").isEmpty());
    ASSERT_TRUE(waitUntil([] { return pageText() == "standards"; }));
    stopClient();
}

}  // namespace
