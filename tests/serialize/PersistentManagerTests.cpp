#include "tests/scene/SceneTestSupport.h"
#include "core/memory/MemoryManager.h"
#include "files/FileSystem.h"
#include "files/LocalFileSystem.h"
#include "scene/CloneObject.h"
#include "scene/GameObject.h"
#include "scene/NamedObject.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "serialize/DataFaults.h"
#include "serialize/AfterLoadQueue.h"
#include "serialize/PersistentManager.h"
#include "serialize/SerializedFileWriter.h"
#include "serialize/StoredValueChecks.h"
#include "scripting/MonoBehaviour.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempFolder.h"
#include <atomic>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace scenetest;
using Quarn::GameObject;

namespace
{
// An asset with a plain field and a reference. While s_DereferenceOnRead is
// set, its read dereferences the reference (which a read must refuse).
enum { kTestAssetClassID = 250 };
std::vector<std::string> s_AfterLoads;
bool s_DereferenceOnRead = false;
Object* s_DereferencedOnRead = reinterpret_cast<Object*>(1);

class TestAsset : public NamedObject
{
public:
    typedef NamedObject Super;
    static const char* GetClassStringStatic() { return "TestAsset"; }
    TestAsset(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    int GetClassID() const override { return kTestAssetClassID; }
    void AfterLoad(int mode) override { s_AfterLoads.push_back(std::string(GetName()) + ":" + std::to_string(mode)); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value", 0);
        transfer.Transfer(m_Reference, "m_Reference", 0);
        if (transfer.IsReading() && s_DereferenceOnRead)
            s_DereferencedOnRead = m_Reference.Dereference();
    }
    QUARN_DECLARE_OBJECT_TRANSFERS

    int32_t m_Value = 0;
    PPtr<Object> m_Reference;
};

Object* ProduceTestAsset(MemLabelIdentifier label, ObjectCreationMode mode)
{
    return QuarnNew<TestAsset>(label, label, mode);
}

// A script behaviour that records its AfterLoad calls.
class RecordingBehaviour : public MonoBehaviour
{
public:
    RecordingBehaviour(MemLabelIdentifier label, ObjectCreationMode mode) : MonoBehaviour(label, mode) {}
    void AfterLoad(int mode) override
    {
        s_AfterLoads.push_back("behaviour " + std::to_string(GetInstanceID()) + ":" + std::to_string(mode));
        // An AfterLoad may destroy objects queued after it.
        if (Object* victim = s_DestroyOnAfterLoad)
        {
            s_DestroyOnAfterLoad = nullptr;
            DestroySingleObject(victim);
        }
    }
    static Object* s_DestroyOnAfterLoad;
};
Object* RecordingBehaviour::s_DestroyOnAfterLoad = nullptr;
} // namespace

QUARN_IMPLEMENT_OBJECT_TRANSFERS(TestAsset)

namespace
{
class PersistentManagerTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        RegisterEngineClass(kTestAssetClassID, ClassID::NamedObject, "TestAsset", int(sizeof(TestAsset)), &ProduceTestAsset, false);
        BuildClassRegistry();
        CreateFileSystem();
        CreatePersistentManager();
        s_AfterLoads.clear();
        s_DereferenceOnRead = false;
    }
    void TearDown() override
    {
        // Objects loaded from files are destroyed with the registry; the
        // manager goes first so that nothing is detached from a dead file.
        std::vector<Object*> loaded;
        if (InstanceIDToObjectMap* map = GetInstanceIDToObjectMap())
            for (InstanceIDToObjectMap::iterator it = map->begin(); it != map->end(); ++it)
                if (it->first > 0)
                    loaded.push_back(it->second);
        CleanupPersistentManager();
        for (Object* object : m_Written)
            DestroySingleObject(object);
        for (Object* object : loaded)
            DestroySingleObject(object);
        DestroyFileSystem();
        SceneTest::TearDown();
    }

    PersistentManager& PM() { return *GetPersistentManager(); }
    std::string Path(const std::string& name) const { return m_Folder / name; }

