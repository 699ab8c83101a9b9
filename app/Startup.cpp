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
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTranslator>
#include <QWebEnginePage>

#include <memory>

#include <xcb/xcb.h>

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

// Whether the X display lets OpenGL draw straight to the screen. Without it
// (a virtual display, a remote session) OpenGL is drawn in software and read
// back, so plain images cost less.
bool displayRendersDirectly()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return true;  // Qt reports the display itself
    }
    bool direct = false;
    const xcb_query_extension_cookie_t asked[] = {xcb_query_extension(connection, 4, "DRI3"),
                                                  xcb_query_extension(connection, 4, "DRI2")};
    for (const xcb_query_extension_cookie_t& cookie : asked) {
        if (xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr)) {
            direct = direct || reply->present;
            free(reply);
        }
    }
    xcb_disconnect(connection);
    return direct;
}

// How the windows put the engine's pages on the screen. A choice made in the
// environment (QT_QUICK_BACKEND, QSG_RHI_BACKEND) stands.
void chooseDrawing(const QByteArray& engineFlags)
{
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        return;
    const bool onX = qgetenv("QT_QPA_PLATFORM").startsWith("xcb") ||
                     (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"));
    if (engineDrawsWithoutGpu(engineFlags) || (onX && !displayRendersDirectly()))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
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
    const QByteArray engineFlags = clientEngineFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"));
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", engineFlags);
    chooseDrawing(engineFlags);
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
