#include "system/DisplayProbe.h"
#include "system/DisplayScale.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace velmora::sys {

bool displayRendersDirectly()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return true;
    }
    bool direct = false;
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
    const bool onX = (platform && std::strncmp(platform, "xcb", 3) == 0) || (!set("QT_QPA_PLATFORM") && set("DISPLAY"));
    return onX && !displayRendersDirectly();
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
