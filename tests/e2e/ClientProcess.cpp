/*
 * Runs the client as a process of its own, in a home folder the test chooses, and learns what it
 * did from its output file and the fixture server's log. The server must be running before a
 * Client is constructed, as its port goes into the environment there. A start reports only that a
 * process was launched; the reports and cookies that its pages send to the server show how far it
 * came. Several clients can follow each other on one home, which is how a test sees what a profile
 * keeps.
 */
#include "tests/e2e/ClientProcess.h"

#include "tests/e2e/ClientHarness.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <csignal>

namespace velmora::test {

// The XDG variables are set beside HOME because values inherited from the test's own session would
// win over it and lead the client out of this home.
Client::Client(const QString& home) : m_home(home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("VELMORA_FIXTURE_PORT"), QString::number(server().port()));
    m_process.setProcessEnvironment(env);
    // Makes the home itself too when it is missing, before the output file and TMPDIR are needed.
    QDir(home).mkpath(QStringLiteral("Desktop"));
    QDir(home).mkpath(QStringLiteral("tmp"));
    // Both streams append to one file, so neither overwrites the other and a second client on the
    // same home adds to the first one's lines.
    m_process.setStandardOutputFile(home + QStringLiteral("/client.out"), QIODevice::Append);
    m_process.setStandardErrorFile(home + QStringLiteral("/client.out"), QIODevice::Append);
}

// Leaves no client behind when a test returns early; one that has already ended is left alone.
Client::~Client()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

bool Client::start()
{
    m_process.start(QStringLiteral(VELMORA_FIXTURE_CLIENT), {});
    return m_process.waitForStarted(30000);
}

// Binds the folder onto itself, as only a mount can be made read-only, inside a private mount
// namespace that the rest of the system does not see. Exit code 97 means that the mount failed, 98
// that the folder could still be written. Both come after this returns true, and endsCleanly then
// shows them.
bool Client::startWithReadOnly(const QString& folder)
{
    // The write after the mount must fail, or the client is not started.
    static const QString script = QStringLiteral(
        "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" \"$1\" || exit 97\n"
        "if touch \"$1/.velmora-write-test\" 2>/dev/null; then exit 98; fi\n"
        "exec \"$2\"\n");
    // The second sh is the script's $0, so the folder is $1 and the client $2. Each step replaces
    // the one before by exec, which makes this process the client itself.
    m_process.start(
        QStringLiteral("unshare"),
        {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"),
         QStringLiteral("-c"), script, QStringLiteral("sh"), folder, QStringLiteral(VELMORA_FIXTURE_CLIENT)});
    return m_process.waitForStarted(30000);
}

bool Client::startWhereTheSandboxCannotStart(SandboxBlock block, const QString& scratch)
{
    // The outer namespace allows one user namespace below it, which the
    // inner one takes: none is left for bubblewrap. Only the namespace's own
    // root may lower its limit.
    static const QString noUserNamespaces = QStringLiteral(
        "echo 1 > /proc/sys/user/max_user_namespaces || exit 97\n"
        "exec unshare --user --map-user=1000 --map-group=1000 \"$2\"\n");
    // Every top-level folder of the system bound into a plain folder of a
    // fresh file system, /tmp first so that the copy it takes holds nothing
    // bound yet; the root's top-level files stay out.
    static const QString rootNotAMountPoint = QStringLiteral(
        "mount -t tmpfs velmora-root \"$1\" && mkdir \"$1/root\" || exit 97\n"
        "for entry in /tmp /*; do\n"
        "  name=${entry#/}; [ -e \"$1/root/$name\" ] && continue\n"
        "  if [ -L \"$entry\" ]; then ln -s \"$(readlink \"$entry\")\" \"$1/root/$name\" || exit 97\n"
        "  elif [ -d \"$entry\" ]; then\n"
        "    mkdir \"$1/root/$name\" && mount --rbind \"$entry\" \"$1/root/$name\" || exit 97\n"
        "  fi\n"
        "done\n"
        "if chroot \"$1/root\" mountpoint -q /; then exit 98; fi\n"
        "exec chroot \"$1/root\" \"$2\"\n");
    // In the second script scratch holds the new root. The loop meets /tmp twice and skips it the
    // second time, since its name is there already; links such as a /bin to usr/bin are copied as
    // links. Code 97 stands for a failed step, 98 for a root that is a mount point after all.
    QDir().mkpath(scratch);
    QStringList arguments;
    if (block == SandboxBlock::NoUserNamespaces)
        arguments = {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("sh"),
                     QStringLiteral("-c"), noUserNamespaces};
    else
        arguments = {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                     QStringLiteral("sh"), QStringLiteral("-c"), rootNotAMountPoint};
    // Both scripts get the same arguments. The first has no use for scratch, but it keeps the
    // client at $2.
    arguments << QStringLiteral("sh") << scratch << QStringLiteral(VELMORA_FIXTURE_CLIENT);
    m_process.start(QStringLiteral("unshare"), arguments);
    return m_process.waitForStarted(30000);
}

