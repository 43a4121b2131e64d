#pragma once
#include "core/memory/LabelledAllocator.h"
#include "scene/GlobalGameManager.h"
#include "serialize/ObjectTransfers.h"
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One sorting layer: renderers and canvases draw in the order of the list.
// The entry with unique ID 0 is the default layer, "Default".
struct SortingLayerEntry
{
    std::string name;
    uint32_t uniqueID = 0;

    static const char* GetTypeString() { return "SortingLayerEntry"; }

    // name ("string"), an alignment, uniqueID ("unsigned int"), an alignment.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name", 0);
        transfer.Align();
        transfer.Transfer(uniqueID, "uniqueID", 0);
        transfer.Align();
    }

    bool operator==(const SortingLayerEntry& other) const
    {
        return name == other.name && uniqueID == other.uniqueID;
    }
};

// The global manager that names the 32 layers, registers the tags game objects
// carry as numbers, and keeps the sorting layers in drawing order. Built-in
// tags and layers are registered again at the start of every read, so reading
// twice gives the same result as reading once. A manager that was never read
// has no built-in entries.
class TagManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(TagManager, GlobalGameManager)
public:
    enum
    {
        kLayerCount = 32,
        // Layers below this are the built-in ones and keep their names.
        kFirstUserLayer = 8,
        kFirstUserTag = 20000,
        // User tags above this are not written back.
        kLastUserTag = 30000,
        // The built-in tag of the main view's camera ("MainCamera").
        kMainCameraTag = 5,
        kTransferVersion = 2,
    };

    typedef std::map<std::string, int, std::less<std::string>, LabelledAllocator<std::pair<const std::string, int>>>
        NameToNumberMap;
    typedef std::map<int, std::string, std::less<int>, LabelledAllocator<std::pair<const int, std::string>>>
        NumberToNameMap;

    TagManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TagManager() override;

    bool IgnoreInGarbageTracking() const override { return true; }

    // The layer number registered for the name, -1 when none.
    int NameToLayer(const std::string& name) const;
    // The name of layer 0..31. Any other number is reported ("Layer index out
    // of bounds") and gives an empty name.
    std::string LayerToName(int layer) const;
    // 0 for unique ID 0; else the index of the first entry with the ID minus
    // the default sorting layer's index; 0 when no entry has the ID.
    int SortingLayerUniqueIDToValue(uint32_t uniqueID) const;

    // Empties the maps and the layer names, leaves one "Default" sorting layer
    // and registers the built-in tags and layers.
    void ResetTagsAndLayers();
    // Enters name -> id and id -> name; the first registration of a name or
    // number wins, and a duplicate is logged.
    void RegisterTag(int tag, const std::string& name);
    // Enters name -> layer; the layer takes the name unless it has one already.
    // Duplicates are logged and the first registration wins.
    void RegisterLayer(int layer, const std::string& name);
    // Puts a "Default" entry with unique ID 0 in front when there is none.
    void EnsureDefaultSortingLayer();

    // The read steps, in the order a read performs them after the reset:
    // user tags by stored order (empty names use up no number); the stored
    // layer list (entries n = 8..31 name the user layers, a missing entry is
    // an empty name); the sorting layers (a default entry added when missing).
    void RegisterStoredTags(const std::vector<std::string>& storedTags);
    void RegisterStoredLayers(const std::vector<std::string>& storedLayers);
    void SetStoredSortingLayers(const std::vector<SortingLayerEntry>& storedSortingLayers);

    // The names of the user tags 20000..30000 in ID order, as written.
    std::vector<std::string> GetStoredTagNames() const;

    const NameToNumberMap& GetTagIDsByName() const { return m_TagIDsByName; }
    const NumberToNameMap& GetTagNamesByID() const { return m_TagNamesByID; }
    const std::vector<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    int GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }

    // Version 2: tags, layers, m_SortingLayers. Stored data of version 1 (read
    // through the safe read) has 32 fields "Builtin Layer %d" / "User Layer %d"
    // instead of layers. Fields absent from stored data are skipped.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

private:
    void LogDuplicate(const char* prefix, const std::string& name) const;

    NameToNumberMap m_TagIDsByName;
    NumberToNameMap m_TagNamesByID;
    NameToNumberMap m_LayerNumbersByName;
    std::string m_LayerNames[kLayerCount];
    std::vector<SortingLayerEntry> m_SortingLayers;
    int m_DefaultSortingLayerIndex;
};

// The name of a layer's field in version-1 stored data.
std::string GetVersion1LayerFieldName(int layer);

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);

    if (transfer.IsReading())
    {
        ResetTagsAndLayers();

        std::vector<std::string> tags;
        transfer.Transfer(tags, "tags", 0x800);
        if (transfer.DidReadLastField())
            RegisterStoredTags(tags);

        if (transfer.IsOldVersion(1))
        {
            // Each field is read over the layer's current name; the user
            // layers found are registered.
            for (int layer = 0; layer < kLayerCount; ++layer)
            {
                std::string name = m_LayerNames[layer];
                const std::string fieldName = GetVersion1LayerFieldName(layer);
                transfer.Transfer(name, fieldName.c_str(), 0);
                if (transfer.DidReadLastField() && layer >= kFirstUserLayer)
                    RegisterLayer(layer, name);
            }
        }
        else
        {
            std::vector<std::string> layers(m_LayerNames, m_LayerNames + kLayerCount);
            transfer.Transfer(layers, "layers", 0x800);
            if (transfer.DidReadLastField())
                RegisterStoredLayers(layers);
        }

        std::vector<SortingLayerEntry> sortingLayers;
        transfer.Transfer(sortingLayers, "m_SortingLayers", 0);
        if (transfer.DidReadLastField())
            SetStoredSortingLayers(sortingLayers);
    }
    else
    {
        std::vector<std::string> tags = GetStoredTagNames();
        transfer.Transfer(tags, "tags", 0x800);
        std::vector<std::string> layers;
        for (int layer = 0; layer < kLayerCount; ++layer)
            layers.push_back(LayerToName(layer));
        transfer.Transfer(layers, "layers", 0x800);
        transfer.Transfer(m_SortingLayers, "m_SortingLayers", 0);
    }
}
