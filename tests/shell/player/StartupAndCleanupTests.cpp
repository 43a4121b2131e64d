/*
 * Tests how the player starts, ends and leaves its process-wide state, from the module callback
 * table up to the graphics stage on a recording device. Much of that state is global (interface
 * slots, manager table, object map, current device), so a test that changes it puts it back or
 * runs in a process of its own. The tests that need scene objects use the SceneGraphTest fixture
 * under the name StartupTest. The device tests keep one order: start without graphics, install the
 * device, run the graphics stage, clean up the engine, then remove and delete the device.
 */
#include "render/lighting/gi/GISceneManager.h"
#include "render/lighting/Skybox.h"
#include "tests/scene/SceneGraphTestSupport.h"
#include "core/utility/GlobalCallbacks.h"
#include "files/BuildSettings.h"
#include "particles/LegacyParticlesModule.h"
#include "particles/ParticlesModule.h"
#include "files/PlayerSettings.h"
#include "scene/ClassIDs.h"
#include "scene/ManagerContext.h"
#include "scene/ObjectRegistry.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include "shell/Classes/QuarnAppController.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include "core/utility/ModuleInterfaces.h"
#include "playerservices/ModuleInterfaces.h"
#include "playerservices/PlayerPause.h"
#include "shell/player/ModuleRegistration.h"
#include "shell/player/PlayerCleanup.h"
#include "text/TextRenderingModule.h"
#include "shell/player/PlayerLoop.h"
#include "shell/player/PlayerStartup.h"
#include "render/camera/GraphicsSettings.h"
#include "render/camera/RenderManager.h"
#include "render/textures/BuiltinTextures.h"
#include "render/textures/Texture2D.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include "tests/support/FreshProcess.h"

namespace
{
using namespace scenetest;

// Stays 0 as long as CountCall is only registered. A filler callback that was run by mistake would
// show here.
int g_Calls = 0;
void CountCall() { ++g_Calls; }

// Looks at each slot of the group instead of stopping at the first null, so a gap in the middle
// does not hide the entries after it.
int FilledSlots(int group)
{
    int count = 0;
    for (int i = 0; i < kModuleCallbackGroupSize; ++i)
        count += GetModuleCallbackTable().Group(group)[i] != nullptr ? 1 : 0;
    return count;
}
} // namespace

