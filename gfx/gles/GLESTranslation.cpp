/*
 * Maps small engine indices to GL constants in two ways. Constant arrays serve the GLESEnums
 * functions, whose answers are the same for every context. GLESTranslation::Init fills a second
 * table, values, because some of its entries depend on the context. Init reads the capability
 * record and the loaded entry points, so both must be ready before it runs.
 */
#include "gfx/gles/GLESApi.h"
#include "gfx/gles/GLESApiInternal.h"
#include "gfx/device/GraphicsCaps.h"

// The translation of the engine's enumerations into GL values.

namespace
{
// Marks gaps inside the tables as well as indices outside them, so callers cannot tell the two
// apart and must test for it before passing a result to GL.
constexpr uint32_t kInvalid = kGLESInvalidValue;

// The process-wide translation table, by range.
const uint32_t kCompareFunctions[9] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL,
                                       GL_ALWAYS};
// The plain increment and decrement stop at the limits while the _WRAP forms roll over: an 8-bit
// 255 stays 255 with index 3 but becomes 0 with index 6.
const uint32_t kStencilOperations[8] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
const uint32_t kBlendFactors[11] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE,
                                    GL_ONE_MINUS_SRC_ALPHA};
// Indices 5 to 20 are gaps that keep the later entries in place. The values from 21 on have jumps,
// such as 0x929C to 0x929E, so they cannot be computed from the index.
const uint32_t kBlendOperations[36] = {
    GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX,
    kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid,
    kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid,
    0x9294, 0x9295, 0x9296, 0x9297, 0x9298, 0x9299, 0x929A, 0x929B, 0x929C, 0x929E, 0x92A0, 0x92AD, 0x92AE, 0x92AF, 0x92B0};
const uint32_t kShaderStages[6] = {GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER, GL_GEOMETRY_SHADER,
                                   GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER};
const uint32_t kTopologies[6] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, kInvalid, GL_LINES, GL_LINE_STRIP, GL_POINTS};
// Two rows of three, without and then with mipmaps. Mode 2 blends between mip levels, so it has no
// counterpart in the first row.
const uint32_t kMinFilters[6] = {GL_NEAREST, GL_LINEAR, kInvalid, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                 GL_LINEAR_MIPMAP_LINEAR};
// Magnification never uses mipmaps, so mode 2 falls back to GL_LINEAR.
const uint32_t kMagFilters[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
// If the count grows without a new entry here, the extra slot holds 0 rather than kInvalid and
// passes for a valid result.
const uint32_t kCapabilities[kGLESCapabilityCount] = {
    GL_BLEND, kGL_COLOR_LOGIC_OP, GL_CULL_FACE, GL_DEBUG_OUTPUT, GL_DEBUG_OUTPUT_SYNCHRONOUS, kGL_DEPTH_CLAMP,
    GL_DEPTH_TEST, GL_DITHER, kGL_FRAMEBUFFER_SRGB, kGL_LINE_SMOOTH, kGL_MULTISAMPLE, GL_POLYGON_OFFSET_FILL,
    kGL_POLYGON_OFFSET_LINE, kGL_POLYGON_OFFSET_POINT, kGL_POLYGON_SMOOTH, kGL_PRIMITIVE_RESTART,
    GL_PRIMITIVE_RESTART_FIXED_INDEX, GL_RASTERIZER_DISCARD, GL_SAMPLE_ALPHA_TO_COVERAGE, kGL_SAMPLE_ALPHA_TO_ONE,
    GL_SAMPLE_COVERAGE, kGL_SAMPLE_SHADING, GL_SAMPLE_MASK, GL_SCISSOR_TEST, GL_STENCIL_TEST,
    kGL_TEXTURE_CUBE_MAP_SEAMLESS, kGL_PROGRAM_POINT_SIZE, kGL_ALPHA_TEST_QCOM};
const uint32_t kVertexTypeCodes[5] = {0, 16, 48, 32, 64};
// Each entry is a single bit, so several can be OR-ed into one glMemoryBarrier mask.
const uint32_t kBarrierBits[13] = {
    GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, GL_ELEMENT_ARRAY_BARRIER_BIT, GL_UNIFORM_BARRIER_BIT, GL_TEXTURE_FETCH_BARRIER_BIT,
    GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, GL_COMMAND_BARRIER_BIT, GL_PIXEL_BUFFER_BARRIER_BIT, GL_TEXTURE_UPDATE_BARRIER_BIT,
    GL_BUFFER_UPDATE_BARRIER_BIT, GL_FRAMEBUFFER_BARRIER_BIT, GL_TRANSFORM_FEEDBACK_BARRIER_BIT,
    GL_ATOMIC_COUNTER_BARRIER_BIT, GL_SHADER_STORAGE_BARRIER_BIT};
const uint32_t kWrapModes[2] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
// Index 3 is colour plus depth and leaves stencil out.
const uint32_t kBlitMasks[4] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT,
                                GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
const uint32_t kAttributeKindCodes[3] = {0, 1, 2};
// For counts 1 to 4 the code uses bits 2 and 3, clear of the kind codes below and the type codes
// above: type 16, count 3 (8) and kind 1 add up to 25 without overlap. Count 0 gives 3, which no
// kind uses.
const uint32_t kComponentCountCodes[5] = {3, 0, 4, 8, 12};

// Taking the array by reference lets the compiler supply its length, so the bounds test follows
// the table when it is resized.
template<size_t N>
uint32_t Lookup(const uint32_t (&table)[N], int index)
{
    return index >= 0 && size_t(index) < N ? table[index] : kInvalid;
}
}  // namespace

