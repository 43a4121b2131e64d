#include "render/shaders/lumaform/PropertyDeclaration.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include <strings.h>

namespace
{
const char* const kAttributeNames[] = {"HideInInspector", "PerRendererData", "NoScaleOffset", "Normal", "HDR", "Gamma"};

int AttributeFlag(const std::string& attribute)
{
    for (int bit = 0; bit < 6; ++bit)
        if (strcasecmp(attribute.c_str(), kAttributeNames[bit]) == 0)
            return 1 << bit;
    if (strcasecmp(attribute.c_str(), "sRGB") == 0)
        return PropertyDeclaration::kGamma;
    return 0;
}
}  // namespace

PropertyDeclaration::PropertyDeclaration(Type type_, const char* name_, const char* description_, const StringList& attributes)
    : name(name_ != nullptr ? name_ : "")
    , description(description_ != nullptr ? description_ : "")
    , otherAttributes(LabelledAllocator<std::string>(kMemShader))
    , type(type_)
{
    for (const std::string& attribute : attributes)
    {
        const int flag = AttributeFlag(attribute);
        if (flag != 0)
            flags |= flag;
        else
            otherAttributes.push_back(attribute);
    }
}

PropertyDeclaration::PropertyDeclaration(Type colorOrVector, const char* name_, const char* description_,
                                         const StringList& attributes, float x, float y, float z, float w)
    : PropertyDeclaration(colorOrVector == kColor ? kColor : kVector, name_, description_, attributes)
{
    values[0] = x;
    values[1] = y;
    values[2] = z;
    values[3] = w;
}

PropertyDeclaration::PropertyDeclaration(const char* name_, const char* description_, const StringList& attributes, float value)
    : PropertyDeclaration(kFloat, name_, description_, attributes)
{
    values[0] = value;
}

PropertyDeclaration::PropertyDeclaration(const char* name_, const char* description_, const StringList& attributes, float value,
                                         float minimum, float maximum)
    : PropertyDeclaration(kRange, name_, description_, attributes)
{
    values[0] = value;
    values[1] = minimum;
    values[2] = maximum;
}

PropertyDeclaration::PropertyDeclaration(const char* name_, const char* description_, const StringList& attributes,
                                         const PropertyTextureDefault& texture)
    : PropertyDeclaration(kTexture, name_, description_, attributes)
{
    defaultTexture = texture.defaultTexture;
    textureDimension = texture.dimension;
}

void AddPropertyDeclarationToSheet(const PropertyDeclaration& declaration, Lumaform::PropertySheet& sheet)
{
    const FastPropertyName name(FastPropertyName::GetOrRegisterIndex(declaration.name.c_str()));
    if (declaration.type == PropertyDeclaration::kColor || (declaration.flags & PropertyDeclaration::kGamma) != 0)
        sheet.AddGammaProperty(name);
    switch (declaration.type)
    {
        case PropertyDeclaration::kFloat:
        case PropertyDeclaration::kRange:
            sheet.SetFloat(name, declaration.values[0]);
            break;
        case PropertyDeclaration::kColor:
        case PropertyDeclaration::kVector:
            sheet.SetVector(name, Vector4f(declaration.values[0], declaration.values[1], declaration.values[2], declaration.values[3]));
            break;
        case PropertyDeclaration::kTexture:
            sheet.AddTexEnv(name, declaration.textureDimension, declaration.defaultTexture.c_str());
            break;
    }
}
