/*
 * Evaluates, edits and loads keyframe curves by turning the stretch between two neighbouring keys
 * into a cubic polynomial. Evaluate and EvaluateClamp each try their own cached stretch first; on
 * a miss they find the keys with FindIndex, refill the cache and finish in EvaluateCache.
 * Evaluation therefore writes to the curve, and threads sharing one curve need their own locking.
 * The searches rely on keys in ascending time, and whatever changes the keys has to call
 * InvalidateCache, or the old polynomial keeps being returned.
 */
#include "core/math/AnimationCurve.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

// Per-component access to the value types of a curve.
template<class T> struct CurveValue;

template<> struct CurveValue<float>
{
    static constexpr int kCount = 1;
    static constexpr bool kJointStep = false;
    static float& At(float& v, int) { return v; }
    static float At(const float& v, int) { return v; }
};

template<> struct CurveValue<Vector3f>
{
    static constexpr int kCount = 3;
    // Vector components step separately: an infinite slope in x leaves y and z smooth.
    static constexpr bool kJointStep = false;
    static float& At(Vector3f& v, int i) { return v[i]; }
    static float At(const Vector3f& v, int i) { return v[i]; }
};

template<> struct CurveValue<Quaternionf>
{
    static constexpr int kCount = 4;
    static constexpr bool kJointStep = true; // a quaternion steps in all four components at once
    static float& At(Quaternionf& v, int i) { return v[i]; }
    static float At(const Quaternionf& v, int i) { return v[i]; }
};

template<class T>
T ZeroValue()
{
    T v;
    for (int i = 0; i < CurveValue<T>::kCount; ++i)
        CurveValue<T>::At(v, i) = 0.0f;
    return v;
}

// Brings t into [lo, hi]; a NaN gives lo.
inline float ClampTime(float t, float lo, float hi)
{
    if (!(t >= lo))
        t = lo;
    if (!(t <= hi))
        t = hi;
    return t;
}

// Uses floor rather than truncation so that times before first also wrap forward: with first 1 and
// length 2, both 6 and 0 become 2. The length must not be zero.
inline float RepeatTime(float t, float first, float length)
{
    return first + (t - first) - length * std::floor((t - first) / length);
}
} // namespace

template<class T>
KeyframeTpl<T>::KeyframeTpl(float inTime, const T& inValue)
    : time(inTime), value(inValue), inSlope(ZeroValue<T>()), outSlope(ZeroValue<T>())
{
}

template<class T>
AnimationCurveTpl<T>::AnimationCurveTpl()
    : m_Curve(kMemDynamicArray), m_PreInfinity(kCurveWrapClamp), m_PostInfinity(kCurveWrapClamp)
{
    for (Cache* c : {&cache, &clampCache})
    {
        // A start of +infinity with an end of 0 holds no time, so the first evaluation misses and
        // fills the cache.
        c->index = 0;
        c->time = kInfinity;
        c->timeEnd = 0.0f;
        for (T& coeff : c->coeff)
            coeff = ZeroValue<T>();
    }
}

// Moving the start to +infinity is enough to make the range check fail for any time, so timeEnd
// and the coefficients may stay stale.
template<class T>
void AnimationCurveTpl<T>::InvalidateCache()
{
    cache.index = 0;
    cache.time = kInfinity;
    clampCache.index = 0;
    clampCache.time = kInfinity;
}

// Horner evaluation in time since the start of the cached stretch, which is the variable the
// coefficients are built for.
template<class T>
T AnimationCurveTpl<T>::EvaluateCache(const Cache& c, float time)
{
    const float dt = time - c.time;
    T r;
    for (int i = 0; i < CurveValue<T>::kCount; ++i)
    {
        const float c0 = CurveValue<T>::At(c.coeff[0], i);
        const float c1 = CurveValue<T>::At(c.coeff[1], i);
        const float c2 = CurveValue<T>::At(c.coeff[2], i);
        const float c3 = CurveValue<T>::At(c.coeff[3], i);
        CurveValue<T>::At(r, i) = ((c0 * dt + c1) * dt + c2) * dt + c3;
    }
    return r;
}

template<class T>
void AnimationCurveTpl<T>::SetConstantCache(Cache& target, int index, float start, float end, const T& value)
{
    target.index = index;
    target.time = start;
    target.timeEnd = end;
    target.coeff[0] = ZeroValue<T>();
    target.coeff[1] = ZeroValue<T>();
    target.coeff[2] = ZeroValue<T>();
    target.coeff[3] = value;
}

