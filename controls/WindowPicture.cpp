#include "controls/WindowPicture.h"

#include <QBackingStore>
#include <QImage>
#include <QRegion>
#include <QWidget>

namespace velmora {

std::future<void> touchWindowPicture(QWidget* window)
{
    if (!window->isWindow() || window->size().isEmpty())
        return std::async(std::launch::deferred, [] {});
    window->winId();
    QBackingStore* store = window->backingStore();
    if (!store)
        return std::async(std::launch::deferred, [] {});
    store->resize(window->size());
    // An empty paint: it makes the memory reachable and draws nothing.
    store->beginPaint(QRegion());
    const auto* picture = dynamic_cast<const QImage*>(store->paintDevice());
    // Its contents are undefined until the first paint, which covers it all.
    uchar* bytes = picture ? const_cast<uchar*>(picture->constBits()) : nullptr;
    const qsizetype size = picture ? picture->sizeInBytes() : 0;
    store->endPaint();
    if (!bytes)
        return std::async(std::launch::deferred, [] {});
    return std::async(std::launch::async, [bytes, size] {
        // Writing one byte of each page makes the system supply it, writable.
        for (qsizetype at = 0; at < size; at += 4096)
            static_cast<volatile uchar*>(bytes)[at] = 0;
    });
}

}  // namespace velmora
