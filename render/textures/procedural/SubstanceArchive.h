#pragma once
#include "core/memory/DynamicArray.h"
#include "core/memory/LabelledAllocator.h"
#include "scene/NamedObject.h"
#include <cstdint>
#include <map>
#include <set>
#include <string>

// A package of procedural graphs: the package bytes the kit links from, and
// a cache of linked data by prototype name that the package owns. The
// pushed flag and pushed-name set belong to one packing pass only.
// Like the procedural material classes it has no class-registry entry.
class SubstanceArchive : public NamedObject
{
public:
    typedef NamedObject Super;
    static constexpr int kClassID = 184;
    static const char* GetClassStringStatic() { return "SubstanceArchive"; }
    int GetClassID() const override { return kClassID; }

    SubstanceArchive(MemLabelIdentifier label, ObjectCreationMode mode);
    // Frees the cached linked data.
    ~SubstanceArchive() override;

    // A new archive (BaseObject label, run-time instance ID) over a copy of the bytes.
    static SubstanceArchive* Create(const uint8_t* bytes, size_t count);

    const uint8_t* GetPackageData() const { return m_PackageData.data(); }
    size_t GetPackageSize() const { return m_PackageData.size(); }

    bool IsPackageLinked(const std::string& prototypeName) const;
    // The cached linked data of the prototype, or null.
    const uint8_t* GetLinkedData(const std::string& prototypeName) const;
    // Stores a copy (32-byte aligned, Substance label) under the name; false
    // with a warning when the name is cached already or memory is short.
    bool SaveLinkedData(const std::string& prototypeName, const void* data, size_t count);

    // The state of one packing pass.
    bool m_Pushed = false;
    std::set<std::string> m_PushedNames;

private:
    dynamic_array<uint8_t> m_PackageData{kMemSubstance};
    std::map<std::string, uint8_t*, std::less<std::string>, LabelledAllocator<std::pair<const std::string, uint8_t*>>>
        m_LinkedData{LabelledAllocator<std::pair<const std::string, uint8_t*>>(kMemSubstance)};
};
