#pragma once

#include "controls/PictureControl.h"

#include <QImage>

#include <functional>

class QEnterEvent;
class QMouseEvent;
class QPainter;

// The three-state image button of both windows. It paints itself on its
// parent's surface (no native window) and shows one of three pictures:
// normal at rest and on every repaint, over while hovered and after a
// release, down while the left button is held. A left release inside the
// normal picture's rectangle (both upper bounds inclusive) raises OnClick.
class TGraphicControl1 : public PictureControl {
    Q_OBJECT
public:
    using ClickHandler = std::function<void(QObject* Sender)>;

    explicit TGraphicControl1(QWidget* owner = nullptr);
    ~TGraphicControl1() override;

    // The button's own pictures; the setters copy into them. A null picture
    // is ignored and the previous one stays.
    const QImage& SkinNormal() const { return FSkinNormal; }
    const QImage& SkinOver() const { return FSkinOver; }
    const QImage& SkinDown() const { return FSkinDown; }
    void SetSkinNormal(const QImage& picture);
    void SetSkinOver(const QImage& picture);
    void SetSkinDown(const QImage& picture);

    // Unassigned (empty) at first; a button without a handler still changes
    // pictures.
    ClickHandler OnClick;
    void SetOnClick(ClickHandler handler);

    // Shows picture now, at its own size from the top-left corner, clipped
    // to the button. Inside a paint pass it draws into that pass.
    void drawBmp(const QImage& picture);
    // What a repaint shows: the normal picture.
    void Paint() override;
    // Asks for a repaint after the normal picture changed.
    void GlyphChanged();

    void Button1MouseEnter(QObject* Sender);
    void Button1MouseLeave(QObject* Sender);
    void Button1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void Button1MouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

    // Whether a release at (x, y), relative to the button, lies in the click
    // area: the normal picture's rectangle including its right and bottom
    // edges, so an empty picture leaves only (0, 0).
    static bool InClickArea(const QImage& normal, int x, int y);

protected:
    void drawPicture(const QImage& picture) override { drawBmp(picture); }
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QImage FSkinNormal;
    QImage FSkinOver;
    QImage FSkinDown;
};
