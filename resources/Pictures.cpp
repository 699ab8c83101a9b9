/*
 * Builds the application icon from four separately drawn files, registering each with its pixel
 * size so that QIcon can choose between them.
 */
#include "resources/Pictures.h"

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

}  // namespace velmora::pictures
