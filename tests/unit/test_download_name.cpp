/*
 * A table of suggested names is run through uniqueDownloadName(), which learns what is taken only
 * from the predicate it is given, here a lookup in each row's own set.
 */
#include "browser/DownloadName.h"

#include <QSet>

#include <gtest/gtest.h>

using velmora::uniqueDownloadName;

TEST(DownloadName, AFreeNameIsKeptATakenOneGetsTheFirstFreeNumber)
{
    struct Case {
        const char* suggested;
        QSet<QString> taken;
        const char* expected;
    };
    // The number goes before the extension, which includes the .tar of "maps.tar.gz" but not the
    // .2 of "v1.2.zip"; a leading dot starts no extension. The fallback "download" is numbered
    // like any other name.
    const Case cases[] = {
        {"report.txt", {}, "report.txt"},
        {"report.txt", {"report.txt"}, "report (1).txt"},
        {"report.txt", {"report.txt", "report (1).txt", "report (2).txt"}, "report (3).txt"},
        {"maps.tar.gz", {"maps.tar.gz"}, "maps (1).tar.gz"},
        {"README", {"README"}, "README (1)"},
        {".profile", {".profile"}, ".profile (1)"},
        {"v1.2.zip", {"v1.2.zip"}, "v1.2 (1).zip"},
        // Only the last part of a path counts; nothing names a folder elsewhere.
        {"../../.bashrc", {}, ".bashrc"},
        {"C:\\games\\save.dat", {}, "save.dat"},
        {"", {}, "download"},
        {"..", {"download"}, "download (1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suggested);
        EXPECT_EQ(
            uniqueDownloadName(QString::fromUtf8(c.suggested), [&](const QString& n) { return c.taken.contains(n); }),
            QString::fromUtf8(c.expected));
    }
}
