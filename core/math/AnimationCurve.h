#pragma once
#include "core/memory/DynamicArray.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

// Keyframed curve: keys sorted by time joined by cubic Hermite segments, with
// a wrap mode before the first key and one after the last. Generic over the
// value type: float (the serialized, scriptable curve), Vector3f and
// Quaternionf (legacy animation, clamped evaluation only). Vector and
// quaternion values are evaluated per component.
//
// A slope of exactly +infinity marks a step: the segment holds its left value.
// Vector3f tests each component on its own; Quaternionf steps all four
// components when any one is +infinity. -infinity is not a step.
//
// The serialized form (type "AnimationCurve", version 2: m_Curve, m_PreInfinity,
// m_PostInfinity) is written and read by AnimationCurveTpl::Transfer with any
// transfer visitor; every read ends with InvalidateCache.

enum CurveWrapMode
{
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2,
};

template<class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;  // derivative arriving at the key (right end of a segment)
    T outSlope; // derivative leaving the key (left end of a segment)

    static const char* GetTypeString() { return "Keyframe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }

    KeyframeTpl() = default;
    // Slopes 0.
    KeyframeTpl(float inTime, const T& inValue);
};

typedef KeyframeTpl<float> Keyframe;
static_assert(sizeof(Keyframe) == 16, "a float key is four 4-byte items");

template<class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> KeyframeType;

    // One segment ready to evaluate: for time in [time, timeEnd) the value is
    // ((coeff[0]·dt + coeff[1])·dt + coeff[2])·dt + coeff[3], dt = t - time.
    // An empty cache has index 0 and time +infinity.
    struct Cache
    {
        int32_t index;
        float time;
        float timeEnd;
        T coeff[4];
    };

    Cache cache;      // AnimationCurveTpl::Evaluate
    Cache clampCache; // AnimationCurveTpl::EvaluateClamp
    dynamic_array<KeyframeType> m_Curve;
    int32_t m_PreInfinity;
    int32_t m_PostInfinity;

    // No keys, both wrap modes clamp, both caches empty, keys labelled DynamicArray.
    AnimationCurveTpl();

    // Wrap-aware evaluation through the cache (float curves).
    T Evaluate(float time) requires std::is_same_v<T, float>;
    // Reads the cache's index as a search hint, writes nothing (float curves).
    T EvaluateWithoutCache(float time) const requires std::is_same_v<T, float>;
    // No wrapping: constant beyond either end; through clampCache.
    T EvaluateClamp(float time);

    float WrapTime(float time) const;
    // Left and right key index of the segment holding time (within the key range).
    void FindIndex(const Cache& hint, float time, int& lhs, int& rhs) const;
    void CalculateCacheData(Cache& target, int lhs, int rhs, float timeOffset) const;
    // (first key time, last key time); (+infinity, -infinity) without keys.
    std::pair<float, float> GetRange() const;

    // Index of the inserted key, or -1 when a key has exactly that time.
    int AddKey(const KeyframeType& key);
    // Erases the keys [first, end) (indices, limited to the key count).
    void RemoveKeys(int first, int end);
    // Times multiplied by factor, slopes divided by it.
    void ScaleTime(float factor);
    void InvalidateCache();

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const KeyframeType& GetKey(int index) const { return m_Curve[index]; }
    KeyframeType& GetKey(int index) { return m_Curve[index]; }

    // Points the keys at count keys stored at offset in a loaded resource image
    // (without copying or owning them) and empties the caches. The range must
    // lie inside the image: otherwise the curve is left without keys and the
    // result is false. Keys at an offset unsuitable for direct float access are
    // copied into owned storage instead.
    bool AssignKeysFromResourceImage(uint8_t* image, size_t imageSize, int64_t offset, int64_t count);

    static const char* GetTypeString() { return "AnimationCurve"; }
    // Version 2: m_Curve, m_PreInfinity, m_PostInfinity (meta flag 1 each).
    // A streamed reader in resource-image mode holds the key count and an
    // offset into the image instead of the keys. Every read empties the caches.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        const uint32_t kSwapEndianFlag = 0x200;
        transfer.SetVersion(2);
        bool keysDone = false;
        if constexpr (requires(uint32_t stored) { transfer.ReadValue(stored); transfer.ReadCount(true); transfer.GetCachedReader().GetActiveResourceImage(); })
        {
            auto& reader = transfer.GetCachedReader();
            if (auto* image = reader.GetActiveResourceImage())
            {
                uint32_t count = 0;
                uint32_t offset = 0;
                transfer.ReadValue(count);
                transfer.ReadValue(offset);
                // Reports an image that is missing or too small for the keys.
                reader.GetResourceImagePointer(size_t(offset), size_t(count) * sizeof(KeyframeType));
                AssignKeysFromResourceImage(image->GetData(), image->GetData() != nullptr ? image->GetSize() : 0, offset, count);
                reader.SetActiveResourceImage(nullptr);
                keysDone = true;
            }
            else if ((transfer.GetFlags() & kSwapEndianFlag) == 0)
            {
                // Native byte order: all keys in one block (every key is
                // floats only, stored exactly as in memory).
                const uint32_t count = transfer.ReadCount(true);
                if (!m_Curve.owns_data())
                    m_Curve.clear_dealloc();
                if (m_Curve.data() == nullptr)
                    m_Curve.set_memory_label(transfer.GetMemoryLabel());
                if (count > m_Curve.capacity())
                    m_Curve.reserve(count);
                m_Curve.resize_initialized(count);
                if (count != 0 && m_Curve.size() == count)
                    reader.ReadRaw(m_Curve.data(), size_t(count) * sizeof(KeyframeType));
                keysDone = true;
            }
        }
        if (!keysDone)
        {
            // Keys that point into a loaded image are taken into owned
            // storage first, so that reading keys never writes into the image.
            if (transfer.IsReading() && !m_Curve.owns_data())
            {
                dynamic_array<KeyframeType> owned(m_Curve);
                m_Curve.swap(owned);
            }
            transfer.Transfer(m_Curve, "m_Curve", 1);
        }
        transfer.Transfer(m_PreInfinity, "m_PreInfinity", 1);
        transfer.Transfer(m_PostInfinity, "m_PostInfinity", 1);
        if (transfer.IsReading())
            InvalidateCache();
    }

private:
    static void SetConstantCache(Cache& target, int index, float start, float end, const T& value);
    static T EvaluateCache(const Cache& c, float time);
};

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;
extern template struct KeyframeTpl<float>;
extern template struct KeyframeTpl<Vector3f>;
extern template struct KeyframeTpl<Quaternionf>;
