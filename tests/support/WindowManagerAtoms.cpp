/*
 * Creates on the X server, in one pass, the atoms the framework later looks up with
 * only-if-exists, so those look-ups find an atom rather than none. It opens its own short-lived
 * connection to the display named by DISPLAY, interns each name and closes the connection again;
 * atoms belong to the server, not to the connection that made them.
 */
#include "support/WindowManagerAtoms.h"

#include <X11/Xlib.h>

namespace ravo::test
{
void internWindowManagerAtoms()
{
    auto* display = XOpenDisplay(nullptr);
    // With no display there is nothing to prepare: the call returns quietly and no atom is
    // created.
    if (display == nullptr)
        return;
    const char* names[] = {"WM_PROTOCOLS",
                           "WM_DELETE_WINDOW",
                           "WM_TAKE_FOCUS",
                           "WM_STATE",
                           "_NET_WM_PING",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_ABOVE",
                           "_NET_WM_STATE_HIDDEN",
                           "_NET_WM_STATE_FULLSCREEN",
                           "_NET_WM_NAME",
                           "_NET_WM_PID",
                           "_NET_WM_ICON",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_NORMAL",
                           "_NET_WM_WINDOW_TYPE_DIALOG",
                           "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                           "_NET_WM_WINDOW_TYPE_TOOLTIP",
                           "_NET_ACTIVE_WINDOW",
                           "_NET_SUPPORTED",
                           "_NET_FRAME_EXTENTS",
                           "_NET_WM_USER_TIME",
                           "_MOTIF_WM_HINTS",
                           "UTF8_STRING",
                           "CLIPBOARD",
                           "TARGETS",
                           "XdndAware",
                           "XdndEnter",
                           "XdndLeave",
                           "XdndPosition",
                           "XdndStatus",
                           "XdndDrop",
                           "XdndFinished",
                           "XdndSelection",
                           "XdndTypeList",
                           "XdndActionList",
                           "XdndActionDescription",
                           "XdndActionCopy",
                           "XdndActionPrivate",
                           "XembedMsgType",
                           "XembedInfo",
                           "_XEMBED",
                           "_XEMBED_INFO"};
    // Passing False as only-if-exists makes the server create any name it does not hold yet; a
    // name it already holds is left as it is.
    for (const auto* name : names)
        XInternAtom(display, name, False);
    // Waits until the server has handled every request before the connection is closed.
    XSync(display, False);
    XCloseDisplay(display);
}
} // namespace ravo::test
