#include "MathTestHelpers.h"
#include "core/math/AnimationCurve.h"
#include <limits>
#include <vector>

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Hermite with zero slopes between 0 and 1.
float Smooth(float s)
{
    return 3 * s * s - 2 * s * s * s;
}

Keyframe Key(float time, float value, float inSlope = 0, float outSlope = 0)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys, int pre = kCurveWrapClamp, int post = kCurveWrapClamp)
{
    AnimationCurve c;
    for (const Keyframe& k : keys)
        EXPECT_GE(c.AddKey(k), 0);
    c.m_PreInfinity = pre;
    c.m_PostInfinity = post;
    c.InvalidateCache();
    return c;
}

// Keys written directly, as data may hold them (equal times allowed).
AnimationCurve MakeRawCurve(std::initializer_list<Keyframe> keys, int pre, int post)
{
    AnimationCurve c;
    for (const Keyframe& k : keys)
        c.m_Curve.push_back(k);
    c.m_PreInfinity = pre;
    c.m_PostInfinity = post;
    c.InvalidateCache();
    return c;
}

struct MemoryLabels
{
    MemoryLabels() { InitializeMemoryLabelIDs(); }
} s_Labels;
} // namespace

TEST(AnimationCurve, Defaults)
{
    AnimationCurve c;
    EXPECT_EQ(c.m_Curve.get_memory_label(), 61);
    EXPECT_EQ(c.m_Curve.get_memory_label(), kMemDynamicArray);
    EXPECT_EQ(c.m_PreInfinity, kCurveWrapClamp);
    EXPECT_EQ(c.m_PostInfinity, kCurveWrapClamp);
    for (const AnimationCurve::Cache* cache : {&c.cache, &c.clampCache})
    {
        EXPECT_EQ(cache->index, 0);
        EXPECT_EQ(cache->time, kInf);
    }
    const Keyframe k(2.0f, 3.0f);
    EXPECT_EQ(k.inSlope, 0.0f);
    EXPECT_EQ(k.outSlope, 0.0f);
}

TEST(AnimationCurve, NoKeysAndOneKey)
{
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(0.5f), 0.0f);
    EXPECT_EQ(empty.EvaluateClamp(0.5f), 0.0f);
    EXPECT_EQ(empty.EvaluateWithoutCache(0.5f), 0.0f);
    EXPECT_EQ(empty.GetRange(), std::make_pair(kInf, -kInf));
    AnimationCurveVec3 emptyVec;
    EXPECT_EQ(emptyVec.EvaluateClamp(1.0f), Vector3f(0, 0, 0));
    AnimationCurveQuat emptyQuat;
    EXPECT_EQ(emptyQuat.EvaluateClamp(1.0f), Quaternionf(0, 0, 0, 0));

    for (int mode : {kCurveWrapPingPong, kCurveWrapRepeat, kCurveWrapClamp})
    {
        AnimationCurve one = MakeCurve({Key(2, 7, 5, 5)}, mode, mode);
        for (float t : {-1e9f, 0.0f, 2.0f, 3.0f, 1e9f, kInf, -kInf, kNaN})
        {
            EXPECT_EQ(one.Evaluate(t), 7.0f) << t;
            EXPECT_EQ(one.EvaluateClamp(t), 7.0f) << t;
            EXPECT_EQ(one.EvaluateWithoutCache(t), 7.0f) << t;
        }
    }
}

