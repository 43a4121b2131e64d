/*
 * Runs asset bundles from end to end: files are written from live objects, packed into web
 * streams, extracted, searched, loaded and unloaded, straight from memory or through the bundle
 * cache, with downloads fed by hand. The usual path is BundleFile, Download, ExtractAssetBundle,
 * UnloadAssetBundle; AssetBundleTest supplies the managers for it and CachedBundleTest adds a
 * cache folder and a fixed clock. The managers, the log and the map of live objects are global, so
 * the order of set-up and teardown matters and a test has to account for each object it leaves.
 */
#include "tests/scene/ManagerTestSupport.h"
#include "WebStreamWriter.h"
#include "AssetBundleFuzzEntry.h"
#include "files/AssetBundle.h"
#include "files/AssetBundleFileSystem.h"
#include "files/AssetBundleLoading.h"
#include "files/AssetBundleManager.h"
#include "files/CacheManager.h"
#include "files/WWWCached.h"
#include "tests/support/HandFedWWW.h"
#include "core/threads/Thread.h"
#include "core/utility/PathNameUtility.h"
#include "files/FileSystem.h"
#include "files/FileStream.h"
#include "files/LoadSceneOperation.h"
#include "files/PreloadManager.h"
#include "files/WebStreamDecompressor.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/Transform.h"
#include "serialize/PersistentManager.h"
#include "serialize/SerializedFileWriter.h"
#include "playerservices/LevelLoading.h"
#include "tests/support/FuzzSeeds.h"
#include "tests/support/TempFolder.h"
#include <algorithm>
#include <fstream>
#include <sstream>

using namespace scenetest;
using namespace webstreamtest;
using Quarn::GameObject;

namespace
{
// 'second' is the name the colliding test passes to ExtractAssetBundle; the two have to agree for
// the log count to match.
const char kNotSameFiles[] =
    "The AssetBundle 'second' can't be loaded because another AssetBundle with the same files are already loaded";

Object* Make(int classID, const char* name = nullptr)
{
    Object* object = ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault);
    object->ResetToDefaults();
    if (name != nullptr)
        object->SetName(name);
    return object;
}

// Reads with the standard library and not through the file system under test. A file that can't be
// opened gives an empty string.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Compares the whole name, so "hero" does not find "hero mask". With several matches the one
// visited last is answered, with none null, which the tests also use to show that an object is
// gone.
Object* FindByName(int classID, const std::string& name)
{
    Object* found = nullptr;
    ForEachObjectInInstanceIDMap([&](Object* object) {
        if (object->GetClassID() == classID && name == object->GetName())
            found = object;
    });
    return found;
}

// What a generated bundle holds: its name, its compatibility value and its
// assets (container path -> material name).
struct BundleContents
{
    std::string bundleName = "textures";
    // The compatibility check accepts 1 and refuses 0.
    uint32_t runtimeCompatibility = 1;
    // The first two share a path, so looking it up gives a range of two. Tests take the first of
    // the range and expect "hero", so the order of the rows matters.
    std::vector<std::pair<std::string, std::string>> assets = {{"assets/textures/hero.png", "hero"},
                                                               {"assets/textures/hero.png", "hero mask"},
                                                               {"assets/models/villain.fbx", "villain"}};
};

class AssetBundleTest : public ManagerTest
{
protected:
    // Builds the managers in the opposite order to TearDown, the file system before the persistent
    // manager. The log is cleared last, so that messages from set-up don't count in tests that
    // expect an empty log.
    void SetUp() override
    {
        ManagerTest::SetUp();
        CreateFileSystem();
        SetCurrentDirectory(m_Folder.Path());
        CreatePersistentManager();
        ResetLoadedLevelState(-1);
        ClearLog();
    }
    // Ends users before the things they use: pending loads and the cache, then the bundles, then
    // the streams that hold the bundles' bytes, then the persistent manager, and the file system
    // after the last object is destroyed.
    void TearDown() override
    {
        CleanupPreloadManager();
        GetCacheManager().Shutdown();
        SetCacheClock(nullptr);
        // Gathered first and unloaded afterwards, because unloading destroys objects and the map
        // must not change while it is being walked.
        std::vector<AssetBundle*> bundles;
        ForEachObjectInInstanceIDMap([&](Object* object) {
            if (object->GetClassID() == ClassID::AssetBundle)
                bundles.push_back(static_cast<AssetBundle*>(object));
        });
        for (AssetBundle* bundle : bundles)
            UnloadAssetBundle(bundle, true);
        for (WebStreamDecompressor* stream : m_Streams)
            stream->Release();
        // IDs are kept, not pointers: destroying one object can take others with it, and a fresh
        // lookup tells whether an object is still there.
        std::vector<int> loaded;
        ForEachObjectInInstanceIDMap([&](Object* object) { loaded.push_back(object->GetInstanceID()); });
        CleanupPersistentManager();
        // Game objects go in a pass of their own before the materials, and take their components
        // along.
        for (int id : loaded)
            if (Object* object = FindObjectInInstanceIDMap(id); object != nullptr && object->IsDerivedFromClassID(ClassID::GameObject))
                DestroyObjectWithChecks(object, false);
        for (int id : loaded)
            if (Object* object = FindObjectInInstanceIDMap(id); object != nullptr && object->GetClassID() == ClassID::Material)
                DestroySingleObject(object);
        ResetLoadedLevelState(-1);
        DestroyFileSystem();
        FileSystem::SetCurrentDirectory("");
        ManagerTest::TearDown();
    }

