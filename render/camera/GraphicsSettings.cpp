/*
 * Sets the default shader modes and resolves the preloaded references into collections that are
 * warmed up in one call.
 */
#include "render/camera/GraphicsSettings.h"
#include "render/shaders/Shader.h"

QUARN_IMPLEMENT_OBJECT_TRANSFERS(GraphicsSettings)

GraphicsSettings::GraphicsSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_AlwaysIncludedShaders(label)
    , m_PreloadedShaders(label)
{
}

void GraphicsSettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    // This override changes the modes alone; it does not touch the shader references or the two
    // lists.
    m_Deferred.m_Mode = 1;
    m_LegacyDeferred.m_Mode = 1;
}

void GraphicsSettings::WarmupPreloadedShaders()
{
    dynamic_array<ShaderVariantCollection*> collections(kMemTempAlloc);
    collections.reserve(m_PreloadedShaders.size());
    for (const PPtr<ShaderVariantCollection>& reference : m_PreloadedShaders)
    {
        // Loaded from its file when it is not in memory yet.
        Object* object = PPtr<Object>(reference.GetInstanceID()).Dereference();
        // Skipped entries leave no gap: for A, a dead reference and B, the warm-up gets A and B in
        // that order.
        if (ShaderVariantCollection* collection = ShaderVariantCollection::AsCollection(object))
            collections.push_back(collection);
    }
    WarmupShaderVariantCollections(collections.data(), collections.size());
}
