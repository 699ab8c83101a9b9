// The usual profile when its folder is not as the engine wants it: a folder
// the client cannot write, and a damaged cookie database. In both the player
// must not lose what can be kept.
#include "browser/ProfileStorage.h"
#include "tests/e2e/ClientHarness.h"
#include "tests/e2e/ClientProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace velmora::test;

namespace {

using velmora::profile_storage::kCookies;

QString cookiesOf(const QString& home)
{
    return usualProfileFolder(home) + QLatin1Char('/') + QLatin1String(kCookies);
}

QByteArray contentsOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& file, const QByteArray& data)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Whether a window of the process with this title is there (its notice).
bool hasWindowTitled(qint64 pid, const QString& title)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--pid"), QString::number(pid),
                  QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')});
    return search.waitForFinished(30000) && search.exitCode() == 0 && !search.readAllStandardOutput().isEmpty();
}

// The copies of the profile a client run works on (its TMPDIR is in its home).
QStringList runCopies(const QString& home)
{
    return QDir(home + QStringLiteral("/tmp")).entryList({QStringLiteral("velmora-profile-*")}, QDir::AllEntries);
}

// The folder cannot be written by the client (a read-only mount, which holds
// for root too): the saved login is used, the player is told once that new
// logins will not be kept, and the run leaves nothing behind.
TEST(ReadOnlyProfile, UsesTheSavedLoginAndSaysNewLoginsAreNotKept)
{
    QTemporaryDir home;
    const QString first = firstAccount(home.path());
    ASSERT_FALSE(first.isEmpty());
    // The client's whole data folder, the profiles' lock files included.
    const QString folder = home.filePath(QStringLiteral(".local/share/velmora-fixture-client"));
    const QByteArray savedCookies = contentsOf(cookiesOf(home.path()));
    ASSERT_FALSE(savedCookies.isEmpty()) << "no saved cookie database";

    server().clearLog();
    {
        Client client(home.path());
        ASSERT_TRUE(client.startWithReadOnly(folder));
        const QList<Report> r = waitForReports(1);
        ASSERT_EQ(r.size(), 1) << "the account page never reported: " << client.output().toStdString();
        EXPECT_TRUE(r[0].hadAccount) << "started without the saved login";
        EXPECT_FALSE(runCopies(home.path()).isEmpty()) << "the run does not work on a copy";
        EXPECT_EQ(r[0].account, first);
        EXPECT_TRUE(waitUntil([&] { return hasWindowTitled(client.processId(), QStringLiteral("提示")); }, 60000))
            << "the player was not told";
        // The page logs in and the game runs with the saved login.
        EXPECT_TRUE(waitUntil([&] { return tickCookiesOf(first).size() >= 2; }, 90000));
        for (const QString& cookie : tickCookiesOf(first))
            EXPECT_TRUE(cookie.contains(accountCookie(first))) << cookie.toStdString();
        client.signal(SIGTERM);
        EXPECT_TRUE(client.endsCleanly());
    }
    EXPECT_EQ(contentsOf(cookiesOf(home.path())), savedCookies);
    const QStringList left = runCopies(home.path());
    EXPECT_TRUE(left.isEmpty()) << "the run's copy of the profile was left behind: "
                                << left.join(QLatin1Char(' ')).toStdString();
}

struct Damage {
    const char* name;
    // What becomes of the saved cookie database.
    QByteArray (*spoil)(const QByteArray& saved);
};

void PrintTo(const Damage& damage, std::ostream* out)
{
    *out << damage.name;
}

class DamagedCookies : public ::testing::TestWithParam<Damage> {};

// A damaged cookie database loses the saved login, but it is kept under a
// dated name, and the login made in the next run is there at the start after.
TEST_P(DamagedCookies, AreSetAsideAndTheNextLoginIsKept)
{
    QTemporaryDir home;
    const QString first = firstAccount(home.path());
    ASSERT_FALSE(first.isEmpty());
    const QByteArray saved = contentsOf(cookiesOf(home.path()));
    ASSERT_GT(saved.size(), 4096) << "no saved cookie database";
    const QByteArray damaged = GetParam().spoil(saved);
    ASSERT_TRUE(writeFile(cookiesOf(home.path()), damaged));

    server().clearLog();
    QString second;
    {
        Client client(home.path());
        ASSERT_TRUE(client.start());
        const QList<Report> r = waitForReports(1);
        ASSERT_EQ(r.size(), 1) << "the account page never reported";
        EXPECT_FALSE(r[0].hadAccount);
        second = r[0].account;
        ASSERT_TRUE(waitForAccountCookie(second)) << "the new login's cookie never reached a request";
        client.signal(SIGTERM);
        EXPECT_TRUE(client.endsCleanly());
    }
    const QStringList setAside = QDir(usualProfileFolder(home.path()))
                                     .entryList({QLatin1String(kCookies) + QStringLiteral(".damaged-*")}, QDir::Files)
                                     .filter(QRegularExpression(QLatin1Char('^') +
                                                                QRegularExpression::escape(QLatin1String(kCookies)) +
                                                                QStringLiteral("\\.damaged-\\d{8}-\\d{6}$")));
    EXPECT_EQ(setAside.size(), 1) << "the damaged database was not kept under a dated name";
    for (const QString& name : setAside)
        EXPECT_EQ(contentsOf(usualProfileFolder(home.path()) + QLatin1Char('/') + name), damaged);

    server().clearLog();
    Client again(home.path());
    ASSERT_TRUE(again.start());
    const QList<Report> r = waitForReports(1);
    ASSERT_EQ(r.size(), 1);
    EXPECT_TRUE(r[0].hadAccount) << "the new login was lost";
    EXPECT_EQ(r[0].account, second);
    again.signal(SIGTERM);
    EXPECT_TRUE(again.endsCleanly());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedCookies,
    ::testing::Values(Damage{"Garbage", [](const QByteArray& saved) { return QByteArray(saved.size(), '\x5a'); }},
                      Damage{"Truncated", [](const QByteArray& saved) { return saved.left(saved.size() / 2 + 100); }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

}  // namespace