// ---------------------------------------------------------------------------
// Translation tables

namespace GLESEnums
{
uint32_t CompareFunction(int function) { return Lookup(kCompareFunctions, function); }
uint32_t StencilOperation(int operation) { return Lookup(kStencilOperations, operation); }
uint32_t BlendFactor(int factor) { return Lookup(kBlendFactors, factor); }
uint32_t BlendOperation(int operation) { return Lookup(kBlendOperations, operation); }
uint32_t ShaderStage(int stage) { return Lookup(kShaderStages, stage); }
uint32_t Topology(int topology) { return Lookup(kTopologies, topology); }
// The mode is tested before the row offset is added; otherwise mode 3 without mipmaps would land
// in the mipmap row. With mipmaps, mode 1 reads index 4, GL_LINEAR_MIPMAP_NEAREST.
uint32_t MinFilter(bool mipmaps, int filterMode) { return filterMode >= 0 && filterMode < 3 ? kMinFilters[(mipmaps ? 3 : 0) + filterMode] : kInvalid; }
uint32_t MagFilter(int filterMode) { return Lookup(kMagFilters, filterMode); }
uint32_t Capability(int capability) { return Lookup(kCapabilities, capability); }
uint32_t BarrierBit(int index) { return Lookup(kBarrierBits, index); }
uint32_t WrapMode(int mode) { return Lookup(kWrapModes, mode); }
uint32_t BlitMask(int index) { return Lookup(kBlitMasks, index); }
uint32_t VertexTypeCode(int dataType) { return Lookup(kVertexTypeCodes, dataType); }
uint32_t AttributeKindCode(int kind) { return Lookup(kAttributeKindCodes, kind); }
uint32_t ComponentCountCode(int count) { return Lookup(kComponentCountCodes, count); }
}

void GLESTranslation::Init(int level)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Without separate targets both entries become GL_FRAMEBUFFER, so binding for reading also
    // replaces the draw binding.
    const bool separate = caps.gles.hasSeparateReadDrawFramebuffers;
    values[kDrawFramebuffer] = separate ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    values[kReadFramebuffer] = separate ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
    values[kTextureTarget + 0] = GL_TEXTURE_2D;
    values[kTextureTarget + 1] = caps.has3DTextures ? GL_TEXTURE_3D : kInvalid;
    values[kTextureTarget + 2] = GL_TEXTURE_CUBE_MAP;
    values[kVertexType + 0] = GL_FLOAT;
    // The OpenGL ES 2 extension and the OpenGL ES 3 core use different numbers for half floats, so
    // the level has to choose.
    values[kVertexType + 1] = level == kGfxLevelES2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    values[kVertexType + 2] = GL_UNSIGNED_BYTE;
    values[kVertexType + 3] = GL_BYTE;
    values[kVertexType + 4] = GL_UNSIGNED_INT;
    // Written without checking support, so an entry here does not prove that the context accepts
    // the target.
    const uint32_t targets[14] = {GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER, GL_COPY_WRITE_BUFFER, GL_COPY_READ_BUFFER,
                                  GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER, GL_DISPATCH_INDIRECT_BUFFER,
                                  GL_DRAW_INDIRECT_BUFFER, kGL_PARAMETER_BUFFER, kGL_QUERY_BUFFER, GL_UNIFORM_BUFFER,
                                  GL_TRANSFORM_FEEDBACK_BUFFER, GL_SHADER_STORAGE_BUFFER, GL_ATOMIC_COUNTER_BUFFER};
    for (int i = 0; i < 14; ++i)
        values[kBufferTarget + i] = targets[i];
    // Object kinds of labels: the KHR_debug names when its entry points were
    // found, else those of EXT_debug_label.
    const GLESApi* api = GetGLESApi();
    // With no API object yet, the EXT names are chosen.
    const bool khrDebug = api != nullptr && api->gl.glObjectLabelKHR != nullptr;
    const uint32_t khr[6] = {GL_BUFFER, GL_SHADER, GL_PROGRAM, GL_VERTEX_ARRAY, GL_QUERY, GL_PROGRAM_PIPELINE};
    const uint32_t ext[6] = {kGL_BUFFER_OBJECT_EXT, kGL_SHADER_OBJECT_EXT, kGL_PROGRAM_OBJECT_EXT, kGL_VERTEX_ARRAY_OBJECT_EXT,
                             kGL_QUERY_OBJECT_EXT, kGL_PROGRAM_PIPELINE_OBJECT_EXT};
    for (int i = 0; i < 6; ++i)
        values[kObjectKind + i] = khrDebug ? khr[i] : ext[i];
    // Both label extensions share the names of these kinds, so no choice is needed.
    values[kObjectKind + 6] = GL_TRANSFORM_FEEDBACK;
    values[kObjectKind + 7] = GL_SAMPLER;
    values[kObjectKind + 8] = GL_TEXTURE;
    values[kObjectKind + 9] = GL_RENDERBUFFER;
    values[kObjectKind + 10] = GL_FRAMEBUFFER;
}

