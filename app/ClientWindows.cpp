#include "app/ClientWindows.h"

#include "app/WindowSystem.h"
#include "base/HandlerGuard.h"
#include "browser/WebBrowser.h"
#include "cachecleaner/CleanCache.h"
#include "game/GameForm.h"
#include "launcher/EnterForm.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

namespace velmora {

ClientWindows::ClientWindows(int channel)
{
    QApplication::setQuitOnLastWindowClosed(false);
    setExceptionReporter([this](std::exception_ptr error) { showException(error); });

    // The start-up order of the windows: the launcher's creation handler
    // starts the login page before the others exist.
    m_launcher = new TForm1(channel);
    m_cleaner = new TForm3();
    m_game = new TForm2();
    floatUnderTilingWindowManagers(m_game);
    m_game->CacheCleaner = m_cleaner;

    connect(m_launcher, &TForm1::endRequested, this, &ClientWindows::end);
    connect(m_game, &TForm2::endRequested, this, &ClientWindows::end);

    // The hand-off: shown first, then loaded, each when the launcher says.
    connect(m_launcher, &TForm1::gameWindowWanted, m_game, [this] {
        // On the screen the player left the launcher on (the one holding its centre).
        QScreen* screen = QGuiApplication::screenAt(m_launcher->frameGeometry().center());
        m_game->SetHomeScreen(screen ? screen : m_launcher->screen());
        m_game->show();
    });
    connect(m_launcher, &TForm1::gameRequested, m_game, [this](int gameChannel, const NavigationRequest& request) {
        m_game->LoadGameRequest(gameChannel, request);
    });
    // The game page's new windows follow the launcher's rule for its own.
    connect(m_game, &TForm2::newWindowRequested, m_launcher, &TForm1::openNewWindow);

    // The first game loads in the launcher's page, whose process is up: the
    // player waits for no second one, and the login needs none.
    connect(m_launcher, &TForm1::pageOffered, m_game,
            [this](WebBrowser* page, bool& taken) { taken = m_game->TakeLoginPage(page); });
    // Where the launcher keeps its login page, the game window's page process
    // starts once the login page has loaded: not during start-up, where it
    // would slow the login page down, and not at the hand-off, where the
    // player would wait for it.
    connect(
        m_launcher, &TForm1::loginPageLoaded, m_game, [this] { m_game->PreparePage(m_launcher->KeepsLoginPage()); },
        Qt::QueuedConnection);
    // Once the game runs, the hidden launcher gives back what it no longer shows.
    connect(m_game, &TForm2::gamePageLoaded, m_launcher,
            [this] { m_launcher->ReleaseHiddenPage(m_game->WebBrowser1->PageProcessId()); });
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
