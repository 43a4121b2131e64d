/*
 * Shows host windows as fixed-size X windows, carrying frames one way and input the other. A frame
 * presented from a content view's layer reaches Presented through the handler set when its window
 * is shown; there it is fitted, converted to the display's pixels and kept, so that an Expose
 * event can draw it again. Mouse and key events go back when PumpWindowEvents is called, with
 * positions mapped by the sizes stored at showing. The display connection and the table of shown
 * windows are shared state, and a window can be shown only after the connection is open.
 */
#include "platform/ios/WindowBackendX11.h"
#include "platform/ios/GLContext.h"
#include "platform/ios/Injection.h"
#include "platform/ios/SystemLog.h"
#include "platform/ios/Views.h"
#include "platform/ios/WindowFit.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace ios
{
namespace
{
// State of one shown window. width and height stay as chosen at showing, while frameWidth and
// frameHeight describe the pixels buffer and change with each presented frame.
struct ShownWindow
{
    ::Window xwindow = 0;
    // Not owned. It has to stay alive as long as the entry, because StopWindowBackend goes through
    // it to detach the present handler.
    View* content = nullptr;
    int width = 0, height = 0;              // the window's pixels
    double pointsWidth = 0, pointsHeight = 0;  // what it shows, in the content's points
    std::vector<uint8_t> scaled;    // the last frame at the window's size
    std::vector<uint32_t> pixels;   // the same in the display's 32-bit form
    int frameWidth = 0, frameHeight = 0;
    uint64_t touch = 0;
};

// Null while the back end is stopped; the functions here test it before they talk to the server.
Display* gDisplay = nullptr;
Atom gDeleteWindow = 0;
bool gCloseRequested = false;
// Keyed by the host window, so the present handler can look its entry up again instead of holding
// a pointer into the table.
std::map<Window*, ShownWindow> gShown;

// Draws the last frame of a shown window into its X window.
void Draw(ShownWindow& shown)
{
    // An Expose event can arrive before the first frame; there is nothing to draw then.
    if (gDisplay == nullptr || shown.pixels.empty())
        return;
    Visual* visual = DefaultVisual(gDisplay, DefaultScreen(gDisplay));
    const int depth = DefaultDepth(gDisplay, DefaultScreen(gDisplay));
    // The image only wraps the pixels buffer: 32 bits a pixel, rows of frameWidth * 4 bytes
    // without padding.
    XImage* image = XCreateImage(gDisplay, visual, unsigned(depth), ZPixmap, 0, reinterpret_cast<char*>(shown.pixels.data()),
                                 unsigned(shown.frameWidth), unsigned(shown.frameHeight), 32, shown.frameWidth * 4);
    if (image == nullptr)
        return;
    GC gc = DefaultGC(gDisplay, DefaultScreen(gDisplay));
    XPutImage(gDisplay, shown.xwindow, gc, image, 0, 0, 0, 0, unsigned(shown.frameWidth), unsigned(shown.frameHeight));
    // XDestroyImage frees the data it points to, which here belongs to the vector.
    image->data = nullptr;   // the pixels stay ours
    XDestroyImage(image);
    XFlush(gDisplay);
}

// A presented frame (RGBA rows from the top) in the display's pixel form,
// scaled down to the window when it is larger.
void Presented(Window* window, const uint8_t* rgba, int width, int height)
{
    auto it = gShown.find(window);
    if (it == gShown.end() || gDisplay == nullptr)
        return;
    ShownWindow& shown = it->second;
    Visual* visual = DefaultVisual(gDisplay, DefaultScreen(gDisplay));
    // Position of the lowest set bit of a colour mask: 0xff0000 gives 16. A zero mask gives 0
    // instead of looping forever.
    auto shiftOf = [](unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1u) == 0)
            mask >>= 1, ++shift;
        return shift;
    };
    // The window acts as the room here: a larger frame shrinks to fit it, a smaller one keeps its
    // size and is drawn from the top left corner.
    const WindowSize size = FitWindowToRoom(width, height, WindowSize{shown.width, shown.height});
    const uint8_t* source = rgba;
    if (size.width != width || size.height != height)
    {
        ScaleFrameDown(rgba, width, height, size.width, size.height, &shown.scaled);
        source = shown.scaled.data();
    }
    const int r = shiftOf(visual->red_mask), g = shiftOf(visual->green_mask), b = shiftOf(visual->blue_mask);
    shown.pixels.resize(size_t(size.width) * size_t(size.height));
    // The source bytes are put where the visual's masks want them; alpha is dropped. With shifts
    // 16, 8 and 0, the bytes 1, 2, 3 become 0x010203.
    for (size_t i = 0; i < shown.pixels.size(); ++i)
        shown.pixels[i] =
            (uint32_t(source[i * 4]) << r) | (uint32_t(source[i * 4 + 1]) << g) | (uint32_t(source[i * 4 + 2]) << b);
    shown.frameWidth = size.width;
    shown.frameHeight = size.height;
    Draw(shown);
}

