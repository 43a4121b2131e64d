/*
 * Turns shader property names into 32-bit identifiers and back. Registration searches a
 * mutex-guarded map first; a miss copies the string, tries the built-in tables and otherwise
 * appends to the list of user names, whose position becomes the identifier. The reverse lookup
 * picks a built-in table or that list from the identifier's top two bits.
 */
#include "render/shaders/FastPropertyName.h"
#include "core/memory/MemoryMacros.h"
#include "core/threads/Mutex.h"
#include "core/utility/Hashing.h"
#include "core/utility/InitializeAndCleanup.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/device/LabelledAllocator.h"
#include <cstring>

// The registry of names. It is made on first use and lives for the process:
// names registered from static initialisers are resolved at once.
namespace
{
// The keys are pointers, so they are ordered by the characters they point at; two copies of one
// name count as the same key.
struct NameLess
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};

struct NameRegistry
{
    Mutex mutex;
    LabelledMap<const char*, int32_t, NameLess> names{NameLess(), LabelledAllocator<std::pair<const char* const, int32_t>>(kMemShader)};
    LabelledVector<const char*> userNames{LabelledAllocator<const char*>(kMemShader)};
};

NameRegistry& GetRegistry()
{
    static NameRegistry* registry = [] {
        // A static initialiser may be the first caller, so the memory labels are set up before the
        // first allocation that uses one.
        InitializeMemoryLabelIDs();
        return QuarnNew<NameRegistry>(kMemShader);
    }();
    return *registry;
}
}  // namespace

int32_t FastPropertyName::GetOrRegisterIndex(const char* name)
{
    if (name == nullptr)
        return -1;
    NameRegistry& registry = GetRegistry();
    Mutex::AutoLock lock(registry.mutex);
    auto found = registry.names.find(name);
    if (found != registry.names.end())
        return found->second;

    // The map and the list store the pointer, not the characters, so the name needs a copy that
    // outlives the caller's string. Nothing here frees it.
    const size_t length = strlen(name) + 1;
    char* copy = static_cast<char*>(QUARN_MALLOC(kMemShader, length));
    memcpy(copy, name, length);

    int32_t id;
    int builtin = -1;
    if (FindBuiltinVectorParam(copy, &builtin))
        id = kFastPropertyBuiltinVector | builtin;
    else if (FindBuiltinMatrixParam(copy, &builtin))
        id = kFastPropertyBuiltinMatrix | builtin;
    else if (FindBuiltinTexture(copy, &builtin))
        id = kFastPropertyBuiltinTexture | builtin;
    else
    {
        // The identifier is the position in the list: the first user name gets 0, the next 1. No
        // entry is removed, so positions stay valid.
        id = static_cast<int32_t>(registry.userNames.size());
        registry.userNames.push_back(copy);
    }
    registry.names.emplace(copy, id);
    return id;
}

void FastPropertyName::Init(const char* name)
{
    index = GetOrRegisterIndex(name);
}

const char* FastPropertyName::GetName() const
{
    if (index == -1)
        return "<noninit>";
    // 0x40000005 splits into tag 0x40000000 and index 5, the sixth vector. -1 has both top bits
    // set and would pass for a texture, so it is handled above.
    const uint32_t tag = static_cast<uint32_t>(index) & 0xC0000000u;
    const int builtin = index & kFastPropertyIndexMask;
    const char* builtinName = nullptr;
    if (tag == 0x40000000u)
        builtinName = GetBuiltinVectorParamName(builtin);
    else if (tag == 0x80000000u)
        builtinName = GetBuiltinMatrixParamName(builtin);
    else if (tag == 0xC0000000u)
        builtinName = GetBuiltinTextureName(builtin);
    else
    {
        NameRegistry& registry = GetRegistry();
        Mutex::AutoLock lock(registry.mutex);
        if (index >= 0 && static_cast<size_t>(index) < registry.userNames.size())
            return registry.userNames[index];
        return "<noninit>";
    }
    return builtinName != nullptr ? builtinName : "<noninit>";
}

uint32_t ComputePropertyNameHash(const char* name)
{
    const size_t length = name != nullptr ? strlen(name) : 0;
    return CRCDone(CRCFeed(CRCBegin(), name, length)) & 0x0FFFFFFFu;
}

void FastPropertyName::FindIndexByNameHash(uint32_t hash, int32_t& outIndex)
{
    outIndex = -1;
    NameRegistry& registry = GetRegistry();
    Mutex::AutoLock lock(registry.mutex);
    // Visits all names under the lock and does not stop at a match, so a later one replaces an
    // earlier one.
    for (const auto& entry : registry.names)
        if (ComputePropertyNameHash(entry.first) == hash)
            outIndex = entry.second;
}

void InitializeFastPropertyNames(void*)
{
    InitializeBuiltinShaderParamMaps();
    GetRegistry();
}

void CleanupFastPropertyNames(void*)
{
}

namespace
{
InitializeAndCleanupRegistration s_FastPropertyNameRegistration(&InitializeFastPropertyNames, &CleanupFastPropertyNames, 0);
}  // namespace
