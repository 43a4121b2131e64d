// The stored form of items, goals, the rank holder and the item manager:
// their settings in field order after the object's own fields; run-time
// state is not stored.
#include "ItemTestSupport.h"
#include "tests/game/GameTestSupport.h"

namespace servicetest
{
namespace
{
using gametest::Fields;

Fields StoredFields(QE::Object* instance)
{
    return gametest::ScriptFields(*static_cast<MonoBehaviour*>(static_cast<Object*>(instance->m_CachedPtr)));
}

using ItemLayoutTest = ItemTest;

TEST_F(ItemLayoutTest, ItemSettingsInOrder)
{
    const Fields item = StoredFields(New<Item>("Item"));
    const Fields expected{{"BasePrice", "int"},
                          {"SalePrice", "int"},
                          {"SaleYear", "int"},
                          {"SaleStartMonth", "int"},
                          {"SaleStartDay", "int"},
                          {"SaleEndMonth", "int"},
                          {"SaleEndDay", "int"},
                          {"MinRank", "int"},
                          {"RequiredItem", "PPtr<$Item>"},
                          {"Hidden", "UInt8"},
                          {"Title", "string"},
                          {"Description", "string"},
                          {"DescriptionScale", "float"},
                          {"TextureName", "string"},
                          {"PromoTexture", "string"},
                          {"PromoText", "string"},
                          {"PromoExtra", "PPtr<$Object>"},
                          {"PromoTextAlt", "string"},
                          {"MenuIcon", "PPtr<$Object>"},
                          {"MenuPreview", "PPtr<$Object>"},
                          {"SelectSound", "PPtr<$SoundAsset>"},
                          {"Goals", "vector"},
                          {"GoalFlags", "int"},
                          {"MenuBadge", "PPtr<$Object>"},
                          {"MenuDetail", "PPtr<$Object>"},
                          {"Packs", "vector"}};
    EXPECT_EQ(item, expected);
    Fields form = StoredFields(New<FormFactorItem>("Wax"));
    ASSERT_EQ(form.size(), expected.size() + 2);
    EXPECT_EQ(Fields(form.end() - 2, form.end()), (Fields{{"Glide", "float"}, {"Grip", "float"}}));
}

TEST_F(ItemLayoutTest, GoalRankAndManagerSettingsInOrder)
{
    EXPECT_EQ(StoredFields(New<CountingGoal>("Goal")),
              (Fields{{"Description", "string"},
                      {"TextScale", "float"},
                      {"RequiredFlags", "int"},
                      {"MinRank", "int"},
                      {"RequiredItem", "PPtr<$Item>"},
                      {"RequiredItems", "vector"}}));
    // The rank and reward records are of the game's own classes (see the
    // groups below).
    EXPECT_EQ(StoredFields(m_Rank), (Fields{{"Rank", "int"}, {"GoalsAtRank", "int"}}));
    EXPECT_EQ(StoredFields(New<MissionManager>("Missions")), (Fields{{"GoalPool", "vector"},
                                                                     {"ActiveGoalCount", "int"},
                                                                     {"GoalsPerItem", "int"},
                                                                     {"GoalLimit", "int"},
                                                                     {"EffectPrefab", "PPtr<$ParticleEmitter>"},
                                                                     {"EffectDuration", "float"},
                                                                     {"PanelPrefab", "PPtr<$GoalsPanel>"},
                                                                     {"BannerPrefab", "PPtr<$NoticeBanner>"},
                                                                     {"LimitGoals", "UInt8"}}));
    EXPECT_EQ(StoredFields(New<CountedStock>("Stock")), Fields{});
    // The groups are records of the game's own class, stored where the game's
    // image is a script assembly as in the player; the harness's assembly
    // list does not name it, so only the other fields show here.
    EXPECT_EQ(StoredFields(NewManager({})), (Fields{{"Stocks", "vector"}, {"MenuExtra", "PPtr<$Object>"}}));
}
} // namespace
} // namespace servicetest
