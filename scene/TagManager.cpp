/*
 * Keeps two-way tables between numbers and names for tags and layers, plus an ordered list of
 * sorting layers with the index of the default one. A read first resets everything to the built-in
 * entries and then adds the stored user tags, layers and sorting layers on top, so a stored name
 * that clashes with a built-in one meets a table that is already filled. The lookups read what
 * those steps left and change nothing.
 */
#include "scene/TagManager.h"
#include "core/log/LogOutput.h"
#include "core/utility/StringUtility.h"

namespace
{
struct BuiltinName
{
    int number;
    const char* name;
};

// Registered in this order.
const BuiltinName kBuiltinTags[] = {
    {0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"},
    {5, "MainCamera"}, {7, "GameController"}, {6, "Player"},
};

const BuiltinName kBuiltinLayers[] = {
    {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"},
};

const char* const kDefaultSortingLayerName = "Default";
} // namespace

std::string GetVersion1LayerFieldName(int layer)
{
    return layer < TagManager::kFirstUserLayer ? FormatString("Builtin Layer %d", layer)
                                               : FormatString("User Layer %d", layer);
}

TagManager::TagManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_DefaultSortingLayerIndex(0)
{
}

TagManager::~TagManager() {}

void TagManager::LogDuplicate(const char* prefix, const std::string& name) const
{
    const std::string message = std::string(prefix) + name + " already registered";
    LogOutput(message.c_str(), 0, "", __LINE__, LogModeLog, GetInstanceID(), 0);
}

void TagManager::RegisterTag(int tag, const std::string& name)
{
    // The two maps are filled independently. With "Player" already registered as 6, registering it
    // again as 20000 leaves the name lookup at 6 but still records 20000 with the name "Player". A
    // repeated empty name is passed over without a log.
    if (!m_TagIDsByName.insert(std::make_pair(name, tag)).second && !name.empty())
        LogDuplicate("Default GameObject Tag: ", name);
    if (!m_TagNamesByID.insert(std::make_pair(tag, name)).second)
        LogDuplicate("Default GameObject Tag for name: ", name);
}

void TagManager::RegisterLayer(int layer, const std::string& name)
{
    if (layer < 0 || layer >= kLayerCount)
        return;
    // A second layer with a known name still takes that name in m_LayerNames, while the map goes
    // on giving the first number: naming layer 9 "Water" leaves NameToLayer("Water") at 4.
    if (!m_LayerNumbersByName.insert(std::make_pair(name, layer)).second && !name.empty())
        LogDuplicate("Default GameObject BitMask: ", name);
    if (!m_LayerNames[layer].empty())
        LogDuplicate("Default GameObject BitMask for name: ", name);
    else
        m_LayerNames[layer] = name;
}

void TagManager::ResetTagsAndLayers()
{
    m_TagIDsByName.clear();
    m_TagNamesByID.clear();
    m_LayerNumbersByName.clear();
    for (std::string& name : m_LayerNames)
        name.clear();

    m_SortingLayers.clear();
    m_SortingLayers.push_back(SortingLayerEntry{kDefaultSortingLayerName, 0});
    m_DefaultSortingLayerIndex = 0;

    // The tables must be empty by now, or the built-in entries would be logged as duplicates.
    for (const BuiltinName& tag : kBuiltinTags)
        RegisterTag(tag.number, tag.name);
    for (const BuiltinName& layer : kBuiltinLayers)
        RegisterLayer(layer.number, layer.name);
}

void TagManager::EnsureDefaultSortingLayer()
{
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.uniqueID == 0)
            return;
    }
    m_SortingLayers.insert(m_SortingLayers.begin(), SortingLayerEntry{kDefaultSortingLayerName, 0});
    m_DefaultSortingLayerIndex = 0;
}

void TagManager::RegisterStoredTags(const std::vector<std::string>& storedTags)
{
    int next = kFirstUserTag;
    for (const std::string& name : storedTags)
    {
        if (name.empty())
            continue;
        // The number goes up even when the name turns out to be a duplicate. The stored list "A",
        // "", "B" gives 20000 and 20001.
        RegisterTag(next++, name);
    }
}

void TagManager::RegisterStoredLayers(const std::vector<std::string>& storedLayers)
{
    // Stored data may hold fewer than 32 names: the user layers without an
    // entry are unnamed. Entries beyond the 32 layers name nothing.
    for (int layer = kFirstUserLayer; layer < kLayerCount; ++layer)
    {
        const std::string& name = size_t(layer) < storedLayers.size() ? storedLayers[size_t(layer)] : std::string();
        RegisterLayer(layer, name);
    }
}

void TagManager::SetStoredSortingLayers(const std::vector<SortingLayerEntry>& storedSortingLayers)
{
    m_SortingLayers = storedSortingLayers;
    EnsureDefaultSortingLayer();
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == 0)
        {
            // The whole list was replaced, and the stored default may stand at any position in it;
            // the first entry with ID 0 counts.
            m_DefaultSortingLayerIndex = int(i);
            break;
        }
    }
}

std::vector<std::string> TagManager::GetStoredTagNames() const
{
    std::vector<std::string> names;
    // The map is sorted by number, so starting at 20000 skips the built-in tags, and the walk ends
    // at the first number above 30000.
    for (NumberToNameMap::const_iterator it = m_TagNamesByID.lower_bound(kFirstUserTag);
         it != m_TagNamesByID.end() && it->first <= kLastUserTag; ++it)
        names.push_back(it->second);
    return names;
}

int TagManager::NameToLayer(const std::string& name) const
{
    NameToNumberMap::const_iterator it = m_LayerNumbersByName.find(name);
    return it != m_LayerNumbersByName.end() ? it->second : -1;
}

std::string TagManager::LayerToName(int layer) const
{
    if (layer < 0 || layer >= kLayerCount)
    {
        LogOutput("Layer index out of bounds", 0, "", __LINE__, LogModeError, 0, 0);
        return std::string();
    }
    return m_LayerNames[layer];
}

int TagManager::SortingLayerUniqueIDToValue(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        // For the list Back, Default, Front the default index is 1, so Back gives -1 and Front
        // gives 1.
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return int(i) - m_DefaultSortingLayerIndex;
    }
    return 0;
}
