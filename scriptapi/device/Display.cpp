// Natives of the display queries over the player's display services, the
// managed Display class with its static display list, and their registration.
#include "scriptapi/device/Display.h"
#include "platform/runtime/MrtAsync.h"
#include "platform/runtime/MrtRegistry.h"
#include "playerservices/DisplayQueries.h"
#include "scriptapi/EngineImage.h"

namespace
{
// The connection of a display handle; null for the placeholder handle, an
// unknown handle, or before the display manager exists.
const ios::Screen* KnownScreen(void* nativeDisplay)
{
    // The cast proves nothing about the handle, which arrives as a bare pointer; it counts as a
    // screen only once IsKnownDisplay has accepted it.
    const ios::Screen* screen = static_cast<const ios::Screen*>(nativeDisplay);
    return IsKnownDisplay(screen) ? screen : nullptr;
}

void SurfaceSize(void* nativeDisplay, int32_t* w, int32_t* h)
{
    // Both outputs are written on every path. An unknown handle therefore gives 0 by 0, as does
    // the placeholder display made by the static constructor, whose handle is null.
    int width = 0, height = 0;
    if (const ios::Screen* screen = KnownScreen(nativeDisplay))
        GetDisplaySystemSize(screen, &width, &height);
    *w = width;
    *h = height;
}
} // namespace

namespace icall
{
void Display_GetSystemExtImpl(void* nativeDisplay, int32_t* w, int32_t* h) { SurfaceSize(nativeDisplay, w, h); }

// Uses the same query as the system extent, so for one handle the rendering and system getters
// report equal sizes.
void Display_GetRenderingExtImpl(void* nativeDisplay, int32_t* w, int32_t* h) { SurfaceSize(nativeDisplay, w, h); }

void Display_GetRenderingBuffersImpl(void* nativeDisplay, QuarnEngine::RenderBuffer* color,
                                     QuarnEngine::RenderBuffer* depth)
{
    // Both start as null so that an unknown handle yields null buffers. Only m_BufferPtr is
    // written to the results; the other field of each buffer keeps what the caller put there.
    RenderSurfaceBase* colorSurface = nullptr;
    RenderSurfaceBase* depthSurface = nullptr;
    if (const ios::Screen* screen = KnownScreen(nativeDisplay))
        GetDisplayRenderingBuffers(screen, &colorSurface, &depthSurface);
    color->m_BufferPtr = colorSurface;
    depth->m_BufferPtr = depthSurface;
}

void Display_SetRenderingResolutionImpl(void* nativeDisplay, int32_t w, int32_t h)
{
    // For an unknown handle the request is dropped without an error.
    if (const ios::Screen* screen = KnownScreen(nativeDisplay))
        SetDisplayRenderingResolution(screen, w, h);
}

// Displays are activated and placed by the system on this platform.
void Display_ActivateDisplayImpl(void*, int32_t, int32_t, int32_t) {}
void Display_SetParamsImpl(void*, int32_t, int32_t, int32_t, int32_t) {}

// Ignores the mouse position and reports zeros, but still sets both outputs because the caller
// reads them.
int32_t Display_RelativeMouseAtImpl(int32_t, int32_t, int32_t* rx, int32_t* ry)
{
    *rx = 0;
    *ry = 0;
    return 0;
}
} // namespace icall

