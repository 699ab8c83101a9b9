#include "browser/ProfileSlot.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using velmora::ProfileSlot;

TEST(ProfileSlot, TheFirstKeepsTheUsualNameAndEachFurtherClaimTakesTheNextFreeOne)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("QtWebEngine"));
    auto first = ProfileSlot::claim(folder, 3);
    auto second = ProfileSlot::claim(folder, 3);
    auto third = ProfileSlot::claim(folder, 3);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->name(), QStringLiteral("velmora"));
    EXPECT_EQ(second->name(), QStringLiteral("velmora-2"));
    EXPECT_EQ(third->name(), QStringLiteral("velmora-3"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/velmora.lock")));

    EXPECT_EQ(ProfileSlot::claim(folder, 3), nullptr) << "every slot is held";

    // A slot given up is the first free one again.
    first.reset();
    auto again = ProfileSlot::claim(folder, 3);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->name(), QStringLiteral("velmora"));
}

TEST(ProfileSlot, ALockLeftByAProcessThatDiedIsTakenOver)
{
    QTemporaryDir dir;
    const QString lockPath = dir.filePath(QStringLiteral("velmora.lock"));
    // A process that claims the first slot and dies without letting go.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile lock(lockPath);
        _exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(lockPath)) << "the dead process's lock file is left behind";

    auto slot = ProfileSlot::claim(dir.path(), 3);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->name(), QStringLiteral("velmora"));
}

TEST(ProfileSlot, NoFolderToKeepLocksInMeansNoClaim)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(ProfileSlot::claim(dir.filePath(QStringLiteral("plain-file/QtWebEngine")), 3), nullptr);
}
