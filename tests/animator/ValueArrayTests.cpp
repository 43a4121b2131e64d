// Value arrays, masks and value constants.
#include "GaitworkBuilder.h"
#include "animator/gaitwork/ValueArray.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>

using namespace gaitwork;
using gaitworktest::ExpectNear4;
using gaitworktest::ConstantBuilder;

namespace
{
// Fixture whose helpers record each array and mask they create, so that a test can make as many as
// it needs and TearDown destroys them all. The constants come from m_Build and are not destroyed
// here.
class ValueArrayTest : public ::testing::Test
{
protected:
    // Arrays and masks come from the engine heap, so that a block left
    // undestroyed shows as a leak.
    ValueArray* Array(const ValueArrayConstant* c)
    {
        // The fixture keeps ownership: a test must not destroy the returned array itself, or
        // TearDown would destroy it again.
        ValueArray* a = CreateValueArray(c, m_Heap);
        m_Arrays.push_back(a);
        return a;
    }
    ValueArrayMask* Mask(const ValueArrayConstant* c, uint8_t value)
    {
        ValueArrayMask* m = CreateValueArrayMask(c, m_Heap);
        // The value goes into every flag, so 1 selects all slots and 0 none. Single flags can be
        // changed afterwards.
        SetValueArrayMask(m, value);
        m_Masks.push_back(m);
        return m;
    }
    void TearDown() override
    {
        for (ValueArray* a : m_Arrays)
            DestroyValueArray(a, m_Heap);
        for (ValueArrayMask* m : m_Masks)
            DestroyValueArrayMask(m, m_Heap);
    }

    // One value of each kind: float, int, position, quaternion, scale.
    const ValueArrayConstant* OneOfEach()
    {
        // With one record of each kind, every value lies in slot 0 of its part, which is why the
        // tests below index with 0 throughout.
        return m_Build.Values({{1, kFloatType}, {2, kIntType}, {3, kPositionType}, {4, kQuaternionType}, {5, kScaleType}});
    }

