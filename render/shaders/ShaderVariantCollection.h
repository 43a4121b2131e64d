#pragma once
#include "gfx/device/LabelledAllocator.h"
#include "render/shaders/ShaderKeywords.h"
#include "scene/Object.h"
#include <cstddef>
#include <cstdint>

class Shader;

// A list of shader variants (a keyword set and a pass type, by shader) that
// are drawn once, invisibly, before the first frame needs them, so that the
// driver compiles their programs ahead of time.
//
// Collections are made in code and have no class ID and no stored form of
// their own: they take part in the instance-ID map so that references
// (PPtr<ShaderVariantCollection>, as the graphics settings keep) can name
// them, and such a reference is told apart from one to another object by
// type when it is dereferenced (see AsCollection).
class ShaderVariantCollection : public Object
{
public:
    typedef Object Super;
    static const char* GetClassStringStatic() { return "ShaderVariantCollection"; }

    struct ShaderVariant
    {
        ShaderKeywordSet keywords;
        int32_t passType;   // a PassLightMode
    };
    typedef LabelledVector<ShaderVariant> VariantList;
    // By the shader's instance ID.
    typedef LabelledMap<int32_t, VariantList> ShaderMap;

    ShaderVariantCollection(MemLabelIdentifier label = kMemShader, ObjectCreationMode mode = kCreateObjectDefault);
    // A collection made in code, with a run-time instance ID (destroyed
    // like any object, DestroySingleObject).
    static ShaderVariantCollection* Create();
    // The object as a collection; null for null and for any other object.
    static ShaderVariantCollection* AsCollection(Object* object);

    // Lists the variant for the shader; false when it is listed already or
    // there is no shader.
    bool AddVariant(const Shader* shader, const ShaderKeywordSet& keywords, int passType);
    const ShaderMap& GetShaders() const { return m_Shaders; }
    bool IsWarmedUp() const { return m_WarmedUp; }

    // Draws one triangle with every listed variant, once per collection: on
    // the current device (a frame is opened for it when none is), under a
    // full-screen orthographic projection, with each variant's keywords as
    // the global keywords. Of each shader that is loaded and parsed, the
    // first pass of the variant's pass type in the first subshader within the
    // global maximum LOD that has one is drawn when it is an ordinary pass.
    // The device's matrices and the global keywords are restored.
    void WarmUp();

private:
    ShaderMap m_Shaders;
    bool m_WarmedUp;
};

// Warms up every collection of the list (null entries are skipped); the
// graphics settings' preloaded collections go through here at start-up.
void WarmupShaderVariantCollections(ShaderVariantCollection* const* collections, size_t count);
