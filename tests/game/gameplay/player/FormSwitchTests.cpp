// Form switches: the general switch with its velocity, tier, gear, ground and
// camera hand-over; mounting with the rider in front of the old passengers
// and the old trail; whether a form may use an interaction trigger; the
// trigger's own switch and the gear that turns into one; and the sounds of
// picking up and losing gear.
#include "GearTestSupport.h"
#include "game/gameplay/chase/CameraFollow.h"
#include "game/gameplay/triggers/PlayerInteractionTrigger.h"
#include "game/services/SoundComponents.h"
#include "tests/game/gameplay/GameplayAudioSupport.h"

namespace playertest
{
// A form with a voice (its sound emitter) that takes any boost tier.
struct VoicedForm : Player
{
    void Constructor() { Player::Constructor(); }
    SoundEmitter* Voice() { return GetComponent<SoundEmitter>(); }
    // Stores the tier it is handed and accepts it, so a test can read from baseTier which tier a
    // switch passed on, with no boost needed.
    bool TakeTier(int32_t tier)
    {
        baseTier = tier;
        return true;
    }
};

MRT_CLASS(VoicedForm, Player, "GameTests.dll", "PlayerTests", "VoicedForm")
{
    // The runtime finds the two overrides by the names get_Sounds and BoostUp given below, not by
    // their C++ names. A wrong string would leave the player's own method in use.
    constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
    c.Method<&VoicedForm::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&VoicedForm::Voice>("get_Sounds", kOverride);
    c.Method<&VoicedForm::TakeTier>("BoostUp", kOverride);
}
} // namespace playertest

namespace
{
using namespace playertest;

// Switches run between voiced forms that hang in the air without gravity, so position and velocity
// after a switch can be worked out exactly. A form made by AddForm serves either as the player
// that is replaced or as the prefab that replaces it; the result is a third object, returned by
// the switch and found in the registry. What the old form handed over is read from the new one,
// from the event probe and from the camera follower's shift.
class FormSwitchTest : public gameplaytest::GameplayAudioTest<PlayerGearTest>
{
protected:
    void SetUp() override
    {
        GameplayAudioTest::SetUp();
        // The follower's statics outlast a test, so they are emptied before this test's follower
        // is created and again at teardown.
        CameraFollow::Statics() = CameraFollowStatics{};
        m_Follower = Script<CameraFollow>(Track(NewGameObject("Camera")));
        // The follower's own update would decay the shift the switches
        // record; these tests read that record.
        m_Follower->set_enabled(false);
    }
    void TearDown() override
    {
        CameraFollow::Statics() = CameraFollowStatics{};
        GameplayAudioTest::TearDown();
    }

