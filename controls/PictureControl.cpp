/*
 * Runs an immediate draw through the ordinary paint event: repaint() is synchronous, so the flag
 * and the picture need to last only until it returns.
 */
#include "controls/PictureControl.h"

#include <QPainter>

void PictureControl::drawNow(const QImage& picture)
{
    FImmediate = picture;
    FDrawingNow = true;
    repaint();
    FDrawingNow = false;
    FImmediate = QImage();
}

void PictureControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    FPainter = &painter;
    if (FDrawingNow)
        drawPicture(FImmediate);
    else
        Paint();
    FPainter = nullptr;
}
