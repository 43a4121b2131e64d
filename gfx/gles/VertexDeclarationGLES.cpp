/*
 * Links the vertex channels of a mesh to the inputs of a GLSL program in two stages. Before
 * linking, BindVertexAttributes searches the shader source for known input names, fixes their
 * locations and notes which channel feeds which shader input. At draw time,
 * SetupVertexAttributesGLES walks those assignments, finds each channel in the declaration's
 * layout and points the matching GL array at its stream. The draw path computes locations by
 * arithmetic instead of reading the table, so a change to one must be repeated in the other.
 */
#include "gfx/gles/VertexDeclarationGLES.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/gles/DrawBufferGLES.h"
#include "gfx/gles/GLESApi.h"
#include "render/mesh/VertexData.h"
#include <cstring>

namespace
{
// Each row's index equals its target. Row 3 has no location, so from row 4 on the location is one
// below the target: TexCoord2 is target 6 at location 5.
const VertexAttributeBindingGLES kBindings[kVertexAttributeBindingCount] = {
    {"_glesVertex", "in_POSITION0", "Vertex", 0, 0},
    {"_glesColor", "in_COLOR0", "Color", 1, 1},
    {"_glesNormal", "in_NORMAL0", "Normal", 2, 2},
    {"_gles_unused__", "_gles_unused__", "", -1, 3},
    {"_glesMultiTexCoord0", "in_TEXCOORD0", "TexCoord", 3, 4},
    {"_glesMultiTexCoord1", "in_TEXCOORD1", "TexCoord1", 4, 5},
    {"_glesMultiTexCoord2", "in_TEXCOORD2", "TexCoord2", 5, 6},
    {"_glesMultiTexCoord3", "in_TEXCOORD3", "TexCoord3", 6, 7},
    {"_glesMultiTexCoord4", "in_TEXCOORD4", "TexCoord4", 7, 8},
    {"_glesMultiTexCoord5", "in_TEXCOORD5", "TexCoord5", 8, 9},
    {"_glesMultiTexCoord6", "in_TEXCOORD6", "TexCoord6", 9, 10},
    {"_glesMultiTexCoord7", "in_TEXCOORD7", "TexCoord7", 10, 11},
};

// Counts matches without overlap. The word must not be empty, since the search would then never
// advance.
int CountOccurrences(const char* text, const char* word)
{
    int count = 0;
    const size_t length = strlen(word);
    for (const char* p = text; (p = strstr(p, word)) != nullptr; p += length)
        ++count;
    return count;
}

bool ReportTooManyAttributes()
{
    ReportError(LogModeError, __LINE__, "Shader uses too many vertex attributes for this platform");
    return false;
}
}  // namespace

VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelsLayout& layout)
{
    return QuarnNew<VertexDeclarationGLES>(kMemGfxDevice, layout);
}

void VertexDeclarationCacheGLES::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    QuarnDelete(declaration, kMemGfxDevice);
}

// There is no range check: the row must be 0 to 11.
const VertexAttributeBindingGLES& GetVertexAttributeBinding(int row)
{
    return kBindings[row];
}

bool BindVertexAttributes(GLESApi& api, const char* vertexSource, ChannelAssigns& channels, uint32_t program)
{
    const char* source = vertexSource != nullptr ? vertexSource : "";
    const int limit = GetGraphicsCaps().gles.maxVertexAttributes;

    // 1.
    for (const VertexAttributeBindingGLES& row : kBindings)
    {
        for (const char* name : {row.firstName, row.secondName})
        {
            if (strstr(source, name) == nullptr)
                continue;
            if (row.location >= limit)
                return ReportTooManyAttributes();
            if (row.location >= 0)
                api.gl.glBindAttribLocation(program, GLuint(row.location), name);
            const int channel = GetShaderChannelFromName(row.bindingName);
            if (channel >= 0)
                channels.Bind(channel, row.target);
        }
    }
    // 2. The tessellation position.
    if (CountOccurrences(source, "INTERNALTESSPOS") >= 2)
    {
        // A single mention, such as a declaration that nothing reads, does not get here. The
        // tessellation position shares location 0 and the vertex channel with the first table row.
        channels.Bind(kShaderChannelVertex, 0);
        api.gl.glBindAttribLocation(program, 0, strstr(source, "in_INTERNALTESSPOS0") != nullptr ? "in_INTERNALTESSPOS0"
                                                                                                   : "_glesInternalTessPos");
    }
    // 3. The tangent takes the first free input from 6 on.
    if (CountOccurrences(source, "TANGENT") >= 2)
    {
        // The table rows have claimed their targets by now, so the tangent cannot displace a
        // texture coordinate set in use. With sets 0 to 2 bound (targets 4 to 6) it gets target 7,
        // location 6.
        for (int target = 6; target <= 26; ++target)
        {
            if (channels.GetSourceForTarget(target) != ChannelAssigns::kUnbound)
                continue;
            // A location the device does not have cannot be bound.
            if (target - 1 >= limit)
                return ReportTooManyAttributes();
            channels.Bind(kShaderChannelTangent, target);
            api.gl.glBindAttribLocation(program, GLuint(target - 1),
                                        strstr(source, "in_TANGENT0") != nullptr ? "in_TANGENT0" : "_glesTANGENT");
            break;
        }
    }
    return true;
}

