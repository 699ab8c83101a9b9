#pragma once

#include <QString>

class QMessageBox;
class QWidget;

namespace velmora {

// What downloads do with the files and the player: where a
// download waits and lands, the question, and the saving under a free name.

// The desktop's download folder (XDG user dirs), made when missing; empty
// when there is none the client may write to.
QString downloadFolder();

// Where a download waits for the player's answer: the client's own cache,
// out of the player's sight, never the download folder. Empty when it cannot be made.
QString waitingFolder();

// The Yes/No question naming the file, modal to nothing (the window's buttons,
// hot keys and exit question keep working), No by default; shown already.
QMessageBox* askToDownload(QWidget* browser, const QString& name);

// Moves a finished download from where it waited into the download folder,
// under a name no file there has now, and tells the player where it is or
// why it is not saved.
void saveDownload(QWidget* browser, const QString& waiting, const QString& suggested, const QString& name);

// Shown instead of the question when the window already has one open.
QString refusedWhileAskingNotice(const QString& name);

}  // namespace velmora
