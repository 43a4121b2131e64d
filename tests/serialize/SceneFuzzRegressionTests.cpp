#include "SceneFuzzEntry.h"
#include "tests/scene/SceneTestSupport.h"
#include "files/FileSystem.h"
#include "scene/GameObject.h"
#include "scene/MessageHandler.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "scripting/MonoBehaviour.h"
#include "serialize/PersistentManager.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

using namespace scenetest;

namespace
{
// A level loaded from memory: the message tables with the script
// behaviour's forwarder, a file system and the persistent manager.
class SceneFuzzRegression : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        Quarn::GameObject::InitializeClass();
        CreateMessageDispatchTable();
        MonoBehaviour::InitializeClass();
        BuildMessageDispatchTables();
        CreateFileSystem();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        CleanupPersistentManager();
        DestroyFileSystem();
        SceneTest::TearDown();
    }
};

// Offset of the first occurrence of the pattern at or after from (npos when none).
size_t Find(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& pattern, size_t from = 0)
{
    for (size_t i = from; i + pattern.size() <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], pattern.data(), pattern.size()) == 0)
            return i;
    return std::string::npos;
}

std::vector<uint8_t> Little(uint64_t value, int bytes)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
    return out;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// One stored value replaced: the first occurrence of the pattern found,
// then the bytes at offset within it replaced.
std::vector<uint8_t> Patched(std::vector<uint8_t> file, const std::vector<uint8_t>& pattern, size_t offset,
                             const std::vector<uint8_t>& value)
{
    const size_t at = Find(file, pattern);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        std::memcpy(&file[at + offset], value.data(), value.size());
    return file;
}

// The little-endian scene with one stored value replaced.
std::vector<uint8_t> Damaged(const std::vector<uint8_t>& pattern, size_t offset, const std::vector<uint8_t>& value)
{
    return Patched(SceneFuzzWriteScene(false, false), pattern, offset, value);
}

// Object table entry of the root's behaviour (path ID 3): class ID 114 as
// int32 then as the 2-byte class ID.
const std::vector<uint8_t> kBehaviourTableEntry = Concat({Little(114, 4), Little(114, 2)});
// The same of the first game object (the root, path ID 1), script index -1.
const std::vector<uint8_t> kGameObjectTableEntry = Concat({Little(1, 4), Little(1, 2), Little(0xFFFF, 2)});
// The root's component list entry for its behaviour: class 114, file 0, path 3.
std::vector<uint8_t> RootEntry(int64_t pathID)
{
    return Concat({Little(114, 4), Little(0, 4), Little(uint64_t(pathID), 8)});
}
// The root's component list entry for its transform: class 4, file 0, path 2.
const std::vector<uint8_t> kRootTransformEntry = Concat({Little(4, 4), Little(0, 4), Little(2, 8)});
// The root's behaviour: its game object (file 0, path 1), enabled, aligned,
// then its script reference (none).
const std::vector<uint8_t> kRootBehaviourScript =
    Concat({Little(0, 4), Little(1, 8), {1, 0, 0, 0}, Little(0, 4), Little(0, 8)});
// The scene whose root no longer lists its transform (the entry resolves to
// nothing) and whose root behaviour names that transform as its script: the
// transform, read first, is handed over while the behaviour is read, ahead
// of its batch.
std::vector<uint8_t> UnlistedTransformHandedOverEarly()
{
    return Patched(Damaged(kRootTransformEntry, 8, Little(99, 8)), kRootBehaviourScript, 20, Little(2, 8));
}
// The scene whose root behaviour names the root's transform as its script
// and whose object table lists that transform a second time, in place of the
// child's behaviour (the path ID 16 bytes before the entry's class IDs).
std::vector<uint8_t> HandedOverTransformListedTwice()
{
    std::vector<uint8_t> file = Patched(SceneFuzzWriteScene(false, false), kRootBehaviourScript, 20, Little(2, 8));
    const size_t first = Find(file, kBehaviourTableEntry);
    const size_t second = first == std::string::npos ? first : Find(file, kBehaviourTableEntry, first + 1);
    EXPECT_NE(second, std::string::npos);
    if (second != std::string::npos)
        std::memcpy(&file[second - 16], Little(2, 8).data(), 8);
    return file;
}
// The root's transform links: one child (path 5), no father.
const std::vector<uint8_t> kRootTransformLinks = Concat({Little(1, 4), Little(0, 4), Little(5, 8), Little(0, 4), Little(0, 8)});
} // namespace

