#pragma once
#include "core/math/Matrix4x4.h"
#include "core/math/Vector4.h"
#include "core/memory/LabelledAllocator.h"
#include "core/utility/ThreadSharedObject.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/TexEnv.h"
#include <map>
#include <set>

class Texture;
namespace Quarn
{
class Material;
}

namespace Lumaform
{
// Where a lookup found its value.
enum WhereFound
{
    kFoundInSheet = 0,
    kFoundInGlobalSheet = 1,
    kFoundBuiltin = 2,
    kNotInitializedName = 3,
    kFoundDefault = 4,
};

// Shader property values by name: floats, vectors, matrices, textures (as
// texture environments) and buffers, and the names declared as gamma
// values. A texture property keeps three derived vectors, "<name>_ST",
// "<name>_TexelSize" and "<name>_HDR", which live in this sheet's vectors or,
// for names of the device's built-in vectors, in the device's slots.
// Shared with the graphics worker by reference count; changed on the main
// thread only.
class PropertySheet : public ThreadSharedObject
{
public:
    struct TexEnvEntry
    {
        TexEnv* texEnv = nullptr;
        Vector4f* scaleOffset = nullptr;
        Vector4f* texelSize = nullptr;
        Vector4f* hdr = nullptr;
        // The device table the derived values were resolved against: those
        // of built-in names live in the device, and go when it goes.
        const void* builtinTable = nullptr;
    };

    template<class V>
    using Map = std::map<FastPropertyName, V, std::less<FastPropertyName>, LabelledAllocator<std::pair<const FastPropertyName, V>>>;
    typedef Map<float> FloatMap;
    typedef Map<Vector4f> VectorMap;
    typedef Map<Matrix4x4f> MatrixMap;
    typedef Map<TexEnvEntry> TexEnvMap;
    typedef Map<void*> BufferMap;
    typedef std::set<FastPropertyName, std::less<FastPropertyName>, LabelledAllocator<FastPropertyName>> NameSet;

    explicit PropertySheet(MemLabelIdentifier label = kMemShader);
    // An independent copy: texture environments are copied (registering
    // with the same textures) and their derived vectors point into the copy.
    PropertySheet(const PropertySheet& other);
    PropertySheet& operator=(const PropertySheet&) = delete;
    ~PropertySheet() override;

    Quarn::Material* GetOwner() const { return m_Owner; }
    void SetOwner(Quarn::Material* owner) { m_Owner = owner; }

    void SetFloat(FastPropertyName name, float value);
    void SetVector(FastPropertyName name, const Vector4f& value);
    void SetVectorComponent(FastPropertyName name, int component, float value);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value);
    void SetBuffer(FastPropertyName name, void* buffer);

    void SetTexture(FastPropertyName name, Texture* texture);
    void SetTextureWithScaleAndOffset(FastPropertyName name, Texture* texture, float scaleX, float scaleY,
                                      float offsetX, float offsetY);
    // A texture known only by its device identifier (a render target): 2-D.
    void SetTextureWithPlacement(FastPropertyName name, TextureID id, int width, int height, float texelWidth,
                                 float texelHeight, float uvScaleX, float uvScaleY);
    void SetTextureOffset(FastPropertyName name, float x, float y);
    void SetTextureScale(FastPropertyName name, float x, float y);
    void SetTextureScaleOffsetComponent(FastPropertyName name, int index, float value);

    // The entry of a texture property, created (declared "any") when absent.
    TexEnvEntry& GetOrCreateTexEnv(FastPropertyName name);
    // Adds a texture property declared with a dimension and default texture;
    // an existing entry is kept.
    TexEnvEntry& AddTexEnv(FastPropertyName name, int dimension, const char* defaultTexture);
    // Finds or creates the three derived vectors of the entry.
    void EnsureTexEnvDerivedValues(FastPropertyName name, TexEnvEntry& entry);
    const TexEnvEntry* FindTexEnvEntry(FastPropertyName name) const;

    void AddGammaProperty(FastPropertyName name) { m_GammaProperties.insert(name); }
    bool IsGammaProperty(FastPropertyName name) const { return m_GammaProperties.count(name) != 0; }

    // Floats, vectors, matrices, textures and buffers, in that order.
    bool HasProperty(FastPropertyName name) const;
    // An estimate: the record plus a fixed size per entry of every map.
    size_t GetMemoryUsage() const;
    // Every texture environment leaves its texture's list.
    void ReleaseTextureReferences();

    const FloatMap& GetFloats() const { return m_Floats; }
    const VectorMap& GetVectors() const { return m_Vectors; }
    const MatrixMap& GetMatrices() const { return m_Matrices; }
    const TexEnvMap& GetTexEnvs() const { return m_TexEnvs; }

    // Resolution of a value: a name of the device's built-in tables reads the
    // device's value; any other the sheet, then the global sheet, then a
    // default (0, zero vector, identity, null, the default environment of the
    // dimension). sheet and global may be null.
    static float FindFloatValue(const PropertySheet* sheet, const PropertySheet* global, FastPropertyName name, WhereFound& where);
    // Where the float lives (a sheet's entry or the x of a built-in vector);
    // null when it is taken as the default.
    static const float* FindFloatValuePointer(const PropertySheet* sheet, const PropertySheet* global, FastPropertyName name,
                                              WhereFound& where);
    static const Vector4f& FindVectorValue(const PropertySheet* sheet, const PropertySheet* global, FastPropertyName name, WhereFound& where);
    static const Matrix4x4f& FindMatrixValue(const PropertySheet* sheet, const PropertySheet* global, FastPropertyName name, WhereFound& where);
    static void* FindBufferValue(const PropertySheet* sheet, const PropertySheet* global, FastPropertyName name, WhereFound& where);
    static TexEnv* FindTexEnv(const PropertySheet* sheet, const PropertySheet* global, FastPropertyName name, int dimension, WhereFound& where);
    static TexEnv* FindTexEnvAnyDimension(const PropertySheet* sheet, const PropertySheet* global, FastPropertyName name, WhereFound& where)
    {
        return FindTexEnv(sheet, global, name, kTexDimAny, where);
    }
    // The dimension of the texture bound to a texture property, -1 when none.
    static int GetTexEnvDimension(const PropertySheet* sheet, const PropertySheet* global, FastPropertyName name);

private:
    Vector4f* DerivedVector(FastPropertyName textureName, const char* suffix, const Vector4f& initial);
    void WriteScaleOffset(const TexEnvEntry& entry);
    // Binds the texture (or nothing), sets tiling when given (scale x, y,
    // offset x, y) and writes the derived vectors.
    void AssignEntryTexture(FastPropertyName name, TexEnvEntry& entry, Texture* texture, const float* scaleOffset);
    void ReportDimensionMismatch(FastPropertyName name, const TexEnvEntry& entry, const Texture* texture) const;

    FloatMap m_Floats;
    VectorMap m_Vectors;
    MatrixMap m_Matrices;
    TexEnvMap m_TexEnvs;
    NameSet m_GammaProperties;
    BufferMap m_Buffers;
    Quarn::Material* m_Owner = nullptr;
};
}  // namespace Lumaform
