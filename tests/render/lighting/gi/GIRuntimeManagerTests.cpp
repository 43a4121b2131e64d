// The GI runtime manager over the kit layer: what reaches the kit (read back
// through its inspection interface) from the scene manager's per-frame
// stages, the worker properties, the update manager's life, the GI lights
// and their conversion, and the environment hash and its capture.
#include "core/math/Quaternion.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/ModuleInterfaces.h"
#include "core/utility/PlayerLoopCallbacks.h"
#include "platform/enlighten/EnlightenTesting.h"
#include "platform/enlighten/GeoCore.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightAttenuation.h"
#include "render/lighting/LightmapSettings.h"
#include "render/lighting/RenderSettings.h"
#include "render/lighting/gi/EnlightenRuntimeManager.h"
#include "render/lighting/gi/GICommands.h"
#include "render/lighting/gi/GIEnvironment.h"
#include "render/lighting/gi/GIInputLights.h"
#include "render/lighting/gi/GILights.h"
#include "render/lighting/gi/GISceneManager.h"
#include "render/lighting/gi/HLRTManager.h"
#include "render/shaders/Material.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scene/Transform.h"
#include "tests/scene/SceneTestSupport.h"
#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
using namespace Enlighten::Testing;

// Stands in for a kit out of memory. Every request gets null, and since no block ever comes from
// here, Free has nothing to release.
class FailingGIAllocator : public Geo::MemoryAllocator
{
public:
    void* Allocate(size_t, size_t, const char*) override { return nullptr; }
    void Free(void*) override {}
};

// Builds a rotation from the half angle. The axis must have unit length, or the result is not a
// unit quaternion. An angle of 0.5 about x gives roughly (0.247, 0, 0, 0.969).
Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

// Counts exact name matches. The result is cast to int so that it compares with plain int literals
// without a signedness mismatch.
int CountOf(const std::vector<std::string>& log, const std::string& name)
{
    return int(std::count(log.begin(), log.end(), name));
}

// Gives each test a runtime manager registered with its own scene manager, plus lightmap and
// render settings that can be changed between frames. The kit's update manager does not exist
// until a frame has run, so a test calls Frame() before it uses Worker() or TakeCommands().
class GIRuntimeTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // A GI module made by the registry's initialise step gives way to the
        // test's own scene manager and runtime manager.
        CleanupGIModule();
        // The allocator goes in before the runtime manager exists, because the first frame creates
        // the kit's update manager from it. With an allocator that returns null, no update manager
        // appears.
        Geo::SetMemoryAllocator(&m_Allocator);
        CreateLightManager();
        CreateGISceneManager();
        m_Lightmap = Produce<LightmapSettings>();
        m_Lightmap->ResetToDefaults();
        SetManagerInTable(kLightmapSettingsSlot, m_Lightmap);
        m_Render = Produce<RenderSettings>();
        m_Render->ResetToDefaults();
        // A flat ambient that is neither black nor of zero intensity gives a non-zero environment
        // hash, so the first frame sends an environment. Tests that look for one in the kit depend
        // on this.
        m_Render->m_AmbientMode = kAmbientFlat;
        m_Render->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f);
        SetManagerInTable(kRenderSettingsSlot, m_Render);
        // Made last, because it joins the scene manager's client list on construction and that
        // manager must already exist. With the argument 4, a CPU usage of 50 yields two workers,
        // which the budget test relies on.
        m_Runtime = std::make_unique<EnlightenRuntimeManager>(4);
    }
    void TearDown() override
    {
        // Teardown runs against the order of setup. The runtime manager goes first, while the
        // scene manager that lists it and the allocator behind its kit objects are both still in
        // place.
        m_Runtime.reset();
        // The game objects carry the lights made by MakeLight, so they are destroyed while the
        // light manager is still there.
        for (Quarn::GameObject* gameObject : m_GameObjects)
            DestroyObjectWithChecks(gameObject, true);
        m_GameObjects.clear();
        SetManagerInTable(kLightmapSettingsSlot, nullptr);
        SetManagerInTable(kRenderSettingsSlot, nullptr);
        DestroyGISceneManager();
        DestroyLightManager();
        // The kit holds a pointer to a member of this fixture, so it is cleared before the fixture
        // is destroyed and after the runtime manager is gone.
        Geo::SetMemoryAllocator(nullptr);
        SceneTest::TearDown();
    }

    // One frame of the player loop's GI step, then the kit's queue drained.
    void Frame()
    {
        // The stages queue commands and the flush carries them out, so the kit's inspection
        // functions show the result of this very frame. The update manager can still be null
        // afterwards, with realtime lightmaps off or a failing allocator, hence the check.
        GISceneManager::Update();
        if (HLRTManager* manager = m_Runtime->GetUpdateManager())
            manager->FlushCommands();
    }
    // Dereferences the update manager without a check, so a frame that created one must come
    // first. Fetch it anew after a budget change, since the manager is then replaced along with
    // its worker.
    Enlighten::CpuWorker& Worker() { return *m_Runtime->GetUpdateManager()->GetWorker(); }
    // Reads the command log and empties it, so each call returns what was logged since the
    // previous one. Tests often call it just to discard the commands of a setup frame.
    std::vector<std::string> TakeCommands()
    {
        std::vector<std::string> log = GetCommandLog(Worker());
        ClearCommandLog(Worker());
        // Solve passes and the test's own flushes are left out.
        log.erase(std::remove_if(log.begin(), log.end(),
                                 [](const std::string& name) { return name == "UpdateCommand" || name == "FlushCommand"; }),
                  log.end());
        return log;
    }

    // Makes a light on a fresh game object at the given place. The object is remembered for
    // TearDown, and its transform can be reached later to move or turn the light.
    Light& MakeLight(int type, const Vector3f& position = Vector3f(0, 0, 0),
                     const Quaternionf& rotation = Quaternionf::identity())
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithComponents("Lamp", "Transform", nullptr);
        m_GameObjects.push_back(&gameObject);
        Transform& transform = *gameObject.QueryComponent<Transform>();
        transform.SetPosition(position);
        transform.SetRotation(rotation);
        Light* light = new (AllocateWithLabel(sizeof(Light), 16, kMemBaseObject, 0, "", __LINE__)) Light();
        // A distinct instance ID lets the light set tell this light from others. Lights without
        // one are covered by a separate test.
        light->AssignNewInstanceID();
        // The type is set before Precalc and before the light is attached, so neither step works
        // with the default type.
        light->m_Type = type;
        light->Precalc();
        gameObject.AttachComponent(*light);
        return *light;
    }

    Geo::AnsiAllocator m_Allocator;
    LightmapSettings* m_Lightmap = nullptr;
    RenderSettings* m_Render = nullptr;
    std::unique_ptr<EnlightenRuntimeManager> m_Runtime;
    // Objects in order of creation. back() is therefore the object of the latest MakeLight call,
    // which the directional light test uses to move its point light.
    std::vector<Quarn::GameObject*> m_GameObjects;
};