    // A voiced form in the air at the point, with slots of the kind masks,
    // a ring of ten trail points and no gravity (so the one body step of a
    // switch changes only its position).
    VoicedForm* AddForm(Vector3 at, std::vector<int32_t> masks = {},
                        const std::function<void(VoicedForm*, MotionBody*)>& configure = {})
    {
        // The slots are made before the form, so that the array is complete when the form becomes
        // active; they become its children only afterwards.
        auto* slots = mrt::ArrayNewOf<GearSlot*>(mrt::GetClass<GearSlot>(), int64_t(masks.size()));
        for (size_t i = 0; i < masks.size(); ++i)
        {
            slots->Items()[i] = Script<GearSlot>(Track(NewGameObject("Slot")));
            slots->Items()[i]->kindMask = masks[i];
        }
        Quarn::GameObject& object = Track(NewGameObject("Form"));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        // Inactive while its parts are added and set, so that the form starts with its slots,
        // trail length and the test's own settings in place.
        wrapper->SetActive(false);
        wrapper->get_transform()->set_position(at);
        MotionBody* body = Script<MotionBody>(object);
        body->gravity = 0.0f;
        SoundEmitter* voice = Script<SoundEmitter>(object);
        voice->Settings = QE::ScriptableObject::CreateInstance<AudioSourceSettings>();
        auto* form = Script<VoicedForm>(object);
        form->gearSlots = slots;
        form->hitProtection = 0.75f;
        form->trailLength = 5.0f;
        if (configure)
            configure(form, body);
        wrapper->SetActive(true);
        for (int64_t i = 0; i < slots->Length(); ++i)
        {
            slots->Items()[i]->get_transform()->set_parent(form->get_transform());
            slots->Items()[i]->get_transform()->set_localPosition(V(0.0f, 0.0f));
        }
        return form;
    }
    Passenger* AddPassenger(Vector3 at)
    {
        Passenger* passenger = Script<Passenger>(Track(NewGameObject("Rider")));
        MoveTo(passenger, at);
        return passenger;
    }
    // A trigger that turns players into the form, named "sled".
    PlayerInteractionTrigger* AddTrigger(Player* form, Vector3 at)
    {
        Quarn::GameObject& object = Track(NewGameObject("Trigger"));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->get_transform()->set_position(at);
        auto* trigger = Script<PlayerInteractionTrigger>(object);
        trigger->Name = mrt::StringNew("sled");
        trigger->Transformation->Prefab = form;
        // No waiting time, so a new trigger can be used at once; the cooldown rows set their own.
        trigger->Transformation->Cooldown = 0.0f;
        return trigger;
    }
    static mrt::ArrayOf<mrt::String*>* Tags(std::vector<const char*> names)
    {
        auto* tags = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), int64_t(names.size()));
        for (size_t i = 0; i < names.size(); ++i)
            tags->Items()[i] = mrt::StringNew(names[i]);
        return tags;
    }
    static QE::AudioSource* VoiceOf(Player* form) { return form->GetComponent<SoundEmitter>()->Source; }
    // Counts back from the newest point. In C++ the remainder of a negative number is negative, so
    // the length is added before the second remainder: head 1, back 2 and length 10 give -1, then
    // 9.
    static Vector3 TrailPoint(Player* form, int32_t back)
    {
        const int32_t length = int32_t(form->trail->Length());
        return form->trail->Items()[((form->trailHead - back) % length + length) % length];
    }

    // The switches write their camera shift here; it is the one follower in the scene.
    CameraFollow* m_Follower = nullptr;
};