// The body runs in a child process, so the callbacks, interfaces and loop slots it installs never
// reach the other tests. The last part starts from the 9 registrations already counted and adds
// CountCall until the group is full. One more add must then return false and leave the count as it
// was. The particle callbacks are still in place after the clean-up group has run, which is why
// they are taken out by hand between the checks.
TEST(ModuleCallbackTable, RunOnceRegistersTheUICanvasTwiceBesideTheSecondUIRegistrationAndDropsA25thCallback)
{
    // The module block runs once per process.
    QUARN_EXPECT_IN_A_FRESH_PROCESS({
        ModuleCallbackTable& table = GetModuleCallbackTable();
        ASSERT_EQ(table.done, 0);
        RunModuleStartupOnce(table);
        EXPECT_EQ(table.done, 1);
        // Two canvas registrations, the second UI registration, animation, the
        // legacy particles, the particle systems, physics, audio and text
        // rendering; the other modules are not part of this build.
        for (int group : {kModuleStartupGroup, kModuleSecondStartupGroup, kModuleCleanupGroup})
            EXPECT_EQ(FilledSlots(group), 9) << group;
        EXPECT_EQ(FilledSlots(kModuleAfterStaticInitGroup), 0);
        RunModuleStartupOnce(table);
        EXPECT_EQ(FilledSlots(kModuleStartupGroup), 9) << "the block runs once per process";
        RunModuleCallbackGroup(kModuleStartupGroup);
        // The physics, audio and text modules' starts installed their interfaces
        // (text also its cache maintenance in the player loop); their stops
        // remove them.
        EXPECT_NE(GetIAnimation(), nullptr);
        EXPECT_NE(GetIPhysics(), nullptr);
        EXPECT_NE(GetIAudio(), nullptr);
        EXPECT_NE(GetITextRendering(), nullptr);
        EXPECT_NE(GetIParticleSystem(), nullptr);
        EXPECT_EQ(GetPlayerLoopCallbacks().slots[kTextMeshCachePlayerLoopSlot], &MaintainTextMeshCache);
        RunModuleCallbackGroup(kModuleCleanupGroup);
        EXPECT_EQ(GetIAnimation(), nullptr);
        EXPECT_EQ(GetIParticleSystem(), nullptr);
        EXPECT_EQ(GetIPhysics(), nullptr);
        EXPECT_EQ(GetIAudio(), nullptr);
        EXPECT_EQ(GetITextRendering(), nullptr);
        EXPECT_EQ(GetPlayerLoopCallbacks().slots[kTextMeshCachePlayerLoopSlot], nullptr);
        // The legacy particles' start-up took its player-loop slot and joined the
        // scene-change clean-up.
        EXPECT_EQ(GetPlayerLoopCallbacks().slots[kLegacyParticlesPlayerLoopSlot], &LegacyParticlesModule::PlayerLoopStep);
        EXPECT_EQ(GlobalCallbacks::Get().sceneChangeCleanup.GetSlot(0), &LegacyParticlesModule::AfterSceneLoadStep);
        GetPlayerLoopCallbacks().slots[kLegacyParticlesPlayerLoopSlot] = nullptr;
        GlobalCallbacks::Get().sceneChangeCleanup.Unregister(&LegacyParticlesModule::AfterSceneLoadStep);
        // The particle systems' start-up took slots 24 and 25 and the next slot
        // of the scene-change clean-up.
        EXPECT_EQ(GetPlayerLoopCallbacks().slots[kParticlesBeginUpdatePlayerLoopSlot], &ParticlesModule::BeginUpdateCallback);
        EXPECT_EQ(GetPlayerLoopCallbacks().slots[kParticlesEndUpdatePlayerLoopSlot], &ParticlesModule::EndUpdateCallback);
        EXPECT_EQ(GlobalCallbacks::Get().sceneChangeCleanup.GetSlot(1), &ParticlesModule::AfterSceneLoadCallback);
        GetPlayerLoopCallbacks().slots[kParticlesBeginUpdatePlayerLoopSlot] = nullptr;
        GetPlayerLoopCallbacks().slots[kParticlesEndUpdatePlayerLoopSlot] = nullptr;
        GlobalCallbacks::Get().sceneChangeCleanup.Unregister(&ParticlesModule::AfterSceneLoadCallback);

        // The second start-up group is never run: fill it up.
        for (int i = FilledSlots(kModuleSecondStartupGroup); i < kModuleCallbackGroupSize; ++i)
            EXPECT_TRUE(AddModuleCallback(kModuleSecondStartupGroup, &CountCall));
        EXPECT_FALSE(AddModuleCallback(kModuleSecondStartupGroup, &CountCall));
        EXPECT_EQ(FilledSlots(kModuleSecondStartupGroup), kModuleCallbackGroupSize);
        EXPECT_EQ(g_Calls, 0);
    });
}

