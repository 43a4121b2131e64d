#pragma once
#include "core/memory/DynamicArray.h"
#include "render/shaders/ShaderVariantCollection.h"
#include "scene/GlobalGameManager.h"
#include "scene/ManagerContext.h"
#include "scene/PPtr.h"
#include "serialize/ObjectTransfers.h"
#include <cstdint>

class Shader;

// One built-in shader slot of the render paths: the shader and how the slot
// is filled. The player keeps the mode and reads only the shader.
struct BuiltinShaderSettings
{
    int32_t m_Mode = 1;
    PPtr<Shader> m_Shader;

    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The global manager that names the lighting shaders of the deferred render
// paths, the shaders a build keeps, and the shader variant collections that
// are warmed up at graphics start-up.
class GraphicsSettings : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(GraphicsSettings, GlobalGameManager)
public:
    typedef dynamic_array<PPtr<Shader>> ShaderList;
    typedef dynamic_array<PPtr<ShaderVariantCollection>> CollectionList;

    GraphicsSettings(MemLabelIdentifier label, ObjectCreationMode mode);

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}

    // Both modes 1 again.
    void ResetToDefaults() override;

    // Warms up each preloaded collection in list order (a collection does so
    // once however often it is listed). A reference that resolves to nothing,
    // or to an object that is not a collection, is skipped without a message.
    void WarmupPreloadedShaders();

    const BuiltinShaderSettings& GetDeferred() const { return m_Deferred; }
    const BuiltinShaderSettings& GetLegacyDeferred() const { return m_LegacyDeferred; }
    BuiltinShaderSettings& GetDeferred() { return m_Deferred; }
    BuiltinShaderSettings& GetLegacyDeferred() { return m_LegacyDeferred; }
    const ShaderList& GetAlwaysIncludedShaders() const { return m_AlwaysIncludedShaders; }
    ShaderList& GetAlwaysIncludedShaders() { return m_AlwaysIncludedShaders; }
    const CollectionList& GetPreloadedShaders() const { return m_PreloadedShaders; }
    CollectionList& GetPreloadedShaders() { return m_PreloadedShaders; }

    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_LegacyDeferred;
    ShaderList m_AlwaysIncludedShaders;
    CollectionList m_PreloadedShaders;
};

// The manager in its global-manager slot, or null when there is none.
inline GraphicsSettings* GetGraphicsSettingsPtr()
{
    return static_cast<GraphicsSettings*>(GetManagerPtrFromTable(kGraphicsSettingsSlot));
}
// The manager; only where it exists.
inline GraphicsSettings& GetGraphicsSettings() { return *GetGraphicsSettingsPtr(); }

template<class TransferFunction>
void BuiltinShaderSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Shader, "m_Shader");
}

template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
}
