/*
 * Runs the OpenGL ES vertex and uniform paths against a real context and reads the resulting state
 * back from GL. The attribute test turns channel bindings, a vertex declaration and stream sources
 * into enabled attributes, then compares every location up to the limit with a table. Data for the
 * scratch stream comes from a chunk buffer owned by the device, whose growth has its own test. The
 * uniform test links a small program, sizes a cache from its parameters and counts GL calls to see
 * which values were really sent.
 */
#include "GLESTestSupport.h"
#include "LinkTestProgram.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/gles/DrawBufferGLES.h"
#include "gfx/gles/UniformCacheGLES.h"
#include "gfx/gles/VertexDeclarationGLES.h"
#include "render/mesh/VertexData.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{
uint32_t GLName(VertexBuffer* buffer)
{
    const DataBufferGLES* data = static_cast<VertexBufferGLES*>(buffer)->GetDataBuffer();
    // A buffer without storage reads as name 0, which is also GL's name for no buffer.
    return data != nullptr ? data->GetGLName() : 0;
}

GLint AttributeState(GLESApi& api, int location, GLenum what)
{
    // Starts at a value none of the checks expect, so a query that fails without writing can't
    // pass for a disabled or zero state.
    GLint value = -1;
    api.gl.glGetVertexAttribiv(GLuint(location), what, &value);
    return value;
}
}  // namespace

TEST_F(GLESDeviceTest, ChunkVertexBuffersGrowInPowersOfTwo)
{
    GfxDeviceGLES& device = CreateDevice(2);
    // Rows build on one another, because a chunk buffer keeps its size. At 8 bytes per vertex, 3
    // vertices need 24 bytes and get 32, a later request for 1 keeps 32, and 9 need 72 and get
    // 128. An empty request still gets 16 bytes. Index 1 grows separately: 2 vertices fit 16
    // exactly, and 5 need 40 and get 64.
    const struct { int index; int count; size_t size; } cases[] = {
        {0, 0, 16}, {0, 3, 32}, {0, 1, 32}, {0, 9, 128}, {1, 2, 16}, {1, 5, 64},
    };
    for (const auto& c : cases)
    {
        const VertexStreamSource stream = device.GetChunkVertexBuffer(c.index, c.count);
        ASSERT_NE(stream.buffer, nullptr);
        EXPECT_EQ(stream.stride, 8u);
        EXPECT_EQ(stream.buffer->GetBufferSize(), c.size) << c.index << " " << c.count;
    }
    EXPECT_NE(device.GetChunkVertexBuffer(0, 1).buffer, device.GetChunkVertexBuffer(1, 1).buffer);
    // Only indices 0 and 1 have a buffer here, so callers must be ready for a null one.
    EXPECT_EQ(device.GetChunkVertexBuffer(2, 4).buffer, nullptr);
}

