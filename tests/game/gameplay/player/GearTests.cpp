// Gear slots: which items a slot accepts, attaching over a held item, timed
// drops, detaching and discarding, and the drop object that takes back a
// parked player's registry id. The player's gear: equipping into the first
// accepting slot, moving or dropping a displaced item, handing gear to
// another form, and an item absorbing a hit.
#include "GearTestSupport.h"
#include "game/gameplay/chase/CameraFollow.h"

namespace
{
using namespace playertest;

// Each row sets up the slot afresh, then asks Accepts about one candidate. The kind bit has to
// pass first. An empty slot then takes the item, while an occupied one also needs a higher kind, a
// forcing candidate or a slot that allows replacement.
TEST_F(GearSlotTest, AcceptsByKindBitRankAndReplaceFlags)
{
    struct Row
    {
        int32_t mask;
        int32_t held; // -1: empty
        bool allowReplace;
        int32_t kind;
        bool forceReplace;
        bool accepted;
    };
    // The kind is reduced modulo 32 before its bit is tested: 33 gives bit 1, which the mask 1 <<
    // 1 contains, and 32 gives bit 0, which it lacks.
    const Row rows[] = {
        {1 << 1, -1, false, 33, false, true},   // 33 tests bit 1
        {1 << 1, -1, false, 32, false, false},  // bit 0
        {-1, 3, false, 2, false, false},        // a lower kind
        {-1, 3, false, 2, true, true},          // forced
        {-1, 3, false, 3, false, false},        // the same kind
        {-1, 3, false, 4, false, true},         // a higher kind
        {-1, 3, true, 2, false, true},          // any accepted item replaces
        {1 << 2, 3, true, 3, true, false},      // the kind bit always rules
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.mask << " " << row.held << " " << row.kind);
        // The slot outlives the loop body, so the previous row's item has to go before the next
        // row, or a row with held -1 would not start empty.
        m_Slot->Discard();
        m_Slot->kindMask = -1;
        m_Slot->allowReplace = row.allowReplace;
        if (row.held >= 0)
            m_Slot->Attach(Item(row.held));
        // The row's mask goes in only after the held item is attached under the open mask -1. The
        // last row needs this: it holds kind 3 under mask 1 << 2, so both replace flags are on and
        // only the missing bit 3 can refuse the candidate.
        m_Slot->kindMask = row.mask;
        EXPECT_EQ(m_Slot->Accepts(Item(row.kind, [&](GearItem* i) { i->forceReplace = row.forceReplace; })),
                  row.accepted);
    }
}