    TestAsset* MakeAsset(const char* name, int value)
    {
        TestAsset* asset = static_cast<TestAsset*>(ProduceObject(kTestAssetClassID, 0, kMemBaseObject, kCreateObjectDefault));
        asset->SetName(name);
        asset->m_Value = value;
        m_Written.push_back(asset);
        return asset;
    }
    GameObject* MakeGameObject(const char* name, GameObject* parent)
    {
        GameObject* gameObject = static_cast<GameObject*>(ProduceObject(ClassID::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->SetName(name);
        Transform* transform = static_cast<Transform*>(ProduceObject(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault));
        transform->ResetToDefaults();
        gameObject->AttachComponent(*transform);
        if (parent != nullptr)
            transform->SetParent(parent->QueryComponent<Transform>());
        m_Written.push_back(transform);
        m_Written.push_back(gameObject);
        return gameObject;
    }
    // Writes the file and destroys the objects it was made from.
    std::string Write(SerializedFileWriter& writer, const std::string& name)
    {
        const std::string path = Path(name);
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        for (Object* object : m_Written)
            DestroySingleObject(object);
        m_Written.clear();
        return path;
    }
    // root (local 1, transform 2) with child (local 3, transform 4), and an
    // asset (local 5) that refers to the child game object.
    std::string WriteHierarchyFile(const std::string& name, const SerializedFileWriterOptions& options = {})
    {
        SerializedFileWriter writer(options);
        GameObject* root = MakeGameObject("root", nullptr);
        GameObject* child = MakeGameObject("child", root);
        TestAsset* asset = MakeAsset("asset", 7);
        asset->m_Reference = PPtr<Object>(child->GetInstanceID());
        writer.AddObject(*root, 1);
        writer.AddObject(*root->QueryComponent<Transform>(), 2);
        writer.AddObject(*child, 3);
        writer.AddObject(*child->QueryComponent<Transform>(), 4);
        writer.AddObject(*asset, 5);
        return Write(writer, name);
    }

    TempFolder m_Folder;
    std::vector<Object*> m_Written;
};

int InstanceIDAt(const std::string& path, int64_t localID)
{
    return GetPersistentManager()->InstanceIDForPathAndLocalID(path.c_str(), localID);
}
} // namespace

// A serialized file that cannot be written whole (the file size limit fails
// the write, as a full disk would) leaves the previous file as it was, with
// one error that names it; nothing is left beside it.
TEST_F(PersistentManagerTest, AWriteThatFailsLeavesThePreviousFileWhole)
{
    const std::string path = WriteHierarchyFile("kept.assets");
    auto bytes = [](const std::string& at)
    {
        std::ifstream in(at, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string previous = bytes(path);
    ASSERT_GT(previous.size(), 64u);
    SerializedFileWriter writer;
    for (int i = 0; i < 32; ++i)
        writer.AddObject(*MakeAsset(("asset " + std::to_string(i)).c_str(), i), i + 1);
    ClearLog();
    {
        FileSizeLimit limit(64);
        ASSERT_TRUE(limit.IsSet());
        EXPECT_FALSE(writer.WriteToFile(path.c_str()));
    }
    for (Object* object : m_Written)
        DestroySingleObject(object);
    m_Written.clear();
    EXPECT_EQ(bytes(path), previous);
    const std::vector<LogEntry> log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].message.find("Serialized file writer: could not write '" + path + "'"), std::string::npos)
        << log[0].message;
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_Folder.Path()))
        entries += entry.path().filename().string().rfind("kept.assets", 0) == 0;
    EXPECT_EQ(entries, 1u);
}

TEST_F(PersistentManagerTest, InstanceIDsAreHandedOutOnceAndSurviveReopening)
{
    const std::string path = WriteHierarchyFile("a.assets");
    EXPECT_EQ(InstanceIDAt(path, 5), 2);
    EXPECT_EQ(InstanceIDAt(path, 1), 4);
    EXPECT_EQ(InstanceIDAt(path, 5), 2);
    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(PM().InstanceIDToFileAndPathID(4, identifier));
    EXPECT_EQ(identifier.localIdentifierInFile, 1);
    EXPECT_FALSE(PM().InstanceIDToFileAndPathID(6, identifier));

    // Paths differing only in letter case are one file, known under the
    // first spelling.
    std::string upper = path;
    for (char& c : upper)
        c = char(toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(PM().InsertPathName(upper.c_str(), true), PM().InsertPathName(path.c_str(), false));
    EXPECT_EQ(PM().GetPathName(PM().InsertPathName(upper.c_str(), false)), path);

    PM().Lock();
    ASSERT_NE(PM().GetSerializedFileAtPath(path.c_str()), nullptr);
    PM().Unlock();
    PM().UnloadUnusedFiles();
    EXPECT_FALSE(PM().IsFileLoaded(path.c_str()));
    EXPECT_EQ(InstanceIDAt(path, 5), 2);
    EXPECT_TRUE(PM().CanLoadObject(2));
    EXPECT_TRUE(PM().IsFileLoaded(path.c_str()));

    // After the global managers, new mappings start above 10000.
    PM().ReserveLowInstanceIDs();
    EXPECT_EQ(InstanceIDAt(path, 2), 10002);
}

TEST_F(PersistentManagerTest, ReferencesResolveAgainstTheFileAndItsExternals)
{
    const std::string first = WriteHierarchyFile("first.assets");
    SerializedFileWriter writer;
    TestAsset* asset = MakeAsset("outside", 1);
    const int target = InstanceIDAt(first, 5);
    FileIdentifier file;
    file.pathName = first;
    writer.AddExternalObject(target, file, 5);
    asset->m_Reference = PPtr<Object>(target);
    writer.AddObject(*asset, 1);
    const std::string second = Write(writer, "second.assets");

    PM().Lock();
    ASSERT_NE(PM().GetSerializedFileAtPath(second.c_str()), nullptr);
    const int index = PM().InsertPathName(second.c_str(), false);
    EXPECT_EQ(PM().LocalFileAndPathIDToInstanceIDInFile(index, 0, 0), 0);
    EXPECT_EQ(PM().LocalFileAndPathIDToInstanceIDInFile(index, 1, 0), 0);
    EXPECT_EQ(PM().LocalFileAndPathIDToInstanceIDInFile(index, 1, 5), target);
    EXPECT_EQ(PM().LocalFileAndPathIDToInstanceIDInFile(index, 2, 5), 0) << "file ID past the externals";
    PM().Unlock();

    // Loading the outside asset resolves its reference to the first file's
    // object; dereferencing that loads it, and with it what it refers to.
    TestAsset* loaded = dynamic_cast<TestAsset*>(PPtr<Object>(InstanceIDAt(second, 1)).Dereference());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_Reference.GetInstanceID(), target);
    TestAsset* inner = dynamic_cast<TestAsset*>(loaded->m_Reference.Dereference());
    ASSERT_NE(inner, nullptr);
    EXPECT_STREQ(inner->GetName(), "asset");
    EXPECT_EQ(inner->m_Value, 7);
    EXPECT_TRUE(inner->IsPersistent());
    EXPECT_EQ(inner->m_Reference.GetInstanceID(), InstanceIDAt(first, 3));
}