void BindFixedFunctionVertexAttributes(GLESApi& api, uint32_t program)
{
    const int limit = GetGraphicsCaps().gles.maxVertexAttributes;
    // No source is searched here: GL accepts a binding for a name the program lacks and ignores
    // it.
    for (const VertexAttributeBindingGLES& row : kBindings)
    {
        if (row.location >= 0 && row.location < limit)
            api.gl.glBindAttribLocation(program, GLuint(row.location), row.firstName);
    }
}

void SetupVertexAttributesGLES(const ChannelAssigns& channels, const VertexDeclaration* declaration,
                               const VertexStreamSource* streams, int streamCount, int scratchVertexCount)
{
    GLESApi* api = GetGLESApi();
    if (api == nullptr || declaration == nullptr)
        return;
    // The cast requires a declaration made by this device's cache.
    const VertexChannelsLayout& layout = static_cast<const VertexDeclarationGLES*>(declaration)->GetLayout();
    const int limit = GetGraphicsCaps().gles.maxVertexAttributes;
    const uint32_t targets = channels.GetTargetMap();
    uint32_t enabled = 0;
    // Stops once no bound input remains at or above the current one. An input skipped in the body
    // sets no bit in enabled, so the last loop can switch its array off.
    for (int input = 0; input < kShaderInputCount && (targets >> input) != 0; ++input)
    {
        if (((targets >> input) & 1u) == 0)
            continue;
        const int channel = channels.GetSourceForTarget(input);
        if (channel < 0 || channel >= kShaderChannelCount)
            continue;
        const ChannelInfo& info = layout.channels[channel];
        if (info.dimension == 0)
            continue;

        VertexStreamSource stream;
        // With 2 streams, indices 0 and 1 read the caller's array, 2 means the device's chunk
        // buffer, and a higher index is skipped before it could read past the array.
        if (info.stream > streamCount || (info.stream == streamCount && scratchVertexCount == 0))
            continue;
        if (info.stream == streamCount)
        {
            // Normals and tangents come from chunk buffer 1, the other channels from chunk buffer
            // 0.
            const bool direction = channel == kShaderChannelNormal || channel == kShaderChannelTangent;
            stream = GetRealGfxDevice().GetChunkVertexBuffer(direction ? 1 : 0, scratchVertexCount);
        }
        else
            stream = streams[info.stream];
        const DataBufferGLES* data = stream.buffer != nullptr ? static_cast<VertexBufferGLES*>(stream.buffer)->GetDataBuffer() : nullptr;
        if (data == nullptr)
            continue;

        // A colour is read as four components whatever dimension the layout gives.
        const int components = info.format == kChannelFormatColor ? 4 : info.dimension;
        int location;
        bool normalized;
        if (input == 3)
        {
            PrintConsole("Warning: unspecified texcoord bound\n");
            continue;
        }
        if (input < 3)
        {
            location = input;
            normalized = input == 1;
        }
        else if (input < 12)
        {
            // Closes the gap left by input 3: input 4 is location 3, input 11 is location 10.
            location = input - 1;
            normalized = false;
        }
        else
        {
            location = input - 12;
            normalized = true;
        }
        if (location >= limit)
        {
            PrintConsole("Warning: Exceeds maximum vertex attributes.\n");
            continue;
        }
        // The integer format takes precedence, so a UInt32 channel is passed as integer even on an
        // input that is otherwise normalized.
        const int kind = info.format == kChannelFormatUInt32 ? kGLESAttributeInteger
                         : normalized                        ? kGLESAttributeNormalized
                                                             : kGLESAttributeFloat;
        api->EnableVertexAttribute(location, data->GetGLName(), kind, components, info.format, int(stream.stride), info.offset);
        enabled |= 1u << location;
    }
    // An array left enabled by an earlier draw would still fetch from that draw's buffer.
    for (int location = 1; location < limit; ++location)
        if ((enabled & (1u << location)) == 0)
            api->DisableVertexAttribute(location);
}
