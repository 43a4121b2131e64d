// Script components with "OnRenderObject" on the render manager's list.
#include "BehaviourTestSupport.h"
#include "platform/runtime/MrtRegistry.h"
#include "render/camera/RenderManager.h"
#include "scripting/MonoBehaviour.h"

namespace QE = QuarnEngine;
using bt::Record;
using bt::TakeEvents;

namespace renderobject
{
struct Drawn : QE::MonoBehaviour
{
    void Start() { Record("Start"); }
    void OnRenderObject() { Record(std::string("Render ") + static_cast<::Object*>(m_CachedPtr)->GetName()); }
};
// Leaves the list from its own call.
struct LeavesWhileDrawn : QE::MonoBehaviour
{
    void OnRenderObject()
    {
        Record("Render leaver");
        static_cast<::MonoBehaviour*>(m_CachedPtr)->SetEnabled(false);
    }
};
struct NotDrawn : QE::MonoBehaviour
{
    void Update() {}
};

MRT_CLASS(Drawn, QE::MonoBehaviour, "Game.dll", "RenderObjectTests", "Drawn")
{
    c.Method<&Drawn::Start>("Start");
    c.Method<&Drawn::OnRenderObject>("OnRenderObject");
}
MRT_CLASS(LeavesWhileDrawn, QE::MonoBehaviour, "Game.dll", "RenderObjectTests", "LeavesWhileDrawn")
{
    c.Method<&LeavesWhileDrawn::OnRenderObject>("OnRenderObject");
}
MRT_CLASS(NotDrawn, QE::MonoBehaviour, "Game.dll", "RenderObjectTests", "NotDrawn") { c.Method<&NotDrawn::Update>("Update"); }
} // namespace renderobject

namespace
{
using Events = std::vector<std::string>;

class RenderObjectTest : public bt::BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        CreateRenderManager();
    }
    void TearDown() override
    {
        BehaviourTest::TearDown();
        DestroyRenderManager();
    }
};

TEST_F(RenderObjectTest, EnabledBehavioursJoinAtTheFrontAndLeaveWhenDisabled)
{
    Quarn::GameObject& first = NewGameObject("first");
    MonoBehaviour* a = AddScript(first, mrt::GetClass<renderobject::Drawn>());
    Quarn::GameObject& second = NewGameObject("second");
    AddScript(second, mrt::GetClass<renderobject::Drawn>());
    AddScript(second, mrt::GetClass<renderobject::NotDrawn>());
    TakeEvents();

    // The last to join is called first; Start runs before the first call.
    GetRenderManager().InvokeOnRenderObject();
    EXPECT_EQ(TakeEvents(), (Events{"Start", "Render second", "Start", "Render first"}));

    a->SetEnabled(false);
    GetRenderManager().InvokeOnRenderObject();
    EXPECT_EQ(TakeEvents(), (Events{"Render second"}));
    a->SetEnabled(true);
    GetRenderManager().InvokeOnRenderObject();
    EXPECT_EQ(TakeEvents(), (Events{"Render first", "Render second"}));

    // A deactivated game object leaves the list.
    second.SetActive(false);
    GetRenderManager().InvokeOnRenderObject();
    EXPECT_EQ(TakeEvents(), (Events{"Render first"}));
    DestroyNow(first);
    DestroyNow(second);
    EXPECT_FALSE(GetRenderManager().HasOnRenderObjects());
}

TEST_F(RenderObjectTest, TheWalkSurvivesABehaviourThatLeavesDuringItsCall)
{
    Quarn::GameObject& last = NewGameObject("last");
    AddScript(last, mrt::GetClass<renderobject::Drawn>());
    Quarn::GameObject& leaver = NewGameObject("leaver");
    AddScript(leaver, mrt::GetClass<renderobject::LeavesWhileDrawn>());
    Quarn::GameObject& first = NewGameObject("first");
    AddScript(first, mrt::GetClass<renderobject::Drawn>());
    TakeEvents();

    GetRenderManager().InvokeOnRenderObject();
    EXPECT_EQ(TakeEvents(), (Events{"Start", "Render first", "Render leaver", "Start", "Render last"}));
    GetRenderManager().InvokeOnRenderObject();
    EXPECT_EQ(TakeEvents(), (Events{"Render first", "Render last"}));
    DestroyNow(first);
    DestroyNow(leaver);
    DestroyNow(last);
}
} // namespace
