// Channel 40 makes no desktop shortcut.
#include "launcher/EnterForm.h"
#include "tests/e2e/ClientHarness.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace velmora::test;

// Starts the client, checks its channel number, then lists files in the home's Desktop folder.
TEST(Channel40, MakesNoShortcut)
{
    startClient();
    EXPECT_EQ(launcher()->ChannelNo, 40);
    // A missing Desktop folder also lists as empty and passes.
    EXPECT_TRUE(QDir(QDir::homePath() + "/Desktop").entryList(QDir::Files).isEmpty());
    stopClient();
}
