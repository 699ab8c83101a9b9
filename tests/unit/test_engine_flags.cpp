/*
 * Strings of engine switches are checked against two functions, one that adds a feature to the
 * disabled list and one that tells whether the GPU is switched off. Both have to work on whole
 * switches and whole feature names, since a search for the bare text would also hit longer ones.
 */
#include "browser/EngineFlags.h"

#include <gtest/gtest.h>

using velmora::engineDrawsWithoutGpu;
using velmora::withEngineFeatureDisabled;

TEST(EngineFlags, AFeatureJoinsTheSwitchTheEngineKeeps)
{
    struct Case {
        const char* flags;
        const char* expected;
    };
    // A feature already listed is not added twice, but FG is a different feature from F. An empty
    // list takes F without a comma.
    const Case cases[] = {
        {"", "--disable-features=F"},
        {"  --disable-gpu  ", "--disable-gpu --disable-features=F"},
        {"--disable-gpu --disable-features=Viz", "--disable-gpu --disable-features=Viz,F"},
        // The engine honours only the last one of repeated switches.
        {"--disable-features=A --x --disable-features=B", "--disable-features=A --x --disable-features=B,F"},
        {"--disable-features=", "--disable-features=F"},
        {"--disable-features=F,G", "--disable-features=F,G"},
        {"--disable-features=FG", "--disable-features=FG,F"},
        {"--enable-features=F", "--enable-features=F --disable-features=F"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withEngineFeatureDisabled(c.flags, "F"), QByteArray(c.expected)) << "flags: " << c.flags;
}

TEST(EngineFlags, DrawingWithoutTheGpuIsReadFromTheWholeSwitchOnly)
{
    EXPECT_TRUE(engineDrawsWithoutGpu("--disable-gpu"));
    // A tab separates switches as well as a blank does.
    EXPECT_TRUE(engineDrawsWithoutGpu("  --no-sandbox\t--disable-gpu --disable-features=F "));
    EXPECT_FALSE(engineDrawsWithoutGpu(""));
    EXPECT_FALSE(engineDrawsWithoutGpu("--disable-gpu-compositing"));
    EXPECT_FALSE(engineDrawsWithoutGpu("--disable-features=--disable-gpu"));
    EXPECT_FALSE(engineDrawsWithoutGpu("--enable-gpu"));
}
