/*
 * Flattens a gradient's separate colour and alpha key lists into one time-sorted list of packed
 * colours. BuildCompact gathers the distinct times of both lists, samples the lists at each of
 * them in integer arithmetic, and stores a reciprocal for each segment. Both lists share m_Keys:
 * slot i holds r, g and b for colour key i and a for alpha key i, while their times are kept
 * apart. RepairAfterRead brings the key counts into the range 2 to kMaxKeys.
 */
#include "core/math/Gradient.h"
#include <algorithm>

namespace
{
// floor(x / 256) for negative x too.
inline int FloorDiv256(int x)
{
    // Plain division would turn -1 / 256 into 0; this gives -1.
    return x >= 0 ? x / 256 : -((-x + 255) / 256);
}

inline int UsedKeys(uint8_t count)
{
    return std::min<int>(count, Gradient::kMaxKeys);
}

// Finds the segment of keyTimes[0..count) holding t (clamped into the key
// range) and the weight 0..256 towards its right key. False when no segment
// qualifies (keys out of order).
bool FindSegment(const uint16_t* keyTimes, int count, int t, int& segment, int& weight)
{
    // Reads the last key, so count must be at least 1; both calls are made with 2 or more.
    int clamped = std::min<int>(t, keyTimes[count - 1]);
    clamped = std::max<int>(clamped, keyTimes[0]);
    for (int i = 0; i + 1 < count; ++i)
    {
        if (keyTimes[i + 1] >= clamped)
        {
            int span = keyTimes[i + 1] - keyTimes[i];
            if (span <= 0)
                span = 1;
            // The product needs 64 bits, as 65535 * 65536 overflows int. Offset 32768 in a span of
            // 65535 gives fraction 32768 and weight 128.
            const int64_t offset = std::max(clamped - int(keyTimes[i]), 0);
            const int64_t fraction = offset * 65536 / span;
            segment = i;
            weight = std::min(int(fraction / 256), 256);
            return true;
        }
    }
    return false;
}

inline uint8_t Blend(uint8_t from, uint8_t to, int weight)
{
    return static_cast<uint8_t>(from + FloorDiv256((int(to) - int(from)) * weight));
}
} // namespace

Gradient::Gradient()
{
    for (int i = 0; i < kMaxKeys; ++i)
    {
        m_Keys[i] = ColorRGBA32(0, 0, 0, 0);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_Keys[0] = ColorRGBA32(255, 255, 255, 255);
    m_Keys[1] = ColorRGBA32(255, 255, 255, 255);
    m_ColorTimes[1] = 65535;
    m_AlphaTimes[1] = 65535;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
}

void Gradient::BuildCompact(CompactGradient& out) const
{
    const int colorCount = UsedKeys(m_NumColorKeys);
    const int alphaCount = UsedKeys(m_NumAlphaKeys);

    int times[CompactGradient::kMaxKeys];
    int n = 0;
    for (int i = 0; i < colorCount; ++i)
        times[n++] = m_ColorTimes[i];
    for (int i = 0; i < alphaCount; ++i)
        times[n++] = m_AlphaTimes[i];

    // Remove duplicates: a later equal entry is replaced by the last one (which
    // is then examined too).
    for (int i = 0; i < n; ++i)
    {
        for (int j = i + 1; j < n;)
        {
            if (times[j] == times[i])
                times[j] = times[--n];
            else
                ++j;
        }
    }
    std::sort(times, times + n);

    for (int k = 0; k < n; ++k)
    {
        const int t = times[k];
        ColorRGBA32 color(255, 255, 255, 255);
        int segment, weight;
        if (colorCount >= 2 && FindSegment(m_ColorTimes, colorCount, t, segment, weight))
        {
            const ColorRGBA32& a = m_Keys[segment];
            const ColorRGBA32& b = m_Keys[segment + 1];
            color = ColorRGBA32(Blend(a.r, b.r, weight), Blend(a.g, b.g, weight), Blend(a.b, b.b, weight), Blend(a.a, b.a, weight));
        }
        // Replaces the alpha blended from the colour keys' slots above; with fewer than two alpha
        // keys that value stands.
        if (alphaCount >= 2)
        {
            if (FindSegment(m_AlphaTimes, alphaCount, t, segment, weight))
                color.a = Blend(m_Keys[segment].a, m_Keys[segment + 1].a, weight);
            else
                color.a = 255;
        }
        out.times[k] = t;
        out.colors[k] = color.GetUInt32();
    }

    out.keyCount = n;
    for (int k = 1; k < n; ++k)
    {
        const int span = std::max(times[k] - times[k - 1], 1);
        // Adding 1 keeps span times reciprocal from falling below 2^24: a span of 3 gives 5592406,
        // and the product is 16777218. Entry 0 is not written, because no segment ends at the
        // first key.
        out.rcpSpans[k] = 16777216u / uint32_t(span) + 1u;
    }
}

void Gradient::RepairAfterRead()
{
    // The record has eight slots of each kind; a larger stored count cannot be honoured.
    if (m_NumColorKeys > kMaxKeys)
        m_NumColorKeys = kMaxKeys;
    if (m_NumAlphaKeys > kMaxKeys)
        m_NumAlphaKeys = kMaxKeys;

    if (m_NumColorKeys < 2)
    {
        // Stretches slot 0 into a constant colour over the full time range. Alpha is left alone,
        // since slot 1 may hold a valid alpha key.
        m_NumColorKeys = 2;
        m_Keys[1].r = m_Keys[0].r;
        m_Keys[1].g = m_Keys[0].g;
        m_Keys[1].b = m_Keys[0].b;
        m_ColorTimes[0] = 0;
        m_ColorTimes[1] = 65535;
    }
    if (m_NumAlphaKeys < 2)
    {
        m_NumAlphaKeys = 2;
        m_Keys[1].a = m_Keys[0].a;
        m_AlphaTimes[0] = 0;
        m_AlphaTimes[1] = 65535;
    }
}
