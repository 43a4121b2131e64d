/*
 * Records which source channel feeds each shader input, with one bit map for bound inputs and one
 * for source channels given to Bind, and turns channel names into numbers.
 */
#include "gfx/device/ChannelAssigns.h"
#include "core/utility/StringUtility.h"
#include <cstring>

static const char* const kShaderChannelNames[8] = {
    "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TANGENT",
};

ChannelAssigns::ChannelAssigns() : m_TargetMap(0), m_SourceMap(0)
{
    memset(m_Channels, kUnbound, sizeof(m_Channels));
}

// Bind(3, 2) stores 3 in entry 2, then sets bit 2 of m_TargetMap and bit 3 of m_SourceMap.
void ChannelAssigns::Bind(int sourceChannel, int targetInput)
{
    if (targetInput >= 0 && targetInput < kShaderInputCount)
    {
        m_Channels[targetInput] = static_cast<uint8_t>(sourceChannel);
        m_TargetMap |= 1u << targetInput;
    }
    if (sourceChannel >= 0 && sourceChannel < 32)
        m_SourceMap |= 1u << sourceChannel;
}

void ChannelAssigns::Unbind(int targetInput)
{
    if (targetInput < 0 || targetInput >= kShaderInputCount)
        return;
    m_TargetMap &= ~(1u << targetInput);
    // The entry must return to kUnbound because operator== compares the whole array.
    m_Channels[targetInput] = kUnbound;
}

bool ChannelAssigns::operator==(const ChannelAssigns& o) const
{
    return m_TargetMap == o.m_TargetMap && m_SourceMap == o.m_SourceMap &&
           memcmp(m_Channels, o.m_Channels, sizeof(m_Channels)) == 0;
}

// Case is ignored but the whole name must match: texcoord1 gives 4, TEXCOORD0 gives -1.
int GetShaderChannelFromName(const char* name)
{
    if (name == nullptr)
        return -1;
    const std::string upper = ToUpper(name);
    for (int i = 0; i < 8; ++i)
        if (upper == kShaderChannelNames[i])
            return i;
    return -1;
}