// Finds the keys on both sides of time, trying up to three stretches from the hint before a binary
// search. With keys at 0, 1, 2, 3, 4, hint 0 and time 2.5, the third step gives lhs 2 and rhs 3.
// Needs at least one key; at or after the last key both results are that key.
template<class T>
void AnimationCurveTpl<T>::FindIndex(const Cache& hint, float time, int& lhs, int& rhs) const
{
    const int n = static_cast<int>(m_Curve.size());
    const KeyframeType* keys = m_Curve.data();
    int i = hint.index;
    // The hint only shortens the search; one outside the keys (left by code that
    // changed the keys directly) is ignored.
    if (i >= 0 && i < n)
    {
        if (keys[i].time < time)
        {
            for (int j = 0; j < 3; ++j)
            {
                const int k = i + j + 1;
                if (k < n && keys[k].time > time)
                {
                    lhs = i + j;
                    rhs = std::min(k, n - 1);
                    return;
                }
            }
        }
        else
        {
            for (int j = 0; j < 3; ++j)
            {
                if (i >= 0 && keys[i].time <= time)
                {
                    lhs = i;
                    rhs = std::min(i + 1, n - 1);
                    return;
                }
                --i;
            }
        }
    }

    // First key whose time is greater than time.
    const KeyframeType* upper = std::upper_bound(keys, keys + n, time,
        [](float t, const KeyframeType& key) { return t < key.time; });
    const int position = static_cast<int>(upper - keys);
    lhs = std::max(position - 1, 0);
    rhs = std::min(position, n - 1);
}

// timeOffset moves the cached range to the caller's unwrapped time. For a repeating curve with
// keys at 0 and 2, time 5 wraps to 1 with offset 4, so the range 4 to 6 then hits without wrapping
// again.
template<class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& target, int lhs, int rhs, float timeOffset) const
{
    const KeyframeType& left = m_Curve[lhs];
    const KeyframeType& right = m_Curve[rhs];
    target.index = lhs;
    target.time = left.time + timeOffset;
    target.timeEnd = right.time + timeOffset;

    float dx = right.time - left.time;
    // Keys at the same time, or one key used for both sides, would otherwise divide by zero below.
    if (!(dx >= 0.0001f))
        dx = 0.0001f;
    const float dx2 = dx * dx;
    const float dx3 = dx2 * dx;

    bool jointStep = false;
    if constexpr (CurveValue<T>::kJointStep)
    {
        // One infinite slope holds the whole quaternion, so that held and interpolated components
        // are not mixed in one rotation.
        for (int i = 0; i < CurveValue<T>::kCount; ++i)
            if (CurveValue<T>::At(left.outSlope, i) == kInfinity || CurveValue<T>::At(right.inSlope, i) == kInfinity)
                jointStep = true;
    }

    for (int i = 0; i < CurveValue<T>::kCount; ++i)
    {
        const float m1 = CurveValue<T>::At(left.outSlope, i);
        const float m2 = CurveValue<T>::At(right.inSlope, i);
        const float value = CurveValue<T>::At(left.value, i);
        // +infinity on either facing slope marks a step: the left value is held up to the next
        // key, and the infinity stays out of the arithmetic below.
        const bool step = jointStep || m1 == kInfinity || m2 == kInfinity;
        if (step)
        {
            CurveValue<T>::At(target.coeff[0], i) = 0.0f;
            CurveValue<T>::At(target.coeff[1], i) = 0.0f;
            CurveValue<T>::At(target.coeff[2], i) = 0.0f;
        }
        else
        {
            const float dy = CurveValue<T>::At(right.value, i) - value;
            // Chosen so the cubic meets both values and both slopes. With dx 2, dy 4 and flat
            // slopes the coefficients are -1 and 3, and at dt 2 they add -8 + 12 = 4.
            CurveValue<T>::At(target.coeff[0], i) = (dx * m1 + dx * m2 - 2.0f * dy) / dx3;
            CurveValue<T>::At(target.coeff[1], i) = (3.0f * dy - 2.0f * dx * m1 - dx * m2) / dx2;
            CurveValue<T>::At(target.coeff[2], i) = m1;
        }
        CurveValue<T>::At(target.coeff[3], i) = value;
    }
}