TEST_F(GearSlotTest, AttachingPlacesTheInstanceAndDropsWhatWasHeld)
{
    GearItem* hat = Item(1, [](GearItem* i) { i->get_transform()->set_localPosition(V(0.0f, 0.5f)); });
    m_Slot->attachMessage = mrt::StringNew("OnAttached");
    m_Slot->Attach(hat);
    GearItem* instance = m_Slot->get_Instance();
    ASSERT_NE(instance, nullptr);
    // The slot holds a clone as its instance and keeps the prefab in item, so the two pointers
    // must differ.
    EXPECT_NE(instance, hat);
    EXPECT_EQ(m_Slot->item, hat);
    EXPECT_EQ(instance->get_transform()->get_parent(), m_Slot->get_transform());
    // The prefab's local offset survives the parenting: the slot at (2, 1) plus (0, 0.5) gives (2,
    // 1.5).
    ExpectNear(At(instance), V(2.0f, 1.5f));
    EXPECT_TRUE(instance->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(Drops(), 0);

    // Over a held item: the old one is dropped with its drop object.
    GearItem* shield = Item(2);
    m_Slot->hideAttached = true;
    m_Slot->Attach(shield);
    EXPECT_EQ(Drops(), 1);
    EXPECT_EQ(m_Slot->item, shield);
    EXPECT_FALSE(m_Slot->get_Instance()->get_gameObject()->get_activeInHierarchy()) << "hidden";

    // Detach keeps the item prefab; discard forgets it; neither drops.
    EXPECT_EQ(m_Slot->Detach(), shield);
    EXPECT_EQ(m_Slot->get_Instance(), nullptr);
    EXPECT_EQ(m_Slot->item, shield);
    // After Detach, item still names the shield but no instance exists, so this attach displaces
    // nothing and the drop count stays at 1.
    m_Slot->Attach(hat);
    m_Slot->Discard();
    EXPECT_EQ(m_Slot->item, nullptr);
    EXPECT_EQ(Drops(), 1);

    // Without a default item the call attaches nothing and returns false.
    EXPECT_FALSE(m_Slot->AttachDefault());
    m_Slot->defaultItem = hat;
    EXPECT_TRUE(m_Slot->AttachDefault());
    EXPECT_EQ(m_Slot->item, hat);
}

TEST_F(GearSlotTest, OnlyAPositiveLifetimeDropsByItself)
{
    // Ten frames of 0.25 make 2.5 seconds, far past either value, so zero and negative lifetimes
    // both mean that the item stays until something removes it.
    for (float lifetime : {0.0f, -1.0f})
    {
        SCOPED_TRACE(lifetime);
        m_Slot->Attach(Item(1, [lifetime](GearItem* i) { i->lifetime = lifetime; }));
        for (int i = 0; i < 10; ++i)
            Frame(0.25);
        EXPECT_NE(m_Slot->get_Instance(), nullptr);
        m_Slot->Discard();
    }
    EXPECT_EQ(Item(1)->lifetime, -1.0f) << "the default";

    m_Slot->Attach(Item(1, [](GearItem* i) { i->lifetime = 0.5f; }));
    Frame(0.25);
    EXPECT_NE(m_Slot->get_Instance(), nullptr);
    // The item is still held at 0.25 and is checked again at 0.75, so the test does not depend on
    // whether a lifetime of 0.5 ends on the frame that reaches exactly 0.5.
    Frame(0.25);
    Frame(0.25);
    EXPECT_EQ(m_Slot->get_Instance(), nullptr);
    EXPECT_EQ(m_Slot->item, nullptr);
    // This one drop comes from the timer, since the discards in the loop above leave no drop
    // object.
    EXPECT_EQ(Drops(), 1);

    // A later attach cancels the pending drop of the item it replaces.
    m_Slot->Attach(Item(1, [](GearItem* i) { i->lifetime = 0.5f; }));
    Frame(0.25);
    // This item keeps the default lifetime of -1, so only a timer left over from the replaced item
    // could remove it. The four frames below run to 1.25 seconds, well past the old deadline at
    // 0.5.
    GearItem* lasting = Item(2);
    m_Slot->Attach(lasting);
    for (int i = 0; i < 4; ++i)
        Frame(0.25);
    EXPECT_EQ(m_Slot->item, lasting);
}

TEST_F(GearSlotTest, ADropThatRestoresAPlayerHandsItTheParkedId)
{
    Player* rider = AddPlayer(V(0.0f, 3.0f));
    PlayerRegistry::Register(rider, 0);
    GearItem* sled = Item(1, [](GearItem* i) { i->restoresPlayer = true; });
    PlayerRegistry::Park(rider, sled);
    m_Slot->Attach(sled);
    // Parking takes the player out of id 0, so a later non-null lookup can only come from a drop
    // that restores it.
    ASSERT_EQ(PlayerRegistry::Get(0), nullptr);

    // A drop object without a Player leaves the id parked and says so.
    scenetest::ClearLog();
    m_Slot->Drop();
    EXPECT_EQ(Messages(), std::vector<std::string>{std::string(GameLiterals::kGearDropWithoutPlayer) + "Drop"});
    EXPECT_EQ(PlayerRegistry::Get(0), nullptr);

    // A drop object that is a player takes the id.
    Player* restored = AddPlayer(V(5.0f, 3.0f));
    sled->dropPrefab = restored->get_gameObject();
    // The same sled has to be attached again because the id is parked under it, and the failed
    // drop above left it there.
    m_Slot->Attach(sled);
    m_Slot->Drop();
    Player* back = PlayerRegistry::Get(0);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, restored) << "a pooled clone";
    EXPECT_TRUE(back->get_gameObject()->get_activeInHierarchy());
    // The clone appears at the slot's position (2, 1), not at (5, 3) where the player used as its
    // prefab stands.
    ExpectNear(At(back), V(2.0f, 1.0f));
}

