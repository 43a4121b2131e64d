#pragma once
#include "core/math/Color.h"
#include <cstdint>

// Fixed-point form of a gradient for fast evaluation. A user clamps a 16-bit
// time t into [times[0], times[keyCount-1]], takes the first k from 1 with
// times[k] >= t and blends colors[k-1] towards colors[k] with the weight
// (t - times[k-1]) × rcpSpans[k] >> 16 (0..256 in 1/256 steps).
struct CompactGradient
{
    enum { kMaxKeys = 16 };

    uint32_t colors[kMaxKeys];   // packed ColorRGBA32 words
    int32_t times[kMaxKeys];     // 0..65535, strictly ascending
    uint32_t rcpSpans[kMaxKeys]; // slot k >= 1: 16777216 / (times[k] - times[k-1]) + 1; slot 0 unused
    int32_t keyCount;            // 0..16
};

// Colour ramp over the time axis 0..1 (16-bit times, 65535 = 1.0): up to eight
// colour keys and eight alpha keys sharing eight key colours (a colour key
// uses r, g, b of its slot, an alpha key the a of its slot). Keys are expected
// in ascending time order within each kind; nothing sorts them.
//
// Serialized as type "GradientNEW": "key0".."key7" (ColorRGBA), "ctime0"..
// "ctime7", "atime0".."atime7" (UInt16), m_NumColorKeys, m_NumAlphaKeys
// (UInt8), aligned to 4 (68 bytes streamed). Gradient::Transfer writes and
// reads it with any transfer visitor; every reader ends with RepairAfterRead.
class Gradient
{
public:
    enum { kMaxKeys = 8 };

    ColorRGBA32 m_Keys[kMaxKeys];     // "key0" .. "key7"
    uint16_t m_ColorTimes[kMaxKeys];  // "ctime0" .. "ctime7"
    uint16_t m_AlphaTimes[kMaxKeys];  // "atime0" .. "atime7"
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;

    // Two colour and two alpha keys, white and opaque, at times 0 and 65535.
    Gradient();

    static const char* GetTypeString() { return "GradientNEW"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kKeyNames[kMaxKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimeNames[kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimeNames[kMaxKeys] = {"atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_Keys[i], kKeyNames[i], 1);
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i], 1);
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i], 1);
        transfer.Transfer(m_NumColorKeys, "m_NumColorKeys", 1);
        transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys", 1);
        transfer.Align();
        if (transfer.IsReading())
            RepairAfterRead();
    }

    // Fills the compact form (all that its keyCount covers). Allocates nothing.
    void BuildCompact(CompactGradient& out) const;

    // The repair every reader applies after the last field: key counts above 8
    // become 8; a kind with fewer than two keys becomes a flat ramp of its first
    // key at times 0 and 65535.
    void RepairAfterRead();
};
