#pragma once

// The built client (velmora-fixture-client) as a process of its own, and what
// the fixture server's account pages tell about the login its profile keeps.
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace velmora::test {

// One client process with its own home folder (its engine profiles live there).
class Client {
public:
    explicit Client(const QString& home);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool start();
    // Starts it with `folder` mounted read-only for it (and its page
    // processes) alone, in a mount namespace of its own: even root cannot
    // write there then. It does not start when the mount would not hold.
    bool startWithReadOnly(const QString& folder);
    // How a system may keep the engine's sandbox (bubblewrap) from starting.
    enum class SandboxBlock {
        // The kernel lets the client's user make no user namespace (a limit
        // or a distribution's confinement); root needs none, so the client
        // runs as an ordinary user there.
        NoUserNamespaces,
        // The client runs in a root folder that is not a mount point, as in
        // a container or a chroot made without binding the root onto itself.
        RootNotAMountPoint,
    };
    // Starts it where bubblewrap cannot start, in namespaces of its own (made
    // under `scratch`); it does not start when that place cannot be made.
    bool startWhereTheSandboxCannotStart(SandboxBlock block, const QString& scratch);
    void signal(int signo);
    qint64 processId() const { return m_process.processId(); }
    // Whether it ended by itself within the limit, normally and with exit code 0.
    ::testing::AssertionResult endsCleanly(int timeoutMs = 60000);
    // What it wrote to its standard output and error so far.
    QString output() const;

private:
    QString m_home;
    QProcess m_process;
};

// The folder holding the engine's profiles and their locks, under a client home.
QString profilesFolder(const QString& home);

// The profile folder the client of `home` uses when it runs alone.
QString usualProfileFolder(const QString& home);

struct Report {
    QString account;
    bool hadAccount = false;
};

QString cookieOf(const QJsonObject& request);
// What the account pages told the server so far, oldest first.
QList<Report> reports();
QList<Report> waitForReports(int count);
// The game page's questions to its server for one account, with their cookies.
QStringList tickCookiesOf(const QString& account);
QString accountCookie(const QString& account);
// Waits until a request carries the cookie of `account`: the engine holds it.
bool waitForAccountCookie(const QString& account);
// Logs in once alone, ends in order, and returns the account its profile keeps.
QString firstAccount(const QString& home);

}  // namespace velmora::test