TEST_F(GLESDeviceTest, VertexAttributesFollowTheAssignments)
{
    GfxDeviceGLES& device = CreateDevice(2);
    GLESApi& api = device.GetApi();
    const int limit = GetGraphicsCaps().gles.maxVertexAttributes;
    // The table relies on this limit: location 10 is the last valid one, and the over-limit row
    // must land beyond it.
    ASSERT_EQ(limit, 11);

    // Stream 0 holds position, colour, one coordinate set and an integer
    // channel; normal and tangent sit on the stream after the last one (the
    // scratch stream); texture coordinate 2 on a stream beyond it.
    VertexChannelsLayout layout = {};
    // The initialisers give stream, offset, format and dimension. Stream 0 is packed: 12 bytes of
    // position, 4 of colour, 8 of coordinates and 4 of integer make the 28-byte stride used below.
    layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelNormal] = {1, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 1};
    layout.channels[kShaderChannelTexCoord0] = {0, 16, kChannelFormatFloat, 2};
    layout.channels[kShaderChannelTexCoord1] = {0, 16, kChannelFormatFloat, 0};
    layout.channels[kShaderChannelTexCoord2] = {2, 0, kChannelFormatFloat, 2};
    layout.channels[kShaderChannelTexCoord3] = {0, 24, kChannelFormatUInt32, 1};
    layout.channels[kShaderChannelTangent] = {1, 0, kChannelFormatFloat, 4};
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    VertexBuffer* vertices = device.CreateVertexBuffer();
    const std::vector<uint8_t> bytes(28 * 4, 0);
    device.UpdateVertexBuffer(vertices, 0, 0, bytes.size(), bytes.data(), 0);
    // One real stream is passed, which makes stream 1 the scratch stream and leaves stream 2 out
    // of reach.
    VertexStreamSource streams[1];
    streams[0].buffer = vertices;
    streams[0].stride = 28;

    enum { kStream = 0, kChunkDirection = 1 };
    struct Expected
    {
        // The location differs from the shader input number. Inputs 0, 1 and 2 keep their number,
        // 4 and 5 become 3 and 4, and 11 becomes 10. Generic inputs start again at 0 from input
        // 12, so 27 would be location 15, past the limit of 11.
        int location;
        int source;   // kStream or kChunkDirection
        int size;
        bool normalized;
        bool integer;
    };
    const struct
    {
        const char* what;
        std::vector<std::pair<int, int>> binds;   // (channel, shader input)
        // With 0 the channels on the scratch stream are skipped, since there is no chunk data for
        // them to read.
        int scratchVertexCount;
        std::vector<Expected> expected;
        const char* warning;
    } cases[] = {
        {"position, colour and a coordinate set",
         {{kShaderChannelVertex, 0}, {kShaderChannelColor, 1}, {kShaderChannelTexCoord0, 4}}, 0,
         {{0, kStream, 3, false, false}, {1, kStream, 4, true, false}, {3, kStream, 2, false, false}}, nullptr},
        {"nothing bound: location 0 stays enabled", {}, 0, {{0, kStream, 3, false, false}}, nullptr},
        {"a channel of dimension 0 is ignored", {{kShaderChannelTexCoord1, 5}}, 0, {}, nullptr},
        {"the scratch stream needs a scratch vertex count", {{kShaderChannelNormal, 2}, {kShaderChannelTangent, 11}}, 0, {}, nullptr},
        {"normal and tangent read the direction chunk", {{kShaderChannelNormal, 2}, {kShaderChannelTangent, 11}}, 3,
         {{2, kChunkDirection, 3, false, false}, {10, kChunkDirection, 4, false, false}}, nullptr},
        {"a stream beyond the scratch stream is never read", {{kShaderChannelTexCoord2, 6}}, 3, {}, nullptr},
        {"the coordinate without a set", {{kShaderChannelTexCoord0, 3}}, 0, {}, "Warning: unspecified texcoord bound\n"},
        {"generic inputs are normalised from location 0", {{kShaderChannelTexCoord0, 12}}, 0, {{0, kStream, 2, true, false}}, nullptr},
        {"beyond the attribute limit", {{kShaderChannelTexCoord0, 27}}, 0, {}, "Warning: Exceeds maximum vertex attributes.\n"},
        {"32-bit unsigned channels are integer attributes", {{kShaderChannelTexCoord3, 5}}, 0, {{4, kStream, 1, false, true}}, nullptr},
    };
    // Rows share one device, so attributes enabled by the previous row are still on when the next
    // begins. The setup has to switch off those it no longer needs.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ChannelAssigns channels;
        for (const auto& bind : c.binds)
            channels.Bind(bind.first, bind.second);
        m_Log->console.clear();
        SetupVertexAttributesGLES(channels, declaration, streams, 1, c.scratchVertexCount);
        // Asks with the index and count of the scratch data, so this names the buffer that scratch
        // attributes are expected to use.
        const uint32_t chunk = GLName(device.GetChunkVertexBuffer(1, c.scratchVertexCount).buffer);

        uint32_t expectedMask = 0;
        for (const Expected& e : c.expected)
        {
            // For locations 0, 1 and 3 the mask becomes 1 | 2 | 8 = 11.
            expectedMask |= 1u << e.location;
            EXPECT_EQ(AttributeState(api, e.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1) << e.location;
            EXPECT_EQ(uint32_t(AttributeState(api, e.location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING)),
                      e.source == kStream ? GLName(vertices) : chunk) << e.location;
            EXPECT_EQ(AttributeState(api, e.location, GL_VERTEX_ATTRIB_ARRAY_STRIDE), e.source == kStream ? 28 : 8) << e.location;
            EXPECT_EQ(AttributeState(api, e.location, GL_VERTEX_ATTRIB_ARRAY_SIZE), e.size) << e.location;
            EXPECT_EQ(AttributeState(api, e.location, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), e.normalized ? 1 : 0) << e.location;
            EXPECT_EQ(AttributeState(api, e.location, GL_VERTEX_ATTRIB_ARRAY_INTEGER), e.integer ? 1 : 0) << e.location;
        }
        expectedMask |= 1u;   // location 0 is never disabled
        // Covers the locations a row does not list too, which catches attributes left enabled by
        // an earlier row.
        for (int location = 0; location < limit; ++location)
            EXPECT_EQ(AttributeState(api, location, GL_VERTEX_ATTRIB_ARRAY_ENABLED), (expectedMask >> location) & 1) << location;
        // The wrapper's own record must match what GL reports, or later enable and disable calls
        // could be skipped wrongly.
        EXPECT_EQ(api.GetEnabledAttributes(), expectedMask);
        if (c.warning != nullptr)
        {
            ASSERT_EQ(m_Log->console.size(), 1u);
            EXPECT_EQ(m_Log->console[0], c.warning);
        }
        else
            EXPECT_TRUE(m_Log->console.empty());
    }
    device.DeleteVertexBuffer(vertices);
}