// Repeat and clamp results are cached; the remaining wrap mode goes to EvaluateWithoutCache and
// leaves the cache alone. A single key gives its value at any time.
template<class T>
T AnimationCurveTpl<T>::Evaluate(float time) requires std::is_same_v<T, float>
{
    // clang 14 instantiates constrained members in the explicit instantiations
    // of the vector and quaternion curves: the body is compiled for float only.
    if constexpr (std::is_same_v<T, float>)
    {
        const int n = static_cast<int>(m_Curve.size());
        if (n == 1)
            return m_Curve[0].value;
        if (cache.time <= time && time < cache.timeEnd)
            return EvaluateCache(cache, time);
        if (n == 0)
            return 0.0f;

        const float first = m_Curve[0].time;
        const float last = m_Curve[n - 1].time;
        const float length = last - first;
        int pre = m_PreInfinity;
        int post = m_PostInfinity;
        // Keys that all share one time have no period to wrap over: such a curve
        // (as data may hold) is evaluated as clamped, never dividing by its zero length.
        if (!(length > 0.0f))
            pre = post = kCurveWrapClamp;

        int lhs, rhs;
        // The last key's own time already counts as past the end, so a repeating curve gives its
        // first value there, while WrapTime leaves that time unchanged.
        if (time >= last)
        {
            if (post == kCurveWrapRepeat)
            {
                // Rounding in the wrap can land just outside the keys, so the result is clamped
                // before the search.
                const float wrapped = ClampTime(RepeatTime(time, first, length), first, last);
                FindIndex(cache, wrapped, lhs, rhs);
                CalculateCacheData(cache, lhs, rhs, time - wrapped);
            }
            else if (post == kCurveWrapClamp)
                SetConstantCache(cache, n - 1, last, kInfinity, m_Curve[n - 1].value);
            else
                return EvaluateWithoutCache(time);
        }
        else if (time >= first)
        {
            FindIndex(cache, time, lhs, rhs);
            CalculateCacheData(cache, lhs, rhs, 0.0f);
        }
        else
        {
            // The clamp branch caches the range from time - 1000 to first. The start has to be
            // finite: with -infinity, EvaluateCache would multiply zero coefficients by an
            // infinite dt and return NaN.
            if (pre == kCurveWrapRepeat)
            {
                const float wrapped = ClampTime(RepeatTime(time, first, length), first, last);
                FindIndex(cache, wrapped, lhs, rhs);
                CalculateCacheData(cache, lhs, rhs, time - wrapped);
            }
            else if (pre == kCurveWrapClamp)
                SetConstantCache(cache, 0, time - 1000.0f, first, m_Curve[0].value);
            else
                return EvaluateWithoutCache(time);
        }
        return EvaluateCache(cache, time);
    }
    else
        return T();
}

template<class T>
float AnimationCurveTpl<T>::WrapTime(float time) const
{
    const int n = static_cast<int>(m_Curve.size());
    if (n == 0)
        return time;
    const float first = m_Curve[0].time;
    const float last = m_Curve[n - 1].time;
    const float length = last - first;

    int mode;
    if (time < first)
        mode = m_PreInfinity;
    else if (time > last)
        mode = m_PostInfinity;
    else
        return time;

    // A zero length is handled as clamp because both wraps below divide by it.
    if (mode == kCurveWrapClamp || !(length > 0.0f))
        return time < first ? first : last;
    if (mode == kCurveWrapPingPong)
    {
        // Folds time over a there-and-back period: with first 0 and length 2, time 3 gives 2 - |3
        // - 2| = 1, and time 4 is back at 0.
        const float doubleLength = 2.0f * length;
        const float inPeriod = (time - first) - doubleLength * std::floor((time - first) / doubleLength);
        return first + length - std::fabs(inPeriod - length);
    }
    return RepeatTime(time, first, length);
}

// Takes the cache index as a search hint but writes nothing, and evaluates the Hermite form
// directly.
template<class T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float time) const requires std::is_same_v<T, float>
{
    // Compiled for float only (see Evaluate).
    if constexpr (std::is_same_v<T, float>)
    {
        const int n = static_cast<int>(m_Curve.size());
        if (n == 1)
            return m_Curve[0].value;
        if (n == 0)
            return 0.0f;

        const float wrapped = WrapTime(time);
        int lhs, rhs;
        FindIndex(cache, wrapped, lhs, rhs);
        const KeyframeType& left = m_Curve[lhs];
        const KeyframeType& right = m_Curve[rhs];
        if (left.outSlope == kInfinity || right.inSlope == kInfinity)
            return left.value;

        const float dx = right.time - left.time;
        // When both sides are the same key, dx is 0 and these zeros reduce the formula to
        // left.value.
        float s = 0.0f, a = 0.0f, b = 0.0f;
        if (dx != 0.0f)
        {
            s = (wrapped - left.time) / dx;
            a = dx * left.outSlope;
            b = dx * right.inSlope;
        }
        const float s2 = s * s;
        const float s3 = s2 * s;
        // The slopes are scaled by dx because s runs from 0 to 1. At s = 0.5 the weights are 0.5
        // for each value, 0.125 for a and -0.125 for b.
        return left.value * (2.0f * s3 - 3.0f * s2 + 1.0f) + a * (s3 - 2.0f * s2 + s) + b * (s3 - s2) +
               right.value * (3.0f * s2 - 2.0f * s3);
    }
    else
        return T();
}