// Three states are told apart here: the values after construction, those the kit receives in the
// first frame, and those left by Clear(). The change threshold, for example, is sent as 0.2 but
// reads 0.0625 after Clear().
TEST_F(GIRuntimeTest, ConstructionClearAndTheDefaultWorkerProperties)
{
    EXPECT_EQ(m_Runtime->GetEnvironmentGuid(), Hash128(0, 8));
    EXPECT_EQ(m_Runtime->GetUpdateManager(), nullptr);
    EXPECT_EQ(m_Runtime->GetWorkerCount(), 1);
    EXPECT_EQ(m_Runtime->GetPriority(), 3);
    EXPECT_EQ(m_Runtime->GetUpdateFlags(), 120);
    ASSERT_EQ(GetGISceneManager()->GetClients().size(), 1u);

    Frame();
    HLRTManager* manager = m_Runtime->GetUpdateManager();
    ASSERT_NE(manager, nullptr);
    Enlighten::UpdateManagerWorkerProperties sent;
    ASSERT_TRUE(GetWorkerProperties(Worker(), sent));
    EXPECT_EQ(sent.m_ChangeThreshold, 0.2f);
    EXPECT_EQ(sent.m_BounceScale, 1.0f);
    EXPECT_EQ(sent.m_DirectionalityBias, 0.75f);

    // Clear() resets the runtime manager's own records but keeps the update manager, so the
    // pointer taken before must still match. The GUID becomes all ones, while the environment hash
    // becomes zero.
    m_Runtime->Clear();
    EXPECT_EQ(m_Runtime->GetEnvironmentGuid(), Hash128(~0ull, ~0ull));
    EXPECT_EQ(m_Runtime->GetUpdateManager(), manager);
    const Enlighten::UpdateManagerWorkerProperties& reset = m_Runtime->GetWorkerProperties();
    EXPECT_EQ(reset.m_BounceScale, 0.9f);
    EXPECT_EQ(reset.m_ChangeThreshold, 0.0625f);
    // With flags of 0 or 1, a sum of 3 means that all three are set.
    EXPECT_EQ(reset.m_UpdateSystems + reset.m_UpdateProbeSets + reset.m_UpdateCubeMaps, 3);
    EXPECT_EQ(m_Runtime->GetEnvironmentHash(), Hash128());
    EXPECT_EQ(m_Runtime->GetEnvironmentBufferSize(), 0);
}

// With the setting off the manager reports update flags of 0, so the scene manager gives it no
// stage. The light is there to show that the light set stays empty even when there is something to
// collect, and the second frame rules out a late start.
TEST_F(GIRuntimeTest, RealtimeLightmapsOffTakesPartInNoStage)
{
    m_Lightmap->m_GISettings.m_EnableRealtimeLightmaps = false;
    MakeLight(kLightPoint);
    EXPECT_EQ(m_Runtime->GetUpdateFlags(), 0);
    Frame();
    Frame();
    EXPECT_EQ(m_Runtime->GetUpdateManager(), nullptr);
    EXPECT_TRUE(m_Runtime->GetLightSet().empty());
    EXPECT_EQ(m_Runtime->GetEnvironmentHash(), Hash128());
}

// A client that records its calls.
class RecordingClient : public GISceneManagerClient
{
public:
    // The call list may be null, in which case the client records nothing. The list is shared
    // between clients, so it shows the order of calls across them.
    explicit RecordingClient(int priority, std::vector<std::string>* calls = nullptr)
        : m_Priority(priority), m_Calls(calls) {}
    int GetPriority() const override { return m_Priority; }
    // The same flags the runtime manager reports with realtime lightmaps on, so this client is
    // included in the per-frame update.
    int GetUpdateFlags() const override { return 120; }
    void OnSceneLoaded(const std::string& path) override { Record("loaded " + path); }
    void Clear() override
    {
        Record("clear");
        GISceneManagerClient::Clear();
    }
    void Update() override { Record("update"); }

