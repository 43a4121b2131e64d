// Script components with "OnRenderObject" on the render manager's list, and
// with "OnRenderImage" as image effects of their game object's camera.
#include "BehaviourTestSupport.h"
#include "platform/runtime/MrtRegistry.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderLoop.h"
#include "render/camera/RenderManager.h"
#include "render/camera/RenderTexture.h"
#include "scene/GameObjectUtility.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/engine/EngineClasses.h"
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

namespace renderimage
{
struct Effect : QE::MonoBehaviour
{
    void Start() { Record("Start"); }
    void OnRenderImage(QE::RenderTexture* source, QE::RenderTexture* destination)
    {
        const auto name = [](QE::RenderTexture* texture)
        { return texture != nullptr ? std::string(static_cast<::Object*>(texture->m_CachedPtr)->GetName()) : "none"; };
        Record("Image " + name(source) + " " + name(destination));
    }
};
MRT_CLASS(Effect, QE::MonoBehaviour, "Game.dll", "RenderImageTests", "Effect")
{
    c.Method<&Effect::Start>("Start");
    c.Method<&Effect::OnRenderImage>("OnRenderImage");
}
// The same effect marked for the opaque stage and as converting to LDR.
struct OpaqueToLDR : Effect
{
};
MRT_CLASS(OpaqueToLDR, renderimage::Effect, "Game.dll", "RenderImageTests", "OpaqueToLDR")
{
    c.Method<&Effect::OnRenderImage>("OnRenderImage");
    c.MethodAttributeWith<QE::ImageEffectOpaque>("OnRenderImage", {});
    c.MethodAttributeWith<QE::ImageEffectTransformsToLDR>("OnRenderImage", {});
}
} // namespace renderimage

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

// An enabled effect on a camera's game object joins the camera's final chain
// and leaves it when disabled; its call runs Start first.
TEST_F(RenderObjectTest, EffectsJoinTheCameraWhileEnabled)
{
    Quarn::GameObject& gameObject = NewGameObject("cam");
    Camera* camera = static_cast<Camera*>(AddComponentByName(gameObject, "Camera", nullptr));
    ASSERT_NE(camera, nullptr);
    MonoBehaviour* effect = AddScript(gameObject, mrt::GetClass<renderimage::Effect>());
    ASSERT_NE(effect, nullptr);
    const ImageFilters& filters = camera->GetRenderLoop().GetImageFilters();
    ASSERT_EQ(filters.GetAfterEverythingFilters().size(), 1u);
    EXPECT_TRUE(filters.GetAfterOpaqueFilters().empty());
    const ImageFilter filter = filters.GetAfterEverythingFilters()[0];
    EXPECT_EQ(filter.target, effect);
    EXPECT_FALSE(filter.transformsToLDR);
    TakeEvents();

    RenderTexture* source = Produce<RenderTexture>();
    source->SetName("src");
    RenderTexture* destination = Produce<RenderTexture>();
    destination->SetName("dst");
    filter.callback(filter.target, source, destination);
    filter.callback(filter.target, source, nullptr);
    EXPECT_EQ(TakeEvents(), (Events{"Start", "Image src dst", "Image src none"}));

    effect->SetEnabled(false);
    EXPECT_FALSE(filters.HasImageFilters());
    effect->SetEnabled(true);
    EXPECT_EQ(filters.GetAfterEverythingFilters().size(), 1u);
    DestroyNow(gameObject);
    Destroy(source);
    Destroy(destination);
}

// The method's attributes put the effect into the opaque stage and mark it
// as converting to LDR.
TEST_F(RenderObjectTest, EffectAttributesChooseStageAndLDR)
{
    Quarn::GameObject& gameObject = NewGameObject("cam");
    Camera* camera = static_cast<Camera*>(AddComponentByName(gameObject, "Camera", nullptr));
    ASSERT_NE(camera, nullptr);
    MonoBehaviour* effect = AddScript(gameObject, mrt::GetClass<renderimage::OpaqueToLDR>());
    ASSERT_NE(effect, nullptr);
    const ImageFilters& filters = camera->GetRenderLoop().GetImageFilters();
    EXPECT_TRUE(filters.GetAfterEverythingFilters().empty());
    ASSERT_EQ(filters.GetAfterOpaqueFilters().size(), 1u);
    EXPECT_TRUE(filters.GetAfterOpaqueFilters()[0].transformsToLDR);
    EXPECT_TRUE(filters.GetAfterOpaqueFilters()[0].afterOpaque);
    effect->SetEnabled(false);
    EXPECT_FALSE(filters.HasImageFilters());
    DestroyNow(gameObject);
}

// A low-level delete leaves no link to the deleted object: a component
// deleted alone leaves its game object's list (an effect also leaves the
// camera), and a game object deleted alone leaves its components without an
// owner, so that a behaviour released after it, whose effect looks for the
// game object's camera on the way out, reads nothing that was freed.
TEST_F(RenderObjectTest, ALowLevelDeleteLeavesNoLinkToTheDeletedObject)
{
    Quarn::GameObject& gameObject = NewGameObject("cam");
    Transform* transform = gameObject.GetTransformPtr();
    Camera* camera = static_cast<Camera*>(AddComponentByName(gameObject, "Camera", nullptr));
    ASSERT_NE(camera, nullptr);
    MonoBehaviour* first = AddScript(gameObject, mrt::GetClass<renderimage::Effect>());
    MonoBehaviour* second = AddScript(gameObject, mrt::GetClass<renderimage::Effect>());
    const ImageFilters& filters = camera->GetRenderLoop().GetImageFilters();
    ASSERT_EQ(filters.GetAfterEverythingFilters().size(), 2u);
    const int count = gameObject.GetComponentCount();

    DestroySingleObject(first);
    EXPECT_EQ(gameObject.GetComponentCount(), count - 1);
    EXPECT_EQ(gameObject.GetComponentIndex(first), -1);
    ASSERT_EQ(filters.GetAfterEverythingFilters().size(), 1u);
    EXPECT_EQ(filters.GetAfterEverythingFilters()[0].target, second);

    DestroySingleObject(&gameObject);
    for (Quarn::Component* component : {static_cast<Quarn::Component*>(transform), static_cast<Quarn::Component*>(camera),
                                        static_cast<Quarn::Component*>(second)})
        EXPECT_EQ(component->GetGameObjectPtr(), nullptr) << component->GetClassName();
    DestroySingleObject(second);
    DestroySingleObject(camera);
    DestroySingleObject(transform);
}

// Without a camera on the game object the effect has nowhere to join.
TEST_F(RenderObjectTest, AnEffectWithoutACameraJoinsNothing)
{
    Quarn::GameObject& gameObject = NewGameObject("plain");
    MonoBehaviour* effect = AddScript(gameObject, mrt::GetClass<renderimage::Effect>());
    ASSERT_NE(effect, nullptr);
    effect->SetEnabled(false);
    effect->SetEnabled(true);
    DestroyNow(gameObject);
}
} // namespace