// The part of the screen a window may take: the desktop's work area when its
// window manager publishes one (within the screen), else the whole screen.
void ScreenArea(int* x, int* y, int* width, int* height)
{
    const int screen = DefaultScreen(gDisplay);
    *x = *y = 0;
    *width = DisplayWidth(gDisplay, screen);
    *height = DisplayHeight(gDisplay, screen);
    // With True the atom is looked up, not created, so None means that no client of this server
    // has ever named such a property.
    const Atom workArea = XInternAtom(gDisplay, "_NET_WORKAREA", True);
    if (workArea == None)
        return;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(gDisplay, RootWindow(gDisplay, screen), workArea, 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 32 && count >= 4)
    {
        // Format 32 properties come as longs. The first desktop's area.
        const long* area = reinterpret_cast<const long*>(data);
        // Clamping keeps the area on the screen and at least one pixel each way. On a 1920 x 1080
        // screen, an area of 0, 27, 1920, 1053 gives top 27, bottom 1080 and height 1053.
        const long left = std::clamp(area[0], 0L, long(*width) - 1), top = std::clamp(area[1], 0L, long(*height) - 1);
        const long right = std::clamp(area[0] + area[2], left + 1, long(*width));
        const long bottom = std::clamp(area[1] + area[3], top + 1, long(*height));
        *x = int(left);
        *y = int(top);
        *width = int(right - left);
        *height = int(bottom - top);
    }
    // Xlib allocates the data even when its type or count is not the expected one, so it is
    // released on both paths.
    if (data != nullptr)
        XFree(data);
}

// Finds the entry of an X window by a linear search; owner is written only on a match.
ShownWindow* Find(::Window xwindow, Window** owner)
{
    for (auto& entry : gShown)
        if (entry.second.xwindow == xwindow)
        {
            *owner = entry.first;
            return &entry.second;
        }
    return nullptr;
}
}  // namespace

bool StartWindowBackend(std::string* reason)
{
    // A second start keeps the open connection and the windows shown on it.
    if (gDisplay != nullptr)
        return true;
    gDisplay = XOpenDisplay(nullptr);
    if (gDisplay == nullptr)
    {
        if (reason != nullptr)
        {
            const char* name = std::getenv("DISPLAY");
            *reason = std::string("cannot open the X display \"") + (name != nullptr ? name : "") + "\"";
        }
        return false;
    }
    gDeleteWindow = XInternAtom(gDisplay, "WM_DELETE_WINDOW", False);
    // This is the only place that clears the flag, so a close request stays set until the back end
    // is stopped and started again.
    gCloseRequested = false;
    return true;
}

void StopWindowBackend()
{
    if (gDisplay == nullptr)
        return;
    for (auto& entry : gShown)
    {
        // HasLayer is asked first because Layer would otherwise make a drawable just to clear its
        // handler.
        if (entry.second.content != nullptr && entry.second.content->HasLayer())
            entry.second.content->Layer()->SetPresentHandler(nullptr);
        XDestroyWindow(gDisplay, entry.second.xwindow);
    }
    gShown.clear();
    XCloseDisplay(gDisplay);
    gDisplay = nullptr;
}

bool IsWindowBackendRunning() { return gDisplay != nullptr; }

