#include "tests/scene/ManagerTestSupport.h"
#include "files/BuiltinResources.h"
#include "files/FileSystem.h"
#include "render/camera/GraphicsSettings.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"
#include "scene/GlobalManagerLoading.h"
#include "scene/ManagerContext.h"
#include "serialize/PersistentManager.h"
#include "serialize/SerializedFileWriter.h"
#include "tests/support/FuzzSeeds.h"
#include "tests/support/TempFolder.h"
#include "GlobalManagersFuzzEntry.h"
#include <fstream>
#include <sstream>
#include "text/Font.h"
#include <algorithm>

using namespace scenetest;

namespace
{
// The seven managers start-up needs before graphics, by class.
const int kPreloadedClasses[] = {ClassID::PlayerSettings,   ClassID::InputManager,
                                 ClassID::BuildSettings,    ClassID::GraphicsSettings,
                                 ClassID::QualitySettings,  ClassID::RuntimeInitializeOnLoadManager,
                                 ClassID::CloudWebServicesManager};

class GlobalManagerLoadingTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        CreateFileSystem();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        std::vector<Object*> loaded;
        for (InstanceIDToObjectMap::iterator it = GetInstanceIDToObjectMap()->begin(); it != GetInstanceIDToObjectMap()->end(); ++it)
            if (it->first > 0)
                loaded.push_back(it->second);
        CleanupPersistentManager();
        for (Object* object : loaded)
            DestroySingleObject(object);
        ClearManagerTable();
        DestroyFileSystem();
        ManagerTest::TearDown();
    }

    // Writes the objects of the classes (local IDs 1, 2, ...) to a file.
    std::string WriteManagers(const std::string& name, const std::vector<int>& classIDs)
    {
        SerializedFileWriter writer;
        std::vector<Object*> made;
        int64_t localID = 1;
        for (int classID : classIDs)
        {
            Object* object = ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault);
            object->ResetToDefaults();
            writer.AddObject(*object, localID++);
            made.push_back(object);
        }
        // The preloaded collections of the graphics settings refer to the
        // file's managers, none of which is a collection: collections have
        // no class of their own, so a load keeps such references and the
        // warm-up must refuse them. The always-included list names shaders
        // only; the file holds none, so its entries are null (a reference
        // there to a manager would be damage, read as null and reported).
        for (Object* object : made)
            if (GraphicsSettings* graphics = dynamic_cast<GraphicsSettings*>(object))
                for (Object* other : made)
                {
                    graphics->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollection>(other->GetInstanceID()));
                    graphics->GetAlwaysIncludedShaders().push_back(PPtr<Shader>());
                }
        const std::string path = m_Folder / name;
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        for (Object* object : made)
            DestroySingleObject(object);
        // Leave the table as start-up finds it.
        ClearManagerTable();
        return path;
    }

    TempFolder m_Folder;
};

std::vector<int> AllGlobalManagerClasses()
{
    std::vector<int> classes;
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
        if (GetManagerTable().classIDs[slot] != -1)
            classes.push_back(GetManagerTable().classIDs[slot]);
    return classes;
}
} // namespace

TEST_F(GlobalManagerLoadingTest, PreloadFindsTheSevenSettingsManagersOrNamesTheFirstMissing)
{
    const std::string complete =
        WriteManagers("mainData", std::vector<int>(std::begin(kPreloadedClasses), std::end(kPreloadedClasses)));
    EXPECT_EQ(PreloadGlobalManagerFile(complete.c_str()), "");
    for (int slot : {kPlayerSettingsSlot, kInputManagerSlot, kBuildSettingsSlot, kGraphicsSettingsSlot,
                     kQualitySettingsSlot, kRuntimeInitializeOnLoadManagerSlot, kCloudWebServicesManagerSlot})
    {
        ASSERT_NE(GetManagerPtrFromTable(slot), nullptr) << slot;
        EXPECT_EQ(GetManagerPtrFromTable(slot)->GetClassID(), GetManagerTable().classIDs[slot]);
        EXPECT_TRUE(GetManagerPtrFromTable(slot)->IsPersistent());
    }
    // The graphics settings keep their references to the file's managers,
    // and the warm-up passes over them (none is a collection) silently.
    GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    ASSERT_EQ(graphics->GetPreloadedShaders().size(), 7u);
    EXPECT_EQ(graphics->GetPreloadedShaders()[0].GetInstanceID(),
              GetManagerPtrFromTable(kPlayerSettingsSlot)->GetInstanceID());
    ClearLog();
    graphics->WarmupPreloadedShaders();
    EXPECT_TRUE(TakeLog().empty());

    std::vector<int> withoutBuild(std::begin(kPreloadedClasses), std::end(kPreloadedClasses));
    withoutBuild.erase(std::find(withoutBuild.begin(), withoutBuild.end(), int(ClassID::BuildSettings)));
    const std::string missing = WriteManagers("mainDataWithoutBuild", withoutBuild);
    EXPECT_EQ(PreloadGlobalManagerFile(missing.c_str()), "Could..... not preload global game manager #10   i=2");
}

