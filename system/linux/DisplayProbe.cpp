/*
 * Tells whether the program would run on an X display without direct rendering, asking the X
 * server for its DRI extensions only after the environment has pointed to X.
 */
#include "system/DisplayProbe.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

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

}  // namespace velmora::sys
