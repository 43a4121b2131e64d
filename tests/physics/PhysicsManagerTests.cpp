// The physics manager and the kit's start-up, the module interface and the
// kit glue, collision filtering and the character-controller call-backs.
#include "tests/scene/SceneGraphTestSupport.h"
#include "core/threads/JobScheduler.h"
#include "core/utility/GlobalCallbacks.h"
#include "core/utility/ModuleInterfaces.h"
#include "physics/Collider.h"
#include "physics/CollisionFiltering.h"
#include "physics/ControllerSupport.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsModule.h"
#include "physics/PhysxGlue.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/MessageHandler.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/ObjectImage.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/TypeTree.h"
#include "serialize/DataFaults.h"
#include "tests/support/FileDataRead.h"
#include "playerservices/ModuleInterfaces.h"
#include <cstring>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

using namespace physx;

namespace
{
// The smallest concrete Collider: its bounds are a fixed box and its two shape hooks do nothing.
// Tests use it for its address, ignore list, trigger flag and enabled state, with no kit shape
// behind it.
class PhysicsTestCollider : public Collider
{
public:
    PhysicsTestCollider() : Collider(kMemBaseObject, kCreateObjectDefault) {}
    AABB GetBounds() const override { return AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)); }
    void CreateShape(Rigidbody*) override {}
    void TransformChanged(int) override {}
};

// Packs filter words the way the shader and the pre-filter read them. Word 0 has the layer in its
// low 8 bits and the extra flags from bit 8 up, so layer 1 with 0x21C gives 0x21C01. Words 1 and 3
// hold the low and high halves of the collider's address; a null collider leaves both zero. The
// shift by 32 needs a 64-bit uintptr_t.
PxFilterData FilterFor(int layer, const Collider* collider, uint32_t word2 = 0, uint32_t extraFlags = 0)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(collider);
    return PxFilterData(uint32_t(layer) | (extraFlags << 8), uint32_t(address), word2, uint32_t(address >> 32));
}

class PhysicsManagerTest : public scenetest::SceneGraphTest
{
protected:
    // Lets a probe component answer the controller hit message. ControllerFilterAndHitReport
    // relies on it: a game object's hits are recorded only once it has a probe.
    void RegisterHandlers() override
    {
        RegisterMessageCallback(scenetest::kProbeClass, kControllerColliderHit, &scenetest::RecordingHandler, 0);
    }
    // Each test starts with the kit running but no manager in the global slot; a test that needs
    // one calls InstallManager.
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        PhysicsManager::InitializePhysics();
    }
    void TearDown() override
    {
        // The slot is emptied before the base class cleans up, so nothing that looks up the global
        // manager during clean-up finds this test's one.
        SetManagerInTable(kPhysicsManagerSlot, nullptr);
        SceneGraphTest::TearDown(); // runs the class clean-ups: CleanupPhysics
        // The failure switch is global to the process. It is put back here so that a test that
        // turned it on does not stop the kit from starting in the next test.
        PxSetFoundationCreationFailsForTesting(false);
    }
    // A manager in the global manager slot.
    PhysicsManager* InstallManager()
    {
        // Only the manager made here goes into the slot. The copies that tests make with Produce
        // alone are read into and inspected, but are never the global manager.
        PhysicsManager* manager = Produce<PhysicsManager>();
        SetManagerInTable(kPhysicsManagerSlot, manager);
        return manager;
    }
    // A null game object gives a collider attached to nothing. That is enough for the filter
    // tests, which pass its address in the filter words.
    PhysicsTestCollider* MakeCollider(Quarn::GameObject* go)
    {
        PhysicsTestCollider* collider =
            new (AllocateWithLabel(sizeof(PhysicsTestCollider), 16, kMemBaseObject, 0, "", __LINE__)) PhysicsTestCollider();
        collider->AssignNewInstanceID();
        Track(collider);
        if (go != nullptr)
            go->AttachComponent(*collider);
        return collider;
    }
    // The manager's stored form with one int or float field replaced.
    template<class T>
    static void Patch(dynamic_array<uint8_t>& image, size_t offset, T value)
    {
        // Copies raw bytes, since a field in the byte buffer has no typed object behind it. The
        // type of the value sets how many bytes change, hence casts such as int32_t(2) in the
        // callers, and there is no bounds check: offset plus size must lie within the image.
        std::memcpy(image.data() + offset, &value, sizeof(T));
    }
    // Byte offsets in the stored form: gravity 0 to 11, default material 12 to 23, bounce
    // threshold 24, sleep threshold 28, contact offset 32, iterations 36, the two bools at 40 and
    // 41, padding up to 44, then the matrix count and its words from 48. A new or resized field
    // before any of these moves them.
    enum { kOffsetContactOffset = 32, kOffsetSolverIterations = 36, kOffsetMatrixCount = 44 };
};

TEST_F(PhysicsManagerTest, InitializePhysicsCreatesTheKitObjectsAndInstallsTheRaycastInterface)
{
    ASSERT_NE(GetPhysicsFoundation(), nullptr);
    PxPhysics* physics = GetDynamicsSDK();
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->getTolerancesScale().length, 1.0f);
    EXPECT_EQ(physics->getTolerancesScale().mass, 1000.0f);
    EXPECT_EQ(physics->getTolerancesScale().speed, 10.0f);
    EXPECT_TRUE(physics->m_Articulations && physics->m_HeightFields && physics->m_Cloth && physics->m_Particles);
    EXPECT_TRUE(PxExtensionsInitialized());
    EXPECT_TRUE(PxVehicleSDKInitialized());
    ASSERT_NE(GetPhysicsCooking(), nullptr);
    const PxCookingParams& params = GetPhysicsCooking()->getParams();
    EXPECT_EQ(params.targetPlatform, PxPlatform::eARM);
    EXPECT_FLOAT_EQ(params.skinWidth, 0.025f);
    EXPECT_FLOAT_EQ(params.areaTestEpsilon, 0.06f);
    EXPECT_FLOAT_EQ(params.meshSizePerformanceTradeOff, 0.55f);
    PxScene* scene = GetDynamicsScene();
    ASSERT_NE(scene, nullptr);
    // An equality and not a bit test: the scene must have the CCD flag and no other.
    EXPECT_EQ(scene->getFlags(), PxU32(PxSceneFlag::eENABLE_CCD));
    EXPECT_NE(GetVehicleBatchQuery(), nullptr);
    ASSERT_NE(GetControllerManager(), nullptr);
    EXPECT_EQ(GetControllerManager()->getScene(), scene);
    // The kit's default material before any manager applies its own.
    ASSERT_NE(GetKitDefaultMaterial(), nullptr);
    // AfterLoadAppliesGravityBounceAndTheDefaultMaterialAndResetKeepsTheTriggerSetting sees 0 here
    // once a manager has applied its own values, so 0.01 shows that the material is still as the
    // kit start-up made it.
    EXPECT_EQ(GetKitDefaultMaterial()->getRestitution(), 0.01f);
    EXPECT_NE(GetIRaycast(), nullptr);
    EXPECT_EQ(scenetest::CountLog("Couldn't load physics"), 0);

    // Clean-up takes everything down, and the kit can start again.
    PhysicsManager::CleanupPhysics();
    EXPECT_EQ(GetPhysicsFoundation(), nullptr);
    EXPECT_EQ(GetDynamicsScene(), nullptr);
    EXPECT_EQ(GetIRaycast(), nullptr);
    PhysicsManager::InitializePhysics();
    EXPECT_NE(GetDynamicsScene(), nullptr);
}

