/*
 * Registers small script classes in the scripting runtime and checks three things over them: the
 * single-component and edit-mode lookups, the required-component query and method invocation by
 * name. Apart from Target the structs are empty, so they differ just in their base and in the
 * attributes that their MRT_CLASS bodies add. The queries get a class's type object and follow
 * that hierarchy, which means that changing a base or an attribute changes the expected results
 * below. Target leaves traces of its calls in two globals, which the invocation test reads back.
 */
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

// Global to the process, so the invocation test sets it to zero before it counts calls of Hit.
int32_t g_Calls = 0;
// Take returns nothing; its argument is left here for the test to compare.
float g_Received = 0.0f;

struct Target : mrt::Object
{
    int32_t value;
    int32_t Hit() { ++g_Calls; return value; }
    void Take(float v) { g_Received = v; }
    static int32_t Twice(int32_t v) { return v * 2; }
};

// Required components: One sits right below MonoBehaviour with one
// attribute, Deep two levels below; Two carries two attributes; OneChild adds
// its own requirement to One's; Heir inherits One's without adding any.
struct One : QE::MonoBehaviour {};
struct Between : QE::MonoBehaviour {};
struct Deep : Between {};
struct Two : QE::MonoBehaviour {};
struct OneChild : One {};
struct Heir : One {};

MRT_CLASS(One, QE::MonoBehaviour, "Game.dll", "AttrTests", "One")
{
    c.AttributeWith<QE::RequiredComponentAttribute>({mrt::AttrType<QE::Camera>()});
}
MRT_CLASS(Between, QE::MonoBehaviour, "Game.dll", "AttrTests", "Between") {}
MRT_CLASS(Deep, Between, "Game.dll", "AttrTests", "Deep")
{
    c.AttributeWith<QE::RequiredComponentAttribute>({mrt::AttrType<QE::Camera>()});
}
MRT_CLASS(Two, QE::MonoBehaviour, "Game.dll", "AttrTests", "Two")
{
    // The order of these two attributes matters: the test expects the camera before the transform.
    c.AttributeWith<QE::RequiredComponentAttribute>({mrt::AttrType<QE::Camera>()});
    c.AttributeWith<QE::RequiredComponentAttribute>({mrt::AttrType<QE::Transform>()});
}
MRT_CLASS(OneChild, One, "Game.dll", "AttrTests", "OneChild")
{
    c.AttributeWith<QE::RequiredComponentAttribute>({mrt::AttrType<QE::Transform>()});
}
// The body is empty, but the registration still names One as the base, and that link is how the
// query reaches One's camera requirement.
MRT_CLASS(Heir, One, "Game.dll", "AttrTests", "Heir") {}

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
    // Marked private, yet the test invokes it by name and expects it to run, so visibility does
    // not keep a method from InvokeMember.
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
    // Leaf has no mark of its own, while Middle and Base both do. The expected answer is Base, so
    // the lookup returns the topmost marked ancestor, not the nearest one.
    EXPECT_EQ(QE::AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOf(mrt::GetClass<Leaf>())),
              TypeOf(mrt::GetClass<Base>()));
    EXPECT_EQ(QE::AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(TypeOf(mrt::GetClass<Plain>())), nullptr);
    // The edit-mode mark sits on Base, two levels above Leaf, so a true result shows that the
    // check walks up the bases.
    EXPECT_TRUE(QE::AttributeHelperEngine::CheckIsEditorScript(TypeOf(mrt::GetClass<Leaf>())));
    EXPECT_FALSE(QE::AttributeHelperEngine::CheckIsEditorScript(TypeOf(mrt::GetClass<Plain>())));
}

