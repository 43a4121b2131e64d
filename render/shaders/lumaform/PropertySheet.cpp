#include "render/shaders/lumaform/PropertySheet.h"
#include "core/log/LogOutput.h"
#include "core/math/ColorSpace.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/GfxDevice.h"
#include "render/textures/Texture.h"
#include <string>

namespace Lumaform
{
namespace
{
const Vector4f kZeroVector(0.0f, 0.0f, 0.0f, 0.0f);
const Vector4f kDefaultScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
const Vector4f kDefaultTexelSize(1.0f, 1.0f, 1.0f, 1.0f);

const Matrix4x4f& IdentityMatrix()
{
    static const Matrix4x4f identity = [] {
        Matrix4x4f m;
        m.SetIdentity();
        return m;
    }();
    return identity;
}

// The decode values of a texture without HDR encoding.
Vector4f PlainDecodeValues()
{
    return GetTextureDecodeValues(0, false, 1.0f);
}

bool IsTagged(FastPropertyName name)
{
    return name.index != -1 && (name.index & kFastPropertyTagMask) != 0;
}

BuiltinShaderParamValues* BuiltinValues()
{
    return IsGfxDevice() ? &GetGfxDevice().GetBuiltinParamValues() : nullptr;
}

TexEnv* BuiltinTexEnv(FastPropertyName name)
{
    const int index = name.index & kFastPropertyIndexMask;
    if ((name.index & kFastPropertyTagMask) != kFastPropertyBuiltinTexture || index >= kBuiltinTextureCount || !IsGfxDevice())
        return nullptr;
    return &GetGfxDevice().GetBuiltinTexEnv(index);
}

bool Matches(const TexEnv* env, int dimension)
{
    return env != nullptr && env->textureID != 0 && (dimension == kTexDimAny || dimension == env->textureDimension);
}

template<class Map>
const typename Map::mapped_type* Find(const PropertySheet* sheet, const Map& (PropertySheet::*get)() const, FastPropertyName name)
{
    if (sheet == nullptr)
        return nullptr;
    const Map& map = (sheet->*get)();
    typename Map::const_iterator found = map.find(name);
    return found != map.end() ? &found->second : nullptr;
}
// The value in the sheet (code 0), else in the global sheet (code 1), else
// null with code 4.
template<class Map>
const typename Map::mapped_type* FindInSheets(const PropertySheet* sheet, const PropertySheet* global,
                                              const Map& (PropertySheet::*get)() const, FastPropertyName name, WhereFound& where)
{
    if (const typename Map::mapped_type* value = Find(sheet, get, name))
    {
        where = kFoundInSheet;
        return value;
    }
    if (const typename Map::mapped_type* value = Find(global, get, name))
    {
        where = kFoundInGlobalSheet;
        return value;
    }
    where = kFoundDefault;
    return nullptr;
}
}  // namespace

PropertySheet::PropertySheet(MemLabelIdentifier label)
    : ThreadSharedObject(label)
    , m_Floats(std::less<FastPropertyName>(), FloatMap::allocator_type(label))
    , m_Vectors(std::less<FastPropertyName>(), VectorMap::allocator_type(label))
    , m_Matrices(std::less<FastPropertyName>(), MatrixMap::allocator_type(label))
    , m_TexEnvs(std::less<FastPropertyName>(), TexEnvMap::allocator_type(label))
    , m_GammaProperties(std::less<FastPropertyName>(), NameSet::allocator_type(label))
    , m_Buffers(std::less<FastPropertyName>(), BufferMap::allocator_type(label))
{
}

PropertySheet::PropertySheet(const PropertySheet& other)
    : ThreadSharedObject(other.GetMemoryLabel())
    , m_Floats(other.m_Floats)
    , m_Vectors(other.m_Vectors)
    , m_Matrices(other.m_Matrices)
    , m_TexEnvs(std::less<FastPropertyName>(), TexEnvMap::allocator_type(other.GetMemoryLabel()))
    , m_GammaProperties(other.m_GammaProperties)
    , m_Buffers(other.m_Buffers)
{
    for (const auto& [name, source] : other.m_TexEnvs)
    {
        TexEnvEntry& entry = m_TexEnvs[name];
        entry.texEnv = QuarnNew<TexEnv>(GetMemoryLabel(), *source.texEnv);
        entry.texEnv->owner = this;
        EnsureTexEnvDerivedValues(name, entry);
        *entry.scaleOffset = *source.scaleOffset;
        *entry.texelSize = *source.texelSize;
        *entry.hdr = *source.hdr;
        if (source.texEnv->scaleOffsetTarget != nullptr)
            entry.texEnv->scaleOffsetTarget = entry.scaleOffset;
    }
}

PropertySheet::~PropertySheet()
{
    for (auto& item : m_TexEnvs)
        QuarnDelete(item.second.texEnv, GetMemoryLabel());
}

void PropertySheet::SetFloat(FastPropertyName name, float value) { m_Floats[name] = value; }
void PropertySheet::SetVector(FastPropertyName name, const Vector4f& value) { m_Vectors[name] = value; }
void PropertySheet::SetMatrix(FastPropertyName name, const Matrix4x4f& value) { m_Matrices[name] = value; }
void PropertySheet::SetBuffer(FastPropertyName name, void* buffer) { m_Buffers[name] = buffer; }

void PropertySheet::SetVectorComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    VectorMap::iterator it = m_Vectors.find(name);
    if (it == m_Vectors.end())
        it = m_Vectors.emplace(name, kZeroVector).first;
    (&it->second.x)[component] = value;
}

