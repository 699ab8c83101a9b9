/*
 * Starts a borderless window's move or resize on a press and carries it out by hand when the
 * window system declines. Only that fallback records the grabbed part, the pointer and the
 * geometry; move then works from these until release clears the part.
 */
#include "controls/FramelessDrag.h"

#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace velmora {

bool FramelessDrag::press(FrameHit hit, QPoint globalPos)
{
    if (hit == FrameHit::Nowhere)
        return false;
    // The handle is null until the native window exists; the drag is then done by hand.
    if (QWindow* window = m_window->windowHandle()) {
        const bool systemTookIt = hit == FrameHit::Caption ? window->startSystemMove()
                                                           : window->startSystemResize(edgesOf(hit));
        if (systemTookIt)
            return true;
    }
    m_hit = hit;
    m_start = globalPos;
    m_geometry = m_window->geometry();
    return true;
}

bool FramelessDrag::move(QPoint globalPos)
{
    if (!active())
        return false;
    // Measured from the press, not from the last move, so a pointer that overshoots the minimum
    // size and comes back meets the edge where it left it.
    const QPoint d = globalPos - m_start;
    const QRect& r = m_geometry;
    if (m_hit == FrameHit::Caption) {
        m_window->move(r.topLeft() + d);
        return true;
    }
    const Qt::Edges edges = edgesOf(m_hit);
    const int minWidth = std::max(1, m_window->minimumWidth());
    const int minHeight = std::max(1, m_window->minimumHeight());
    int left = r.left();
    int top = r.top();
    // One past the last pixel, unlike QRect::right(). With left 100, width 300 and minimum 200,
    // dragging the left edge by 150 gives min(250, 400 - 200) = 200, so the width stops at 200.
    int right = r.left() + r.width();
    int bottom = r.top() + r.height();
    // The opposite edge stays put; the grabbed one stops at the minimum size.
    if (edges & Qt::LeftEdge)
        left = std::min(left + d.x(), right - minWidth);
    if (edges & Qt::RightEdge)
        right = std::max(right + d.x(), left + minWidth);
    if (edges & Qt::TopEdge)
        top = std::min(top + d.y(), bottom - minHeight);
    if (edges & Qt::BottomEdge)
        bottom = std::max(bottom + d.y(), top + minHeight);
    m_window->setGeometry(left, top, right - left, bottom - top);
    return true;
}

bool FramelessDrag::release()
{
    const bool was = active();
    m_hit = FrameHit::Nowhere;
    return was;
}

Qt::CursorShape cursorOf(FrameHit hit)
{
    switch (hit) {
    case FrameHit::Left:
    case FrameHit::Right: return Qt::SizeHorCursor;
    case FrameHit::Top:
    case FrameHit::Bottom: return Qt::SizeVerCursor;
    case FrameHit::TopLeft:
    case FrameHit::BottomRight: return Qt::SizeFDiagCursor;
    case FrameHit::TopRight:
    case FrameHit::BottomLeft: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
    }
}

}  // namespace velmora