// A component that cannot be produced, or a component reference that
// resolves to nothing or to another game object's component, leaves the
// component list of its game object with every entry present and linked
// back, so that the broadcast and the destruction reach no missing component.
TEST_F(SceneFuzzRegression, ComponentsThatFailToLoadLeaveTheirGameObject)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
        const char* report;
        int rootComponents;
    };
    const std::vector<Case> cases = {
        {"class ID not producible", Damaged(kBehaviourTableEntry, 4, Little(9999, 2)),
         "Failed to load component (MonoBehaviour)! Removing it!", 1},
        {"reference to no object", Damaged(RootEntry(3), 8, Little(99, 8)), "Failed to load component (MonoBehaviour)! Removing it!", 1},
        {"reference to a non-component", Damaged(RootEntry(3), 8, Little(4, 8)), "Failed to load component (MonoBehaviour)! Removing it!", 1},
        {"reference to another game object's component", Damaged(RootEntry(3), 8, Little(6, 8)),
         "Failed to load component (MonoBehaviour)! Removing it!", 1},
        {"reference listed twice", Damaged(RootEntry(3), 8, Little(2, 8)),
         "Object GameObject (named 'Root') has multiple entries of the same MonoBehaviour component. Removing it!", 1},
        {"undamaged", SceneFuzzWriteScene(false, false), nullptr, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearLog();
        const std::vector<int> ids = SceneFuzzLoadAndAwake(c.file.data(), c.file.size());
        ASSERT_FALSE(ids.empty());
        for (int id : ids)
        {
            Object* object = FindObjectInInstanceIDMap(id);
            if (object == nullptr || !object->IsDerivedFromClassID(ClassID::GameObject))
                continue;
            const Quarn::GameObject& gameObject = *static_cast<Quarn::GameObject*>(object);
            for (const Quarn::GameObject::ComponentPair& entry : gameObject.GetComponentContainer())
            {
                ASSERT_NE(entry.component, nullptr);
                EXPECT_EQ(entry.component->GetGameObjectPtr(), &gameObject);
                EXPECT_EQ(entry.classID, entry.component->GetClassIDFromBits());
            }
        }
        const Object* root = FindObjectInInstanceIDMap(ids[0]);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(static_cast<const Quarn::GameObject*>(root)->GetComponentCount(), c.rootComponents);
        if (c.report != nullptr)
        {
            EXPECT_EQ(CountLog(c.report), 1);
        }
        SceneFuzzMessageAndDestroy(ids);
        for (int id : ids)
            EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr);
    }
}

// A parent chain that loops (the root's transform made a child of its own
// child) is cut where it returns, before anything walks the hierarchy.
TEST_F(SceneFuzzRegression, AParentChainThatLoopsIsCut)
{
    const std::vector<uint8_t> file = Damaged(kRootTransformLinks, 24, Little(5, 8));
    const std::vector<int> ids = SceneFuzzLoadAndAwake(file.data(), file.size());
    ASSERT_EQ(ids.size(), 6u);
    Transform* root = static_cast<Transform*>(FindObjectInInstanceIDMap(ids[1]));
    Transform* child = static_cast<Transform*>(FindObjectInInstanceIDMap(ids[4]));
    ASSERT_TRUE(root != nullptr && child != nullptr);
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(child->GetParent(), root);
    ASSERT_EQ(root->GetChildrenCount(), 1);
    EXPECT_EQ(&root->GetChild(0), child);
    EXPECT_EQ(child->GetChildrenCount(), 0);
    SceneFuzzMessageAndDestroy(ids);
}