TEST_F(GLESDeviceTest, UniformCacheSendsChangedValuesWithTheCallOfTheirType)
{
    GfxDeviceGLES& device = CreateDevice(2);
    GLESApi& api = device.GetApi();
    // Every uniform contributes to the position, because a linker may drop unused ones and their
    // location would then be -1.
    const char* vertexSource =
        "#version 300 es\n"
        "uniform vec4 u_f; uniform ivec2 u_i; uniform bool u_b; uniform uvec4 u_u; uniform float u_s;\n"
        "in vec4 p;\n"
        "void main() { gl_Position = p * u_f * u_s + vec4(float(u_i.y), u_b ? 1.0 : 0.0, float(u_u.w), 0.0); }\n";
    const char* fragmentSource = "#version 300 es\nout lowp vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    uint32_t program = LinkTestProgram(api, vertexSource, fragmentSource);
    ASSERT_NE(program, 0u);
    api.UseProgram(program, false);
    // The driver chooses the locations, so they are looked up and the expectations below are
    // computed from them.
    const GLint f = api.gl.glGetUniformLocation(program, "u_f");
    const GLint i = api.gl.glGetUniformLocation(program, "u_i");
    const GLint b = api.gl.glGetUniformLocation(program, "u_b");
    const GLint u = api.gl.glGetUniformLocation(program, "u_u");
    const GLint s = api.gl.glGetUniformLocation(program, "u_s");
    ASSERT_TRUE(f >= 0 && i >= 0 && b >= 0 && u >= 0 && s >= 0);

    // Single vectors size the cache; matrices do not.
    GpuProgramParameters params;
    // The second argument is the value type, and the Set calls below pass the same number: 0 for
    // float, 1 for int, 2 for bool and 5 for unsigned. u_s is deliberately not added.
    params.AddVectorParam(f, 0, 4, "u_f", -1, nullptr);
    params.AddVectorParam(i, 1, 2, "u_i", -1, nullptr);
    params.AddVectorParam(b, 2, 1, "u_b", -1, nullptr);
    params.AddVectorParam(u, 5, 4, "u_u", -1, nullptr);
    params.AddMatrixParam(40, 0, "u_cacheTestMatrix", 4, 4, -1, nullptr);
    const int highest = std::max({f, i, b, u});
    UniformCacheGLES cache;
    cache.Create(params);
    // Entries are indexed by location, hence the highest one plus 1. The matrix at location 40
    // adds nothing to the size.
    EXPECT_EQ(cache.GetEntryCount(), highest + 1);

    CountingEntryPoints counting(api);
    const float ones[4] = {1, 2, 3, 4};
    cache.Set4(0, f, ones);
    cache.Set4(0, f, ones);
    EXPECT_EQ(counting.Count("glUniform4fv"), 1);
    const float zero[4] = {0.0f, 0, 0, 0};
    const float negativeZero[4] = {-0.0f, 0, 0, 0};
    cache.Set4(0, f, zero);
    cache.Set4(0, f, negativeZero);
    cache.Set4(0, f, negativeZero);
    // One call came from the first vector, one from zero and one from negative zero; only the
    // repeats were dropped. As 0.0f == -0.0f holds in C++, the cache has to compare bits rather
    // than float values.
    EXPECT_EQ(counting.Count("glUniform4fv"), 3);

    // Conversion to int cuts off towards zero, so 3.7 arrives as 3 and -2.9 as -2, as read back
    // below.
    const float integers[4] = {3.7f, -2.9f, 0, 0};
    cache.Set2(1, i, integers);
    const float truth[4] = {1, 0, 0, 0};
    cache.Set1(2, b, truth);
    // 4000000000 is above the largest signed 32-bit value, 2147483647, so it must be converted and
    // sent as unsigned.
    const float big[4] = {1, 2, 3, 4000000000.0f};
    cache.Set4(5, u, big);
    EXPECT_EQ(counting.Count("glUniform2iv"), 1);
    EXPECT_EQ(counting.Count("glUniform1iv"), 1);
    EXPECT_EQ(counting.Count("glUniform4uiv"), 1);
    EXPECT_EQ(counting.Count("glUniform4iv"), 0);
    EXPECT_EQ(api.gl.glGetError(), GLenum(GL_NO_ERROR));
    GLint read[4] = {};
    api.gl.glGetUniformiv(program, i, read);
    EXPECT_EQ(read[0], 3);
    EXPECT_EQ(read[1], -2);

    // A location the cache does not hold is sent every time.
    const float scale[4] = {2, 0, 0, 0};
    cache.Set1(0, s, scale);
    cache.Set1(0, s, scale);
    // If the driver placed u_s below the highest cached location, its slot exists although u_s was
    // never added, and the repeat is dropped. Past the end there is no slot, and both calls go
    // out.
    EXPECT_EQ(counting.Count("glUniform1fv"), s > highest ? 2 : 1);

    cache.Free();
    EXPECT_EQ(cache.GetEntryCount(), 0);
    // Unbound first, because GL postpones deleting a program while it is in use.
    api.UseProgram(0, false);
    api.DeleteProgram(program);
}