Vector4f* PropertySheet::DerivedVector(FastPropertyName textureName, const char* suffix, const Vector4f& initial)
{
    const std::string derived = std::string(textureName.GetName()) + suffix;
    const FastPropertyName name(FastPropertyName::GetOrRegisterIndex(derived.c_str()));
    if ((name.index & kFastPropertyTagMask) == kFastPropertyBuiltinVector)
        if (BuiltinShaderParamValues* values = BuiltinValues())
            return &values->GetWritableVectorParam(name.index & kFastPropertyIndexMask);
    return &m_Vectors.emplace(name, initial).first->second;
}

void PropertySheet::EnsureTexEnvDerivedValues(FastPropertyName name, TexEnvEntry& entry)
{
    // A derived value of a built-in name points into the current device's
    // table. Once that device is gone (or another one came) the pointers are
    // resolved again: the sheet's own values are found where they were, the
    // built-in ones in the table of the device there is now.
    const void* table = BuiltinValues();
    if (entry.builtinTable != table)
    {
        Vector4f* const previousScaleOffset = entry.scaleOffset;
        entry.scaleOffset = entry.texelSize = entry.hdr = nullptr;
        entry.builtinTable = table;
        EnsureTexEnvDerivedValues(name, entry);
        if (entry.texEnv != nullptr && previousScaleOffset != nullptr &&
            entry.texEnv->scaleOffsetTarget == previousScaleOffset)
            entry.texEnv->scaleOffsetTarget = entry.scaleOffset;
        return;
    }
    if (entry.scaleOffset == nullptr)
        entry.scaleOffset = DerivedVector(name, "_ST", kDefaultScaleOffset);
    if (entry.texelSize == nullptr)
        entry.texelSize = DerivedVector(name, "_TexelSize", kDefaultTexelSize);
    if (entry.hdr == nullptr)
        entry.hdr = DerivedVector(name, "_HDR", PlainDecodeValues());
}

PropertySheet::TexEnvEntry& PropertySheet::AddTexEnv(FastPropertyName name, int dimension, const char* defaultTexture)
{
    TexEnvMap::iterator it = m_TexEnvs.find(name);
    if (it == m_TexEnvs.end())
    {
        it = m_TexEnvs.emplace(name, TexEnvEntry()).first;
        it->second.texEnv = QuarnNew<TexEnv>(GetMemoryLabel(), dimension, defaultTexture);
        it->second.texEnv->owner = this;
    }
    EnsureTexEnvDerivedValues(name, it->second);
    return it->second;
}

PropertySheet::TexEnvEntry& PropertySheet::GetOrCreateTexEnv(FastPropertyName name)
{
    return AddTexEnv(name, kTexDimAny, nullptr);
}

const PropertySheet::TexEnvEntry* PropertySheet::FindTexEnvEntry(FastPropertyName name) const
{
    TexEnvMap::const_iterator found = m_TexEnvs.find(name);
    return found != m_TexEnvs.end() ? &found->second : nullptr;
}

void PropertySheet::WriteScaleOffset(const TexEnvEntry& entry)
{
    const TexEnv& env = *entry.texEnv;
    *entry.scaleOffset = Vector4f(env.scale[0] * env.uvScale[0], env.scale[1] * env.uvScale[1], env.offset[0], env.offset[1]);
}

void PropertySheet::ReportDimensionMismatch(FastPropertyName name, const TexEnvEntry& entry, const Texture* texture) const
{
    const int declared = entry.texEnv->declaredDimension;
    if (declared != kTexDimAny && texture->GetDimension() != declared)
        ReportError(LogModeError, __LINE__, "Error assigning %s texture to %s texture property '%s': Dimensions must match",
                    GetTextureDimensionName(texture->GetDimension()), GetTextureDimensionName(declared), name.GetName());
}