    // Writes the objects (the first at local ID 1) and answers the file's bytes.
    std::string WriteFile(const std::vector<Object*>& objects)
    {
        // Uses the objects up: once written they are destroyed, so a later search by name meets
        // only copies loaded from the file. Pointers the caller still holds are dead on return.
        SerializedFileWriter writer;
        int64_t localID = 1;
        for (Object* object : objects)
            writer.AddObject(*object, localID++);
        // The counter gives each file a name of its own, "written0", "written1" and so on, so a
        // test can write several without overwriting one.
        const std::string path = m_Folder / ("written" + std::to_string(m_Written++));
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        // Game objects take their components with them.
        std::vector<int> ids;
        for (Object* object : objects)
            ids.push_back(object->GetInstanceID());
        // Each ID is looked up again before use. For a bundle, a game object and its transform,
        // this pass destroys the game object with the transform, and the next pass finds just the
        // bundle.
        for (int id : ids)
            if (Object* object = FindObjectInInstanceIDMap(id); object != nullptr && object->IsDerivedFromClassID(ClassID::GameObject))
                DestroyObjectWithChecks(object, false);
        for (int id : ids)
            if (Object* object = FindObjectInInstanceIDMap(id))
                DestroySingleObject(object);
        return ReadText(path);
    }

    // The bundle object at local ID 1, then one material per asset; each
    // asset preloads itself.
    std::string BundleFile(const BundleContents& contents)
    {
        AssetBundle* bundle = static_cast<AssetBundle*>(Make(ClassID::AssetBundle));
        bundle->m_AssetBundleName = contents.bundleName;
        bundle->m_RuntimeCompatibility = contents.runtimeCompatibility;
        std::vector<Object*> objects = {bundle};
        for (const std::pair<std::string, std::string>& asset : contents.assets)
        {
            Object* material = Make(ClassID::Material, asset.second.c_str());
            AssetInfo info;
            // Taken before the push_back below, so it is the place the asset is about to get: 0
            // for the first, 1 for the second. With a size of 1 the asset's preload range is
            // itself alone.
            info.preloadIndex = int32_t(bundle->m_PreloadTable.size());
            info.preloadSize = 1;
            info.asset = PPtr<Object>(material->GetInstanceID());
            bundle->m_PreloadTable.push_back(info.asset);
            bundle->AddContainerEntry(asset.first, info);
            objects.push_back(material);
        }
        return WriteFile(objects);
    }

    // A finished in-memory download of the files.
    WebStreamDecompressor* Download(const std::vector<StreamFile>& files)
    {
        WebStreamDecompressor* stream = QuarnNew<WebStreamDecompressor>(kMemFile, "", 0, 0, 0);
        // This reference is held until TearDown, so the stream outlives any bundle extracted from
        // it, also when a test stops early.
        stream->Retain();
        m_Streams.push_back(stream);
        const std::string bytes = BuildWebStream(BuildContent(files), StreamOptions());
        stream->FeedData(bytes.data(), bytes.size(), true);
        stream->StopThreadAndUpdate();
        // An EXPECT, since the ASSERT macros return without a value and can't be used in a
        // function that answers one.
        EXPECT_FALSE(stream->HasError()) << stream->GetError();
        return stream;
    }

    // Asks whether the file is open as a serialized file, which is more than existing: a
    // ".resource" file exists in the archive but is never opened this way.
    static bool IsOpen(const std::string& path) { return GetPersistentManager()->IsFileLoaded(path.c_str()); }

    TempFolder m_Folder;
    int m_Written = 0;
    std::vector<WebStreamDecompressor*> m_Streams;
};
} // namespace

TEST(AssetBundleNames, ArchiveNamesAndSerializedFileExtensions)
{
    // Names starting with "CAB-" or "CustomAssetBundle-" become their own folder. A "BuildPlayer-"
    // name first loses its extension, so a scene and its shared assets end up in the same folder.
    // Other names get no folder.
    const struct
    {
        const char* file;
        const char* relative;
    } names[] = {{"CAB-1a2b", "CAB-1a2b/"},
                 {"CustomAssetBundle-9", "CustomAssetBundle-9/"},
                 {"BuildPlayer-Level1.sharedAssets", "BuildPlayer-Level1/"},
                 {"BuildPlayer-Level1", "BuildPlayer-Level1/"},
                 {"other", ""}};
    for (const auto& name : names)
        EXPECT_EQ(GetArchiveRelativeName(name.file), name.relative) << name.file;
    // Only the last path component is judged: "dir.v/plain" has no extension despite the dot in
    // its folder, and "a.assets/x.txt" ends in ".txt". Case counts, so "x.SHAREDASSETS" is
    // refused.
    for (const char* serialized : {"CAB-x", "a/b.assets", "x.sharedAssets", "dir.v/plain"})
        EXPECT_TRUE(HasAssetsFileExtension(serialized)) << serialized;
    for (const char* other : {"CAB-x.resource", "x.SHAREDASSETS", "a.assets/x.txt"})
        EXPECT_FALSE(HasAssetsFileExtension(other)) << other;
}