// With a Data folder recorded (as the player does), an external that names a
// file outside it, by an absolute path or by climbing out with "..", is never
// opened: its file ID maps to no file, so references into it read as null,
// and the file that names it says so once. A file inside the folder, named
// either way, still resolves.
TEST_F(PersistentManagerTest, ExternalsOutsideTheRecordedDataFolderAreDroppedWithALine)
{
    TempFolder outside;
    const std::string data = m_Folder / "Data";
    ASSERT_TRUE(std::filesystem::create_directory(data));
    const std::string inner = WriteHierarchyFile("Data/inner.assets");
    const std::string elsewhere = WriteHierarchyFile("elsewhere.assets");
    std::filesystem::copy_file(elsewhere, outside / "outside.assets");
    const std::string previous = SetDataFolder(data);

    SerializedFileWriter writer;
    const std::vector<std::string> names = {outside / "outside.assets", "../elsewhere.assets", inner, "inner.assets",
                                            "Data/../inner.assets"};
    for (size_t i = 0; i < names.size(); ++i)
    {
        FileIdentifier file;
        file.pathName = names[i];
        writer.AddExternal(file);
    }
    writer.AddObject(*MakeAsset("refers", 1), 1);
    const std::string referring = Write(writer, "Data/referring.assets");
    ClearLog();
    PM().Lock();
    ASSERT_NE(PM().GetSerializedFileAtPath(referring.c_str()), nullptr);
    const int index = PM().InsertPathName(referring.c_str(), false);
    const std::vector<bool> resolves = {false, false, true, true, true};
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(PM().LocalFileAndPathIDToInstanceIDInFile(index, int(i + 1), 5) != 0, resolves[i]) << names[i];
    PM().Unlock();
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(CountLog("The file '" + referring + "' refers to the file '" + names[i] +
                           "' outside the Data folder: it is not read, and its references into it are null"),
                  resolves[i] ? 0 : 1)
            << names[i];
    EXPECT_EQ(PM().InsertPathName((outside / "outside.assets").c_str(), false), -1) << "never opened or even named";
    SetDataFolder(previous);
}

// An external that names no file is named with the first reference read
// into it, in the form of every damaged reference (the object and the field
// that lack it), once; one that no object read refers into is named alone
// when its file closes.
TEST_F(PersistentManagerTest, AMissingExternalIsNamedWithTheFirstObjectThatRefersIntoIt)
{
    const std::string gone = m_Folder / "gone.assets";
    const std::string alsoGone = m_Folder / "also-gone.assets";
    SerializedFileWriter writer;
    FileIdentifier file;
    file.pathName = gone;
    const int target = InstanceIDAt(gone, 5);
    writer.AddExternalObject(target, file, 5);
    FileIdentifier unreferenced;
    unreferenced.pathName = alsoGone;
    writer.AddExternal(unreferenced);
    for (int64_t id : {1, 2})
    {
        TestAsset* asset = MakeAsset("refers", int(id));
        asset->m_Reference = PPtr<Object>(target);
        writer.AddObject(*asset, id);
    }
    const std::string referring = Write(writer, "referring.assets");
    ClearLog();
    ResetDataFaults();
    // The lines taken since the last call that hold the text.
    const auto taken = [](const std::string& text) {
        std::vector<std::string> lines;
        for (const scenetest::LogEntry& entry : TakeLog())
            if (entry.message.find(text) != std::string::npos)
                lines.push_back(entry.message);
        return lines;
    };

    for (int64_t id : {1, 2})
        ASSERT_NE(PPtr<Object>(InstanceIDAt(referring, id)).Dereference(), nullptr) << id;
    EXPECT_EQ(taken("missing file"),
              std::vector<std::string>{"The file '" + referring + "' has a reference in object 1, field m_Reference, to "
                                       "object 5 in the missing file '" + gone +
                                       "': it reads as null, as every reference into that file does"})
        << "the second reference into it says nothing more; the unreferenced one waits for its file to close";
    EXPECT_EQ(GetFirstDataFault().rfind("the file '" + referring + "' has a reference in object 1, field m_Reference", 0),
              0u)
        << GetFirstDataFault();

    PM().UnloadFile(referring.c_str());
    EXPECT_EQ(taken("missing file"), std::vector<std::string>{"The file '" + referring + "' refers to the missing file '" +
                                                              alsoGone + "': its references into it are null"});
}

