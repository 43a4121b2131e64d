#pragma once
// The scripting API's list of connected displays. The engine hands over the
// native display handles whenever the list changes (RecreateDisplayList) and
// announces the change once per frame (FireDisplaysUpdated); both are found
// by name. Size and buffer queries go to the shell's display manager.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/frame/BindingFrame.h"
#include "scriptapi/math/Vector3.h"
#include <cstdint>

namespace QuarnEngine
{
// A render buffer as scripts see it: the render texture's instance ID and the
// native buffer pointer (display queries write only the pointer).
struct RenderBuffer
{
    int32_t m_RenderTextureInstanceID;
    void* m_BufferPtr;
};
static_assert(sizeof(RenderBuffer) == 16, "RenderBuffer");

struct Display : mrt::Object
{
    // The parameterless handler type of onDisplaysUpdated.
    struct DisplaysUpdatedDelegate : mrt::MulticastDelegate {};

    void* nativeDisplay; // 0 for the placeholder display

    void Constructor() { nativeDisplay = nullptr; }
    void Constructor(void* handle) { nativeDisplay = handle; }
    static Display* New(void* handle);
    static void StaticConstructor();

    static mrt::ArrayOf<Display*>* get_displays();
    static Display* get_main();
    static void add_onDisplaysUpdated(DisplaysUpdatedDelegate* value);
    static void remove_onDisplaysUpdated(DisplaysUpdatedDelegate* value);

    int32_t get_renderingWidth();
    int32_t get_renderingHeight();
    int32_t get_systemWidth();
    int32_t get_systemHeight();
    RenderBuffer get_colorBuffer();
    RenderBuffer get_depthBuffer();
    void Activate();
    void Activate(int32_t width, int32_t height, int32_t refreshRate);
    void SetParams(int32_t width, int32_t height, int32_t x, int32_t y);
    void SetRenderingResolution(int32_t w, int32_t h);
    static Vector3 RelativeMouseAt(Vector3 inputMouseCoordinates);

    // Called by the engine. The new list must hold at least one display: an
    // empty list raises IndexOutOfRangeException and leaves the current list
    // and main display in place; a null array raises NullReferenceException.
    static void RecreateDisplayList(mrt::ArrayOf<void*>* nativeDisplay);
    static void FireDisplaysUpdated();
};

struct DisplayStatics
{
    mrt::ArrayOf<Display*>* displays;
    Display* _mainDisplay;
    Display::DisplaysUpdatedDelegate* onDisplaysUpdated;
};
} // namespace QuarnEngine

#define QUARN_DISPLAY_INTERNAL_CALLS(X)                                                                                \
    X(Display_GetSystemExtImpl, "QuarnEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)")    \
    X(Display_GetRenderingExtImpl,                                                                                     \
      "QuarnEngine.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)")                           \
    X(Display_GetRenderingBuffersImpl,                                                                                 \
      "QuarnEngine.Display::GetRenderingBuffersImpl(System.IntPtr,QuarnEngine.RenderBuffer&,"                          \
      "QuarnEngine.RenderBuffer&)")                                                                                    \
    X(Display_SetRenderingResolutionImpl,                                                                              \
      "QuarnEngine.Display::SetRenderingResolutionImpl(System.IntPtr,System.Int32,System.Int32)")                      \
    X(Display_ActivateDisplayImpl,                                                                                     \
      "QuarnEngine.Display::ActivateDisplayImpl(System.IntPtr,System.Int32,System.Int32,System.Int32)")                \
    X(Display_SetParamsImpl,                                                                                           \
      "QuarnEngine.Display::SetParamsImpl(System.IntPtr,System.Int32,System.Int32,System.Int32,System.Int32)")         \
    X(Display_RelativeMouseAtImpl,                                                                                     \
      "QuarnEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)")

namespace icall
{
void Display_GetSystemExtImpl(void* nativeDisplay, int32_t* w, int32_t* h);
void Display_GetRenderingExtImpl(void* nativeDisplay, int32_t* w, int32_t* h);
void Display_GetRenderingBuffersImpl(void* nativeDisplay, QuarnEngine::RenderBuffer* color,
                                     QuarnEngine::RenderBuffer* depth);
void Display_SetRenderingResolutionImpl(void* nativeDisplay, int32_t w, int32_t h);
void Display_ActivateDisplayImpl(void* nativeDisplay, int32_t width, int32_t height, int32_t refreshRate);
void Display_SetParamsImpl(void* nativeDisplay, int32_t width, int32_t height, int32_t x, int32_t y);
int32_t Display_RelativeMouseAtImpl(int32_t x, int32_t y, int32_t* rx, int32_t* ry);
} // namespace icall

QUARN_DISPLAY_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

void RegisterDisplayInternalCalls();