TEST_F(AssetBundleTest, PathLookupsAndClampedPreloadRanges)
{
    AssetBundle* bundle = Produce<AssetBundle>();
    EXPECT_EQ(bundle->GetHideFlags(), 61);
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 1u);
    // The test compares these IDs and never dereferences them, so no objects need to stand behind
    // them.
    for (int id : {100, 102, 104})
        bundle->m_PreloadTable.push_back(PPtr<Object>(id));
    const struct
    {
        const char* path;
        // The ranges are cut to the table's three entries. Index 2 with size 50 leaves entry 2
        // alone, ID 104; index -4 with size 3 covers -4 to -2, all before the table, and leaves
        // nothing.
        int32_t index, size, asset;
    } entries[] = {{"assets/textures/hero.png", 0, 1, 10},
                   {"assets/textures/hero.png", 1, 1, 12},
                   {"assets/textures/hero", 0, 0, 14},
                   {"assets/a/hero.jpg", 2, 50, 16}, // runs past the table
                   {"assets/b/broken.txt", -4, 3, 18}};
    for (const auto& entry : entries)
        bundle->AddContainerEntry(entry.path, AssetInfo{entry.index, entry.size, PPtr<Object>(entry.asset)});

    const struct
    {
        // Names are matched without regard to case, and a backslash counts as a slash. A name
        // without a slash is also tried against the last component of each path, with and without
        // its extension.
        const char* name;
        std::vector<int> assets;
    } lookups[] = {{"Assets/Textures/Hero.PNG", {10, 12}},
                   {"assets\\textures\\hero.png", {10, 12}},
                   {"hero", {16}}, // first key in key order whose last component without extension is "hero"
                   {"hero.png", {10, 12}},
                   {"HERO.JPG", {16}},
                   {"textures/hero", {}}, // a name with '/' is a full path
                   {"missing", {}}};
    for (const auto& lookup : lookups)
    {
        std::vector<int> found;
        AssetBundle::Range range = bundle->GetPathRange(lookup.name);
        for (AssetBundle::Container::const_iterator it = range.first; it != range.second; ++it)
            found.push_back(it->second.asset.GetInstanceID());
        EXPECT_EQ(found, lookup.assets) << lookup.name;
    }

    const struct
    {
        int asset;
        // Tells whether the asset is in the container, not whether anything was appended: asset 14
        // is found with an empty range, asset 99 is not found at all.
        bool found;
        std::vector<int> preload;
    } preloads[] = {{12, true, {102}}, {16, true, {104}}, {18, true, {}}, {14, true, {}}, {99, false, {}}};
    for (const auto& preload : preloads)
    {
        std::vector<int> ids;
        EXPECT_EQ(bundle->AppendPreloadEntriesOfAsset(preload.asset, ids), preload.found) << preload.asset;
        EXPECT_EQ(ids, preload.preload) << preload.asset;
    }
}

TEST_F(AssetBundleTest, ExtractedBundleFindsItsAssetsAndUnloadsWithOrWithoutThem)
{
    const std::string file = BundleFile(BundleContents());
    // Both rounds use the same bytes and file names, so the second one also shows that the first
    // left nothing open or mapped that would collide.
    for (bool unloadAll : {false, true})
    {
        SCOPED_TRACE(unloadAll);
        WebStreamDecompressor* stream = Download({{"CAB-1a2b", file}, {"CAB-1a2b.resource", "raw bytes"}});
        AssetBundle* bundle = ExtractAssetBundle(stream, "first", true);
        ASSERT_NE(bundle, nullptr);
        EXPECT_TRUE(TakeLog().empty());
        EXPECT_TRUE(bundle->IsPersistent()) << "the stored bundle object is used";
        // The same stream answers the bundle it already gave; it is not taken for a second bundle
        // with the same files.
        EXPECT_EQ(ExtractAssetBundle(stream, "first", true), bundle) << "asking the same download again";
        EXPECT_EQ(GetAssetBundleManager().FindBundleByName("textures"), bundle);
        EXPECT_TRUE(IsOpen("archive:/CAB-1a2b/CAB-1a2b"));
        EXPECT_FALSE(IsOpen("archive:/CAB-1a2b/CAB-1a2b.resource"));
        EXPECT_TRUE(FileExists("archive:/CAB-1a2b/CAB-1a2b.resource")) << "reachable through the archive";

        std::vector<std::string> found;
        for (const char* name : {"Assets/Textures/Hero.png", "villain", "villain.fbx", "hero"})
        {
            AssetBundle::Range range = bundle->GetPathRange(name);
            ASSERT_NE(range.first, range.second) << name;
            // The container holds references only; dereferencing one is what loads the asset from
            // the bundle's file.
            Object* asset = range.first->second.asset.Dereference();
            ASSERT_NE(asset, nullptr) << name;
            found.push_back(asset->GetName());
        }
        EXPECT_EQ(found, (std::vector<std::string>{"hero", "villain", "villain", "hero"}));
        Object* hero = FindByName(ClassID::Material, "hero");
        // Read now, because after an unload with unloadAll the object is gone and the pointer must
        // not be used.
        const int heroID = hero->GetInstanceID();

        UnloadAssetBundle(bundle, unloadAll);
        EXPECT_TRUE(TakeLog().empty());
        EXPECT_EQ(GetAssetBundleManager().FindBundleByName("textures"), nullptr);
        EXPECT_FALSE(IsOpen("archive:/CAB-1a2b/CAB-1a2b"));
        EXPECT_FALSE(FileExists("archive:/CAB-1a2b/CAB-1a2b.resource"));
        EXPECT_EQ(FindByName(ClassID::AssetBundle, ""), nullptr);
        if (unloadAll)
        {
            EXPECT_EQ(FindObjectInInstanceIDMap(heroID), nullptr);
        }
        else
        {
            ASSERT_EQ(FindObjectInInstanceIDMap(heroID), hero) << "kept as a detached copy";
            SerializedObjectIdentifier identifier;
            // Detached means that the ID no longer leads to a file, so the object can't be loaded
            // again through it.
            EXPECT_FALSE(GetPersistentManager()->InstanceIDToFileAndPathID(heroID, identifier));
            // Loading the bundle again makes new copies.
            AssetBundle* again = ExtractAssetBundle(Download({{"CAB-1a2b", file}}), "again", true);
            ASSERT_NE(again, nullptr);
            Object* copy = again->GetPathRange("hero").first->second.asset.Dereference();
            ASSERT_NE(copy, nullptr);
            // The new bundle makes its own object and does not take up the detached one; unloading
            // it below, loaded objects included, must then leave the old one alone.
            EXPECT_NE(copy, hero);
            UnloadAssetBundle(again, true);
            EXPECT_EQ(FindObjectInInstanceIDMap(heroID), hero);
            // No bundle owns the detached copy any more, so the test destroys it itself. Otherwise
            // the search by name in the next round could find this one.
            DestroySingleObject(hero);
        }
    }
}

