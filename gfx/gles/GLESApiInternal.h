#pragma once
// What the OpenGL ES call layer's source files (GLESApi*.cpp, GLESTranslation.cpp)
// share and nothing else includes.
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/DeviceStateGLES.h"
#include <cstdint>

// GL values the OpenGL ES headers do not define (desktop and vendor enums).
enum : uint32_t
{
    kGL_COLOR_LOGIC_OP = 0x0BF2,
    kGL_DEPTH_CLAMP = 0x864F,
    kGL_FRAMEBUFFER_SRGB = 0x8DB9,
    kGL_LINE_SMOOTH = 0x0B20,
    kGL_MULTISAMPLE = 0x809D,
    kGL_POLYGON_OFFSET_LINE = 0x2A02,
    kGL_POLYGON_OFFSET_POINT = 0x2A01,
    kGL_POLYGON_SMOOTH = 0x0B41,
    kGL_PRIMITIVE_RESTART = 0x8F9D,
    kGL_SAMPLE_ALPHA_TO_ONE = 0x809F,
    kGL_SAMPLE_SHADING = 0x8C36,
    kGL_TEXTURE_CUBE_MAP_SEAMLESS = 0x884F,
    kGL_PROGRAM_POINT_SIZE = 0x8642,
    kGL_ALPHA_TEST_QCOM = 0x0BC0,
    kGL_PARAMETER_BUFFER = 0x80EE,
    kGL_QUERY_BUFFER = 0x9192,
    kGL_LINE = 0x1B01,
    kGL_FILL = 0x1B02,
    kGL_FRAMEBUFFER_INCOMPLETE_FORMATS = 0x8CDA,
    kGL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER = 0x8CDB,
    kGL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER = 0x8CDC,
    kGL_COVERAGE_BUFFERS_NV = 0x8ED3,
    kGL_COVERAGE_SAMPLES_NV = 0x8ED4,
    kGL_BUFFER_OBJECT_EXT = 0x9151,
    kGL_QUERY_OBJECT_EXT = 0x9153,
    kGL_VERTEX_ARRAY_OBJECT_EXT = 0x9154,
    kGL_SHADER_OBJECT_EXT = 0x8B48,
    kGL_PROGRAM_OBJECT_EXT = 0x8B40,
    kGL_PROGRAM_PIPELINE_OBJECT_EXT = 0x8A4F,
};

namespace GLESApiInternal
{
inline const GraphicsCapsGLES& Caps() { return GetGraphicsCaps().gles; }

inline void MarkTransformDirty()
{
    if (DeviceStateGLES* state = GetDeviceStateGLES())
        state->transformDirty |= kTransformAllDirty;
}
} // namespace GLESApiInternal
