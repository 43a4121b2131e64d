// The spawner item: while it is its group's selected item, its support
// object (the magnet) is in the world.
#include "SpawnerTestSupport.h"
#include "game/gameplay/world/Magnet.h"
#include "game/services/ItemKinds.h"

namespace spawnertest
{
TEST_F(SpawnerTest, ASelectedSpawnerItemKeepsItsSupportObjectInTheWorldUntilTheSelectionLeaves)
{
    // The magnet prefab (active, as a prefab asset is): it must not count
    // as the live support object.
    Magnet* prefab = Add<Magnet>("MagnetPrefab");
    Magnet::Statics() = MagnetStatics{};
    SpawnerItem* item = Add<SpawnerItem>("MagnetItem", [&](SpawnerItem* i) { i->Prefab = prefab; });
    Item* plain = Add<Item>("Plain");
    ItemManager* items = AddItems("powers", {item, plain}, nullptr);
    ItemGroup* group = items->Groups->Items()[0];
    group->SelectedIndex = -1;

    group->Select(0, false);
    Magnet* live = Magnet::get_Instance();
    ASSERT_NE(live, nullptr);
    EXPECT_NE(live, prefab);
    Frame();
    ASSERT_NE(Magnet::get_Instance(), nullptr);

    group->Select(1, false);
    Frame();
    EXPECT_EQ(Magnet::get_Instance(), nullptr) << "the live magnet is destroyed";
    EXPECT_TRUE(QE::Object::op_Implicit(prefab));

    // Without a live support object, leaving the selection destroys nothing.
    group->Select(0, false);
    Frame();
    QE::Object::Destroy(Magnet::get_Instance()->get_gameObject());
    Frame();
    group->Select(-5, false);
    Frame();
    EXPECT_TRUE(QE::Object::op_Implicit(prefab));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(SpawnerTest, ASpawnerItemWithoutAPrefabSpawnsNothing)
{
    SpawnerItem* item = Add<SpawnerItem>("Empty");
    item->Apply();
    item->Remove();
    EXPECT_EQ(Magnet::get_Instance(), nullptr);
    EXPECT_TRUE(Messages().empty());
}
} // namespace spawnertest