TEST_F(PersistentManagerTest, DereferencingAGameObjectLoadsItsComponentsAndHierarchy)
{
    const std::string path = WriteHierarchyFile("scene.assets");
    const int childID = InstanceIDAt(path, 3);
    GameObject* child = dynamic_cast<GameObject*>(PPtr<Object>(childID).Dereference());
    ASSERT_NE(child, nullptr);
    EXPECT_STREQ(child->GetName(), "child");
    // The child's component list pulled in its transform, whose father
    // pulled in the root's transform, whose game object pulled in the root:
    // all read and integrated within this one dereference.
    Transform* transform = child->QueryComponent<Transform>();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->GetGameObjectPtr(), child);
    ASSERT_NE(transform->GetParent(), nullptr);
    GameObject* root = transform->GetParent()->GetGameObjectPtr();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName(), "root");
    EXPECT_EQ(FindObjectInInstanceIDMap(InstanceIDAt(path, 1)), root);
    EXPECT_FALSE(PM().HasObjectsBeingLoaded());
    ASSERT_EQ(transform->GetParent()->GetChildrenCount(), 1);
    EXPECT_EQ(&transform->GetParent()->GetChild(0), transform);
}

TEST_F(PersistentManagerTest, DereferenceDuringAReadIsRefused)
{
    const std::string path = WriteHierarchyFile("a.assets");
    s_DereferenceOnRead = true;
    ASSERT_NE(PPtr<Object>(InstanceIDAt(path, 5)).Dereference(), nullptr);
    EXPECT_EQ(s_DereferencedOnRead, nullptr);
    EXPECT_EQ(CountLog("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                       "(Constructors of C# classes may not load objects either eg. EditorGUIUtility.TextContent "
                       "should be moved to OnEnable. See stacktrace.)"),
              1);
}

TEST_F(PersistentManagerTest, WholeFileOnTheLoadingThreadThenIntegration)
{
    const std::string path = WriteHierarchyFile("level.assets");
    for (bool preallocate : {false, true})
    {
        SCOPED_TRACE(preallocate ? "preallocated" : "mapped");
        std::atomic<float> output{-1.0f};
        int callbacks = 0;
        LoadProgress progress;
        progress.progress = &output;
        progress.scale = 0.5f;
        progress.userData = &callbacks;
        progress.callback = [](Object*, void* user) { ++*static_cast<int*>(user); };
        std::vector<int64_t> localIDs;
        std::vector<int> instanceIDs;
        int result = -1;
        std::thread loader([&] {
            GetMemoryManager().ThreadInitialize();
            result = PM().LoadWholeFileOnWorker(path.c_str(), localIDs, instanceIDs, -1, preallocate, progress);
            GetMemoryManager().ThreadCleanup();
        });
        loader.join();
        ASSERT_EQ(result, 0);
        EXPECT_EQ(localIDs, (std::vector<int64_t>{1, 2, 3, 4, 5}));
        EXPECT_EQ(progress.totalItems, 5.0f);
        EXPECT_EQ(progress.processedItems, 5.0f);
        EXPECT_FLOAT_EQ(output.load(), 0.5f);
        EXPECT_EQ(callbacks, 5);
        // Nothing is visible before integration.
        for (int id : instanceIDs)
            EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr);

        s_AfterLoads.clear();
        PM().IntegrateLoadedObjects();
        EXPECT_EQ(s_AfterLoads, (std::vector<std::string>{"asset:3"}));
        for (int id : instanceIDs)
        {
            Object* object = FindObjectInInstanceIDMap(id);
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->IsPersistent(), !preallocate);
        }
        GameObject* root = static_cast<GameObject*>(FindObjectInInstanceIDMap(instanceIDs[0]));
        EXPECT_EQ(root->QueryComponent<Transform>()->GetChildrenCount(), 1);
        SerializedObjectIdentifier identifier;
        if (preallocate)
        {
            // A contiguous block of fresh IDs that leaves no mapping behind.
            for (size_t i = 1; i < instanceIDs.size(); ++i)
                EXPECT_EQ(instanceIDs[i] - instanceIDs[0], 2 * int(localIDs[i] - localIDs[0]));
            EXPECT_FALSE(PM().InstanceIDToFileAndPathID(instanceIDs[0], identifier));
            EXPECT_EQ(static_cast<TestAsset*>(FindObjectInInstanceIDMap(instanceIDs[4]))->m_Reference.GetInstanceID(),
                      instanceIDs[2]);
        }
        else
        {
            EXPECT_TRUE(PM().InstanceIDToFileAndPathID(instanceIDs[0], identifier));
            // Loading again finds everything in memory: no object is read twice.
            LoadProgress again;
            PM().LoadObjectsOnWorker(instanceIDs.data(), int(instanceIDs.size()), again);
            EXPECT_FALSE(PM().HasObjectsBeingLoaded());
        }
        for (int id : instanceIDs)
            DestroySingleObject(FindObjectInInstanceIDMap(id));
        // Forget the destroyed marks for the next round.
        PM().UnloadFile(path.c_str());
    }
}