void PropertySheet::AssignEntryTexture(FastPropertyName name, TexEnvEntry& entry, Texture* texture, const float* scaleOffset)
{
    TexEnv& env = *entry.texEnv;
    if (texture != nullptr)
        env.AssignTexture(texture->GetTextureID(), texture->GetDimension(), texture, entry.scaleOffset);
    else
        env.AssignTexture(TextureID(), env.textureDimension, nullptr, entry.scaleOffset);
    if (scaleOffset != nullptr)
    {
        env.SetTextureOffset(scaleOffset[2], scaleOffset[3]);
        env.SetTextureScale(scaleOffset[0], scaleOffset[1]);
    }
    if (texture != nullptr)
    {
        *entry.texelSize = Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), float(texture->GetDataWidth()),
                                    float(texture->GetDataHeight()));
        const bool srgb = GetActiveColorSpace() == 1 && texture->GetStoredColorSpace() != 0;
        *entry.hdr = GetTextureDecodeValues(texture->GetLightmapFormat(), srgb, 1.0f);
        ReportDimensionMismatch(name, entry, texture);
    }
    else
    {
        *entry.texelSize = kDefaultTexelSize;
        *entry.hdr = PlainDecodeValues();
    }
    WriteScaleOffset(entry);
}

void PropertySheet::SetTexture(FastPropertyName name, Texture* texture)
{
    AssignEntryTexture(name, GetOrCreateTexEnv(name), texture, nullptr);
}

void PropertySheet::SetTextureWithScaleAndOffset(FastPropertyName name, Texture* texture, float scaleX, float scaleY,
                                                 float offsetX, float offsetY)
{
    const float scaleOffset[4] = {scaleX, scaleY, offsetX, offsetY};
    AssignEntryTexture(name, GetOrCreateTexEnv(name), texture, scaleOffset);
}

void PropertySheet::SetTextureWithPlacement(FastPropertyName name, TextureID id, int width, int height, float texelWidth,
                                            float texelHeight, float uvScaleX, float uvScaleY)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(name);
    TexEnv& env = *entry.texEnv;
    if (id.IsValid())
    {
        env.AssignTexture(id, kTexDim2D, nullptr, entry.scaleOffset);
        env.uvScale[0] = uvScaleX;
        env.uvScale[1] = uvScaleY;
        *entry.texelSize = Vector4f(texelWidth, texelHeight, float(width), float(height));
    }
    else
    {
        env.AssignTexture(TextureID(), env.textureDimension, nullptr, entry.scaleOffset);
        *entry.texelSize = kDefaultTexelSize;
    }
    WriteScaleOffset(entry);
    *entry.hdr = PlainDecodeValues();
}

void PropertySheet::SetTextureOffset(FastPropertyName name, float x, float y)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(name);
    entry.texEnv->SetTextureOffset(x, y);
    entry.scaleOffset->z = x;
    entry.scaleOffset->w = y;
}

void PropertySheet::SetTextureScale(FastPropertyName name, float x, float y)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(name);
    entry.texEnv->SetTextureScale(x, y);
    entry.scaleOffset->x = x * entry.texEnv->uvScale[0];
    entry.scaleOffset->y = y * entry.texEnv->uvScale[1];
}

void PropertySheet::SetTextureScaleOffsetComponent(FastPropertyName name, int index, float value)
{
    if (index < 0 || index > 3)
        return;
    TexEnvEntry& entry = GetOrCreateTexEnv(name);
    entry.texEnv->SetScaleOffsetComponent(index, value);
    (&entry.scaleOffset->x)[index] = index < 2 ? value * entry.texEnv->uvScale[index] : value;
}

bool PropertySheet::HasProperty(FastPropertyName name) const
{
    return m_Floats.count(name) != 0 || m_Vectors.count(name) != 0 || m_Matrices.count(name) != 0 ||
           m_TexEnvs.count(name) != 0 || m_Buffers.count(name) != 0;
}

size_t PropertySheet::GetMemoryUsage() const
{
    return sizeof(PropertySheet) + 8 * m_Floats.size() + 20 * m_Vectors.size() + 68 * m_Matrices.size() +
           36 * m_TexEnvs.size() + 8 * m_GammaProperties.size() + 12 * m_Buffers.size();
}

void PropertySheet::ReleaseTextureReferences()
{
    for (auto& item : m_TexEnvs)
        if (Texture* texture = item.second.texEnv->registeredTexture)
            texture->RemoveUser(item.second.texEnv, size_t(item.second.texEnv->registrationIndex));
}

float PropertySheet::FindFloatValue(const PropertySheet* sheet, const PropertySheet* global, FastPropertyName name, WhereFound& where)
{
    const float* value = FindFloatValuePointer(sheet, global, name, where);
    return value != nullptr ? *value : 0.0f;
}

