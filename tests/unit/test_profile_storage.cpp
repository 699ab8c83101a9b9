/*
 * Checks how a profile folder is examined, repaired and copied, with real files in temporary
 * folders. The cookie file is judged from its SQLite header and its size, so the tests build small
 * databases by hand instead of using SQLite. A damaged file is moved aside under a name made from
 * a time passed in by the caller, together with its journal. A copy takes over cookies and local
 * storage but leaves the GPU cache behind.
 */
#include "browser/ProfileStorage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace storage = velmora::profile_storage;

// The engine's name for it, inside a profile's folder.
const QString kCookies = QLatin1String(storage::kCookies);

namespace {

// A database as SQLite writes it: the header's page size and page count, with
// the change counter matching the "valid for" number so the count holds.
QByteArray database(int pageSize, quint32 pages, quint32 counter = 7, quint32 validFor = 7)
{
    QByteArray header(100, '\0');
    // The length is spelled out because the zero that ends the text is part of the 16-byte mark.
    header.replace(0, 16, QByteArray("SQLite format 3\0", 16));
    // Writes a number big-endian, as SQLite's header has it, filling from the last byte backwards:
    // 4096 in two bytes at 16 becomes 10 00.
    auto put = [&](int at, quint32 value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i, value >>= 8)
            header[at + i] = static_cast<char>(value & 0xff);
    };
    // 65536 does not fit into two bytes, so the format stores that page size as 1.
    put(16, pageSize == 65536 ? 1 : static_cast<quint32>(pageSize), 2);
    put(24, counter, 4);
    put(28, pages, 4);
    put(92, validFor, 4);
    // This is the first page alone, whatever number of pages the header claims. A caller who wants
    // a whole file appends the others.
    return header + QByteArray(pageSize - 100, '\0');
}

bool write(const QString& file, const QByteArray& data)
{
    QFile f(file);
    // Success means that every byte was accepted; an older file of the same name is emptied first.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

}  // namespace

TEST(CookieDatabase, WholeOrDamaged)
{
    // The sizes decide most cases: 4096 + 1000 bytes is no whole number of pages, and 8192 bytes
    // are two pages where the header says three. With a counter of 8 against 7 the page count is
    // not to be relied on, so the missing pages go unnoticed. The bytes 0f a0 make a page size of
    // 4000, which is no power of two.
    const struct {
        const char* what;
        QByteArray contents;
        bool journal;
        bool intact;
    } cases[] = {
        {"empty: the engine makes a new one", {}, false, true},
        {"one page", database(4096, 1), false, true},
        {"three pages", database(4096, 3) + QByteArray(2 * 4096, '\0'), false, true},
        {"64 KiB pages", database(65536, 1), false, true},
        {"not a database", QByteArray(8192, 'Z'), false, false},
        {"shorter than its header", QByteArray("SQLite format 3"), false, false},
        {"cut inside a page", database(4096, 2) + QByteArray(1000, '\0'), false, false},
        {"fewer pages than the header says", database(4096, 3) + QByteArray(4096, '\0'), false, false},
        {"page count not valid: not checked", database(4096, 3, 8, 7), false, true},
        {"pages a hot journal may hold", database(4096, 3), true, true},
        {"page size not a power of two", database(4096, 1).replace(16, 2, QByteArray("\x0f\xa0", 2)), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString file = dir.filePath(kCookies);
        ASSERT_TRUE(write(file, c.contents));
        if (c.journal) {
            // The journal's contents are filler; that it is there and not empty is enough for
            // missing pages to be accepted.
            ASSERT_TRUE(write(file + QStringLiteral("-journal"), QByteArray(512, 'j')));
        }
        EXPECT_EQ(storage::cookieDatabaseIntact(file), c.intact);
    }
    QTemporaryDir dir;
    // A missing file counts as intact, since a new profile has none and nothing needs to be set
    // aside.
    EXPECT_TRUE(storage::cookieDatabaseIntact(dir.filePath(kCookies))) << "none at all";
}

TEST(CookieDatabase, ADamagedOneIsSetAsideWithItsJournalNeverOverwritten)
{
    QTemporaryDir dir;
    // A fixed time makes the expected file name exact: 20261216-183000.
    const QDateTime when(QDate(2026, 12, 16), QTime(18, 30, 0));
    const QString cookies = dir.filePath(kCookies);

    ASSERT_TRUE(write(cookies, database(4096, 1)));
    EXPECT_TRUE(storage::setAsideDamagedCookies(dir.path(), when).isEmpty()) << "a whole one stays";
    EXPECT_TRUE(QFile::exists(cookies));

    ASSERT_TRUE(write(cookies, "garbage one"));
    ASSERT_TRUE(write(cookies + QStringLiteral("-journal"), "its journal"));
    // The answer is the new name without its folder, and it is empty when nothing was moved.
    EXPECT_EQ(storage::setAsideDamagedCookies(dir.path(), when), kCookies + QStringLiteral(".damaged-20261216-183000"));
    EXPECT_FALSE(QFile::exists(cookies));
    // A journal left behind would be taken by SQLite as belonging to the next cookie database made
    // under the old name.
    EXPECT_FALSE(QFile::exists(cookies + QStringLiteral("-journal")));

    // The same second again: the first one set aside is kept as it was.
    ASSERT_TRUE(write(cookies, "garbage two"));
    EXPECT_EQ(storage::setAsideDamagedCookies(dir.path(), when),
              kCookies + QStringLiteral(".damaged-20261216-183000-2"));
    // The journal's new name is the database's new name with "-journal" at the end, so the two
    // still belong together for SQLite.
    QFile first(dir.filePath(kCookies + QStringLiteral(".damaged-20261216-183000")));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray("garbage one"));
    QFile journal(dir.filePath(kCookies + QStringLiteral(".damaged-20261216-183000-journal")));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    EXPECT_EQ(journal.readAll(), QByteArray("its journal"));
}

TEST(ProfileCopy, CopiesWhatAProfileKeepsButNotTheRebuildableCaches)
{
    QTemporaryDir from, to;
    ASSERT_TRUE(QDir(from.path()).mkpath(QStringLiteral("localstorage")));
    // A folder the engine can build again; it is filled below so that leaving it out can be seen.
    ASSERT_TRUE(QDir(from.path()).mkpath(QStringLiteral("GPUCache")));
    ASSERT_TRUE(write(from.filePath(kCookies), database(4096, 1)));
    ASSERT_TRUE(write(from.filePath(QStringLiteral("localstorage/http_127.0.0.1_0.localstorage")), "kept"));
    ASSERT_TRUE(write(from.filePath(QStringLiteral("GPUCache/data_0")), "cache"));

    EXPECT_TRUE(storage::copyProfile(from.path(), to.path()));
    // One page of 4096 bytes arrives whole. QFile reports 0 for a missing file, so this covers the
    // file's existence too.
    EXPECT_EQ(QFile(to.filePath(kCookies)).size(), 4096);
    EXPECT_TRUE(QFile::exists(to.filePath(QStringLiteral("localstorage/http_127.0.0.1_0.localstorage"))));
    EXPECT_FALSE(QFile::exists(to.filePath(QStringLiteral("GPUCache"))));
    EXPECT_TRUE(storage::writable(to.path()));
}