TEST_F(FormSwitchTest, ASwitchKeepsOrTurnsTheVelocityAndCarriesTierAndGear)
{
    Subscribe(Player::Statics().FormReplaced, Bind<PlayerObjectHandler>("OnPair", 2));
    struct Row
    {
        Vector3 argument;
        Vector3 expected;
    };
    // The last argument is a velocity in the new form's own axes. Turned by 90 degrees about z,
    // (2, 0) becomes (0, 2), while (6, 1) is kept unturned because it already is a world velocity.
    const Row rows[] = {
        {V(0.0f, 0.0f), V(6.0f, 1.0f)}, // zero: the old velocity stays
        {V(2.0f, 0.0f), V(0.0f, 2.0f)}, // turned by the new rotation
    };
    // A mask of -1 has all bits set, so the slot takes whatever kind a test equips.
    VoicedForm* sled = AddForm(V(-15.0f, 30.0f), {-1});
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.argument.x);
        EventProbe::calls.clear();
        EventProbe::players.clear();
        VoicedForm* walker = AddForm(V(4.0f, 10.0f), {-1, -1});
        PlayerRegistry::Register(walker, 0);
        walker->body->velocity = V(6.0f, 1.0f);
        walker->Equip(Item(4), false);
        walker->Equip(Item(2), false);
        // Read before the switch, because the walker is inactive afterwards and the shift is
        // measured from where the camera looked until then.
        const Vector3 focus = Player::CallGetFocusPosition(walker);
        // The follower is shared by both rows and doesn't run its update, so the shift of the
        // first row would still be there in the second.
        m_Follower->shift = V(0.0f, 0.0f);
        const int32_t drops = Drops();
        // The arguments are the prefab, the fallback tier, a reference body, whether to use the
        // own ground, whether to announce, then position, rotation and velocity.
        Player* next = walker->ReplaceWithForm(sled, 3, nullptr, false, true, V(5.0f, 12.0f),
                                               QE::Quaternion::Euler(0.0f, 0.0f, 90.0f), row.argument);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(PlayerRegistry::Get(0), next);
        EXPECT_EQ(Player::get_Current(), next);
        EXPECT_FALSE(walker->get_gameObject()->get_activeInHierarchy());
        ExpectNear(next->body->velocity, row.expected);
        // Placed where asked (no ground to rest on), then one body step.
        ExpectNear(At(next), V(5.0f, 12.0f) + row.expected * QE::Time::get_fixedDeltaTime());
        // The shift is the old focus minus the new one. Added to the new focus it gives the old,
        // so the picture doesn't jump at the switch.
        ExpectNear(m_Follower->shift, -(Player::CallGetFocusPosition(next) - focus));
        EXPECT_EQ(next->baseTier, 3) << "the fallback tier: the walker had none";
        // Of the kinds 4 and 2 the higher one gets the only slot, although both fitted the walker.
        EXPECT_EQ(HeldKind(next, 0), 4);
        EXPECT_EQ(Drops(), drops + 1) << "the form has one slot: the lower item falls off";
        EXPECT_EQ(EventProbe::calls, std::vector<std::string>{"pair"});
        EXPECT_EQ(EventProbe::players, (std::vector<Player*>{walker, next}));
        // Frees index 0 for the walker of the next row.
        PlayerRegistry::Unregister(0);
    }

    // The old tier wins over the fallback; without announce nothing is raised.
    EventProbe::calls.clear();
    VoicedForm* fast = AddForm(V(4.0f, 10.0f), {}, [](VoicedForm* f, MotionBody*) { f->baseTier = 2; });
    PlayerRegistry::Register(fast, 0);
    // The fallback of 1 loses against the walker's tier of 2, and the false before the position
    // turns the announcement off.
    Player* next = fast->ReplaceWithForm(sled, 1, nullptr, false, false, V(4.0f, 10.0f), QE::Quaternion::get_identity(),
                                         V(0.0f, 0.0f));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->baseTier, 2);
    EXPECT_TRUE(EventProbe::calls.empty());
}

TEST_F(FormSwitchTest, TheNewFormRestsOnTheGroundItReplacesTheOldOneOn)
{
    // The new body is 0.25 larger than the old one.
    VoicedForm* sled = AddForm(V(-15.0f, 30.0f), {}, [](VoicedForm*, MotionBody* b) { b->radius = 0.75f; });
    MotionBody* reference = Script<MotionBody>(Track(NewGameObject("Reference")));
    reference->radius = 0.25f;
    MoveTo(reference, V(0.0f, 20.0f));
    struct Row
    {
        bool useOwnGround;
        MotionBody* referenceBody;
        float lift;
    };
    // The lift is the new radius minus the old one: 0.75 - 0.5 = 0.25 on the own ground, 0.75 -
    // 0.25 = 0.5 with the reference body.
    const Row rows[] = {
        {true, nullptr, 0.25f},   // along the own ground's normal
        {false, nullptr, 0.0f},   // placed as asked
        {false, reference, 0.5f}, // the reference body's radius counts; it is in the air: world up
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.lift);
        VoicedForm* walker = AddForm(V(4.0f, 1.0f), {}, [](VoicedForm*, MotionBody* b) {
            // The walker needs gravity to land at all. The sled keeps none, so the body step after
            // the switch doesn't pull the new form down.
            b->gravity = -10.0f;
            b->radius = 0.5f;
        });
        Land(walker);
        // A zero velocity argument keeps the old velocity, so any speed left from landing would
        // move the new form in its first step and spoil the height.
        walker->body->velocity = V(0.0f, 0.0f);
        const Vector3 at = At(walker);
        Player* next = walker->ReplaceWithForm(sled, 0, row.referenceBody, row.useOwnGround, false, at,
                                               QE::Quaternion::get_identity(), V(0.0f, 0.0f));
        ASSERT_NE(next, nullptr);
        EXPECT_NEAR(At(next).y, at.y + row.lift, 1e-3f);
    }
}