TEST_F(AttributeHelperTest, RequiredComponentsOfAClassChain)
{
    mrt::Class* camera = mrt::GetClass<QE::Camera>();
    mrt::Class* transform = mrt::GetClass<QE::Transform>();
    struct Case
    {
        mrt::Class* script;
        std::vector<mrt::Class*> expected; // a null entry stands for a null type
        // When set, the result itself must be null and expected is not compared.
        bool none;
    };
    const Case cases[] = {
        {mrt::GetClass<One>(), {camera, nullptr, nullptr}, false}, // one attribute right below MonoBehaviour: as it is
        {mrt::GetClass<Heir>(), {camera, nullptr, nullptr}, false}, // found on the base, still the short form
        {mrt::GetClass<Deep>(), {camera}, false},                   // further down: nulls dropped
        {mrt::GetClass<Two>(), {camera, transform}, false},
        {mrt::GetClass<OneChild>(), {transform, camera}, false},    // the class itself first, then its bases
        {mrt::GetClass<Plain>(), {}, true},                          // none: null, not an empty array
        {mrt::GetClass<Leaf>(), {}, true},
    };
    for (const Case& c : cases)
    {
        mrt::ArrayOf<mrt::SystemType*>* result = QE::AttributeHelperEngine::GetRequiredComponents(TypeOf(c.script));
        if (c.none)
        {
            EXPECT_EQ(result, nullptr) << c.script->name;
            continue;
        }
        // Has to be an ASSERT, because the loop below dereferences the result.
        ASSERT_NE(result, nullptr) << c.script->name;
        std::vector<mrt::Class*> got;
        // Turns the type objects back into classes so that they compare with the table. A null
        // element stays null: One gives three slots, the camera and two nulls, and all three are
        // compared.
        for (uintptr_t i = 0; i < result->maxLength; ++i)
            got.push_back(result->Items()[i] != nullptr ? mrt::ClassFromTypeObject(result->Items()[i]) : nullptr);
        EXPECT_EQ(got, c.expected) << c.script->name;
    }
    EXPECT_EQ(QE::AttributeHelperEngine::GetRequiredComponents(nullptr), nullptr);
}

TEST_F(AttributeHelperTest, InvocationByNameReachesOnlyRegisteredMethods)
{
    Target* target = static_cast<Target*>(mrt::ObjectNew(mrt::GetClass<Target>()));
    target->value = 9;
    g_Calls = 0;
    mrt::Object* result = QE::SetupCoroutine::InvokeMember(target, mrt::StringNew("Hit"), nullptr);
    ASSERT_NE(result, nullptr);
    // The int32 return value comes back boxed, so it is unboxed before it is compared with the 9
    // stored in the field.
    EXPECT_EQ(*static_cast<int32_t*>(mrt::Unbox(result)), 9);
    EXPECT_EQ(g_Calls, 1);

    const float value = 2.5f;
    QE::SetupCoroutine::InvokeMember(target, mrt::StringNew("Take"), mrt::Box(mrt::GetClass<float>(), &value));
    EXPECT_EQ(g_Received, 2.5f);

    const int32_t seven = 7;
    // The static form takes the type in place of an instance; the boxed 7 comes back as a boxed
    // 14.
    result = QE::SetupCoroutine::InvokeStatic(TypeOf(mrt::GetClass<Target>()), mrt::StringNew("Twice"),
                                              mrt::Box(mrt::GetClass<int32_t>(), &seven));
    EXPECT_EQ(*static_cast<int32_t*>(mrt::Unbox(result)), 14);

    // Unknown names, a wrong argument count and a wrong argument type raise.
    EXPECT_EQ(sat::RaisedClass([&] { QE::SetupCoroutine::InvokeMember(target, mrt::StringNew("free"), nullptr); }),
              "MissingMethodException");
    EXPECT_EQ(sat::RaisedClass([&] { QE::SetupCoroutine::InvokeMember(target, mrt::StringNew("Take"), nullptr); }),
              "MissingMethodException");
    // The argument count is right here and the type is wrong, which raises a different exception
    // from a wrong count.
    EXPECT_EQ(sat::RaisedClass([&] {
                  QE::SetupCoroutine::InvokeMember(target, mrt::StringNew("Take"), mrt::StringNew("text"));
              }),
              "ArgumentException");
    // A static method is not an instance member.
    EXPECT_EQ(sat::RaisedClass([&] { QE::SetupCoroutine::InvokeMember(target, mrt::StringNew("Twice"), nullptr); }),
              "MissingMethodException");
}
} // namespace