TEST_F(AssetBundleTest, CollidingIncompatibleAndInvalidBundlesAreRefused)
{
    const std::string file = BundleFile(BundleContents());
    AssetBundle* first = ExtractAssetBundle(Download({{"CAB-1a2b", file}}), "first", true);
    ASSERT_NE(first, nullptr);
    // A separate stream with the same file name inside: both would need
    // "archive:/CAB-1a2b/CAB-1a2b", so the second is refused and the first stays registered.
    EXPECT_EQ(ExtractAssetBundle(Download({{"CAB-1a2b", file}}), "second", true), nullptr);
    EXPECT_EQ(CountLog(kNotSameFiles), 1);
    EXPECT_EQ(GetAssetBundleManager().FindBundleByName("textures"), first);
    UnloadAssetBundle(first, true);
    ClearLog();

    BundleContents old;
    old.runtimeCompatibility = 0;
    const std::string oldFile = BundleFile(old);
    EXPECT_EQ(ExtractAssetBundle(Download({{"CAB-old", oldFile}}), "old", true), nullptr);
    EXPECT_EQ(CountLog("The AssetBundle 'old' could not be loaded because it is not compatible with this newer version "
                       "of the Quarn runtime. Rebuild the AssetBundle to fix this error."),
              1);
    EXPECT_FALSE(IsOpen("archive:/CAB-old/CAB-old")) << "a refused bundle leaves nothing open";
    EXPECT_EQ(FindByName(ClassID::Material, "hero"), nullptr) << "nor anything loaded";
    EXPECT_EQ(GetAssetBundleManager().FindBundleByName("textures"), nullptr);
    // The same bytes load with the check switched off, so the value 0 was the only reason for the
    // refusal above.
    AssetBundle* unchecked = ExtractAssetBundle(Download({{"CAB-old", oldFile}}), "old", false);
    ASSERT_NE(unchecked, nullptr);
    UnloadAssetBundle(unchecked, true);
    ClearLog();

    // The two downloads fail at different stages. "readme.txt" offers no file that could be the
    // bundle, while "CAB-bad" has a fitting name but its content can't be read as a serialized
    // file, hence the different messages.
    EXPECT_EQ(ExtractAssetBundle(Download({{"readme.txt", "x"}}), "plain", true), nullptr);
    EXPECT_EQ(CountLog("The quarn3d file is not a valid AssetBundle."), 1);
    EXPECT_EQ(ExtractAssetBundle(Download({{"CAB-bad", "not a serialized file"}}), "bad", true), nullptr);
    EXPECT_EQ(CountLog("The AssetBundle 'bad' can't be loaded because it was not built with the right version or build "
                       "target."),
              1);
}

TEST_F(AssetBundleTest, StreamedSceneBundleProvidesItsScene)
{
    AssetBundle* bundle = static_cast<AssetBundle*>(Make(ClassID::AssetBundle));
    bundle->m_IsStreamedSceneAssetBundle = true;
    // The entry carries no asset, just the path. It ends in "Level1.scene" and the files below are
    // called "BuildPlayer-Level1", and "Level1" is the name the scene is asked for by.
    bundle->AddContainerEntry("Assets/Scenes/Level1.scene", AssetInfo());
    GameObject* root = static_cast<GameObject*>(Make(ClassID::GameObject, "bundle scene root"));
    root->AttachComponent(*static_cast<Transform*>(Make(ClassID::Transform)));
    // The bundle comes first to get local ID 1. The transform is listed as well as its game
    // object, because the writer is handed each object separately.
    const std::string scene = WriteFile({bundle, root, root->QueryComponent<Transform>()});
    const std::string shared = WriteFile({Make(ClassID::Material, "scene material")});

    EXPECT_FALSE(IsStreamedSceneAvailable("Level1"));
    AssetBundle* loaded = ExtractAssetBundle(
        Download({{"BuildPlayer-Level1", scene}, {"BuildPlayer-Level1.sharedAssets", shared}}), "scenes", true);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(GetAssetBundleManager().GetStreamedScenePath("Level1"), "archive:/BuildPlayer-Level1/BuildPlayer-Level1");
    EXPECT_TRUE(IsStreamedSceneAvailable("Level1"));

    std::string scenePath, assetPath;
    // Starts at 0 so that the -1 checked below has to come from the call. A scene out of a bundle
    // has no index.
    int index = 0;
    ASSERT_TRUE(PlayerLoadLevel("Level1", -1, scenePath, assetPath, index));
    EXPECT_EQ(assetPath, "archive:/BuildPlayer-Level1/BuildPlayer-Level1.sharedAssets");
    EXPECT_EQ(index, -1);
    LoadSceneOperation* operation = LoadLevelAsync(scenePath, assetPath, index, LoadSceneOperation::kLoadAdditive, false);
    // The load moves on through UpdatePreloading, so the test has to keep calling it. The count
    // ends the wait after 2000 sleeps of a millisecond, and a stuck load then fails the IsDone
    // check and does not hang the run.
    for (int i = 0; i < 2000 && GetPreloadManager().IsLoadingOrQueued(); ++i)
    {
        GetPreloadManager().UpdatePreloading();
        Thread::Sleep(0.001);
    }
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
    EXPECT_NE(FindByName(ClassID::GameObject, "bundle scene root"), nullptr);
    EXPECT_NE(FindByName(ClassID::Material, "scene material"), nullptr);

    // Without unloadAll the scene's objects stay, but the scene can no longer be loaded by name.
    // TearDown destroys the game object and the material.
    UnloadAssetBundle(loaded, false);
    EXPECT_FALSE(IsStreamedSceneAvailable("Level1"));
    EXPECT_EQ(GetAssetBundleManager().GetStreamedScenePath("Level1"), "");
}

