#pragma once

#include "controls/FrameHit.h"

#include <QPoint>
#include <QRect>

class QWidget;

namespace velmora {

// Moving and resizing a borderless window from a press on its own surface:
// the window system's interactive move or resize where it offers one, the
// window's own geometry changes where it does not (no window manager).
class FramelessDrag {
public:
    explicit FramelessDrag(QWidget* window) : m_window(window) {}

    // A left press at globalPos on the part hit. False for Nowhere.
    bool press(FrameHit hit, QPoint globalPos);
    // The pointer moved; true while the window follows it by hand.
    bool move(QPoint globalPos);
    // The button was released; true when it ended a drag by hand.
    bool release();
    // Whether the window itself drives a move or resize now.
    bool active() const { return m_hit != FrameHit::Nowhere; }

private:
    QWidget* m_window;
    FrameHit m_hit = FrameHit::Nowhere;
    QPoint m_start;
    QRect m_geometry;
};

// The cursor that shows what a press on that part would do.
Qt::CursorShape cursorOf(FrameHit hit);

}  // namespace velmora
