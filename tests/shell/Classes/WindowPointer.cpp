/*
 * Opens a display connection of its own, counts the root window's children and sends a synthetic
 * press only when there is exactly one; the connection is closed on either outcome.
 */
#include "tests/shell/Classes/WindowPointer.h"
#include <X11/Xlib.h>

bool PressPointerInOnlyWindow(int x, int y, std::string* reason)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return *reason = "no X display", false;
    ::Window root = 0, parent = 0, *children = nullptr;
    // Stays 0 if the query fails, which then reads as no windows.
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    const bool one = count == 1;
    if (one)
    {
        XEvent press = {};
        press.xbutton.type = ButtonPress;
        press.xbutton.window = children[0];
        press.xbutton.root = root;
        press.xbutton.x = x;
        press.xbutton.y = y;
        press.xbutton.button = Button1;
        press.xbutton.same_screen = True;
        XSendEvent(display, children[0], True, ButtonPressMask, &press);
        // Waits until the server has processed the send, so the press is delivered before the
        // return.
        XSync(display, False);
    }
    else
        *reason = std::to_string(count) + " windows on the display";
    if (children != nullptr)
        XFree(children);
    XCloseDisplay(display);
    return one;
}
