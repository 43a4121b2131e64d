// The skier on a creature: jump sounds by the jumps left, the final sound
// and ride timer, landings that reset them, dismounts by speed, time and
// hits with the creature left behind, the gear carried over, and the
// creature's gifts handed to a form that replaces the rider.
#include "FormsTestSupport.h"

namespace
{
using namespace formstest;

// Puts a mounted skier in the air, raises its jump, hit, speed and replacement paths by hand, and
// checks the sounds, the form in player slot 0 and the number of creatures spawned. AddRider makes
// a new creature prefab and dismount form for each rider, so the spawn counts start at zero every
// time. LastJump goes to a counter of its own, while the other events are recorded in EventProbe.
// The counter and the delegates are static, so SetUp and TearDown reset LastJump and its count
// around each test.
struct MountProbe : mrt::Object
{
    static inline int lastJumps = 0;
    static void OnLastJump(Player*) { ++lastJumps; }
};
MRT_CLASS(MountProbe, mrt::Object, "GameTests.dll", "FormTests", "MountProbe")
{
    // Registering the method under its name is what lets SetUp find it for the delegate.
    c.Method<&MountProbe::OnLastJump>("OnLastJump");
}

class MountedTest : public FormTest
{
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        AddAudio();
        MountProbe::lastJumps = 0;
        const mrt::MethodInfo* method = mrt::ClassFindMethod(mrt::GetClass<MountProbe>(), "OnLastJump", 1, 2);
        // The target is null because the handler is a static method.
        PlayerSkierMounted::Statics().LastJump = static_cast<PlayerSkierMountedEventHandler*>(
            mrt::DelegateNew(mrt::GetClass<PlayerSkierMountedEventHandler>(), nullptr, method));
    }
    void TearDown() override
    {
        PlayerSkierMounted::Statics().LastJump = nullptr;
        FormTest::TearDown();
    }
    // The dismount form gets a gear slot and a boost prefab, so that gear can be carried over and
    // a missing tier is the rider's doing. The caller's configure runs last and can replace any of
    // these settings before the rider is enabled.
    PlayerSkierMounted* AddRider(Vector3 at, const FormConfigure<PlayerSkierMounted>& configure = {})
    {
        m_Creature = Prefab("Creature");
        m_Dismount = ExitForm(true);
        PlayerSkierMounted* rider = AddSkierForm<PlayerSkierMounted>(at, [&](PlayerSkierMounted* p, MotionBody* b) {
            p->dismountForm = m_Dismount;
            p->creaturePrefab = m_Creature;
            p->boostPrefab = BoostPrefab();
            p->gearSlots = Slots();
            if (configure)
                configure(p, b);
        });
        rider->gearSlots->Items()[0]->get_transform()->set_parent(rider->get_transform());
        PlayerRegistry::Register(rider, 0);
        Reset();
        return rider;
    }
    // Gives the clip's name only while it is playing; no clip and a stopped one both give an empty
    // string.
    static std::string Playing(PlayerSkier* player)
    {
        QE::AudioClip* clip = player->sounds->Source->get_clip();
        return clip != nullptr && player->sounds->Source->get_isPlaying() ? Game::ToUtf8(clip->get_name()) : "";
    }
    SoundAssetArray* Sounds(std::vector<const char*> names)
    {
        auto* sounds = mrt::ArrayNewOf<SoundAsset*>(mrt::GetClass<SoundAsset>(), int64_t(names.size()));
        for (size_t i = 0; i < names.size(); ++i)
            sounds->Items()[i] = NewSound(NewClip(44100, names[i]));
        return sounds;
    }
    QE::GameObject* m_Creature = nullptr;
    PlayerSkier* m_Dismount = nullptr;
};

TEST_F(MountedTest, TheJumpSoundIndexIsExactAndClamped)
{
    struct Case
    {
        int32_t remaining, jumps, count, index;
    };
    // The expected index is the jumps used times the sounds per jump, rounded down: with 2 of 3
    // left and 6 sounds, 1 * 6 / 3 = 2. With none left the result 3 is capped at the last index,
    // 2, one sound for two jumps gives 0, and no sounds at all give -1.
    for (const Case& c : {Case{2, 3, 3, 1}, Case{1, 3, 3, 2}, Case{2, 3, 6, 2}, Case{1, 3, 6, 4}, Case{0, 3, 3, 2},
                          Case{2, 3, 0, -1}, Case{1, 2, 1, 0}})
    {
        SCOPED_TRACE(testing::Message() << c.remaining << "/" << c.jumps << " of " << c.count);
        EXPECT_EQ(PlayerSkierMounted::JumpSoundIndex(c.remaining, c.jumps, c.count), c.index);
    }
}

