#pragma once
#include <cstdint>

enum { kShaderInputCount = 28 };

// Which vertex channel feeds which shader input. A plain record: commands and
// immediate-mode data copy it by value.
class ChannelAssigns
{
public:
    enum { kUnbound = 255 };

    // Both masks empty, every input unbound.
    ChannelAssigns();

    // Records the source channel for the target input (unless the target is
    // -1) and marks the source as used in every case.
    void Bind(int sourceChannel, int targetInput);
    // Clears the target input; the source mask stays.
    void Unbind(int targetInput);

    uint32_t GetTargetMap() const { return m_TargetMap; }
    uint32_t GetSourceMap() const { return m_SourceMap; }
    // The vertex channel feeding the input, kUnbound for none.
    int GetSourceForTarget(int targetInput) const { return m_Channels[targetInput]; }
    bool IsEmpty() const { return m_TargetMap == 0; }

    bool operator==(const ChannelAssigns& o) const;
    bool operator!=(const ChannelAssigns& o) const { return !(*this == o); }

private:
    uint32_t m_TargetMap;
    uint32_t m_SourceMap;
    uint8_t m_Channels[kShaderInputCount];
};
static_assert(sizeof(ChannelAssigns) == 36, "two masks and 28 bytes");

// The vertex channel of a binding name ("VERTEX", "NORMAL", "COLOR",
// "TEXCOORD", "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TANGENT"), compared after
// upper-casing the name; -1 when it names none.
int GetShaderChannelFromName(const char* name);
