/*
 * Loads the launcher's pictures and builds the widgets that show them. Decoding comes first and
 * fills a plain struct of images, which the button factory then reads by resource path. Panels and
 * buttons are created under the parent passed in, which owns and deletes them.
 */
#include "launcher/LauncherSkin.h"

#include "controls/MyImage.h"
#include "resources/Pictures.h"

#include <QFrame>
#include <QPalette>

namespace velmora::launcher {

LauncherPictures decodeLauncherPictures()
{
    namespace pic = velmora::pictures;
    LauncherPictures out;
    // The background keeps its hard edges when stretched.
    out.background = QImage(QString::fromLatin1(pic::kBackground))
                         .convertToFormat(QImage::Format_ARGB32)
                         .scaled(kClientWidth, kClientHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The path is also the key in the table, so a picture left out of this list comes back from
    // skin() as a null image.
    for (const char* path : {pic::kCloseNormal, pic::kCloseOver, pic::kCloseDown, pic::kSiteNormal, pic::kSiteOver,
                             pic::kSiteDown, pic::kTopUpNormal, pic::kTopUpOver, pic::kTopUpDown, pic::kServiceNormal,
                             pic::kServiceOver, pic::kServiceDown, pic::kForumNormal, pic::kForumOver, pic::kForumDown})
        out.skins.insert(QString::fromLatin1(path), QImage(QString::fromLatin1(path)));
    return out;
}

QFrame* makePanel(QWidget* parent, const QRect& place, const QColor& colour)
{
    auto* panel = new QFrame(parent);
    panel->setFrameShape(QFrame::NoFrame);
    panel->setGeometry(place);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colour);
    panel->setPalette(palette);
    panel->setAttribute(Qt::WA_NoMousePropagation);
    return panel;
}

TGraphicControl1* makeSkinButton(QWidget* panel, const QSize& size, const LauncherPictures& pictures,
                                 const char* normal, const char* over, const char* down)
{
    auto* button = new TGraphicControl1(panel);
    // The button starts at the panel's own origin, so a size equal to the panel's covers it
    // completely.
    button->setGeometry(QRect(QPoint(0, 0), size));
    button->SetSkinNormal(pictures.skin(normal));
    button->SetSkinOver(pictures.skin(over));
    button->SetSkinDown(pictures.skin(down));
    return button;
}

}  // namespace velmora::launcher
