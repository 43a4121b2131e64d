#pragma once
#include "core/utility/Hash128.h"
#include "scene/GlobalGameManager.h"
#include "serialize/ObjectTransfers.h"
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The build the player runs: the scenes in build order (and the files that
// hold them), plugins to preload, capability flags, the version of the
// engine that made the data, the type hashes the data was built against and
// the preferred graphics APIs.
class BuildSettings : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(BuildSettings, GlobalGameManager)
public:
    enum { kTransferVersion = 2 };

    // Stored as maps; kept as arrays of pairs in stored order and searched
    // by binary search (the stored order is taken to be ascending).
    typedef std::vector<std::pair<int, Hash128>> ClassHashes;
    typedef std::vector<std::pair<Hash128, Hash128>> ScriptHashes;

    BuildSettings(MemLabelIdentifier label, ObjectCreationMode mode);
    ~BuildSettings() override;

    // Level file names from the scenes ("mainData", "level0", "level1", ...;
    // without scenes one empty scene stands in) and the parsed version.
    void AfterLoad(int loadMode) override;

    // Empty for an index outside the scene list.
    std::string GetLevelFileName(int index) const;
    // The scene path's last component without extension; empty outside.
    std::string GetLevelName(int index) const;
    // The first scene whose name equals the name, ASCII case ignored; -1 when none.
    int GetLevelIndex(const std::string& name) const;
    int GetLevelCount() const { return int(scenes.size()); }
    // The stored hash, or all zero when the class or script is not listed.
    Hash128 GetRuntimeClassHash(int classID) const;
    Hash128 GetScriptHash(const Hash128& scriptID) const;
    uint32_t GetParsedVersion() const { return m_ParsedVersion; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

    std::vector<std::string> scenes;
    std::vector<std::string> preloadedPlugins;
    bool hasShadows = true;
    bool hasSoftShadows = true;
    bool hasLocalLightShadows = true;
    bool enableDynamicBatching = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    bool hasClusterRendering = false;
    std::string m_Version = "1.6.0";
    ClassHashes runtimeClassHashes;
    ScriptHashes scriptHashes;
    std::vector<int> m_GraphicsAPIs;

private:
    std::vector<std::string> m_LevelFileNames;
    uint32_t m_ParsedVersion;
};

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(scenes, "scenes");
    transfer.Transfer(preloadedPlugins, "preloadedPlugins");
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(hasClusterRendering, "hasClusterRendering");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.TransferWithTypeName(runtimeClassHashes, "runtimeClassHashes", "map");
    transfer.TransferWithTypeName(scriptHashes, "scriptHashes", "map");
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
}

// The manager in slot 10 (no null check), and the same or null.
BuildSettings& GetBuildSettings();
BuildSettings* GetBuildSettingsPtr();