    // Puts the priority in front of the call, so an entry such as "5 update" tells both who was
    // called and for what.
    void Record(const std::string& call)
    {
        if (m_Calls != nullptr)
            m_Calls->push_back(std::to_string(m_Priority) + " " + call);
    }
    int m_Priority;
    std::vector<std::string>* m_Calls;
};

TEST_F(GIRuntimeTest, ClientsByPriorityWithANullEntryLast)
{
    // The fixture's runtime manager is itself a client. It is removed so that the list holds
    // nothing but the entries added below.
    m_Runtime.reset();
    GISceneManager& scene = *GetGISceneManager();
    std::vector<std::string> calls;
    RecordingClient late(9, &calls), early(1, &calls), middle(5, &calls);
    // Added as 9, null, 1, 5 and expected back as 1, 5, 9, null, so the list is sorted on
    // insertion and a null never moves ahead of a real client. The calls below must also step over
    // that null.
    scene.AddClient(&late);
    scene.AddClient(nullptr);
    scene.AddClient(&early);
    scene.AddClient(&middle);
    const dynamic_array<GISceneManagerClient*>& clients = scene.GetClients();
    ASSERT_EQ(clients.size(), 4u);
    EXPECT_EQ(clients[0], &early);
    EXPECT_EQ(clients[1], &middle);
    EXPECT_EQ(clients[2], &late);
    EXPECT_EQ(clients[3], nullptr);

    GISceneManager::Update();
    GISceneManager::NotifySceneLoaded("level1");
    // Removing the middle client between two rounds shows that later rounds skip it: the clear
    // round records priorities 1 and 9 alone.
    scene.RemoveClient(&middle);
    GISceneManager::ClearAllClients();
    EXPECT_EQ(calls, (std::vector<std::string>{"1 update", "5 update", "9 update", "1 loaded level1", "5 loaded level1",
                                               "9 loaded level1", "1 clear", "9 clear"}));
    // The scene manager keeps raw pointers to these local clients, so they must leave the list
    // before they go out of scope.
    scene.RemoveClient(nullptr);
    scene.RemoveClient(&early);
    scene.RemoveClient(&late);
    EXPECT_TRUE(scene.GetClients().empty());
}

TEST_F(GIRuntimeTest, TheThreeSolveSettingsSendTheWorkerPropertiesOthersDoNot)
{
    Frame();
    // Discards what the first frame sent, so the counts below belong to the changed setting.
    TakeCommands();
    struct Case
    {
        const char* name;
        float GISettings::*field;
        bool sends;
    };
    const Case cases[] = {
        {"bounce scale", &GISettings::m_BounceScale, true},
        {"indirect output scale", &GISettings::m_IndirectOutputScale, true},
        {"temporal coherence threshold", &GISettings::m_TemporalCoherenceThreshold, true},
        {"albedo boost", &GISettings::m_AlbedoBoost, false},
    };
    // Each case gets its own value: 1.5, 1.75, 2.0 and, for the albedo boost, 2.25. If two fields
    // were swapped on the way to the kit, the checks after the loop would show it.
    float value = 1.5f;
    for (const Case& c : cases)
    {
        m_Lightmap->m_GISettings.*c.field = value;
        Frame();
        const std::vector<std::string> commands = TakeCommands();
        EXPECT_EQ(CountOf(commands, "SetWorkerPropertiesCommand"), c.sends ? 1 : 0) << c.name;
        EXPECT_EQ(CountOf(commands, "SetUpdateCounterCommand"), c.sends ? 1 : 0) << c.name;
        value += 0.25f;
    }
    // The record is read back after all the changes. Earlier values must survive later sends, and
    // fields with no matching setting, such as the change threshold, must keep what the first
    // frame sent.
    Enlighten::UpdateManagerWorkerProperties sent;
    ASSERT_TRUE(GetWorkerProperties(Worker(), sent));
    EXPECT_EQ(sent.m_BounceScale, 1.5f);
    EXPECT_EQ(sent.m_IndirectOutputScale, 1.75f);
    EXPECT_EQ(sent.m_TemporalCoherenceThreshold, 2.0f);
    EXPECT_EQ(sent.m_ChangeThreshold, 0.2f);
    EXPECT_EQ(sent.m_FreezeOutputs, 0);
    EXPECT_EQ(sent.m_Reserved1, 0);

    // Without lightmap settings all three read 1.0.
    SetManagerInTable(kLightmapSettingsSlot, nullptr);
    Frame();
    ASSERT_TRUE(GetWorkerProperties(Worker(), sent));
    EXPECT_EQ(sent.m_BounceScale, 1.0f);
    EXPECT_EQ(sent.m_IndirectOutputScale, 1.0f);
    EXPECT_EQ(sent.m_TemporalCoherenceThreshold, 1.0f);
}

