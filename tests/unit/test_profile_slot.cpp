/*
 * Checks how several running clients share out numbered profile names through lock files in one
 * folder. A claim tries the names in order and returns an object that holds the lock for as long
 * as it lives, or null when no slot can be had. The lock files are real, and child processes made
 * with fork stand for other clients, both crashed and running. In those tests the order matters:
 * the parent waits for the child's exit or for its message before it claims a slot itself.
 */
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
    // The folder does not exist yet, so the first claim has to create it before it can place a
    // lock there.
    const QString folder = dir.filePath(QStringLiteral("WebKitGTK"));
    auto first = ProfileSlot::claim(folder, 3);
    auto second = ProfileSlot::claim(folder, 3);
    auto third = ProfileSlot::claim(folder, 3);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->name(), QStringLiteral("velmora"));
    EXPECT_EQ(second->name(), QStringLiteral("velmora-2"));
    EXPECT_EQ(third->name(), QStringLiteral("velmora-3"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/velmora.lock")));

    // The second argument is the number of slots: with three held, a fourth claim gives null and
    // does not invent "velmora-4".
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
        // _exit ends the process without running destructors, so the lock object cannot remove its
        // file. The exit status tells the parent whether the lock was really taken.
        _exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    // Waiting also reaps the child, so its process id no longer belongs to any process when the
    // slot is claimed below.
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
    // A plain file stands where a parent folder would be needed, so creating the folder fails
    // whatever rights the user running the test has.
    QFile file(dir.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(ProfileSlot::claim(dir.filePath(QStringLiteral("plain-file/WebKitGTK")), 3), nullptr);
}

// Whatever a lock file holds, only a live holder keeps its slot: leftovers
// must never push the player off the profile with the saved login.
TEST(ProfileSlot, LockFilesWithoutALiveHolderAreTakenOverWhateverTheyHold)
{
    // The length of the damaged content is given because it contains a zero byte, at which a plain
    // C string would end.
    const QByteArray contents[] = {
        QByteArray(),                                    // empty
        QByteArray("\x01\xfe garbage \x00\xff", 14),     // damaged
        QByteArray("4242\nsome-other-host\nvelmora\n"),  // another machine's (a shared home)
        QByteArray("1\nlocalhost\n"),                    // a pid that is alive but holds nothing
    };
    for (const QByteArray& content : contents) {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("velmora.lock")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        auto slot = ProfileSlot::claim(dir.path(), 3);
        ASSERT_TRUE(slot);
        // Getting "velmora-2" here would mean the leftover was taken for a live lock.
        EXPECT_EQ(slot->name(), QStringLiteral("velmora")) << content.toHex().toStdString();
    }
}

TEST(ProfileSlot, ALiveHolderKeepsItsSlotUntilItEnds)
{
    QTemporaryDir dir;
    // One pipe for each direction: the child reports over the first that it has claimed, and the
    // parent tells it over the second to end.
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another client: claims the first slot and holds it until told.
        auto held = ProfileSlot::claim(dir.path(), 3);
        char c = held ? '1' : '0';
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        // Leaves without destructors, so the child does not delete the temporary folder the parent
        // is still using. Its lock therefore ends with the process itself.
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has tried its claim; without this the parent could be first and get
    // the slot itself.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, '1');
    {
        auto beside = ProfileSlot::claim(dir.path(), 3);
        ASSERT_TRUE(beside);
        // This second slot is given back at the end of the block, before the child is released.
        EXPECT_EQ(beside->name(), QStringLiteral("velmora-2")) << "a running client's profile was shared";
    }
    (void)!write(release[1], "x", 1);
    int status = 0;
    // The child must be gone before the last claim, or its lock would still count.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    auto after = ProfileSlot::claim(dir.path(), 3);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->name(), QStringLiteral("velmora"));
}
