#pragma once
#include "core/memory/LabelledAllocator.h"
#include "render/shaders/TexEnv.h"
#include <string>
#include <vector>

namespace Lumaform
{
class PropertySheet;
}

// The default of a texture property as the parse builds it: the name of
// the default texture and the declared dimension.
struct PropertyTextureDefault
{
    std::string defaultTexture;
    int dimension = Lumaform::kTexDimAny;
};

// One entry of a shader's Properties block: name, display text, type,
// default value and bracketed attributes.
struct PropertyDeclaration
{
    enum Type
    {
        kColor = 0,
        kVector = 1,
        kFloat = 2,
        kRange = 3,
        kTexture = 4,
    };
    // Attributes recognised case-insensitively ("sRGB" also means Gamma).
    enum Flags
    {
        kHideInInspector = 1 << 0,
        kPerRendererData = 1 << 1,
        kNoScaleOffset = 1 << 2,
        kNormal = 1 << 3,
        kHDR = 1 << 4,
        kGamma = 1 << 5,
    };
    typedef std::vector<std::string, LabelledAllocator<std::string>> StringList;

    std::string name;
    std::string description;
    StringList otherAttributes;   // unrecognised attributes, in source order
    int32_t type;
    int32_t flags = 0;
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // range: default, minimum, maximum
    std::string defaultTexture;
    int32_t textureDimension = Lumaform::kTexDimAny;

    // A color (type kColor) or a vector (kVector).
    PropertyDeclaration(Type colorOrVector, const char* name, const char* description, const StringList& attributes,
                        float x, float y, float z, float w);
    // A float.
    PropertyDeclaration(const char* name, const char* description, const StringList& attributes, float value);
    // A range.
    PropertyDeclaration(const char* name, const char* description, const StringList& attributes, float value,
                        float minimum, float maximum);
    // A texture.
    PropertyDeclaration(const char* name, const char* description, const StringList& attributes,
                        const PropertyTextureDefault& texture);

private:
    PropertyDeclaration(Type type, const char* name, const char* description, const StringList& attributes);
};

// Enters a declaration's default into a shader's default sheet: colours and
// Gamma properties join the gamma set; floats and ranges give their first
// value, colours and vectors their four; textures an environment of their
// dimension and default texture with its derived vectors.
void AddPropertyDeclarationToSheet(const PropertyDeclaration& declaration, Lumaform::PropertySheet& sheet);