TEST_F(GIRuntimeTest, RefusedWorkerPropertiesAreReportedAndSentAgainNextFrame)
{
    Frame();
    scenetest::ClearLog();
    // The refusal starts after a good first frame, so the kit already holds valid properties and
    // the changed bounce scale is what triggers the new send.
    SetRefuseWorkerProperties(Worker(), true);
    m_Lightmap->m_GISettings.m_BounceScale = 3.0f;
    const char* message = "EnlightenRuntimeManager: Failed to set worker properties.\n";
    Frame();
    EXPECT_EQ(scenetest::CountLog(message), 1);
    Frame();
    EXPECT_EQ(scenetest::CountLog(message), 2) << "a refused record is retried";
    // Once the kit accepts, the properties count as sent. Two more frames add no message, and the
    // value set during the refusal arrives without being set again.
    SetRefuseWorkerProperties(Worker(), false);
    Frame();
    Frame();
    EXPECT_EQ(scenetest::CountLog(message), 2);
    Enlighten::UpdateManagerWorkerProperties sent;
    ASSERT_TRUE(GetWorkerProperties(Worker(), sent));
    EXPECT_EQ(sent.m_BounceScale, 3.0f);
}

TEST_F(GIRuntimeTest, AChangedCPUBudgetRecreatesTheUpdateManagerAndResendsLightsAndEnvironment)
{
    MakeLight(kLightPoint);
    Frame();
    EXPECT_EQ(m_Runtime->GetWorkerCount(), 1);
    EXPECT_EQ(GetLightCount(Worker()), 1u);
    EXPECT_TRUE(HasEnvironment(Worker(), ToGeoGuid(m_Runtime->GetEnvironmentGuid())));

    // Raising the budget takes the worker count from 1 to 2, which replaces the update manager
    // during the frame. The light set and the environment hash are emptied with it; if they kept
    // their old contents, the next frame would find no difference and the new manager would stay
    // without lights or environment.
    m_Lightmap->m_RuntimeCPUUsage = 50;
    Frame();
    EXPECT_EQ(m_Runtime->GetWorkerCount(), 2);
    EXPECT_EQ(GetLightCount(Worker()), 0u) << "a new manager holds nothing";
    EXPECT_TRUE(m_Runtime->GetLightSet().empty());
    EXPECT_EQ(m_Runtime->GetEnvironmentHash(), Hash128());
    Frame();
    EXPECT_EQ(GetLightCount(Worker()), 1u);
    EXPECT_TRUE(HasEnvironment(Worker(), ToGeoGuid(m_Runtime->GetEnvironmentGuid())));
    Enlighten::UpdateManagerWorkerProperties sent;
    EXPECT_TRUE(GetWorkerProperties(Worker(), sent));
}

TEST_F(GIRuntimeTest, AFailingKitAllocatorLeavesNoUpdateManagerUntilItWorks)
{
    FailingGIAllocator failing;
    // Swapped in before any frame has run, so the first attempt to create the update manager is
    // the one that fails. The failure must not stick: after the working allocator returns, the
    // next frame tries again.
    Geo::SetMemoryAllocator(&failing);
    MakeLight(kLightPoint);
    Frame();
    EXPECT_EQ(m_Runtime->GetUpdateManager(), nullptr);
    Geo::SetMemoryAllocator(&m_Allocator);
    Frame();
    ASSERT_NE(m_Runtime->GetUpdateManager(), nullptr);
    Frame();
    EXPECT_EQ(GetLightCount(Worker()), 1u);
}

// A renderer ID unknown to the runtime manager is turned down with false and leaves no entry in
// the request list. The same holds when there are no lightmap settings to look it up in.
TEST_F(GIRuntimeTest, RequestAlbedoUpdateForAnUnlistedRendererQueuesNothing)
{
    EXPECT_FALSE(m_Runtime->RequestAlbedoUpdate(12345));
    EXPECT_TRUE(m_Runtime->GetAlbedoRequests().empty());
    SetManagerInTable(kLightmapSettingsSlot, nullptr);
    EXPECT_FALSE(m_Runtime->RequestAlbedoUpdate(12345));
    EXPECT_TRUE(m_Runtime->GetAlbedoRequests().empty());
}

// ---------------------------------------------------------------------------
// Lights

TEST_F(GIRuntimeTest, LightmappingModeMasksChooseTheLights)
{
    // One light per mode from 0 to 7. The expected lists fit a rule where a mode passes if it has
    // no bit outside the mask: mask 4 takes modes 0 and 4, but not 5, whose lowest bit is outside.
    Light* byMode[8];
    for (int mode = 0; mode < 8; ++mode)
    {
        byMode[mode] = &MakeLight(kLightPoint);
        byMode[mode]->m_LightmappingMode = mode;
    }
    // The area light shares mode 4 with a point light yet is expected under mask 7 and not under
    // mask 4, so the mode alone does not decide.
    Light& area = MakeLight(kLightArea);
    area.m_LightmappingMode = 4;
    struct Case
    {
        bool baked, realtime;
        int mask;
        std::vector<Light*> lights;
    };
    // The lights are listed in the order they were made, and the vectors are compared element by
    // element, so the order of collection is checked as well.
    const Case cases[] = {
        {false, true, 7, {byMode[0], byMode[1], byMode[2], byMode[3], byMode[4], byMode[5], byMode[6], byMode[7], &area}},
        {true, true, 4, {byMode[0], byMode[4]}},
        {true, false, 0, {byMode[0]}},
    };
    for (const Case& c : cases)
    {
        m_Lightmap->m_GISettings.m_EnableBakedLightmaps = c.baked;
        m_Lightmap->m_GISettings.m_EnableRealtimeLightmaps = c.realtime;
        EXPECT_EQ(m_Runtime->GetLightmappingModeMask(), c.mask);
        dynamic_array<Light*> lights(kMemTempAlloc);
        CollectGILights(c.mask, lights);
        EXPECT_EQ(std::vector<Light*>(lights.begin(), lights.end()), c.lights) << "mask " << c.mask;
    }
    // Disabled and inactive lights are left out.
    byMode[0]->SetEnabled(false);
    // Modes 0 and 4 are the two that mask 4 lets through. One light is disabled and the other sits
    // on an inactive object, so the empty result covers both ways of being off.
    byMode[4]->GetGameObjectPtr()->SetActive(false);
    dynamic_array<Light*> lights(kMemTempAlloc);
    CollectGILights(4, lights);
    EXPECT_TRUE(lights.empty());
}