// Depends on no module interface being installed in this process. The module start-up test keeps
// to that by running in a child process.
TEST(ModuleInterfaces, SlotsWithoutAModuleAreNullAndSettersRoundTrip)
{
    EXPECT_TRUE(AreAllModuleInterfacesEmpty());
    EXPECT_EQ(GetIAudio(), nullptr);
    EXPECT_EQ(GetIPauseHook(), nullptr);
    EXPECT_EQ(GetIFrameTimeGate(), nullptr);
    EXPECT_EQ(GetStereoDeviceInterface(), nullptr);
    EXPECT_EQ(GetIPhysics2D(), nullptr);
    EXPECT_EQ(GetICulling(), nullptr);
    EXPECT_EQ(GetIRendererSceneHook(), nullptr);

    // Only the address of this object matters to the test. The overrides are there because a class
    // with pure virtual methods left over could not be instantiated, so they do nothing or return
    // null or false.
    class SilentAudio : public IAudio
    {
        void SetPlayerPaused(bool) override {}
        void FixedUpdate() override {}
        void Update() override {}
        void VideoTexturesAtQuit() override {}
        void VideoTexturesAfterScripts() override {}
        void VideoTexturesBeforeLevelChange() override {}
        void SetListenerPaused(bool) override {}
        void VideoTexturesHook7() override {}
        void VideoTexturesHook8() override {}
        AudioClip* CreateClipFromWebRequest(WWW*, bool, bool, int) override { return nullptr; }
        bool IsAudioTypeSupported(const char*) override { return false; }
        FMOD::DSP* GetOrCreateFilterDSP(AudioCustomFilter*) override { return nullptr; }
        AudioCustomFilter* NewCustomFilter(MonoBehaviour*) override { return nullptr; }
        void DeleteCustomFilter(AudioCustomFilter*) override {}
        FMOD::DSP* GetFilterDSP(AudioCustomFilter*) override { return nullptr; }
        void SetDSPBypass(FMOD::DSP*, bool) override {}
        void ManagerAfterLoad(int) override {}
    } audio;
    // The slot now points at a local object, so it has to be cleared before the test returns. The
    // checks in between are EXPECTs, which do not leave the function on failure, so the clearing
    // call is always reached.
    SetIAudio(&audio);
    EXPECT_EQ(GetIAudio(), &audio);
    EXPECT_FALSE(AreAllModuleInterfacesEmpty());
    SetIAudio(nullptr);
    EXPECT_TRUE(AreAllModuleInterfacesEmpty());
}

// Each version is chosen for one side of a boundary. 8.1.3 reaches 8.1 but not 8.2, and 6.1 is
// below 7.0. As text, "10.0" would sort before "7.0" because '1' comes before '7', so only a
// comparison by number sets its four flags.
TEST(OSVersionFlags, VersionsCompareNumerically)
{
    const OSVersionFlags v813 = ComputeOSVersionFlags("8.1.3");
    EXPECT_TRUE(v813.atLeast70 && v813.atLeast80 && v813.atLeast81);
    EXPECT_FALSE(v813.atLeast82);
    const OSVersionFlags v10 = ComputeOSVersionFlags("10.0");
    EXPECT_TRUE(v10.atLeast70 && v10.atLeast80 && v10.atLeast81 && v10.atLeast82) << "not a text comparison";
    const OSVersionFlags v6 = ComputeOSVersionFlags("6.1");
    EXPECT_FALSE(v6.atLeast70 || v6.atLeast80);
    for (bool older : v6.olderVersions)
        EXPECT_TRUE(older);
}

// The two calls must give the same address, so what one caller writes is what another reads. The
// empty fields hold only while nothing earlier in the process has filled the record.
TEST(ApplicationInfo, RecordStartsEmpty)
{
    ApplicationInfoRecord& record = GetApplicationInfoRecord();
    EXPECT_EQ(&record, &GetApplicationInfoRecord());
    EXPECT_TRUE(record.bundleIdentifier.empty());
    EXPECT_TRUE(record.version.empty());
    EXPECT_EQ(record.installMode, 0);
}

namespace
{
using StartupTest = SceneGraphTest;
}

TEST_F(StartupTest, RenderingAPIPreferenceListFollowsTheBuildSettings)
{
    BuildSettings* settings = Produce<BuildSettings>();
    struct Case
    {
        std::vector<int> stored;
        std::vector<int> expected;
    };
    // A stored list goes in and the accepted codes come out in the stored order. {4, 11, 17} loses
    // 4 and 17 and gives one entry. {11, 11, 11, 16} shows that duplicates are kept and that the
    // fourth code does not get in.
    const Case cases[] = {
        {{}, {apiOpenGLES2}},                                   // empty list: OpenGL ES 2
        {{16, 11, 8}, {apiMetal, apiOpenGLES3, apiOpenGLES2}},  // all three, in order
        {{8, 11}, {apiOpenGLES2, apiOpenGLES3}},                // order is the data's
        {{4, 11, 17}, {apiOpenGLES3}},                          // other codes skipped
        {{1, 2, 3, 8}, {apiOpenGLES2}},                         // only the first three count
        {{11, 11, 11, 16}, {apiOpenGLES3, apiOpenGLES3, apiOpenGLES3}},
    };
    for (const Case& c : cases)
    {
        settings->m_GraphicsAPIs = c.stored;
        // Reset for each case so that no code from the case before remains. Only the first count
        // entries are compared, so the unused ones keep -1 without affecting the result.
        int codes[3] = {-1, -1, -1};
        const int count = GetRenderingAPIPreferenceList(settings, 3, codes);
        EXPECT_EQ(std::vector<int>(codes, codes + count), c.expected) << ::testing::PrintToString(c.stored);
    }
    int codes[3];
    // An ASSERT, because codes is not initialised here: with any count but 1 the read of codes[0]
    // below could not be relied on.
    ASSERT_EQ(GetRenderingAPIPreferenceList(nullptr, 3, codes), 1);
    EXPECT_EQ(codes[0], apiOpenGLES2);
}

