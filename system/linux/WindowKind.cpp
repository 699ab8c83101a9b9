#include "system/WindowKind.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace velmora::sys {
namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_atom_t found = XCB_NONE;
    if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr)) {
        found = reply->atom;
        std::free(reply);
    }
    return found;
}

}  // namespace

void listFloatingKindLast(void* xcbConnection, unsigned long window)
{
    auto* connection = static_cast<xcb_connection_t*>(xcbConnection);
    if (!connection || xcb_connection_has_error(connection))
        return;
    const auto id = static_cast<xcb_window_t>(window);
    const xcb_atom_t kinds = atom(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dialog = atom(connection, "_NET_WM_WINDOW_TYPE_DIALOG");
    const xcb_atom_t normal = atom(connection, "_NET_WM_WINDOW_TYPE_NORMAL");
    if (kinds == XCB_NONE || dialog == XCB_NONE || normal == XCB_NONE)
        return;
    std::vector<xcb_atom_t> list;
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, id, kinds, XCB_ATOM_ATOM, 0, 32), nullptr)) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        list.assign(values, values + xcb_get_property_value_length(reply) / sizeof(xcb_atom_t));
        std::free(reply);
    }
    for (const xcb_atom_t kind : list) {
        if (kind == dialog)
            return;
    }
    if (list.empty())
        list.push_back(normal);
    list.push_back(dialog);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, kinds, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(list.size()), list.data());
}

}  // namespace velmora::sys
