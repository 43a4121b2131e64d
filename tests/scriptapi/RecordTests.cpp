/*
 * Tests small script-side records and services: gizmo calls, bone weights, the default UI vertex,
 * the state-object cache and the slots that resolve native functions by name. The cache tests
 * register their own managed classes, whose constructors leave a visible mark or raise, so the
 * outcome of a lookup shows whether construction ran. Raised exceptions are mostly compared by
 * class name, where an empty string means that nothing was raised.
 */
#include "ScriptApiTestSupport.h"
#include "scriptapi/math/BoneWeight.h"
#include "scriptapi/math/GUIStateObjectCache.h"
#include "scriptapi/math/Gizmos.h"
#include "scriptapi/frame/InternalCallSlot.h"
#include "scriptapi/math/UIVertex.h"
#include <limits>

using namespace QuarnEngine;

namespace sat
{
constexpr uint16_t kMethodPublicSpecial = mrt::kMethodPublic | mrt::kMethodSpecialName | mrt::kMethodHideBySig;

// Managed classes for the state-object cache.
struct StateA : mrt::Object
{
    // Set by the constructor alone, so a 7 here proves that the cache ran it.
    int32_t value;
    void Constructor() { value = 7; }
};
// Registered without a constructor; a lookup must still produce an object of this class.
struct StateB : mrt::Object
{
};
struct StateFails : mrt::Object
{
    void Constructor() { mrt::RaiseFromName(mrt::GetCorlib(), "System", "InvalidOperationException", "no state"); }
};

MRT_CLASS(StateA, mrt::Object, "Tests.dll", "ScriptApiTests", "StateA")
{
    c.Field("value", &StateA::value);
    c.Method<&StateA::Constructor>(".ctor", kMethodPublicSpecial);
}
MRT_CLASS(StateB, mrt::Object, "Tests.dll", "ScriptApiTests", "StateB") {}
MRT_CLASS(StateFails, mrt::Object, "Tests.dll", "ScriptApiTests", "StateFails")
{
    c.Method<&StateFails::Constructor>(".ctor", kMethodPublicSpecial);
}
} // namespace sat

namespace
{
mrt::SystemType* TypeOf(mrt::Class* klass) { return mrt::ClassGetTypeObject(klass); }
} // namespace

class RecordTest : public sat::ScriptApiTest
{
};

