// Text forms of the value types, the bone-weight record and Mathf's random
// 63-bit integer.
#include "ScriptApiTestSupport.h"
#include "scriptapi/math/BoneWeight.h"
#include "scriptapi/math/Bounds.h"
#include "scriptapi/math/Color.h"
#include "scriptapi/math/Mathf.h"
#include "scriptapi/math/Matrix4x4.h"
#include "scriptapi/math/QuarnString.h"
#include "scriptapi/math/Ray.h"
#include "scriptapi/math/Rect.h"
#include "scriptapi/math/Resolution.h"
#include "scriptapi/math/Vector2.h"
#include <cstring>
#include <limits>

using namespace QuarnEngine;

namespace
{
// UTF-8 copy of a managed string for comparison; null becomes "<null>", so it cannot pass for an
// empty string.
std::string Utf8(mrt::String* s)
{
    if (s == nullptr)
        return "<null>";
    // Four bytes per UTF-16 unit is more than the conversion can need: a single unit takes at most
    // three, and a surrogate pair takes four for its two units.
    std::string out(static_cast<size_t>(s->length) * 4, '\0');
    // The conversion is an argument of resize and therefore runs first, while the buffer still has
    // its full size. Its returned length then cuts off the unused rest.
    out.resize(mrt::Utf16ToUtf8(s->chars, static_cast<size_t>(s->length), out.data()));
    return out;
}

// Takes the value by copy so that temporaries can be passed and still have an address to box from.
// T must be a type registered with the runtime.
template<class T>
mrt::Object* Boxed(T value)
{
    return mrt::Box(mrt::GetClass<T>(), &value);
}

// The text of a boxed value through the virtual ToString of System.Object.
std::string VirtualText(mrt::Object* boxed)
{
    // Looked up once and kept for all later calls. The method found is the one on System.Object;
    // CallVirtual then picks the override of the boxed type, so the test covers the registration
    // of ToString as well as its text.
    static const mrt::MethodInfo* toString = mrt::ClassFindMethod(mrt::GetClass<mrt::Object>(), "ToString", 0, 1);
    return Utf8(mrt::CallVirtual<mrt::String*>(toString, boxed));
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
} // namespace

class TextFormTest : public sat::ScriptApiTest
{
};

TEST_F(TextFormTest, ValueTypesFormatTheirComponents)
{
    Matrix4x4 m{};
    // Walks the sixteen floats as one array starting at m00. Element i holds i + 0.5, and the text
    // prints by rows, so the first row shows elements 0, 4, 8 and 12: 0.5, 4.5, 8.5 and 12.5.
    float* e = &m.m00;
    for (int i = 0; i < 16; ++i)
        e[i] = static_cast<float>(i) + 0.5f; // column-major: m10 is e[1]
    struct Case
    {
        mrt::Object* boxed;
        const char* text;
    };
    // Halves round away from zero (1.25 to 1.3, 2.125 to 2.13), and a negative value that rounds
    // to zero loses its sign (-0.04 to 0.0). Bounds is built from a centre and a full size but
    // prints half the size, so (2, 4, 6) shows as extents (1, 2, 3).
    const Case cases[] = {
        {Boxed(Vector2(0.05f, -0.0f)), "(0.1, 0.0)"},
        {Boxed(Vector3(1.25f, kNaN, -kInf)), "(1.3, NaN, -Infinity)"},
        {Boxed(Vector3(1e20f, -0.04f, 2.0f)), "(100000000000000000000.0, 0.0, 2.0)"},
        {Boxed(Vector4(1, 2, 3, 4)), "(1.0, 2.0, 3.0, 4.0)"},
        {Boxed(Quaternion(0, 0, 0, 1)), "(0.0, 0.0, 0.0, 1.0)"},
        {Boxed(Rect(1, 2.125f, 30, 0.004f)), "(x:1.00, y:2.13, width:30.00, height:0.00)"},
        {Boxed(Color(1, 0.5f, 0.25f, 0.0005f)), "RGBA(1.000, 0.500, 0.250, 0.001)"},
        {Boxed(Color32(255, 0, 7, 128)), "RGBA(255, 0, 7, 128)"},
        {Boxed(Resolution{1920, 1080, 60}), "1920 x 1080 @ 60Hz"},
        {Boxed(Bounds(Vector3(1, 2, 3), Vector3(2, 4, 6))), "Center: (1.0, 2.0, 3.0), Extents: (1.0, 2.0, 3.0)"},
        {Boxed(Ray{Vector3(0, 1, 0), Vector3(0, 0, 1)}), "Origin: (0.0, 1.0, 0.0), Dir: (0.0, 0.0, 1.0)"},
        {Boxed(m), "0.50000\t4.50000\t8.50000\t12.50000\n1.50000\t5.50000\t9.50000\t13.50000\n"
                   "2.50000\t6.50000\t10.50000\t14.50000\n3.50000\t7.50000\t11.50000\t15.50000\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualText(c.boxed), c.text) << c.boxed->klass->name;
}

TEST_F(TextFormTest, NumberFormatFormsConvertEachComponentFirst)
{
    mrt::String* f3 = mrt::StringNew("F3");
    // The float nearest to 1.0005 is about 1.00049996, just below the half. The text is still
    // 1.001, because the value is first rounded to seven significant digits, 1.000500, and then to
    // three decimals.
    EXPECT_EQ(Utf8(Vector3(1.0005f, -2, 0.0001f).ToString(f3)), "(1.001, -2.000, 0.000)");
    EXPECT_EQ(Utf8(Vector3(1.5f, 2, 3).ToString(mrt::StringNew("0.#"))), "(1.5, 2, 3)");
    // The format reaches both inner vectors. A size of 1 gives extents of 0.5, written as
    // 5.0E-001.
    EXPECT_EQ(Utf8(Bounds(Vector3(0, 0, 0), Vector3(1, 1, 1)).ToString(mrt::StringNew("E1"))),
              "Center: (0.0E+000, 0.0E+000, 0.0E+000), Extents: (5.0E-001, 5.0E-001, 5.0E-001)");
    Matrix4x4 identity{};
    identity.m00 = identity.m11 = identity.m22 = identity.m33 = 1;
    EXPECT_EQ(Utf8(identity.ToString(mrt::StringNew("0"))), "1\t0\t0\t0\n0\t1\t0\t0\n0\t0\t1\t0\n0\t0\t0\t1\n");
    // A bad number format raises the class library's FormatException.
    EXPECT_EQ(sat::RaisedClass([&] { Vector3(1, 2, 3).ToString(mrt::StringNew("X")); }), "FormatException");

    // The managed overload is found by its parameter.
    const mrt::MethodInfo* withFormat = mrt::ClassFindMethod(mrt::GetClass<Vector3>(), "ToString", 1, 1);
    ASSERT_NE(withFormat, nullptr);
    // A string argument is passed as the object pointer itself, not as the address of a variable
    // holding it.
    void* args[] = {f3};
    mrt::Exception* exc = nullptr;
    mrt::Object* text = mrt::Invoke(withFormat, Boxed(Vector3(0.5f, 0, 0)), args, &exc);
    ASSERT_EQ(exc, nullptr);
    EXPECT_EQ(Utf8(static_cast<mrt::String*>(text)), "(0.500, 0.000, 0.000)");
}

TEST_F(TextFormTest, TheFormatterIsTheClassLibrarysComposite)
{
    // Two arguments, so {0} and {1} are valid and {2} is out of range, which raises a
    // FormatException. The first item is printed through its own ToString, and D3 pads the 7 to
    // 007.
    auto* args = mrt::ArrayNewOf<mrt::Object*>(mrt::GetClass<mrt::Object>(), 2);
    args->Items()[0] = Boxed(Vector2(1, 2));
    args->Items()[1] = Boxed<int32_t>(7);
    EXPECT_EQ(Utf8(QuarnString::Format(mrt::StringNew("{0} #{1:D3}"), args)), "(1.0, 2.0) #007");
    EXPECT_EQ(sat::RaisedClass([&] { QuarnString::Format(mrt::StringNew("{2}"), args); }), "FormatException");
    EXPECT_EQ(sat::RaisedClass([&] { QuarnString::Format(nullptr, args); }), "ArgumentNullException");
}

TEST_F(TextFormTest, BoneWeightMembers)
{
    BoneWeight a{};
    a.set_weight0(0.5f);
    a.set_weight1(0.25f);
    a.set_weight2(0.125f);
    a.set_weight3(0.125f);
    a.set_boneIndex0(1);
    a.set_boneIndex1(-2);
    a.set_boneIndex2(3);
    a.set_boneIndex3(40);
    EXPECT_EQ(a.get_weight0(), 0.5f);
    EXPECT_EQ(a.get_weight3(), 0.125f);
    EXPECT_EQ(a.get_boneIndex1(), -2);
    EXPECT_EQ(a.get_boneIndex3(), 40);

    // Reads the bit pattern of a float as an integer; memcpy does this without breaking the
    // aliasing rules.
    auto bits = [](float f) {
        int32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    };
    // Written out by hand from the fields, with a different shift for nearly every one, so that
    // swapped members change the hash. The index part alone is 1 ^ -8 ^ 0 ^ 20 = -19.
    const int32_t expected = 1 ^ (-2 << 2) ^ (3 >> 2) ^ (40 >> 1) ^ (bits(0.5f) << 5) ^ (bits(0.25f) << 4) ^
                             (bits(0.125f) >> 4) ^ (bits(0.125f) >> 3);
    EXPECT_EQ(a.GetHashCode(), expected);

    struct Case
    {
        BoneWeight other;
        bool equal;
    };
    // Weights compare with a small tolerance and bone indices exactly: 1e-6 more on a weight is
    // still equal, 1e-4 more is not, and an index off by one is not either. Operators and the
    // boxed Equals must agree on each case.
    BoneWeight nearWeights = a;
    nearWeights.m_Weight0 += 1e-6f;
    BoneWeight otherIndex = a;
    otherIndex.m_BoneIndex2 += 1;
    BoneWeight farWeights = a;
    farWeights.m_Weight3 += 1e-4f;
    const Case cases[] = {{a, true}, {nearWeights, true}, {otherIndex, false}, {farWeights, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(a == c.other, c.equal);
        EXPECT_EQ(a != c.other, !c.equal);
        EXPECT_EQ(a.Equals(Boxed(c.other)), c.equal);
    }
    BoneWeight copy = a;
    EXPECT_EQ(copy.GetHashCode(), a.GetHashCode());
    EXPECT_FALSE(a.Equals(nullptr));
    // The same four numbers in a Vector4 are not equal: the type of the boxed object counts before
    // its contents.
    EXPECT_FALSE(a.Equals(Boxed(Vector4(0.5f, 0.25f, 0.125f, 0.125f))));

    // Equals and GetHashCode are the overrides the runtime calls.
    const mrt::MethodInfo* hash = mrt::ClassFindMethod(mrt::GetClass<mrt::Object>(), "GetHashCode", 0, 1);
    EXPECT_EQ(mrt::CallVirtual<int32_t>(hash, Boxed(a)), expected);
}

TEST_F(TextFormTest, RandomNonNegativeLongReadsEightBytesLittleEndian)
{
    auto make = [](int32_t seed) {
        auto* r = static_cast<mrt::corlib::Random*>(mrt::ObjectNew(mrt::GetClass<mrt::corlib::Random>()));
        r->ConstructorSeed(seed);
        return r;
    };
    for (int32_t seed : {0, 1, 12345, -7})
    {
        // Two generators with the same seed give the same bytes. The twin shows what the tested
        // one must have drawn, and over twenty rounds they stay in step only if each call uses up
        // the generator exactly as one eight-byte NextBytes does.
        mrt::corlib::Random* generator = make(seed);
        mrt::corlib::Random* twin = make(seed);
        for (int round = 0; round < 20; ++round)
        {
            auto* bytes = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), 8);
            twin->NextBytes(bytes);
            uint64_t raw = 0;
            // The first byte drawn is the lowest: byte i moves up by 8 * i bits.
            for (int i = 0; i < 8; ++i)
                raw |= static_cast<uint64_t>(bytes->Items()[i]) << (8 * i);
            const int64_t value = Mathf::RandomNonNegativeLong(generator);
            EXPECT_GE(value, 0);
            // Clearing the top bit makes the value non-negative and leaves the other 63 bits as
            // drawn.
            EXPECT_EQ(static_cast<uint64_t>(value), raw & 0x7FFFFFFFFFFFFFFFull);
        }
    }
    EXPECT_EQ(sat::RaisedClass([] { Mathf::RandomNonNegativeLong(nullptr); }), "NullReferenceException");
}
