#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace velmora {

// Files pages hand over as downloads (an attachment, a link with a download
// attribute, a blob: address). None reaches the desktop without the player:
// the window whose page asked puts a Yes/No question naming the file, one
// question at a time (downloads asked for meanwhile are refused and counted).
// Until the answer the engine holds the file back; agreed ones are written
// out of the player's sight first, then saved in the desktop's download
// folder under a name no file there has (DownloadFiles), and the window says
// where, or why they were not saved.
namespace Downloads {

// Asks about a file the page shown in browser hands over. False: refused at
// once (the page is not on screen, or a question is open already). Else
// answered gets, once the player has answered, the file to write the
// download to until it is saved; empty when it is not to be written.
bool ask(QWidget* browser, const QString& name, std::function<void(const QString& waitingFile)> answered);

// How many downloads were refused because a question was open (tests, the log).
int refusedWhileAsking();

}  // namespace Downloads

}  // namespace velmora
