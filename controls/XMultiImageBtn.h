#pragma once

#include "controls/PictureControl.h"

#include <QImage>

#include <functional>

class QEnterEvent;
class QMouseEvent;
class QPainter;

// A second three-picture button, for forms that want one: it shows the
// picture of its current state (also on a repaint), on a button-face
// background with the picture's bottom-left colour made transparent. Every
// mouse button shows the down picture; it has no click logic of its own.
class XMultiImageBtn : public PictureControl {
    Q_OBJECT
public:
    explicit XMultiImageBtn(QWidget* owner = nullptr);
    ~XMultiImageBtn() override;

    const QImage& SkinNormal() const { return FSkinNormal; }
    const QImage& SkinOver() const { return FSkinOver; }
    const QImage& SkinDown2() const { return FSkinDown2; }
    // Copy the picture into the button's own and show it. A null picture is
    // ignored.
    void SetNormalPic(const QImage& picture);
    void SetOverPic(const QImage& picture);
    void SetDownPic(const QImage& picture);

    // The control's ordinary click: a left press then a left release inside
    // the control.
    std::function<void(QObject* Sender)> OnClick;

    // The picture shown now (a copy of the current state's picture).
    const QImage& Picture() const { return FPicture; }

    // Composes the control's client area (button face, then the picture with
    // its transparent colour replaced by button face) and shows it now.
    void drawBMP(const QImage& picture);
    void Paint() override;
    void GlyphChanged();

    void OnMouseOverHandle(QObject* Sender);
    void OnMouseOutHandle(QObject* Sender);
    void OnMouseDownHandle(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void OnMouseUpHandle(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

    // The composition drawBMP shows, for a control of the given size.
    static QImage Compose(const QImage& picture, const QSize& size, const QColor& buttonFace);

protected:
    void drawPicture(const QImage& picture) override { drawBMP(picture); }
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ShowSkin(const QImage& skin);

    bool FClicked = false;

    QImage FSkinNormal;
    QImage FSkinOver;
    QImage FSkinDown2;
    QImage FPicture;
};
