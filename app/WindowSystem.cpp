#include "app/WindowSystem.h"

#include "system/DisplayProbe.h"
#include "system/WindowKind.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <cstdio>
#include <string>

namespace velmora {
namespace {

// Neither toolkit was asked to open a display: no crash code, no core.
constexpr int kNoDisplayExitCode = 3;

bool set(const char* name)
{
    return !qEnvironmentVariableIsEmpty(name);
}

class ShowWatch : public QObject {
public:
    explicit ShowWatch(QWidget* window) : QObject(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Sent before the window is mapped, where its kind is read; the
        // toolkit may have written its own kinds again since the last time.
        if (event->type() == QEvent::Show && watched == parent()) {
#ifndef Q_OS_WIN
            if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
                sys::listFloatingKindLast(x11->connection(), static_cast<QWidget*>(watched)->winId());
#endif
        }
        return false;
    }
};

}  // namespace

bool chooseWindowSystem()
{
#ifdef Q_OS_WIN
    return true;
#else
    // A choice of the player's (or a test's) stands.
    if (set("QT_QPA_PLATFORM"))
        return true;
    if (!set("WAYLAND_DISPLAY"))
        return set("DISPLAY");
    // The page is an X window embedded in Qt's, and the windows place and
    // shape themselves, which Wayland does not allow: XWayland it is.
    if (!set("DISPLAY")) {
        const std::string offered = sys::waylandCompositorXDisplay();
        if (offered.empty())
            return false;
        qputenv("DISPLAY", offered.c_str());
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
#endif
}

int explainMissingDisplay(char* program)
{
    std::fputs(set("WAYLAND_DISPLAY")
                   ? "velmora: cannot start: this Wayland session offers no X display (XWayland). The game's pages "
                     "need X11: install Xwayland (Debian's package xwayland), let the desktop start it, and start "
                     "the client again.\n"
                   : "velmora: cannot start: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set).\n",
               stderr);
    const QString plugin =
        QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqwayland-generic.so");
    if (set("WAYLAND_DISPLAY") && QFileInfo::exists(plugin)) {
        // Only Qt's own window, natively on Wayland: nothing of the engine's.
        qputenv("QT_QPA_PLATFORM", "wayland");
        int argc = 1;
        char* args[] = {program, nullptr};
        QApplication app(argc, args);
        QMessageBox box(QMessageBox::Critical, QStringLiteral("提示"),
                        QStringLiteral("游戏客户端无法启动：当前的 Wayland 桌面没有提供 X11 显示（XWayland），"
                                       "而游戏页面需要它。\n\n请安装 Xwayland（Debian 软件包 xwayland），"
                                       "在桌面设置中允许使用它，然后重新启动客户端。"),
                        QMessageBox::Ok);
        box.setObjectName(QStringLiteral("NoDisplay"));
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
        box.exec();
    }
    return kNoDisplayExitCode;
}

void floatUnderTilingWindowManagers(QWidget* window)
{
    if (!window->isWindow() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    window->installEventFilter(new ShowWatch(window));
}

}  // namespace velmora
