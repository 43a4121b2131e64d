/*
 * Checks how curves, gradients, matrices, colours and boxes pass through the serializer. Values
 * are written to bytes and read back by the streamed reader or by the safe reader, which also
 * takes a type tree; several tests run both on the same bytes and expect the same result. Others
 * build big-endian, truncated or image-backed streams by hand. Two tests evaluate a curve before
 * reading into it, so that a stale cache would show in the next evaluation.
 */
#include "SerializeTestSupport.h"
#include "core/math/AABB.h"
#include "core/math/AnimationCurve.h"
#include "core/math/Color.h"
#include "core/math/Gradient.h"
#include "core/math/Matrix4x4.h"
#include <limits>

using namespace serializetest;

namespace
{
class MathTransferTest : public SerializeTest
{
};

std::string Dump(const TypeTree& tree)
{
    // The buffer starts zeroed and the result is taken up to the first NUL, so the dump has to fit
    // in 16384 characters with its terminator.
    std::vector<char> buffer(16384);
    tree.Dump(buffer.data(), buffer.size());
    return buffer.data();
}

std::vector<uint8_t> ToVector(const Bytes& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Writes, reads into a fresh value with the native back end (the whole
// stream consumed) and writes that again: both writes must be equal.
template<class T>
T RoundTrip(T& value)
{
    const Bytes first = WriteValue(value);
    T read{};
    EXPECT_EQ(ReadValue<false>(read, first), first.size());
    const Bytes second = WriteValue(read);
    EXPECT_EQ(ToVector(first), ToVector(second));
    // Equal writes cannot reveal a field that both directions leave out, so callers also check
    // fields of the returned value.
    return read;
}

// Builds a curve with keys at times 0 and 2. The slope goes only into the first key's outSlope, so
// it shapes the start of the single segment between them.
template<class T>
AnimationCurveTpl<T> MakeCurve(const T& a, const T& b, const T& slope)
{
    AnimationCurveTpl<T> curve;
    KeyframeTpl<T> first(0.0f, a);
    first.outSlope = slope;
    curve.AddKey(first);
    curve.AddKey(KeyframeTpl<T>(2.0f, b));
    curve.m_PreInfinity = kCurveWrapRepeat;
    curve.m_PostInfinity = 0;
    return curve;
}

// Fills three colour keys and two alpha keys and leaves the other slots at their defaults. Colour
// and alpha keys share m_Keys: the alpha keys are the alpha bytes 10 and 200, with their own times
// in m_AlphaTimes. Times are 16-bit, with 65535 as the end of the gradient.
Gradient MakeGradient()
{
    Gradient g;
    g.m_NumColorKeys = 3;
    g.m_NumAlphaKeys = 2;
    g.m_Keys[0] = ColorRGBA32(255, 0, 0, 10);
    g.m_Keys[1] = ColorRGBA32(0, 255, 0, 200);
    g.m_Keys[2] = ColorRGBA32(0, 0, 255, 0);
    g.m_ColorTimes[1] = 0x1234;
    g.m_ColorTimes[2] = 65535;
    g.m_AlphaTimes[1] = 40000;
    return g;
}
} // namespace

TEST_F(MathTransferTest, CurvesRoundTripForEveryValueType)
{
    AnimationCurve f = MakeCurve(1.0f, 3.0f, 0.5f);
    AnimationCurve fr = RoundTrip(f);
    ASSERT_EQ(fr.GetKeyCount(), 2);
    EXPECT_EQ(fr.GetKey(0).outSlope, 0.5f);
    EXPECT_EQ(fr.m_PreInfinity, kCurveWrapRepeat);
    EXPECT_EQ(fr.m_PostInfinity, 0);
    // Streamed form: count, four floats per key, the two modes.
    EXPECT_EQ(WriteValue(f).size(), 4u + 2 * 16 + 8);

    // An infinite outSlope turns the x segment into a step that holds the first key's value. At
    // time 1, halfway to the second key, x is therefore still 1 and not something between 1 and 4.
    AnimationCurveVec3 v = MakeCurve(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(std::numeric_limits<float>::infinity(), 0, 0));
    AnimationCurveVec3 vr = RoundTrip(v);
    ASSERT_EQ(vr.GetKeyCount(), 2);
    EXPECT_EQ(vr.GetKey(1).value.z, 6.0f);
    EXPECT_EQ(vr.EvaluateClamp(1.0f).x, 1.0f); // the step survives the trip
    // A Vector3f key takes 40 bytes, 4 for the time and 12 each for the value and the two slopes,
    // so the stream is 4 + 80 + 8 = 92 bytes.
    EXPECT_EQ(WriteValue(v).size(), 4u + 2 * 40 + 8);

    AnimationCurveTpl<Quaternionf> q = MakeCurve(Quaternionf(0, 0, 0, 1), Quaternionf(0, 1, 0, 0), Quaternionf(0.25f, 0, 0, 0));
    AnimationCurveTpl<Quaternionf> qr = RoundTrip(q);
    ASSERT_EQ(qr.GetKeyCount(), 2);
    EXPECT_EQ(qr.GetKey(0).outSlope.x, 0.25f);
    EXPECT_EQ(qr.GetKey(1).value.y, 1.0f);
}

TEST_F(MathTransferTest, GradientMatrixColourAndBoxRoundTrip)
{
    Gradient g = MakeGradient();
    const Bytes gradientBytes = WriteValue(g);
    // Eight 4-byte colours, sixteen 2-byte times and two 1-byte counts make 66 bytes, which the
    // final alignment pads to 68.
    EXPECT_EQ(gradientBytes.size(), 68u);
    EXPECT_EQ(gradientBytes[0], 255); // key0 r, g, b, a in byte order
    EXPECT_EQ(gradientBytes[3], 10);
    Gradient gr = RoundTrip(g);
    EXPECT_EQ(gr.m_NumColorKeys, 3);
    EXPECT_EQ(gr.m_Keys[1], ColorRGBA32(0, 255, 0, 200));
    EXPECT_EQ(gr.m_ColorTimes[1], 0x1234);
    EXPECT_EQ(gr.m_AlphaTimes[1], 40000);

    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = float(i);
    const Bytes matrixBytes = WriteValue(m);
    ASSERT_EQ(matrixBytes.size(), 64u);
    // Row by row: e01 (row 0, column 1) is memory element 4.
    float e01 = 0;
    // The second float of the stream is row 0, column 1. Memory runs column by column, so that
    // element has index 4 and holds 4; a plain memory copy would put 1 here.
    std::memcpy(&e01, matrixBytes.data() + 4, 4);
    EXPECT_EQ(e01, 4.0f);
    Matrix4x4f mr = RoundTrip(m);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(mr[i], float(i));

    ColorRGBA32 c(1, 2, 3, 4);
    EXPECT_EQ(ToVector(WriteValue(c)), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(RoundTrip(c), c);

    AABB box;
    box.m_Center = Vector3f(1, 2, 3);
    box.m_Extent = Vector3f(4, 5, 6);
    AABB boxRead = RoundTrip(box);
    EXPECT_EQ(boxRead.m_Extent.y, 5.0f);
}

TEST_F(MathTransferTest, SwappedReadSwapsNumbersButKeepsColourBytes)
{
    std::vector<uint8_t> curveData;
    PutBig(curveData, uint32_t(1));
    // The order within a key is time, value, inSlope, outSlope, so -1 is the outSlope.
    for (float x : {0.5f, 7.0f, 1.0f, -1.0f})
        PutBig(curveData, x);
    PutBig(curveData, int32_t(1));
    PutBig(curveData, int32_t(2));
    AnimationCurve curve;
    ReadValue<true>(curve, MakeBytes(curveData));
    ASSERT_EQ(curve.GetKeyCount(), 1);
    EXPECT_EQ(curve.GetKey(0).time, 0.5f);
    EXPECT_EQ(curve.GetKey(0).value, 7.0f);
    EXPECT_EQ(curve.GetKey(0).outSlope, -1.0f);
    EXPECT_EQ(curve.m_PreInfinity, 1);
    EXPECT_EQ(curve.m_PostInfinity, 2);

    std::vector<uint8_t> gradientData;
    // A colour is four separate bytes and must not be reversed by a swapped read: key 3 is stored
    // as 3, 20, 30, 43 and has to come back in that order.
    for (int i = 0; i < 8; ++i)
        gradientData.insert(gradientData.end(), {uint8_t(i), 20, 30, uint8_t(40 + i)});
    // The first eight values are the colour times and the next eight the alpha times. Step 2 gives
    // 0x0201 for m_ColorTimes[2] and step 8 gives 0x0801 for m_AlphaTimes[0]; the two bytes differ
    // in each, so a missed swap shows.
    for (int i = 0; i < 16; ++i)
        PutBig(gradientData, uint16_t(0x0100 * i + 1));
    gradientData.push_back(4);
    gradientData.push_back(5);
    PadTo4(gradientData);
    Gradient streamed;
    EXPECT_EQ(ReadValue<true>(streamed, MakeBytes(gradientData)), 68u);
    Gradient safe;
    // The safe reader learns of the byte order through the flag, where the streamed one has it as
    // a template argument. Both must produce the same gradient.
    SafeReadValue(safe, GenerateTree(safe), MakeBytes(gradientData), kTransferSwapEndianess);
    for (const Gradient* g : {&streamed, &safe})
    {
        EXPECT_EQ(g->m_Keys[3], ColorRGBA32(3, 20, 30, 43));
        EXPECT_EQ(g->m_ColorTimes[2], 0x0201);
        EXPECT_EQ(g->m_AlphaTimes[0], 0x0801);
        EXPECT_EQ(g->m_NumColorKeys, 4);
        EXPECT_EQ(g->m_NumAlphaKeys, 5);
    }
}

TEST_F(MathTransferTest, TypeTreesOfCurveAndGradient)
{
    AnimationCurve curve;
    // After type and name, each row holds the byte size, node index, version, array flag and meta
    // flags. The size is -1 for nodes whose length depends on the number of keys.
    EXPECT_EQ(Dump(GenerateTree(curve)), "AnimationCurve Base -1 0 2 0 0x0\n"
                                         "  vector m_Curve -1 1 1 0 0x1\n"
                                         "    Array Array -1 2 1 1 0x1\n"
                                         "      int size 4 3 1 0 0x1\n"
                                         "      Keyframe data 16 4 1 0 0x1\n"
                                         "        float time 4 5 1 0 0x1\n"
                                         "        float value 4 6 1 0 0x1\n"
                                         "        float inSlope 4 7 1 0 0x1\n"
                                         "        float outSlope 4 8 1 0 0x1\n"
                                         "  int m_PreInfinity 4 9 1 0 0x1\n"
                                         "  int m_PostInfinity 4 10 1 0 0x1\n");

    // 66 bytes of fields; the alignment after the last count marks it 0x4000
    // and the root 0x8000. Key colours are ColorRGBA version 2 of one "rgba".
    std::string expected = "GradientNEW Base 66 0 1 0 0x8000\n";
    // Node indices run in depth-first order with the root at 0. Each key uses two, its colour and
    // the rgba child, so the keys take 1 to 16, the times 17 to 32 and the two counts 33 and 34.
    int index = 1;
    for (int i = 0; i < 8; ++i, index += 2)
        expected += "  ColorRGBA key" + std::to_string(i) + " 4 " + std::to_string(index) + " 2 0 0x1\n" +
                    "    unsigned int rgba 4 " + std::to_string(index + 1) + " 1 0 0x1\n";
    for (const char* kind : {"ctime", "atime"})
        for (int i = 0; i < 8; ++i)
            expected += std::string("  UInt16 ") + kind + std::to_string(i) + " 2 " + std::to_string(index++) + " 1 0 0x1\n";
    expected += "  UInt8 m_NumColorKeys 1 33 1 0 0x1\n"
                "  UInt8 m_NumAlphaKeys 1 34 1 0 0x4001\n";
    Gradient g;
    EXPECT_EQ(Dump(GenerateTree(g)), expected);
}

TEST_F(MathTransferTest, SafeReadOfGradientClampsKeyCountsAndRepairs)
{
    struct Case
    {
        uint8_t colorKeys, alphaKeys;
        uint8_t expectedColor, expectedAlpha;
    };
    // Stored counts are brought into the range 2 to 8 by both readers: 12 and 255 become 8, while
    // 1 and 0 become 2.
    for (const Case& c : {Case{12, 9, 8, 8}, Case{255, 8, 8, 8}, Case{1, 0, 2, 2}})
    {
        Gradient stored = MakeGradient();
        stored.m_NumColorKeys = c.colorKeys;
        stored.m_NumAlphaKeys = c.alphaKeys;
        const Bytes bytes = WriteValue(stored);
        const TypeTree tree = GenerateTree(stored);

        Gradient safe;
        SafeReadValue(safe, tree, bytes);
        Gradient streamed;
        ReadValue<false>(streamed, bytes);
        for (const Gradient* read : {&safe, &streamed})
        {
            EXPECT_EQ(read->m_NumColorKeys, c.expectedColor);
            EXPECT_EQ(read->m_NumAlphaKeys, c.expectedAlpha);
            EXPECT_EQ(read->m_Keys[2], stored.m_Keys[2]);
            CompactGradient compact;
            read->BuildCompact(compact);
            // Eight colour and eight alpha keys give at most 16 distinct times, a bound that holds
            // only if the counts were clamped first.
            EXPECT_LE(compact.keyCount, 16);
        }
        if (c.colorKeys < 2)
        {
            // With too few keys stored, slot 1 becomes a copy of key 0 at the end time. The stored
            // slot 1, green with alpha 200 at time 0x1234, must not surface as a real key.
            EXPECT_EQ(safe.m_ColorTimes[1], 65535);
            EXPECT_EQ(safe.m_Keys[1].r, stored.m_Keys[0].r);
            EXPECT_EQ(safe.m_Keys[1].a, stored.m_Keys[0].a);
        }
    }
}

TEST_F(MathTransferTest, SafeReadOfCurveMatchesStreamedRead)
{
    AnimationCurve stored = MakeCurve(1.0f, 3.0f, 0.5f);
    const Bytes bytes = WriteValue(stored);
    AnimationCurve read;
    SafeReadValue(read, GenerateTree(stored), bytes);
    // Writing the result again compares every streamed field at once, slopes and wrap modes
    // included.
    EXPECT_EQ(ToVector(WriteValue(read)), ToVector(bytes));
}

TEST_F(MathTransferTest, EveryReadEmptiesTheCaches)
{
    AnimationCurve newer = MakeCurve(10.0f, 30.0f, 0.0f);
    newer.m_PostInfinity = kCurveWrapClamp;
    const Bytes bytes = WriteValue(newer);
    const TypeTree tree = GenerateTree(newer);

    for (int reader = 0; reader < 2; ++reader)
    {
        AnimationCurve curve = MakeCurve(1.0f, 3.0f, 0.0f);
        curve.m_PostInfinity = kCurveWrapClamp;
        // Fills the cache before the read. Halfway between the keys with flat slopes the value is
        // (1 + 3) / 2 = 2, and time 5 lies past the last key, so it clamps to 3.
        EXPECT_EQ(curve.Evaluate(1.0f), 2.0f);
        EXPECT_EQ(curve.Evaluate(5.0f), 3.0f); // the clamp window is cached
        if (reader == 0)
            ReadValue<false>(curve, bytes);
        else
            SafeReadValue(curve, tree, bytes);
        // The new keys give (10 + 30) / 2 = 20 at the same time. Segments left in the cache would
        // still answer 2 and 3.
        EXPECT_EQ(curve.Evaluate(1.0f), 20.0f);
        EXPECT_EQ(curve.Evaluate(5.0f), 30.0f);
        EXPECT_EQ(curve.EvaluateClamp(5.0f), 30.0f);
    }
}

TEST_F(MathTransferTest, CurveKeysFromResourceImage)
{
    Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 5.0f)};
    // Sixteen bytes of filler put the keys at offset 16, so an offset that is ignored would be
    // noticed.
    std::vector<uint8_t> imageBytes(16, 0);
    imageBytes.insert(imageBytes.end(), reinterpret_cast<uint8_t*>(keys), reinterpret_cast<uint8_t*>(keys) + sizeof(keys));
    ResourceImage image("archive:/curve.resS", imageBytes.data(), imageBytes.size());

    struct Case
    {
        uint32_t count, offset;
        bool inside;
    };
    // Three keys from offset 16 run past the two stored there. In the last case offset 0xFFFFFFF0
    // plus one 16-byte key is exactly 2^32, which wraps to 0 in 32 bits, so a range check on a
    // 32-bit sum would let it through.
    for (const Case& c : {Case{2, 16, true}, Case{3, 16, false}, Case{1, 0xFFFFFFF0u, false}})
    {
        std::vector<uint8_t> stored;
        PutLittle(stored, c.count);
        PutLittle(stored, c.offset);
        PutLittle(stored, int32_t(2));
        PutLittle(stored, int32_t(2));
        const Bytes bytes = MakeBytes(stored);
        MemoryCacheReader source(bytes);
        StreamReadVisitor transfer(0, kMemTempAlloc);
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        // With an active image the stream holds a key count and an offset into the image instead
        // of the keys. The image has to be set before the transfer and serves one curve: it is
        // null again afterwards.
        transfer.GetCachedReader().SetActiveResourceImage(&image);
        AnimationCurve curve = MakeCurve(7.0f, 8.0f, 0.0f);
        EXPECT_EQ(curve.Evaluate(1.0f), 7.5f);
        transfer.Transfer(curve, "Base");
        // The reader must stand at the end even when the range is bad, since the wrap modes follow
        // the count and offset in either case.
        EXPECT_EQ(transfer.GetCachedReader().End(), bytes.size());
        EXPECT_EQ(transfer.GetCachedReader().GetActiveResourceImage(), nullptr);
        EXPECT_EQ(curve.m_PostInfinity, 2);
        if (c.inside)
        {
            ASSERT_EQ(curve.GetKeyCount(), 2);
            // The keys are used in place, not copied, so the image must outlive the curve's use of
            // them.
            EXPECT_EQ(curve.m_Curve.data(), reinterpret_cast<Keyframe*>(image.GetData() + 16));
            EXPECT_FALSE(curve.m_Curve.owns_data());
            EXPECT_EQ(curve.Evaluate(1.0f), 5.0f);
        }
        else
        {
            // A bad range also drops the keys the curve had before, and an empty curve evaluates
            // to 0.
            EXPECT_EQ(curve.GetKeyCount(), 0);
            EXPECT_EQ(curve.Evaluate(1.0f), 0.0f);
            EXPECT_FALSE(scenetest::TakeLog().empty()); // the bad range is reported
        }
    }
}

TEST_F(MathTransferTest, ReadingOverImageKeysLeavesTheImageAlone)
{
    Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 5.0f)};
    ResourceImage image("archive:/curve.resS", reinterpret_cast<uint8_t*>(keys), sizeof(keys));
    const std::vector<uint8_t> before(image.GetData(), image.GetData() + image.GetSize());

    AnimationCurve curve;
    ASSERT_TRUE(curve.AssignKeysFromResourceImage(image.GetData(), image.GetSize(), 0, 2));
    // This curve has as many keys as the image-backed one, so a reader that reused the current
    // storage would find room and write into the image.
    AnimationCurve other = MakeCurve(7.0f, 8.0f, 0.0f);
    const Bytes bytes = WriteValue(other);
    const TypeTree tree = GenerateTree(other);
    for (int reader = 0; reader < 2; ++reader)
    {
        if (reader == 0)
            ReadValue<false>(curve, bytes);
        else
            SafeReadValue(curve, tree, bytes);
        EXPECT_TRUE(curve.m_Curve.owns_data());
        EXPECT_EQ(curve.GetKey(1).value, 8.0f);
        EXPECT_EQ(std::vector<uint8_t>(image.GetData(), image.GetData() + image.GetSize()), before);
        // The read gave the curve its own keys, so it is pointed at the image again before the
        // next reader runs.
        ASSERT_TRUE(curve.AssignKeysFromResourceImage(image.GetData(), image.GetSize(), 0, 2));
    }
}

TEST_F(MathTransferTest, TruncatedCurveIsReportedNotOverrun)
{
    AnimationCurve stored = MakeCurve(1.0f, 3.0f, 0.0f);
    Bytes bytes = WriteValue(stored);
    // The count still says 2, but only one whole 16-byte key and 4 bytes of the second remain.
    bytes.resize_uninitialized(4 + 20); // the count and part of the keys
    for (int swapped = 0; swapped < 2; ++swapped)
    {
        AnimationCurve curve;
        if (swapped == 0)
            ReadValue<false>(curve, bytes);
        else
            ReadValue<true>(curve, bytes);
        EXPECT_LE(curve.GetKeyCount(), 2);
        // TakeLog also empties the log, so each pass has to produce its own report.
        EXPECT_FALSE(scenetest::TakeLog().empty());
        curve.Evaluate(0.5f); // whatever was read evaluates without fault
    }
}