const float* PropertySheet::FindFloatValuePointer(const PropertySheet* sheet, const PropertySheet* global, FastPropertyName name,
                                                  WhereFound& where)
{
    if (name.index == -1 || IsTagged(name))
        return &FindVectorValue(sheet, global, name, where).x;
    return FindInSheets(sheet, global, &PropertySheet::GetFloats, name, where);
}

const Vector4f& PropertySheet::FindVectorValue(const PropertySheet* sheet, const PropertySheet* global, FastPropertyName name,
                                               WhereFound& where)
{
    if (name.index == -1)
    {
        where = kNotInitializedName;
        return kZeroVector;
    }
    if (IsTagged(name))
    {
        where = kFoundBuiltin;
        const int index = name.index & kFastPropertyIndexMask;
        const BuiltinShaderParamValues* values = BuiltinValues();
        return values != nullptr && index < kBuiltinVectorParamCount ? values->GetVectorParam(index) : kZeroVector;
    }
    const Vector4f* value = FindInSheets(sheet, global, &PropertySheet::GetVectors, name, where);
    return value != nullptr ? *value : kZeroVector;
}

const Matrix4x4f& PropertySheet::FindMatrixValue(const PropertySheet* sheet, const PropertySheet* global, FastPropertyName name,
                                                 WhereFound& where)
{
    if (name.index == -1)
    {
        where = kNotInitializedName;
        return IdentityMatrix();
    }
    if (IsTagged(name))
    {
        where = kFoundBuiltin;
        const int index = name.index & kFastPropertyIndexMask;
        const BuiltinShaderParamValues* values = BuiltinValues();
        return values != nullptr && index < kBuiltinMatrixParamCount ? values->GetMatrixParam(index) : IdentityMatrix();
    }
    const Matrix4x4f* value = FindInSheets(sheet, global, &PropertySheet::GetMatrices, name, where);
    return value != nullptr ? *value : IdentityMatrix();
}

void* PropertySheet::FindBufferValue(const PropertySheet* sheet, const PropertySheet* global, FastPropertyName name, WhereFound& where)
{
    if (name.index == -1)
    {
        where = kNotInitializedName;
        return nullptr;
    }
    for (const PropertySheet* source : {sheet, global})
        if (source != nullptr)
        {
            BufferMap::const_iterator found = source->m_Buffers.find(name);
            if (found != source->m_Buffers.end() && found->second != nullptr)
            {
                where = source == sheet ? kFoundInSheet : kFoundInGlobalSheet;
                return found->second;
            }
        }
    where = kFoundDefault;
    return nullptr;
}

TexEnv* PropertySheet::FindTexEnv(const PropertySheet* sheet, const PropertySheet* global, FastPropertyName name, int dimension,
                                  WhereFound& where)
{
    if (IsTagged(name))
    {
        where = kFoundBuiltin;
        TexEnv* env = BuiltinTexEnv(name);
        if (Matches(env, dimension))
            return env;
    }
    if (const TexEnvEntry* entry = Find(sheet, &PropertySheet::GetTexEnvs, name))
    {
        where = kFoundInSheet;
        if (Matches(entry->texEnv, dimension))
            return entry->texEnv;
        const FastPropertyName fallback(entry->texEnv->defaultTextureName);
        if (IsTagged(fallback))
        {
            where = kFoundBuiltin;
            TexEnv* env = BuiltinTexEnv(fallback);
            if (Matches(env, dimension))
                return env;
        }
        else if (const TexEnvEntry* globalEntry = Find(global, &PropertySheet::GetTexEnvs, fallback))
        {
            where = kFoundInGlobalSheet;
            if (Matches(globalEntry->texEnv, dimension))
                return globalEntry->texEnv;
        }
    }
    if (const TexEnvEntry* entry = Find(global, &PropertySheet::GetTexEnvs, name))
    {
        where = kFoundInGlobalSheet;
        if (Matches(entry->texEnv, dimension))
            return entry->texEnv;
    }
    where = kFoundDefault;
    return &GetDefaultTexEnv(dimension);
}

int PropertySheet::GetTexEnvDimension(const PropertySheet* sheet, const PropertySheet* global, FastPropertyName name)
{
    const TexEnv* env = nullptr;
    if (IsTagged(name))
        env = BuiltinTexEnv(name);
    else if (const TexEnvEntry* entry = Find(sheet, &PropertySheet::GetTexEnvs, name))
        env = entry->texEnv;
    else if (const TexEnvEntry* globalEntry = Find(global, &PropertySheet::GetTexEnvs, name))
        env = globalEntry->texEnv;
    return env != nullptr ? env->textureDimension : -1;
}
}  // namespace Lumaform
