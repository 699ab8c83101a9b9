#include "app/Startup.h"

#include "app/Forms.h"
#include "browser/BrowserProfile.h"
#include "browser/EngineFlags.h"
#include "browser/HandlerGuard.h"
#include "browser/WebBrowser.h"
#include "cachecleaner/CleanCache.h"
#include "game/GameForm.h"
#include "launcher/EnterForm.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <QWebEnginePage>

#include <memory>

TForm2* Form2 = nullptr;

namespace velmora {
namespace {

bool g_ending = false;

// Every ending returns through the event loop with exit code 0.
void endProgram()
{
    g_ending = true;
    QCoreApplication::exit(0);
}

void showException(std::exception_ptr error)
{
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        // Anything else is shown like an exception without a message.
    }
    if (g_ending)
        return;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Velmora"), message, QMessageBox::Ok);
    box.exec();
}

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

void endBySystem()
{
    if (!g_ending) {
        if (Form2)
            Form2->WebBrowser1->Stop();
        if (Form1)
            Form1->WebBrowser1->Stop();
    }
    // Asked again, it also ends any loop started since (a page's dialog).
    endProgram();
}

void prepareEnvironment()
{
    // The forms are laid out in unscaled pixels.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // The launcher places and shapes its windows itself, which Wayland does
    // not allow: run through XWayland there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", clientEngineFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
    WebBrowser::registerSchemes();
}

void createWindows()
{
    QApplication::setQuitOnLastWindowClosed(false);
    g_ending = false;
    setExceptionReporter(showException);
    installLanguageAndFonts();

    Form1 = new TForm1();
    Form1->EndProgram = endProgram;
    Form3 = new TForm3();
    Form2 = new TForm2();
    Form2->EndProcess = endProgram;
    Form2->CacheCleaner = Form3;
    Form2->NewWindowRequested = [](const QString& url) {
        if (Form1)
            Form1->openNewWindow(url);
    };

    // The game window's page process starts once the login page has loaded:
    // not during start-up, where it would slow the login page down, and not
    // at the hand-off, where the player would wait for it.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(Form1->WebBrowser1->page(), &QWebEnginePage::loadFinished, Form2, [once](bool) {
        if (Form1->WebBrowser1->LocationURL() == QLatin1String("about:blank"))
            return;
        QObject::disconnect(*once);
        QMetaObject::invokeMethod(Form2, [] { Form2->PreparePage(); }, Qt::QueuedConnection);
    });
}

void destroyWindows(bool releaseProfile)
{
    g_ending = true;
    delete Form2;
    Form2 = nullptr;
    delete Form3;
    Form3 = nullptr;
    delete Form1;
    Form1 = nullptr;
    if (releaseProfile)
        BrowserProfile::release();
}

}  // namespace velmora