// A chain written children first for some links and parents first for others:
// references ahead of and behind the object being read resolve to the same
// objects whether the file's IDs are preallocated or mapped.
TEST_F(PersistentManagerTest, ChainLinksResolveBothWaysInPreallocatedAndMappedLoads)
{
    SerializedFileWriter writer;
    GameObject* root = MakeGameObject("root", nullptr);
    GameObject* a = MakeGameObject("a", root);
    GameObject* b = MakeGameObject("b", a);
    GameObject* c = MakeGameObject("c", b);
    GameObject* sibling = MakeGameObject("sibling", root);
    const struct { GameObject* go; int64_t localID; } order[] = {{a, 1}, {c, 3}, {b, 5}, {root, 7}, {sibling, 9}};
    for (const auto& entry : order)
    {
        entry.go->QueryComponent<Transform>()->SetLocalPosition(Vector3f(float(entry.localID), 1.0f, 0.0f));
        writer.AddObject(*entry.go, entry.localID);
        writer.AddObject(*entry.go->QueryComponent<Transform>(), entry.localID + 1);
    }
    const std::string path = Write(writer, "chain.assets");
    for (bool preallocate : {false, true})
    {
        SCOPED_TRACE(preallocate ? "preallocated" : "mapped");
        std::vector<int64_t> localIDs;
        std::vector<int> instanceIDs;
        LoadProgress progress;
        int result = -1;
        std::thread loader([&] {
            GetMemoryManager().ThreadInitialize();
            result = PM().LoadWholeFileOnWorker(path.c_str(), localIDs, instanceIDs, -1, preallocate, progress);
            GetMemoryManager().ThreadCleanup();
        });
        loader.join();
        ASSERT_EQ(result, 0);
        ASSERT_EQ(instanceIDs.size(), 10u);
        PM().IntegrateLoadedObjects();
        EXPECT_TRUE(scenetest::TakeLog().empty());
        auto transformAt = [&](int64_t localID) {
            for (size_t i = 0; i < localIDs.size(); ++i)
                if (localIDs[i] == localID)
                    return static_cast<Transform*>(FindObjectInInstanceIDMap(instanceIDs[i]));
            return static_cast<Transform*>(nullptr);
        };
        Transform* rootT = transformAt(8);
        Transform* aT = transformAt(2);
        Transform* bT = transformAt(6);
        Transform* cT = transformAt(4);
        Transform* siblingT = transformAt(10);
        ASSERT_TRUE(rootT && aT && bT && cT && siblingT);
        EXPECT_EQ(rootT->GetParent(), nullptr);
        ASSERT_EQ(rootT->GetChildrenCount(), 2);
        EXPECT_EQ(&rootT->GetChild(0), aT);
        EXPECT_EQ(&rootT->GetChild(1), siblingT);
        EXPECT_EQ(aT->GetParent(), rootT);
        EXPECT_EQ(bT->GetParent(), aT);
        EXPECT_EQ(cT->GetParent(), bT);
        EXPECT_EQ(siblingT->GetParent(), rootT);
        EXPECT_EQ(cT->GetChildrenCount(), 0);
        EXPECT_STREQ(cT->GetGameObjectPtr()->GetName(), "c");
        EXPECT_EQ(cT->GetGameObjectPtr()->QueryComponent<Transform>(), cT);
        EXPECT_EQ(cT->GetPosition().x, 16.0f);
        for (int id : instanceIDs)
            DestroySingleObject(FindObjectInInstanceIDMap(id));
        PM().UnloadFile(path.c_str());
    }
}

// Handing loaded objects over by ID queues the first place of every listed
// ID that is being loaded, in list order, and leaves the unlisted ones in the
// loading map: the same for a list over the file's range (walked once), one
// with an ID outside the range's steps and one reaching far past it (looked
// up one by one).
TEST_F(PersistentManagerTest, HandOverByIDQueuesListedObjectsInListOrder)
{
    const int kCount = 40;
    SerializedFileWriter writer;
    for (int i = 0; i < kCount; ++i)
        writer.AddObject(*MakeAsset("asset", i), i + 1);
    const std::string path = Write(writer, "many.assets");
    enum Extra { kNone, kOddID, kFarID };
    for (Extra extra : {kNone, kOddID, kFarID})
    {
        SCOPED_TRACE(int(extra));
        std::vector<int64_t> localIDs;
        std::vector<int> instanceIDs;
        LoadProgress progress;
        ASSERT_EQ(PM().LoadWholeFileOnWorker(path.c_str(), localIDs, instanceIDs, -1, true, progress), 0);
        ASSERT_EQ(instanceIDs.size(), size_t(kCount));
        const int step = instanceIDs[1] - instanceIDs[0];
        // Backwards over every third object, one repeated, one past the end.
        std::vector<int> listed;
        for (int i = kCount - 1; i >= 0; i -= 3)
            listed.push_back(instanceIDs[size_t(i)]);
        listed.push_back(instanceIDs[size_t(kCount - 1)]);
        listed.push_back(instanceIDs[size_t(kCount - 1)] + step);
        if (extra == kOddID)
            listed.push_back(instanceIDs[0] + 1);
        if (extra == kFarID)
            listed.push_back(instanceIDs[0] + 1000000);

        AfterLoadQueue queue(kMemTempAlloc);
        PM().MoveLoadedObjectsToQueueByID(listed.data(), int(listed.size()), queue);
        std::vector<int> queued;
        for (int bucket = 0; bucket < AfterLoadQueue::kBucketCount; ++bucket)
            for (const AfterLoadQueue::Entry& entry : queue.GetBucket(bucket))
                queued.push_back(entry.instanceID);
        std::vector<int> expected;
        for (int i = kCount - 1; i >= 0; i -= 3)
            expected.push_back(instanceIDs[size_t(i)]);
        EXPECT_EQ(queued, expected);
        std::vector<int> remaining;
        PM().CollectObjectsBeingLoaded(remaining);
        std::sort(remaining.begin(), remaining.end());
        std::vector<int> unlisted;
        for (int id : instanceIDs)
            if (std::find(expected.begin(), expected.end(), id) == expected.end())
                unlisted.push_back(id);
        EXPECT_EQ(remaining, unlisted);

        queue.InsertInstanceIDs();
        PM().IntegrateLoadedObjects();
        for (int id : instanceIDs)
            DestroySingleObject(FindObjectInInstanceIDMap(id));
        PM().UnloadFile(path.c_str());
    }
}

