#pragma once
#include <cstdint>

namespace ios { class GLContext; }

// The rendering API the shell chose at launch: 0 none, 2 OpenGL ES 2, 3
// OpenGL ES 3, 4 Metal.
enum
{
    apiNone = 0,
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

// The choice of the rendering API, once, at launch: the first code of the
// preference list (only its first three codes count) whose API can be had.
// Metal needs OS 8.0 and a Metal device (this host has none); OpenGL ES 3
// needs OS 7.0 and an OpenGL ES 3 context; OpenGL ES 2 an OpenGL ES 2
// context. The context made for the chosen API is kept; the main display's
// context is created in its share group. Returns the selected API (0 when
// none could be had). A second call is an assertion failure and changes
// nothing.
int SelectRenderingAPI(const int* preferences, int count);
// The selected rendering API; 0 before a successful choice.
int QuarnSelectedRenderingAPI();
// The context made while choosing the API, or null.
ios::GLContext* GetMainEAGLContextForAPI();
// The Metal framework bundle (an mtl::Bundle) and device (an mtl::Device)
// kept by the rendering-API choice, or null. Whether the framework loads and
// has a default device are settings of the device profile.
void* GetMetalBundle();
void* GetMetalDevice();
namespace mtl { class Bundle; class Device; template <class T> class Ref; }
const mtl::Bundle* LoadMetalBundle();
mtl::Ref<mtl::Device> CreateMetalDevice();
// Tests: forget the rendering-API choice.
void ResetRenderingAPISelectionForTests();

// The frame statistics handed to the present callback (the shell does not
// read them): nine 64-bit values, two int32, one 64-bit value, three int32,
// one 64-bit value and eight int32.
struct QuarnFrameStats
{
    uint64_t values[9];
    int32_t counts[2];
    uint64_t value9;
    int32_t counts2[3];
    uint64_t value10;
    int32_t deviceCounts[8];
};
static_assert(sizeof(QuarnFrameStats) == 144, "the frame statistics record is 144 bytes");

// The application's present callback: presents the displays.
void NotifyPresent(const QuarnFrameStats& stats);
// The application's graphics-ready callback: the OpenGL ES display helpers
// learn what the context can do, the main view makes its rendering surface
// and screenshots of the main display are allowed.
void NotifyGraphicsInited();
