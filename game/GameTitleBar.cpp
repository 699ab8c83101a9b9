// The game window's title bar and its 2-pixel frame: painting, moving, sizing.
#include "game/GameForm.h"

#include "game/GameRules.h"

#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QPainter>

using namespace velmora;
using namespace velmora::game;

// Handles Panel1's events on the form's behalf: true ends an event here, false lets the panel
// handle it as well. Events of other watched objects go to the base class.
bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Panel1)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint:
        // The panel has already filled itself maroon; the texture goes over it.
        PaintTitleBar();
        // Passing the event on would run the panel's own paint handler on top of the texture.
        return true;
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        Panel1MouseDown(Panel1, e->button(), e->modifiers(), p.x(), p.y());
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton)
            Panel1DblClick(Panel1);
        return true;
    }
    // Global points are needed because panel coordinates shift while the window moves. The answer
    // of m_drag decides whether the panel still gets the event.
    case QEvent::MouseMove: return m_drag.move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    case QEvent::MouseButtonRelease: return m_drag.release();
    case QEvent::FocusIn: Panel1Enter(Panel1); return false;
    default: return false;
    }
}

void TForm2::PaintTitleBar()
{
    // Recorded even when there is no texture to draw. The millisecond count is cut to 32 bits, so
    // it wraps after about 49.7 days.
    LastTitlePaintTick = static_cast<quint32>(QDeadlineTimer::current().deadline());
    if (m_titleTexture.isNull())
        return;
    QPainter painter(Panel1);
    // A texture brush starts at the panel's origin, so each piece shows the
    // texture from its own left edge.
    const QBrush brush(m_titleTexture);
    for (const TitleTile& t : TitleBarTiles(m_titleTexture.width(), Panel1->width()))
        painter.fillRect(QRect(t.left, t.top, t.right - t.left, t.bottom - t.top), brush);
}

void TForm2::Panel1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)
{
    // FrameHitTest is not asked here, so its rule that a window filling the work area has no
    // caption is repeated.
    if (FillsWorkArea || Button != Qt::LeftButton)
        return;
    m_drag.press(FrameHit::Caption, Panel1->mapToGlobal(QPoint(X, Y)));
}

void TForm2::Panel1DblClick(QObject* Sender)
{
    SetWindowMode(2);
}

void TForm2::Panel1Enter(QObject* Sender)
{
    FitBrowser();
}

FrameHit TForm2::frameHitAt(QPoint globalPos) const
{
    // For a top-level window this rectangle is in screen coordinates, the same as globalPos.
    const QRect r = frameGeometry();
    return FrameHitTest(globalPos.x(), globalPos.y(), r.x(), r.y(), r.width(), r.height(), FillsWorkArea);
}

void TForm2::mousePressEvent(QMouseEvent* event)
{
    // Only the 2-pixel frame is the window's own surface.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QPoint g = event->globalPosition().toPoint();
    if (!m_drag.press(frameHitAt(g), g))
        return QWidget::mousePressEvent(event);
    event->accept();
}

void TForm2::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint g = event->globalPosition().toPoint();
    // The cursor is chosen only while no drag takes the move, so its shape does not change as the
    // pointer crosses other frame parts mid-drag.
    if (!m_drag.move(g))
        setCursor(cursorOf(frameHitAt(g)));
}

void TForm2::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_drag.release())
        QWidget::mouseReleaseEvent(event);
}
