/*
 * Packs a quaternion curve into integer times, packed quaternions and a float list of slopes, and
 * rebuilds the keys from them. Times are kept as differences between neighbours, so unpacking sums
 * them in key order. The slope list holds the in-slopes of all keys, followed by the out-slopes
 * only when some differ, and the reader tells the two layouts apart by its length.
 */
#include "animation/AnimationClip.h"
#include <algorithm>
#include <cmath>

void CompressedAnimationCurve::CompressQuatCurve(const QuaternionCurve& curve)
{
    const AnimationCurveQuat& keys = curve.curve;
    const int count = keys.GetKeyCount();
    // Starts at zero, so only a key before time zero moves it. Subtracting it keeps negative
    // numbers out of the unsigned conversion below.
    float base = 0.0f;
    for (int i = 0; i < count; ++i)
        base = std::min(base, keys.GetKey(i).time);

    // Times in hundredths above the base, stored as differences.
    dynamic_array<uint32_t> times(kMemTempAlloc);
    dynamic_array<Quaternionf> values(kMemTempAlloc);
    dynamic_array<float> slopes(kMemTempAlloc);
    uint32_t previous = 0;
    bool sameSlopes = true;
    for (int i = 0; i < count; ++i)
    {
        const KeyframeTpl<Quaternionf>& key = keys.GetKey(i);
        // Cuts off below a hundredth: times 0.5 and 1.0 become 50 and 100 and are stored as 50 and
        // 50, while 0.517 is kept as 51.
        const uint32_t hundredths = uint32_t((key.time - base) * 100.0f);
        times.push_back(hundredths - previous);
        previous = hundredths;
        values.push_back(key.value);
        const float in[4] = {key.inSlope.x, key.inSlope.y, key.inSlope.z, key.inSlope.w};
        const float out[4] = {key.outSlope.x, key.outSlope.y, key.outSlope.z, key.outSlope.w};
        slopes.insert(slopes.end(), in, in + 4);
        for (int c = 0; c < 4; ++c)
            sameSlopes = sameSlopes && in[c] == out[c];
    }
    if (!sameSlopes)
        for (int i = 0; i < count; ++i)
        {
            const Quaternionf& out = keys.GetKey(i).outSlope;
            const float values4[4] = {out.x, out.y, out.z, out.w};
            slopes.insert(slopes.end(), values4, values4 + 4);
        }
    m_Times.PackInts(times.data(), int(times.size()));
    m_Values.PackQuats(values.data(), int(values.size()));
    m_Slopes.PackFloats(slopes.data(), 1, 4, int(slopes.size()), 6, false);
    m_PreInfinity = keys.m_PreInfinity;
    m_PostInfinity = keys.m_PostInfinity;
    m_Path = curve.path;
}

void CompressedAnimationCurve::DecompressQuatCurve(QuaternionCurve& curve) const
{
    // Out-slopes are stored apart only when there are 8 slope values per key.
    const uint64_t storedKeys = m_Times.m_NumItems;
    const bool separateOut = storedKeys != 0 && uint64_t(m_Slopes.m_NumItems) == storedKeys * 8;
    // The shortest of the three lists sets the key count, so lists of uneven length are not read
    // past their end.
    const uint32_t keyCount =
        std::min({m_Times.ReadableItems(), m_Values.ReadableItems(), m_Slopes.m_NumItems / (separateOut ? 8u : 4u)});
    dynamic_array<Quaternionf> values(keyCount, kMemTempAlloc);
    m_Values.UnpackQuats(values.data(), keyCount);
    dynamic_array<float> slopes(size_t(keyCount) * (separateOut ? 8 : 4), 0.0f, kMemTempAlloc);
    m_Slopes.UnpackFloats(slopes.data(), 4, 16, 0, int(keyCount));
    // The packed out-slopes begin after the in-slopes of all stored keys, hence storedKeys, while
    // the unpacked array has them after keyCount in-slopes.
    if (separateOut)
        m_Slopes.UnpackFloats(slopes.data() + size_t(keyCount) * 4, 4, 16, int(storedKeys * 4), int(keyCount));

    AnimationCurveQuat& keys = curve.curve;
    if (!keys.m_Curve.owns_data())
        keys.m_Curve.clear_dealloc();
    keys.m_Curve.resize_uninitialized(keyCount);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < keyCount; ++i)
    {
        KeyframeTpl<Quaternionf>& key = keys.m_Curve[i];
        // Summed as whole hundredths, so rounding does not build up from key to key.
        sum += m_Times.GetItem(i);
        key.time = float(double(sum) * 0.01);
        key.value = values[i];
        const float* in = slopes.data() + size_t(i) * 4;
        const float* out = separateOut ? slopes.data() + (size_t(keyCount) + i) * 4 : in;
        key.inSlope = Quaternionf{in[0], in[1], in[2], in[3]};
        key.outSlope = Quaternionf{out[0], out[1], out[2], out[3]};
    }
    keys.m_PreInfinity = m_PreInfinity;
    keys.m_PostInfinity = m_PostInfinity;
    curve.path = m_Path;
    keys.InvalidateCache();
}
