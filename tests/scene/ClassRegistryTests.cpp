/*
 * Checks the class registry and what is built on it: lookup by ID and name, base chains,
 * production of objects, collection of live objects by class, and the per-class hooks. The
 * registry is shared by the whole process and starts out filled, so most tests only read it. The
 * tests that need it empty run the class cleanups, then clean up the registry, and then initialise
 * it again. Expected instance IDs assume that the test starts with an empty ID map.
 */
#include "SceneTestSupport.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/MemoryManager.h"
#include "render/mesh/MeshRenderer.h"
#include "scene/MessageHandler.h"
#include "scene/ObjectRegistry.h"
#include "scene/RectTransform.h"
#include "scene/Transform.h"
#include "shell/player/RegisterAllClasses.h"
#include <algorithm>
#include <set>

using namespace scenetest;

// Declared at global scope because inside the unnamed namespace below it would name a different
// function.
void RegisterClassInfo_Transform();

namespace
{
class ClassRegistryTest : public SceneTest
{
};

// Walks the IDs from 0 up to, but not including, the bound, so the result is in ascending order.
// Classes registered under a negative ID or beyond the bound do not appear.
std::vector<int> RegisteredClassIDs()
{
    std::vector<int> ids;
    for (int id = 0; id < kLargestRegisteredClassIDBound; ++id)
    {
        if (LookupClassInfo(id) != nullptr)
            ids.push_back(id);
    }
    return ids;
}

TEST_F(ClassRegistryTest, LooksClassesUpByNameAndID)
{
    EXPECT_EQ(ClassIDOfName("Transform"), 4);
    EXPECT_EQ(ClassIDOfName("RectTransform"), 224);
    EXPECT_EQ(ClassIDOfName("Object"), 0);
    EXPECT_EQ(ClassIDOfName("NavMeshAreas"), -1);
    // Names are case-sensitive, and an unknown name gives -1.
    EXPECT_EQ(ClassIDOfName("transform"), -1);

    // An unknown ID gives an empty string, not a null pointer, so the result can be printed
    // without a check.
    EXPECT_STREQ(ClassNameOfID(7), "");
    EXPECT_STREQ(ClassNameOfID(-1), "");
    EXPECT_STREQ(ClassNameOfID(302), "CloudServiceHandlerBehaviour");
    EXPECT_STREQ(ClassNameOfID(1), "GameObject");

    EXPECT_EQ(BaseClassIDOf(224), 4);
    EXPECT_EQ(BaseClassIDOf(89), 28);
    // The result 0 has three sources here: class 18 really has Object as its base, Object has
    // none, and 7 is unknown. A 0 alone therefore does not prove that a class is registered.
    EXPECT_EQ(BaseClassIDOf(18), 0);
    EXPECT_EQ(BaseClassIDOf(0), 0);  // no registered base
    EXPECT_EQ(BaseClassIDOf(7), 0);  // not registered

    const ClassRecord* transform = LookupClassInfo(4);
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->size, int(sizeof(Transform)));
    EXPECT_EQ(transform->base, LookupClassInfo(2));
    EXPECT_FALSE(transform->isAbstract);
    EXPECT_EQ(LookupClassInfo(0)->base, nullptr);
    EXPECT_EQ(LookupClassInfo(0)->factory, nullptr);
}

TEST_F(ClassRegistryTest, HoldsObjectAndTheSeventySixClassesWithTheirBases)
{
    const std::vector<int> ids = RegisteredClassIDs();
    EXPECT_EQ(ids.size(), 77u);
    EXPECT_EQ(ids.back(), 302);

    std::set<int> abstractClasses;
    for (int id : ids)
    {
        const ClassRecord* record = LookupClassInfo(id);
        // Going from ID to name and back also shows that no two classes share a name, since one of
        // them would come back with the wrong ID.
        EXPECT_EQ(ClassIDOfName(record->className), id);
        EXPECT_TRUE(IsClassIDRegistered(id));
        if (record->isAbstract)
            abstractClasses.insert(id);
        // Every chain of bases ends at Object.
        const ClassRecord* root = record;
        while (root->base != nullptr)
            root = root->base;
        EXPECT_EQ(root->classID, 0) << record->className;
    }
    EXPECT_EQ(abstractClasses, (std::set<int>{0, 3, 6, 8, 9, 25, 27, 56, 88, 130, 133, 180, 207}));
    EXPECT_FALSE(IsClassIDRegistered(7));
    EXPECT_FALSE(IsClassIDRegistered(303));
}

