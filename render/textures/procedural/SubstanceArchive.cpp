/*
 * Keeps linked data in a map of raw pointers by prototype name, so lookups hand out memory the
 * archive still owns. SaveLinkedData adds a block once per name and the destructor frees them, so
 * a returned pointer must not outlive the archive.
 */
#include "render/textures/procedural/SubstanceArchive.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include <cstring>

SubstanceArchive::SubstanceArchive(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

SubstanceArchive::~SubstanceArchive()
{
    for (auto& entry : m_LinkedData)
        QUARN_FREE(kMemSubstance, entry.second);
}

SubstanceArchive* SubstanceArchive::Create(const uint8_t* bytes, size_t count)
{
    SubstanceArchive* archive = QuarnNew<SubstanceArchive>(kMemBaseObject, kMemBaseObject, kCreateObjectDefault);
    archive->AssignNewInstanceID();
    archive->m_PackageData.assign(bytes, bytes + count);
    return archive;
}

bool SubstanceArchive::IsPackageLinked(const std::string& prototypeName) const
{
    return m_LinkedData.find(prototypeName) != m_LinkedData.end();
}

const uint8_t* SubstanceArchive::GetLinkedData(const std::string& prototypeName) const
{
    // Searches with find because operator[] would insert a null entry, after which IsPackageLinked
    // would answer true for that name.
    auto found = m_LinkedData.find(prototypeName);
    return found != m_LinkedData.end() ? found->second : nullptr;
}

bool SubstanceArchive::SaveLinkedData(const std::string& prototypeName, const void* data, size_t count)
{
    // Refusing a second save keeps the first block valid for holders of its pointer; overwriting
    // the entry would also leak it.
    if (IsPackageLinked(prototypeName))
    {
        LogOutput("Trying to save linked substance data to a package that already has it", 0, "", __LINE__,
                  LogModeWarning, 0, 0);
        return false;
    }
    uint8_t* copy = static_cast<uint8_t*>(
        AllocateWithLabel(count, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    if (copy == nullptr)
    {
        LogOutput("Could not allocate memory for a Substance package linked data", 0, "", __LINE__, LogModeWarning,
                  0, 0);
        return false;
    }
    std::memcpy(copy, data, count);
    m_LinkedData[prototypeName] = copy;
    return true;
}
