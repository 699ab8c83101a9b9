#include "system/DisplayProbe.h"
#include "system/DisplayScale.h"

#include <xcb/xcb.h>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace velmora::sys {

bool displayRendersDirectly()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // A failed xcb_connect still returns an object that must be disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return true;
    }
    bool direct = false;
    // Both requests leave before either reply is awaited, saving a round trip.
    const xcb_query_extension_cookie_t asked[] = {xcb_query_extension(connection, 4, "DRI3"),
                                                  xcb_query_extension(connection, 4, "DRI2")};
    for (const xcb_query_extension_cookie_t& cookie : asked) {
        if (xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr)) {
            direct = direct || reply->present;
            std::free(reply);
        }
    }
    xcb_disconnect(connection);
    return direct;
}

bool xDisplayWithoutDirectRendering()
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // An empty QT_QPA_PLATFORM counts as unset, so DISPLAY decides.
    const bool onX = (platform && std::strncmp(platform, "xcb", 3) == 0) || (!set("QT_QPA_PLATFORM") && set("DISPLAY"));
    return onX && !displayRendersDirectly();
}

namespace {

// The process on the other end of the session's Wayland socket, or 0.
pid_t waylandCompositor()
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name)
        return 0;
    std::string path = name;
    if (path.front() != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime)
            return 0;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return 0;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    pid_t pid = 0;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0)
        pid = credentials.pid;
    close(fd);
    return pid;
}

// Listening X sockets by inode: /tmp/.X11-unix/X<n>, in the file system or
// the abstract namespace, to the display number.
std::map<std::string, std::string> listeningXSockets()
{
    std::map<std::string, std::string> found;
    std::ifstream table("/proc/net/unix");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, references, protocol, flags, type, state, inode, path;
        if (!(fields >> slot >> references >> protocol >> flags >> type >> state >> inode >> path))
            continue;
        // A listening socket: accepting connections (__SO_ACCEPTCON), not yet connected.
        if (state != "01" || (std::strtoul(flags.c_str(), nullptr, 16) & 0x10000) == 0)
            continue;
        if (path.front() == '@')
            path.erase(0, 1);
        const std::string prefix = "/tmp/.X11-unix/X";
        if (path.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string number = path.substr(prefix.size());
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
            found[inode] = ":" + number;
    }
    return found;
}

std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    DIR* processes = opendir("/proc");
    if (!processes)
        return children;
    while (dirent* entry = readdir(processes)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        std::ifstream status(std::string("/proc/") + entry->d_name + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.compare(0, 5, "PPid:") == 0) {
                if (std::atoi(line.c_str() + 5) == parent)
                    children.push_back(pid);
                break;
            }
        }
    }
    closedir(processes);
    return children;
}

// The display of the first X socket among the process's open files.
std::string xDisplayHeldBy(pid_t pid, const std::map<std::string, std::string>& sockets)
{
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* files = opendir(folder.c_str());
    if (!files)
        return {};
    std::string display;
    while (dirent* entry = readdir(files)) {
        char target[64];
        const ssize_t length = readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        const std::string link(target, static_cast<size_t>(length));
        const std::string prefix = "socket:[";
        if (link.compare(0, prefix.size(), prefix) != 0 || link.back() != ']')
            continue;
        const auto at = sockets.find(link.substr(prefix.size(), link.size() - prefix.size() - 1));
        if (at != sockets.end() && (display.empty() || at->second < display))
            display = at->second;
    }
    closedir(files);
    return display;
}

}  // namespace

std::string waylandCompositorXDisplay()
{
    const pid_t compositor = waylandCompositor();
    if (compositor <= 0)
        return {};
    const std::map<std::string, std::string> sockets = listeningXSockets();
    if (sockets.empty())
        return {};
    // The compositor listens itself where it starts Xwayland on demand; else
    // its Xwayland, one of its children, does.
    std::string display = xDisplayHeldBy(compositor, sockets);
    if (!display.empty())
        return display;
    for (const pid_t child : childrenOf(compositor)) {
        display = xDisplayHeldBy(child, sockets);
        if (!display.empty())
            return display;
    }
    return {};
}

bool xDisplayComposites()
{
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    bool owned = false;
    if (xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr)) {
        if (atom->atom != XCB_NONE) {
            if (xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
                    connection, xcb_get_selection_owner(connection, atom->atom), nullptr)) {
                owned = owner->owner != XCB_NONE;
                std::free(owner);
            }
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return owned;
}

}  // namespace velmora::sys

namespace velmora::sys {
namespace {

std::optional<std::string> environment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

xcb_atom_t atom(xcb_connection_t* connection, const std::string& name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

std::string property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name)
{
    std::string value;
    if (name == XCB_ATOM_NONE || window == XCB_WINDOW_NONE)
        return value;
    // Both properties are small; a megabyte is far more than either holds.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 18), nullptr);
    if (reply && reply->format == 8)
        value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return value;
}

}  // namespace

ScaleSources readScaleSources()
{
    ScaleSources sources;
    sources.qtScaleFactor = environment("QT_SCALE_FACTOR");
    sources.gdkScale = environment("GDK_SCALE");
    if (!environment("DISPLAY"))
        return sources;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return sources;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (screens.rem) {
        const xcb_window_t root = screens.data->root;
        sources.resourceDpi = resourceDpi(property(connection, root, XCB_ATOM_RESOURCE_MANAGER));
        const xcb_atom_t selection = atom(connection, "_XSETTINGS_S" + std::to_string(screenNumber));
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
        if (owner && owner->owner != XCB_WINDOW_NONE) {
            const std::string settings = property(connection, owner->owner, atom(connection, "_XSETTINGS_SETTINGS"));
            sources.xsettingsWindowScale = xsettingsInteger(settings, "Gdk/WindowScalingFactor");
            sources.xsettingsDpi = xsettingsInteger(settings, "Xft/DPI");
        }
        std::free(owner);
    }
    xcb_disconnect(connection);
    return sources;
}

}  // namespace velmora::sys