TEST_F(MountedTest, ThreeJumpsPlayTheirSoundsThenTheFinalTimerWhichALandingStops)
{
    for (const bool land : {true, false})
    {
        SCOPED_TRACE(land);
        PlayerSkierMounted* rider = AddRider(V(4.0f, 20.0f), [this](PlayerSkierMounted* p, MotionBody* b) {
            b->gravity = 0.0f;
            p->maxJumps = 3;
            p->jumpSounds = Sounds({"jump0", "jump1", "jump2"});
            p->finalSound = NewSound(NewClip(44100, "final"));
        });
        Frame();
        // The count is static and still holds the last jump of the previous round.
        MountProbe::lastJumps = 0;
        // The skier's jump event, as a jump in the air raises it.
        rider->skier->Jumped->Invoke();
        // The first jump leaves 2 of 3, which picks index 1, so jump0 is not heard in this
        // sequence. The third leaves none and plays the final sound instead, and only that one
        // raises LastJump.
        EXPECT_EQ(Playing(rider), "jump1");
        rider->skier->Jumped->Invoke();
        EXPECT_EQ(Playing(rider), "jump2");
        EXPECT_EQ(MountProbe::lastJumps, 0);
        rider->skier->Jumped->Invoke();
        EXPECT_EQ(Playing(rider), "final");
        EXPECT_EQ(MountProbe::lastJumps, 1);
        EXPECT_FLOAT_EQ(rider->rideTimer, 1.0f) << "the final sound's length";
        EXPECT_EQ(rider->jumpsLeft, 0);
        if (land)
        {
            // A soft landing from just above the ground.
            rider->skier->get_Body()->gravity = -10.0f;
            rider->skier->get_Body()->velocity = V(0.0f, 0.0f);
            // Moving the body down matters for time as well as impact: from 20 units the fall
            // would take about 2 s and outlast the 1 s ride timer, while from 1.5 units it takes
            // about 0.55 s.
            rider->skier->get_Body()->SetPosition(V(4.0f, 1.5f));
            LandLong(rider);
            Frame();
            EXPECT_EQ(Main(), rider);
            EXPECT_EQ(rider->jumpsLeft, 3);
            EXPECT_FLOAT_EQ(rider->rideTimer, 0.0f);
            rider->get_gameObject()->SetActive(false);
        }
        else
        {
            // The ride timer of 1 s is 50 frames. Nothing lands here, since gravity is still zero.
            const int frames = RunUntilReplaced(rider, 80);
            EXPECT_NEAR(frames, 50, 1) << "the ride timer ran out";
            EXPECT_EQ(Spawned(m_Creature), 1) << "the creature stays behind";
        }
    }
}

TEST_F(MountedTest, RollingBackwardTooFastDismountsWithoutTheTier)
{
    PlayerSkierMounted* rider = AddRider(V(4.0f, 20.0f), [](PlayerSkierMounted* p, MotionBody* b) {
        b->gravity = 0.0f;
        p->backwardSpeedLimit = 5.0f;
    });
    // The tier has to be raised first, or finding 0 after the dismount would prove nothing. The
    // velocities are set after the boost, so its push does not count.
    ASSERT_TRUE(Player::CallBoostUp(rider, 2));
    rider->skier->get_Body()->velocity = V(-4.0f, 0.0f);
    Frame();
    EXPECT_EQ(Main(), rider) << "within the limit";
    // The rider faces along positive x, so -4 is rolling backward within the limit of 5 and -6 is
    // beyond it.
    rider->skier->get_Body()->velocity = V(-6.0f, 0.0f);
    Frame();
    Player* next = Main();
    ASSERT_NE(next, rider);
    EXPECT_EQ(Player::CallGetBoostTier(next), 0);
    EXPECT_EQ(Spawned(m_Creature), 1);
}