TEST_F(PhysicsManagerTest, WithoutTheFoundationSettingsStillLoadAndSaveButNothingReachesTheKit)
{
    // SetUp has already started the kit, so it must be taken down before a failing start can be
    // provoked.
    PhysicsManager::CleanupPhysics();
    PxSetFoundationCreationFailsForTesting(true);
    scenetest::ClearLog();
    PhysicsManager::InitializePhysics();
    EXPECT_EQ(scenetest::CountLog("Couldn't load physics"), 1);
    EXPECT_EQ(GetDynamicsSDK(), nullptr);
    EXPECT_EQ(GetDynamicsScene(), nullptr);
    // The raycast interface is installed even when the kit fails to start, so callers still get an
    // object to ask.
    EXPECT_NE(GetIRaycast(), nullptr);

    PhysicsManager* manager = InstallManager();
    // The setters must keep their values with no scene to pass them to. The values then go through
    // a write, a read and AfterLoad, none of which may need the kit either.
    manager->SetGravity(Vector3f(0, -3, 0));
    manager->SetSolverIterationCount(12);
    manager->SetDefaultContactOffset(0.5f);
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*manager, image, 0);
    PhysicsManager* copy = Produce<PhysicsManager>();
    ReadObjectFromMemory(*copy, image, 0);
    copy->AfterLoad(0);
    EXPECT_EQ(copy->GetGravity(), Vector3f(0, -3, 0));
    EXPECT_EQ(copy->GetSolverIterationCount(), 12);
    EXPECT_EQ(copy->GetDefaultContactOffset(), 0.5f);
    // Reset needs the kit: the settings stay.
    copy->ResetToDefaults();
    EXPECT_EQ(copy->GetGravity(), Vector3f(0, -3, 0));
    EXPECT_EQ(GetDynamicsScene(), nullptr);
    // With no kit there is nothing to build a scene from, so this call has to leave the scene
    // null.
    PhysicsManager::RecreateSceneIfEmpty();
    EXPECT_EQ(GetDynamicsScene(), nullptr);
}

TEST_F(PhysicsManagerTest, StoredFormDefaultsAndReadClamps)
{
    PhysicsManager* manager = InstallManager();
    TypeTree tree;
    GenerateTypeTreeForObject(*manager, tree, 0);
    // Collects name and type of each top-level field in stored order. Order matters as much as the
    // names, because the plain memory read goes by position and the offsets used in these tests
    // depend on it.
    std::vector<std::string> names;
    for (TypeTreeCursor c = TypeTreeCursor(tree).FirstChild(); c.IsValid(); c = c.Next())
        names.push_back(std::string(c.Name()) + ":" + c.Type());
    const std::vector<std::string> expected = {
        "m_Gravity:Vector3f", "m_DefaultMaterial:PPtr<PhysicMaterial>", "m_BounceThreshold:float",
        "m_SleepThreshold:float", "m_DefaultContactOffset:float", "m_SolverIterationCount:int",
        "m_RaycastsHitTriggers:bool", "m_EnableAdaptiveForce:bool", "m_LayerCollisionMatrix:vector"};
    EXPECT_EQ(names, expected);

    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*manager, image, 0);
    // 48 bytes of fixed fields and matrix count, then 32 words of 4 bytes: 176 in all. This check
    // also guards the hard-coded offsets, which would otherwise patch the wrong field without
    // notice.
    ASSERT_EQ(image.size(), 48u + 32u * 4u);
    uint32_t firstWord = 0;
    std::memcpy(&firstWord, image.data() + 48, 4);
    // By default every bit of layer 0's word is set, so layer 0 collides with all 32 layers.
    EXPECT_EQ(firstWord, 0xFFFFFFFFu);

    // The read clamps to the range 1 to 100: 0 and -7 come out as 1, 500 as 100, and 42 is inside
    // and stays. The same four bytes of the image are overwritten for each row.
    const struct
    {
        int stored;
        int read;
    } iterations[] = {{0, 1}, {500, 100}, {-7, 1}, {42, 42}};
    for (const auto& c : iterations)
    {
        Patch(image, kOffsetSolverIterations, int32_t(c.stored));
        PhysicsManager* copy = Produce<PhysicsManager>();
        ReadObjectFromMemory(*copy, image, 0);
        EXPECT_EQ(copy->GetSolverIterationCount(), c.read) << c.stored;
        Destroy(copy);
    }

    // A stored contact offset of 0 is damage: it reads as the default; the
    // setter refuses one at run time.
    scenetest::ClearLog();
    Patch(image, kOffsetContactOffset, 0.0f);
    PhysicsManager* copy = Produce<PhysicsManager>();
    ReadObjectFromMemory(*copy, image, 0);
    // The message belongs to the setter. The read replaces the zero with 0.01 without logging it,
    // so the count is still 0 here and becomes 1 only after the setter call below.
    EXPECT_EQ(scenetest::CountLog("The default contact offset must be greater than zero"), 0);
    EXPECT_EQ(copy->GetDefaultContactOffset(), 0.01f);
    copy->SetDefaultContactOffset(-1.0f);
    // A refused value leaves the previous one in place; it is not clamped or reset.
    EXPECT_EQ(copy->GetDefaultContactOffset(), 0.01f);
    EXPECT_EQ(scenetest::CountLog("The default contact offset must be greater than zero"), 1);
}

