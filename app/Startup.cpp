#include "app/Startup.h"

#include "app/Forms.h"
#include "browser/BrowserProfile.h"
#include "browser/HandlerGuard.h"
#include "browser/WebBrowser.h"
#include "cachecleaner/CleanCache.h"
#include "game/GameForm.h"
#include "launcher/EnterForm.h"

#include <QApplication>
#include <QMessageBox>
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

}  // namespace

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
}

void createWindows()
{
    QApplication::setQuitOnLastWindowClosed(false);
    g_ending = false;
    setExceptionReporter(showException);

    Form1 = new TForm1();
    Form1->EndProgram = endProgram;
    Form3 = new TForm3();
    Form2 = new TForm2();
    Form2->EndProcess = endProgram;
    Form2->CacheCleaner = Form3;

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