TEST(AnimationCurve, WrapModesTwoKeys)
{
    struct Case { int pre, post; float time, cached, uncached; };
    const Case cases[] = {
        {kCurveWrapClamp, kCurveWrapClamp, 0.5f, 0.5f, 0.5f},
        {kCurveWrapClamp, kCurveWrapClamp, 1.0f, 1.0f, 1.0f},
        {kCurveWrapClamp, kCurveWrapClamp, 3.0f, 1.0f, 1.0f},
        {kCurveWrapClamp, kCurveWrapClamp, -2.0f, 0.0f, 0.0f},
        // Repeat: exactly at the last key the cached path restarts at the first key.
        {kCurveWrapRepeat, kCurveWrapRepeat, 1.0f, 0.0f, 1.0f},
        {kCurveWrapRepeat, kCurveWrapRepeat, 1.25f, Smooth(0.25f), Smooth(0.25f)},
        {kCurveWrapRepeat, kCurveWrapRepeat, 7.5f, 0.5f, 0.5f},
        {kCurveWrapRepeat, kCurveWrapRepeat, -0.25f, Smooth(0.75f), Smooth(0.75f)},
        // Ping-pong goes through the uncached path.
        {kCurveWrapPingPong, kCurveWrapPingPong, 1.25f, 0.84375f, 0.84375f},
        {kCurveWrapPingPong, kCurveWrapPingPong, 2.25f, Smooth(0.25f), Smooth(0.25f)},
        {kCurveWrapPingPong, kCurveWrapPingPong, -0.25f, Smooth(0.25f), Smooth(0.25f)},
        // Other values repeat, uncached.
        {7, 7, 1.25f, Smooth(0.25f), Smooth(0.25f)},
        {kCurveWrapClamp, kCurveWrapRepeat, -1.0f, 0.0f, 0.0f},
        {kCurveWrapRepeat, kCurveWrapClamp, 1.5f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "pre " << c.pre << " post " << c.post << " t " << c.time);
        AnimationCurve curve = MakeCurve({Key(0, 0), Key(1, 1)}, c.pre, c.post);
        EXPECT_NEAR(curve.EvaluateWithoutCache(c.time), c.uncached, 1e-6f);
        EXPECT_NEAR(curve.Evaluate(c.time), c.cached, 1e-6f);
        // A second evaluation (possibly from the cache) gives the same value.
        EXPECT_NEAR(curve.Evaluate(c.time), c.cached, 1e-6f);
    }
    AnimationCurve clamped = MakeCurve({Key(0, 0), Key(1, 1)});
    EXPECT_NEAR(clamped.EvaluateClamp(0.5f), 0.5f, 1e-6f);
    EXPECT_EQ(clamped.EvaluateClamp(1.0f), 1.0f);
}

TEST(AnimationCurve, CacheWindows)
{
    AnimationCurve curve = MakeCurve({Key(0, 0), Key(1, 1), Key(3, 5)});
    EXPECT_NEAR(curve.Evaluate(0.25f), Smooth(0.25f), 1e-6f);
    EXPECT_EQ(curve.cache.index, 0);
    EXPECT_EQ(curve.cache.time, 0.0f);
    EXPECT_EQ(curve.cache.timeEnd, 1.0f);
    // A later time in the window is answered by the cache: a key changed behind
    // its back is not seen until the cache is emptied.
    curve.m_Curve[1].value = 100.0f;
    EXPECT_NEAR(curve.Evaluate(0.75f), Smooth(0.75f), 1e-6f);
    curve.InvalidateCache();
    EXPECT_NEAR(curve.Evaluate(0.75f), 100.0f * Smooth(0.75f), 1e-4f);

    // Clamp before the first key: window [t - 1000, first), moved down when left.
    curve.Evaluate(-5.0f);
    EXPECT_EQ(curve.cache.time, -1005.0f);
    EXPECT_EQ(curve.cache.timeEnd, 0.0f);
    EXPECT_EQ(curve.Evaluate(-500.0f), 0.0f);
    EXPECT_EQ(curve.cache.time, -1005.0f);
    EXPECT_EQ(curve.Evaluate(-2000.0f), 0.0f);
    EXPECT_EQ(curve.cache.time, -3000.0f);
    // Clamp after the last key: window [last, +inf).
    EXPECT_EQ(curve.Evaluate(10.0f), 5.0f);
    EXPECT_EQ(curve.cache.time, 3.0f);
    EXPECT_EQ(curve.cache.timeEnd, kInf);

    // Repeat caches the wrapped segment at its real place on the time axis.
    AnimationCurve repeat = MakeCurve({Key(0, 0), Key(1, 1), Key(2, 0)}, kCurveWrapRepeat, kCurveWrapRepeat);
    EXPECT_NEAR(repeat.Evaluate(5.5f), Smooth(0.5f), 1e-5f); // = 1.5
    EXPECT_EQ(repeat.cache.time, 5.0f);
    EXPECT_EQ(repeat.cache.timeEnd, 6.0f);
    EXPECT_EQ(repeat.cache.index, 1);

    // Repeat before the first key with keys at 0 and 2: -0.5 evaluates at 1.5.
    AnimationCurve before = MakeCurve({Key(0, 0), Key(2, 4, 1, 1)}, kCurveWrapRepeat, kCurveWrapClamp);
    EXPECT_NEAR(before.Evaluate(-0.5f), before.EvaluateClamp(1.5f), 1e-5f);

    // The clamp cache is separate.
    AnimationCurve both = MakeCurve({Key(0, 0), Key(1, 1)});
    both.Evaluate(0.5f);
    both.EvaluateClamp(-3.0f);
    EXPECT_EQ(both.cache.time, 0.0f);
    EXPECT_EQ(both.clampCache.time, -1003.0f);
}