TEST_F(PlayerGearTest, EquipTakesTheNextAcceptingSlotAndMovesOrDropsTheDisplacedItem)
{
    Player* player = AddGearPlayer({-1, -1});
    ASSERT_NE(player->Equip(Item(5), false), nullptr);
    EXPECT_EQ(HeldKind(player, 0), 5);
    ASSERT_NE(player->Equip(Item(3), false), nullptr) << "refused by the slot holding 5, taken by the next";
    EXPECT_EQ(HeldKind(player, 1), 3);

    // A higher kind takes the first slot; the 5 moves over the 3, which drops.
    ASSERT_NE(player->Equip(Item(6), false), nullptr);
    EXPECT_EQ(HeldKind(player, 0), 6);
    EXPECT_EQ(HeldKind(player, 1), 5);
    EXPECT_EQ(Drops(), 1);
    // Kind 2 ranks below both held kinds, 6 and 5, and nothing forces it, so Equip returns null
    // and changes no slot.
    EXPECT_EQ(player->Equip(Item(2), false), nullptr) << "no slot takes it";

    // With no other slot for it, the displaced item drops.
    Player* single = AddGearPlayer({-1}, V(8.0f, 3.0f));
    single->Equip(Item(1), false);
    single->Equip(Item(2), false);
    EXPECT_EQ(HeldKind(single, 0), 2);
    // Both players' items share one drop object, so the count runs on: one from the first player's
    // kind 3 and one from this kind 1.
    EXPECT_EQ(Drops(), 2);

    // Refusals: while the pickup cooldown runs, and pickups when refused.
    single->pickupCooldown = 0.5f;
    // Kind 9 outranks the held 2, so rank cannot be the reason for this refusal or the next one.
    EXPECT_EQ(single->Equip(Item(9), false), nullptr);
    single->pickupCooldown = 0.0f;
    single->refusesPickups = true;
    // The second argument marks the call as a pickup. The refusal flag stops only such calls, and
    // the same kind passed with false is equipped below.
    EXPECT_EQ(single->Equip(Item(9), true), nullptr);
    EXPECT_NE(single->Equip(Item(9), false), nullptr);
}

TEST_F(PlayerGearTest, GearTakenOffOneFormFallsOffAnotherWithFewerSlots)
{
    Player* from = AddGearPlayer({-1, -1});
    GearItem* high = Item(4);
    GearItem* low = Item(2);
    from->Equip(high, false);
    from->Equip(low, false);
    EXPECT_TRUE(from->HasGear(mrt::StringNew("")));
    // The list holds the item prefabs in slot order, not the instances, so another player can
    // attach them again after these slots are emptied.
    GearItemList* taken = Player::CallTakeGear(from);
    ASSERT_EQ(taken->size, 2);
    EXPECT_EQ(taken->items->Items()[0], high);
    EXPECT_EQ(taken->items->Items()[1], low);
    EXPECT_EQ(HeldKind(from, 0), -1);
    EXPECT_EQ(Drops(), 0) << "taking gear drops nothing";

    Player* to = AddGearPlayer({-1}, V(8.0f, 3.0f));
    // Kind 4 comes first and fills the only slot. Kind 2 then ranks too low to replace it and is
    // dropped at the receiving player's x of 8, not at the giver's 4.
    to->ReapplyGear(taken);
    EXPECT_EQ(HeldKind(to, 0), 4);
    ASSERT_EQ(Drops(), 1) << "the surplus item falls off";
    EXPECT_EQ(ObjectPool::get_Instance()->GetPool(m_Drop)->get_Spawned()->items->Items()[0]->get_transform()->get_position().x,
              8.0f);
}

TEST_F(PlayerGearTest, TheNewestDroppableItemAbsorbsAHit)
{
    Player* player = AddGearPlayer({-1, -1, -1});
    player->gearSlots->Items()[0]->Attach(Item(1, [](GearItem* i) { i->id = mrt::StringNew("hat"); }));
    player->gearSlots->Items()[1]->Attach(Item(1, [](GearItem* i) { i->id = mrt::StringNew(GameLiterals::kKeepItemId); }));
    player->gearSlots->Items()[2]->Attach(Item(1, [](GearItem* i) { i->dropPrefab = nullptr; }));
    EXPECT_TRUE(player->HasGear(mrt::StringNew("hat")));
    // Taken before the hit so that the lift can be measured as a difference, whatever velocity the
    // player already has.
    const Vector3 before = player->body->velocity;

    // Only slot 0 can pay for the hit: slot 2 has no drop object and slot 1 carries the keep id,
    // so both are passed over.
    EXPECT_TRUE(player->LoseGearItem());
    EXPECT_EQ(HeldKind(player, 0), -1) << "the keep item and the one without a drop stay";
    EXPECT_EQ(HeldKind(player, 1), 1);
    EXPECT_EQ(HeldKind(player, 2), 1);
    EXPECT_EQ(Drops(), 1);
    EXPECT_FALSE(player->HasGear(mrt::StringNew("hat")));
    // The support class sets hitProtection to 0.75, and one lost item starts both timers from it,
    // so the player cannot equip anything again at once.
    EXPECT_EQ(player->protectionTimer, 0.75f);
    EXPECT_EQ(player->pickupCooldown, 0.75f);
    // The item loss lift of 4 is added to the vertical velocity, and the horizontal part is
    // unchanged.
    ExpectNear(player->body->velocity - before, V(0.0f, 4.0f));
    EXPECT_FALSE(player->LoseGearItem());

    // Disabled, the form drops everything it holds.
    player->get_gameObject()->SetActive(false);
    EXPECT_EQ(Drops(), 2) << "the keep item drops; the one without a drop object just goes";
}

