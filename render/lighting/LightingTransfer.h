#pragma once
#include "core/math/Color.h"
#include "core/math/SphericalHarmonicsL2.h"
#include <cstdint>

// Stored forms shared by the lighting classes.
namespace lightingtransfer
{
// A float colour stored as "ColorRGBA": r, g, b, a.
struct StoredColor
{
    ColorRGBAf& color;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(color.r, "r");
        transfer.Transfer(color.g, "g");
        transfer.Transfer(color.b, "b");
        transfer.Transfer(color.a, "a");
    }
};

// A probe stored as "SphericalHarmonicsL2": the 27 floats "sh[ 0]" to "sh[26]".
struct StoredSH
{
    SphericalHarmonicsL2& sh;
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[27] = {
            "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
            "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
            "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < 27; ++i)
            transfer.Transfer(sh.sh[i], kNames[i]);
    }
};

// A layer mask stored as "BitField" (version 2): "m_Bits".
struct StoredMask
{
    uint32_t& bits;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(bits, "m_Bits");
    }
};

// Whether the stored version of the current node is at most `version`
// (writers and current data answer false).
template<class TransferFunction>
bool StoredVersionAtMost(TransferFunction& transfer, int version)
{
    for (int v = 1; v <= version; ++v)
        if (transfer.IsOldVersion(v))
            return true;
    return false;
}
} // namespace lightingtransfer