TEST(AnimationCurve, SegmentSearchWithAnyHint)
{
    AnimationCurve curve;
    for (int i = 0; i < 20; ++i)
        curve.AddKey(Key(float(i), float(i * i)));
    for (int hint : {-5, -1, 0, 3, 10, 18, 19, 25})
    {
        for (float t : {0.0f, 0.5f, 2.5f, 9.0f, 11.2f, 18.5f, 19.0f})
        {
            AnimationCurve::Cache cache = curve.cache;
            cache.index = hint;
            int lhs = -9, rhs = -9;
            curve.FindIndex(cache, t, lhs, rhs);
            const int expectedLeft = std::min(int(std::floor(t)), 19);
            EXPECT_EQ(lhs, expectedLeft) << "hint " << hint << " t " << t;
            EXPECT_EQ(rhs, std::min(expectedLeft + 1, 19));
        }
    }
    // Every evaluation lands on the right segment whatever the cache held before.
    for (float t : {18.5f, 0.5f, 10.5f, 11.5f, 3.5f})
        EXPECT_NEAR(curve.Evaluate(t), curve.EvaluateWithoutCache(t), 1e-3f) << t;
}

TEST(AnimationCurve, Steps)
{
    // Left key outSlope +inf: the segment holds the left value up to the right key.
    AnimationCurve step = MakeCurve({Key(0, 2, 0, kInf), Key(1, 1), Key(2, 5)});
    for (float t : {0.0f, 0.5f, 0.999f})
    {
        EXPECT_EQ(step.Evaluate(t), 2.0f) << t;
        EXPECT_EQ(step.EvaluateWithoutCache(t), 2.0f) << t;
        EXPECT_EQ(step.EvaluateClamp(t), 2.0f) << t;
    }
    EXPECT_EQ(step.Evaluate(1.0f), 1.0f);

    // Right key inSlope +inf steps too; -inf does not.
    AnimationCurve rightStep = MakeCurve({Key(0, 2), Key(1, 1, kInf, 0)});
    EXPECT_EQ(rightStep.Evaluate(0.5f), 2.0f);
    AnimationCurve negative = MakeCurve({Key(0, 2, 0, -kInf), Key(1, 1)});
    EXPECT_NE(negative.Evaluate(0.5f), 2.0f);
    EXPECT_NE(negative.EvaluateWithoutCache(0.5f), 2.0f);

    // Vector3f steps per component.
    AnimationCurveVec3 vec;
    KeyframeTpl<Vector3f> a(0, Vector3f(1, 1, 1)), b(1, Vector3f(3, 3, 3));
    a.outSlope = Vector3f(kInf, 0, 0);
    vec.AddKey(a);
    vec.AddKey(b);
    const Vector3f v = vec.EvaluateClamp(0.5f);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_NEAR(v.y, 2.0f, 1e-6f);
    EXPECT_NEAR(v.z, 2.0f, 1e-6f);

    // Quaternionf steps in all four components when one slope is +inf.
    AnimationCurveQuat quat;
    KeyframeTpl<Quaternionf> qa(0, Quaternionf(0, 0, 0, 1)), qb(1, Quaternionf(1, 1, 1, 0));
    qb.inSlope = Quaternionf(0, 0, kInf, 0);
    quat.AddKey(qa);
    quat.AddKey(qb);
    EXPECT_EQ(quat.EvaluateClamp(0.5f), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(quat.EvaluateClamp(1.0f), Quaternionf(1, 1, 1, 0));
    // Quaternion components are evaluated independently, not normalised.
    AnimationCurveQuat smooth;
    smooth.AddKey(KeyframeTpl<Quaternionf>(0, Quaternionf(0, 0, 0, 1)));
    smooth.AddKey(KeyframeTpl<Quaternionf>(1, Quaternionf(0, 0, 1, 0)));
    const Quaternionf mid = smooth.EvaluateClamp(0.5f);
    EXPECT_NEAR(mid.z, 0.5f, 1e-6f);
    EXPECT_NEAR(mid.w, 0.5f, 1e-6f);
}

TEST(AnimationCurve, KeysSharingOneTimeWrapAsClamp)
{
    for (int mode : {int(kCurveWrapRepeat), int(kCurveWrapPingPong), 5})
    {
        AnimationCurve curve = MakeRawCurve({Key(1, 3, 1, 1), Key(1, 7, 1, 1)}, mode, mode);
        struct Case { float time, expected; };
        const Case cases[] = {{-5, 3}, {0.5f, 3}, {1, 7}, {2, 7}, {1e6f, 7}};
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " t " << c.time);
            EXPECT_EQ(curve.Evaluate(c.time), c.expected);
            EXPECT_TRUE(std::isfinite(curve.EvaluateWithoutCache(c.time)));
            EXPECT_EQ(curve.WrapTime(c.time), 1.0f);
        }
    }
    // Equal times inside a longer curve count as 0.0001 long: no division by zero.
    AnimationCurve inner = MakeRawCurve({Key(0, 0), Key(1, 1, 5, 5), Key(1, 2, 5, 5), Key(2, 3)}, kCurveWrapClamp, kCurveWrapClamp);
    for (float t : {0.5f, 1.0f, 1.5f})
    {
        EXPECT_TRUE(std::isfinite(inner.Evaluate(t)));
        EXPECT_TRUE(std::isfinite(inner.EvaluateWithoutCache(t)));
        EXPECT_TRUE(std::isfinite(inner.EvaluateClamp(t)));
    }
}