namespace QuarnEngine
{
namespace
{
DisplayStatics* Statics() { return mrt::StaticFields<DisplayStatics>(mrt::GetClass<Display>()); }
} // namespace

Display* Display::New(void* handle)
{
    Display* created = static_cast<Display*>(mrt::ObjectNew(mrt::GetClass<Display>()));
    if (created == nullptr)
        mrt::RaiseNullReference();
    created->Constructor(handle);
    return created;
}

void Display::StaticConstructor()
{
    // Takes the static block straight from the class, not through Statics(), which the other
    // members use to read what is filled in here.
    DisplayStatics* s = static_cast<DisplayStatics*>(mrt::GetClass<Display>()->staticFields);
    // Sets up the rule that RecreateDisplayList also keeps: the list has at least one display, and
    // the main display is the same object as element 0.
    s->displays = mrt::ArrayNewOf<Display*>(mrt::GetClass<Display>(), 1);
    s->displays->Items()[0] = New(nullptr);
    s->_mainDisplay = s->displays->Items()[0];
    s->onDisplaysUpdated = nullptr;
}

// Hands out the array itself, not a copy. RecreateDisplayList installs a new array, so one fetched
// earlier goes on showing the old displays.
mrt::ArrayOf<Display*>* Display::get_displays() { return Statics()->displays; }
Display* Display::get_main() { return Statics()->_mainDisplay; }

void Display::add_onDisplaysUpdated(DisplaysUpdatedDelegate* value)
{
    DisplayStatics* s = Statics();
    // The combined delegate has to be stored back, or the new handler would be lost. The field is
    // null until the first handler is added.
    s->onDisplaysUpdated = static_cast<DisplaysUpdatedDelegate*>(mrt::DelegateCombine(s->onDisplaysUpdated, value));
}

void Display::remove_onDisplaysUpdated(DisplaysUpdatedDelegate* value)
{
    DisplayStatics* s = Statics();
    s->onDisplaysUpdated = static_cast<DisplaysUpdatedDelegate*>(mrt::DelegateRemove(s->onDisplaysUpdated, value));
}

int32_t Display::get_renderingWidth()
{
    // The native always fills both sizes, so each getter asks for the pair and drops the half it
    // does not need. Reading width and height is thus two separate queries.
    int32_t w = 0, h = 0;
    QUARN_ICALL(Display_GetRenderingExtImpl)(nativeDisplay, &w, &h);
    return w;
}
int32_t Display::get_renderingHeight()
{
    int32_t w = 0, h = 0;
    QUARN_ICALL(Display_GetRenderingExtImpl)(nativeDisplay, &w, &h);
    return h;
}
int32_t Display::get_systemWidth()
{
    int32_t w = 0, h = 0;
    QUARN_ICALL(Display_GetSystemExtImpl)(nativeDisplay, &w, &h);
    return w;
}
int32_t Display::get_systemHeight()
{
    int32_t w = 0, h = 0;
    QUARN_ICALL(Display_GetSystemExtImpl)(nativeDisplay, &w, &h);
    return h;
}
RenderBuffer Display::get_colorBuffer()
{
    // Cleared first because the native sets only m_BufferPtr; otherwise the instance ID in the
    // returned struct could be indeterminate. The depth half is fetched only because the native
    // needs somewhere to write it.
    RenderBuffer color{}, depth{};
    QUARN_ICALL(Display_GetRenderingBuffersImpl)(nativeDisplay, &color, &depth);
    return color;
}
RenderBuffer Display::get_depthBuffer()
{
    RenderBuffer color{}, depth{};
    QUARN_ICALL(Display_GetRenderingBuffersImpl)(nativeDisplay, &color, &depth);
    return depth;
}
// Same native as the overload below, with width 0, height 0 and refresh rate 60. Its body is empty
// on this platform, so none of these values has an effect.
void Display::Activate() { QUARN_ICALL(Display_ActivateDisplayImpl)(nativeDisplay, 0, 0, 60); }
void Display::Activate(int32_t width, int32_t height, int32_t refreshRate)
{
    QUARN_ICALL(Display_ActivateDisplayImpl)(nativeDisplay, width, height, refreshRate);
}
void Display::SetParams(int32_t width, int32_t height, int32_t x, int32_t y)
{
    QUARN_ICALL(Display_SetParamsImpl)(nativeDisplay, width, height, x, y);
}
void Display::SetRenderingResolution(int32_t w, int32_t h) { QUARN_ICALL(Display_SetRenderingResolutionImpl)(nativeDisplay, w, h); }

Vector3 Display::RelativeMouseAt(Vector3 inputMouseCoordinates)
{
    int32_t rx = 0, ry = 0;
    // The casts cut off the fraction towards zero, so 12.9 becomes 12 and -0.5 becomes 0. The z of
    // the input is not used.
    const int32_t result = QUARN_ICALL(Display_RelativeMouseAtImpl)(static_cast<int32_t>(inputMouseCoordinates.x),
                                                                  static_cast<int32_t>(inputMouseCoordinates.y), &rx, &ry);
    // The native's return value travels in z. With the native above, an input of (300, 200, 0)
    // gives rx 0, ry 0 and result 0, hence (0, 0, 0).
    return Vector3(static_cast<float>(rx), static_cast<float>(ry), static_cast<float>(result));
}

void Display::RecreateDisplayList(mrt::ArrayOf<void*>* nativeDisplay)
{
    if (nativeDisplay == nullptr)
        mrt::RaiseNullReference();
    // Checked before anything changes: the list and its main display are
    // replaced together or not at all.
    if (nativeDisplay->Length() == 0)
        mrt::RaiseIndexOutOfRange();
    // The new list is filled completely before the statics are touched, so an exception while a
    // display is being created leaves the old list in place.
    mrt::ArrayOf<Display*>* list = mrt::ArrayNewOf<Display*>(mrt::GetClass<Display>(), nativeDisplay->Length());
    // Every handle gets a new Display object, even one that was in the old list, so a Display a
    // script has kept is not the same object as its successor here. Three handles give three
    // displays, and the first becomes the main one.
    for (int32_t i = 0; i < nativeDisplay->Length(); ++i)
        list->Items()[i] = New(nativeDisplay->Items()[i]);
    // Only the list and the main display change. Subscribed handlers stay, and they are not called
    // from here; that is left to FireDisplaysUpdated.
    DisplayStatics* s = Statics();
    s->displays = list;
    s->_mainDisplay = list->Items()[0];
}

void Display::FireDisplaysUpdated()
{
    // Read once into a local, so a handler that adds or removes handlers during the call changes
    // the static field but not the delegate being invoked.
    DisplaysUpdatedDelegate* handlers = Statics()->onDisplaysUpdated;
    if (handlers == nullptr)
        return;
    // The exception of a handler comes back through this variable and has to be raised again by
    // hand, or the caller would never learn of it.
    mrt::Exception* thrown = nullptr;
    mrt::DelegateInvokeDynamic(handlers, nullptr, &thrown);
    if (thrown != nullptr)
        mrt::Raise(thrown);
}

MRT_VALUETYPE(RenderBuffer, kQuarnEngineImage, "QuarnEngine", "RenderBuffer")
{
    c.Field("m_RenderTextureInstanceID", &RenderBuffer::m_RenderTextureInstanceID, mrt::kFieldPrivate);
    c.Field("m_BufferPtr", &RenderBuffer::m_BufferPtr, mrt::kFieldPrivate);
}
// The slash in the name marks a type nested in Display. The void() signature has to agree with the
// handlers: no arguments and no result.
MRT_CLASS(Display::DisplaysUpdatedDelegate, mrt::MulticastDelegate, kQuarnEngineImage, "QuarnEngine",
          "Display/DisplaysUpdatedDelegate")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    mrt::RegisterAsyncInvoke<void()>(c);
}
MRT_CLASS(Display, mrt::Object, kQuarnEngineImage, "QuarnEngine", "Display")
{
    c.Field("nativeDisplay", &Display::nativeDisplay, mrt::kFieldPrivate);
    // The one static field registered without the private flag. get_displays has no method entry
    // below, so under this registration managed code reaches the list through the field.
    c.StaticField("displays", &DisplayStatics::displays);
    c.StaticField("_mainDisplay", &DisplayStatics::_mainDisplay, mrt::kFieldPrivate);
    c.StaticField("onDisplaysUpdated", &DisplayStatics::onDisplaysUpdated, mrt::kFieldPrivate);
    c.StaticConstructor<&Display::StaticConstructor>();
    // Both constructors share one managed name, as do the two Activate methods; the casts pick
    // which C++ overload each entry stands for.
    c.Method<static_cast<void (Display::*)()>(&Display::Constructor)>(".ctor", kManagedPrivate | mrt::kMethodSpecialName);
    c.Method<static_cast<void (Display::*)(void*)>(&Display::Constructor)>(".ctor",
                                                                            kManagedPrivate | mrt::kMethodSpecialName);
    c.Method<&Display::get_main>("get_main", kManagedSpecial);
    c.Method<&Display::add_onDisplaysUpdated>("add_onDisplaysUpdated", kManagedSpecial);
    c.Method<&Display::remove_onDisplaysUpdated>("remove_onDisplaysUpdated", kManagedSpecial);
    c.Method<&Display::get_renderingWidth>("get_renderingWidth", kManagedSpecial);
    c.Method<&Display::get_renderingHeight>("get_renderingHeight", kManagedSpecial);
    c.Method<&Display::get_systemWidth>("get_systemWidth", kManagedSpecial);
    c.Method<&Display::get_systemHeight>("get_systemHeight", kManagedSpecial);
    c.Method<&Display::get_colorBuffer>("get_colorBuffer", kManagedSpecial);
    c.Method<&Display::get_depthBuffer>("get_depthBuffer", kManagedSpecial);
    c.Method<static_cast<void (Display::*)()>(&Display::Activate)>("Activate");
    c.Method<static_cast<void (Display::*)(int32_t, int32_t, int32_t)>(&Display::Activate)>("Activate");
    c.Method<&Display::SetParams>("SetParams");
    c.Method<&Display::SetRenderingResolution>("SetRenderingResolution");
    c.Method<&Display::RelativeMouseAt>("RelativeMouseAt");
    // Registered as private, as is the next entry: replacing the list and raising the event are
    // not part of the public managed members.
    c.Method<&Display::RecreateDisplayList>("RecreateDisplayList", kManagedPrivate);
    c.Method<&Display::FireDisplaysUpdated>("FireDisplaysUpdated", kManagedPrivate);
}
} // namespace QuarnEngine

void RegisterDisplayInternalCalls() { QUARN_DISPLAY_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
