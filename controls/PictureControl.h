#pragma once

#include <QImage>
#include <QWidget>

class QPainter;

// A windowless control that shows one picture at a time, drawn either in
// its own paint pass or at once: mouse handlers show their picture without
// waiting for the event loop.
class PictureControl : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    // The painter of the paint pass under way, or null outside one.
    QPainter* paintPass() const { return FPainter; }
    // Outside a paint pass: repaints now, and that pass draws picture.
    void drawNow(const QImage& picture);
    // Draws picture, in a paint pass or at once; what the control shows.
    virtual void drawPicture(const QImage& picture) = 0;
    // What an ordinary repaint shows.
    virtual void Paint() = 0;
    void paintEvent(QPaintEvent* event) override;

private:
    QPainter* FPainter = nullptr;
    // The picture an immediate draw asked for; only the paint pass that
    // draw triggers shows it, every other pass shows what Paint shows.
    QImage FImmediate;
    bool FDrawingNow = false;
};