TEST_F(ClassRegistryTest, RegisteringAClassRegistersItsMissingBasesFirst)
{
    // Empties the registry: the class hooks run first, then the records are dropped, and the new
    // registry starts with none.
    RunClassCleanups();
    CleanupObjectRegistry();
    InitializeObjectRegistry();
    EXPECT_TRUE(RegisteredClassIDs().empty());

    RegisterClassInfo_Transform();
    // Registering only class 4 brings in its chain of bases: 4, 2, 18 and 0.
    EXPECT_EQ(RegisteredClassIDs(), (std::vector<int>{0, 2, 4, 18}));
    EXPECT_EQ(LookupClassInfo(4)->base->base->base, LookupClassInfo(0));

    // A second registration of a class ID is ignored.
    RegisterEngineClass(4, 0, "Other", 8, nullptr, true);
    // The first record stays as it was, and the rejected name cannot be found either.
    EXPECT_STREQ(ClassNameOfID(4), "Transform");
    EXPECT_EQ(ClassIDOfName("Other"), -1);
}

TEST_F(ClassRegistryTest, LooksUpClassesOutsideTheIDBoundAndNamesByTheirTextUntilCleanUp)
{
    // Lies beyond the range of IDs that RegisteredClassIDs walks, so lookup must not depend on the
    // bound. The negative ID below tests the other side.
    const int far = kLargestRegisteredClassIDBound + 40;
    RegisterEngineClass(far, 0, "FarClass", 8, nullptr, true);
    RegisterEngineClass(-7, 0, "NegativeClass", 8, nullptr, true);
    ASSERT_NE(LookupClassInfo(far), nullptr);
    EXPECT_STREQ(ClassNameOfID(far), "FarClass");
    EXPECT_EQ(ClassNameOfID(-7), std::string("NegativeClass"));
    EXPECT_EQ(ClassIDOfName("FarClass"), far);
    EXPECT_EQ(ClassIDOfName("NegativeClass"), -7);
    // Names are compared by their text, not by where it lies.
    const std::string copy = "Transform";
    EXPECT_EQ(ClassIDOfName(copy.c_str()), 4);
    // A name one letter short or one letter long must not match, so the whole text is compared.
    EXPECT_EQ(ClassIDOfName("Transfor"), -1);
    EXPECT_EQ(ClassIDOfName("TransformX"), -1);
    EXPECT_EQ(ClassIDOfName(""), -1);

    RunClassCleanups();
    CleanupObjectRegistry();
    // Lookups remain valid calls after the clean-up and report nothing found. Initialising again
    // does not bring the old classes back.
    EXPECT_EQ(LookupClassInfo(4), nullptr);
    EXPECT_EQ(ClassIDOfName("Transform"), -1);
    InitializeObjectRegistry();
    EXPECT_EQ(LookupClassInfo(4), nullptr);
    EXPECT_EQ(LookupClassInfo(far), nullptr);
    EXPECT_EQ(ClassIDOfName("Transform"), -1);
    EXPECT_EQ(ClassIDOfName("FarClass"), -1);
}