TEST_F(MountedTest, AnyHitThrowsTheRiderOffWithTheGearAndTheDismountEvent)
{
    for (const bool subscribed : {false, true})
    {
        SCOPED_TRACE(subscribed);
        PlayerSkierMounted* rider = AddRider(V(4.0f, 20.0f), [](PlayerSkierMounted*, MotionBody* b) { b->gravity = 0.0f; });
        ASSERT_NE(rider->Equip(Item(1), false), nullptr);
        // Both delegates are emptied because the loop runs twice. In the first round nothing
        // listens to MountedAction, and the dismount has to work all the same.
        Player::Statics().MountedAction = nullptr;
        Player::Statics().FormChanged = nullptr;
        if (subscribed)
            Subscribe(Player::Statics().MountedAction, Bind<PlayerSkierMountedHandler>("OnPair", 2));
        Subscribe(Player::Statics().FormChanged, Bind<PlayerSwitchedHandler>("OnPair", 2));
        Reset();
        // Protected and hit without force: still thrown off.
        rider->protectionTimer = 5.0f;
        Player::CallHit(rider, 0, 0.0f);
        Player* next = Main();
        ASSERT_NE(next, rider);
        ASSERT_NE(Held(next), nullptr) << "the gear is re-equipped";
        EXPECT_EQ(Held(next)->kind, 1);
        // Both events use the same recorder, so they are told apart only by number: FormChanged
        // alone gives one pair, with MountedAction there are two.
        const std::vector<std::string> expected =
            subscribed ? std::vector<std::string>{"pair", "pair"} : std::vector<std::string>{"pair"};
        EXPECT_EQ(EventProbe::calls, expected);
        EXPECT_EQ(EventProbe::players.back(), next);
    }
    // A barrier throws the rider off the same way.
    PlayerSkierMounted* rider = AddRider(V(10.0f, 20.0f), [](PlayerSkierMounted*, MotionBody* b) { b->gravity = 0.0f; });
    Player::CallHitBarrier(rider, false);
    EXPECT_NE(Main(), rider);
}

TEST_F(MountedTest, AReplacingFormGetsTheGiftsOrLeavesTheCreature)
{
    PlayerSkierMounted* rider = AddRider(V(4.0f, 20.0f), [this](PlayerSkierMounted* p, MotionBody* b) {
        b->gravity = 0.0f;
        p->giftItems = mrt::ArrayNewOf<GearItem*>(mrt::GetClass<GearItem>(), 1);
        p->giftItems->Items()[0] = Item(2);
    });
    PlayerSkier* newForm = ExitForm(true);
    // OnReplaced is called directly and the rider stays in place, which lets the same rider be
    // used for all three replacements. The new form has a gear slot, so the gift of kind 2 can be
    // equipped.
    EXPECT_EQ(Player::CallOnReplaced(rider, newForm), newForm);
    ASSERT_NE(Held(newForm), nullptr);
    EXPECT_EQ(Held(newForm)->kind, 2);
    EXPECT_EQ(Spawned(m_Creature), 0) << "the gifts stand for the creature";

    rider->giftItems = nullptr;
    PlayerSkier* plain = ExitForm();
    EXPECT_EQ(Player::CallOnReplaced(rider, plain), plain);
    EXPECT_EQ(Spawned(m_Creature), 1);
    // The spawn count adds up over the test, so staying at 1 means that this replacement left no
    // second creature.
    rider->keepCreature = true;
    Player::CallOnReplaced(rider, ExitForm());
    EXPECT_EQ(Spawned(m_Creature), 1);
}
TEST_F(MountedTest, AReplacingFormMountsTheCreatureAgainWhenItCan)
{
    PlayerSkierMounted* rider = AddRider(V(4.0f, 20.0f), [](PlayerSkierMounted*, MotionBody* b) { b->gravity = 0.0f; });
    // The creature left on the slope lets the listed mount form be taken.
    PlayerSkierMounted* mountForm = AddSkierForm<PlayerSkierMounted>(V(-15.0f, 40.0f), [](PlayerSkierMounted*, MotionBody* b) {
        b->gravity = 0.0f;
    });
    auto* trigger = m_Creature->AddComponent<PlayerInteractionTrigger>();
    // The same mount form is listed by the creature's trigger and, below, by the walker; the
    // walker also gets a passenger prefab so that it can ride along.
    ListAdd(trigger->Transformation->MountForms, static_cast<Player*>(mountForm));
    PlayerSkier* walker = ExitForm();
    walker->riderPrefab = Script<Passenger>(Track(NewGameObject("Rider")));
    ListAdd(walker->mountForms, static_cast<Player*>(mountForm));
    PlayerRegistry::Register(walker, 0);

    Player* result = Player::CallOnReplaced(rider, walker);
    // The result must be another player than the one passed in: the walker is put back on a mount,
    // and callers have to go on with the returned form.
    ASSERT_NE(result, walker);
    EXPECT_TRUE(IsLive<PlayerSkierMounted>(result));
    EXPECT_EQ(Main(), result);
    EXPECT_EQ(ListCount(result->passengers), 1) << "the walker rides it";
    EXPECT_EQ(Spawned(m_Creature), 0) << "no creature is left behind";
}
} // namespace
