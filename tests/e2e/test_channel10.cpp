// Channel 10: the login page loses its scroll bars, through the html element
// in standards mode and through the body in quirks mode.
#include "browser/WebBrowser.h"
#include "launcher/EnterForm.h"
#include "tests/e2e/ClientHarness.h"

#include <gtest/gtest.h>

using namespace velmora::test;

namespace {

TEST(Channel10, ScrollBarsAreHiddenOnTheRightElement)
{
    ASSERT_TRUE(startClientOnLoginPage(10));
    struct Case {
        const char* page;
        const char* hidden;
        const char* untouched;
    } cases[] = {
        {"standards.html", "document.documentElement", "document.body"},
        {"quirks.html", "document.body", "document.documentElement"},
    };
    for (const Case& c : cases) {
        launcher()->WebBrowser1->Navigate(server().url(c.page));
        const QString check = QStringLiteral("document.readyState + '|' + %1.style.overflow + '|' + %2.style.overflow")
                                  .arg(QLatin1String(c.hidden), QLatin1String(c.untouched));
        EXPECT_TRUE(waitUntil([&] {
            return launcher()->WebBrowser1->LocationURL().endsWith(c.page) &&
                   evaluate(launcher()->WebBrowser1, check).toString() == "complete|hidden|";
        })) << c.page;
    }
    stopClient();
}

}  // namespace
