#pragma once

#include <QString>

class QWidget;

namespace velmora {

// A short line over the bottom of a window's page that goes away by itself:
// news for the player that needs no answer and blocks nothing. A newer
// notice replaces the one shown.
void showPageNotice(QWidget* browser, const QString& text);

}  // namespace velmora