TEST(AnimationCurve, OddTimesStayInsideTheKeys)
{
    // Non-finite times and keys out of order never index outside the keys
    // (checked under the address sanitizer); finite wrapped times stay finite.
    AnimationCurve unsorted = MakeRawCurve({Key(3, 1), Key(0, 2), Key(5, 3), Key(1, 4)}, kCurveWrapRepeat, kCurveWrapPingPong);
    for (int pre : {0, 1, 2, 3})
    {
        unsorted.m_PreInfinity = pre;
        unsorted.m_PostInfinity = 2 - pre % 3;
        unsorted.InvalidateCache();
        for (float t : {kNaN, kInf, -kInf, -1e30f, 1e30f, 0.5f, 4.0f, 6.0f})
        {
            unsorted.Evaluate(t);
            unsorted.EvaluateWithoutCache(t);
            unsorted.EvaluateClamp(t);
        }
    }
    AnimationCurve curve = MakeCurve({Key(0, 0), Key(1, 1), Key(2, 0)}, kCurveWrapRepeat, kCurveWrapPingPong);
    for (float t : {kNaN, kInf, -kInf})
    {
        curve.Evaluate(t);
        curve.EvaluateWithoutCache(t);
        curve.EvaluateClamp(t);
    }
    for (float t : {-1e7f, 1e7f, 123.456f})
    {
        EXPECT_TRUE(std::isfinite(curve.Evaluate(t))) << t;
        EXPECT_TRUE(std::isfinite(curve.EvaluateWithoutCache(t))) << t;
    }
}