TEST_F(StartupTest, DestroyAllObjectsLeavesNoObjectAndAnEmptyManagerTable)
{
    // Has to come before the manager loop below, which reads the class of each slot from the
    // table's classIDs.
    InitManagerClassIDs();
    // A hierarchy, an object kept across levels, assets and managers.
    auto makeGameObject = [](const char* name, Transform* parent) {
        // The transform is attached before the parent is set and before activation. A parent is
        // passed in as a Transform, so the parent's game object has to be built first.
        Quarn::GameObject* object =
            static_cast<Quarn::GameObject*>(ProduceObject(ClassID::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        object->SetName(name);
        Transform* transform = static_cast<Transform*>(ProduceObject(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault));
        transform->ResetToDefaults();
        object->AttachComponent(*transform);
        if (parent != nullptr)
            transform->SetParent(parent);
        object->Activate();
        return object;
    };
    Quarn::GameObject* root = makeGameObject("root", nullptr);
    makeGameObject("child", root->GetTransformPtr());
    // The flag keeps an object across level loads, but the full destruction must take it as well.
    makeGameObject("kept", nullptr)->SetHideFlags(kHideFlagKeepAcrossLevelLoad);
    ProduceObject(ClassID::TextAsset, 0, kMemBaseObject, kCreateObjectDefault);
    // The casts give the list a single element type, which the range-based loop needs to deduce
    // it.
    for (int slot : {int(kPlayerSettingsSlot), int(kBuildSettingsSlot), int(kTimeManagerSlot)})
    {
        Object* manager = ProduceObject(GetManagerTable().classIDs[slot], 0, kMemBaseObject, kCreateObjectDefault);
        manager->ResetToDefaults();
        SetManagerInTable(slot, manager);
    }
    // Three game objects, their three transforms, one text asset and three managers make at least
    // 10 objects. The check makes sure that the zero expected below is the work of the destruction
    // and not of a scene that was never built.
    ASSERT_GT(GetInstanceIDToObjectMap()->size(), 8u);

    DestroyAllObjects();

    EXPECT_EQ(GetInstanceIDToObjectMap()->size(), 0u);
    // Goes over the whole table, not just the three slots filled above, so a stale pointer in
    // another slot is found too.
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        EXPECT_EQ(GetManagerPtrFromTable(slot), nullptr) << "slot " << slot;
    EXPECT_EQ(GetPlayerSettingsPtr(), nullptr);
}

namespace
{
// A GI client that counts the objects alive when it is cleared.
class CleanupGIClient : public GISceneManagerClient
{
public:
    void Clear() override
    {
        // Counted before the base class clears, so the number is the one at the moment the call
        // arrives.
        objectsAtClear = int(GetInstanceIDToObjectMap()->size());
        GISceneManagerClient::Clear();
    }
    // -1 means not cleared yet. It cannot be mistaken for a real count, since the map size is
    // never negative.
    int objectsAtClear = -1;
};
} // namespace

// If even one object were destroyed before the clients are cleared, the count the client recorded
// would be lower than the one taken before the call. Equal counts therefore prove the order.
TEST_F(StartupTest, CleanUpClearsTheGIClientsBeforeAnySceneObjectIsDestroyed)
{
    CreateGISceneManager();
    CleanupGIClient client;
    // The manager is given the address of a local, so it is destroyed at the end of the test while
    // the client is still in scope.
    GetGISceneManager()->AddClient(&client);
    Quarn::GameObject* object =
        static_cast<Quarn::GameObject*>(ProduceObject(ClassID::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    object->Activate();
    const int before = int(GetInstanceIDToObjectMap()->size());
    ASSERT_GT(before, 0);
    DestroyAllObjects();
    EXPECT_EQ(client.objectsAtClear, before);
    EXPECT_EQ(GetInstanceIDToObjectMap()->size(), 0u);
    DestroyGISceneManager();
}

TEST(RuntimeCleanup, DoesNothingBeforeRuntimeInitialize)
{
    // The test means something only if nothing earlier in this process has started the runtime, so
    // it stops here otherwise.
    ASSERT_FALSE(IsRuntimeStarted());
    RuntimeCleanup();
    EXPECT_FALSE(IsRuntimeStarted());
}

#include "platform/ios/Host.h"
#include "shell/Classes/QuarnAppControllerFrame.h"
#include "tests/support/TempFolder.h"

TEST_F(StartupTest, TerminationStopsTheDisplayLinkAndCancelsAPendingStart)
{
    TempFolder home;
    ios::HostOptions options;
    options.virtualTime = true;
    options.dataHome = home.Path();
    std::string error;
    ios::Host* host = ios::Host::Start(options, &error);
    ASSERT_NE(host, nullptr) << error;
    // The termination's clean-up leaves the player paused, as a process
    // that ends does: the state is put back for the tests after this one.
    const int pauseBefore = GetPlayerPause();
    {
        // The inner block ends the controller, which was built on the host, before the host is
        // shut down.
        QuarnAppController controller(*host);
        // Activation schedules the graphics stage for the next turn; the
        // application terminates before that turn comes.
        controller.DidBecomeActive(host->App());
        EXPECT_TRUE(controller.IsStartScheduled());
        CreateDisplayLink(host->MainRunLoop());
        ios::DisplayLink* link = GetDisplayLink();
        ASSERT_NE(link, nullptr);
        link->SetPaused(true);
        // The link pointer taken above must not be used from here on, as termination is expected
        // to leave no display link.
        controller.WillTerminate(host->App());
        EXPECT_TRUE(controller.IsTerminated());
        EXPECT_EQ(GetDisplayLink(), nullptr);
        // Gives the run loop the turns in which the scheduled start would have come. Without them
        // the check below would pass even if the start were still pending.
        host->MainRunLoop().RunFor(1.0);
        EXPECT_FALSE(controller.IsEngineStarted()) << "no graphics stage after termination";
        EXPECT_EQ(GetDisplayLink(), nullptr);
    }
    StorePlayerPauseState(pauseBefore);
    ios::Host::Shutdown();
}

TEST_F(StartupTest, EngineStartUpCreatesTheRenderManagerAndCleanUpDestroysIt)
{
    // A render manager left by an earlier test would make the check after start-up pass for the
    // wrong reason.
    ASSERT_EQ(GetRenderManagerPtr(), nullptr);
    ASSERT_TRUE(InitializeEngineNoGraphics());
    ASSERT_NE(GetRenderManagerPtr(), nullptr);
    // The shell's window rectangle reaches it.
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 320.0f, 200.0f));
    EXPECT_EQ(GetRenderManager().GetWindowRect().width, 320.0f);
    CleanupEngine();
    EXPECT_EQ(GetRenderManagerPtr(), nullptr);
}

// The graphics stage of start-up runs the class post-initialisers once the
// device exists: the built-in textures are made there and reach the device.
TEST_F(StartupTest, EngineGraphicsStartUpCreatesTheBuiltinTexturesOnTheDevice)
{
    BuiltinTextures::Reset();
    ASSERT_TRUE(InitializeEngineNoGraphics());
    RecordingGfxDevice* device = QuarnNew<RecordingGfxDevice>(kMemGfxDevice);
    // The device has to be current before the graphics stage, which creates textures and hands
    // them to it.
    SetGfxDevice(device);
    ASSERT_TRUE(InitializeEngineGraphics());
    Texture2D* white = BuiltinTextures::GetWhiteTexture();
    ASSERT_NE(white, nullptr);
    EXPECT_STREQ(white->GetName(), "QuarnWhite");
    // Compares the ID the device holds for entry 0 with that of the white texture, so the texture
    // was not only created but also reached the device.
    EXPECT_EQ(device->GetBuiltinTexEnv(0).textureID, white->GetTextureID().GetID());
    EXPECT_NE(BuiltinTextures::GetDefaultTextureIDByDimension(2), TextureID());
    // The clean-up runs while the device is still current. The pointer is then set to null before
    // the device is deleted, so the global never refers to a deleted device. The two resets let
    // the next test go through the graphics stage from the beginning.
    CleanupEngine();
    ResetEngineGraphicsInitialized();
    BuiltinTextures::Reset();
    SetGfxDevice(nullptr);
    device->DeleteDevice();
}

// The engine clean-up releases the lighting code's device buffers (the two
// sky buffers) while the device still exists.
TEST_F(StartupTest, EngineCleanUpReleasesTheSkyBuffers)
{
    BuiltinTextures::Reset();
    ASSERT_TRUE(InitializeEngineNoGraphics());
    RecordingGfxDevice* device = QuarnNew<RecordingGfxDevice>(kMemGfxDevice);
    // Switched on before the graphics stage, so that the buffers made there are in the live count.
    device->recordBuffers = true;
    SetGfxDevice(device);
    ASSERT_TRUE(InitializeEngineGraphics());
    ASSERT_NE(GetSkyboxFaceBuffer(), nullptr);
    ASSERT_NE(GetSkySphereBuffer(), nullptr);
    // Taken after start-up and compared as a difference, so the test does not depend on how many
    // other buffers exist. With 5 live here, 3 must remain after the clean-up.
    const int live = device->vertexBuffersLive;
    CleanupEngine();
    EXPECT_EQ(device->vertexBuffersLive, live - 2);
    EXPECT_EQ(GetSkySphereVertexCount(), 0);
    ResetEngineGraphicsInitialized();
    BuiltinTextures::Reset();
    SetGfxDevice(nullptr);
    device->DeleteDevice();
}

// With graphics settings loaded, the graphics stage warms up their preloaded
// collections before the first frame: a collection listed twice once, a
// reference to nothing skipped.
TEST_F(StartupTest, EngineGraphicsStartUpWarmsThePreloadedShaderVariants)
{
    BuiltinTextures::Reset();
    ASSERT_TRUE(InitializeEngineNoGraphics());
    RecordingGfxDevice* device = QuarnNew<RecordingGfxDevice>(kMemGfxDevice);
    SetGfxDevice(device);
    // Objects of the run; the clean-up destroys them all.
    GraphicsSettings* settings = static_cast<GraphicsSettings*>(
        ProduceObject(ClassID::GraphicsSettings, 0, kMemBaseObject, kCreateObjectDefault));
    ShaderVariantCollection* collection = ShaderVariantCollection::Create();
    // The list holds the collection, an ID that belongs to no object, and the collection again.
    // The missing one stands in the middle, so a warm-up that stopped there would not reach the
    // last entry.
    for (int id : {collection->GetInstanceID(), -424242, collection->GetInstanceID()})
        settings->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(id));
    // The settings have to be in the manager table before the graphics stage, which takes its
    // preloaded collections from them.
    SetManagerInTable(kGraphicsSettingsSlot, settings);
    ASSERT_TRUE(InitializeEngineGraphics());
    EXPECT_TRUE(collection->IsWarmedUp());
    // Saved now because the clean-up destroys the collection. Afterwards the pointer is dangling,
    // and only the ID can be used to ask whether the object is gone.
    const int collectionID = collection->GetInstanceID();
    CleanupEngine();
    EXPECT_EQ(FindObjectInInstanceIDMap(collectionID), nullptr);
    ResetEngineGraphicsInitialized();
    BuiltinTextures::Reset();
    SetGfxDevice(nullptr);
    device->DeleteDevice();
}