TEST_F(RecordTest, GizmosAcceptEveryCallAndReportWhite)
{
    // Red is set first so that reading white back shows the setter's value is not kept.
    Gizmos::set_color(Color::get_red());
    const Color c = Gizmos::get_color();
    EXPECT_TRUE(c.r == 1.0f && c.g == 1.0f && c.b == 1.0f && c.a == 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN coordinates, a zero radius and empty boxes all have to pass without an exception.
    EXPECT_EQ(sat::RaisedClass([&] {
                  Gizmos::DrawLine(Vector3(nan, 0, 0), Vector3(0, 0, 0));
                  Gizmos::DrawWireSphere(Vector3(0, 0, 0), 0.0f);
                  Gizmos::DrawSphere(Vector3(0, 0, 0), nan);
                  Gizmos::DrawWireCube(Vector3(0, 0, 0), Vector3(0, 0, 0));
                  Gizmos::DrawCube(Vector3(0, 0, 0), Vector3(nan, nan, nan));
                  Gizmos::set_matrix(Matrix4x4::get_zero());
              }),
              "");
}

TEST_F(RecordTest, BoneWeightEqualityUsesTheVectorToleranceForWeights)
{
    const BoneWeight a{0.5f, 0.25f, 0.25f, 0.0f, 1, 2, 3, 4};
    BoneWeight b = a;
    // The weight now differs in its bits but still compares equal.
    b.m_Weight1 += 1e-6f;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    // Bone indices get no tolerance: 4 against 5 makes the records unequal.
    b.m_BoneIndex3 = 5;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
}

TEST_F(RecordTest, DefaultUIVertex)
{
    // The default vertex is read straight from the class's static fields.
    const UIVertexStatics* s = mrt::StaticFields<UIVertexStatics>(mrt::GetClass<UIVertex>());
    const UIVertex& v = s->simpleVert;
    EXPECT_TRUE(v.normal.x == 0.0f && v.normal.y == 0.0f && v.normal.z == -1.0f);
    EXPECT_TRUE(v.tangent.x == 1.0f && v.tangent.w == -1.0f);
    EXPECT_TRUE(v.color.r == 255 && v.color.a == 255);
    EXPECT_TRUE(v.position.x == 0.0f && v.uv0.x == 0.0f && v.uv1.y == 0.0f);
}

TEST_F(RecordTest, StateObjectCacheKeepsOneObjectPerIdAndType)
{
    mrt::SystemType* a = TypeOf(mrt::GetClass<sat::StateA>());
    mrt::SystemType* b = TypeOf(mrt::GetClass<sat::StateB>());
    mrt::Object* first = GUIStateObjectCache::Lookup(a, 42);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<sat::StateA*>(first)->value, 7); // constructor ran
    EXPECT_EQ(GUIStateObjectCache::Lookup(a, 42), first);
    // The cache holds one object per ID. Asking for 42 with another type replaces the stored
    // object, which is why the later request for the first type yields a fresh one.
    mrt::Object* other = GUIStateObjectCache::Lookup(b, 42);
    EXPECT_EQ(other->klass, mrt::GetClass<sat::StateB>());
    EXPECT_EQ(GUIStateObjectCache::Lookup(b, 42), other);
    mrt::Object* fresh = GUIStateObjectCache::Lookup(a, 42);
    EXPECT_NE(fresh, first);
    // Negative IDs are valid keys, and repeated lookups give the same object.
    EXPECT_EQ(GUIStateObjectCache::Lookup(a, -42), GUIStateObjectCache::Lookup(a, -42));

    // Many IDs: the map grows and keeps every entry; the collector sees them.
    std::vector<mrt::GCHandle> weak;
    // Plain pointers in a C++ vector, kept just long enough to make the weak handles.
    std::vector<mrt::Object*> stored;
    for (int32_t id = 1000; id < 1200; ++id)
        stored.push_back(GUIStateObjectCache::Lookup(a, id));
    for (mrt::Object* o : stored)
        weak.push_back(mrt::GCHandleNewWeak(o));
    // Cleared before the collection so that the cache, not this vector, is what is being tested as
    // the owner. The weak handles don't keep their targets alive.
    stored.clear();
    mrt::GCCollect();
    for (int32_t id = 1000; id < 1200; ++id)
    {
        mrt::Object* again = GUIStateObjectCache::Lookup(a, id);
        // Had an entry been lost, Lookup would build a new object and the weak handle would no
        // longer match it. Handle 0 belongs to ID 1000, hence the offset.
        EXPECT_EQ(again, mrt::GCHandleGetTarget(weak[static_cast<size_t>(id - 1000)])) << id;
    }
    for (mrt::GCHandle h : weak)
        mrt::GCHandleFree(h);
}

TEST_F(RecordTest, StateObjectCachePassesConstructorFailuresOn)
{
    // The constructor's exception must reach the caller unchanged rather than turn into a null
    // result.
    EXPECT_EQ(sat::RaisedClass([] { GUIStateObjectCache::Lookup(TypeOf(mrt::GetClass<sat::StateFails>()), 1); }),
              "InvalidOperationException");
    EXPECT_EQ(sat::RaisedClass([] { GUIStateObjectCache::Lookup(nullptr, 1); }), "ArgumentNullException");
}

namespace
{
int32_t NativeSeven() { return 7; }
} // namespace

TEST_F(ScriptApiTest, InternalCallSlotsResolveByKeyOnceAndRaiseForMissingNames)
{
    // Registered without a parameter list while the slot's name carries one, so the lookup has to
    // match on the part before the parenthesis.
    mrt::RegisterInternalCall("ScriptApiTests.Native::Seven", reinterpret_cast<void*>(&NativeSeven));
    InternalCallSlot slot("ScriptApiTests.Native::Seven(System.Int32&)");
    EXPECT_EQ(InternalCallFunction<int32_t (*)()>(slot)(), 7);
    // The resolved address is stored in the slot, where later calls can find it.
    EXPECT_EQ(slot.function.load(), reinterpret_cast<void*>(&NativeSeven));

    InternalCallSlot missing("ScriptApiTests.Native::Missing()");
    std::string message;
    try
    {
        // Resolving alone raises; the returned pointer is never called.
        InternalCallFunction<int32_t (*)()>(missing);
    }
    catch (const mrt::ManagedException& e)
    {
        EXPECT_STREQ(e.Get()->klass->name, "MissingMethodException");
        mrt::String* text = e.Get()->message;
        // Narrows each UTF-16 unit to a char, which is enough for the ASCII names used here.
        for (int32_t i = 0; text != nullptr && i < text->length; ++i)
            message.push_back(static_cast<char>(text->chars[i]));
    }
    // Also catches the case where nothing was raised, because the message is then still empty.
    EXPECT_NE(message.find("ScriptApiTests.Native::Missing()"), std::string::npos) << message;
    EXPECT_EQ(missing.function.load(), nullptr);
}
