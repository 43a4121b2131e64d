#include "gfx/gles/VertexDeclarationGLES.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/GLESApi.h"
#include <cstring>

namespace
{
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
        channels.Bind(kShaderChannelVertex, 0);
        api.gl.glBindAttribLocation(program, 0, strstr(source, "in_INTERNALTESSPOS0") != nullptr ? "in_INTERNALTESSPOS0"
                                                                                                   : "_glesInternalTessPos");
    }
    // 3. The tangent takes the first free input from 6 on.
    if (CountOccurrences(source, "TANGENT") >= 2)
    {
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
    for (const VertexAttributeBindingGLES& row : kBindings)
    {
        if (row.location >= 0 && row.location < limit)
            api.gl.glBindAttribLocation(program, GLuint(row.location), row.firstName);
    }
}
