#include "app/ClientWindows.h"

#include "base/HandlerGuard.h"
#include "browser/WebBrowser.h"
#include "cachecleaner/CleanCache.h"
#include "game/GameForm.h"
#include "launcher/EnterForm.h"
#include "launcher/LauncherRules.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace velmora {
namespace {

// How long after the login page's load the game window's page in the shared
// page process is readied.
constexpr int kSharedPageWarmUpMs = 1000;

}  // namespace

ClientWindows::ClientWindows(int channel)
{
    QApplication::setQuitOnLastWindowClosed(false);
    setExceptionReporter([this](std::exception_ptr error) { showException(error); });

    // The start-up order of the windows: the launcher's creation handler
    // starts the login page before the others exist.
    m_launcher = new TForm1(channel);
    // The game window's page starts in the launcher's page process: it costs
    // no process of its own while the login page is up, and the game's load
    // waits for none to start at the hand-off. Not where the login page stays
    // loaded after the hand-off: a later game's fresh process (which ends the
    // one before) would take it down.
    const bool ownProcess = keepsLoginPageAfterHandOff(channel);
    if (!ownProcess)
        WebBrowser::ShareProcessOf(m_launcher->WebBrowser1);
    m_cleaner = new TForm3();
    m_game = new TForm2();
    WebBrowser::ShareProcessOf(nullptr);
    m_game->CacheCleaner = m_cleaner;

    connect(m_launcher, &TForm1::endRequested, this, &ClientWindows::end);
    connect(m_game, &TForm2::endRequested, this, &ClientWindows::end);

    // The hand-off: shown first, then loaded, each when the launcher says.
    connect(m_launcher, &TForm1::gameWindowWanted, m_game, [this] { m_game->show(); });
    connect(m_launcher, &TForm1::gameRequested, m_game, [this](int gameChannel, const NavigationRequest& request) {
        m_game->LoadGameRequest(gameChannel, request);
    });
    // The game page's new windows follow the launcher's rule for its own.
    connect(m_game, &TForm2::newWindowRequested, m_launcher, &TForm1::openNewWindow);

    // The game window's page is made ready before the hand-off, so that the
    // game's load does not wait for it: not during start-up, where it would
    // slow the login page down. A page process of its own starts as soon as
    // the login page has loaded. A page in the shared process waits a while
    // longer: a login page that sends its form at once goes first, and a
    // player typing a password leaves the time.
    connect(m_launcher, &TForm1::loginPageLoaded, m_game, [this, ownProcess] {
        QTimer::singleShot(ownProcess ? 0 : kSharedPageWarmUpMs, m_game, [this] { m_game->PreparePage(); });
    });
}

ClientWindows::~ClientWindows()
{
    m_ending = true;
    delete m_game;
    delete m_cleaner;
    delete m_launcher;
    setExceptionReporter({});
}

void ClientWindows::end()
{
    // Every ending returns through the event loop with exit code 0.
    m_ending = true;
    WebBrowser::CloseEngineDialogs();
    QCoreApplication::exit(0);
}

void ClientWindows::endBySystem()
{
    if (!m_ending) {
        m_game->WebBrowser1->Stop();
        m_launcher->WebBrowser1->Stop();
    }
    // Asked again, it also ends any loop started since (a page's dialog).
    end();
}

void ClientWindows::showException(std::exception_ptr error)
{
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        // Anything else is shown like an exception without a message.
    }
    if (m_ending)
        return;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Velmora"), message, QMessageBox::Ok);
    box.exec();
}

}  // namespace velmora