// A data file's physics settings past their bounds (a gravity past any
// scene's, thresholds not numbers or past any scene, a contact offset of
// none, iterations past the solver's) are named with the field and read as
// the defaults (the iterations clamped); values at the bounds are kept.
TEST_F(PhysicsManagerTest, StoredSettingsPastTheirBoundsAreNamed)
{
    PhysicsManager* manager = InstallManager();
    dynamic_array<uint8_t> pristine(kMemTempAlloc);
    WriteObjectToMemory(*manager, pristine, 0);
    // One row per damaged or borderline value. The value is kept as raw bits so that float and
    // integer fields fit one table, and the reader function checks the one field that the row
    // changes.
    struct Case
    {
        size_t offset;
        uint32_t bits;
        const char* field;  // null: kept
        bool (*read)(const PhysicsManager&);
    };
    // Takes the float's bit pattern without converting the number, so a NaN reaches the image as a
    // NaN.
    auto bits = [](float value) {
        uint32_t out;
        std::memcpy(&out, &value, 4);
        return out;
    };
    // The gravity, the default material (12 bytes), the bounce and sleep
    // thresholds, the contact offset, the iterations.
    const size_t kGravityY = 4, kBounce = 24, kSleep = 28;
    // For gravity, contact offset and iterations a row past the bound is followed by a row exactly
    // on it, which shows that the bound itself is still accepted. Iterations differ from the
    // others in that a value too large becomes the maximum, not the default.
    const Case cases[] = {
        {kGravityY, bits(-1e8f), "m_Gravity", [](const PhysicsManager& m) { return m.GetGravity().y == -9.81f; }},
        {kGravityY, bits(-kMaxStoredGravity), nullptr,
         [](const PhysicsManager& m) { return m.GetGravity().y == -kMaxStoredGravity; }},
        {kBounce, bits(-1.0f), "m_BounceThreshold", [](const PhysicsManager& m) { return m.GetBounceThreshold() == 2.0f; }},
        {kSleep, bits(NAN), "m_SleepThreshold", [](const PhysicsManager& m) { return m.GetSleepThreshold() == 0.005f; }},
        {kOffsetContactOffset, bits(1e30f), "m_DefaultContactOffset",
         [](const PhysicsManager& m) { return m.GetDefaultContactOffset() == 0.01f; }},
        {kOffsetContactOffset, bits(kMinStoredContactOffset), nullptr,
         [](const PhysicsManager& m) { return m.GetDefaultContactOffset() == kMinStoredContactOffset; }},
        {kOffsetSolverIterations, uint32_t(INT32_MAX), "m_SolverIterationCount",
         [](const PhysicsManager& m) { return m.GetSolverIterationCount() == kMaxSolverIterations; }},
        {kOffsetSolverIterations, uint32_t(kMaxSolverIterations), nullptr,
         [](const PhysicsManager& m) { return m.GetSolverIterationCount() == kMaxSolverIterations; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.bits));
        // Each row starts from an undamaged image, so that only its own field can be reported.
        dynamic_array<uint8_t> image(pristine);
        std::memcpy(image.data() + c.offset, &c.bits, 4);
        // Faults pile up across reads; clearing them here ties what is found below to this row.
        ResetDataFaults();
        PhysicsManager* copy = Produce<PhysicsManager>();
        // Reads the image as if it came from a file called mainData. That name is what the
        // recorded fault is looked up by below, together with the field.
        testsupport::ReadObjectAsFileData(*copy, image, 0, "mainData");
        EXPECT_TRUE(c.read(*copy));
        Destroy(copy);
        testsupport::ExpectNothingOrTheFieldNamed("mainData", c.field);
    }
    // Leaves no recorded fault behind for the tests that follow.
    ResetDataFaults();
}

TEST_F(PhysicsManagerTest, StoredLayerMatrixIsCompletedToThirtyTwoWords)
{
    PhysicsManager* manager = InstallManager();
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*manager, image, 0);
    // Two stored words, the second clearing layer 5.
    dynamic_array<uint8_t> shortImage(kMemTempAlloc);
    // Keeps the 44 bytes before the matrix, the 4-byte count and two words: 56 bytes. The count
    // still says 32 until the next line makes it match.
    shortImage.assign(image.data(), image.data() + kOffsetMatrixCount + 4 + 8);
    Patch(shortImage, kOffsetMatrixCount, int32_t(2));
    // The count is at 44, word 0 at 48 and word 1 at 52, so this changes layer 1's word to
    // 0xFFFFFFDF.
    Patch(shortImage, kOffsetMatrixCount + 8, uint32_t(~(1u << 5)));
    PhysicsManager* copy = Produce<PhysicsManager>();
    ReadObjectFromMemory(*copy, shortImage, 0);
    EXPECT_EQ(copy->GetLayerCollisionMask(1), ~(1u << 5));
    // Word 31 is not in the short form and comes out with all bits set: a layer the data says
    // nothing about collides with everything.
    EXPECT_EQ(copy->GetLayerCollisionMask(31), 0xFFFFFFFFu);

    // Forty stored words: the first 32 are kept.
    dynamic_array<uint8_t> longImage(kMemTempAlloc);
    longImage.assign(image.data(), image.data() + image.size());
    // A count of 40 needs 48 + 160 = 208 bytes. The image has 176, and the loop below appends the
    // other 32 as eight zero words.
    Patch(longImage, kOffsetMatrixCount, int32_t(40));
    for (int i = 0; i < 8; ++i)
        for (int b = 0; b < 4; ++b)
            longImage.push_back(0);
    // Byte 172 is word 31, the last one that is kept. The 7 marks it, so an off-by-one in the cut
    // would show up as all ones or zero.
    Patch(longImage, kOffsetMatrixCount + 4 + 31 * 4, uint32_t(7));
    ReadObjectFromMemory(*copy, longImage, 0);
    EXPECT_EQ(copy->GetLayerCollisionMask(31), 7u);
    EXPECT_EQ(copy->GetLayerCollisionMask(0), 0xFFFFFFFFu);
}

