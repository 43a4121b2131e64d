#include "files/ResourceManager.h"
#include "tests/scene/ManagerTestSupport.h"
#include "tests/serialize/SerializeTestSupport.h"
#include "text/Font.h"

using namespace serializetest;

namespace
{
class ResourceManagerTest : public scenetest::ManagerTest
{
protected:
    // Builds one entry from plain ids; the tests don't produce objects for them.
    static ResourceManager_Dependency Depends(int object, std::vector<int> dependencies)
    {
        ResourceManager_Dependency dependency;
        dependency.m_Object.SetInstanceID(object);
        for (int id : dependencies)
            dependency.m_Dependencies.push_back(PPtr<Object>(id));
        return dependency;
    }
};

TEST_F(ResourceManagerTest, PathsAreFoundLowerCasedAndEqualPathsKeepTheirOrder)
{
    ResourceManager* resources = Produce<ResourceManager>();
    resources->SetContainer({{"textures/logo", PPtr<Object>(20)},
                             {"fonts/main", PPtr<Object>(10)},
                             {"textures/logo", PPtr<Object>(30)}});
    // The query is lower-cased before the search, so "Textures/Logo" finds 20 and 30 in the order
    // they were given. A backslash isn't turned into a slash, and "textures" alone finds nothing
    // because the whole path has to match.
    const struct
    {
        const char* path;
        std::vector<int> found;
    } cases[] = {
        {"Textures/Logo", {20, 30}}, {"textures/logo", {20, 30}}, {"textures\\logo", {}},
        {"textures", {}},            {"FONTS/MAIN", {10}},
    };
    for (const auto& c : cases)
    {
        std::vector<int> found;
        const ResourceManager::Range range = resources->FindPath(c.path);
        for (ResourceManager::Container::const_iterator it = range.first; it != range.second; ++it)
            found.push_back(it->second.GetInstanceID());
        EXPECT_EQ(found, c.found) << c.path;
    }
}

TEST_F(ResourceManagerTest, DependencyPassesEndOnCyclesAndWalkOnlyListedObjects)
{
    ResourceManager* resources = Produce<ResourceManager>();
    // 2 -> 4 -> 2 (a cycle); 4 -> 6, which has no entry of its own.
    resources->SetDependentAssets({Depends(4, {2, 6}), Depends(2, {4})});

    // From 2 the walk goes to 4, finds 2 already visited and stops. 6 is left out, since it has no
    // entry, and starting from it below adds nothing either.
    std::set<int> visited;
    resources->PreloadDependenciesPass(2, visited, false);
    EXPECT_EQ(visited, (std::set<int>{2, 4}));
    std::set<int> none;
    resources->PreloadDependenciesPass(6, none, true);
    EXPECT_TRUE(none.empty());
    // Has no result to check; a walk that followed the cycle forever would hang here.
    resources->PreloadDependencies(2); // both passes end
}

// The stored layout with the dependencies in any order.
struct StoredResources
{
    ResourceManager::Container container;
    std::vector<ResourceManager_Dependency> dependencies;

    static const char* GetTypeString() { return "ResourceManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeName(container, "m_Container", "map");
        transfer.Transfer(dependencies, "m_DependentAssets");
    }
};

TEST_F(ResourceManagerTest, ReadingSortsTheDependenciesByObject)
{
    StoredResources stored;
    stored.container = {{"a", PPtr<Object>(8)}, {"b", PPtr<Object>(6)}};
    // Object 8 is stored ahead of 6 on purpose, so that the order found after the read can only
    // come from sorting.
    stored.dependencies = {Depends(8, {2}), Depends(6, {4, 2})};
    const Bytes bytes = WriteValue(stored);
    ResourceManager* resources = Produce<ResourceManager>();
    // Supplies the expected container, which the two reads are compared with.
    resources->SetContainer(stored.container);

    ResourceManager* read = Produce<ResourceManager>();
    EXPECT_EQ(ReadValue<false>(*read, bytes), bytes.size());
    ASSERT_EQ(read->GetDependentAssets().size(), 2u);
    EXPECT_EQ(read->GetDependentAssets()[0].m_Object.GetInstanceID(), 6);
    EXPECT_EQ(read->GetDependentAssets()[0].m_Dependencies.size(), 2u);
    EXPECT_EQ(read->GetContainer(), resources->GetContainer());

    ResourceManager* safe = Produce<ResourceManager>();
    SafeReadValue(*safe, GenerateTree(stored), bytes);
    EXPECT_EQ(safe->GetContainer(), resources->GetContainer());
    // The safe read has to sort as well: 8 was stored first and is now second.
    EXPECT_EQ(safe->GetDependentAssets()[1].m_Object.GetInstanceID(), 8);
}
} // namespace
