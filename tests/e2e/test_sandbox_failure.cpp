// The built client where the engine's sandbox (bubblewrap) cannot start: the
// launcher says so in its page's place and runs on until the player closes
// it, and no page process is ever started; where the sandbox starts, the
// login page comes as always. Driven from outside, through the X server.
#include "tests/e2e/ClientHarness.h"
#include "tests/e2e/ClientProcess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <ostream>

using namespace velmora::test;

namespace {

using Block = Client::SandboxBlock;

constexpr char kSandboxLine[] = "the page sandbox cannot start";
// The launcher's page panel and close button within its window.
const QRect kPageArea(370, 195, 675, 360);
const QPoint kCloseButton(1068, 78);

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The launcher's window of this process, where the X server has it.
std::optional<QPoint> launcherOrigin(qint64 pid)
{
    const QString window =
        run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"), QStringLiteral("^Velmora$")})
            .section(QLatin1Char('\n'), 0, 0)
            .trimmed();
    if (window.isEmpty())
        return std::nullopt;
    const QString shell =
        run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    const QRegularExpressionMatch x = QRegularExpression(QStringLiteral("X=(-?\\d+)")).match(shell);
    const QRegularExpressionMatch y = QRegularExpression(QStringLiteral("Y=(-?\\d+)")).match(shell);
    if (!x.hasMatch() || !y.hasMatch())
        return std::nullopt;
    return QPoint(x.captured(1).toInt(), y.captured(1).toInt());
}

// Every process below pid whose command line names the engine's page process
// (bubblewrap starting one names it too).
QSet<qint64> pageProcessesBelow(qint64 pid)
{
    QHash<qint64, qint64> parents;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents.insert(child, fields[1].toLongLong());
    }
    QSet<qint64> found;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        qint64 up = it.value();
        while (up > 1 && up != pid)
            up = parents.value(up, 0);
        if (up != pid)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(it.key()));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("WebKitWebProcess"))
            found.insert(it.key());
    }
    return found;
}

// Whether a page process below pid runs inside bubblewrap.
bool sandboxedPageProcessBelow(qint64 pid)
{
    const QSet<qint64> found = pageProcessesBelow(pid);
    for (const qint64 process : found) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(process));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().startsWith("/usr/bin/bwrap"))
            return true;
    }
    return false;
}

// How much of the page area is the client's message: its dark ground, and
// its light lines of text (the launcher's own "loading" line has the same
// ground, but one short line).
struct MessageOnScreen {
    double ground = 0;  // share of the area
    int textPixels = 0;
    int textLines = 0;
    bool shown() const { return ground > 0.8 && textPixels > 2000 && textLines >= 4; }
};

MessageOnScreen messageIn(const QImage& screen, const QRect& area)
{
    MessageOnScreen seen;
    int ground = 0;
    bool inLine = false;
    const QRect inside = area.intersected(screen.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        bool textInRow = false;
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = screen.pixelColor(x, y);
            if (qAbs(c.red() - 0x0e) <= 6 && qAbs(c.green() - 0x09) <= 6 && qAbs(c.blue() - 0x05) <= 6) {
                ++ground;
            } else if (qMin(c.red(), qMin(c.green(), c.blue())) >= 0x90) {
                ++seen.textPixels;
                textInRow = true;
            }
        }
        if (textInRow && !inLine)
            ++seen.textLines;
        inLine = textInRow;
    }
    seen.ground = inside.isEmpty() ? 0 : double(ground) / (inside.width() * inside.height());
    return seen;
}

QImage screenshot(const QString& file)
{
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    return QImage(file);
}

struct Case {
    const char* name;
    std::optional<Block> block;  // none: this system as it is
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class SandboxFailure : public ::testing::TestWithParam<Case> {};

TEST_P(SandboxFailure, ShowsAPageOnlyWhereTheSandboxStarts)
{
    const Case& c = GetParam();
    QTemporaryDir home;
    server().clearLog();
    Client client(home.path());
    ASSERT_TRUE(c.block ? client.startWhereTheSandboxCannotStart(*c.block, home.path() + QStringLiteral("/place"))
                        : client.start());
    const qint64 pid = client.processId();

    // Watched all along: a page process that came and went would be seen.
    QSet<qint64> pageProcesses;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { pageProcesses += pageProcessesBelow(pid); });
    watch.start(10);