// A queued object destroyed before the queue's objects enter the instance-ID
// map (an unload took it with the old scene, as a damaged reference tied it
// there) leaves the queue: the map never holds the freed object, and the
// others enter it.
TEST_F(PersistentManagerTest, AQueuedObjectDestroyedBeforeItsInsertionLeavesTheQueue)
{
    SerializedFileWriter writer;
    for (int i = 0; i < 3; ++i)
        writer.AddObject(*MakeAsset("asset", i), i + 1);
    const std::string path = Write(writer, "queued.assets");
    std::vector<int64_t> localIDs;
    std::vector<int> instanceIDs;
    LoadProgress progress;
    ASSERT_EQ(PM().LoadWholeFileOnWorker(path.c_str(), localIDs, instanceIDs, -1, true, progress), 0);
    ASSERT_EQ(instanceIDs.size(), 3u);
    {
        AfterLoadQueue queue(kMemTempAlloc);
        PM().MoveLoadedObjectsToQueueByID(instanceIDs.data(), int(instanceIDs.size()), queue);
        ASSERT_EQ(queue.Size(), 3u);
        queue.BeginWatchingReleases();
        Object* destroyed = nullptr;
        for (int bucket = 0; bucket < AfterLoadQueue::kBucketCount; ++bucket)
            for (const AfterLoadQueue::Entry& entry : queue.GetBucket(bucket))
                if (entry.instanceID == instanceIDs[1])
                    destroyed = entry.object;
        ASSERT_NE(destroyed, nullptr);
        DestroySingleObject(destroyed);
        queue.InsertInstanceIDs();
        EXPECT_EQ(queue.Size(), 2u);
        EXPECT_EQ(FindObjectInInstanceIDMap(instanceIDs[1]), nullptr);
        EXPECT_NE(FindObjectInInstanceIDMap(instanceIDs[0]), nullptr);
        EXPECT_NE(FindObjectInInstanceIDMap(instanceIDs[2]), nullptr);
        PM().IntegrateLoadedObjects();
    }
    for (int id : instanceIDs)
        DestroySingleObject(FindObjectInInstanceIDMap(id));
    PM().UnloadFile(path.c_str());
}

TEST_F(PersistentManagerTest, PreallocatedRangeThatWouldWrapFallsBackToMappedIDs)
{
    SerializedFileWriter writer;
    const int64_t huge = int64_t(1) << 40;
    writer.AddObject(*MakeAsset("far", 3), huge);
    const std::string path = Write(writer, "far.assets");
    EXPECT_FALSE(PM().GetRemapper().OpenPreallocatedRange(0, huge));

    std::vector<int64_t> localIDs;
    std::vector<int> instanceIDs;
    LoadProgress progress;
    ASSERT_EQ(PM().LoadWholeFileOnWorker(path.c_str(), localIDs, instanceIDs, -1, true, progress), 0);
    ASSERT_EQ(instanceIDs.size(), 1u);
    EXPECT_GT(instanceIDs[0], 0);
    PM().IntegrateLoadedObjects();
    TestAsset* asset = dynamic_cast<TestAsset*>(FindObjectInInstanceIDMap(instanceIDs[0]));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->m_Value, 3);
    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(PM().InstanceIDToFileAndPathID(instanceIDs[0], identifier));
    EXPECT_EQ(identifier.localIdentifierInFile, huge);
}

