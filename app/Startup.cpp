#include "app/Startup.h"

#include "app/WindowSystem.h"
#include "browser/WebBrowser.h"
#include "system/DisplayScale.h"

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

// What this run put into the environment for Qt alone, taken out again once
// Qt has read it: programs the client starts scale by their own lights.
QList<QByteArray>& settingsForQt()
{
    static QList<QByteArray> names;
    return names;
}

void setForQt(const char* name, const QByteArray& value)
{
    qputenv(name, value);
    settingsForQt().append(name);
}

// The forms are laid out in their own pixels and the whole window is drawn at
// the desktop's scale, decided here once for Qt and GTK alike: left to
// themselves the two read different settings and disagree, and the page is
// drawn at the wrong size in its place.
void chooseScale()
{
    const sys::DisplayScale scale = sys::decideDisplayScale(sys::readScaleSources());
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");  // nothing of Qt's own reading of the screen
    if (!scale.playerQt && scale.qt != 1)
        setForQt("QT_SCALE_FACTOR", QByteArray::number(scale.qt));
    // Text is scaled with the windows, not again by the desktop's DPI.
    if (scale.qt != 1 && qEnvironmentVariableIsEmpty("QT_FONT_DPI"))
        setForQt("QT_FONT_DPI", "96");
    WebBrowser::chooseWindowScale(scale.gtk);
}

}  // namespace

bool prepareEnvironment()
{
    // The display first: the desktop's scale is read from it.
    if (!chooseWindowSystem())
        return false;
    chooseScale();
    WebBrowser::chooseDrawing();
    return true;
}

void prepareApplication()
{
    for (const QByteArray& name : std::as_const(settingsForQt()))
        qunsetenv(name.constData());
    settingsForQt().clear();
    installLanguageAndFonts();
}

}  // namespace velmora