TEST_F(PhysicsManagerTest, OldBounceFieldNameReadsAsTheBounceThreshold)
{
    PhysicsManager* manager = InstallManager();
    TypeTree tree;
    GenerateTypeTreeForObject(*manager, tree, 0);
    TypeTreeCursor bounce = TypeTreeCursor(tree).FindChild("m_BounceThreshold");
    ASSERT_TRUE(bounce.IsValid());
    // Renames the field in the type tree only. The bytes stay as they are, and the tree now
    // describes them under the old spelling, without the first h of Threshold.
    tree.SetFieldName(bounce.GetIndex(), "m_BounceTreshold");
    // A stored form with bounce threshold 4.5.
    PhysicsManager* source = Produce<PhysicsManager>();
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*source, image, 0);
    // 4.5 differs from the default of 2, so finding it in the object proves that the old name was
    // matched and not just skipped.
    Patch(image, 24, 4.5f);
    PhysicsManager* old = Produce<PhysicsManager>();
    MemoryCacheReader reader(image);
    SafeReadVisitor transfer;
    transfer.Init(TypeTreeCursor(tree), 0, int64_t(image.size()), 0, kMemTempAlloc);
    // The visitor takes positions from the tree and bytes from this reader, so both must be set up
    // over the same image before the transfer starts.
    transfer.GetCachedReader().Init(&reader, 0, image.size());
    // Called directly because this read needs the type tree, which ReadObjectFromMemory is not
    // given.
    old->VirtualTransferSafeRead(transfer);
    EXPECT_EQ(old->GetBounceThreshold(), 4.5f);
    EXPECT_EQ(old->GetSolverIterationCount(), 6) << "the fields after it still line up";
}

TEST_F(PhysicsManagerTest, AfterLoadAppliesGravityBounceAndTheDefaultMaterialAndResetKeepsTheTriggerSetting)
{
    PhysicsManager* manager = InstallManager();
    // The manager receives the scene's simulation events as soon as it is installed, before any
    // AfterLoad.
    EXPECT_EQ(GetDynamicsScene()->getSimulationEventCallback(), manager);
    manager->SetGravity(Vector3f(1, -2, 3));
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*manager, image, 0);
    Patch(image, 24, 3.5f);
    ReadObjectFromMemory(*manager, image, 0);
    // Wipes the scene's gravity, so that the value found after AfterLoad must have been put there
    // by AfterLoad and not by the earlier setter call.
    GetDynamicsScene()->setGravity(PxVec3(0, 0, 0));
    manager->AfterLoad(0);
    const PxVec3 gravity = GetDynamicsScene()->getGravity();
    EXPECT_EQ(Vector3f(gravity.x, gravity.y, gravity.z), Vector3f(1, -2, 3));
    EXPECT_EQ(GetDynamicsScene()->getBounceThresholdVelocity(), 3.5f);
    PxMaterial* material = GetKitDefaultMaterial();
    EXPECT_EQ(material->getDynamicFriction(), 0.6f);
    EXPECT_EQ(material->getStaticFriction(), 0.6f);
    EXPECT_EQ(material->getRestitution(), 0.0f);

    // Reset: the kit-side settings go back, the trigger setting stays.
    std::memcpy(image.data() + 40, "\0", 1); // m_RaycastsHitTriggers false
    // Clears layer 0's whole word, at byte 48, so that the reset has something to restore there.
    Patch(image, kOffsetMatrixCount + 4, uint32_t(0));
    ReadObjectFromMemory(*manager, image, 0);
    ASSERT_FALSE(manager->GetRaycastsHitTriggers());
    // By now gravity is (1, -2, 3), the bounce threshold 3.5, the iterations 20 and layer 0's mask
    // 0. None of these is a default, so each check after the reset would fail if its field were
    // left alone.
    manager->SetSolverIterationCount(20);
    manager->ResetToDefaults();
    EXPECT_FALSE(manager->GetRaycastsHitTriggers());
    EXPECT_EQ(manager->GetGravity(), Vector3f(0, -9.81f, 0));
    EXPECT_EQ(manager->GetBounceThreshold(), 2.0f);
    EXPECT_EQ(manager->GetSolverIterationCount(), 6);
    EXPECT_EQ(manager->GetLayerCollisionMask(0), 0xFFFFFFFFu);

    // Deleting the manager unlinks it from the scene.
    SetManagerInTable(kPhysicsManagerSlot, nullptr);
    Destroy(manager);
    EXPECT_EQ(GetDynamicsScene()->getSimulationEventCallback(), nullptr);
}

TEST_F(PhysicsManagerTest, SceneIsRecreatedAfterAnUnloadOnlyWhenNoActorIsLeft)
{
    PhysicsManager* manager = InstallManager();
    manager->SetGravity(Vector3f(0, -4, 0));
    // A callback with no behaviour, used only for its address: as long as the scene still reports
    // it, the scene was not rebuilt or set up again.
    struct Other : PxSimulationEventCallback
    {
        void onConstraintBreak(PxConstraintInfo*, PxU32) override {}
        void onWake(PxActor**, PxU32) override {}
        void onSleep(PxActor**, PxU32) override {}
        void onContact(const PxContactPairHeader&, const PxContactPair*, PxU32) override {}
        void onTrigger(PxTriggerPair*, PxU32) override {}
    } other;

    // An actor is left: nothing changes.
    PxRigidStatic* actor = GetDynamicsSDK()->createRigidStatic(PxTransform());
    actor->createShape(PxBoxGeometry(1, 1, 1), *GetKitDefaultMaterial());
    GetDynamicsScene()->addActor(*actor);
    GetDynamicsScene()->setSimulationEventCallback(&other);
    // Neither this gravity nor the callback above comes from the manager, so a rebuild would
    // replace both. Finding them unchanged after the event shows that one static actor is enough
    // to keep the scene.
    GetDynamicsScene()->setGravity(PxVec3(0, 7, 0));
    GlobalCallbacks::Get().didUnloadUnusedAssets.Invoke();
    EXPECT_EQ(GetDynamicsScene()->getSimulationEventCallback(), &other);
    EXPECT_EQ(GetDynamicsScene()->getGravity().y, 7.0f);
    EXPECT_EQ(GetDynamicsScene()->getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC), 1u);

    // None left: a new scene with the manager's settings, the controller
    // manager made again on it.
    actor->release();
    // The default material belongs to the kit and not to the scene. Changing it here shows that a
    // rebuild applies the manager's material values again, which brings the restitution back to 0.
    GetKitDefaultMaterial()->setRestitution(0.5f);
    GlobalCallbacks::Get().didUnloadUnusedAssets.Invoke();
    ASSERT_NE(GetDynamicsScene(), nullptr);
    EXPECT_EQ(GetDynamicsScene()->getSimulationEventCallback(), manager);
    EXPECT_EQ(GetDynamicsScene()->getGravity().y, -4.0f);
    EXPECT_EQ(GetDynamicsScene()->getBounceThresholdVelocity(), 2.0f);
    EXPECT_EQ(GetKitDefaultMaterial()->getRestitution(), 0.0f);
    EXPECT_EQ(GetControllerManager()->getScene(), GetDynamicsScene());
}

