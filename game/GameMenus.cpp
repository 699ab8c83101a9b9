// The game window's menus, the cache cleaner's place, and the way out.
#include "game/GameForm.h"

#include "browser/WebBrowser.h"
#include "controls/MyImage.h"
#include "game/GameRules.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QMetaMethod>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QWindow>

using namespace velmora;
using namespace velmora::game;

void TForm2::GraphicControl11Click(QObject* Sender)
{
    ConfirmExit();
}

void TForm2::GraphicControl14Click(QObject* Sender)
{
    // Anchored to the minimise button, the right-hand neighbour of the menu button that was
    // clicked; popup() returns at once, and the chosen action arrives later through its own
    // handler.
    PopupMenu1->popup(MenuPosition(GraphicControl13->mapToGlobal(QPoint(0, 0))));
}

void TForm2::N1Click(QObject* Sender)
{
    RefreshGame();
}

void TForm2::N2Click(QObject* Sender)
{
    HideToTray();
}

void TForm2::N3Click(QObject* Sender)
{
    // Stays null until the application supplies the dialog; until then the menu item does nothing.
    if (!CacheCleaner)
        return;
    CacheCleaner->move(CacheCleanerPosition(x(), y(), width()));
    // Kept above the game window without taking ownership of the dialog.
    if (!CacheCleaner->parentWidget()) {
        // Forces the native window into being: before a first show windowHandle() would be null
        // and the dialog would get no transient parent.
        CacheCleaner->winId();
        if (QWindow* dialogWindow = CacheCleaner->windowHandle())
            dialogWindow->setTransientParent(windowHandle());
    }
    CacheCleaner->exec();
}

void TForm2::N4Click(QObject* Sender)
{
    SetWindowMode(0);
}

void TForm2::N5Click(QObject* Sender)
{
    ConfirmExit();
}

void TForm2::N6Click(QObject* Sender)
{
    // Leaving from the tray menu skips the exit question.
    EndGame();
}

void TForm2::N7Click(QObject* Sender)
{
    ShowFromTray();
}

bool TForm2::AskExit(bool yesByDefault)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("提示"), QStringLiteral("正在游戏中，确定退出？"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("ExitQuestion"));
    box.setDefaultButton(yesByDefault ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void TForm2::ConfirmExit()
{
    if (AskExit())
        EndGame();
}

// BeginEnding must come first: it sets m_ending, so the closeEvent raised by close() accepts
// without asking again and leaves FinishEnding to this method.
void TForm2::EndGame()
{
    BeginEnding();
    close();
    FinishEnding();
}

void TForm2::BeginEnding()
{
    m_ending = true;
    WebBrowser1->Stop();
    TrayIcon1->setVisible(false);
}

void TForm2::FinishEnding()
{
    if (isSignalConnected(QMetaMethod::fromSignal(&TForm2::endRequested)))
        emit endRequested();
    else
        QCoreApplication::exit(0);
}

void TForm2::closeEvent(QCloseEvent* event)
{
    if (m_ending) {
        event->accept();
        return;
    }
    // A close request from the window system asks like the close button.
    if (!AskExit()) {
        event->ignore();
        return;
    }
    // The window is already closing here, so the two halves of EndGame run around accept() without
    // another close().
    BeginEnding();
    event->accept();
    FinishEnding();
}
