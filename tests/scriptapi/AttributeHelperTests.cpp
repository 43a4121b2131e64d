#include "ScriptApiTestSupport.h"
#include "scriptapi/core/AttributeHelper.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scripting/ScriptingRuntime.h"

namespace QE = QuarnEngine;

namespace attrtest
{
// Script classes: Base carries the single-component and edit-mode marks,
// Middle the single-component mark again, Leaf none.
struct Base : QE::MonoBehaviour {};
struct Middle : Base {};
struct Leaf : Middle {};
struct Plain : QE::MonoBehaviour {};

int32_t g_Calls = 0;
float g_Received = 0.0f;

struct Target : mrt::Object
{
    int32_t value;
    int32_t Hit() { ++g_Calls; return value; }
    void Take(float v) { g_Received = v; }
    static int32_t Twice(int32_t v) { return v * 2; }
};

MRT_CLASS(Base, QE::MonoBehaviour, "Game.dll", "AttrTests", "Base")
{
    c.Attribute<QE::SingleComponentAttribute>();
    c.Attribute<QE::EditModeAttribute>();
}
MRT_CLASS(Middle, Base, "Game.dll", "AttrTests", "Middle") { c.Attribute<QE::SingleComponentAttribute>(); }
MRT_CLASS(Leaf, Middle, "Game.dll", "AttrTests", "Leaf") {}
MRT_CLASS(Plain, QE::MonoBehaviour, "Game.dll", "AttrTests", "Plain") {}
MRT_CLASS(Target, mrt::Object, "Game.dll", "AttrTests", "Target")
{
    c.Field("value", &Target::value);
    c.Method<&Target::Hit>("Hit", mrt::kMethodPrivate);
    c.Method<&Target::Take>("Take");
    c.Method<&Target::Twice>("Twice");
}
} // namespace attrtest

namespace
{
using namespace attrtest;
mrt::SystemType* TypeOf(mrt::Class* k) { return mrt::ClassGetTypeObject(k); }

class AttributeHelperTest : public ScriptApiTest
{
};

TEST_F(AttributeHelperTest, ChainQueriesStopBeforeMonoBehaviour)
{
    EXPECT_EQ(QE::AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOf(mrt::GetClass<Leaf>())),
              TypeOf(mrt::GetClass<Base>()));
    EXPECT_EQ(QE::AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOf(mrt::GetClass<Plain>())), nullptr);
    EXPECT_TRUE(QE::AttributeHelperEngine::CheckIsEditorScript(TypeOf(mrt::GetClass<Leaf>())));
    EXPECT_FALSE(QE::AttributeHelperEngine::CheckIsEditorScript(TypeOf(mrt::GetClass<Plain>())));
}

TEST_F(AttributeHelperTest, InvocationByNameReachesOnlyRegisteredMethods)
{
    Target* target = static_cast<Target*>(mrt::ObjectNew(mrt::GetClass<Target>()));
    target->value = 9;
    g_Calls = 0;
    mrt::Object* result = QE::SetupCoroutine::InvokeMember(target, mrt::StringNew("Hit"), nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(mrt::Unbox(result)), 9);
    EXPECT_EQ(g_Calls, 1);

    const float value = 2.5f;
    QE::SetupCoroutine::InvokeMember(target, mrt::StringNew("Take"), mrt::Box(mrt::GetClass<float>(), &value));
    EXPECT_EQ(g_Received, 2.5f);

    const int32_t seven = 7;
    result = QE::SetupCoroutine::InvokeStatic(TypeOf(mrt::GetClass<Target>()), mrt::StringNew("Twice"),
                                              mrt::Box(mrt::GetClass<int32_t>(), &seven));
    EXPECT_EQ(*static_cast<int32_t*>(mrt::Unbox(result)), 14);

    // Unknown names, a wrong argument count and a wrong argument type raise.
    EXPECT_EQ(sat::RaisedClass([&] { QE::SetupCoroutine::InvokeMember(target, mrt::StringNew("free"), nullptr); }),
              "MissingMethodException");
    EXPECT_EQ(sat::RaisedClass([&] { QE::SetupCoroutine::InvokeMember(target, mrt::StringNew("Take"), nullptr); }),
              "MissingMethodException");
    EXPECT_EQ(sat::RaisedClass([&] {
                  QE::SetupCoroutine::InvokeMember(target, mrt::StringNew("Take"), mrt::StringNew("text"));
              }),
              "ArgumentException");
    // A static method is not an instance member.
    EXPECT_EQ(sat::RaisedClass([&] { QE::SetupCoroutine::InvokeMember(target, mrt::StringNew("Twice"), nullptr); }),
              "MissingMethodException");
}
} // namespace