TEST_F(GIRuntimeTest, ADirectionalLightIsSentAgainWhenTurnedNotWhenMoved)
{
    Light& sun = MakeLight(kLightDirectional, Vector3f(1, 2, 3));
    Frame();
    EXPECT_EQ(CountOf(TakeCommands(), "UpdateLightCommand"), 1);
    Transform& transform = *sun.GetGameObjectPtr()->QueryComponent<Transform>();
    // A directional light's position does not enter its hash, so this large move produces no
    // command at all.
    transform.SetPosition(Vector3f(50, -20, 7));
    Frame();
    EXPECT_TRUE(TakeCommands().empty());
    // The turn changes the hash, and the kit knows a light by a GUID made from that hash. A
    // changed light is therefore removed under its old GUID and added under the new one, which
    // leaves the count at 1.
    transform.SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.5f));
    Frame();
    const std::vector<std::string> commands = TakeCommands();
    EXPECT_EQ(CountOf(commands, "RemoveLightCommand"), 1);
    EXPECT_EQ(CountOf(commands, "UpdateLightCommand"), 1);
    EXPECT_EQ(CountOf(commands, "SetUpdateCounterCommand"), 1);
    EXPECT_EQ(GetLightCount(Worker()), 1u);
    // A point light's position is in its hash.
    MakeLight(kLightPoint);
    Frame();
    TakeCommands();
    m_GameObjects.back()->QueryComponent<Transform>()->SetPosition(Vector3f(0, 1, 0));
    Frame();
    EXPECT_EQ(CountOf(TakeCommands(), "UpdateLightCommand"), 1);
}

TEST_F(GIRuntimeTest, MatrixNoiseBelowAThousandthChangesNoHash)
{
    Light& light = MakeLight(kLightSpot, Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.3f));
    // Fills the cached matrix from the transform. It has to come before the reference hash,
    // because the test then edits that matrix by hand.
    light.UpdateTransformCache();
    const Hash128 before = ComputeLightHash(light);
    const Matrix4x4f original = light.m_WorldToLight;
    for (int i = 0; i < 16; ++i)
        light.m_WorldToLight[i] = original[i] + ((i & 1) != 0 ? 0.00001f : -0.00001f);
    EXPECT_EQ(ComputeLightHash(light), before);
    // The original matrix is put back before each new change, so a different hash can be traced to
    // that one change.
    light.m_WorldToLight = original;
    light.m_WorldToLight[5] += 0.002f;
    EXPECT_NE(ComputeLightHash(light), before);
    light.m_WorldToLight = original;
    light.m_BounceIntensity = 0.5f;
    EXPECT_NE(ComputeLightHash(light), before);
}

TEST_F(GIRuntimeTest, ZeroBounceLightsStayInTheSetAndRemovedLightsLeaveTheKit)
{
    Light& dark = MakeLight(kLightPoint);
    // A light with zero bounce is not converted for the kit but still enters the light set, giving
    // two lights in the set and one in the kit. Being in the set with an unchanged hash is what
    // keeps it from being tried again each frame.
    dark.m_BounceIntensity = 0.0f;
    Light& lit = MakeLight(kLightPoint, Vector3f(4, 0, 0));
    Frame();
    EXPECT_EQ(m_Runtime->GetLightSet().size(), 2u);
    EXPECT_EQ(GetLightCount(Worker()), 1u);
    const std::vector<std::string> first = TakeCommands();
    EXPECT_EQ(CountOf(first, "UpdateLightCommand"), 1);
    Frame();
    EXPECT_TRUE(TakeCommands().empty()) << "the unsent light is not retried";

    // Disabling the lit light takes it out of both the set and the kit. The set then still holds
    // the dark light, hence a size of 1 against a kit count of 0.
    lit.SetEnabled(false);
    Frame();
    const std::vector<std::string> removal = TakeCommands();
    EXPECT_EQ(CountOf(removal, "RemoveLightCommand"), 1);
    EXPECT_EQ(CountOf(removal, "SetUpdateCounterCommand"), 1);
    EXPECT_EQ(GetLightCount(Worker()), 0u);
    EXPECT_EQ(m_Runtime->GetLightSet().size(), 1u);
}

