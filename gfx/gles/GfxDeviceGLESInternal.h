/*
 * Looks up the indices of the fixed-function built-in vectors by name and casts the general buffer
 * types to the GLES ones. The draw code takes the index table from GetFixedFunctionVectors and
 * writes its values through those indices before a draw.
 */
#pragma once
// What the OpenGL ES device's source files (GfxDeviceGLES*.cpp) share and
// nothing else includes.
#include "core/utility/StringUtility.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/gles/DrawBufferGLES.h"

namespace GfxDeviceGLESInternal
{
// Indices of the fixed-function built-in vectors the device resets.
struct FixedFunctionVectors
{
    // An index stays -1 if the lookup does not set it, so it has to be tested before use.
    int emission, ambient, diffuse, specular, shininess, alphaTestReference, fogColor, fogParams, ffColor;
    int textureEnvColor[4];
    int textureST[4];
    int lightColor[8];
};

inline const FixedFunctionVectors& GetFixedFunctionVectors()
{
    // Filled on the first call and kept; the language initialises a local static once even when
    // threads race for it.
    static const FixedFunctionVectors vectors = [] {
        FixedFunctionVectors v;
        auto find = [](const char* name) {
            int index = -1;
            FindBuiltinVectorParam(name, &index);
            return index;
        };
        v.emission = find("_glesFrontMaterial.emission");
        v.ambient = find("_glesFrontMaterial.ambient");
        v.diffuse = find("_glesFrontMaterial.diffuse");
        v.specular = find("_glesFrontMaterial.specular");
        v.shininess = find("_glesFrontMaterial.shininess");
        v.alphaTestReference = find("_glesAlphaTestReference");
        v.fogColor = find("_glesFogColor");
        v.fogParams = find("_glesFogParams");
        v.ffColor = find("_glesFFColor");
        for (int i = 0; i < 4; ++i)
        {
            v.textureEnvColor[i] = find(FormatString("_glesTextureEnvColor%d", i).c_str());
            v.textureST[i] = find(FormatString("_glesTextureST%d", i).c_str());
        }
        for (int i = 0; i < 8; ++i)
            v.lightColor[i] = find(FormatString("_glesLightColor%d", i).c_str());
        return v;
    }();
    return vectors;
}

// These casts are unchecked, so the buffer must really be of the GLES type; null stays null.
inline VertexBufferGLES* AsGLES(VertexBuffer* buffer) { return static_cast<VertexBufferGLES*>(buffer); }
inline IndexBufferGLES* AsGLES(IndexBuffer* buffer) { return static_cast<IndexBufferGLES*>(buffer); }
} // namespace GfxDeviceGLESInternal