TEST_F(GlobalManagerLoadingTest, LoadingCreatesMissingManagersAndRefusesDuplicates)
{
    std::vector<int> classes = AllGlobalManagerClasses();
    classes.erase(std::find(classes.begin(), classes.end(), int(ClassID::TimeManager)));
    const std::string path = WriteManagers("mainData", classes);
    TakeConsole();
    EXPECT_EQ(PlayerLoadGlobalManagers(path.c_str()), "");
    EXPECT_EQ(TakeConsole(), (std::vector<std::string>{"Loading manager failed, creating from code 5\n"}));
    ASSERT_NE(GetManagerPtrFromTable(kTimeManagerSlot), nullptr);
    EXPECT_LT(GetManagerPtrFromTable(kTimeManagerSlot)->GetInstanceID(), 0) << "created from code";
    EXPECT_GT(GetManagerPtrFromTable(kPlayerSettingsSlot)->GetInstanceID(), 0) << "loaded from the file";
    for (int slot : {kNavMeshAreasSlot, kPhysics2DSettingsSlot, kSceneSettingsSlot, kNavMeshSettingsSlot})
        EXPECT_EQ(GetManagerPtrFromTable(slot), nullptr);
    // The low IDs stay with the global managers.
    EXPECT_EQ(GetPersistentManager()->InstanceIDForPathAndLocalID((m_Folder / "other").c_str(), 1), 10002);
}

TEST_F(GlobalManagerLoadingTest, DuplicateGlobalManagersFailTheLoad)
{
    const std::string path = WriteManagers("mainData", AllGlobalManagerClasses());
    // A second tag manager already in memory next to the one of the file.
    Object* extra = ProduceObject(ClassID::TagManager, 0, kMemBaseObject, kCreateObjectDefault);
    Track(extra);
    EXPECT_EQ(PlayerLoadGlobalManagers(path.c_str()), "PlayerLoadGlobalManagers:  Too many instances of TagManager\n");
    EXPECT_EQ(GetManagerPtrFromTable(kTagManagerSlot), nullptr);
}

TEST_F(GlobalManagerLoadingTest, BuiltinResourcesLoadFromTheDefaultResourceFileByNameAndClass)
{
    SerializedFileWriter writer;
    Font* font = static_cast<Font*>(ProduceObject(ClassID::Font, 0, kMemBaseObject, kCreateObjectDefault));
    font->ResetToDefaults();
    font->SetName("Arial.ttf");
    writer.AddObject(*font, 10102);
    const std::string path = m_Folder / "quarn default resources";
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    DestroySingleObject(font);

    GetPersistentManager()->SetPathRemap("Library/quarn default resources", path.c_str());
    InitializeBuiltinResources();
    EXPECT_EQ(GetBuiltinResourceTable().GetResources().size(), 66u);
    Font* loaded = GetBuiltinResourceTable().GetResource<Font>("Arial.ttf");
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetName(), "Arial.ttf");
    // Objects of the built-in file carry every hide flag.
    EXPECT_EQ(loaded->GetHideFlags(), 0x3F);
    ClearLog();
    EXPECT_EQ(GetBuiltinResourceTable().GetResource(ClassID::Shader, "Internal-ErrorShader.shader"), nullptr);
    EXPECT_EQ(CountLog("The resource Internal-ErrorShader.shader could not be loaded from the resource file!"), 1);
    GetBuiltinResourceTable().UnloadAllResources();
    // An emptied table keeps reporting every name; the tests after this one
    // start from the table as the process creates it.
    GetBuiltinResourceTable() = BuiltinResourceTable();
}

// The global manager fuzz entry over fixed inputs: the settings managers'
// file and the file of every manager, preloaded and loaded, intact, damaged
// and cut short. Nothing stays in memory afterwards.
TEST_F(GlobalManagerLoadingTest, FuzzEntryRunsCleanOverFixedInputs)
{
    std::vector<std::string> files;
    for (const std::string& path :
         {WriteManagers("settings", std::vector<int>(std::begin(kPreloadedClasses), std::end(kPreloadedClasses))),
          WriteManagers("all", AllGlobalManagerClasses())})
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        files.push_back(bytes.str());
    }
    std::vector<std::string> seeds;
    std::vector<std::string> inputs;
    for (const std::string& file : files)
        for (char selector : {char(0), char(1)})
        {
            seeds.push_back(selector + file);
            AppendWithDamagedCopies(inputs, file, 0, 3, 24, 0x6B, std::string(1, selector));
        }
    size_t objects = 0;
    ForEachObjectInInstanceIDMap([&](Object*) { ++objects; });
    for (const std::string& input : inputs)
        EXPECT_EQ(GlobalManagersFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
    size_t after = 0;
    ForEachObjectInInstanceIDMap([&](Object*) { ++after; });
    EXPECT_EQ(after, objects);
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
        EXPECT_EQ(GetManagerPtrFromTable(slot), nullptr) << slot;
    WriteFuzzSeeds("globalmanagers", seeds);
}