// The asset bundle fuzz entry over fixed inputs: a bundle with a resource
// file, a streamed-scene bundle, both with and without the compatibility
// check, and damaged and cut copies of their content. Everything loaded is
// gone afterwards.
TEST_F(AssetBundleTest, FuzzEntryRunsCleanOverFixedInputs)
{
    const std::string file = BundleFile(BundleContents());
    AssetBundle* sceneBundle = static_cast<AssetBundle*>(Make(ClassID::AssetBundle));
    sceneBundle->m_IsStreamedSceneAssetBundle = true;
    sceneBundle->AddContainerEntry("Assets/Scenes/Level1.scene", AssetInfo());
    const std::string scene = WriteFile({sceneBundle});
    const std::vector<std::string> contents = {BuildContent({{"CAB-1a2b", file}, {"CAB-1a2b.resource", "raw bytes"}}),
                                               BuildContent({{"BuildPlayer-Level1", scene}})};
    std::vector<std::string> seeds;
    std::vector<std::string> inputs;
    for (const std::string& content : contents)
        for (char selector : {char(0), char(1)})
        {
            // A char plus a string puts that one byte in front, a zero byte included, which is the
            // layout AssetBundleFuzzOne reads: selector first, then the content.
            seeds.push_back(selector + content);
            AppendWithDamagedCopies(inputs, content, 0, 5, 16, 0x44, std::string(1, selector));
        }
    // Counted after the bundle files are written, when their source objects are gone again. The
    // same total after all inputs means that none of them left an object behind or took one it did
    // not make.
    size_t objects = 0;
    ForEachObjectInInstanceIDMap([&](Object*) { ++objects; });
    for (const std::string& input : inputs)
        EXPECT_EQ(AssetBundleFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
    size_t after = 0;
    ForEachObjectInInstanceIDMap([&](Object*) { ++after; });
    EXPECT_EQ(after, objects);
    EXPECT_EQ(GetAssetBundleManager().FindBundleByName("textures"), nullptr);
    WriteFuzzSeeds("assetbundle", seeds);
}

namespace
{
// A clock that stands still, so what the cache stamps or compares does not depend on when the test
// runs. TearDown sets the real one back by passing null.
int64_t CacheNow()
{
    return 1700000000;
}

class CachedBundleTest : public AssetBundleTest
{
protected:
    // The downloads the cached requests start are fed by the test.
    ScopedHandFedRequests m_HandFed;

    void SetUp() override
    {
        AssetBundleTest::SetUp();
        // Set before the cache is, so the cache works with the fixed time from its start. The wait
        // at the end lets the cache's thread finish its first work before a test looks at the
        // folder.
        SetCacheClock(&CacheNow);
        GetCacheManager().Setup(m_Folder / "cache");
        WaitForBundleCacheThread();
    }

    // Runs the request to its end as the player loop would, delivering the
    // stream to each download it starts. Answers the downloads started.
    int Run(WWWCached* request, const std::string& stream)
    {
        // Each download is retained until the loop is over. That keeps its address from being
        // reused by a later download, which would then look as if it had been fed already.
        std::vector<WWW*> fed;
        for (int i = 0; i < 5000 && !request->IsDone(); ++i)
        {
            WWW* download = request->GetDownload();
            if (download != nullptr && std::find(fed.begin(), fed.end(), download) == fed.end())
            {
                download->Retain();
                fed.push_back(download);
                download->FeedWebStream(stream.data(), stream.size(), true);
            }
            // Both calls stand in for a frame of the player loop: one hands on what the streams
            // have unpacked, the other moves the loading along. The request is waiting for both,
            // so neither can be left out.
            UpdateAllWebStreamDecompressors();
            GetPreloadManager().UpdatePreloading();
            Thread::Sleep(0.001);
        }
        EXPECT_TRUE(request->IsDone());
        for (WWW* download : fed)
            download->Release();
        return int(fed.size());
    }

    // Compares whole entries, which is why the expected lines carry their final newline.
    static int CountConsole(const std::vector<std::string>& console, const std::string& line)
    {
        return int(std::count(console.begin(), console.end(), line));
    }
};
} // namespace

TEST_F(CachedBundleTest, MissDownloadsCachesAndLoadsFromTheCacheAndAWrongCRCDownloadsAgain)
{
    const std::vector<StreamFile> files = {{"CAB-cached", BundleFile(BundleContents())}};
    const std::string stream = BuildWebStream(BuildContent(files), StreamOptions());
    const std::string url = "http://host/bundles/textures.bundle";
    const Hash128 version(7, 0);
    // The folder the cache is expected to use, worked out from the URL and version so that the
    // test can look into it and damage a file there.
    const std::string folder = AppendPathName(m_Folder / "cache/Shared", Cache::GetBundleKey(url, version));
    const std::string starting = "starting www download: " + url + "\n";
    const std::string loading = "loading from cache: " + url + "\n";

    // Then: in the cache already, no download. Last: the cached file was
    // damaged, so its CRC no longer matches; the folder goes and the bundle
    // is downloaded again.
    enum Round { kMiss, kHit, kDamaged };
    // The order is fixed: the hit needs the file the miss put in the cache, and the damage is done
    // to that same file.
    for (Round round : {kMiss, kHit, kDamaged})
    {
        SCOPED_TRACE(round);
        if (round == kDamaged)
        {
            std::string bytes = files[0].data;
            // Flipping bits in the middle byte changes the content but not the size, so it takes
            // the CRC to notice.
            bytes[bytes.size() / 2] ^= 0x5a;
            // The stream is a temporary that ends with this statement, so the bytes are written
            // and the file closed before the request starts.
            std::ofstream(AppendPathName(folder, "CAB-cached"), std::ios::binary) << bytes;
        }
        // Drops what was printed so far, so the counts below belong to this round.
        TakeConsole();
        WWWCached* request = QuarnNew<WWWCached>(kMemNetwork, url, version.hashData.u64[0], version.hashData.u64[1],
                                                 ContentCRC(files));
        const int downloads = Run(request, stream);
        const std::vector<std::string> console = TakeConsole();
        EXPECT_EQ(downloads, round == kHit ? 0 : 1);
        EXPECT_EQ(CountConsole(console, starting), round == kHit ? 0 : 1);
        EXPECT_EQ(CountConsole(console, loading), round == kHit ? 0 : 1);
        EXPECT_EQ(request->GetError(), "");

        AssetBundle* bundle = request->GetAssetBundle();
        ASSERT_NE(bundle, nullptr);
        // A bundle from the cache holds a lock on its folder, seen as the "__lock" file and as the
        // folder being in use, for as long as it is loaded.
        ASSERT_NE(bundle->GetCachedBundleLock(), nullptr);
        EXPECT_EQ(bundle->GetCachedBundleLock()->GetFolder(), folder);
        EXPECT_TRUE(FileExists(AppendPathName(folder, "__lock")));
        EXPECT_TRUE(GetCacheManager().GetCurrentCache()->IsInUse(folder));
        EXPECT_EQ(GetAssetBundleManager().FindBundleByName("textures"), bundle);
        Object* hero = bundle->GetPathRange("hero").first->second.asset.Dereference();
        ASSERT_NE(hero, nullptr);
        EXPECT_STREQ(hero->GetName(), "hero");

        // Unloading gives up the lock but keeps the cached file, which the next round needs.
        UnloadAssetBundle(bundle, true);
        EXPECT_FALSE(FileExists(AppendPathName(folder, "__lock")));
        EXPECT_FALSE(GetCacheManager().GetCurrentCache()->IsInUse(folder));
        EXPECT_TRUE(FileExists(AppendPathName(folder, "CAB-cached")));
        // After the damaged round this shows that the file was replaced by the good bytes, and not
        // just passed over.
        EXPECT_EQ(ReadText(AppendPathName(folder, "CAB-cached")), files[0].data);
        request->Release();
    }
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(AssetBundleTest, OlderStoredLayoutsRead)
{
    // The layout of version 1: a path and an asset, without a preload range.
    typedef std::vector<std::pair<std::string, PPtr<Object>>> OldContainer;
    AssetBundle* source = Produce<AssetBundle>();
    source->m_PreloadTable.push_back(PPtr<Object>(40));
    source->AddContainerEntry("b", AssetInfo{0, 1, PPtr<Object>(22)});
    source->m_AssetBundleName = "named";
    // Holds the written fields by name. Each version below gets a reader of its own from it, so
    // that removing or replacing fields in one round does not reach the next.
    FieldStoreTransfer written(false);
    source->Transfer(written);

    for (int version : {1, 2, 3})
    {
        SCOPED_TRACE(version);
        FieldStoreTransfer reader = written.ToReader();
        reader.m_StoredVersion = version;
        if (version == 1)
        {
            reader.m_Fields.clear();
            // Out of order and with "b" twice: reading must sort by path, keep both entries in
            // their stored order (22, then 24) and give them empty preload ranges.
            reader.m_Fields["m_Container"] = OldContainer{{"b", PPtr<Object>(22)}, {"a", PPtr<Object>(20)}, {"b", PPtr<Object>(24)}};
            reader.m_Fields["m_MainAsset"] = PPtr<Object>(20);
        }
        // A new bundle starts with the value 1, so reading has to set 0 when the field is absent.
        // Otherwise an older bundle would pass the compatibility check.
        if (version == 2)
            reader.m_Fields.erase("m_RuntimeCompatibility");
        AssetBundle* read = Produce<AssetBundle>();
        read->Transfer(reader);
        EXPECT_EQ(read->m_RuntimeCompatibility, version == 3 ? 1u : 0u);
        std::vector<std::tuple<std::string, int, int, int>> container;
        for (const AssetBundle::ContainerEntry& entry : read->GetContainer())
            container.emplace_back(entry.first, entry.second.preloadIndex, entry.second.preloadSize,
                                   entry.second.asset.GetInstanceID());
        if (version == 1)
        {
            EXPECT_EQ(container, (std::vector<std::tuple<std::string, int, int, int>>{
                                     {"a", 0, 0, 20}, {"b", 0, 0, 22}, {"b", 0, 0, 24}}));
            EXPECT_EQ(read->m_MainAsset.asset.GetInstanceID(), 20);
            EXPECT_EQ(read->m_AssetBundleName, "");
        }
        else
        {
            EXPECT_EQ(container, (std::vector<std::tuple<std::string, int, int, int>>{{"b", 0, 1, 22}}));
            EXPECT_EQ(read->m_AssetBundleName, "named");
        }
    }
}

// A cached bundle whose file name is already loaded from another bundle is
// refused with the name clash and not downloaded again.
TEST_F(CachedBundleTest, ANameClashWithALoadedBundleEndsTheRequest)
{
    const std::vector<StreamFile> files = {{"CAB-cached", BundleFile(BundleContents())}};
    const std::string stream = BuildWebStream(BuildContent(files), StreamOptions());
    AssetBundle* loaded = ExtractAssetBundle(Download(files), "loaded", true);
    ASSERT_NE(loaded, nullptr);

    WWWCached* request = QuarnNew<WWWCached>(kMemNetwork, "http://host/other.bundle", 1, 0, 0);
    // The URL is not in the cache, so it is downloaded once. The load from the cache then meets
    // "CAB-cached" already open from memory; a second download would meet the same name, so the
    // request ends with the error.
    EXPECT_EQ(Run(request, stream), 1) << "one download into the cache";
    EXPECT_EQ(request->GetError(),
              "Cannot load cached AssetBundle. A file of the same name is already loaded from another AssetBundle.");
    EXPECT_EQ(request->GetAssetBundle(), nullptr);
    EXPECT_EQ(GetAssetBundleManager().FindBundleByName("textures"), loaded);
    request->Release();
}

// A plain request keeps every byte it is fed, judges once whether they form
// a web stream, and reports progress, time left and the response as the
// transfer hands them over.
TEST_F(AssetBundleTest, PlainRequestKeepsItsBytesAndReportsProgress)
{
    const std::string body = "<html>not a web stream</html>";
    WWW* request = HandFedWWW::New("http://host/page");
    EXPECT_EQ(request->GetData(), nullptr);
    EXPECT_EQ(request->GetSize(), 0);
    EXPECT_EQ(request->GetProgress(), 0.0f);
    EXPECT_EQ(request->GetUploadProgress(), 0.0f);
    EXPECT_EQ(request->GetResponseHeaders(), "");

    // The first number is the announced length. It is corrected from 58 to 29 by the second
    // response, and the progress below, 10 of 29, is measured against the later one.
    request->FeedResponse(body.size() * 2, "Status: HTTP/1.1 200 OK\nContent-Type: text/html\n");
    EXPECT_EQ(request->GetUploadProgress(), 1.0f);
    EXPECT_EQ(request->GetResponseHeaders(), "Status: HTTP/1.1 200 OK\nContent-Type: text/html\n");
    request->FeedResponse(body.size(), nullptr);
    EXPECT_EQ(request->GetResponseHeaders(), "Status: HTTP/1.1 200 OK\nContent-Type: text/html\n")
        << "a response without header text keeps the text there is";

    request->FeedWebStream(body.data(), 3, false);
    request->FeedWebStream(body.data() + 3, 7, false);
    EXPECT_FALSE(request->IsDownloadingDone());
    EXPECT_FALSE(request->IsDone());
    EXPECT_FLOAT_EQ(request->GetProgress(), 10.0f / float(body.size()));
    EXPECT_GT(request->GetETA(), 0.0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(request->GetPartialData()), request->GetPartialSize()),
              body.substr(0, 10));

    request->FeedWebStream(body.data() + 10, body.size() - 10, true);
    // Arrives after the end was announced, so the data stays at 29 bytes and does not grow to 33.
    request->FeedWebStream("late", 4, true);
    EXPECT_TRUE(request->IsDownloadingDone());
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->GetWebStream(), nullptr);
    EXPECT_EQ(request->GetProgress(), 1.0f);
    EXPECT_EQ(request->GetETA(), 0.0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(request->GetData()), request->GetSize()), body)
        << "bytes after the end are not taken";
    EXPECT_EQ(request->GetError(), "");
    request->SetError("404: Not Found");
    EXPECT_EQ(request->GetError(), "404: Not Found");
    request->Release();
}

