#include "app/Startup.h"

#include "app/WindowSystem.h"
#include "browser/WebBrowser.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace velmora {
namespace {

// The system's own dialogs (the exit question's buttons) speak the system's
// language, and the forms get the face they were designed in: Wine's fonts
// carry one with Tahoma's metrics where the system has no Tahoma.
void installLanguageAndFonts()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    auto* translator = new QTranslator(qApp);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
        return;
    for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
        if (QFileInfo::exists(QString::fromLatin1(file)))
            QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    }
}

}  // namespace

bool prepareEnvironment()
{
    // The forms are laid out in unscaled pixels.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (!chooseWindowSystem())
        return false;
    WebBrowser::chooseDrawing();
    return true;
}

void prepareApplication()
{
    installLanguageAndFonts();
}

}  // namespace velmora