TEST_F(ClassRegistryTest, DerivationTestFollowsTheBaseChain)
{
    struct Case
    {
        int classID;
        int baseID;
        bool derives;
    };
    // A registered class counts as derived from itself, and the test walks upwards only: 23 leads
    // to 25, 2, 18 and 0, while 25 does not lead to 23. An unregistered ID on either side gives
    // false, even for the pair 7 and 7.
    const Case cases[] = {
        {23, 23, true},  {23, 25, true},   {23, 2, true},    {23, 18, true},  {23, 0, true},
        {23, 8, false},  {25, 23, false},  {224, 4, true},   {224, 2, true},  {4, 224, false},
        {89, 28, true},  {89, 27, true},   {89, 130, true},  {1, 2, false},   {1, 18, true},
        {78, 6, true},   {78, 9, true},    {78, 3, false},   {104, 3, true},  {83, 271, true},
        {74, 207, true}, {132, 133, true}, {132, 8, true},   {0, 0, true},    {0, 18, false},
        {7, 7, false},   {7, 0, false},    {-1, 0, false},   {4, -1, false},  {303, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDerivedFromClassID(c.classID, c.baseID), c.derives) << c.classID << " from " << c.baseID;

    MeshRenderer* renderer = Produce<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(renderer->IsDerivedFromClassID(25));
    EXPECT_FALSE(renderer->IsDerivedFromClassID(8));
}

// The list starts with the class itself and covers all levels below it. Passing true as the last
// argument leaves out abstract classes.
TEST_F(ClassRegistryTest, ListsDerivedClassesInClassIDOrder)
{
    std::vector<int> concrete;
    ListDerivedClasses(2, concrete, true);
    // Stops the test here if the list is too short, since the next line takes its first five
    // entries.
    ASSERT_GE(concrete.size(), 5u);
    EXPECT_EQ(std::vector<int>(concrete.begin(), concrete.begin() + 5), (std::vector<int>{2, 4, 12, 15, 20}));
    EXPECT_TRUE(std::is_sorted(concrete.begin(), concrete.end()));
    // Class 1 does not derive from class 2 at all; the others in this list are abstract.
    for (int excluded : {1, 8, 25, 56, 88, 133, 180})
        EXPECT_EQ(std::count(concrete.begin(), concrete.end(), excluded), 0) << excluded;

    std::vector<int> all;
    ListDerivedClasses(2, all, false);
    EXPECT_EQ(std::count(all.begin(), all.end(), 8), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), 25), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), 1), 0);

    // Appends to what the list holds.
    std::vector<int> managers{-5};
    ListDerivedClasses(3, managers, true);
    // The earlier -5 is kept, and class 3 itself is missing because it is abstract.
    EXPECT_EQ(managers, (std::vector<int>{-5, 104, 127, 157}));

    std::vector<int> everything;
    ListDerivedClasses(0, everything, false);
    EXPECT_EQ(everything.size(), 77u);
}

