// The engine asks layout scripts to apply the driven values of a rectangle
// transform again through the managed RectTransform's hook.
#include "CoreApiTestSupport.h"
#include "platform/runtime/MrtAction.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/RectTransform.h"
#include <vector>

namespace QE = QuarnEngine;

namespace recthooks
{
// Global because the subscribed methods are static and have no instance to record into; SetUp
// empties both lists.
std::vector<std::string> g_Calls;
std::vector<QE::RectTransform*> g_Driven;

struct Listener : mrt::Object
{
    static void First(QE::RectTransform* driven) { Record("first", driven); }
    static void Second(QE::RectTransform* driven) { Record("second", driven); }
    // Accepts null, so a hook raised without a wrapper shows up as text in the list instead of
    // crashing the test.
    static void Record(const char* who, QE::RectTransform* driven)
    {
        g_Calls.push_back(std::string(who) + " " + (driven == nullptr ? "null" : driven->klass->name));
        g_Driven.push_back(driven);
    }
};

MRT_CLASS(Listener, mrt::Object, "Tests.dll", "ScriptApiTests", "RectListener")
{
    c.Method<&Listener::First>("First");
    c.Method<&Listener::Second>("Second");
}

// Wraps a listener method, found by name, in a delegate of the hook's type. The target is null
// because the methods are static.
QE::RectTransform::ReapplyDrivenProperties* Bind(const char* name)
{
    const mrt::MethodInfo* m = mrt::ClassFindMethod(mrt::GetClass<Listener>(), name, -1, 0);
    return static_cast<QE::RectTransform::ReapplyDrivenProperties*>(
        mrt::DelegateNew(mrt::GetClass<QE::RectTransform::ReapplyDrivenProperties>(), nullptr, m));
}
} // namespace recthooks

namespace
{
using recthooks::g_Calls;
using recthooks::g_Driven;

class RectTransformHookTest : public sat::CoreApiTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the class setup that follows builds on it.
        sat::CoreApiTest::SetUp();
        UI::RectTransform::InitializeClass();
        g_Calls.clear();
        g_Driven.clear();
    }
    // Subscribers live in static fields and would outlast the test. They are reset while the
    // managed classes are still there, before the base tears down.
    void TearDown() override
    {
        *mrt::StaticFields<QE::RectTransformStatics>(mrt::GetClass<QE::RectTransform>()) = QE::RectTransformStatics{};
        sat::CoreApiTest::TearDown();
    }
};

TEST_F(RectTransformHookTest, TheEngineRaisesTheHookWithTheTransformsWrapper)
{
    Quarn::GameObject& go = CreateGameObjectWithComponents("panel", "RectTransform", nullptr);
    UI::RectTransform* rect = UI::AsRectTransform(go.GetTransformPtr());
    ASSERT_NE(rect, nullptr);
    // With no subscriber the hook is empty, and raising it must simply do nothing.
    rect->SendReapplyDrivenProperties();
    EXPECT_TRUE(g_Calls.empty()) << "nobody subscribed";

    QE::RectTransform::ReapplyDrivenProperties* first = recthooks::Bind("First");
    QE::RectTransform::add_reapplyDrivenProperties(first);
    QE::RectTransform::add_reapplyDrivenProperties(recthooks::Bind("Second"));
    // Loading raises the hook as well, so this covers a second way in besides the direct send.
    rect->AfterLoad(0);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"first RectTransform", "second RectTransform"}));
    ASSERT_EQ(g_Driven.size(), 2u);
    // Both subscribers receive the same wrapper object.
    EXPECT_EQ(g_Driven[0], g_Driven[1]);
    // The cached pointer holds the address of the Object base, so the expected value is cast to
    // that base before it becomes void*.
    EXPECT_EQ(g_Driven[0]->m_CachedPtr, static_cast<void*>(static_cast<::Object*>(rect))) << "the transform's own wrapper";

    g_Calls.clear();
    // Removing one subscriber must leave the other in place.
    QE::RectTransform::remove_reapplyDrivenProperties(first);
    rect->SendReapplyDrivenProperties();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"second RectTransform"}));
}
} // namespace
