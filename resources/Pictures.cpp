#include "resources/Pictures.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace velmora::pictures {

QIcon appIcon()
{
    const struct {
        const char* path;
        int size;
    } sizes[] = {{kAppIcon16, 16}, {kAppIcon32, 32}, {kAppIcon48, 48}, {kAppIcon, 256}};
    QIcon icon;
    for (const auto& entry : sizes)
        icon.addFile(QString::fromLatin1(entry.path), QSize(entry.size, entry.size));
    return icon;
}

QPixmap forScreen(const QImage& picture, const char* path, qreal scale)
{
    if (scale > 1) {
        QString sharper = QString::fromLatin1(path);
        sharper.insert(sharper.lastIndexOf(QLatin1Char('.')), QLatin1String("@2x"));
        QImage drawn(sharper);
        if (!drawn.isNull()) {
            drawn.setDevicePixelRatio(1);  // its name made it 2: painted here pixel for pixel
            // Stretched as picture was (a picture keeps its hard edges), and
            // over picture itself magnified: a window shaped by picture shows
            // no see-through pixel along its edges.
            const QSize target = picture.size() * 2;
            QImage shown = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                               .scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            QPainter(&shown).drawImage(0, 0, drawn.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation));
            QPixmap pixmap = QPixmap::fromImage(shown);
            pixmap.setDevicePixelRatio(2);
            return pixmap;
        }
    }
    return QPixmap::fromImage(picture);
}

}  // namespace velmora::pictures
