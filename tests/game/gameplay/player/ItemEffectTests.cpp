// The stock's two player items: when each may be spent, the boost it grants,
// and the form switch with its clamped roll and its push for slow players.
#include "GearTestSupport.h"
#include "game/gameplay/player/ItemEffects.h"
#include "game/services/AppManager.h"
#include "game/services/SaveData.h"

namespace playertest
{
// A form whose tier, reachable tiers and id the tests set.
struct TierForm : Player
{
    // The form test swaps this per row to meet or miss an item's excludedForms; the default "tier"
    // is on no list used here.
    mrt::String* id;
    bool reachable;
    // Tier asked for by the last Boost call. -1 means no boost reached this form, which keeps that
    // case apart from a boost to tier 0.
    int32_t boostedTo;

    void Constructor()
    {
        Player::Constructor();
        id = mrt::StringNew("tier");
        reachable = true;
        boostedTo = -1;
    }
    mrt::String* FormId() { return id; }
    int32_t Tier() { return baseTier; }
    bool Reachable(int32_t) { return reachable; }
    // Only records the request and reports success. baseTier stays as it was, so Tier() gives the
    // same answer after a boost.
    bool Boost(int32_t tier)
    {
        boostedTo = tier;
        return true;
    }
};

MRT_CLASS(TierForm, Player, "GameTests.dll", "PlayerTests", "TierForm")
{
    // The registered strings, not the C++ names, match the player's virtual slots: Tier answers
    // get_BoostTier, Reachable answers CanBoostTo and Boost answers BoostUp. Renaming a string
    // here would lose that match.
    constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
    c.Field("id", &TierForm::id);
    c.Field("reachable", &TierForm::reachable);
    c.Field("boostedTo", &TierForm::boostedTo);
    c.Method<&TierForm::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&TierForm::FormId>("get_FormId", kOverride);
    c.Method<&TierForm::Tier>("get_BoostTier", kOverride);
    c.Method<&TierForm::Reachable>("CanBoostTo", kOverride);
    c.Method<&TierForm::Boost>("BoostUp", kOverride);
}
} // namespace playertest

namespace
{
using namespace playertest;

class ItemEffectTest : public PlayerGearTest
{
protected:
    void SetUp() override
    {
        PlayerGearTest::SetUp();
        AppManager::StaticConstructor();
        // One store object stands in both places, so what is written through one is read through
        // the other.
        SaveData* store = SaveData::New(mrt::StringNew("device"));
        AppManager::set_MainStore(store);
        AppManager::Statics().MergedStore = store;
        AppManager::Statics().LoadPending = false;
        // Placed but not registered here: the form items take it as formPrefab, while the current
        // player comes from AddCurrent.
        m_Target = AddForm("Target", V(0.0f, 30.0f));
    }
    void TearDown() override
    {
        AppManager::StaticConstructor();
        PlayerGearTest::TearDown();
    }
    // A form in the air without gravity, configured before it wakes.
    TierForm* AddForm(const char* name, Vector3 at, const std::function<void(TierForm*)>& configure = {})
    {
        Quarn::GameObject& object = Track(NewGameObject(name));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        wrapper->get_transform()->set_position(at);
        MotionBody* body = Script<MotionBody>(object);
        // Without gravity and drag nothing but the item alters the velocity a test sets. The cap
        // of 300 lies far above the speeds used, the largest of which is about 12.
        body->gravity = 0.0f;
        body->drag = 0.0f;
        body->maxSpeed = 300.0f;
        auto* form = Script<TierForm>(object);
        // Cleared before configure runs, so a test that wants a protected form can still set it.
        form->spawnProtection = 0.0f;
        if (configure)
            configure(form);
        wrapper->SetActive(true);
        return form;
    }
    TierForm* AddCurrent(const std::function<void(TierForm*)>& configure = {})
    {
        TierForm* form = AddForm("Player", V(0.0f, 30.0f), configure);
        PlayerRegistry::Register(form, 0);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(Player::get_Current(), form);
        return form;
    }
    template<class T>
    T* AddItem(const char* name, int32_t count, const std::function<void(T*)>& configure = {})
    {
        T* item = Script<T>(Track(NewGameObject(name)));
        if (configure)
            configure(item);
        // Set after configure, so a callback cannot leave the item with another count than the one
        // asked for.
        item->set_Count(count);
        return item;
    }

