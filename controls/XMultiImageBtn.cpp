/*
 * Shows one picture per mouse state and keeps it in FPicture, which ordinary repaints draw again.
 * Mouse events go through the handler methods, which pick the state's picture and repaint at once;
 * the setters also select theirs but only schedule a repaint. Drawing ends in Compose, which
 * builds the whole client area.
 */
#include "controls/XMultiImageBtn.h"

#include <QDebug>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

namespace {
// Size a picture control has until a form sizes it.
constexpr int kDefaultSize = 105;
}  // namespace

XMultiImageBtn::XMultiImageBtn(QWidget* owner) : PictureControl(owner)
{
    setAttribute(Qt::WA_NoMousePropagation);
    // drawBMP covers the whole client area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(kDefaultSize, kDefaultSize);
}

XMultiImageBtn::~XMultiImageBtn() = default;

// The setter called last decides the picture shown until the next mouse event, so a form that
// wants the normal one at rest sets it last.
void XMultiImageBtn::ShowSkin(const QImage& skin)
{
    FPicture = skin;
    GlyphChanged();
}

void XMultiImageBtn::SetNormalPic(const QImage& picture)
{
    if (picture.isNull())
        return;
    FSkinNormal = picture;
    ShowSkin(FSkinNormal);
}

void XMultiImageBtn::SetOverPic(const QImage& picture)
{
    if (picture.isNull())
        return;
    FSkinOver = picture;
    ShowSkin(FSkinOver);
}

void XMultiImageBtn::SetDownPic(const QImage& picture)
{
    if (picture.isNull())
        return;
    FSkinDown2 = picture;
    ShowSkin(FSkinDown2);
}

QImage XMultiImageBtn::Compose(const QImage& picture, const QSize& size, const QColor& buttonFace)
{
    QImage canvas(size, QImage::Format_RGB32);
    // Filled before the null check because the widget is marked opaque: Qt erases nothing beneath
    // it, so even an empty picture needs a full canvas.
    canvas.fill(buttonFace);
    if (picture.isNull() || picture.width() == 0 || picture.height() == 0)
        return canvas;
    QImage keyed = picture.convertToFormat(QImage::Format_RGB32);
    // One exact colour, matched everywhere: with a white bottom-left pixel, white inside the
    // drawing turns to button face too, while 0xfefefe stays.
    const QRgb transparent = keyed.pixel(0, keyed.height() - 1);
    const QRgb face = buttonFace.rgb();
    for (int y = 0; y < keyed.height(); ++y) {
        // scanLine detaches keyed from data it may share with picture, so the caller's skin keeps
        // its colours.
        auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            if (line[x] == transparent)
                line[x] = face;
        }
    }
    QPainter painter(&canvas);
    painter.drawImage(0, 0, keyed);
    return canvas;
}

void XMultiImageBtn::drawBMP(const QImage& picture)
{
    // drawNow comes back here through paintEvent and drawPicture, then with a painter, which ends
    // the recursion.
    if (paintPass()) {
        paintPass()->drawImage(0, 0, Compose(picture, size(), palette().color(QPalette::Button)));
        return;
    }
    // Mouse handlers show their picture now rather than at the next repaint.
    drawNow(picture);
}

void XMultiImageBtn::Paint()
{
    drawBMP(FPicture);
}

void XMultiImageBtn::GlyphChanged()
{
    update();
}

void XMultiImageBtn::OnMouseOverHandle(QObject*)
{
    FPicture = FSkinOver;
    drawBMP(FPicture);
    qDebug().noquote() << "dodoodododod";
}

void XMultiImageBtn::OnMouseOutHandle(QObject*)
{
    FPicture = FSkinNormal;
    drawBMP(FPicture);
}

void XMultiImageBtn::OnMouseDownHandle(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    FPicture = FSkinDown2;
    repaint();
}

void XMultiImageBtn::OnMouseUpHandle(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    FPicture = FSkinOver;
    repaint();
}

void XMultiImageBtn::enterEvent(QEnterEvent* event)
{
    OnMouseOverHandle(this);
    event->accept();
}

void XMultiImageBtn::leaveEvent(QEvent* event)
{
    OnMouseOutHandle(this);
    event->accept();
}

void XMultiImageBtn::mousePressEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    if (event->button() == Qt::LeftButton)
        FClicked = true;
    OnMouseDownHandle(this, event->button(), event->modifiers(), qFloor(p.x()), qFloor(p.y()));
    event->accept();
}

void XMultiImageBtn::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    const QPoint at(qFloor(p.x()), qFloor(p.y()));
    // A click needs a left press that began here; a release outside clears the flag without one.
    // OnClick runs before OnMouseUpHandle switches to the over picture.
    if (event->button() == Qt::LeftButton && FClicked) {
        FClicked = false;
        if (rect().contains(at) && OnClick)
            OnClick(this);
    }
    OnMouseUpHandle(this, event->button(), event->modifiers(), at.x(), at.y());
    event->accept();
}