// ---------------------------------------------------------------------------

TEST_F(PhysicsManagerTest, LayerMatrixAndIgnoreListsDecideWhichPairsCollide)
{
    PhysicsManager* manager = InstallManager();
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b)
            ASSERT_FALSE(IgnoresLayerCollision(a, b));
    // Changes row 3 only. IgnoresLayerCollision(a, b) looks at bit b of row a, so 3 ignores 5
    // while 5 still collides with 3; a caller who wants both ways must set both rows.
    manager->SetLayerCollisionMask(3, ~(1u << 5));
    EXPECT_TRUE(IgnoresLayerCollision(3, 5));
    EXPECT_FALSE(IgnoresLayerCollision(5, 3));
    scenetest::ClearLog();
    // A layer outside 0 to 31 is logged and answered with false, meaning that the pair is not
    // ignored.
    EXPECT_FALSE(IgnoresLayerCollision(32, 0));
    EXPECT_FALSE(IgnoresLayerCollision(0, -1));
    EXPECT_EQ(scenetest::CountLog("layer numbers must be between 0 and 31"), 2);

    PhysicsTestCollider* first = MakeCollider(nullptr);
    PhysicsTestCollider* second = MakeCollider(nullptr);
    // The ignore list belongs to the collider it is set on and works one way: first against second
    // is ignored, second against first is not. A null collider matches no list.
    first->SetIgnoring(second, true);
    EXPECT_TRUE(IsPairIgnored(FilterFor(0, first), FilterFor(0, second)));
    EXPECT_FALSE(IsPairIgnored(FilterFor(0, second), FilterFor(0, first)));
    EXPECT_FALSE(IsPairIgnored(FilterFor(0, first), FilterFor(0, nullptr)));
    first->SetIgnoring(second, false);
    EXPECT_FALSE(IsPairIgnored(FilterFor(0, first), FilterFor(0, second)));

    // The shader, as a table.
    first->SetIgnoring(second, true);
    const PxFilterObjectAttributes solid = PxFilterObjectType::eRIGID_DYNAMIC;
    const PxFilterObjectAttributes trigger = PxU32(PxFilterObjectType::eRIGID_STATIC) | PxU32(PxFilterObjectFlag::eTRIGGER);
    // Solid pairs start from 0x401 and pairs with a trigger from 0x14; the extra flags of both
    // sides are then or-ed in, so 0x21C and 0x214 on a solid pair give 0x61D. In the word-2 rows
    // the low bits of one side are matched with the other side's bits from 2 up: 4 against 1 turns
    // 0x401 into 0xC01. Suppressed pairs must leave the flags at 0.
    const struct
    {
        const char* name;
        PxFilterObjectAttributes attributes0, attributes1;
        PxFilterData data0, data1;
        PxFilterFlags result;
        PxPairFlags flags;
    } cases[] = {
        {"solid pair", solid, solid, FilterFor(1, nullptr), FilterFor(2, nullptr), 0, 0x401},
        {"solid pair with owner flags", solid, solid, FilterFor(1, nullptr, 0, 0x21C), FilterFor(2, nullptr, 0, 0x214), 0,
         0x401 | 0x21C},
        {"two triggers", trigger, trigger, FilterFor(1, nullptr, 0, 0x214), FilterFor(2, nullptr), 0, 0x14 | 0x214},
        {"trigger and solid", trigger, solid, FilterFor(1, nullptr), FilterFor(2, nullptr, 0, 0x21C), 0, 0x14 | 0x21C},
        {"word-2 test", solid, solid, FilterFor(1, nullptr, 0x1 << 2), FilterFor(2, nullptr, 0x1), 0, 0x401 | 0x801},
        {"word-2 test other way", solid, solid, FilterFor(1, nullptr, 0x2), FilterFor(2, nullptr, 0x2 << 2), 0, 0xC01},
        {"word-2 test outside the mask", solid, solid, FilterFor(1, nullptr, 0x8), FilterFor(2, nullptr, 0x8 << 2), 0,
         0x401},
        {"bit 4 of word 2 on A", solid, solid, FilterFor(1, nullptr, 16), FilterFor(2, nullptr), PxFilterFlag::eSUPPRESS, 0},
        {"bit 4 of word 2 on B", trigger, solid, FilterFor(1, nullptr), FilterFor(2, nullptr, 16), PxFilterFlag::eSUPPRESS, 0},
        {"layers ignore", solid, solid, FilterFor(3, nullptr), FilterFor(5, nullptr), PxFilterFlag::eSUPPRESS, 0},
        {"layers the other way", solid, solid, FilterFor(5, nullptr), FilterFor(3, nullptr), 0, 0x401},
        {"colliders ignore each other", solid, solid, FilterFor(1, first), FilterFor(2, second), PxFilterFlag::eSUPPRESS, 0},
    };
    for (const auto& c : cases)
    {
        // Starts at 0 for every row, so flags left over from the row before cannot hide a missing
        // write.
        PxPairFlags flags = 0;
        EXPECT_EQ(SimulationFilterShader(c.attributes0, c.data0, c.attributes1, c.data1, flags, nullptr, 0), c.result) << c.name;
        EXPECT_EQ(flags, c.flags) << c.name;
    }

    // The vehicle pre-filter's rules.
    PhysicsTestCollider* triggerCollider = MakeCollider(nullptr);
    triggerCollider->SetIsTrigger(true);
    PhysicsTestCollider* wheel = MakeCollider(nullptr);
    PhysicsTestCollider* ground = MakeCollider(nullptr);
    // The vehicle's number is in the upper 16 bits of word 2. Equal numbers mean the wheel has met
    // its own vehicle. Zero on both sides does not count as equal, or the plain ground row, where
    // word 2 is 0 on both, would not block.
    const PxU32 vehicle2 = 2u << 16;
    const struct
    {
        const char* name;
        PxFilterData query, shape;
        PxQueryHitType::Enum hit;
    } vehicleCases[] = {
        {"own shape", FilterFor(0, wheel, vehicle2), FilterFor(0, ground, vehicle2), PxQueryHitType::eNONE},
        {"another vehicle", FilterFor(0, wheel, vehicle2), FilterFor(0, ground, 3u << 16), PxQueryHitType::eBLOCK},
        {"query without collider", FilterFor(0, nullptr), FilterFor(0, ground), PxQueryHitType::eNONE},
        {"enabled trigger", FilterFor(0, wheel), FilterFor(0, triggerCollider), PxQueryHitType::eNONE},
        {"layers ignore", FilterFor(3, wheel), FilterFor(5, ground), PxQueryHitType::eNONE},
        {"ignore list", FilterFor(0, first), FilterFor(0, second), PxQueryHitType::eNONE},
        {"plain ground", FilterFor(0, wheel), FilterFor(0, ground), PxQueryHitType::eBLOCK},
    };
    for (const auto& c : vehicleCases)
    {
        PxHitFlags flags = 0;
        EXPECT_EQ(VehicleRaycastPreFilter(c.query, c.shape, nullptr, 0, flags), c.hit) << c.name;
    }
    // A trigger is passed over only while it is enabled. Once disabled, the same collider blocks
    // the wheel's ray like plain ground.
    triggerCollider->SetEnabled(false);
    PxHitFlags flags = 0;
    EXPECT_EQ(VehicleRaycastPreFilter(FilterFor(0, wheel), FilterFor(0, triggerCollider), nullptr, 0, flags),
              PxQueryHitType::eBLOCK);
}