TEST_F(FormSwitchTest, MountingPutsTheRiderBeforeTheOldPassengersAndCarriesTheTrail)
{
    AddAudio();
    VoicedForm* horse = AddForm(V(-15.0f, 30.0f), {-1});
    VoicedForm* other = AddForm(V(-18.0f, 30.0f));
    Passenger* riderPrefab = AddPassenger(V(-12.0f, 30.0f));
    std::vector<Passenger*> old = {AddPassenger(V(1.0f, 10.0f)), AddPassenger(V(2.0f, 10.0f))};
    VoicedForm* walker = AddForm(V(4.0f, 10.0f), {-1}, [&](VoicedForm* f, MotionBody*) {
        f->riderPrefab = riderPrefab;
        // Only the horse is listed, which makes the other form one the walker has to refuse.
        ListAdd(f->mountForms, static_cast<Player*>(horse));
        f->baseTier = 2;
    });
    PlayerRegistry::Register(walker, 0);
    Subscribe(Player::Statics().Mounted, Bind<PlayerHandler>("OnPlayer", 1));
    for (Passenger* p : old)
        ListAdd(walker->passengers, p);
    walker->Equip(Item(3), false);
    walker->body->velocity = V(3.0f, 0.0f);
    // Checked with an assertion because the next lines write up to index 9.
    ASSERT_EQ(walker->trail->Length(), 10);
    // Three points in the ring of ten, the newest at index 1.
    walker->trail->Items()[9] = V(9.0f, 9.0f);
    walker->trail->Items()[0] = V(0.0f, 9.0f);
    walker->trail->Items()[1] = V(1.0f, 9.0f);
    walker->trailHead = 1;
    walker->trailCount = 3;
    QE::Transform* anchor = Wrap<QE::GameObject>(&Track(NewGameObject("Anchor")))->get_transform();
    anchor->set_position(V(6.0f, 11.0f));

    // A prefab that is not a mount form of the walker changes nothing.
    EXPECT_EQ(walker->Mount(other, anchor), nullptr);
    EXPECT_EQ(walker->Mount(nullptr, anchor), nullptr);
    EXPECT_TRUE(walker->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(PlayerRegistry::Get(0), walker);
    EXPECT_EQ(ListCount(walker->passengers), 2);
    EXPECT_EQ(HeldKind(walker, 0), 3);
    EXPECT_EQ(walker->trailCount, 3);

    // Busy or cooling down, the trigger's mounts are not tried.
    PlayerInteractionTrigger* stable = AddTrigger(horse, V(6.0f, 11.0f));
    // The form the walker can't mount comes first, so a success shows that the list is searched
    // past it.
    ListAdd(stable->Transformation->MountForms, static_cast<Player*>(other));
    ListAdd(stable->Transformation->MountForms, static_cast<Player*>(horse));
    SoundAsset* neigh = NewSound(NewClip(44100, "neigh"));
    stable->Transformation->MountSound = neigh;
    // Either condition alone is enough to refuse, so one is lifted before the other is set.
    walker->interacting = true;
    EXPECT_EQ(walker->TryMount(stable, anchor), nullptr);
    walker->interacting = false;
    walker->pickupCooldown = 0.1f;
    EXPECT_EQ(walker->TryMount(stable, anchor), nullptr);
    walker->pickupCooldown = 0.0f;
    EXPECT_EQ(PlayerRegistry::Get(0), walker);

    // The first listed form that the walker may mount is taken.
    const Vector3 focus = Player::CallGetFocusPosition(walker);
    Player* next = walker->TryMount(stable, anchor);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(PlayerRegistry::Get(0), next);
    EXPECT_FALSE(walker->get_gameObject()->get_activeInHierarchy());
    // The new form appears at the anchor and not at the walker's (4, 10), then moves one body step
    // at the velocity it took over.
    ExpectNear(At(next), V(6.0f, 11.0f) + V(3.0f, 0.0f) * QE::Time::get_fixedDeltaTime());
    ExpectNear(next->body->velocity, V(3.0f, 0.0f));
    EXPECT_EQ(next->baseTier, 2);
    EXPECT_EQ(HeldKind(next, 0), 3);
    ASSERT_EQ(ListCount(next->passengers), 3);
    Passenger* rider = ListAt(next->passengers, 0);
    EXPECT_NE(rider, riderPrefab) << "a pooled clone";
    // The rider starts where the walker stood, although the form it now belongs to is already at
    // the anchor.
    ExpectNear(At(rider), V(4.0f, 10.0f));
    EXPECT_EQ(ListAt(next->passengers, 1), old[0]);
    EXPECT_EQ(ListAt(next->passengers, 2), old[1]);
    // Oldest first: indices 9, 0, 1 of the old ring.
    EXPECT_EQ(next->trailCount, 3);
    ExpectNear(TrailPoint(next, 0), V(1.0f, 9.0f));
    ExpectNear(TrailPoint(next, 1), V(0.0f, 9.0f));
    ExpectNear(TrailPoint(next, 2), V(9.0f, 9.0f));
    // The trail is moved, not copied: the old form gives up its points when the new one takes
    // them.
    EXPECT_EQ(walker->trailCount, 0);
    ExpectNear(m_Follower->shift, -(Player::CallGetFocusPosition(next) - focus));
    // The trigger's mount sound plays on the new form's voice, since the old form is inactive by
    // now.
    EXPECT_EQ(VoiceOf(next)->get_clip(), neigh->Clip);
    EXPECT_TRUE(VoiceOf(next)->get_isPlaying());
    // Raised once, with the new form. The refused attempts above came after the subscription too
    // and left no entry.
    EXPECT_EQ(EventProbe::calls, std::vector<std::string>{"player"});
    EXPECT_EQ(EventProbe::players, std::vector<Player*>{next});

    // Without a rider there is nothing to mount with.
    VoicedForm* alone = AddForm(V(8.0f, 10.0f), {}, [&](VoicedForm* f, MotionBody*) {
        ListAdd(f->mountForms, static_cast<Player*>(horse));
    });
    EXPECT_EQ(alone->Mount(horse, anchor), nullptr);
}

TEST_F(FormSwitchTest, CanInteractWeighsProtectionForceCooldownAndTags)
{
    VoicedForm* sled = AddForm(V(-15.0f, 30.0f));
    PlayerInteractionTrigger* trigger = AddTrigger(sled, V(4.0f, 10.0f));
    VoicedForm* walker = AddForm(V(4.0f, 10.0f), {}, [](VoicedForm* f, MotionBody*) {
        f->interactionTags = Tags({"boat", "sled"});
    });
    struct Row
    {
        const char* what;
        bool removed;
        bool interacting;
        float protection;
        bool interactsWhileProtected;
        bool ignoresProtection;
        bool force;
        bool enabled;
        float sinceUse;
        const char* name;
        bool expected;
    };
    // Force lifts the protection and nothing else: the rows for removed, busy, disabled, cooldown
    // and tag are forced and still refused. Protection can also be lifted by the form or by the
    // trigger. A cooldown of 1 is over at exactly 1 second since the last use, and still runs at
    // 0.5.
    const Row rows[] = {
        {"free", false, false, 0.0f, false, false, false, true, 5.0f, "sled", true},
        {"removed", true, false, 0.0f, false, false, true, true, 5.0f, "sled", false},
        {"busy", false, true, 0.0f, false, false, true, true, 5.0f, "sled", false},
        {"protected", false, false, 0.5f, false, false, false, true, 5.0f, "sled", false},
        {"protected, forced", false, false, 0.5f, false, false, true, true, 5.0f, "sled", true},
        {"protected, form interacts", false, false, 0.5f, true, false, false, true, 5.0f, "sled", true},
        {"protected, trigger ignores", false, false, 0.5f, false, true, false, true, 5.0f, "sled", true},
        {"trigger disabled", false, false, 0.0f, false, false, true, false, 5.0f, "sled", false},
        {"cooldown running", false, false, 0.0f, false, false, true, true, 0.5f, "sled", false},
        {"cooldown just over", false, false, 0.0f, false, false, true, true, 1.0f, "sled", true},
        {"not a tag", false, false, 0.0f, false, false, true, true, 5.0f, "kite", false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // The rows share one walker and one trigger, so each row writes the full set of
        // conditions; a field left out would keep its value from the row before.
        walker->removed = row.removed;
        walker->interacting = row.interacting;
        walker->protectionTimer = row.protection;
        walker->interactsWhileProtected = row.interactsWhileProtected;
        trigger->Transformation->IgnoresProtection = row.ignoresProtection;
        trigger->Transformation->Cooldown = 1.0f;
        trigger->set_enabled(row.enabled);
        // Dated back from the present time, which spares running frames until the cooldown has
        // passed.
        trigger->LastUseTime = QE::Time::get_time() - row.sinceUse;
        trigger->Name = mrt::StringNew(row.name);
        EXPECT_EQ(Player::CallCanInteract(walker, trigger, row.force), row.expected);
    }
    walker->interactionTags = nullptr;
    trigger->Name = mrt::StringNew("sled");
    EXPECT_FALSE(Player::CallCanInteract(walker, trigger, true)) << "a form without tags uses no trigger";
}

TEST_F(FormSwitchTest, BeginningAnInteractionRunsTheTriggersSwitch)
{
    AddAudio();
    SoundAsset* whoosh = NewSound(NewClip(44100, "whoosh"));
    VoicedForm* sled = AddForm(V(-15.0f, 30.0f), {-1});
    PlayerInteractionTrigger* trigger = AddTrigger(sled, V(7.0f, 12.0f));
    // Puts the new form at the trigger. The second trigger below keeps the default and leaves the
    // form at the player.
    trigger->Transformation->UsePlayerPosition = false;
    trigger->Transformation->Direction = V(0.0f, 1.0f);
    trigger->Transformation->LaunchVelocity = V(0.0f, 4.0f);
    trigger->Transformation->BoostLevel = 1;
    trigger->Transformation->Sound = whoosh;
    trigger->Transformation->Item = Item(5);
    VoicedForm* walker = AddForm(V(4.0f, 10.0f), {}, [](VoicedForm* f, MotionBody*) {
        f->interactionTags = Tags({"sled"});
        f->spawnProtection = 0.0f;
    });
    PlayerRegistry::Register(walker, 0);

    walker->protectionTimer = 0.5f;
    // The true given here is no force: the protection still refuses the switch, unlike a forced
    // CanInteract.
    EXPECT_EQ(walker->BeginInteraction(trigger, true), nullptr) << "protected";
    // A refusal must not leave the walker busy, or the next attempt would be refused for that
    // reason.
    EXPECT_FALSE(walker->interacting);
    walker->protectionTimer = 0.0f;

    Player* next = walker->BeginInteraction(trigger, true);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(walker->interacting);
    EXPECT_EQ(PlayerRegistry::Get(0), next);
    EXPECT_FALSE(trigger->get_gameObject()->get_activeInHierarchy()) << "used up";
    // Facing along z with its up across the direction: (0, 1, 0) x (0, 0, -1)
    // = (-1, 0, 0), a quarter turn that takes the launch velocity with it.
    ExpectNear(next->get_transform()->get_up(), V(-1.0f, 0.0f));
    // The launch velocity is given in the form's own axes: the quarter turn takes (0, 4) to (-4,
    // 0).
    ExpectNear(next->body->velocity, V(-4.0f, 0.0f));
    // The tolerance leaves room for the body step, 4 * 0.02 = 0.08.
    EXPECT_NEAR(At(next).x, 7.0f, 0.2f) << "at the trigger";
    // The tier comes from the trigger's BoostLevel, as the walker had none.
    EXPECT_EQ(next->baseTier, 1);
    EXPECT_EQ(HeldKind(next, 0), 5);
    EXPECT_EQ(VoiceOf(next)->get_clip(), whoosh->Clip);
    EXPECT_TRUE(VoiceOf(next)->get_isPlaying());

    // A trigger that deactivates when used, placing the form at the player.
    VoicedForm* skater = AddForm(V(10.0f, 10.0f), {}, [](VoicedForm* f, MotionBody*) {
        f->interactionTags = Tags({"sled"});
        f->spawnProtection = 0.0f;
    });
    PlayerInteractionTrigger* kept = AddTrigger(sled, V(20.0f, 12.0f));
    kept->DeactivateWhenUsed = true;
    Player* again = skater->BeginInteraction(kept, false);
    ASSERT_NE(again, nullptr);
    // The trigger stands at x 20, so an x of 10 can only come from the player's own position.
    EXPECT_NEAR(At(again).x, 10.0f, 0.2f);
    EXPECT_FALSE(kept->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(ObjectPool::get_Instance()->CountSpawned(kept->get_gameObject()), 0) << "deactivated, not pooled";
}

TEST_F(FormSwitchTest, TheHighestKindOfGearThatIsATriggerTheFormMayUseSwitchesIt)
{
    VoicedForm* sled = AddForm(V(-15.0f, 30.0f));
    VoicedForm* walker = AddForm(V(4.0f, 10.0f), {}, [](VoicedForm* f, MotionBody*) {
        f->interactionTags = Tags({"sled"});
    });
    PlayerRegistry::Register(walker, 0);
    // Drop objects: a trigger the walker uses, one it does not, and none.
    PlayerInteractionTrigger* usable = AddTrigger(sled, V(-20.0f, 30.0f));
    PlayerInteractionTrigger* foreign = AddTrigger(sled, V(-22.0f, 30.0f));
    // The name is what the form's tags are matched against, so this trigger exists but is closed
    // to the walker.
    foreign->Name = mrt::StringNew("boat");
    GearItem* low = Item(1, [&](GearItem* i) { i->dropPrefab = usable->get_gameObject(); });
    // Drops the same trigger as the lower item, so that only the kind decides between the two.
    GearItem* mid = Item(2, [&](GearItem* i) { i->dropPrefab = usable->get_gameObject(); });
    GearItem* top = Item(3, [&](GearItem* i) { i->dropPrefab = foreign->get_gameObject(); });
    GearItem* bare = Item(4, [](GearItem* i) { i->dropPrefab = nullptr; });
    GearItemList* gear = NewList<GearItem>();
    for (GearItem* item : {low, bare, mid, top})
        ListAdd(gear, item);
    walker->protectionTimer = 0.5f; // protection does not matter here

    // The list is sorted from the highest kind down and tried in that order. Kind 4 drops nothing,
    // kind 3 drops a trigger with the wrong name, kind 2 serves.
    Player* next = walker->UseGearInteraction(gear, false);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, static_cast<Player*>(walker));
    EXPECT_EQ(PlayerRegistry::Get(0), next);
    EXPECT_TRUE(walker->interacting);
    // The item that served leaves the list; the higher ones that were passed over and the lower
    // one that wasn't reached remain, in sorted order.
    ASSERT_EQ(ListCount(gear), 3);
    EXPECT_EQ(ListAt(gear, 0), bare);
    EXPECT_EQ(ListAt(gear, 1), top);
    EXPECT_EQ(ListAt(gear, 2), low);
    GameObjectList* dropped = ObjectPool::GetPool(usable->get_gameObject())->get_Spawned();
    // One spawned object shows that the items tried before left no dropped trigger behind.
    ASSERT_EQ(ListCount(dropped), 1);
    EXPECT_FALSE(ListAt(dropped, 0)->get_activeInHierarchy()) << "the dropped trigger is used up";

    // No item serves: the same form, the list left sorted.
    VoicedForm* skater = AddForm(V(10.0f, 10.0f), {}, [](VoicedForm* f, MotionBody*) {
        f->interactionTags = Tags({"kite"});
    });
    GearItemList* other = NewList<GearItem>();
    for (GearItem* item : {low, top, bare})
        ListAdd(other, item);
    // Failure gives back the form itself and not null, so a caller tells a switch by comparing the
    // result with the old form.
    EXPECT_EQ(skater->UseGearInteraction(other, false), static_cast<Player*>(skater));
    EXPECT_FALSE(skater->interacting);
    EXPECT_EQ(ListAt(other, 0), bare);
    EXPECT_EQ(ListAt(other, 1), top);
    EXPECT_EQ(ListAt(other, 2), low);
}

TEST_F(FormSwitchTest, PickupsAndLossesSoundOnlyWhenTheyShould)
{
    GameAudioManager* manager = AddAudio();
    // Three sources are told apart here: the manager's effects source for pickup sounds, the
    // form's voice for pickup voices, and the player's own source for losses.
    AudioSource* effects = Engine<AudioSource>(manager->EffectsSource);
    SoundAsset* ding = NewSound(NewClip(44100, "ding"));
    SoundAsset* crack = NewSound(NewClip(44100, "crack"));
    SoundAsset* yay = NewSound(NewClip(44100, "yay"));
    VoicedForm* walker = AddForm(V(4.0f, 10.0f), {-1, -1, -1}, [&](VoicedForm* f, MotionBody*) {
        // With a single voice in the list, the clip to expect is fixed however one is chosen.
        f->pickupVoices = mrt::ArrayNewOf<SoundAsset*>(mrt::GetClass<SoundAsset>(), 1);
        f->pickupVoices->Items()[0] = yay;
    });
    PlayerRegistry::Register(walker, 0);
    auto sounding = [&](GearItem* item) { item->pickupSound = ding; item->lossSound = crack; };

    // Equipped, not picked up: silent.
    walker->Equip(Item(1, sounding), false);
    // A one-shot leaves the source's clip alone, so these sounds are checked by counting them.
    EXPECT_EQ(effects->GetOneShotCount(), 0);
    EXPECT_FALSE(VoiceOf(walker)->get_isPlaying());
    // Picked up: the item's sound and a pickup voice; a silent item has no voice.
    walker->Equip(Item(2, [&](GearItem* i) { sounding(i); i->id = mrt::StringNew(GameLiterals::kSilentItemId); }), true);
    EXPECT_EQ(effects->GetOneShotCount(), 1);
    EXPECT_FALSE(VoiceOf(walker)->get_isPlaying());
    walker->Equip(Item(3, sounding), true);
    EXPECT_EQ(effects->GetOneShotCount(), 2);
    EXPECT_EQ(VoiceOf(walker)->get_clip(), yay->Clip);
    EXPECT_TRUE(VoiceOf(walker)->get_isPlaying());

    // Losing an item plays its loss sound on the player's source, unless
    // sound is off.
    AudioSource* loss = Engine<AudioSource>(walker->GetComponent<QE::AudioSource>());
    // Taken as a starting value, so that the checks count only what the losses add.
    const int32_t before = loss->GetOneShotCount();
    ASSERT_TRUE(walker->LoseGearItem());
    EXPECT_EQ(loss->GetOneShotCount(), before + 1);
    manager->set_SoundOn(false);
    // Losing the item still succeeds with the sound off; only the one-shot is left out.
    ASSERT_TRUE(walker->LoseGearItem());
    EXPECT_EQ(loss->GetOneShotCount(), before + 1);
    // Two of the three items are lost by now, so a slot is free and the silence isn't due to a
    // refused item.
    walker->Equip(Item(4, sounding), true);
    EXPECT_EQ(effects->GetOneShotCount(), 2) << "sound off";
}
} // namespace
