#pragma once
#include <cstdint>

// A shader property name as one 32-bit identifier. The top two bits tag the
// names of the device's built-in tables: 01 vector, 10 matrix, 11 texture,
// the low 30 bits holding the index; 0 .. 0x3FFFFFFF are user names; -1 is
// not initialised.
struct FastPropertyName
{
    int32_t index = -1;

    FastPropertyName() = default;
    explicit FastPropertyName(int32_t id) : index(id) {}

    // Registers the name and takes its identifier.
    void Init(const char* name);
    // The name of the identifier; "<noninit>" for -1 or an unknown identifier.
    const char* GetName() const;

    bool IsBuiltin() const { return index != -1 && (static_cast<uint32_t>(index) & 0xC0000000u) != 0; }
    bool operator==(const FastPropertyName& o) const { return index == o.index; }
    bool operator!=(const FastPropertyName& o) const { return index != o.index; }
    bool operator<(const FastPropertyName& o) const { return index < o.index; }

    // The identifier of the name, registering it when new. Built-in names
    // (aliases included) take the identifier of their table entry, in the
    // order vectors, matrices, textures; other names take the next user index.
    static int32_t GetOrRegisterIndex(const char* name);

    // The identifier of the registered name whose ComputePropertyNameHash is
    // the given hash, -1 when no name has it. Among names sharing the hash,
    // the last in strcmp order wins.
    static void FindIndexByNameHash(uint32_t hash, int32_t& outIndex);
};

// The standard CRC-32 of the name's bytes (without the terminating zero),
// low 28 bits: the key under which animation curves store property names.
uint32_t ComputePropertyNameHash(const char* name);

// Start-up and shut-down of the name registry, registered at order 0. The
// registry is made on first use and outlives clean-up, so identifiers held
// by statics keep their names; these only make sure it exists.
void InitializeFastPropertyNames(void* userData);
void CleanupFastPropertyNames(void* userData);

enum
{
    kFastPropertyTagMask = static_cast<int32_t>(0xC0000000u),
    kFastPropertyIndexMask = 0x3FFFFFFF,
    kFastPropertyBuiltinVector = 0x40000000,
    kFastPropertyBuiltinMatrix = static_cast<int32_t>(0x80000000u),
    kFastPropertyBuiltinTexture = static_cast<int32_t>(0xC0000000u),
};
