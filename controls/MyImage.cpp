#include "controls/MyImage.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

namespace {
// The pixel a (possibly fractional) mouse position falls in.
QPoint pixelOf(const QPointF& pos)
{
    return QPoint(qFloor(pos.x()), qFloor(pos.y()));
}
}  // namespace

TGraphicControl1::TGraphicControl1(QWidget* owner) : PictureControl(owner)
{
    // Presses must not reach the window below: a press on a title-bar button
    // would otherwise start dragging the window.
    setAttribute(Qt::WA_NoMousePropagation);
    setGeometry(0, 0, 50, 50);
}

TGraphicControl1::~TGraphicControl1() = default;

void TGraphicControl1::SetSkinNormal(const QImage& picture)
{
    if (picture.isNull())
        return;
    FSkinNormal = picture;
    GlyphChanged();
}

void TGraphicControl1::SetSkinOver(const QImage& picture)
{
    if (!picture.isNull())
        FSkinOver = picture;
}

void TGraphicControl1::SetSkinDown(const QImage& picture)
{
    if (!picture.isNull())
        FSkinDown = picture;
}

void TGraphicControl1::SetOnClick(ClickHandler handler)
{
    OnClick = std::move(handler);
}

void TGraphicControl1::drawBmp(const QImage& picture)
{
    if (paintPass()) {
        if (picture.isNull())
            return;
        // The skins are plain bitmaps: copy them opaque whatever their format.
        if (picture.hasAlphaChannel())
            paintPass()->drawImage(0, 0, picture.convertToFormat(QImage::Format_RGB32));
        else
            paintPass()->drawImage(0, 0, picture);
        return;
    }
    // Outside a paint pass: draw now, synchronously, so hover and press
    // pictures do not wait for the event loop.
    drawNow(picture);
}

void TGraphicControl1::Paint()
{
    drawBmp(FSkinNormal);
}

void TGraphicControl1::GlyphChanged()
{
    update();
}

void TGraphicControl1::Button1MouseEnter(QObject*)
{
    drawBmp(FSkinOver);
}

void TGraphicControl1::Button1MouseLeave(QObject*)
{
    drawBmp(FSkinNormal);
}

void TGraphicControl1::Button1MouseDown(QObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int, int)
{
    if (Button == Qt::LeftButton)
        drawBmp(FSkinDown);
}

void TGraphicControl1::Button1MouseUp(QObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y)
{
    drawBmp(FSkinOver);
    if (Button == Qt::LeftButton && OnClick && InClickArea(FSkinNormal, X, Y))
        OnClick(this);
}

bool TGraphicControl1::InClickArea(const QImage& normal, int x, int y)
{
    return x >= 0 && y >= 0 && x <= normal.width() && y <= normal.height();
}

void TGraphicControl1::enterEvent(QEnterEvent* event)
{
    Button1MouseEnter(this);
    event->accept();
}

void TGraphicControl1::leaveEvent(QEvent* event)
{
    Button1MouseLeave(this);
    event->accept();
}

void TGraphicControl1::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = pixelOf(event->position());
    Button1MouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
    event->accept();
}

void TGraphicControl1::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = pixelOf(event->position());
    Button1MouseUp(this, event->button(), event->modifiers(), p.x(), p.y());
    event->accept();
}

void TGraphicControl1::mouseMoveEvent(QMouseEvent* event)
{
    // Held-button moves belong to the button, not to a dragging parent.
    event->accept();
}