// Reaches the client and not a shell around it, because the start scripts hand their process over
// with exec.
void Client::signal(int signo)
{
    ::kill(static_cast<pid_t>(m_process.processId()), signo);
}

::testing::AssertionResult Client::endsCleanly(int timeoutMs)
{
    // The checks go from coarse to fine: an exit code means something only after a normal exit,
    // and an exit only once the process has ended. A start script that gave up shows here as "exit
    // code 97".
    if (!waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs))
        return ::testing::AssertionFailure() << "still running";
    if (m_process.exitStatus() != QProcess::NormalExit)
        return ::testing::AssertionFailure() << "died (" << m_process.exitCode() << ")";
    if (m_process.exitCode() != 0)
        return ::testing::AssertionFailure() << "exit code " << m_process.exitCode();
    return ::testing::AssertionSuccess();
}

// Holds the lines of all clients run on this home so far, not just this one's; empty when there is
// no file.
QString Client::output() const
{
    QFile file(m_home + QStringLiteral("/client.out"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Follows the XDG_DATA_HOME that the constructor sets, so the two must change together. The
// closing slash lets callers append a profile's name.
QString profilesFolder(const QString& home)
{
    return home + QStringLiteral("/.local/share/velmora-fixture-client/WebKitGTK/");
}

QString usualProfileFolder(const QString& home)
{
    return profilesFolder(home) + QStringLiteral("velmora");
}

// A request without cookies, or without headers at all, gives an empty string.
QString cookieOf(const QJsonObject& request)
{
    return request.value(QStringLiteral("headers")).toObject().value(QStringLiteral("Cookie")).toString();
}

// "/report?account=ab12&had=1" becomes account ab12 with hadAccount true. The pattern covers the
// whole path, so a request with further parameters is not counted.
QList<Report> reports()
{
    static const QRegularExpression re(QStringLiteral("^/report\\?account=(\\w+)&had=([01])$"));
    QList<Report> found;
    for (const QJsonObject& r : server().requests()) {
        const QRegularExpressionMatch m = re.match(r.value(QStringLiteral("path")).toString());
        if (m.hasMatch())
            found.append({m.captured(1), m.captured(2) == QLatin1String("1")});
    }
    return found;
}

// Returns what there is even when the time runs out, and there may be more than count, so callers
// check the size.
QList<Report> waitForReports(int count)
{
    waitUntil([&] { return reports().size() >= count; }, 90000);
    return reports();
}

// One entry for each tick, empty when it carried no cookie, so the size is the number of ticks.
// The & after the account keeps "ab" from matching "abc".
QStringList tickCookiesOf(const QString& account)
{
    QStringList cookies;
    for (const QJsonObject& r : server().requests())
        if (r.value(QStringLiteral("path"))
                .toString()
                .startsWith(QStringLiteral("/tick?as=") + account + QLatin1Char('&')))
            cookies.append(cookieOf(r));
    return cookies;
}

QString accountCookie(const QString& account)
{
    return QStringLiteral("velmora_account=") + account;
}

// Looks through the entire log, so a cookie sent before the call counts as well unless clearLog
// came in between.
bool waitForAccountCookie(const QString& account)
{
    return waitUntil(
        [&] {
        for (const QJsonObject& r : server().requests())
            if (cookieOf(r).contains(accountCookie(account)))
                return true;
        return false;
        },
        60000);
}

// Runs a client once on a fresh home and returns the account it was given; the profile stays there
// for the next client. Empty stands for any failure: no start, no report or several, an account
// that was there before, or an unclean end.
QString firstAccount(const QString& home)
{
    server().clearLog();
    Client client(home);
    if (!client.start())
        return {};
    const QList<Report> r = waitForReports(1);
    // The signal goes out before the reports are judged, so the client is asked to end in either
    // case; the destructor deals with one that does not.
    client.signal(SIGTERM);
    if (r.size() != 1 || r[0].hadAccount || !client.endsCleanly())
        return {};
    return r[0].account;
}

}  // namespace velmora::test
