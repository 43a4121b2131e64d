#include "files/BuiltinResources.h"
#include "render/mesh/Mesh.h"
#include "render/textures/Texture2D.h"
#include "scene/ClassRegistry.h"
#include "tests/scene/ManagerTestSupport.h"
#include "text/Font.h"

namespace
{
// Instance IDs as the persistent manager would give them: one per local ID.
int InstanceIDForLocalID(const std::string& path, int64_t localID)
{
    EXPECT_EQ(path, "Library/quarn default resources");
    // Doubling keeps the IDs distinct and unlike the local ones, so confusing the two is noticed:
    // 10102 becomes 20204.
    return int(localID * 2);
}

class BuiltinResourcesTest : public scenetest::ManagerTest
{
protected:
    // The object of a built-in entry, as if loaded from the file.
    template<class T>
    T* Load(int64_t localID)
    {
        // Must use the same doubling as InstanceIDForLocalID, or the table would not find the
        // object.
        return Produce<T>(int(localID * 2));
    }
    int Errors(const char* name)
    {
        return scenetest::CountLog(std::string("The resource ") + name + " could not be loaded from the resource file!");
    }

    BuiltinResourceTable m_Table;
};

TEST_F(BuiltinResourcesTest, TheTableHoldsItsEntriesSortedByNameThenClass)
{
    m_Table.RegisterBuiltinResources(&InstanceIDForLocalID);
    const std::vector<BuiltinResourceTable::Resource>& resources = m_Table.GetResources();
    // An exact count, to be changed whenever a built-in entry is added or removed.
    ASSERT_EQ(resources.size(), 66u);
    // The order is strict, so a repeated pair of name and class fails too. strcmp compares bytes,
    // which puts "GUISkin" before "GameSkin".
    for (size_t i = 1; i < resources.size(); ++i)
    {
        const int order = std::strcmp(resources[i - 1].name, resources[i].name);
        EXPECT_TRUE(order < 0 || (order == 0 && resources[i - 1].classID < resources[i].classID)) << resources[i].name;
    }
    for (const BuiltinResourceTable::Resource& resource : resources)
    {
        EXPECT_GT(resource.classID, 0) << resource.name;
        EXPECT_EQ(resource.instanceID, int(resource.localID * 2));
    }

    // "Arial.ttf" has several entries told apart by class. The last two rows are misses, by base
    // class and by letter case; their 0 stays 0 when doubled.
    const struct
    {
        int classID;
        const char* name;
        int64_t localID;
    } cases[] = {
        {ClassID::Material, "Arial.ttf", 10100}, {ClassID::Font, "Arial.ttf", 10102},
        {ClassID::Texture2D, "Arial.ttf", 10103}, {ClassID::Texture2D, "GameSkin/slidert humb hover.png", 11012},
        {ClassID::Texture2D, "GameSkin/textfield hover.png", 11026}, {ClassID::MonoScript, "GUISkin", 12001},
        {ClassID::Shader, "Internal-ErrorShader.shader", 17}, {ClassID::Mesh, "pyramid.fbx", 10213},
        {ClassID::Texture, "Soft.psd", 0}, {ClassID::Font, "arial.ttf", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_Table.FindInstanceID(c.classID, c.name), int(c.localID * 2)) << c.name;
}

TEST_F(BuiltinResourcesTest, ResourcesAreFoundByExactNameAndClass)
{
    m_Table.RegisterBuiltinResources(&InstanceIDForLocalID);
    Font* font = Load<Font>(10102);
    Texture2D* texture = Load<Texture2D>(10103);
    Load<Texture2D>(10001);
    scenetest::ClearLog();

    EXPECT_EQ(m_Table.GetResource<Font>("Arial.ttf"), font);
    EXPECT_EQ(m_Table.GetResource<Texture2D>("Arial.ttf"), texture);
    EXPECT_EQ(Errors("Arial.ttf"), 0);
    // A base class finds no entry; an entry whose object is missing reports too.
    EXPECT_EQ(m_Table.GetResource(ClassID::Texture, "Soft.psd"), nullptr);
    EXPECT_EQ(Errors("Soft.psd"), 1);
    EXPECT_EQ(m_Table.GetResource<Mesh>("Cube.fbx"), nullptr);
    EXPECT_EQ(Errors("Cube.fbx"), 1);
}

TEST_F(BuiltinResourcesTest, BeforeTheTableIsBuiltOnlyEarlyNamesAreReported)
{
    EXPECT_FALSE(m_Table.AreAllResourcesAvailable());
    EXPECT_EQ(m_Table.GetResource<Texture2D>("Soft.psd"), nullptr);
    EXPECT_EQ(Errors("Soft.psd"), 1);
    // The same kind of miss as above, but this name stays silent while the table has not been
    // built.
    EXPECT_EQ(m_Table.GetResource<Mesh>("Cube.fbx"), nullptr);
    EXPECT_EQ(Errors("Cube.fbx"), 0);
}

TEST_F(BuiltinResourcesTest, UnloadingDestroysLoadedResourcesAndEmptiesTheTable)
{
    m_Table.RegisterBuiltinResources(&InstanceIDForLocalID);
    Font* font = Load<Font>(10102);
    // Taken now, because the pointer must not be used once unloading has destroyed the font.
    const int fontID = font->GetInstanceID();
    // The table destroys the font below, so the fixture must give up its hold on it first.
    Forget(font);
    m_Table.UnloadAllResources();
    EXPECT_EQ(FindObjectInInstanceIDMap(fontID), nullptr);
    EXPECT_TRUE(m_Table.GetResources().empty());
    scenetest::ClearLog();
    EXPECT_EQ(m_Table.GetResource<Mesh>("Cube.fbx"), nullptr);
    // The table is empty again, yet this name is now reported: an unloaded table is not treated
    // like one that was never built.
    EXPECT_EQ(Errors("Cube.fbx"), 1);
}
} // namespace
