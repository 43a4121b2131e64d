#include "files/BuildSettings.h"
#include "core/utility/PathNameUtility.h"
#include "core/utility/StringUtility.h"
#include "scene/ManagerContext.h"
#include <algorithm>

namespace
{
bool ScriptIDLess(const Hash128& a, const Hash128& b)
{
    if (a.hashData.u64[0] != b.hashData.u64[0])
        return a.hashData.u64[0] < b.hashData.u64[0];
    return a.hashData.u64[1] < b.hashData.u64[1];
}
} // namespace

BuildSettings::BuildSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_ParsedVersion(ParseVersionString("1.6.0"))
{
}

BuildSettings::~BuildSettings() {}

void BuildSettings::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    m_LevelFileNames = scenes;
    if (scenes.empty())
    {
        m_LevelFileNames.assign(1, "mainData");
        scenes.push_back(std::string());
    }
    else
    {
        // The first scene shares "mainData" with the global managers.
        m_LevelFileNames[0] = "mainData";
        for (size_t i = 1; i < m_LevelFileNames.size(); ++i)
            m_LevelFileNames[i] = FormatString("level%d", int(i - 1));
    }
    m_ParsedVersion = ParseVersionString(m_Version.c_str());
}

std::string BuildSettings::GetLevelFileName(int index) const
{
    if (index < 0 || size_t(index) >= scenes.size() || size_t(index) >= m_LevelFileNames.size())
        return std::string();
    return m_LevelFileNames[size_t(index)];
}

std::string BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || size_t(index) >= scenes.size())
        return std::string();
    return DeletePathNameExtension(GetLastPathNameComponent(scenes[size_t(index)]));
}

int BuildSettings::GetLevelIndex(const std::string& name) const
{
    for (size_t i = 0; i < scenes.size(); ++i)
        if (StrICmp(GetLevelName(int(i)).c_str(), name.c_str()) == 0)
            return int(i);
    return -1;
}

Hash128 BuildSettings::GetRuntimeClassHash(int classID) const
{
    ClassHashes::const_iterator it = std::lower_bound(
        runtimeClassHashes.begin(), runtimeClassHashes.end(), classID,
        [](const std::pair<int, Hash128>& entry, int id) { return entry.first < id; });
    if (it != runtimeClassHashes.end() && it->first == classID)
        return it->second;
    return Hash128();
}

Hash128 BuildSettings::GetScriptHash(const Hash128& scriptID) const
{
    ScriptHashes::const_iterator it = std::lower_bound(
        scriptHashes.begin(), scriptHashes.end(), scriptID,
        [](const std::pair<Hash128, Hash128>& entry, const Hash128& id) { return ScriptIDLess(entry.first, id); });
    if (it != scriptHashes.end() && it->first == scriptID)
        return it->second;
    return Hash128();
}

BuildSettings& GetBuildSettings()
{
    return static_cast<BuildSettings&>(GetManagerFromTable(kBuildSettingsSlot));
}

BuildSettings* GetBuildSettingsPtr()
{
    return static_cast<BuildSettings*>(GetManagerPtrFromTable(kBuildSettingsSlot));
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(BuildSettings)