TEST_F(PhysicsManagerTest, SimulatedPairsFollowTheLayerMatrix)
{
    PhysicsManager* manager = InstallManager();
    manager->SetLayerCollisionMask(3, ~(1u << 5));
    // Both rows are cleared because the shader looks up the first object's row only, and the test
    // does not control which of the two the kit passes first.
    manager->SetLayerCollisionMask(5, ~(1u << 3));
    PxPhysics& physics = *GetDynamicsSDK();
    PxScene& scene = *GetDynamicsScene();
    PxMaterial& material = *GetKitDefaultMaterial();
    PxRigidStatic* floor = physics.createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0)));
    // The floor's top is at y = 0, since its centre is at -0.5 and its half height is 0.5. Word 0
    // alone is the layer; with the other words zero, neither an ignore list nor the word-2 rules
    // take part.
    floor->createShape(PxBoxGeometry(5, 0.5f, 5), material)->setSimulationFilterData(PxFilterData(3, 0, 0, 0));
    scene.addActor(*floor);
    PxRigidDynamic* passes = physics.createRigidDynamic(PxTransform(PxVec3(-2, 0.5f, 0)));
    passes->createShape(PxSphereGeometry(0.5f), material)->setSimulationFilterData(PxFilterData(5, 0, 0, 0));
    scene.addActor(*passes);
    PxRigidDynamic* rests = physics.createRigidDynamic(PxTransform(PxVec3(2, 0.5f, 0)));
    rests->createShape(PxSphereGeometry(0.5f), material)->setSimulationFilterData(PxFilterData(4, 0, 0, 0));
    scene.addActor(*rests);
    // Sixty steps make one second, in which a free body falls about 4.9 units. The sphere on layer
    // 5 therefore ends well below -1, while the one on layer 4 started in contact with the floor
    // and stays near 0.5.
    for (int i = 0; i < 60; ++i)
        SimulateAndWait(scene, GetSceneStepCompletionTask(), 1.0f / 60);
    EXPECT_LT(passes->getGlobalPose().p.y, -1.0f);
    EXPECT_NEAR(rests->getGlobalPose().p.y, 0.5f, 0.05f);
}

// ---------------------------------------------------------------------------

TEST_F(PhysicsManagerTest, ErrorStreamDropsWarningsLogsInfoOnceAndErrorsWithTheKitFileAndLine)
{
    ErrorStream stream;
    auto messages = [] {
        std::vector<std::string> out;
        for (const scenetest::LogEntry& entry : scenetest::TakeLog())
            out.push_back(entry.message + ((entry.mode & LogModeError) ? " [error]" : " [log]"));
        return out;
    };
    scenetest::ClearLog();
    // Info messages are logged once per text, and that memory outlives a test. It is cleared so
    // that an earlier hello cannot swallow this one.
    ClearLogOutputOnceSet();
    stream.reportError(PxErrorCode::eDEBUG_WARNING, "debug warning", "kit.cpp", 1);
    stream.reportError(PxErrorCode::ePERF_WARNING, "slow", "kit.cpp", 2);
    stream.reportError(PxErrorCode::eDEBUG_INFO, "hello", "kit.cpp", 3);
    stream.reportError(PxErrorCode::eDEBUG_INFO, "hello", "kit.cpp", 3);
    const PxErrorCode::Enum errors[] = {PxErrorCode::eINVALID_PARAMETER, PxErrorCode::eINVALID_OPERATION,
                                        PxErrorCode::eOUT_OF_MEMORY, PxErrorCode::eINTERNAL_ERROR, PxErrorCode::eABORT};
    // The code values are single bits, from 4 for an invalid parameter to 64 for an abort, which
    // is where the numbers in the expected messages come from. Each error gives its own line, and
    // the two warnings above give none.
    for (PxErrorCode::Enum code : errors)
        stream.reportError(code, ("code " + std::to_string(int(code))).c_str(), "kit.cpp", 40);
    EXPECT_EQ(messages(), (std::vector<std::string>{"hello [log]", "code 4 [error]", "code 8 [error]", "code 16 [error]",
                                                    "code 32 [error]", "code 64 [error]"}));
}