// Lights made in code without a registered instance ID are told apart by
// their hashes: each reaches the kit with its own position.
TEST_F(GIRuntimeTest, LightsWithoutInstanceIDsAreSentAsThemselves)
{
    // These lights live on the stack without a game object, so they are placed through
    // SetWorldTransform and must be added to and removed from the light manager by hand before
    // they are destroyed.
    Light first, second;
    first.SetWorldTransform(Vector3f(1, 0, 0), Quaternionf::identity());
    second.SetWorldTransform(Vector3f(5, 0, 0), Quaternionf::identity());
    first.AddToManager();
    second.AddToManager();
    // Equal IDs are the premise of this test. A set keyed on the ID alone would merge the two
    // lights, or send one position twice.
    ASSERT_EQ(first.GetInstanceID(), second.GetInstanceID());
    Frame();
    ASSERT_EQ(GetLightCount(Worker()), 2u);
    for (const Light* light : {&first, &second})
    {
        Enlighten::InputLight sent{};
        ASSERT_TRUE(GetLight(Worker(), ToGeoGuid(ComputeLightHash(*light)), sent));
        EXPECT_EQ(sent.m_Position[0], light->m_WorldPosition.x);
    }
    first.RemoveFromManager();
    second.RemoveFromManager();
}

TEST_F(GIRuntimeTest, InputLightConversionCases)
{
    Light light;
    Enlighten::InputLight record{};
    // Resets the record before each conversion and plants a type of -1, so the checks can tell a
    // field the conversion wrote from one it left alone.
    auto convert = [&](int type) {
        record = Enlighten::InputLight{};
        record.m_Type = -1;
        record.m_Enabled = 1;
        light.m_Type = type;
        return ConvertToInputLight(light, record);
    };

    // Directional, turned 90 degrees about y: shines along +x.
    light.SetWorldTransform(Vector3f(1, 2, 3), Quaternionf(0, 0.7071068f, 0, 0.7071068f));
    ASSERT_TRUE(convert(kLightDirectional));
    EXPECT_EQ(record.m_Type, Enlighten::kInputLightDirectional);
    EXPECT_NEAR(record.m_Direction[0], 1.0f, 1e-5f);
    EXPECT_NEAR(record.m_Direction[1], 0.0f, 1e-5f);
    EXPECT_NEAR(record.m_Direction[2], 0.0f, 1e-5f);
    EXPECT_EQ(record.m_Direction[3], 0.0f);
    EXPECT_EQ(record.m_Position[0], 1.0f);
    EXPECT_EQ(record.m_Position[3], 1.0f);
    EXPECT_EQ(record.m_ConeAngle, 0.0f);
    EXPECT_EQ(record.m_FalloffTable, GetGIFalloffTable());

    // Colours in linear space.
    struct ColourCase
    {
        ColorRGBAf color;
        float intensity;
        float red;
    };
    // 0.5 becomes 0.2140 on the sRGB curve. Intensity is converted as well: 2 becomes 2 to the
    // power 2.2, about 4.595, while the fourth component keeps the plain intensity.
    const ColourCase colours[] = {
        {ColorRGBAf(1, 1, 1, 1), 1.0f, 1.0f},
        {ColorRGBAf(0.5f, 1, 1, 1), 1.0f, 0.2140f},
        {ColorRGBAf(1, 1, 1, 1), 2.0f, 4.595f},
    };
    for (const ColourCase& c : colours)
    {
        light.m_Color = c.color;
        light.m_Intensity = c.intensity;
        ASSERT_TRUE(convert(kLightPoint));
        EXPECT_NEAR(record.m_Colour[0], c.red, 0.001f) << c.color.r << " x " << c.intensity;
        EXPECT_EQ(record.m_Colour[3], c.intensity);
    }
    EXPECT_EQ(record.m_Type, Enlighten::kInputLightPoint);
    EXPECT_EQ(record.m_Direction[2], 0.0f) << "a point light has no direction";

    light.m_Intensity = 1.0f;
    // 90 degrees is 1.5707964 radians. The tangent of the half angle is then 1, so the inner cone
    // is twice the arctangent of 0.71875, about 1.2465 radians.
    light.m_SpotAngle = 90.0f;
    ASSERT_TRUE(convert(kLightSpot));
    EXPECT_EQ(record.m_Type, Enlighten::kInputLightSpot);
    EXPECT_FLOAT_EQ(record.m_ConeAngle, 1.5707964f);
    EXPECT_NEAR(record.m_InnerConeAngle, 2.0 * std::atan(0.71875), 1e-5);

    // An area light is refused before anything is written, so the planted type is still there.
    EXPECT_FALSE(convert(kLightArea));
    EXPECT_EQ(record.m_Type, -1);

    // Zero bounce is refused at a later point than the area light: the type has been written by
    // then, but the falloff table pointer has not.
    light.m_BounceIntensity = 0.0f;
    EXPECT_FALSE(convert(kLightSpot));
    EXPECT_EQ(record.m_Type, Enlighten::kInputLightSpot);
    EXPECT_EQ(record.m_FalloffTable, nullptr) << "nothing else written";

    const Enlighten::LightFalloffTable& table = *GetGIFalloffTable();
    EXPECT_NEAR(table.m_Values[5], 0.32886f, 1e-4f);
    EXPECT_NEAR(table.m_Values[0], 0.0793f, 1e-4f);
    EXPECT_NEAR(table.m_Values[12], 0.887f, 1e-3f);
    EXPECT_EQ(table.m_Values[13], 1.0f);
    // The bitwise or is zero only if both words are zero.
    EXPECT_EQ(table.m_Word0 | table.m_Word1, 0u);
}

// ---------------------------------------------------------------------------
// Environment