    TierForm* m_Target = nullptr;
};

TEST_F(ItemEffectTest, ABoostItemNeedsAPlayerAStockATierBelowItsOwnAndAReachableTier)
{
    struct Case
    {
        bool player;
        int32_t count;
        int32_t tier;
        bool reachable;
        bool usable;
    };
    // Each refused row breaks one condition while the others hold: no player, no stock, tier 4
    // equal to the item's own, tier 5 above it, and a tier out of reach. Only the last row, with 3
    // < 4, stock and a reachable tier, may be used.
    const Case cases[] = {
        {false, 3, 0, true, false}, {true, 0, 0, true, false}, {true, 3, 4, true, false},
        {true, 3, 5, true, false},  {true, 3, 3, false, false}, {true, 3, 3, true, true},
    };
    for (const Case& c : cases)
    {
        // Each row starts without a current player. Otherwise the form of the row before would
        // still be found.
        PlayerRegistry::Unregister(0);
        Player::Statics().Current = nullptr;
        TierForm* player = nullptr;
        if (c.player)
            player = AddCurrent([&](TierForm* f) {
                f->baseTier = c.tier;
                f->reachable = c.reachable;
            });
        BoostItem* item = AddItem<BoostItem>("Boosts", c.count);
        // The tiers in the table are chosen around the default of 4; with another default the rows
        // would no longer mean what they say, so the test stops.
        ASSERT_EQ(item->tier, 4);
        EXPECT_EQ(item->CanUse(), c.usable) << c.player << " " << c.count << " " << c.tier << " " << c.reachable;
        // Use is called whatever CanUse answered, so the refusal has to hold inside Use too: a
        // usable row goes from 3 to 2, a refused one stays at 3, and an empty stock stays at 0.
        item->Use();
        EXPECT_EQ(item->get_Count(), c.usable ? c.count - 1 : c.count);
        if (player != nullptr)
        {
            EXPECT_EQ(player->boostedTo, c.usable ? 4 : -1);
        }
        if (player != nullptr)
            player->get_gameObject()->SetActive(false);
    }
}

TEST_F(ItemEffectTest, AFormItemIsRefusedAtTheTopTierAndForAListedFormWhateverTheStock)
{
    struct Case
    {
        int32_t tier;
        const char* id;
        int32_t count;
        bool usable;
    };
    // The tier 4 row and both listed ids are refused with 5 in stock, so stock cannot outweigh
    // those rules. The last row has a fitting tier and id and fails on its stock of 0 alone.
    const Case cases[] = {
        {4, "tier", 5, false}, {3, "tier", 5, true}, {0, "board", 5, false}, {0, "sled", 5, false}, {0, "tier", 0, false},
    };
    for (const Case& c : cases)
    {
        TierForm* player = AddCurrent([&](TierForm* f) {
            f->baseTier = c.tier;
            f->id = mrt::StringNew(c.id);
        });
        FormItem* item = AddItem<FormItem>("Forms", c.count, [&](FormItem* i) {
            i->formPrefab = m_Target;
            i->excludedForms = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 2);
            i->excludedForms->Items()[0] = mrt::StringNew("board");
            i->excludedForms->Items()[1] = mrt::StringNew("sled");
        });
        EXPECT_EQ(item->CanUse(), c.usable) << c.tier << " " << c.id << " " << c.count;
        player->get_gameObject()->SetActive(false);
    }
}

TEST_F(ItemEffectTest, TheNewFormStartsWithTheRollClampedToSixtyDegreesEitherWay)
{
    struct Case
    {
        float roll;
        float expected;
    };
    // Angles read back between 0 and 360, so a roll to the other side shows as a large number: 200
    // is -160, is clamped to -60 and reads 300. 330 is -30, within the limit, and passes
    // unchanged.
    for (const Case c : {Case{90.0f, 60.0f}, Case{200.0f, 300.0f}, Case{330.0f, 330.0f}, Case{0.0f, 0.0f}})
    {
        TierForm* player = AddCurrent();
        player->get_transform()->set_rotation(QE::Quaternion::Euler(0.0f, 0.0f, c.roll));
        FormItem* item = AddItem<FormItem>("Forms", 1, [&](FormItem* i) {
            i->formPrefab = m_Target;
            i->pushSpeed = 0.0f;
        });
        item->Use();
        Player* next = Player::get_Current();
        // The checks below are about the new form; if the switch had not happened they would read
        // the old one.
        ASSERT_NE(next, player);
        EXPECT_FALSE(player->get_gameObject()->get_activeInHierarchy());
        EXPECT_NEAR(next->get_transform()->get_eulerAngles().z, c.expected, 1e-2f) << c.roll;
        next->get_gameObject()->SetActive(false);
    }
}

TEST_F(ItemEffectTest, ASlowPlayerGainsTheMissingSpeedAlongTheNewForwardAxisAndAFastOneKeepsItsVelocity)
{
    struct Case
    {
        float pushSpeed;
        float roll;
        Vector3 velocity;
        Vector3 expected;
    };
    // Cosine and sine of 60 degrees. In the last row the roll of 90 is clamped first, so the full
    // 10 goes along (0.5, 0.866) and gives (5, 8.66).
    const float c60 = 0.5f, s60 = 0.8660254f;
    // What counts is the speed along the forward axis, not the length of the velocity. For (3, 2)
    // the length is about 3.6 and would leave 6.4 missing, but the row expects 10 - 3 = 7 added
    // along x and y kept at 2.
    const Case cases[] = {
        {0.0f, 0.0f, V(3.0f, 2.0f), V(3.0f, 2.0f)},          // no push at all
        {10.0f, 0.0f, V(12.0f, 1.0f), V(12.0f, 1.0f)},       // faster than the push speed
        {10.0f, 0.0f, V(10.0f, -1.0f), V(10.0f, -1.0f)},     // exactly at it
        {10.0f, 0.0f, V(3.0f, 2.0f), V(10.0f, 2.0f)},        // 7 missing along x
        {10.0f, 90.0f, V(0.0f, 0.0f), V(10.0f * c60, 10.0f * s60)}, // along the clamped 60 degrees
    };
    for (const Case& c : cases)
    {
        TierForm* player = AddCurrent();
        player->get_transform()->set_rotation(QE::Quaternion::Euler(0.0f, 0.0f, c.roll));
        // Set on the old form's body and read back from the new one's, so the rows also check that
        // the velocity is carried across the switch.
        player->body->velocity = c.velocity;
        FormItem* item = AddItem<FormItem>("Forms", 1, [&](FormItem* i) {
            i->formPrefab = m_Target;
            i->pushSpeed = c.pushSpeed;
        });
        item->Use();
        Player* next = Player::get_Current();
        ASSERT_NE(next, player);
        ExpectNear(next->body->velocity, c.expected, 1e-3f);
        next->get_gameObject()->SetActive(false);
    }
}
} // namespace