TEST_F(ClassRegistryTest, ProduceObjectRegistersByMode)
{
    EXPECT_EQ(ProduceObject(7, 0, kMemBaseObject, kCreateObjectDefault), nullptr);  // not registered
    EXPECT_EQ(ProduceObject(9, 0, kMemBaseObject, kCreateObjectDefault), nullptr);  // GameManager is abstract
    EXPECT_EQ(ProduceObject(0, 0, kMemBaseObject, kCreateObjectDefault), nullptr);  // Object has no factory
    // The refused calls above must leave nothing behind in the map.
    EXPECT_EQ(GetInstanceIDMapSize(), 0u);

    // Mode 0 without an ID: a new run-time ID, class bits, in the map.
    Transform* a = Produce<Transform>();
    ASSERT_NE(a, nullptr);
    // Run-time IDs are negative and go down in steps of 2: -12 here, then -14 and -16 below.
    // Objects created with a given ID do not use one up.
    EXPECT_EQ(a->GetInstanceID(), -12);
    EXPECT_EQ(a->GetClassIDFromBits(), 4);
    EXPECT_EQ(a->GetMemoryLabel(), kMemBaseObject);
    EXPECT_EQ(FindObjectInInstanceIDMap(-12), a);
    EXPECT_STREQ(a->GetClassName(), "Transform");

    // Mode 0 with an ID: registered under it.
    UI::RectTransform* b = Produce<UI::RectTransform>(1234);
    EXPECT_EQ(b->GetInstanceID(), 1234);
    EXPECT_EQ(b->GetClassIDFromBits(), 224);
    EXPECT_EQ(FindObjectInInstanceIDMap(1234), b);

    // Mode 1 with an ID: the ID and class bits are set, the map is not touched.
    Transform* c = Produce<Transform>(1236, kCreateObjectFromNonMainThread);
    EXPECT_EQ(c->GetInstanceID(), 1236);
    EXPECT_EQ(c->GetClassIDFromBits(), 4);
    EXPECT_EQ(FindObjectInInstanceIDMap(1236), nullptr);
    c->InsertIntoIDMap();
    EXPECT_EQ(FindObjectInInstanceIDMap(1236), c);

    // Mode 1 without an ID takes a run-time ID like mode 0.
    Transform* d = Produce<Transform>(0, kCreateObjectFromNonMainThread);
    EXPECT_EQ(d->GetInstanceID(), -14);
    EXPECT_EQ(FindObjectInInstanceIDMap(-14), d);

    // Mode 2 runs under the caller's lock, with or without an ID.
    {
        // Mode 2 leaves the locking to the caller, so the lock must cover both calls. The braces
        // release it straight afterwards.
        ObjectCreationLock lock;
        Transform* e = Produce<Transform>(0, kCreateObjectDefaultNoLock);
        Transform* f = Produce<Transform>(1238, kCreateObjectDefaultNoLock);
        EXPECT_EQ(e->GetInstanceID(), -16);
        EXPECT_EQ(FindObjectInInstanceIDMap(-16), e);
        EXPECT_EQ(FindObjectInInstanceIDMap(1238), f);
    }
    // Objects a to f make six; c counts only because InsertIntoIDMap was called for it.
    EXPECT_EQ(GetInstanceIDMapSize(), 6u);
}

TEST_F(ClassRegistryTest, ProducedObjectsUseTheAllocatorOfTheirLabel)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemBaseObject);
    ASSERT_NE(allocator, nullptr);
    EXPECT_STREQ(allocator->GetName(), "ALLOC_GAMEOBJECT");
    // Other objects may use the same allocator, so the test compares changes in the count rather
    // than totals.
    const int before = allocator->GetNumberOfAllocations();
    Transform* transform = Produce<Transform>();
    EXPECT_EQ(allocator->GetNumberOfAllocations(), before + 1);
    EXPECT_TRUE(allocator->Contains(transform));
    // Destroying the object must give its memory back to the allocator it came from, which brings
    // the count back.
    Destroy(transform);
    EXPECT_EQ(allocator->GetNumberOfAllocations(), before);
}