bool ShowWindowOnDisplay(Window* window, View* contentView, const std::string& title, std::string* reason)
{
    if (gDisplay == nullptr || window == nullptr || contentView == nullptr)
    {
        if (reason != nullptr)
            *reason = gDisplay == nullptr ? "the window back end is not running" : "no window or view to show";
        return false;
    }
    // Showing a window again succeeds but changes nothing: the first title, content view and size
    // stay.
    if (gShown.count(window) != 0)
        return true;
    ShownWindow shown;
    shown.content = contentView;
    const double scale = contentView->ContentScaleFactor() > 0 ? contentView->ContentScaleFactor() : 1.0;
    shown.pointsWidth = window->Width();
    shown.pointsHeight = window->Height();
    // Points times scale, rounded, and at least 1 because X refuses windows of zero size: 333
    // points at scale 1.5 are 499.5, so 500 pixels.
    const int frameWidth = std::max(1, int(std::lround(window->Width() * scale)));
    const int frameHeight = std::max(1, int(std::lround(window->Height() * scale)));
    // A display smaller than the frames gets a window that fits it; the game
    // still draws at its own size and each frame is scaled down to it.
    int areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0;
    ScreenArea(&areaX, &areaY, &areaWidth, &areaHeight);
    const WindowSize size = FitWindowToRoom(frameWidth, frameHeight, WindowRoom(areaWidth, areaHeight));
    shown.width = size.width;
    shown.height = size.height;
    if (size.width != frameWidth || size.height != frameHeight)
        SystemLog("The window shows the %d x %d frames at %d x %d pixels to fit the display's %d x %d", frameWidth,
                  frameHeight, size.width, size.height, areaWidth, areaHeight);
    const int screen = DefaultScreen(gDisplay);
    shown.xwindow = XCreateSimpleWindow(gDisplay, RootWindow(gDisplay, screen), areaX, areaY, unsigned(shown.width),
                                        unsigned(shown.height), 0, BlackPixel(gDisplay, screen), BlackPixel(gDisplay, screen));
    if (shown.xwindow == 0)
    {
        if (reason != nullptr)
            *reason = "the X window cannot be made";
        return false;
    }
    // Its size is fixed: touches are mapped from it to the game's points.
    if (XSizeHints* hints = XAllocSizeHints())
    {
        // Equal minimum and maximum sizes ask the window manager not to offer resizing.
        hints->flags = PPosition | PMinSize | PMaxSize;
        hints->x = areaX;
        hints->y = areaY;
        hints->min_width = hints->max_width = shown.width;
        hints->min_height = hints->max_height = shown.height;
        XSetWMNormalHints(gDisplay, shown.xwindow, hints);
        XFree(hints);
    }
    XStoreName(gDisplay, shown.xwindow, title.c_str());
    // Events are selected before the window is mapped; otherwise the first Expose could be missed.
    XSelectInput(gDisplay, shown.xwindow,
                 ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | KeyReleaseMask |
                     StructureNotifyMask);
    // With this protocol set, the window manager sends a ClientMessage on closing instead of
    // cutting the connection.
    XSetWMProtocols(gDisplay, shown.xwindow, &gDeleteWindow, 1);
    XMapWindow(gDisplay, shown.xwindow);
    XFlush(gDisplay);
    // The entry has to be in the table before the handler is set, since Presented ignores windows
    // it cannot find there.
    gShown[window] = shown;
    contentView->Layer()->SetPresentHandler(
        [window](const uint8_t* rgba, int width, int height) { Presented(window, rgba, width, height); });
    return true;
}

void PumpWindowEvents()
{
    if (gDisplay == nullptr)
        return;
    // Drains what is pending and returns without waiting for more, so it can be called once per
    // frame.
    while (XPending(gDisplay) > 0)
    {
        XEvent event;
        XNextEvent(gDisplay, &event);
        Window* owner = nullptr;
        ShownWindow* shown = Find(event.xany.window, &owner);
        // Events for windows that are not in the table are dropped.
        if (shown == nullptr)
            continue;
        switch (event.type)
        {
            case Expose:
                Draw(*shown);
                break;
            case ButtonPress:
                // Only the left button touches, one touch at a time per window; touch holds its
                // identifier and 0 means no finger is down.
                if (event.xbutton.button == Button1 && shown->touch == 0)
                    shown->touch = Inject::TouchBegan(WindowToPoints(event.xbutton.x, shown->width, shown->pointsWidth),
                                                      WindowToPoints(event.xbutton.y, shown->height, shown->pointsHeight));
                break;
            case MotionNotify:
                // While a button is held, X keeps sending motion to the window where it went down,
                // so positions may lie outside the window and map to points below 0 or past the
                // content.
                if (shown->touch != 0)
                    Inject::TouchMoved(shown->touch, WindowToPoints(event.xmotion.x, shown->width, shown->pointsWidth),
                                       WindowToPoints(event.xmotion.y, shown->height, shown->pointsHeight));
                break;
            case ButtonRelease:
                if (event.xbutton.button == Button1 && shown->touch != 0)
                {
                    Inject::TouchEnded(shown->touch);
                    shown->touch = 0;
                }
                break;
            case KeyPress:
            case KeyRelease:
            {
                // Index 0 is the key without modifiers, so Shift with the A key still reports "a".
                const KeySym symbol = XLookupKeysym(&event.xkey, 0);
                if (const char* name = XKeysymToString(symbol))
                    Inject::Key(name, event.type == KeyPress);
                break;
            }
            case ClientMessage:
                // Only the flag is raised; the X window stays until StopWindowBackend destroys it.
                if (Atom(event.xclient.data.l[0]) == gDeleteWindow)
                    gCloseRequested = true;
                break;
            default:
                break;
        }
    }
}