TEST_F(AssetBundleTest, CancelEndsTheTransferAtTheNextArrival)
{
    WWW* request = HandFedWWW::New("http://host/big");
    request->FeedWebStream("abc", 3, false);
    request->Cancel();
    EXPECT_FALSE(request->IsDone()) << "the stop waits for the transfer";
    request->FeedWebStream("def", 3, false);
    EXPECT_TRUE(request->IsDone());
    // The arrival that ends the cancelled transfer still counts: 3 bytes before the cancel and 3
    // with it.
    EXPECT_EQ(request->GetSize(), 6);
    request->Cancel();
    EXPECT_TRUE(request->IsDone());
    request->Release();
}

// A web stream's bytes stay the request's data and reach the decompressor
// once each, whatever the sizes of the arrivals; a broken stream's error
// names the URL.
TEST_F(AssetBundleTest, WebStreamRequestFeedsItsDecompressorAndNamesTheURLInItsError)
{
    const std::vector<StreamFile> files = {{"CAB-plain", BundleFile(BundleContents())}};
    const std::string stream = BuildWebStream(BuildContent(files), StreamOptions());
    for (bool broken : {false, true})
    {
        SCOPED_TRACE(broken);
        const std::string url = broken ? "http://host/broken.bundle" : "http://host/whole.bundle";
        // Cutting the tail leaves a beginning that is recognised as a web stream but can never be
        // unpacked to its end.
        const std::string bytes = broken ? stream.substr(0, stream.size() - 20) : stream;
        WWW* request = HandFedWWW::New(url);
        // The pieces grow as 1, 4, 13, 40 and so on, so the first ones split the header. The
        // position moves on by the old size before the size grows, and the last piece is cut to
        // what is left.
        for (size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 3 + 1)
            request->FeedWebStream(bytes.data() + at, std::min(piece, bytes.size() - at), false);
        // The end can be announced without any bytes, and then the pointer may be null.
        request->FeedWebStream(nullptr, 0, true);
        ASSERT_NE(request->GetWebStream(), nullptr);
        // All bytes are in, but the decompressor may still be working; the error and the bundle
        // are looked at only after it is done.
        request->BlockUntilDone();
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(request->GetData()), request->GetSize()), bytes);
        if (broken)
        {
            ASSERT_TRUE(request->GetWebStream()->HasError());
            EXPECT_EQ(request->GetError(), request->GetWebStream()->GetError() + " URL: " + url);
        }
        else
        {
            EXPECT_EQ(request->GetError(), "");
            AssetBundle* bundle = request->GetAssetBundle();
            ASSERT_NE(bundle, nullptr);
            UnloadAssetBundle(bundle, true);
        }
        request->Release();
    }
    ClearLog();
}

