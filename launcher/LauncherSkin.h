#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>

class QFrame;
class QWidget;
class TGraphicControl1;

// The launcher's skin: its pictures, the coloured panels that hold its
// buttons, and the buttons themselves.
namespace velmora::launcher {

inline constexpr int kClientWidth = 1134;
inline constexpr int kClientHeight = 691;

struct LauncherPictures {
    QImage background;  // stretched to the window; its transparent pixels are the window's holes
    QHash<QString, QImage> skins;

    QImage skin(const char* path) const { return skins.value(QString::fromLatin1(path)); }
};

// Decodes every picture of the launcher; safe to run away from the main thread.
LauncherPictures decodeLauncherPictures();

// A borderless panel of one colour. Presses on it stay with it: only the
// skin moves the window.
QFrame* makePanel(QWidget* parent, const QRect& place, const QColor& colour);

// A three-state button filling a panel, with the pictures of its states.
TGraphicControl1* makeSkinButton(QWidget* panel, const QSize& size, const LauncherPictures& pictures,
                                 const char* normal, const char* over, const char* down);

}  // namespace velmora::launcher