// A transform handed over ahead of its batch, whose game object does not
// list it, loses its owner before its AfterLoad: destroying the game object
// then leaves no pointer to it behind.
TEST_F(SceneFuzzRegression, AComponentHandedOverAheadOfItsBatchIsRepaired)
{
    const std::vector<uint8_t> file = UnlistedTransformHandedOverEarly();
    ClearLog();
    const std::vector<int> ids = SceneFuzzLoadAndAwake(file.data(), file.size());
    ASSERT_EQ(ids.size(), 6u);
    EXPECT_EQ(CountLog("CheckConsistency: GameObject does not reference component Transform. Fixing."), 1);
    const Quarn::GameObject* root = static_cast<Quarn::GameObject*>(FindObjectInInstanceIDMap(ids[0]));
    const Transform* transform = static_cast<Transform*>(FindObjectInInstanceIDMap(ids[1]));
    ASSERT_TRUE(root != nullptr && transform != nullptr);
    EXPECT_EQ(root->GetComponentIndex(transform), -1);
    EXPECT_EQ(transform->GetGameObjectPtr(), nullptr);
    SceneFuzzMessageAndDestroy(ids);
    for (int id : ids)
        EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr);
}

// The scene whose object table lists the root's transform a second time
// (handed over ahead of its batch, then listed in place of the child's
// behaviour) once produced a second object under the transform's ID. Such a
// table is out of order, and objects are found by binary search on the path
// ID: the file is refused whole, and nothing of it is produced.
TEST_F(SceneFuzzRegression, AnObjectListedTwiceIsRefusedWithItsFile)
{
    const std::vector<uint8_t> file = HandedOverTransformListedTwice();
    const std::vector<int> ids = SceneFuzzLoadAndAwake(file.data(), file.size());
    EXPECT_TRUE(ids.empty());
    SceneFuzzMessageAndDestroy(ids);
}

// The scene fuzz entry over fixed inputs: the scene in both byte orders,
// with and without type trees, damaged copies of it (bytes flipped, cut
// short) and garbage. Each must load or be refused, and then be messaged
// and destroyed, without fault.
TEST_F(SceneFuzzRegression, WrittenAndDamagedScenesRunClean)
{
    std::vector<std::vector<uint8_t>> inputs = {{}, {0x00}, std::vector<uint8_t>(64, 0x00),
                                                Damaged(kBehaviourTableEntry, 4, Little(9999, 2)),
                                                Damaged(kRootTransformLinks, 24, Little(5, 8)),
                                                Damaged(RootEntry(3), 8, Little(99, 8)),
                                                Damaged(RootEntry(3), 8, Little(6, 8)),
                                                UnlistedTransformHandedOverEarly(), HandedOverTransformListedTwice()};
    for (bool big : {false, true})
        for (bool trees : {false, true})
        {
            const std::vector<uint8_t> file = SceneFuzzWriteScene(big, trees);
            inputs.push_back(file);
            for (size_t i = 0; i < file.size(); i += (i < 256 ? 5 : 7))
            {
                std::vector<uint8_t> damaged = file;
                damaged[i] ^= uint8_t(0x5A + i);
                inputs.push_back(damaged);
            }
            for (size_t cut = 0; cut < file.size(); cut += 97)
                inputs.push_back(std::vector<uint8_t>(file.begin(), file.begin() + long(cut)));
        }
    for (const std::vector<uint8_t>& input : inputs)
        SceneFuzzLoad(input.data(), input.size());

    // Seeds for the fuzzer: QUARN_FUZZ_SEED_DIR=<dir> writes the inputs.
    if (const char* dir = std::getenv("QUARN_FUZZ_SEED_DIR"))
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            const std::string path = std::string(dir) + "/scene-seed" + std::to_string(i);
            if (FILE* file = std::fopen(path.c_str(), "wb"))
            {
                std::fwrite(inputs[i].data(), 1, inputs[i].size(), file);
                std::fclose(file);
            }
        }
}