    ConstantBuilder m_Build;
    memory::GaitworkAllocator m_Heap{kMemAnimation};
    std::vector<ValueArray*> m_Arrays;
    std::vector<ValueArrayMask*> m_Masks;
};

TEST_F(ValueArrayTest, EachKindGetsItsSlotsAndCodesWithoutStorageGetNone)
{
    // Eleven records, of which the types 2, 5, 12 and kUnfilledType must not take a slot or shift
    // the others. Trigger and bool share one part, hence two bools.
    const ValueArrayConstant* c = m_Build.Values({{1, kFloatType}, {2, 2}, {3, kIntType}, {4, 5}, {5, kTriggerType},
                                                  {6, kBoolType}, {7, kPositionType}, {8, kQuaternionType},
                                                  {9, kScaleType}, {10, 12}, {11, kUnfilledType}});
    ValueArray* a = Array(c);
    const struct
    {
        uint32_t count;
        uint32_t expected;
        const char* part;
    } counts[] = {{a->m_BoolCount, 2, "bool"}, {a->m_IntCount, 1, "int"}, {a->m_FloatCount, 1, "float"},
                  {a->m_PositionCount, 1, "position"}, {a->m_QuaternionCount, 1, "quaternion"}, {a->m_ScaleCount, 1, "scale"}};
    for (const auto& row : counts)
        EXPECT_EQ(row.count, row.expected) << row.part;
    // A new array holds neutral values rather than plain zeros: the quaternion is the identity and
    // the scale is 1 in each component.
    EXPECT_FALSE(a->m_BoolValues[0]);
    EXPECT_FALSE(a->m_BoolValues[1]);
    EXPECT_EQ(a->m_IntValues[0], 0);
    EXPECT_EQ(a->m_FloatValues[0], 0.0f);
    EXPECT_EQ(a->m_PositionValues[0], float4(0, 0, 0, 0));
    EXPECT_EQ(a->m_QuaternionValues[0], float4(0, 0, 0, 1));
    EXPECT_EQ(a->m_ScaleValues[0], float4(1, 1, 1, 1));
    // The vector parts need 16-byte alignment even though parts with smaller elements share the
    // array.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a->m_PositionValues.Get()) % 16, 0u);

    // The trigger takes a bool slot but no mask flag: masks have no bools.
    ValueArrayMask* m = Mask(c, 0);
    EXPECT_EQ(m->m_BoolCount, 0u);
    EXPECT_TRUE(m->m_BoolValues.IsNull());
    EXPECT_EQ(m->m_IntCount, 1u);
    EXPECT_EQ(m->m_FloatCount, 1u);
    EXPECT_EQ(m->m_ScaleCount, 1u);

    // A constant without records makes an array of empty parts.
    ValueArray* empty = Array(m_Build.Values({}));
    EXPECT_EQ(empty->m_FloatCount, 0u);
    EXPECT_TRUE(empty->m_FloatValues.IsNull());
}

TEST_F(ValueArrayTest, GatherAndScatterCopyMatchingRecordsOnly)
{
    // Source and destination list the shared IDs in a different order and with one differing type,
    // so a copy by position would give wrong results. The copy follows the maps, not the IDs.
    const ValueArrayConstant* src = m_Build.Values({{1, kFloatType}, {2, 2}, {3, kIntType}, {4, kQuaternionType},
                                                    {5, 5}, {6, kTriggerType}, {7, kFloatType}});
    // The last float names a slot past the array's floats: it is skipped.
    const ValueArrayConstant* dst = m_Build.Values({{3, kIntType}, {2, 2}, {1, kFloatType}, {4, kPositionType},
                                                    {5, 5}, {6, kTriggerType}, {7, kFloatType, 9}});
    ValueArray* s = Array(src);
    s->m_FloatValues[0] = 1.5f;
    s->m_FloatValues[1] = 7.0f;
    s->m_IntValues[0] = 42;
    s->m_QuaternionValues[0] = float4(0, 1, 0, 0);
    s->m_BoolValues[0] = true;
    ValueArray* d = Array(dst);
    // The record that names slot 9 still counts as one float, so the array has two float slots and
    // 9 lies outside them.
    ASSERT_EQ(d->m_FloatCount, 2u);

    // By destination: record i takes source record map[i].
    const int32_t gatherMap[] = {2, 1, 0, 3, 4, 5, 6};
    ValueArrayGather(src, s, dst, d, gatherMap);
    EXPECT_EQ(d->m_IntValues[0], 42);
    EXPECT_EQ(d->m_FloatValues[0], 1.5f);
    EXPECT_EQ(d->m_FloatValues[1], 0.0f);                    // out-of-range slot skipped
    // Both records have ID 4 and the map pairs them, yet the differing types prevent the copy.
    EXPECT_EQ(d->m_PositionValues[0], float4(0, 0, 0, 0)); // quaternion into position: types differ
    EXPECT_TRUE(d->m_BoolValues[0]);

    // By source: record i goes to destination record map[i]; -1 skips.
    ValueArray* back = Array(src);
    // The values are changed after the gather so that the scatter's results cannot be mistaken for
    // what was gathered.
    d->m_IntValues[0] = -3;
    d->m_FloatValues[0] = 2.5f;
    d->m_BoolValues[0] = false;
    // Set to the opposite of the value to be scattered, since a new array already holds false and
    // would hide a missing write.
    back->m_BoolValues[0] = true;
    // The int at record 0 goes to record 2 of the other constant and the trigger keeps its place
    // at 5. The float at record 2 is skipped here and copied by the second map.
    const int32_t scatterMap[] = {2, 1, -1, 3, 4, 5, -1};
    ValueArrayScatter(dst, d, src, back, scatterMap);
    EXPECT_EQ(back->m_IntValues[0], -3);
    EXPECT_EQ(back->m_FloatValues[0], 0.0f); // its map entry is -1
    EXPECT_FALSE(back->m_BoolValues[0]);
    const int32_t scatterFloat[] = {-1, -1, 0, -1, -1, -1, -1};
    ValueArrayScatter(dst, d, src, back, scatterFloat);
    EXPECT_EQ(back->m_FloatValues[0], 2.5f);
}

TEST_F(ValueArrayTest, BlendWeighsInputsAndFillsTheMissingWeightFromTheDefault)
{
    const ValueArrayConstant* c = OneOfEach();
    ValueArray* def = Array(c);
    def->m_FloatValues[0] = 10.0f;
    def->m_PositionValues[0] = float4(10, 0, 0, 0);
    def->m_ScaleValues[0] = float4(2, 2, 2, 1);
    // 99 is expected nowhere below: ints are chosen among the inputs, even where the default
    // supplies most of the weight.
    def->m_IntValues[0] = 99;
    ValueArray* in[3] = {Array(c), Array(c), Array(c)};
    for (int j = 0; j < 3; ++j)
    {
        in[j]->m_FloatValues[0] = float(j + 1);
        // The x component repeats the float value, so one expected number serves both the float
        // and the position check.
        in[j]->m_PositionValues[0] = float4(float(j + 1), 1, 0, 0);
        in[j]->m_IntValues[0] = 10 * (j + 1);
    }
    ValueArrayMask* all = Mask(c, 1);
    const struct
    {
        std::vector<float> weights;
        float expectedFloat; // inputs are 1, 2, 3; the default 10
        int32_t expectedInt;
    } cases[] = {
        {{0.3f, 0.3f}, 0.3f * 1 + 0.3f * 2 + 0.4f * 10, 10},  // the default takes the missing 0.4
        {{0.5f, 0.5f}, 1.5f, 10},                             // sum 1: default ignored, tie to the first
        {{0.7f, 0.6f}, 0.7f + 1.2f, 10},                      // above 1: default ignored
        {{0.3f, 0.5f, 0.5f}, 0.3f + 1.0f + 1.5f, 20},         // ints follow the heaviest, earliest of a tie
        {{0.2f}, 0.2f + 0.8f * 10, 10},
    };
    for (const auto& row : cases)
    {
        // A fresh output for each row keeps one row's result from hiding a missing write in the
        // next.
        ValueArray* out = Array(c);
        ValueArrayBlend(def, out, in, row.weights.data(), uint32_t(row.weights.size()), all);
        EXPECT_NEAR(out->m_FloatValues[0], row.expectedFloat, 1e-5f) << row.weights.size() << " " << row.weights[0];
        EXPECT_NEAR(out->m_PositionValues[0].x, row.expectedFloat, 1e-5f);
        EXPECT_EQ(out->m_IntValues[0], row.expectedInt);
    }
    // Without a default the missing weight is simply missing.
    ValueArray* out = Array(c);
    const float weights[] = {0.3f, 0.3f};
    ValueArrayBlend(nullptr, out, in, weights, 2, all);
    // 0.3 x 1 + 0.3 x 2 is 0.9, with nothing added for the missing 0.4.
    EXPECT_NEAR(out->m_FloatValues[0], 0.9f, 1e-6f);
    // Masked-out slots stay.
    ValueArrayMask* none = Mask(c, 0);
    ValueArray* untouched = Array(c);
    ValueArrayBlend(def, untouched, in, weights, 2, none);
    // 0 and the identity are what creation put there; neither the inputs nor the default may show
    // through an empty mask.
    EXPECT_EQ(untouched->m_FloatValues[0], 0.0f);
    EXPECT_EQ(untouched->m_QuaternionValues[0], float4(0, 0, 0, 1));
}

TEST_F(ValueArrayTest, BlendedRotationsAreNormalisedAndNeverNaN)
{
    const ValueArrayConstant* c = OneOfEach();
    ValueArray* a = Array(c);
    ValueArray* b = Array(c);
    const float s = std::sqrt(0.5f);
    a->m_QuaternionValues[0] = float4(0, 0, 0, 1);
    // A quaternion and its negative describe the same turn, but adding them without matching signs
    // would make them cancel in part.
    b->m_QuaternionValues[0] = float4(0, -s, 0, -s); // the same turn as (0, s, 0, s), other sign
    ValueArray* in[2] = {a, b};
    ValueArrayMask* all = Mask(c, 1);
    ValueArray* out = Array(c);
    const float half[] = {0.5f, 0.5f};
    ValueArrayBlend(nullptr, out, in, half, 2, all);
    const float4 q = out->m_QuaternionValues[0];
    EXPECT_NEAR(dot(q, q), 1.0f, 1e-5f);
    // The expected sum uses b with its sign flipped to agree with a. Without that, w would be 0.5
    // - 0.5s, about 0.15, instead of about 0.85, and the result a different turn.
    ExpectNear4(q, quatNormalize(float4(0, 0.5f * s, 0, 0.5f + 0.5f * s)));

    // All weights 0 and no default: nothing to normalise, the identity.
    const float zero[] = {0.0f, 0.0f};
    ValueArrayBlend(nullptr, out, in, zero, 2, all);
    EXPECT_EQ(out->m_QuaternionValues[0], float4(0, 0, 0, 1));
    EXPECT_EQ(quatNormalize(float4(0, 0, 0, 0)), float4(0, 0, 0, 1));
    // The square of 1e-30 underflows to 0 in a float, so this input must be handled like the zero
    // quaternion and not divided by its length.
    EXPECT_EQ(quatNormalize(float4(1e-30f, 0, 0, 0)), float4(0, 0, 0, 1));
    // Small but still measurable: the squares add up to 2.5e-19, the length is 5e-10, and the
    // direction must be kept.
    ExpectNear4(quatNormalize(float4(0, 0, 3e-10f, 4e-10f)), float4(0, 0, 0.6f, 0.8f));
}

TEST_F(ValueArrayTest, LayerBlendOverridesAddsAndClearsTheStillDefaultFlags)
{
    const ValueArrayConstant* c = OneOfEach();
    ValueArray* def = Array(c);
    def->m_FloatValues[0] = 4.0f;
    def->m_IntValues[0] = 7;
    def->m_PositionValues[0] = float4(4, 0, 0, 0);
    ValueArray* layer = Array(c);
    layer->m_FloatValues[0] = 2.0f;
    layer->m_IntValues[0] = 3;
    layer->m_PositionValues[0] = float4(2, 1, 0, 0);
    layer->m_QuaternionValues[0] = gaitworktest::AxisAngle(0, 1, 0, 1.0f);
    layer->m_ScaleValues[0] = float4(3, 3, 3, 1);
    // The layer mask says which slots the layer writes. It is separate from the fresh mask below,
    // which says which slots still hold the default.
    ValueArrayMask* layerMask = Mask(c, 1);

    const struct
    {
        float weight;
        bool additive;
        float expectedFloat; // from base 4 (the default) and layer 2
        int32_t expectedInt;
    } cases[] = {
        {1.0f, false, 2.0f, 3},            // a copy
        {1.5f, false, 2.0f, 3},
        {0.5f, false, 3.0f, 7},            // an int keeps its base at 0.5
        {0.51f, false, 2.0f * 0.51f + 0.49f * 4.0f, 3}, // and takes the layer's above
        {0.5f, true, 5.0f, 7},             // additive: base + x L
        {1.0f, true, 6.0f, 3},
    };
    for (const auto& row : cases)
    {
        ValueArray* out = Array(c);
        out->m_FloatValues[0] = -100.0f; // never read while the slot is still default
        // All flags start at 1, so the first layer takes its base from the default and not from
        // the output.
        ValueArrayMask* fresh = Mask(c, 1);
        ValueArrayLayerBlend(def, layer, layerMask, row.additive, out, fresh, row.weight);
        EXPECT_NEAR(out->m_FloatValues[0], row.expectedFloat, 1e-5f) << row.weight << " " << row.additive;
        EXPECT_EQ(out->m_IntValues[0], row.expectedInt) << row.weight << " " << row.additive;
        // The blend clears the flag of each slot it writes, which tells the next layer to use the
        // output as its base.
        EXPECT_EQ(fresh->m_FloatValues[0], 0);
        EXPECT_EQ(fresh->m_IntValues[0], 0);
        EXPECT_EQ(fresh->m_QuaternionValues[0], 0);
        // At full weight without adding, the values are copied, so exact equality is required here
        // where the other rows allow a tolerance.
        if (row.weight == 1.0f && !row.additive)
        {
            EXPECT_EQ(out->m_PositionValues[0], layer->m_PositionValues[0]);
            EXPECT_EQ(out->m_QuaternionValues[0], layer->m_QuaternionValues[0]);
            EXPECT_EQ(out->m_ScaleValues[0], layer->m_ScaleValues[0]);
        }
    }

    // A second layer blends against the first layer's result, not the
    // default.
    ValueArray* out = Array(c);
    ValueArrayMask* fresh = Mask(c, 1);
    ValueArrayLayerBlend(def, layer, layerMask, false, out, fresh, 1.0f); // float 2
    ValueArray* second = Array(c);
    second->m_FloatValues[0] = 0.0f;
    second->m_PositionValues[0] = float4(0, 0, 0, 0);
    // The flags in fresh are now 0, so the base is the first layer's 2 and half of it is 1.
    // Starting from the default 4 would give 2.
    ValueArrayLayerBlend(def, second, layerMask, false, out, fresh, 0.5f);
    EXPECT_NEAR(out->m_FloatValues[0], 1.0f, 1e-6f);
    ExpectNear4(out->m_PositionValues[0], float4(1, 0.5f, 0, 0));
    // Additive rotation: the weighted layer turn after the base.
    ValueArray* turned = Array(c);
    ValueArrayMask* fresh2 = Mask(c, 1);
    // The default rotation is the identity, so what remains is the layer's own turn at half
    // weight.
    ValueArrayLayerBlend(def, layer, layerMask, true, turned, fresh2, 0.5f);
    const float4 q = turned->m_QuaternionValues[0];
    ExpectNear4(q, quatNormalize(quatWeight(gaitworktest::AxisAngle(0, 1, 0, 1.0f), 0.5f)));
    // Slots outside the layer mask are not written and stay default.
    ValueArrayMask* nothing = Mask(c, 0);
    ValueArrayMask* fresh3 = Mask(c, 1);
    ValueArray* kept = Array(c);
    ValueArrayLayerBlend(def, layer, nothing, false, kept, fresh3, 1.0f);
    // The slot keeps the 0 from creation. The default's 4 is not filled in either, and the flag
    // stays at 1 so that a later layer can still start from the default.
    EXPECT_EQ(kept->m_FloatValues[0], 0.0f);
    EXPECT_EQ(fresh3->m_FloatValues[0], 1);
}

TEST_F(ValueArrayTest, CopiesTakeTheCommonPrefixOrTheMaskedSlots)
{
    const ValueArrayConstant* small = m_Build.Values({{1, kFloatType}, {2, kIntType}, {3, kBoolType}});
    // The records of each kind shared with the small constant come first within their kind, so
    // slot 0 means the same value in both arrays although the record positions differ.
    const ValueArrayConstant* large = m_Build.Values({{1, kFloatType}, {4, kFloatType}, {2, kIntType}, {5, kIntType},
                                                      {3, kBoolType}, {6, kPositionType}});
    ValueArray* a = Array(large);
    a->m_FloatValues[0] = 1.0f;
    a->m_FloatValues[1] = 2.0f;
    a->m_IntValues[0] = 3;
    a->m_IntValues[1] = 4;
    a->m_BoolValues[0] = true;
    a->m_PositionValues[0] = float4(5, 5, 5, 0);
    ValueArray* b = Array(small);
    // Each kind is copied up to the smaller of the two counts. The second float, the second int
    // and the position have no room in the small array and are left out.
    ValueArrayCopy(a, b);
    EXPECT_EQ(b->m_FloatValues[0], 1.0f);
    EXPECT_EQ(b->m_IntValues[0], 3);
    EXPECT_TRUE(b->m_BoolValues[0]);
    ValueArray* c = Array(large);
    ValueArrayCopy(b, c); // the rest of the larger array stays
    EXPECT_EQ(c->m_FloatValues[0], 1.0f);
    EXPECT_EQ(c->m_FloatValues[1], 0.0f);
    EXPECT_EQ(c->m_IntValues[1], 0);
    EXPECT_EQ(c->m_PositionValues[0], float4(0, 0, 0, 0));

    // Masked copies: selected slots, or the others; never bools.
    ValueArrayMask* m = Mask(large, 0);
    // One flag in the float part and one in the int part, at different slots, show that each part
    // follows its own flags.
    m->m_FloatValues[1] = 1;
    m->m_IntValues[0] = 1;
    ValueArray* masked = Array(large);
    ValueArrayMaskedCopy(a, masked, m);
    EXPECT_EQ(masked->m_FloatValues[0], 0.0f);
    EXPECT_EQ(masked->m_FloatValues[1], 2.0f);
    EXPECT_EQ(masked->m_IntValues[0], 3);
    EXPECT_EQ(masked->m_IntValues[1], 0);
    EXPECT_FALSE(masked->m_BoolValues[0]);
    ValueArray* inverse = Array(large);
    ValueArrayInverseMaskedCopy(a, inverse, m);
    // The same mask now selects the opposite slots, so the position, whose flag is 0, is copied as
    // well. The bool stays false in both directions because a mask has no flag for it.
    EXPECT_EQ(inverse->m_FloatValues[0], 1.0f);
    EXPECT_EQ(inverse->m_FloatValues[1], 0.0f);
    EXPECT_EQ(inverse->m_IntValues[1], 4);
    EXPECT_EQ(inverse->m_PositionValues[0], float4(5, 5, 5, 0));
    EXPECT_FALSE(inverse->m_BoolValues[0]);
}

TEST_F(ValueArrayTest, MaskOperationsCombineFlagByFlag)
{
    const ValueArrayConstant* c = m_Build.Values({{1, kFloatType}, {2, kFloatType}, {3, kFloatType}, {4, kFloatType}});
    ValueArrayMask* a = Mask(c, 0);
    ValueArrayMask* b = Mask(c, 0);
    // Read in columns, the two rows give all four combinations of flags, so each expected row
    // below is a full truth table.
    const uint8_t av[] = {0, 0, 1, 1}, bv[] = {0, 1, 0, 1};
    for (int k = 0; k < 4; ++k)
    {
        a->m_FloatValues[k] = av[k];
        b->m_FloatValues[k] = bv[k];
    }
    ValueArrayMask* r = Mask(c, 0);
    const struct
    {
        // The first argument is both the left operand and the result; the second is just read.
        void (*op)(ValueArrayMask*, const ValueArrayMask*);
        uint8_t expected[4];
        const char* name;
    } cases[] = {{&OrValueArrayMask, {0, 1, 1, 1}, "or"}, {&AndValueArrayMask, {0, 0, 0, 1}, "and"},
                 {&CopyValueArrayMask, {0, 1, 0, 1}, "copy"}};
    for (const auto& row : cases)
    {
        // The previous operation left its result in r, so r is reloaded from a before each one.
        CopyValueArrayMask(r, a);
        row.op(r, b);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(r->m_FloatValues[k], row.expected[k]) << row.name << " " << k;
    }
    // Works in place, so it comes last, after the table no longer needs a.
    InvertValueArrayMask(a);
    const uint8_t inverted[] = {1, 1, 0, 0};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(a->m_FloatValues[k], inverted[k]);
}

TEST_F(ValueArrayTest, DifferencesAndWeightedDifferences)
{
    const ValueArrayConstant* c = OneOfEach();
    ValueArrayMask* all = Mask(c, 1);
    // Both turns are about the same axis, so their difference is simply the difference of the
    // angles: 1.0 - 0.4 = 0.6.
    const float4 r = gaitworktest::AxisAngle(1, 0, 0, 0.4f);
    const float4 v = gaitworktest::AxisAngle(1, 0, 0, 1.0f);
    ValueArray* ref = Array(c);
    ref->m_FloatValues[0] = 1.0f;
    ref->m_PositionValues[0] = float4(1, 1, 1, 0);
    ref->m_QuaternionValues[0] = r;
    ref->m_IntValues[0] = 5;
    ValueArray* val = Array(c);
    val->m_FloatValues[0] = 3.0f;
    val->m_PositionValues[0] = float4(2, 3, 4, 0);
    val->m_QuaternionValues[0] = v;
    val->m_IntValues[0] = 8;
    ValueArray* a = Array(c);
    // ValueArraySub overwrites its second argument, so the original values are saved for the
    // weighted difference further down.
    ValueArrayCopy(val, a);
    // The reference comes first and is subtracted from the second argument: the float becomes 3 -
    // 1 = 2.
    ValueArraySub(ref, val, all);
    EXPECT_EQ(val->m_FloatValues[0], 2.0f);
    EXPECT_EQ(val->m_PositionValues[0], float4(1, 2, 3, 0));
    ExpectNear4(val->m_QuaternionValues[0], gaitworktest::AxisAngle(1, 0, 0, 0.6f));
    // Ints take no part in the subtraction and keep their 8, although the mask selects them.
    EXPECT_EQ(val->m_IntValues[0], 8);

    // out += x (a - b); rotations by the weighted turn from b to a.
    ValueArray* out = Array(c);
    // The output starts at neutral values, so it ends up holding the weighted difference alone:
    // 0.5 x (3 - 1) = 1 for the float, and half of (1, 2, 3) for the position.
    ValueArrayAddWeightedDifference(a, ref, out, all, 0.5f);
    EXPECT_EQ(out->m_FloatValues[0], 1.0f);
    EXPECT_EQ(out->m_PositionValues[0], float4(0.5f, 1.0f, 1.5f, 0));
    ExpectNear4(out->m_QuaternionValues[0], quatNormalize(quatWeight(gaitworktest::AxisAngle(1, 0, 0, 0.6f), 0.5f)));
    EXPECT_EQ(out->m_IntValues[0], 0);
}

TEST_F(ValueArrayTest, ConstantsAreSearchedAndCopiedByRecord)
{
    // ID 7 appears twice on purpose: the search returns the first match, record 0, and not the
    // later int record.
    const ValueArrayConstant* c = m_Build.Values({{7, kFloatType}, {9, kIntType}, {7, kIntType}});
    EXPECT_EQ(FindValueIndexByID(c, 7), 0);
    EXPECT_EQ(FindValueIndexByID(c, 9), 1);
    EXPECT_EQ(FindValueIndexByID(c, 8), -1);
    // A null constant and an empty one both give -1, the same answer as an unknown ID.
    EXPECT_EQ(FindValueIndexByID(nullptr, 7), -1);
    EXPECT_EQ(FindValueIndexByID(m_Build.Values({}), 7), -1);

    ValueArrayConstant* two = CopyValueArrayConstant(c, 2, m_Heap);
    EXPECT_EQ(two->m_Count, 2u);
    EXPECT_EQ(two->m_ValueArray[1].m_ID, 9u);
    // The index is the slot within the int part, not the record's position, and the copy keeps it
    // unchanged.
    EXPECT_EQ(two->m_ValueArray[1].m_Index, 0u);
    DestroyValueArrayConstant(two, m_Heap);
    ValueArrayConstant* none = CopyValueArrayConstant(c, 0, m_Heap);
    EXPECT_EQ(none->m_Count, 0u);
    // An empty copy is still a real block that must be destroyed; it just has no record array.
    EXPECT_TRUE(none->m_ValueArray.IsNull());
    DestroyValueArrayConstant(none, m_Heap);
    // Never more records than the source has.
    ValueArrayConstant* capped = CopyValueArrayConstant(c, 10, m_Heap);
    EXPECT_EQ(capped->m_Count, 3u);
    DestroyValueArrayConstant(capped, m_Heap);
    // Each destroy function accepts null, so cleanup code can run for blocks that were never
    // created.
    DestroyValueArrayConstant(nullptr, m_Heap);
    DestroyValueArray(nullptr, m_Heap);
    DestroyValueArrayMask(nullptr, m_Heap);
}

TEST_F(ValueArrayTest, ABlockOfOffsetPointersReadsTheSameAfterARawCopy)
{
    // Constant and array built in one block, then copied as bytes.
    alignas(16) uint8_t first[1024];
    std::memset(first, 0, sizeof(first));
    // Takes its memory from the buffer, so the constant, its records and the array all lie inside
    // one range of bytes. Nothing here is destroyed separately, because the storage belongs to the
    // stack.
    memory::InPlaceAllocator place(first, sizeof(first));
    ValueArrayConstant* c = new (place.Allocate(sizeof(ValueArrayConstant), 8)) ValueArrayConstant();
    ValueConstant* records = static_cast<ValueConstant*>(place.Allocate(3 * sizeof(ValueConstant), 4));
    // Each record is the first of its kind, so each one uses slot 0.
    records[0] = {11, 0, kFloatType, 0};
    records[1] = {12, 0, kQuaternionType, 0};
    records[2] = {13, 0, kIntType, 0};
    c->m_Count = 3;
    // The pointer is assigned with the constant already at its place in the buffer, and from then
    // on both ends move together when the whole block is copied.
    c->m_ValueArray = records;
    ValueArray* a = CreateValueArray(c, place);
    a->m_FloatValues[0] = 0.25f;
    a->m_QuaternionValues[0] = float4(0, 0, 1, 0);
    a->m_IntValues[0] = -9;

    alignas(16) uint8_t second[1024];
    std::memcpy(second, first, sizeof(first));
    std::memset(first, 0xEE, sizeof(first)); // nothing may still point here
    // The same distance from the start of the buffer gives the object's place in the copy. The
    // second buffer has the same alignment as the first, so the vector values stay aligned.
    const ValueArrayConstant* c2 = reinterpret_cast<const ValueArrayConstant*>(second + (reinterpret_cast<uint8_t*>(c) - first));
    const ValueArray* a2 = reinterpret_cast<const ValueArray*>(second + (reinterpret_cast<uint8_t*>(a) - first));
    EXPECT_EQ(FindValueIndexByID(c2, 13), 2);
    EXPECT_EQ(c2->m_ValueArray[1].m_Type, uint32_t(kQuaternionType));
    EXPECT_EQ(a2->m_FloatValues[0], 0.25f);
    EXPECT_EQ(a2->m_QuaternionValues[0], float4(0, 0, 1, 0));
    EXPECT_EQ(a2->m_IntValues[0], -9);
    const uint8_t* element = reinterpret_cast<const uint8_t*>(a2->m_FloatValues.Get());
    // The address itself is checked too: the element must lie in the copy, which an absolute
    // pointer into the first buffer would fail.
    EXPECT_TRUE(element >= second && element < second + sizeof(second));
}
} // namespace