// Where a loaded object was read from is found when a check reports damage,
// with nothing kept per object read: an object of a scene file read whole
// into a range of IDs names its place once the range has closed and the file
// is unloaded, one mapped to its file names its mapping. A copy names its
// original's place (a copy of a copy the first original's), also once the
// original has gone. Objects that stay while their file's IDs are dropped (a
// bundle unloaded without its objects) keep their places until they go. An
// object made at run time names none.
TEST_F(PersistentManagerTest, LoadedObjectsAndTheirCopiesNameThePlaceTheyWereReadFrom)
{
    const std::string path = WriteHierarchyFile("level.assets");
    const auto placeOf = [](int instanceID) {
        std::string file;
        int64_t object = 0;
        if (!FindStoredPlace(instanceID, &file, &object))
            return std::string("none");
        return file + " " + std::to_string(static_cast<long long>(object));
    };
    const std::string asset = path + " 5";
    for (const bool preallocate : {true, false})
    {
        SCOPED_TRACE(preallocate ? "read whole into a range" : "mapped");
        std::vector<int64_t> localIDs;
        std::vector<int> instanceIDs;
        LoadProgress progress;
        ASSERT_EQ(PM().LoadWholeFileOnWorker(path.c_str(), localIDs, instanceIDs, -1, preallocate, progress), 0);
        PM().IntegrateLoadedObjects();
        if (preallocate)
            PM().UnloadFile(path.c_str());
        ASSERT_EQ(instanceIDs.size(), 5u);
        for (size_t i = 0; i < instanceIDs.size(); ++i)
            EXPECT_EQ(placeOf(instanceIDs[i]), path + " " + std::to_string(static_cast<long long>(localIDs[i])));

        Object* original = FindObjectInInstanceIDMap(instanceIDs[4]);
        ASSERT_NE(original, nullptr);
        Object* copy = CloneObject(*original);
        ASSERT_NE(copy, nullptr);
        Object* copyOfCopy = CloneObject(*copy);
        ASSERT_NE(copyOfCopy, nullptr);
        const int copyID = copy->GetInstanceID(), copyOfCopyID = copyOfCopy->GetInstanceID();
        EXPECT_EQ(placeOf(copyID), asset);
        EXPECT_EQ(placeOf(copyOfCopyID), asset);

        const int rootID = instanceIDs[0];
        if (!preallocate)
        {
            ASSERT_TRUE(PM().RemoveInstanceIDsOfFile(path.c_str()));
            SerializedObjectIdentifier identifier;
            EXPECT_FALSE(PM().InstanceIDToFileAndPathID(rootID, identifier));
            EXPECT_EQ(placeOf(rootID), path + " 1");
            EXPECT_EQ(placeOf(instanceIDs[4]), asset);
        }
        DestroySingleObject(original);
        EXPECT_EQ(placeOf(copyID), asset);
        EXPECT_EQ(placeOf(copyOfCopyID), asset);
        // A place kept for an object that was not copied goes with it.
        DestroySingleObject(FindObjectInInstanceIDMap(rootID));
        if (!preallocate)
            EXPECT_EQ(placeOf(rootID), "none");

        EXPECT_EQ(placeOf(MakeAsset("made at run time", 1)->GetInstanceID()), "none");
        DestroySingleObject(copyOfCopy);
        DestroySingleObject(copy);
        for (size_t i = 1; i < 4; ++i)
            DestroySingleObject(FindObjectInInstanceIDMap(instanceIDs[i]));
        PM().UnloadFile(path.c_str());
    }
}

// Once a range has claimed the last positive IDs, a new identifier gets no
// ID (its object is not loaded) instead of a wrapped one; mapped ones keep theirs.
TEST_F(PersistentManagerTest, ExhaustedInstanceIDsAreRefusedNotWrapped)
{
    Remapper& remapper = PM().GetRemapper();
    const int mapped = remapper.SerializedObjectIdentifierToInstanceID(5, 1);
    ASSERT_GT(mapped, 0);
    ASSERT_TRUE(remapper.OpenPreallocatedRange(7, (int64_t(INT_MAX) - (int64_t(mapped) + 2)) / 2));
    remapper.ClosePreallocatedRange();
    EXPECT_EQ(remapper.SerializedObjectIdentifierToInstanceID(5, 2), 0);
    EXPECT_EQ(CountLog("No instance ID is left for an object of a serialized file"), 1);
    EXPECT_EQ(remapper.SerializedObjectIdentifierToInstanceID(5, 1), mapped);
}

TEST_F(PersistentManagerTest, DestroyedObjectsAreNotLoadedAgainWhileTheirFileStaysOpen)
{
    const std::string path = WriteHierarchyFile("a.assets");
    const int id = InstanceIDAt(path, 5);
    Object* asset = PPtr<Object>(id).Dereference();
    ASSERT_NE(asset, nullptr);
    // Destroying a persistent object marks it destroyed in its file.
    DestroySingleObject(asset);
    EXPECT_FALSE(PM().CanLoadObject(id));
    std::vector<int64_t> localIDs;
    PM().GetObjectsInFile(path.c_str(), localIDs);
    EXPECT_EQ(localIDs, (std::vector<int64_t>{1, 2, 3, 4}));
    // A file with a destroyed mark survives the unused-file sweep.
    PM().UnloadUnusedFiles();
    EXPECT_TRUE(PM().IsFileLoaded(path.c_str()));
    EXPECT_EQ(PPtr<Object>(id).Dereference(), nullptr);
}