TEST(WWWEta, RemainingBytesOverTheRateSeenSoFar)
{
    const struct
    {
        int64_t received, expected;
        // The time left is the missing bytes over the average rate: 250 of 1000 after 2 s is 125
        // bytes a second, so the other 750 take 6 s. Where no sensible rate or remainder exists
        // the answer is 0.
        double elapsed, eta;
    } cases[] = {
        {500, 1000, 0.05, 0.1}, // less than 0.1 s counts as 0.1 s
        {500, 1000, 1.0, 1.0},  {250, 1000, 2.0, 6.0},
        {500, 0, 1.0, 0.0},     // unknown length
        {1200, 1000, 1.0, 0.0}, // more than announced
        {0, 1000, 1.0, 0.0},    // no rate yet
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(WWW::CalculateEta(c.received, c.expected, 10.0, 10.0 + c.elapsed), c.eta)
            << c.received << " of " << c.expected << " after " << c.elapsed;
}

// What a cached request answers along its way: a miss that starts the
// download, the download under way, the load from the cache after it, the
// end, and a download that failed.
TEST_F(CachedBundleTest, CachedRequestAnswersInEachState)
{
    const std::vector<StreamFile> files = {{"CAB-states", BundleFile(BundleContents())}};
    const std::string stream = BuildWebStream(BuildContent(files), StreamOptions());
    const char kDataMessage[] = "WWWCached data can only be accessed using the assetBundle property!";
    const std::string failed =
        "You are trying to load data from a www stream which had the following error when downloading.\n"
        "404: Not Found";

    auto pump = [&](WWWCached* request, auto until) {
        for (int i = 0; i < 5000 && !until(); ++i)
        {
            // The answer is dropped: asking is what moves the request on to its next step.
            request->IsDone();
            UpdateAllWebStreamDecompressors();
            GetPreloadManager().UpdatePreloading();
            Thread::Sleep(0.001);
        }
        ASSERT_TRUE(until());
    };

    enum State { kMiss, kDownloading, kLoadingFromCache, kDone, kError };
    // One row for each state, in the order a request goes through them. The rows build on each
    // other, since the switch takes the same request further, and only the error row starts a new
    // one.
    const struct
    {
        State state;
        float progress;
        bool etaPositive;
        bool downloadingDone;
        const char* error;
    } table[] = {
        {kMiss, 0.0f, false, false, ""},
        {kDownloading, float(double(stream.size() / 2) / double(stream.size())), true, false, ""},
        {kLoadingFromCache, 1.0f, false, true, ""},
        {kDone, 1.0f, false, true, ""},
        {kError, 0.0f, false, false, "404: Not Found"},
    };

    WWWCached* request = nullptr;
    for (const auto& row : table)
    {
        SCOPED_TRACE(row.state);
        switch (row.state)
        {
        case kMiss:
            request = QuarnNew<WWWCached>(kMemNetwork, "http://host/states.bundle", 3, 0, 0);
            // A download appears only after the cache has been searched without success, so the
            // request has to be moved along until then.
            pump(request, [&] { return request->GetDownload() != nullptr; });
            break;
        case kDownloading:
            // The length has to be announced, or there would be no progress and no time left to
            // work out.
            request->GetDownload()->FeedResponse(stream.size(), nullptr);
            request->GetDownload()->FeedWebStream(stream.data(), stream.size() / 2, false);
            break;
        case kLoadingFromCache:
            request->GetDownload()->FeedWebStream(stream.data() + stream.size() / 2,
                                                  stream.size() - stream.size() / 2, true);
            // The request lets go of its download when the bytes are in the cache. From here on it
            // reports the download as done while the bundle is still being loaded.
            pump(request, [&] { return request->GetDownload() == nullptr; });
            break;
        case kDone:
            pump(request, [&] { return request->IsDone(); });
            break;
        case kError:
            // The finished request is cleared away first, bundle before request, and then replaced
            // by one for a URL the cache does not know.
            UnloadAssetBundle(request->GetAssetBundle(), true);
            request->Release();
            request = QuarnNew<WWWCached>(kMemNetwork, "http://host/missing.bundle", 3, 0, 0);
            pump(request, [&] { return request->GetDownload() != nullptr; });
            // Set before the last bytes, so that the transfer has already failed by the time it
            // ends and the text is not taken for a bundle.
            request->GetDownload()->SetError("404: Not Found");
            request->GetDownload()->FeedWebStream("Not Found", 9, true);
            pump(request, [&] { return request->IsDone(); });
            break;
        }
        // Leaves only the messages of the calls below to be counted.
        ClearLog();
        EXPECT_EQ(request->GetData(), nullptr);
        EXPECT_EQ(request->GetPartialData(), nullptr);
        EXPECT_EQ(request->GetSize(), 0);
        EXPECT_EQ(request->GetPartialSize(), 0);
        // Four, one from each of the getters above: a cached request has no bytes to hand out in
        // any state, not even after a failure.
        EXPECT_EQ(CountLog(kDataMessage), 4);
        EXPECT_FLOAT_EQ(request->GetProgress(), row.progress);
        EXPECT_EQ(request->GetETA() > 0.0, row.etaPositive);
        EXPECT_EQ(request->GetUploadProgress(), 0.0f);
        EXPECT_EQ(request->GetError(), row.error);
        EXPECT_EQ(request->GetURL(), row.state == kError ? "http://host/missing.bundle" : "http://host/states.bundle");
        EXPECT_EQ(request->GetRequestKind(), WWW::kCachedRequest);
        EXPECT_EQ(request->IsDownloadingDone(), row.downloadingDone);
        // Counted after all the getters have run. Just the failed download makes them log this
        // text, once in all; in the other states it must not appear.
        EXPECT_EQ(CountLog(failed), row.state == kError ? 1 : 0);
    }
    request->Release();
    ClearLog();
}
