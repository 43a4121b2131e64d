#pragma once
#include "gfx/device/LabelledAllocator.h"
#include "scene/GlobalGameManager.h"
#include "serialize/ObjectTransfers.h"
#include "serialize/SerializeTraits.h"
#include <map>
#include <string>
#include <utility>
#include <vector>

class Shader;

// The project's shaders by name: the saved list (ordered by instance ID) and
// a name index rebuilt from it after every read.
class NameToObjectMap
{
public:
    typedef std::pair<PPtr<Shader>, std::string> Entry;
    struct InstanceIDLess
    {
        bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const { return a.GetInstanceID() < b.GetInstanceID(); }
    };
    typedef std::map<PPtr<Shader>, std::string, InstanceIDLess, LabelledAllocator<std::pair<const PPtr<Shader>, std::string>>>
        ObjectToName;
    typedef std::multimap<std::string, PPtr<Shader>, std::less<std::string>,
                          LabelledAllocator<std::pair<const std::string, PPtr<Shader>>>>
        NameToObject;

    NameToObjectMap();

    // The last shader of that name not hidden with all of hide flags 61, or
    // the first when all are; null when none dereferences.
    Shader* Find(const std::string& name) const;
    // Adds an entry (a reference already listed keeps its name).
    void Add(PPtr<Shader> shader, const std::string& name);
    void RebuildNameIndex();
    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
};

// The global manager that finds shaders by name, old names translated
// through the legacy table.
class ScriptMapper : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(ScriptMapper, GlobalGameManager)
public:
    ScriptMapper(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    ~ScriptMapper() override {}

    Shader* FindShader(const std::string& name) const;
    NameToObjectMap& GetShaders() { return m_Shaders; }
    bool GetPreloadShaders() const { return m_PreloadShaders; }
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }

    // The manager part; the shader list unless the walk of unused assets asks
    // without preloading; then m_PreloadShaders (not aligned).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

private:
    bool m_PreloadShaders = false;
    NameToObjectMap m_Shaders;
};

ScriptMapper& GetScriptMapper();
// Null before the global managers are read.
ScriptMapper* GetScriptMapperPtr();
// The current name of an old built-in shader name (exact, case-sensitive),
// or null.
const char* LegacyShaderNameLookup(const char* name);

template<class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    std::vector<Entry> entries;
    if (!transfer.IsReading())
        entries.assign(m_ObjectToName.begin(), m_ObjectToName.end());
    transfer.TransferWithTypeName(entries, "m_ObjectToName", "map");
    if (transfer.IsRemapping())
    {
        ObjectToName remapped(m_ObjectToName.key_comp(), m_ObjectToName.get_allocator());
        for (const Entry& entry : entries)
            remapped.emplace(entry.first, entry.second);
        m_ObjectToName.swap(remapped);
        RebuildNameIndex();
    }
    else if (transfer.IsReading() && transfer.DidReadLastField())
    {
        m_ObjectToName.clear();
        // The first entry of a reference wins.
        for (const Entry& entry : entries)
            m_ObjectToName.emplace(entry.first, entry.second);
        RebuildNameIndex();
    }
}

template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (!((transfer.GetFlags() & kTransferGarbageCollectorWalk) && !m_PreloadShaders))
        transfer.Transfer(m_Shaders, "m_Shaders");
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}