TEST_F(GIRuntimeTest, ZeroIntensityOrBlackFlatAmbientRemovesTheEnvironment)
{
    Frame();
    const Geo::GeoGuid environment = ToGeoGuid(m_Runtime->GetEnvironmentGuid());
    ASSERT_TRUE(HasEnvironment(Worker(), environment));
    // Six faces of 8 by 8 texels with four floats each: 6 x 64 x 16 bytes = 6144.
    EXPECT_EQ(m_Runtime->GetEnvironmentBufferSize(), 6144);
    TakeCommands();

    struct Case
    {
        const char* name;
        float intensity;
        ColorRGBAf sky;
    };
    const Case cases[] = {
        {"intensity 0", 0.0f, ColorRGBAf(0.5f, 0.5f, 0.5f, 1)},
        {"black", 1.0f, ColorRGBAf(0, 0, 0, 1)},
    };
    // Both cases are checked through the hash alone, without a frame between them. The black sky
    // is what remains in the settings for the frame that follows.
    for (const Case& c : cases)
    {
        m_Render->m_AmbientIntensity = c.intensity;
        m_Render->m_AmbientSkyColor = c.sky;
        EXPECT_EQ(ComputeRenderSettingsEnvironmentHash(), Hash128()) << c.name;
    }
    // A zero hash means no environment, so the kit's copy is removed and its results are
    // invalidated once. The frame after that finds the hash unchanged and sends nothing.
    Frame();
    const std::vector<std::string> commands = TakeCommands();
    EXPECT_EQ(CountOf(commands, "RemoveEnvironmentCommand"), 1);
    EXPECT_EQ(CountOf(commands, "InvalidateAllCommand"), 1);
    EXPECT_FALSE(HasEnvironment(Worker(), environment));
    Frame();
    EXPECT_TRUE(TakeCommands().empty());

    // Without render settings the hash is zero too.
    SetManagerInTable(kRenderSettingsSlot, nullptr);
    EXPECT_EQ(ComputeRenderSettingsEnvironmentHash(), Hash128());
}

TEST_F(GIRuntimeTest, ASkyboxTextureChangeKeepsTheEnvironmentHash)
{
    Quarn::Material* sky = Produce<Quarn::Material>();
    FastPropertyName front;
    front.Init("_FrontTex");
    Quarn::QuarnTexEnv texEnv;
    sky->GetSavedProperties().m_TexEnvs[front] = texEnv;
    FastPropertyName exposure;
    exposure.Init("_Exposure");
    sky->GetSavedProperties().m_Floats[exposure] = 1.0f;
    m_Render->m_AmbientMode = kAmbientSkybox;
    m_Render->SetSkyboxMaterial(sky);
    const Hash128 before = ComputeRenderSettingsEnvironmentHash();
    EXPECT_NE(before, Hash128());
    EXPECT_EQ(before, ComputeSkyboxEnvironmentHash(*m_Render));

    // The material's own ID serves here as a reference that is not null. It differs from the empty
    // one before it, so a hash that took in the texture would change.
    sky->GetSavedProperties().m_TexEnvs[front].m_Texture = PPtr<Texture>(sky->GetInstanceID());
    EXPECT_EQ(ComputeRenderSettingsEnvironmentHash(), before) << "the texture is not hashed";
    sky->GetSavedProperties().m_TexEnvs[front].m_Offset = Vector2f(0.5f, 0);
    const Hash128 offset = ComputeRenderSettingsEnvironmentHash();
    EXPECT_NE(offset, before);
    sky->GetSavedProperties().m_Floats[exposure] = 2.0f;
    EXPECT_NE(ComputeRenderSettingsEnvironmentHash(), offset);
    m_Render->m_AmbientIntensity = 0.5f;
    EXPECT_NE(ComputeRenderSettingsEnvironmentHash(), offset);
}

TEST_F(GIRuntimeTest, GradientClampsToBytesWhileFlatRaisesToThePower)
{
    const int n = 8;
    // Filled with -1, which none of the colours below can produce, so a texel left unwritten would
    // fail its check.
    std::vector<float> buffer(size_t(6 * n * n * 4), -1.0f);
    // Picks row 3, column 5 of a face, away from the edges. For face 2 that is texel 2 x 64 + 29 =
    // 157, which starts at float 628.
    auto texel = [&](int face) { return &buffer[size_t(face * n * n + 3 * n + 5) * 4]; };

    m_Render->m_AmbientMode = kAmbientTrilight;
    m_Render->m_AmbientSkyColor = ColorRGBAf(2.0f, 0.5f, 0.0f, 1);
    m_Render->m_AmbientEquatorColor = ColorRGBAf(0.0f, 0.0f, 1.0f, 1);
    m_Render->m_AmbientGroundColor = ColorRGBAf(0.0f, 1.0f, 0.0f, 1);
    ASSERT_TRUE(CaptureEnvironment(n, buffer.data()));
    // +Y is the sky: 2.0 clamps to byte 255, which is 1 in linear space;
    // 0.5 is byte 128.
    EXPECT_FLOAT_EQ(texel(2)[0], 1.0f);
    EXPECT_NEAR(texel(2)[1], GammaToLinear(128 / 255.0f), 1e-6f);
    EXPECT_EQ(texel(2)[3], 1.0f);
    const int equatorFaces[4] = {0, 1, 4, 5};
    for (int face : equatorFaces)
        EXPECT_EQ(texel(face)[2], 1.0f) << face;
    EXPECT_EQ(texel(3)[1], 1.0f) << "-Y is the ground";
    EXPECT_EQ(texel(3)[2], 0.0f);

    // The same sky colour now goes through unclamped, so 2.0 gives about 4.595 instead of 1. The
    // 0.5 gives 0.2140, where the gradient's byte 128 gave about 0.2159, and the tolerance of
    // 0.001 keeps the two apart.
    m_Render->m_AmbientMode = kAmbientFlat;
    ASSERT_TRUE(CaptureEnvironment(n, buffer.data()));
    for (int face = 0; face < 6; ++face)
    {
        EXPECT_NEAR(texel(face)[0], std::pow(2.0f, 2.2f), 1e-4f) << face;
        EXPECT_NEAR(texel(face)[1], 0.2140f, 1e-3f);
    }
    EXPECT_NEAR(GammaToLinear(2.0f), 4.595f, 1e-3f);
    EXPECT_FALSE(CaptureEnvironment(n, nullptr));
}