bool WindowCloseRequested() { return gCloseRequested; }

bool CaptureWindowContents(Window* window, std::vector<uint8_t>* rgba, int* width, int* height, std::string* reason)
{
    auto it = gShown.find(window);
    if (gDisplay == nullptr || it == gShown.end())
    {
        if (reason != nullptr)
            *reason = "the window is not shown";
        return false;
    }
    ShownWindow& shown = it->second;
    // Waits until the server has handled the drawing requests sent so far, so that the read sees
    // the last frame.
    XSync(gDisplay, False);
    // The server reads a window's contents only while all of it is on the
    // screen; anything else would be a protocol error that ends the process.
    const int screen = DefaultScreen(gDisplay);
    const int screenWidth = DisplayWidth(gDisplay, screen), screenHeight = DisplayHeight(gDisplay, screen);
    int x = 0, y = 0;
    ::Window child = 0;
    // Gives the window's corner in root coordinates, whatever frame a window manager has put
    // around it.
    XTranslateCoordinates(gDisplay, shown.xwindow, RootWindow(gDisplay, screen), 0, 0, &x, &y, &child);
    if (x < 0 || y < 0 || x + shown.width > screenWidth || y + shown.height > screenHeight)
    {
        if (reason != nullptr)
            *reason = "the window (" + std::to_string(shown.width) + " x " + std::to_string(shown.height) + " at " +
                      std::to_string(x) + ", " + std::to_string(y) + ") does not fit on the " + std::to_string(screenWidth) +
                      " x " + std::to_string(screenHeight) + " screen, so its contents cannot be read";
        return false;
    }
    // Any other refusal (such as a window that is not mapped) comes back as an
    // answer, not through the default handler that ends the process.
    static int s_ReadError = 0;
    // Static because the handler is a plain function pointer and its lambda can capture nothing.
    s_ReadError = 0;
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler([](Display*, XErrorEvent* error) {
        s_ReadError = error->error_code;
        return 0;
    });
    XImage* image = XGetImage(gDisplay, shown.xwindow, 0, 0, unsigned(shown.width), unsigned(shown.height), AllPlanes, ZPixmap);
    // Errors caused by the read must arrive before the former handler comes back, or they would go
    // to that one.
    XSync(gDisplay, False);
    XSetErrorHandler(previous);
    if (image != nullptr && s_ReadError != 0)
    {
        XDestroyImage(image);
        image = nullptr;
    }
    if (image == nullptr)
    {
        if (reason != nullptr)
            *reason = "the window's contents cannot be read" +
                      (s_ReadError != 0 ? " (X error " + std::to_string(s_ReadError) + ")" : std::string());
        return false;
    }
    *width = shown.width;
    *height = shown.height;
    // The outputs are written only from here on, so a failed capture leaves them untouched.
    rgba->resize(size_t(shown.width) * size_t(shown.height) * 4u);
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
        {
            const unsigned long pixel = XGetPixel(image, x, y);
            uint8_t* out = rgba->data() + (size_t(y) * size_t(shown.width) + size_t(x)) * 4u;
            // Takes one colour out of the pixel and stretches it to 0..255: with a five-bit mask,
            // 16 becomes 16 * 255 / 31 = 131. A zero mask returns early, as it would never end the
            // loop below.
            auto channel = [pixel](unsigned long mask) {
                if (mask == 0)
                    return uint8_t(0);
                int shift = 0;
                while ((mask & 1u) == 0)
                    mask >>= 1, ++shift;
                return uint8_t(((pixel >> shift) & mask) * 255u / mask);
            };
            out[0] = channel(image->red_mask);
            out[1] = channel(image->green_mask);
            out[2] = channel(image->blue_mask);
            out[3] = 255;
        }
    XDestroyImage(image);
    return true;
}
}