    std::optional<QPoint> origin;
    ASSERT_TRUE(waitUntil([&] { return bool(origin = launcherOrigin(pid)); }, 60000))
        << "no launcher window; the client said:\n"
        << client.output().toStdString();

    const QString shots = QDir::current().absoluteFilePath(QStringLiteral("sandbox-failure"));
    QDir().mkpath(shots);
    const QString shot = shots + QStringLiteral("/%1.png").arg(QLatin1String(c.name));
    const QRect area = kPageArea.translated(*origin);
    if (c.block) {
        ASSERT_TRUE(waitUntil([&] { return client.output().contains(QLatin1String(kSandboxLine)); }))
            << client.output().toStdString();
        // The reason in bubblewrap's own words.
        const QString output = client.output();
        const QString line = output.mid(output.indexOf(QLatin1String(kSandboxLine))).section(QLatin1Char('\n'), 0, 0);
        EXPECT_TRUE(line.contains(QLatin1String("bwrap: "))) << line.toStdString();
        MessageOnScreen seen;
        EXPECT_TRUE(waitUntil([&] { return (seen = messageIn(screenshot(shot), area)).shown(); }, 20000))
            << "the page area shows no message (" << seen.ground << " of it dark, " << seen.textPixels
            << " light pixels in " << seen.textLines << " lines); see " << shot.toStdString();
    } else {
        EXPECT_FALSE(server().waitForRequest(QStringLiteral("/account.html"), 60000).isEmpty());
        EXPECT_TRUE(waitUntil([&] { return !pageProcesses.isEmpty(); }, 60000)) << "no page process started";
        EXPECT_FALSE(messageIn(screenshot(shot), area).shown()) << "see " << shot.toStdString();
        EXPECT_FALSE(client.output().contains(QLatin1String(kSandboxLine))) << client.output().toStdString();
    }

    if (c.block) {
        // The player's click on the close button, through the X server.
        const QPoint close = *origin + kCloseButton;
        run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(close.x()),
                                        QString::number(close.y()), QStringLiteral("click"), QStringLiteral("1")});
    } else {
        // The account page has logged in and handed the game over: the launcher is gone.
        client.signal(SIGTERM);
    }
    EXPECT_TRUE(client.endsCleanly()) << client.output().toStdString();
    watch.stop();
    if (c.block) {
        EXPECT_TRUE(pageProcesses.isEmpty()) << pageProcesses.size() << " page processes ran";
        EXPECT_TRUE(server().requestsUnder(QStringLiteral("/account.html")).isEmpty()) << "a page was loaded";
    }
}

// Nothing the client is started with turns the sandbox off: the engine's own
// switches in the environment are dropped, with a word in the log.
TEST(SandboxSwitches, LeaveThePagesInTheSandbox)
{
    QTemporaryDir home;
    server().clearLog();
    qputenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1");
    qputenv("WEBKIT_FORCE_SANDBOX", "0");
    Client client(home.path());
    const bool started = client.start();
    qunsetenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS");
    qunsetenv("WEBKIT_FORCE_SANDBOX");
    ASSERT_TRUE(started);
    EXPECT_FALSE(server().waitForRequest(QStringLiteral("/account.html"), 60000).isEmpty());
    EXPECT_TRUE(waitUntil([&] { return sandboxedPageProcessBelow(client.processId()); }, 60000))
        << "no page process in bubblewrap; the client said:\n"
        << client.output().toStdString();
    EXPECT_TRUE(client.output().contains(QLatin1String("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS ignored")))
        << client.output().toStdString();
    client.signal(SIGTERM);
    EXPECT_TRUE(client.endsCleanly()) << client.output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Systems, SandboxFailure,
                         ::testing::Values(Case{"AsItIs", std::nullopt},
                                           Case{"NoUserNamespaces", Block::NoUserNamespaces},
                                           Case{"RootNotAMountPoint", Block::RootNotAMountPoint}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