TEST_F(GIRuntimeTest, ASceneLoadSendsTheEnvironmentAgain)
{
    Frame();
    Frame();
    TakeCommands();
    // A quiet frame first, to prove that the commands counted further down come from the scene
    // load and not from leftover work.
    Frame();
    EXPECT_TRUE(TakeCommands().empty());
    // The load zeroes the stored environment hash. The ambient settings have not changed, so
    // without that reset the next frame would see a matching hash and send nothing.
    GISceneManager::NotifySceneLoaded("level1");
    EXPECT_EQ(m_Runtime->GetEnvironmentHash(), Hash128());
    Frame();
    const std::vector<std::string> commands = TakeCommands();
    EXPECT_EQ(CountOf(commands, "UpdateEnvironmentCommand"), 1);
    EXPECT_EQ(CountOf(commands, "InvalidateAllCommand"), 1);
    EXPECT_TRUE(m_Lightmap->GetDynamicLightmapEntries().empty());
}

// Before any system is in the kit no atlas has output textures: each atlas
// of the scene mapping reports its output missing and gets a dynamic
// lightmap of black textures.
TEST_F(GIRuntimeTest, ASceneLoadPublishesADynamicLightmapPerAtlasOfTheMapping)
{
    // Two systems, each alone in its own atlas, with hashes that differ by index. Whatever is
    // reported for atlas 1 must then carry the hashes 0x11 and 0x21 of system 1.
    EnlightenSceneMapping& mapping = m_Lightmap->GetEnlightenSceneMapping();
    for (int i = 0; i < 2; ++i)
    {
        EnlightenSystemInformation system;
        system.atlasIndex = i;
        system.inputSystemHash = Hash128(0x10 + i, 0);
        system.radiositySystemHash = Hash128(0x20 + i, 0);
        mapping.m_Systems.push_back(system);
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 64;
        atlas.atlasHash = Hash128(0x30 + i, 0);
        atlas.firstSystemId = i;
        mapping.m_SystemAtlases.push_back(atlas);
    }
    scenetest::ClearLog();
    GISceneManager::NotifySceneLoaded("level1");
    ASSERT_EQ(m_Lightmap->GetDynamicLightmapEntries().size(), 2u);
    const DynamicLightmapEntry& entry = m_Lightmap->GetDynamicLightmapEntries()[1];
    EXPECT_EQ(entry.lightmap, GetTextureIDOrBlack(nullptr));
    EXPECT_EQ(entry.directionality, GetTextureIDOrBlack(nullptr));
    EXPECT_EQ(entry.normal, GetTextureIDOrBlack(nullptr));
    EXPECT_EQ(scenetest::CountLog("GI output for inputsystem: " + Hash128ToString(Hash128(0x11, 0)) + " (" +
                                  Hash128ToString(Hash128(0x21, 0)) + ") is missing."),
              1);
}

TEST_F(GIRuntimeTest, TheModulePublishesItselfAndTakesTheLoopSlot)
{
    // The fixture's own managers and allocator are taken away first. The module has to make its
    // own, and a non-null allocator afterwards can come only from its initialisation.
    m_Runtime.reset();
    DestroyGISceneManager();
    Geo::SetMemoryAllocator(nullptr);
    InitializeGIModule();
    ASSERT_TRUE(HasGISceneManager());
    ASSERT_TRUE(HasEnlightenRuntimeManager());
    // The cast matters: a pointer to a base interface can differ in address from the pointer to
    // the whole object, so both sides are compared as the interface.
    EXPECT_EQ(GetIEnlighten(), static_cast<IEnlighten*>(GetEnlightenRuntimeManager()));
    EXPECT_NE(Geo::GetMemoryAllocator(), nullptr);
    ASSERT_NE(GetPlayerLoopCallbacks().slots[28], nullptr);
    // Runs the frame through the registered slot instead of calling the scene manager directly. An
    // update manager appearing afterwards shows that the slot is wired to the GI update.
    GetPlayerLoopCallbacks().slots[28]();
    EXPECT_NE(GetEnlightenRuntimeManager()->GetUpdateManager(), nullptr);
    CleanupGIModule();
    EXPECT_FALSE(HasGISceneManager());
    EXPECT_FALSE(HasEnlightenRuntimeManager());
    EXPECT_EQ(GetIEnlighten(), nullptr);
    EXPECT_EQ(GetPlayerLoopCallbacks().slots[28], nullptr);
    EXPECT_EQ(Geo::GetMemoryAllocator(), nullptr);
    // Restores what TearDown expects to dismantle. The runtime manager stays empty, which its
    // reset there accepts.
    CreateGISceneManager();
    Geo::SetMemoryAllocator(&m_Allocator);
}
} // namespace