TEST_F(PhysicsManagerTest, NovodexAllocatorGivesAlignedPhysicsMemory)
{
    NovodexAllocator allocator;
    // The kit requires 16-byte alignment for every block. The size of 24 is not a multiple of 16,
    // so the alignment cannot simply follow from the size asked for.
    void* block = allocator.allocate(24, "test", __FILE__, __LINE__);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    allocator.deallocate(block);
    allocator.deallocate(nullptr);
}

TEST_F(PhysicsManagerTest, StepRunsOnJobWorkersOrOnTheMainThreadWithoutThem)
{
    // A kit task that notes its thread, with the scene's dispatcher.
    struct NoteThread : PxLightCpuTask
    {
        std::thread::id* where = nullptr;
        void run() override { *where = std::this_thread::get_id(); }
        const char* getName() const override { return "note"; }
    };
    PhysxJobDispatcher dispatcher;
    PxTaskManager manager;
    manager.m_Dispatcher = &dispatcher;
    // The same hand-off is run without a scheduler and then with two workers. Only the thread that
    // runs the task may differ.
    for (int workers : {0, 2})
    {
        if (workers > 0)
            CreateJobScheduler(workers);
        EXPECT_EQ(dispatcher.getWorkerCount(), PxU32(GetJobWorkerCount()));
        std::thread::id where;
        CompletionTask completion;
        completion.Prepare(manager);
        NoteThread task;
        task.where = &where;
        task.setContinuation(manager, &completion);
        // Gives up the reference that Prepare left on the completion. This must come after
        // setContinuation, which makes the task hold its own reference; otherwise the count would
        // reach zero and the completion could report done before the task has run.
        completion.removeReference();
        task.removeReference(); // submitted as a job
        // Without workers the main thread runs the job; with them it only
        // waits (bounded) so that a worker must take it.
        for (int polls = 0; !completion.IsDone() && polls < 5000; ++polls)
        {
            if (workers == 0)
                ExecuteOneJobOrGroup();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(completion.IsDone()) << workers;
        // The task writes its thread id before it lets go of the completion, so the id may be read
        // once IsDone has returned true.
        if (workers == 0)
            EXPECT_EQ(where, std::this_thread::get_id());
        else
            EXPECT_NE(where, std::this_thread::get_id());
        if (workers > 0)
            DestroyJobScheduler();
    }

    // A whole scene step the same way, on the main thread and then on
    // workers, step after step with the same completion task: a worker is
    // done with the task once it reports done, so the next step may prepare
    // it at once (the thread sanitizer reports it when it is not).
    PxRigidDynamic* ball = GetDynamicsSDK()->createRigidDynamic(PxTransform(PxVec3(0, 10, 0)));
    ball->createShape(PxSphereGeometry(0.5f), *GetKitDefaultMaterial());
    GetDynamicsScene()->addActor(*ball);
    SimulateAndWait(*GetDynamicsScene(), GetSceneStepCompletionTask(), 0.1f);
    EXPECT_LT(ball->getGlobalPose().p.y, 10.0f);
    EXPECT_TRUE(GetSceneStepCompletionTask().IsDone());
    CreateJobScheduler(2);
    const float before = ball->getGlobalPose().p.y;
    // One hundred steps of 1/600 second make about a sixth of a second of falling, enough for the
    // ball to be clearly lower than before.
    for (int step = 0; step < 100; ++step)
        SimulateAndWait(*GetDynamicsScene(), GetSceneStepCompletionTask(), 1.0f / 600);
    EXPECT_LT(ball->getGlobalPose().p.y, before);
    EXPECT_TRUE(GetSceneStepCompletionTask().IsDone());
    DestroyJobScheduler();
}

// Slot order of the virtual table (Itanium ABI: a pointer to a virtual member
// holds 1 + its byte offset in the table; the destructor pair takes slots 0, 1).
template<class F>
size_t SlotOf(F member)
{
    struct Raw
    {
        uintptr_t pointer;
        ptrdiff_t adjust;
    } raw;
    static_assert(sizeof(F) == sizeof(Raw));
    std::memcpy(&raw, &member, sizeof(raw));
    // For the third slot on a 64-bit platform the pointer is 1 + 2 * 8 = 17, and (17 - 1) / 8
    // gives 2. A non-virtual member holds a code address here, and the result means nothing.
    return (raw.pointer - 1) / sizeof(void*);
}

TEST_F(PhysicsManagerTest, PhysicsModuleSlotsAndBehaviour)
{
    // Listed in the order the table must have. Entry i has to be in slot i + 2, after the
    // destructor pair, so a method added or moved in the middle of IPhysics makes every later
    // entry fail.
    const size_t slots[] = {
        SlotOf(&IPhysics::SetRigidbodyState),      SlotOf(&IPhysics::GetRigidbodyState),
        SlotOf(&IPhysics::GetVelocity),            SlotOf(&IPhysics::GetGravity),
        SlotOf(&IPhysics::SetCapsuleHeight),       SlotOf(&IPhysics::MakeCollisionArgument),
        SlotOf(&IPhysics::GetColliderReference),   SlotOf(&IPhysics::GetMeshColliderMesh),
        SlotOf(&IPhysics::CreateCollisionMesh),    SlotOf(&IPhysics::CookCollisionMesh),
        SlotOf(&IPhysics::UpdateCloth),            SlotOf(&IPhysics::ReleaseKitObject),
        SlotOf(&IPhysics::CreateHeightField),      SlotOf(&IPhysics::ReleaseKitObjectSecond),
        SlotOf(&IPhysics::ReleaseKitObjectThird),  SlotOf(&IPhysics::CreateMeshFromMemory),
        SlotOf(&IPhysics::FreeMemory)};
    for (size_t i = 0; i < sizeof(slots) / sizeof(slots[0]); ++i)
        EXPECT_EQ(slots[i], i + 2) << i;

    // The module's registration installs it at start-up and removes it at clean-up.
    ModuleCallbackTable saved = GetModuleCallbackTable();
    GetModuleCallbackTable() = ModuleCallbackTable();
    RegisterModule_Physics();
    // Registering only records the callbacks; the interface appears when the start-up group runs.
    ASSERT_EQ(GetIPhysics(), nullptr);
    RunModuleCallbackGroup(kModuleStartupGroup);
    IPhysics* physics = GetIPhysics();
    ASSERT_NE(physics, nullptr);

    // With no manager in the slot the module answers with the default gravity; once one is
    // installed it answers with that manager's value.
    EXPECT_EQ(physics->GetGravity(), Vector3f(0, -9.81f, 0));
    PhysicsManager* manager = InstallManager();
    manager->SetGravity(Vector3f(0, -1, 2));
    EXPECT_EQ(physics->GetGravity(), Vector3f(0, -1, 2));
    // The kit objects of this interface: none can exist, releasing is safe.
    physics->ReleaseKitObject(nullptr);
    physics->ReleaseKitObjectSecond(nullptr);
    physics->ReleaseKitObjectThird(nullptr);
    EXPECT_EQ(physics->CreateMeshFromMemory(true, "x", 1), nullptr);
    EXPECT_EQ(physics->CreateHeightField(nullptr), nullptr);
    physics->FreeMemory(nullptr);
    // The block comes from the physics memory label, the kind of block this interface is expected
    // to free. Null is accepted as well.
    physics->FreeMemory(QUARN_MALLOC(kMemPhysics, 32));

    RunModuleCallbackGroup(kModuleCleanupGroup);
    EXPECT_EQ(GetIPhysics(), nullptr);
    GetModuleCallbackTable() = saved;
}

// ---------------------------------------------------------------------------

TEST_F(PhysicsManagerTest, ControllerFilterAndHitReport)
{
    PhysicsManager* manager = InstallManager();
    PxControllerManager* controllers = GetControllerManager();
    Quarn::GameObject* goA = MakeGameObject("a");
    Quarn::GameObject* goB = MakeGameObject("b");
    goA->SetLayer(3);
    goB->SetLayer(5);
    PhysicsTestCollider* colliderA = MakeCollider(goA);
    PhysicsTestCollider* colliderB = MakeCollider(goB);
    PxCapsuleControllerDesc desc;
    desc.material = GetKitDefaultMaterial();
    desc.reportCallback = &GetControllerHitReport();
    // Each controller carries its collider as user data. The description is reused for the second
    // controller, so the user data and position must be changed before that call.
    desc.userData = colliderA;
    PxController* a = controllers->createController(desc);
    desc.userData = colliderB;
    desc.position = PxExtendedVec3(3, 0, 0);
    PxController* b = controllers->createController(desc);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Writes the query filter words onto the controller's shape by hand, as the controller
    // description was given no layer. One slot is enough for getShapes, because only the first
    // shape is wanted.
    auto setQueryData = [](PxController* c, PxFilterData data) {
        PxShape* shape = nullptr;
        c->getActor()->getShapes(&shape, 1);
        shape->setQueryFilterData(data);
    };
    setQueryData(a, FilterFor(3, colliderA));
    setQueryData(b, FilterFor(5, colliderB));

    ControllerFilterCallback& filter = GetControllerFilterCallback();
    EXPECT_TRUE(filter.filter(*a, *b));
    manager->SetLayerCollisionMask(3, ~(1u << 5));
    EXPECT_FALSE(filter.filter(*a, *b)) << "A's layer ignores B's";
    EXPECT_TRUE(filter.filter(*b, *a)) << "only word A is read for the layers of the game objects";
    manager->SetLayerCollisionMask(3, 0xFFFFFFFFu);
    // Layer 3's mask was restored just above, so only the ignore list can reject the pair now.
    colliderA->SetIgnoring(colliderB, true);
    EXPECT_FALSE(filter.filter(*a, *b));

    // Hits: only a controller whose game object handles the message records.
    ControllerHitReport& report = GetControllerHitReport();
    // The report is one global object, so records left by earlier use would upset the counts
    // below.
    report.GetHits().clear();
    PxControllersHit hit;
    hit.controller = a;
    hit.other = b;
    hit.worldPos = PxExtendedVec3(1, 2, 3);
    hit.worldNormal = PxVec3(0, 1, 0);
    hit.dir = PxVec3(1, 0, 0);
    hit.length = 0.25f;
    report.onControllerHit(hit);
    EXPECT_TRUE(report.GetHits().empty());
    // The same hit is sent twice. Without a probe on the game object nothing handles the message
    // and no record is made; with one the hit is recorded.
    AddProbe(goA, "receiver");
    report.onControllerHit(hit);
    ASSERT_EQ(report.GetHits().size(), 1u);
    const ControllerHitRecord& record = report.GetHits()[0];
    EXPECT_EQ(record.otherCollider, colliderB);
    EXPECT_EQ(record.point, Vector3f(1, 2, 3));
    EXPECT_EQ(record.normal, Vector3f(0, 1, 0));
    EXPECT_EQ(record.moveDirection, Vector3f(1, 0, 0));
    EXPECT_EQ(record.moveLength, 0.25f);
    // A shape hit names no second controller, so the other collider has to be found from the
    // shape. b's shape is used because it leads to a collider the test knows.
    PxControllerShapeHit shapeHit;
    shapeHit.controller = a;
    PxShape* shapeB = nullptr;
    b->getActor()->getShapes(&shapeB, 1);
    shapeHit.shape = shapeB;
    report.onShapeHit(shapeHit);
    // A hit on an obstacle adds no record; the size below stays at 2, one for the controller hit
    // and one for the shape hit.
    report.onObstacleHit(PxControllerObstacleHit());
    ASSERT_EQ(report.GetHits().size(), 2u);
    EXPECT_EQ(report.GetHits()[1].otherCollider, colliderB);
    // The records hold plain collider pointers, so they are dropped before the test's colliders go
    // away.
    report.GetHits().clear();

    // A new scene brings a new controller manager on it.
    PhysicsManager::DestroyPhysicsScene();
    PhysicsManager::CreatePhysicsScene(false);
    ASSERT_NE(GetControllerManager(), nullptr);
    EXPECT_EQ(GetControllerManager()->getScene(), GetDynamicsScene());
    EXPECT_EQ(GetControllerManager()->getNbControllers(), 0u);
}
} // namespace
