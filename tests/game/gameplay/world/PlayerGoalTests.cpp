// Goal kinds on the player's events, raised directly: what each kind listens
// to while enabled, and how it filters and counts combos, rides, bounces,
// variant switches, followers, carried names, form sequences, jumps, boost
// tiers and the mount outfit.
#include "GoalKindTestSupport.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"

namespace worldtest
{
namespace
{
using PlayerGoalTest = GoalKindTest;

// A case pairs a configured goal with the names of the events it is expected to listen to. Several
// kinds appear more than once, because their settings change that set.
TEST_F(PlayerGoalTest, EachKindListensToItsEventsWhileEnabledAndNoLongerOnceCompleted)
{
    // Returns a factory and not a goal, so a goal and its subscriptions come into being only when
    // its case is run. The configuration is captured by value because it is used after this call
    // has returned. The goal type cannot be deduced from the arguments, hence the explicit
    // operator() calls below.
    auto goal = [this]<class G>(const char* name, std::function<void(G*)> configure = {}) -> std::function<Goal*()> {
        return [this, name, configure]() -> Goal* { return AddGoal<G>(name, configure); };
    };
    // Settings change the sets: naming a take-off surface adds the contact and take-off events to
    // a combo goal. AirOnly removes the spawn event from a level form goal, and counting by
    // attachments swaps its form events for picked-up gear.
    const std::vector<SubscriptionCase> cases = {
        {"combo", goal.operator()<ComboGoal>("Combo"), {"ComboScored"}},
        {"combo after a take-off",
         goal.operator()<ComboGoal>("ComboTakeOff", [](ComboGoal* g) { g->TakeOffSurface = T("ramp"); }),
         {"ComboScored", "ContactMade", "TookOff"}},
        {"bounce", goal.operator()<BounceGoal>("Bounce"), {"ColliderBroken", "ContactMade"}},
        {"mount outfit", goal.operator()<MountOutfitGoal>("Outfit"), {"FormReplaced", "GearPickedUp"}},
        {"follower lineup", goal.operator()<FollowerLineupGoal>("Lineup"), {"Mounted"}},
        {"variant switch", goal.operator()<VariantSwitchGoal>("Variant"), {"Wiped"}},
        {"belly-slide exit", goal.operator()<BellyslideExitGoal>("Bellyslide"), {"StoodUp"}},
        {"interaction", goal.operator()<InteractionGoal>("Interaction"), {"ObjectTouched"}},
        {"level", goal.operator()<LevelGoal>("Level"), {"BoostTierChanged"}},
        {"jump", goal.operator()<JumpGoal>("Jump"), {"AnyJumped"}},
        {"surface ride", goal.operator()<SurfaceRideGoal>("Ride"), {"ContactMade", "TookOff"}},
        {"level form", goal.operator()<LevelFormGoal>("LevelForm"), {"FormReplaced", "MountedAction", "PlayerSpawned"}},
        {"level form in the air",
         goal.operator()<LevelFormGoal>("LevelFormAir", [](LevelFormGoal* g) { g->AirOnly = true; }),
         {"FormReplaced", "MountedAction"}},
        {"level form by gear",
         goal.operator()<LevelFormGoal>("LevelFormGear",
                                        [](LevelFormGoal* g) { g->Sources = LevelFormGoal::kSourceAttachments; }),
         {"GearPickedUp", "MountedAction"}},
        {"pile-drive", goal.operator()<PiledriveGoal>("Piledrive"), {"FormChanged"}},
        {"snowball", goal.operator()<SnowballBreakGoal>("Snowball"), {"Unrolled"}},
        {"carried names", goal.operator()<CarriedNamesGoal>("Carried"),
         {"FormReplaced", "GearPickedUp", "Mounted", "PlayerSpawned"}},
        {"form sequence", goal.operator()<FormSequenceGoal>("Sequence"), {"FormReplaced", "MountedAction", "PlayerSpawned"}},
    };
    ExpectSubscriptions(cases);
}

// With a target of 1 the first event completes the goal. Completing deactivates its object, which
// ends its subscription; as it was the last listener, the event itself becomes null.
TEST_F(PlayerGoalTest, ACompletedGoalStopsCounting)
{
    Player* player = AddStill("Runner", V(0.0f, 5.0f));
    LevelGoal* goal = AddGoal<LevelGoal>("Level", [](LevelGoal* g) { g->Target = 1; });
    // Fatal, because invoking an event without a listener would go through a null pointer.
    ASSERT_NE(Player::Statics().BoostTierChanged, nullptr);
    Player::Statics().BoostTierChanged->Invoke(player, 1);
    EXPECT_TRUE(goal->IsCompleted());
    EXPECT_FALSE(goal->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(Player::Statics().BoostTierChanged, nullptr);
}

// The count grows by the whole number of units in the combo: 7 tricks in units of 3 add 2, and 2
// tricks add nothing.
TEST_F(PlayerGoalTest, ACombosCountsInUnitsOfItsSize)
{
    Player* player = AddStill("Runner", V(0.0f, 5.0f));
    struct Case
    {
        int32_t unit, size, added;
    };
    // A unit below 1 counts single tricks rather than dividing by zero.
    const Case cases[] = {{3, 7, 2}, {3, 2, 0}, {3, 3, 1}, {1, 4, 4}, {0, 2, 2}, {-2, 3, 3}};
    int index = 0;
    for (const Case& c : cases)
    {
        // The object name is the progress key, so each case takes a name of its own and starts at
        // zero.
        const std::string name = "Combo" + std::to_string(index++);
        ComboGoal* goal = AddGoal<ComboGoal>(name.c_str(), [&](ComboGoal* g) {
            // Far above what any case adds. A goal that reached its target would be completed and
            // switched off.
            g->Target = 100;
            g->Unit = c.unit;
        });
        ComboMeter::Statics().ComboScored->Invoke(player, c.size);
        EXPECT_EQ(goal->get_Count(), c.added) << "unit " << c.unit << ", combo " << c.size;
        // Disabled goals stop listening, so the next combo reaches only the goal of its own case.
        goal->set_enabled(false);
    }
}

// The goal remembers the surface last touched before the take-off, and counts combos while that
// name matches.
TEST_F(PlayerGoalTest, AComboAfterATakeOffCountsOnlyFromTheNamedSurface)
{
    Player* player = AddStill("Runner", V(0.0f, 5.0f));
    SlopeCollider* ramp = Collider("ramp");
    SlopeCollider* rock = Collider("rock");
    ComboGoal* goal = AddGoal<ComboGoal>("Combo", [](ComboGoal* g) {
        g->Target = 100;
        g->TakeOffSurface = T("ramp");
    });
    // One flight in the order the game raises it: contact, take-off, then a combo of one trick.
    // The contact must come first, as it supplies the name; a null collider stands for open
    // ground.
    auto fly = [&](SlopeCollider* from) {
        Player::Statics().ContactMade->Invoke(player, Contact(from));
        Player::Statics().TookOff->Invoke(player);
        ComboMeter::Statics().ComboScored->Invoke(player, 1);
    };
    // Scored with no flight before it, so there is no surface name to match.
    ComboMeter::Statics().ComboScored->Invoke(player, 1);
    EXPECT_EQ(goal->get_Count(), 0) << "no take-off yet";
    fly(ramp);
    EXPECT_EQ(goal->get_Count(), 1);
    // The match holds for the whole flight, so a second combo counts without another contact.
    ComboMeter::Statics().ComboScored->Invoke(player, 1);
    EXPECT_EQ(goal->get_Count(), 2) << "still the flight from the ramp";
    fly(nullptr);
    EXPECT_EQ(goal->get_Count(), 2) << "a take-off from open ground clears the name";
    fly(rock);
    EXPECT_EQ(goal->get_Count(), 2);
    // Back on the ramp after the rock: a flight that did not match leaves no lasting effect.
    fly(ramp);
    EXPECT_EQ(goal->get_Count(), 3);
}

// Three goals in turn go through the same touches with different settings. The one finished with
// is disabled before the next is added, so the events reach one goal at a time.
TEST_F(PlayerGoalTest, ASurfaceRideStartsOnAnUpwardFaceAndCountsWhenLeft)
{
    Player* player = AddStill("Runner", V(0.0f, 5.0f));
    SlopeCollider* rail = Collider("rail");
    SlopeCollider* other = Collider("box");
    // The normal points up unless given, which is a face that can be ridden.
    auto touch = [&](SlopeCollider* c, Vector3 normal = V(0, 1)) { Player::Statics().ContactMade->Invoke(player, Contact(c, normal)); };
    auto takeOff = [&]() { Player::Statics().TookOff->Invoke(player); };

    SurfaceRideGoal* onTakeOff = AddGoal<SurfaceRideGoal>("Ride", [](SurfaceRideGoal* g) {
        g->Target = 100;
        g->SurfaceName = T("rail");
    });
    // Three contacts with one collider are a single ride: the take-off below adds 1 and not 3.
    touch(rail);
    touch(rail);
    touch(rail);
    EXPECT_EQ(onTakeOff->CurrentSurface, rail) << "touching the same collider keeps the ride";
    EXPECT_EQ(onTakeOff->get_Count(), 0);
    takeOff();
    EXPECT_EQ(onTakeOff->get_Count(), 1);
    // The take-off has ended the previous ride, so this contact would have to start a new one, and
    // the downward normal prevents it.
    touch(rail, V(0, -1));
    EXPECT_EQ(onTakeOff->CurrentSurface, nullptr) << "a downward face starts no ride";
    takeOff();
    EXPECT_EQ(onTakeOff->get_Count(), 1);
    onTakeOff->set_enabled(false);

    SurfaceRideGoal* onLeave = AddGoal<SurfaceRideGoal>("RideOnLeave", [](SurfaceRideGoal* g) {
        g->Target = 100;
        g->SurfaceName = T("rail");
        // This reverses what ends a ride with a count: the take-off now drops the ride, and
        // touching something else counts it.
        g->CountOnTakeOff = false;
    });
    touch(rail);
    takeOff();
    EXPECT_EQ(onLeave->get_Count(), 0) << "a take-off ends the ride without a count";
    touch(rail);
    touch(other);
    EXPECT_EQ(onLeave->get_Count(), 1) << "moving onto another touch counts";
    touch(rail);
    // A null collider is a contact with open ground and ends the ride as another surface does.
    touch(nullptr);
    EXPECT_EQ(onLeave->get_Count(), 2) << "so does open ground";
    onLeave->set_enabled(false);

    SurfaceRideGoal* breaking = AddGoal<SurfaceRideGoal>("RideBreaks", [](SurfaceRideGoal* g) {
        g->Target = 100;
        g->SurfaceName = T("rail");
        // CountOnTakeOff keeps its default here, so rides ending in a take-off build up the
        // series.
        g->BreakOnLeave = true;
    });
    // Two complete rides bring the count to 2. The third one ends on another collider instead of
    // in the air, which puts the count back to 0.
    touch(rail);
    takeOff();
    touch(rail);
    takeOff();
    // Fatal, because a count of 0 after the break means something only if there was a series to
    // lose.
    ASSERT_EQ(breaking->get_Count(), 2);
    touch(rail);
    touch(other);
    EXPECT_EQ(breaking->get_Count(), 0) << "leaving onto another surface breaks the series";
}

// The count runs 1, 0 at the landing, 1 again, still 1 after the rock, and 2 with the last hit.
TEST_F(PlayerGoalTest, BouncesWithResetOnTouchdownMustComeInOneFlight)
{
    Player* player = AddStill("Runner", V(0.0f, 5.0f));
    SlopeCollider* mushroom = Collider("mushroom");
    SlopeCollider* rock = Collider("rock");
    BounceGoal* goal = AddGoal<BounceGoal>("Bounce", [](BounceGoal* g) {
        g->Target = 2;
        g->ObjectName = T("mushroom");
        g->ResetOnTouchdown = true;
    });
    // Hits come through ColliderBroken, whereas a landing is a ContactMade. The goal needs both
    // events to tell one flight from two.
    auto hit = [&](SlopeCollider* c) { Player::Statics().ColliderBroken->Invoke(player, Contact(c)); };
    hit(mushroom);
    Player::Statics().ContactMade->Invoke(player, Contact(nullptr));
    hit(mushroom);
    // Another object neither counts nor ends the flight.
    hit(rock);
    EXPECT_EQ(goal->get_Count(), 1);
    EXPECT_FALSE(goal->IsCompleted()) << "hit, landing, hit";
    hit(mushroom);
    EXPECT_TRUE(goal->IsCompleted()) << "two hits in one flight";
}

TEST_F(PlayerGoalTest, AVariantSwitchMatchesTheOldNameAndTheNewTags)
{
    PlayerSkier* skier = AddStill<PlayerSkier>("Skier", V(0.0f, 5.0f));
    auto* crash = AddRunner<PlayerSkierVariant>("Crash", 0.0f, 1);
    // The tags are looked for in the gear slots of the form that is switched to; this one wears a
    // helmet and no scarf.
    crash->gearSlots = Slots({"helmet"});
    // Kept in a variable because the cases hold pointers into its characters.
    const std::string skierName = ToUtf8(skier->get_Name());
    struct Case
    {
        const char* oldName;
        std::vector<const char*> tags;
        bool anyMatch;
        int32_t added;
    };
    // Without AnyMatch the old name and all the tags must fit, so a missing scarf fails even with
    // the right name. With AnyMatch one fitting side is enough: the helmet makes up for the wrong
    // name, but the scarf cannot.
    const Case cases[] = {
        {"", {}, false, 1},
        {skierName.c_str(), {"helmet"}, false, 1},
        {"other", {"helmet"}, false, 0},
        {"other", {"helmet"}, true, 1},
        {skierName.c_str(), {"helmet", "scarf"}, false, 0},
        {"other", {"scarf"}, true, 0},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        const std::string name = "Variant" + std::to_string(index++);
        VariantSwitchGoal* goal = AddGoal<VariantSwitchGoal>(name.c_str(), [&](VariantSwitchGoal* g) {
            g->Target = 10;
            g->OldName = T(c.oldName);
            g->NewTags = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), int64_t(c.tags.size()));
            for (size_t i = 0; i < c.tags.size(); ++i)
                g->NewTags->Items()[i] = T(c.tags[i]);
            g->AnyMatch = c.anyMatch;
        });
        // The old form comes first and the new one second; the name is checked on the former and
        // the tags on the latter.
        Player::Statics().Wiped->Invoke(skier, crash);
        EXPECT_EQ(goal->get_Count(), c.added) << index;
        goal->set_enabled(false);
    }
}

// Both goals hear all four mounts. The one without names counts the first only, and the pair
// counts the second only: the same two in reverse, or just one of them, do not fit.
TEST_F(PlayerGoalTest, AFollowerLineupNeedsExactlyTheListedFollowersInOrder)
{
    PlayerSkier* skier = AddStill<PlayerSkier>("Skier", V(0.0f, 5.0f));
    FollowerLineupGoal* none = AddGoal<FollowerLineupGoal>("Alone", [](FollowerLineupGoal* g) { g->Target = 10; });
    FollowerLineupGoal* pair = AddGoal<FollowerLineupGoal>("Pair", [&](FollowerLineupGoal* g) {
        g->Target = 10;
        g->Names = Names({"dog", "cat"});
    });
    // Replaces the whole line of followers before raising the event, so nobody from the previous
    // call is left in it.
    auto take = [&](std::initializer_list<const char*> followers) {
        ListClear(skier->get_Passengers());
        for (const char* id : followers)
            ListAdd(skier->get_Passengers(), Follower(id));
        Player::Statics().Mounted->Invoke(skier);
    };
    take({});
    take({"dog", "cat"});
    take({"cat", "dog"});
    take({"dog"});
    EXPECT_EQ(none->get_Count(), 1) << "an empty list takes a form without followers";
    EXPECT_EQ(pair->get_Count(), 1);
    ListClear(skier->get_Passengers());
}

TEST_F(PlayerGoalTest, ListedNamesAddOneStepPerSlotAndFollowerCarryingOne)
{
    PlayerSkier* skier = AddStill<PlayerSkier>("Skier", V(0.0f, 5.0f));
    // The null slot is an empty place that has to be passed over, and the second hat shows that
    // repeats count separately.
    skier->gearSlots = Slots({"hat", "scarf", nullptr, "hat"});
    ListAdd(skier->get_Passengers(), Follower("hat", {"hat", "boots"}));
    ListAdd(skier->get_Passengers(), Follower("dog", {"scarf"}));
    CarriedNamesGoal* listed = AddGoal<CarriedNamesGoal>("Listed", [](CarriedNamesGoal* g) {
        g->Target = 100;
        g->Names = Names({"hat"});
        // This mode adds a step for each find. The default mode used by the two goals below adds a
        // single step, and only when all the names are found.
        g->Mode = CarriedNamesGoal::kModeListedNames;
    });
    CarriedNamesGoal* all = AddGoal<CarriedNamesGoal>("All", [](CarriedNamesGoal* g) {
        g->Target = 100;
        // The three names are spread out: the hat is in the skier's own slots, the boots are on
        // the first follower, and the dog is the second follower itself.
        g->Names = Names({"hat", "boots", "dog"});
    });
    CarriedNamesGoal* missing = AddGoal<CarriedNamesGoal>("Missing", [](CarriedNamesGoal* g) {
        g->Target = 100;
        g->Names = Names({"hat", "goggles"});
    });
    Player::Statics().Mounted->Invoke(skier);
    EXPECT_EQ(listed->get_Count(), 4) << "two slots, one follower and one of its slots";
    EXPECT_EQ(all->get_Count(), 1) << "every name carried: one step";
    EXPECT_EQ(missing->get_Count(), 0);

    // Picking up gear is judged by that piece alone. The hat adds one step to the listed count,
    // and the scarf adds none.
    Player::Statics().GearPickedUp->Invoke(skier, Gear("hat"));
    Player::Statics().GearPickedUp->Invoke(skier, Gear("scarf"));
    EXPECT_EQ(listed->get_Count(), 5) << "a listed piece of gear is one step";
    ListClear(skier->get_Passengers());
}

// The count doubles as the position in the list: with a count of 1, the next form must be the
// second name. A at the spawn gives 1 and B gives 2; then D comes where C is due, and the count
// falls to 0.
TEST_F(PlayerGoalTest, AFormSequenceCountsThePositionReachedInItsList)
{
    auto form = [&](const char* name, int32_t id) {
        return AddRunner<PlayerSkierMounted>(name, 0.0f, id, [&](PlayerSkierMounted* m) { m->formId = T(name); });
    };
    Player* a = form("A", 1);
    Player* b = form("B", 2);
    Player* d = form("D", 3);
    FormSequenceGoal* goal = AddGoal<FormSequenceGoal>("Sequence", [](FormSequenceGoal* g) {
        g->Target = 3;
        g->Names = Names({"A", "B", "C"});
    });
    m_Controller->PlayerSpawned->Invoke(a);
    EXPECT_EQ(goal->get_Count(), 1);
    Player::Statics().FormReplaced->Invoke(a, b);
    EXPECT_EQ(goal->get_Count(), 2);
    Player::Statics().FormReplaced->Invoke(b, d);
    EXPECT_EQ(goal->get_Count(), 0);
    // The count is back at 0, so the list expects A again and B does not fit.
    m_Controller->PlayerSpawned->Invoke(b);
    EXPECT_EQ(goal->get_Count(), 0) << "a spawn counts only as the first form";

    // Sequences shorter than the count, or empty, never read past their end.
    FormSequenceGoal* shorter = AddGoal<FormSequenceGoal>("Shorter", [](FormSequenceGoal* g) {
        // The target is deliberately above the length of the list, so the goal is still open when
        // the list runs out.
        g->Target = 5;
        g->Names = Names({"A"});
    });
    FormSequenceGoal* empty = AddGoal<FormSequenceGoal>("Empty", [](FormSequenceGoal* g) {
        g->Target = 5;
        g->Names = Names({});
    });
    m_Controller->PlayerSpawned->Invoke(a);
    ASSERT_EQ(shorter->get_Count(), 1);
    EXPECT_EQ(empty->get_Count(), 0) << "an empty list gives no step at a spawn";
    // With a count of 1 the next position would be the second name of a list that has only one.
    // The change is treated as a form that does not fit, even though it is the form A.
    Player::Statics().FormReplaced->Invoke(a, a);
    EXPECT_EQ(shorter->get_Count(), 0) << "past the end of the list: a mismatch";
    EXPECT_EQ(empty->get_Count(), 0);

    // The count survives a run restart only while the sequence progressed.
    goal->Count = 2;
    // Count and flag are set by hand to look at ResetCount alone, apart from the events that
    // normally set them.
    goal->Progressed = true;
    goal->ResetCount();
    EXPECT_EQ(goal->get_Count(), 2);
    goal->LoadProgress();
    // Set to 2 again after the load, so the reset has something to drop and the missing flag is
    // the only difference from before.
    goal->Count = 2;
    goal->ResetCount();
    EXPECT_EQ(goal->get_Count(), 0) << "a load clears the progress flag";
}

TEST_F(PlayerGoalTest, JumpsCountOnlyForTheCurrentPlayersOwnRig)
{
    PlayerSkier* skier = AddStill<PlayerSkier>("Skier", V(0.0f, 5.0f));
    // Created with the index 1, this form is not the current main player, unlike the skier, which
    // AddStill creates with index 0.
    PlayerSkier* other = AddRunner<PlayerSkier>("Other", 5.0f, 1);
    JumpGoal* goal = AddGoal<JumpGoal>("Jump", [](JumpGoal* g) { g->Target = 10; });
    // The event carries the rig component and not the player, so the goal has to find out whether
    // the rig belongs to the current player.
    Skier::Statics().AnyJumped->Invoke(other->GetComponent<Skier>());
    EXPECT_EQ(goal->get_Count(), 0);
    Skier::Statics().AnyJumped->Invoke(skier->GetComponent<Skier>());
    EXPECT_EQ(goal->get_Count(), 1);
}

TEST_F(PlayerGoalTest, ALevelGoalCountsEveryRequestThatLeavesTheTierHighEnough)
{
    Player* player = AddStill("Runner", V(0.0f, 5.0f));
    LevelGoal* goal = AddGoal<LevelGoal>("Level", [](LevelGoal* g) {
        g->Target = 10;
        g->MinLevel = 2;
    });
    // Against a minimum of 2, the levels 2, 2 and 3 count, while 1 and 0 do not. The goal compares
    // the level it is given and does not look for a change.
    for (int32_t level : {1, 2, 2, 3, 0})
        Player::Statics().BoostTierChanged->Invoke(player, level);
    EXPECT_EQ(goal->get_Count(), 3) << "a request that kept tier 2 counts too";
}

TEST_F(PlayerGoalTest, AMountOutfitCompletesAtOnceWhenAllThreePiecesAreWornOnTheNamedMount)
{
    PlayerSkier* skier = AddStill<PlayerSkier>("Skier", V(0.0f, 5.0f));
    auto* yak = AddRunner<PlayerSkierMounted>("Yak", 0.0f, 1, [&](PlayerSkierMounted* m) { m->formId = T("yak"); });
    auto* goat = AddRunner<PlayerSkierMounted>("Goat", 0.0f, 2, [&](PlayerSkierMounted* m) { m->formId = T("goat"); });
    namespace L = GameLiterals;
    // Each mount fails one condition: the yak has the right name but lacks a piece, and the goat
    // wears all three under the wrong name.
    yak->gearSlots = Slots({L::kOutfitPieceA, L::kOutfitPieceB});
    goat->gearSlots = Slots({L::kOutfitPieceA, L::kOutfitPieceB, L::kOutfitPieceC});
    MountOutfitGoal* goal = AddGoal<MountOutfitGoal>("Outfit", [](MountOutfitGoal* g) {
        // One step out of ten would not complete the goal, so the completion below shows that the
        // full outfit finishes it directly.
        g->Target = 10;
        g->FormName = T("yak");
    });
    Player::Statics().FormReplaced->Invoke(skier, goat);
    Player::Statics().FormReplaced->Invoke(skier, yak);
    EXPECT_FALSE(goal->IsCompleted()) << "two pieces, or the wrong mount";
    // The slots are filled before the event is raised, as the goal looks at what is worn when it
    // hears of the new piece.
    yak->gearSlots = Slots({L::kOutfitPieceA, L::kOutfitPieceB, L::kOutfitPieceC});
    Player::Statics().GearPickedUp->Invoke(yak, yak->gearSlots->Items()[2]->instance);
    EXPECT_TRUE(goal->IsCompleted());
    EXPECT_FALSE(goal->get_gameObject()->get_activeInHierarchy());
}
TEST_F(PlayerGoalTest, FormExitsTouchesAndPileDrivesFollowTheirSettings)
{
    AddSection(0.0f, 21, 3.0f, 1.0f); // x 0 .. 20, top 3, underside 1
    PlayerSkier* skier = AddStill<PlayerSkier>("Skier", V(5.0f, 6.0f));
    auto* slider = AddRunner<PlayerSkierBellyslide>("Slider", 0.0f, 1);
    auto* driver = AddRunner<PlayerPiledrive>("Driver", 0.0f, 2);
    auto* ball = AddRunner<PlayerSnowball>("Ball", 0.0f, 3, [](PlayerSnowball* b) { b->formId = T("ball"); });
    // Being grounded is judged by how long ago the body last touched ground. Now counts as
    // standing, and a time 1000 s in the past as airborne.
    auto ground = [](Player* p, bool grounded) {
        p->body->lastGroundTime = grounded ? float(QE::Time::get_time()) : -1000.0f;
    };

    BellyslideExitGoal* intoAir = AddGoal<BellyslideExitGoal>("IntoAir", [](BellyslideExitGoal* g) {
        g->Target = 10;
        g->RequireAirborne = true;
    });
    BellyslideExitGoal* anyExit = AddGoal<BellyslideExitGoal>("AnyExit", [](BellyslideExitGoal* g) { g->Target = 10; });
    // The skier is grounded for the first exit and airborne for the second. The goal that requires
    // air counts the second only, the other one counts both.
    ground(skier, true);
    PlayerSkierBellyslide::Statics().StoodUp->Invoke(slider, skier);
    ground(skier, false);
    PlayerSkierBellyslide::Statics().StoodUp->Invoke(slider, skier);
    EXPECT_EQ(intoAir->get_Count(), 1);
    EXPECT_EQ(anyExit->get_Count(), 2);

    SnowballBreakGoal* balls = AddGoal<SnowballBreakGoal>("Balls", [](SnowballBreakGoal* g) {
        g->Target = 10;
        g->PlayerName = T("ball");
    });
    PlayerSnowball::Statics().Unrolled->Invoke(ball, skier);
    // The form that unrolls is the first argument. Here it is the skier, whose name does not
    // match, so this one is not counted.
    PlayerSnowball::Statics().Unrolled->Invoke(skier, skier);
    EXPECT_EQ(balls->get_Count(), 1);

    // Touches count by the object's contact value, for a registered player of
    // the level asked for.
    auto* star = Add<ContactObject>("Star", [](ContactObject* o) {
        o->Name = T("star");
        o->ContactValue = 3;
    }, false);
    auto* rock = Add<ContactObject>("Rock", [](ContactObject* o) { o->Name = T("rock"); }, false);
    InteractionGoal* stars = AddGoal<InteractionGoal>("Stars", [](InteractionGoal* g) {
        g->Target = 100;
        g->TriggerName = T("star");
    });
    // This goal names no object, so only its minimum level keeps it from counting the touches.
    InteractionGoal* levelled = AddGoal<InteractionGoal>("Levelled", [](InteractionGoal* g) {
        g->Target = 100;
        g->MinLevel = 1;
    });
    Player::Statics().ObjectTouched->Invoke(skier, skier, star);
    Player::Statics().ObjectTouched->Invoke(skier, skier, rock);
    // One touch of the star adds its contact value of 3; the rock has another name and adds
    // nothing.
    EXPECT_EQ(stars->get_Count(), 3);
    EXPECT_EQ(levelled->get_Count(), 0) << "the registered player is at level 0";

    struct Case
    {
        PiledriveGoal::PiledrivePosition position;
        float y;
        bool counts;
    };
    // The section spans y 1 to 3, so 6 is above it, 0.5 is below it, and 2 is within the ground,
    // where the position is not above the surface.
    const Case cases[] = {{PiledriveGoal::kPositionAny, 2.0f, true},
                          {PiledriveGoal::kPositionAboveSurface, 6.0f, true},
                          {PiledriveGoal::kPositionAboveSurface, 2.0f, false},
                          {PiledriveGoal::kPositionBelowSurface, 0.5f, true},
                          {PiledriveGoal::kPositionBelowSurface, 6.0f, false}};
    int index = 0;
    for (const Case& c : cases)
    {
        const std::string name = "Piledrive" + std::to_string(index++);
        PiledriveGoal* goal = AddGoal<PiledriveGoal>(name.c_str(), [&](PiledriveGoal* g) {
            g->Target = 10;
            g->Position = c.position;
        });
        // The new form is the one that is placed. The skier stays at y 6 throughout, so the
        // refusal at y 2 shows that the driver's position decides.
        Place(driver, V(5.0f, c.y));
        Player::Statics().FormChanged->Invoke(skier, driver);
        // Changing back out of the pile-drive must add nothing; counting both directions would
        // give 2.
        Player::Statics().FormChanged->Invoke(driver, skier);
        EXPECT_EQ(goal->get_Count(), c.counts ? 1 : 0) << "position " << c.position << " at y " << c.y;
        goal->set_enabled(false);
    }
}

TEST_F(PlayerGoalTest, AConsecutiveLevelFormSeriesBreaksOnAFailedChangeAndSurvivesARestartOnlyWhenItProgressed)
{
    PlayerSkier* skier = AddStill<PlayerSkier>("Skier", V(5.0f, 6.0f));
    auto* yak = AddRunner<PlayerSkierMounted>("Yak", 0.0f, 1, [](PlayerSkierMounted* m) { m->formId = T("yak"); });
    LevelFormGoal* goal = AddGoal<LevelFormGoal>("Series", [](LevelFormGoal* g) {
        g->Target = 10;
        g->Name = T("yak");
        g->Consecutive = true;
    });
    // Two changes into the named form, with no failed change between them, make a series of 2 and
    // mark it as progressed.
    Player::Statics().FormReplaced->Invoke(skier, yak);
    Player::Statics().FormReplaced->Invoke(skier, yak);
    ASSERT_EQ(goal->get_Count(), 2);
    goal->ResetCount();
    EXPECT_EQ(goal->get_Count(), 2) << "the series progressed";
    // The dismount leaves the count alone for now. It clears the mark, so the next reset drops the
    // series.
    Player::Statics().MountedAction->Invoke(yak, skier);
    goal->ResetCount();
    EXPECT_EQ(goal->get_Count(), 0) << "a dismount clears the progress";
    // This starts a new series at 1, so the change back to the skier has something to break.
    Player::Statics().FormReplaced->Invoke(skier, yak);
    Player::Statics().FormReplaced->Invoke(yak, skier);
    EXPECT_EQ(goal->get_Count(), 0) << "a change into another form breaks the series";
    // The broken series does not block the goal: the spawn as the yak counts as a first step
    // again.
    m_Controller->PlayerSpawned->Invoke(yak);
    EXPECT_EQ(goal->get_Count(), 1) << "a run started as the form counts";
}
} // namespace
} // namespace worldtest