TEST(AnimationCurve, EditingKeys)
{
    AnimationCurve curve;
    EXPECT_EQ(curve.AddKey(Key(2, 20)), 0);
    EXPECT_EQ(curve.AddKey(Key(0, 0)), 0);
    EXPECT_EQ(curve.AddKey(Key(1, 10)), 1);
    EXPECT_EQ(curve.AddKey(Key(3, 30)), 3);
    curve.Evaluate(0.5f);
    EXPECT_EQ(curve.AddKey(Key(1, 99)), -1);
    EXPECT_EQ(curve.cache.time, kInf); // emptied even by a refused key
    ASSERT_EQ(curve.GetKeyCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(curve.GetKey(i).value, 10.0f * i);
    EXPECT_EQ(curve.GetRange(), std::make_pair(0.0f, 3.0f));

    // Growth to many keys keeps the order.
    for (int i = 0; i < 100; ++i)
        curve.AddKey(Key(3.5f + float((i * 37) % 100), float(i)));
    for (int i = 1; i < curve.GetKeyCount(); ++i)
        ASSERT_LT(curve.GetKey(i - 1).time, curve.GetKey(i).time);

    curve.RemoveKeys(1, 3);
    EXPECT_EQ(curve.GetKeyCount(), 102);
    EXPECT_EQ(curve.GetKey(1).time, 3.0f);
    curve.RemoveKeys(4, 1000);
    EXPECT_EQ(curve.GetKeyCount(), 4);
    curve.RemoveKeys(-3, 1);
    EXPECT_EQ(curve.GetKey(0).time, 3.0f);

    // Scaling time keeps the shape.
    AnimationCurve original = MakeCurve({Key(0, 0, 0, 2), Key(2, 1, 0.5f, 0), Key(4, -1)});
    AnimationCurve scaled = original;
    scaled.ScaleTime(0.25f);
    EXPECT_EQ(scaled.GetKey(2).time, 1.0f);
    EXPECT_EQ(scaled.GetKey(0).outSlope, 8.0f);
    for (float t : {0.3f, 1.0f, 2.7f, 3.9f})
        EXPECT_NEAR(scaled.Evaluate(t * 0.25f), original.Evaluate(t), 1e-5f) << t;
    // The copy did not share keys.
    EXPECT_EQ(original.GetKey(2).time, 4.0f);
}

TEST(AnimationCurve, ResourceImageKeys)
{
    alignas(16) uint8_t image[16 + 3 * 16 + 8];
    std::memset(image, 0, sizeof(image));
    const Keyframe keys[3] = {Key(0, 0), Key(1, 10), Key(2, 0)};
    std::memcpy(image + 16, keys, sizeof(keys));

    AnimationCurve curve;
    ASSERT_TRUE(curve.AssignKeysFromResourceImage(image, sizeof(image), 16, 3));
    EXPECT_FALSE(curve.m_Curve.owns_data());
    EXPECT_EQ(curve.m_Curve.data(), reinterpret_cast<Keyframe*>(image + 16));
    EXPECT_NEAR(curve.Evaluate(1.0f), 10.0f, 1e-5f);

    // The first growth copies into owned storage; the image is left alone.
    EXPECT_EQ(curve.AddKey(Key(3, 7)), 3);
    EXPECT_TRUE(curve.m_Curve.owns_data());
    EXPECT_EQ(curve.GetKeyCount(), 4);
    Keyframe stored;
    std::memcpy(&stored, image + 16 + 32, sizeof(stored));
    EXPECT_EQ(stored.time, 2.0f);

    struct Case { const char* name; int64_t offset, count; };
    const Case refused[] = {
        {"count past the end", 16, 4},
        {"offset past the end", int64_t(sizeof(image)) + 16, 0},
        {"negative offset", -16, 1},
        {"negative count", 16, -1},
        {"overflowing size", 16, int64_t(1) << 61},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.name);
        AnimationCurve bad = curve;
        bad.Evaluate(0.5f);
        EXPECT_FALSE(bad.AssignKeysFromResourceImage(image, sizeof(image), c.offset, c.count));
        EXPECT_EQ(bad.GetKeyCount(), 0);
        EXPECT_EQ(bad.cache.time, kInf);
        EXPECT_EQ(bad.Evaluate(0.5f), 0.0f);
    }
    AnimationCurve none;
    EXPECT_FALSE(none.AssignKeysFromResourceImage(nullptr, 0, 0, 0));

    // Exactly to the end of the image, and zero keys, are fine.
    AnimationCurve edge;
    EXPECT_TRUE(edge.AssignKeysFromResourceImage(image, 16 + 48, 16, 3));
    EXPECT_EQ(edge.GetKeyCount(), 3);
    EXPECT_TRUE(edge.AssignKeysFromResourceImage(image, sizeof(image), sizeof(image), 0));
    EXPECT_EQ(edge.GetKeyCount(), 0);

    // Keys at an offset not fit for float access are copied.
    alignas(16) uint8_t shifted[1 + sizeof(keys)];
    std::memcpy(shifted + 1, keys, sizeof(keys));
    AnimationCurve copied;
    ASSERT_TRUE(copied.AssignKeysFromResourceImage(shifted, sizeof(shifted), 1, 3));
    EXPECT_TRUE(copied.m_Curve.owns_data());
    EXPECT_NEAR(copied.Evaluate(1.0f), 10.0f, 1e-5f);
}