TEST_F(PersistentManagerTest, StreamsPathRemapsAndLoadErrors)
{
    const std::string path = WriteHierarchyFile("bundle.bin");
    EXPECT_TRUE(PM().LoadFileStream("archive:/CAB-1", path.c_str(), 0, 0, -1));
    EXPECT_TRUE(PM().HasMemoryFile("archive:/CAB-1"));
    EXPECT_FALSE(PM().LoadFileStream("archive:/CAB-1", path.c_str(), 0, 0, -1));
    EXPECT_EQ(CountLog("Tryng to load a stream which is already loaded."), 1);
    PM().UnloadUnusedFiles();
    EXPECT_TRUE(PM().IsFileLoaded("archive:/CAB-1"));
    EXPECT_NE(PPtr<Object>(InstanceIDAt("archive:/CAB-1", 5)).Dereference(), nullptr);
    PM().UnloadFile("archive:/CAB-1");
    EXPECT_FALSE(PM().HasMemoryFile("archive:/CAB-1"));

    // A remap keeps its first target; an empty target removes it.
    PM().SetPathRemap("Library/Remapped", path.c_str());
    PM().SetPathRemap("library/remapped", "elsewhere");
    EXPECT_EQ(PM().RemapPathName("LIBRARY/REMAPPED"), path);
    PM().SetPathRemap("library/REMAPPED", "");
    EXPECT_NE(PM().RemapPathName("library/remapped"), path);

    // A file too new reports; a missing file reports nothing.
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    bytes[11] = 16; // the big-endian version word
    const std::string newer = Path("newer.assets");
    std::ofstream(newer, std::ios::binary) << bytes;
    EXPECT_EQ(PM().ReportLoadError(newer.c_str()),
              "Failed to load '" + newer + "' because its serialized file version is higher than what this version of Quarn supports.");
    bytes[11] = 1;
    const std::string broken = Path("broken.assets");
    std::ofstream(broken, std::ios::binary) << bytes;
    EXPECT_EQ(PM().ReportLoadError(broken.c_str()), "Unknown error occurred while loading '" + broken + "'.");
    EXPECT_EQ(PM().ReportLoadError(Path("missing.assets").c_str()), "");
}

TEST_F(PersistentManagerTest, ReloadFromDiskRestoresTheStoredState)
{
    const std::string path = WriteHierarchyFile("a.assets");
    TestAsset* asset = dynamic_cast<TestAsset*>(PPtr<Object>(InstanceIDAt(path, 5)).Dereference());
    ASSERT_NE(asset, nullptr);
    asset->m_Value = 99;
    EXPECT_TRUE(PM().ReloadFromDisk(asset));
    EXPECT_EQ(asset->m_Value, 7);

    TestAsset* runtime = MakeAsset("runtime", 1);
    EXPECT_FALSE(PM().ReloadFromDisk(runtime));
    EXPECT_EQ(CountLog("Trying to reload asset from disk that is not stored on disk"), 1);
}

TEST_F(PersistentManagerTest, AfterLoadQueueOrder)
{
    struct Case
    {
        int classID;
        int bucket;
    };
    const Case cases[] = {{ClassID::Animator, 6}, {ClassID::MonoBehaviour, 8}, {156, 7}, {50, 2},
                          {ClassID::Rigidbody, 2}, {ClassID::GameObject, 5}, {ClassID::Canvas, 4},
                          {ClassID::Transform, 5}, {ClassID::TimeManager, 0}, {ClassID::Material, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(AfterLoadQueue::BucketOfClass(c.classID), c.bucket) << c.classID;

    RecordingBehaviour* a = QuarnNew<RecordingBehaviour>(kMemBaseObject, kMemBaseObject, kCreateObjectDefault);
    RecordingBehaviour* b = QuarnNew<RecordingBehaviour>(kMemBaseObject, kMemBaseObject, kCreateObjectDefault);
    a->AssignNewInstanceID();
    b->AssignNewInstanceID();
    Track(a);
    Track(b);
    const int low = std::min(a->GetInstanceID(), b->GetInstanceID());
    const int high = std::max(a->GetInstanceID(), b->GetInstanceID());
    AfterLoadQueue queue(kMemTempAlloc);
    queue.Add(*a);
    queue.Add(*b);
    queue.RunAfterLoad(0, false);
    queue.RunAfterLoadSortedByID();
    EXPECT_EQ(s_AfterLoads, (std::vector<std::string>{
                                "behaviour " + std::to_string(high) + ":0", "behaviour " + std::to_string(low) + ":0",
                                "behaviour " + std::to_string(low) + ":3", "behaviour " + std::to_string(high) + ":3"}));
}

TEST_F(PersistentManagerTest, AfterLoadQueueSkipsAnObjectAnEarlierAfterLoadDestroyed)
{
    // The queue's objects enter the instance-ID map first; each is found again
    // by ID when its turn comes, so one destroyed meanwhile is not called.
    for (bool destroyLater : {false, true})
    {
        SCOPED_TRACE(destroyLater);
        s_AfterLoads.clear();
        RecordingBehaviour* objects[3];
        AfterLoadQueue queue(kMemTempAlloc);
        for (RecordingBehaviour*& object : objects)
        {
            object = QuarnNew<RecordingBehaviour>(kMemBaseObject, kMemBaseObject, kCreateObjectDefault);
            object->AssignNewInstanceID();
            queue.Add(*object);
        }
        queue.InsertInstanceIDs();
        std::sort(std::begin(objects), std::end(objects),
                  [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
        const int ids[3] = {objects[0]->GetInstanceID(), objects[1]->GetInstanceID(), objects[2]->GetInstanceID()};
        RecordingBehaviour::s_DestroyOnAfterLoad = destroyLater ? objects[1] : nullptr;
        queue.RunAfterLoadSortedByID();
        std::vector<std::string> expected;
        for (int i = 0; i < 3; ++i)
            if (!destroyLater || i != 1)
                expected.push_back("behaviour " + std::to_string(ids[i]) + ":3");
        EXPECT_EQ(s_AfterLoads, expected);
        for (int i = 0; i < 3; ++i)
            if (!destroyLater || i != 1)
                DestroySingleObject(objects[i]);
        EXPECT_EQ(FindObjectInInstanceIDMap(ids[1]), nullptr);
    }
}