TEST_F(PlayerGearTest, PassengersAreHandedOverInOrderAndReleasedWithTheirReleaseObjects)
{
    Player* from = AddGearPlayer({});
    Player* to = AddGearPlayer({}, V(8.0f, 3.0f));
    std::vector<Passenger*> riders;
    for (float x : {1.0f, 2.0f, 3.0f})
    {
        riders.push_back(Script<Passenger>(Track(NewGameObject("Rider"))));
        MoveTo(riders.back(), V(x, 0.5f));
        riders.back()->releasePrefab = x != 2.0f ? m_Drop : nullptr;
    }
    ListAdd(from->passengers, riders[0]);
    ListAdd(from->passengers, riders[1]);
    ListAdd(to->passengers, riders[2]);
    PassengerList* taken = from->TakePassengers();
    EXPECT_EQ(ListCount(from->passengers), 0);
    // The giver gets a fresh empty list, so the taken one can be changed or kept without touching
    // its passengers.
    EXPECT_NE(from->passengers, taken);
    // The taken riders are appended behind the one already there, which makes the order riders 2,
    // 0, 1.
    to->AddPassengers(taken);
    ASSERT_EQ(ListCount(to->passengers), 3);
    EXPECT_EQ(ListAt(to->passengers, 1), riders[0]);
    EXPECT_EQ(ListAt(to->passengers, 2), riders[1]);

    to->ReleasePassengers();
    EXPECT_EQ(ListCount(to->passengers), 0);
    EXPECT_EQ(Drops(), 2) << "the rider without a release object leaves none";
    for (Passenger* rider : riders)
        EXPECT_FALSE(rider->get_gameObject()->get_activeInHierarchy());
    GameObjectList* released = ObjectPool::GetPool(m_Drop)->get_Spawned();
    // Release follows list order: the rider at x 3 leaves the first drop object, the one at x 1
    // the second, and the one at x 2 none.
    EXPECT_EQ(ListAt(released, 0)->get_transform()->get_position().x, 3.0f);
    EXPECT_EQ(ListAt(released, 1)->get_transform()->get_position().x, 1.0f);
}

TEST_F(PlayerGearTest, DismountingTheOnlyPassengerLeavesAProtectedFormWithNone)
{
    // Statics outlive a test, so they are cleared on entry as well as at the end, which a failed
    // ASSERT would skip.
    CameraFollow::Statics() = CameraFollowStatics{};
    CameraFollow* follower = Script<CameraFollow>(Track(NewGameObject("Camera")));
    Player* walker = AddGearPlayer({}, V(-10.0f, 3.0f));
    Player* mount = AddGearPlayer({-1}, V(4.0f, 3.0f));
    PlayerRegistry::Register(mount, 0);
    EXPECT_EQ(mount->Dismount(), nullptr) << "no passenger";
    Passenger* rider = Script<Passenger>(Track(NewGameObject("Rider")));
    MoveTo(rider, V(2.0f, 3.0f));
    ListAdd(mount->passengers, rider);
    EXPECT_EQ(mount->Dismount(), nullptr) << "no form to become";
    rider->formPrefab = walker;
    mount->body->velocity = V(5.0f, 0.0f);
    // The focus has to be read before Dismount, which deactivates the mount and puts another
    // player in its place.
    const Vector3 focus = Player::CallGetFocusPosition(mount);

    Player* next = mount->Dismount();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(PlayerRegistry::Get(0), next);
    EXPECT_FALSE(mount->get_gameObject()->get_activeInHierarchy());
    EXPECT_FALSE(rider->get_gameObject()->get_activeInHierarchy());
    // The rider becomes the new form and is not carried along as its passenger.
    EXPECT_EQ(ListCount(next->passengers), 0);
    EXPECT_EQ(next->protectionTimer, 0.75f);
    EXPECT_EQ(next->pickupCooldown, 0.75f);
    EXPECT_NEAR(next->body->velocity.x, 5.0f, 0.5f) << "carried, then one body step";
    // The follower is shifted by the opposite of the focus change, so its offset to the player
    // does not jump when the form changes.
    ExpectNear(follower->shift, -(Player::CallGetFocusPosition(next) - focus));
    // The focus was the rider, where the new form stands; only the one body
    // step at 5 units per second moves it.
    EXPECT_NEAR(follower->shift.x, -0.1f, 0.01f);
    CameraFollow::Statics() = CameraFollowStatics{};
}
} // namespace