// Ignores both wrap modes and holds the end values. Its separate cache matters because Evaluate
// may hold a wrapped stretch for the same time.
template<class T>
T AnimationCurveTpl<T>::EvaluateClamp(float time)
{
    const int n = static_cast<int>(m_Curve.size());
    if (n == 1)
        return m_Curve[0].value;
    if (clampCache.time <= time && time < clampCache.timeEnd)
        return EvaluateCache(clampCache, time);
    if (n == 0)
        return ZeroValue<T>();

    const float first = m_Curve[0].time;
    const float last = m_Curve[n - 1].time;
    if (time > last)
        SetConstantCache(clampCache, n - 1, last, kInfinity, m_Curve[n - 1].value);
    else if (time < first)
        SetConstantCache(clampCache, 0, time - 1000.0f, first, m_Curve[0].value);
    else
    {
        // At exactly the last time both indices are the last key: dt is 0, so its value is
        // returned, and the empty range is not hit again.
        int lhs, rhs;
        FindIndex(clampCache, time, lhs, rhs);
        CalculateCacheData(clampCache, lhs, rhs, 0.0f);
    }
    return EvaluateCache(clampCache, time);
}

template<class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    // The inverted range contains no time, which tells an empty curve from one with a single key.
    if (m_Curve.empty())
        return std::make_pair(kInfinity, -kInfinity);
    return std::make_pair(m_Curve.front().time, m_Curve.back().time);
}

// Inserts at the sorted position and returns its index: a key at 1.5 among 0, 1, 2 gets index 2. A
// key with an equal time is refused with -1 and the existing one stays.
template<class T>
int AnimationCurveTpl<T>::AddKey(const KeyframeType& key)
{
    InvalidateCache();
    const KeyframeType* keys = m_Curve.data();
    const KeyframeType* lower = std::lower_bound(keys, keys + m_Curve.size(), key.time,
        [](const KeyframeType& k, float t) { return k.time < t; });
    const size_t index = static_cast<size_t>(lower - keys);
    if (index < m_Curve.size() && m_Curve[index].time == key.time)
        return -1;
    m_Curve.insert(m_Curve.begin() + index, key);
    return static_cast<int>(index);
}

template<class T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int end)
{
    InvalidateCache();
    const int n = static_cast<int>(m_Curve.size());
    // The range is half open and is cut to the keys; using first as the lower limit for end makes
    // a reversed range remove nothing.
    first = std::clamp(first, 0, n);
    end = std::clamp(end, first, n);
    m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + end);
}

template<class T>
void AnimationCurveTpl<T>::ScaleTime(float factor)
{
    for (KeyframeType& key : m_Curve)
    {
        // Slopes are value per time, so they shrink as time stretches: factor 2 turns slope 3 into
        // 1.5. The factor must be positive to keep the keys ascending; infinite step slopes stay
        // infinite.
        key.time *= factor;
        for (int i = 0; i < CurveValue<T>::kCount; ++i)
        {
            CurveValue<T>::At(key.inSlope, i) /= factor;
            CurveValue<T>::At(key.outSlope, i) /= factor;
        }
    }
    InvalidateCache();
}

template<class T>
bool AnimationCurveTpl<T>::AssignKeysFromResourceImage(uint8_t* image, size_t imageSize, int64_t offset, int64_t count)
{
    InvalidateCache();
    const uint64_t keySize = sizeof(KeyframeType);
    // The offset is checked before the subtraction so that it cannot wrap, and dividing avoids
    // overflow in count times key size. With 100 bytes, offset 20 and a 16-byte key, up to 5 keys
    // fit.
    const bool inside = image != nullptr && offset >= 0 && count >= 0 && uint64_t(offset) <= imageSize &&
                        uint64_t(count) <= (imageSize - uint64_t(offset)) / keySize;
    if (!inside)
    {
        // On failure the curve ends up empty rather than keeping its former keys.
        m_Curve.clear_dealloc();
        return false;
    }
    KeyframeType* keys = reinterpret_cast<KeyframeType*>(image + offset);
    if (reinterpret_cast<uintptr_t>(keys) % alignof(KeyframeType) != 0)
    {
        // Not addressable as floats in place: keep a copy instead.
        m_Curve.clear_dealloc();
        m_Curve.resize_uninitialized(static_cast<size_t>(count));
        if (count > 0)
            std::memcpy(m_Curve.data(), image + offset, static_cast<size_t>(count) * sizeof(KeyframeType));
        return true;
    }
    // The keys are used in place, so the image has to outlive their use by this curve.
    m_Curve.assign_external(keys, keys + count);
    return true;
}

// The template bodies live in this source file, so another value type needs a CurveValue
// specialization and its own lines here.
template struct KeyframeTpl<float>;
template struct KeyframeTpl<Vector3f>;
template struct KeyframeTpl<Quaternionf>;
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
