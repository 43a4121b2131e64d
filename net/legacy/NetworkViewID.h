#pragma once
// The name of a network view: a scene ID fixed by the level it belongs to,
// or an ID allocated at run time from a batch. The all-zero ID stands for
// no view.
#include <cstdint>
#include <string>

namespace RakNet
{
class BitStream;
}

struct NetworkViewID
{
    enum : uint32_t
    {
        kAllocated = 0,
        kScene = 1,
    };

    uint32_t levelPrefix = 0;
    uint32_t id = 0;
    uint32_t kind = kAllocated;

    static NetworkViewID Scene(uint32_t levelPrefix, uint32_t id) { return NetworkViewID{levelPrefix, id, kScene}; }
    static NetworkViewID Allocated(uint32_t id) { return NetworkViewID{0, id, kAllocated}; }

    bool IsUnassigned() const { return levelPrefix == 0 && id == 0 && kind == 0; }
    bool IsScene() const { return kind == kScene; }
    bool operator==(const NetworkViewID& other) const
    {
        return levelPrefix == other.levelPrefix && id == other.id && kind == other.kind;
    }
    bool operator!=(const NetworkViewID& other) const { return !(*this == other); }

    // "SceneID: %u Level Prefix: %u" or "AllocatedID: %u".
    std::string ToString() const;
    // The compact encoding: 16 or 32 bits by range; an ID beyond the ranges
    // writes nothing.
    void Write(RakNet::BitStream& stream) const;
    // Clears the record and reads an encoding. A 64-bit form reads only its
    // kind bit and skips the rest; fewer bits than the form needs fails.
    bool Read(RakNet::BitStream& stream);
};