// An object table entry with a negative path ID would land below the file's
// preallocated range, on an ID that is not the file's (negative for the
// first file; an object made under it never reached the instance-ID map and
// leaked): the file is mapped one object at a time instead, every object
// under an ID of its own.
TEST_F(SceneFuzzRegression, ANegativePathIDGetsAnIDOfItsOwn)
{
    // The first entry (the root game object, path 1) takes the negative path
    // ID: the table stays in ascending order, as a readable one must be.
    std::vector<uint8_t> file = SceneFuzzWriteScene(false, false);
    const size_t entry = Find(file, kGameObjectTableEntry);
    ASSERT_NE(entry, std::string::npos);
    ASSERT_EQ(std::memcmp(&file[entry - 16], Little(1, 8).data(), 8), 0);
    std::memcpy(&file[entry - 16], Little(uint64_t(int64_t(-2)), 8).data(), 8);
    const std::vector<int> ids = SceneFuzzLoadAndAwake(file.data(), file.size());
    ASSERT_EQ(ids.size(), 6u);
    for (int id : ids)
        EXPECT_GT(id, 0);
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size());
    SceneFuzzMessageAndDestroy(ids);
    for (int id : ids)
        EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr);
}

// The shape of the scene fuzzer's use-after-free find: the child's game
// object filed under a path ID that its components do not name (the high
// byte of its table entry damaged), which once left it without a transform.
// That path ID is now out of the table's ascending order, so the file is
// refused whole and nothing of it is produced.
TEST_F(SceneFuzzRegression, AGameObjectFiledOutOfOrderIsRefusedWithItsFile)
{
    std::vector<uint8_t> file = SceneFuzzWriteScene(false, false);
    const size_t root = Find(file, kBehaviourTableEntry);
    ASSERT_NE(root, std::string::npos);
    // The next table entry (the child's game object, path 4) starts 12 bytes
    // after the class IDs of the root's behaviour.
    ASSERT_EQ(std::memcmp(&file[root + 12], Little(4, 8).data(), 8), 0);
    file[root + 19] = 0x1d;
    const std::vector<int> ids = SceneFuzzLoadAndAwake(file.data(), file.size());
    EXPECT_TRUE(ids.empty());
    SceneFuzzMessageAndDestroy(ids);
}

// The scene fuzzer's heap-use-after-free find as it was found: the damage of
// the test above, and the root transform's rotation and position overwritten
// with the file's version string and the bytes after it. Messaging and
// destroying every loaded object in the fuzz entry's order reads nothing that
// is gone.
TEST_F(SceneFuzzRegression, TheSceneFuzzersUseAfterFreeFindRunsClean)
{
    std::vector<uint8_t> file = SceneFuzzWriteScene(false, false);
    const size_t root = Find(file, kBehaviourTableEntry);
    ASSERT_NE(root, std::string::npos);
    file[root + 19] = 0x1d;
    // The root transform: its game object (file 0, path 1), then its
    // rotation (0, 0, 0, 1); the copy starts at the rotation's last byte of x.
    const std::vector<uint8_t> rootTransform =
        Concat({Little(0, 4), Little(1, 8), Little(0, 4), Little(0, 4), Little(0, 4), Little(0x3f800000, 4)});
    const size_t transform = Find(file, rootTransform);
    const std::vector<uint8_t> versionText = {'5', '.', '1', '.', '3', 'p', '2', 0};
    const size_t version = Find(file, versionText);
    ASSERT_TRUE(transform != std::string::npos && version != std::string::npos);
    std::memcpy(&file[transform + 15], &file[version], 18);
    ClearLog();
    SceneFuzzLoad(file.data(), file.size());
}
