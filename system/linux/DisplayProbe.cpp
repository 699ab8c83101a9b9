#include "system/DisplayProbe.h"

#include <xcb/xcb.h>

#include <cstdlib>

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

}  // namespace velmora::sys