TEST_F(ClassRegistryTest, CollectsObjectsOfAClassSortedByInstanceID)
{
    Transform* fileTransform = Produce<Transform>(20);
    Transform* runTime1 = Produce<Transform>();
    UI::RectTransform* rect = Produce<UI::RectTransform>(6);
    Transform* runTime2 = Produce<Transform>();
    Produce<MeshRenderer>();
    // Created without entering the ID map, so none of the searches below may find ID 30.
    Transform* unregistered = Produce<Transform>(30, kCreateObjectFromNonMainThread);
    (void)unregistered;

    dynamic_array<int> ids(kMemDefault);
    ids.push_back(99);
    // The return value counts only the IDs found, here 4, although the array then holds 5. Sorting
    // covers the whole array, so the 99 put in beforehand moves to the end.
    EXPECT_EQ(CollectInstanceIDsOfClass(4, &ids, true), 4);
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), (std::vector<int>{-14, -12, 6, 20, 99}));

    // Ordered by instance ID: -14, -12, 6, 20. The RectTransform is included because its class
    // derives from Transform.
    const std::vector<Object*> expected{runTime2, runTime1, rect, fileTransform};
    std::vector<Object*> objects;
    EXPECT_EQ(CollectObjectsOfClassVector(4, &objects, true), 4);
    EXPECT_EQ(objects, expected);
    dynamic_array<Object*> array(kMemDefault);
    EXPECT_EQ(CollectObjectsOfClass(4, &array, true), 4);
    EXPECT_EQ(std::vector<Object*>(array.begin(), array.end()), expected);

    // Without a list the call only counts.
    EXPECT_EQ(CollectObjectsOfClass(224, nullptr, true), 1);
    // The four transforms and the MeshRenderer all derive from class 2.
    EXPECT_EQ(CollectInstanceIDsOfClass(2, nullptr, false), 5);
    EXPECT_EQ(CollectInstanceIDsOfClass(1, nullptr, false), 0);

    dynamic_array<int> unsorted(kMemDefault);
    EXPECT_EQ(CollectInstanceIDsOfClass(4, &unsorted, false), 4);
    // Without sorting the order is not promised, so the test sorts the IDs itself before
    // comparing.
    std::sort(unsorted.begin(), unsorted.end());
    EXPECT_EQ(std::vector<int>(unsorted.begin(), unsorted.end()), (std::vector<int>{-14, -12, 6, 20}));
}

// The hooks log their calls here without a bounds check, so the count is reset before each stage.
int g_Order[8];
int g_OrderCount = 0;
void HookA() { g_Order[g_OrderCount++] = 10; }
void HookB() { g_Order[g_OrderCount++] = 7; }
// Logs 11 although it is registered for class 10, which lets the test tell the second registration
// from the first.
void HookC() { g_Order[g_OrderCount++] = 11; }

TEST_F(ClassRegistryTest, RunsClassHooksInClassIDOrderAndReportsDuplicates)
{
    g_OrderCount = 0;
    // The last three arguments are the initialiser, the post-initialiser and the clean-up hook; a
    // null one is skipped.
    RegisterClassCallbacks(10, nullptr, &HookA, &HookA, &HookA);
    RegisterClassCallbacks(7, nullptr, &HookB, nullptr, &HookB);
    EXPECT_TRUE(TakeLog().empty());

    // As at start-up, the class initialisers find the message registration.
    CreateMessageDispatchTable();
    RunClassInitializers();
    // Class 7 comes first although it was registered after class 10.
    EXPECT_EQ(std::vector<int>(g_Order, g_Order + g_OrderCount), (std::vector<int>{7, 10}));

    // A second registration is reported and then wins.
    RegisterClassCallbacks(10, nullptr, nullptr, &HookC, nullptr);
    const std::vector<LogEntry> log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "ClassID: 10 is already registered. ClassID's have to be unique");
    EXPECT_EQ(log[0].mode, 0x8011);

    g_OrderCount = 0;
    RunClassPostInitializers();
    // Only HookC runs: it replaced HookA for class 10, and class 7 has no post-initialiser.
    EXPECT_EQ(std::vector<int>(g_Order, g_Order + g_OrderCount), (std::vector<int>{11}));

    g_OrderCount = 0;
    RunClassCleanups();
    // The second registration replaced the whole set for class 10, including its clean-up hook,
    // which is now null. Only class 7 is left.
    EXPECT_EQ(std::vector<int>(g_Order, g_Order + g_OrderCount), (std::vector<int>{7}));
    // The callback array is gone: nothing runs again.
    g_OrderCount = 0;
    RunClassCleanups();
    RunClassInitializers();
    EXPECT_EQ(g_OrderCount, 0);

    // A fresh registration of every class reports nothing.
    RegisterAllClasses();
    EXPECT_TRUE(TakeLog().empty());
    // Running the full registration twice reports the classes again; class 4 stands in for them
    // and must be reported exactly once.
    RegisterAllClasses();
    EXPECT_EQ(CountLog("ClassID: 4 is already registered. ClassID's have to be unique"), 1);
}
} // namespace
