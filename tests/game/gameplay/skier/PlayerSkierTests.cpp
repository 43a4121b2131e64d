// The skier form: hard contacts by angle, impact and boost tier, the hit
// chain against protection, flips, the ground push, the switch into the
// crash form with its gear, the jump animation, the tier-up voice, and the
// launch that pops an object in and shoots the skier off.
#include "SkierTestSupport.h"
#include "game/frontend/TweenManager.h"
#include "game/gameplay/player/Boost.h"
#include "game/gameplay/skier/SkierLaunch.h"
#include "game/gameplay/slope/SlopeCollider.h"

namespace
{
using namespace skiertest;

// Tests call the skier's hooks or invoke its body's contact delegate directly, then check three
// things: the body's velocity, the events the probe recorded and the player registered at index 0.
class PlayerSkierTest : public SkierTest
{
protected:
    void SetUp() override
    {
        SkierTest::SetUp();
        AddPool();
    }
    // Makes a new prefab object at each call, so a test that edits the boost's stages does not
    // change another skier's boost.
    Boost* BoostPrefab()
    {
        QE::GameObject* prefab = Wrap<QE::GameObject>(&Track(NewGameObject("BoostPrefab")));
        return prefab->AddComponent<Boost>();
    }
    // A skier registered as the main player, standing on the flat ground.
    PlayerSkier* AddMain(Vector3 at, const Configure& configure = {})
    {
        PlayerSkier* player = AddSkier(at, configure);
        // Registered at index 0 before it lands, so it is already the main player during its first
        // contacts. Adding another main skier later puts that one at the same index.
        PlayerRegistry::Register(player, 0);
        Land(player);
        Frame();
        return player;
    }
    // The contact as the body reports it to its listeners.
    static void Touch(PlayerSkier* player, Vector3 normal, float impact, SlopeCollider* collider)
    {
        ContactInfo contact{};
        // Reset gives the record its empty state, and the fields a test cares about are then
        // filled in over it.
        contact.Reset();
        contact.Point = player->get_transform()->get_position();
        contact.Normal = normal;
        contact.Distance = 0.0f;
        // Motion into a surface has a negative speed in the contact record, so an impact of 25 is
        // stored as -25.
        contact.ImpactSpeed = -impact;
        contact.Collider = collider;
        // Goes through the body's own delegate, so the skier handles it along the same path as a
        // real contact. The delegate must already be bound, which is why the skier has to be set
        // up first.
        player->skier->get_Body()->ContactResolved->Invoke(contact);
    }
    SlopeCollider* AddCollider(const char* id)
    {
        SlopeCollider* collider = Script<SlopeCollider>(Track(NewGameObject("Collider")));
        collider->colliderId = mrt::StringNew(id);
        return collider;
    }
    // Sets the absolute roll about the z axis. A second call replaces the first and does not add
    // to it.
    static void Roll(PlayerSkier* player, float degrees)
    {
        player->get_transform()->set_rotation(QE::Quaternion::AngleAxis(degrees, Vector3(0.0f, 0.0f, 1.0f)));
    }
    static size_t Count(const char* call)
    {
        return size_t(std::count(EventProbe::calls.begin(), EventProbe::calls.end(), std::string(call)));
    }
    // Setting the delegates to null first leaves the probe as their sole listener. FormChanged and
    // Wiped are both recorded as "pair", so tests tell them apart by order and by the players
    // passed. The records are cleared last, which drops whatever was gathered while the skier was
    // landing.
    void Listen()
    {
        PlayerStatics& statics = Player::Statics();
        statics.Crashed = nullptr;
        statics.ContactMade = nullptr;
        statics.FormChanged = nullptr;
        statics.Wiped = nullptr;
        Subscribe(Player::Statics().Crashed, Bind<PlayerHandler>("OnPlayer", 1));
        Subscribe(Player::Statics().ContactMade, Bind<PlayerHitHandler>("OnHit", 2));
        Subscribe(Player::Statics().FormChanged, Bind<PlayerSwitchedHandler>("OnPair", 2));
        Subscribe(Player::Statics().Wiped, Bind<PlayerPairHandler>("OnPair", 2));
        EventProbe::calls.clear();
        EventProbe::players.clear();
    }
};

TEST_F(PlayerSkierTest, AHardLandingOnARisingColliderCrashesBelowTierFour)
{
    // Tier 3 is the highest that still crashes here and tier 4 the lowest that does not, so the
    // two passes sit on either side of the limit.
    for (const int32_t tier : {3, 4})
    {
        SCOPED_TRACE(tier);
        PlayerSkier* player = AddMain(V(4.0f, 0.5f), [this](PlayerSkier* p, Skier*, MotionBody*) { p->boostPrefab = BoostPrefab(); });
        ASSERT_TRUE(player->boost->SetLevel(tier));
        ASSERT_EQ(Player::CallGetBoostTier(player), tier);
        Listen();
        // Set after AddMain has let the skier settle, so the speed checks below start from exactly
        // 30.
        player->skier->get_Body()->velocity = V(30.0f, 0.0f);
        // The collider's normal is 120 degrees from the skier's up.
        Roll(player, 120.0f);
        Touch(player, V(0.0f, 1.0f), 25.0f, AddCollider("rail"));
        if (tier == 3)
        {
            // The crash raises Crashed and then hits the skier, and the hit raises FormChanged
            // with the skier on both sides. The speed falls from 30 to 10, which is a hit of 20.
            EXPECT_EQ(EventProbe::calls, (std::vector<std::string>{"player", "pair"}));
            EXPECT_NEAR(player->skier->get_Body()->velocity.x, 10.0f, 1e-3f) << "hit by crashHitAmount";
        }
        else
        {
            // At tier 4 the contact is reported through ContactMade alone, and the speed stays as
            // it was.
            EXPECT_EQ(EventProbe::calls, (std::vector<std::string>{"hit"}));
            EXPECT_FLOAT_EQ(player->skier->get_Body()->velocity.x, 30.0f);
        }
        // The soft collider takes any landing.
        EventProbe::calls.clear();
        // The roll and the impact are the same as before, so the collider's id is what makes the
        // difference.
        Touch(player, V(0.0f, 1.0f), 25.0f, AddCollider(GameLiterals::kSoftColliderId));
        EXPECT_EQ(Count("player"), 0u);
        // Switched off so that the skier of the first tier does not stand in the same place as the
        // next one.
        player->get_gameObject()->SetActive(false);
    }
}

TEST_F(PlayerSkierTest, ACrashLandingWithARiderThatHasAFormDismountsInstead)
{
    // Stands in as the rider's form. Without gravity it stays up and away from the skier while the
    // test runs.
    Player* walker = AddPlayer(V(-15.0f, 30.0f), [](Player*, MotionBody* b) { b->gravity = 0.0f; });
    PlayerSkier* player = AddMain(V(4.0f, 0.5f));
    Passenger* rider = Script<Passenger>(Track(NewGameObject("Rider")));
    rider->get_transform()->set_position(V(3.0f, 0.5f));
    rider->formPrefab = walker;
    ListAdd(player->passengers, rider);
    Listen();
    Roll(player, 140.0f);
    // No collider is passed and the impact is just 5, so this landing crashes by its angle of 140
    // degrees.
    Touch(player, V(0.0f, 1.0f), 5.0f, nullptr);
    EXPECT_EQ(Count("player"), 0u) << "no Crashed";
    // The dismount replaces the main player and switches the skier's object off, where a plain
    // crash hit would have left it in place.
    EXPECT_NE(PlayerRegistry::Get(0), player);
    EXPECT_FALSE(player->get_gameObject()->get_activeInHierarchy());
}

TEST_F(PlayerSkierTest, TheHitChainAgainstProtectionAndSpeed)
{
    PlayerSkier* player = AddMain(V(4.0f, 0.5f));
    MotionBody* body = player->skier->get_Body();
    Listen();
    // A hit of 5 at speed 3 stops the skier without reversing it.
    body->velocity = V(3.0f, 0.0f);
    // Taking 5 from a speed of 3 would give -2, but the result is held at 0.
    Player::CallHit(player, 0, 5.0f);
    EXPECT_FLOAT_EQ(body->velocity.get_magnitude(), 0.0f);
    EXPECT_EQ(EventProbe::calls, (std::vector<std::string>{"pair"}));
    ASSERT_EQ(EventProbe::players.size(), 2u);
    EXPECT_EQ(EventProbe::players[0], EventProbe::players[1]) << "FormChanged(this, this)";

    player->protectionTimer = 1.0f;
    body->velocity = V(10.0f, 0.0f);
    // Flag 1 on its own respects the protection timer, so nothing is taken from the 10.
    Player::CallHit(player, 1, 4.0f);
    EXPECT_FLOAT_EQ(body->velocity.x, 10.0f) << "protected";
    // 3 is flag 1 together with flag 2. The timer is still running, yet the hit takes 4 from 10
    // and leaves 6.
    Player::CallHit(player, 3, 4.0f);
    EXPECT_FLOAT_EQ(body->velocity.x, 6.0f) << "flag 2 ignores protection";
}

TEST_F(PlayerSkierTest, ARollThroughTheFlipRaisesFlipDoneOnceAndALandingWhileArmedRaisesIt)
{
    PlayerSkier* player = AddMain(V(4.0f, 0.5f));
    // Without gravity the upward push below keeps the skier in the air for as long as the roll
    // sequence takes.
    player->skier->get_Body()->gravity = 0.0f;
    Subscribe(Player::Statics().FlipDone, Bind<PlayerHandler>("OnPlayer", 1));
    player->skier->get_Body()->AddVelocity(V(0.0f, 20.0f));
    for (int i = 0; i < 10; ++i)
        Frame();
    ASSERT_FALSE(player->skier->get_Body()->get_IsGrounded());
    EventProbe::calls.clear();
    // Each roll is held for one frame. The repeated 300 and the further turn to 330 check that a
    // flip already counted is not raised again.
    for (const float roll : {200.0f, 250.0f, 300.0f, 300.0f, 330.0f})
    {
        Roll(player, roll);
        Frame();
    }
    EXPECT_EQ(EventProbe::calls.size(), 1u);

    // Armed when it lands (upright, so the landing is soft).
    player->skier->get_Body()->gravity = -10.0f;
    Roll(player, 0.0f);
    // Armed by hand, so the landing itself is what raises the second event. It also disarms, so
    // the same flip cannot be raised again by the next landing.
    player->airState->flipArmed = true;
    player->skier->get_Body()->velocity = V(0.0f, -5.0f);
    LandLong(player);
    EXPECT_EQ(EventProbe::calls.size(), 2u);
    EXPECT_FALSE(player->airState->flipArmed);
}

TEST_F(PlayerSkierTest, WithoutAGroundPushTheSkierNeverPushes)
{
    for (const float push : {0.0f, 0.5f})
    {
        SCOPED_TRACE(push);
        PlayerSkier* player = AddMain(V(4.0f, 0.5f), [push](PlayerSkier* p, Skier*, MotionBody*) { p->groundPush = push; });
        // Started explicitly because the push happens in the ride state. Both passes then begin
        // alike and differ in groundPush alone.
        player->animator->Play(mrt::StringNew(GameLiterals::kAnimRide), true);
        player->skier->get_Body()->velocity = V(0.0f, 0.0f);
        for (int i = 0; i < 10; ++i)
            Frame();
        // After ten frames the speed is one push of 0.5, not a multiple of it, because the skier
        // leaves the ride state as it pushes.
        if (push > 0.0f)
        {
            // One push, then the push state runs (the ride state pushes).
            EXPECT_NEAR(player->skier->get_Body()->velocity.x, push, 1e-3f);
            EXPECT_EQ(State(player), GameLiterals::kAnimPush);
        }
        else
        {
            EXPECT_NEAR(player->skier->get_Body()->velocity.x, 0.0f, 1e-3f);
            EXPECT_EQ(State(player), GameLiterals::kAnimRide);
        }
        player->get_gameObject()->SetActive(false);
    }
}

TEST_F(PlayerSkierTest, ACrashTurnsIntoTheCrashFormWithItsGear)
{
    // A mask of -1 has all bits set, so the slot takes an item of any kind.
    auto slotOf = [this]() {
        auto* slots = mrt::ArrayNewOf<GearSlot*>(mrt::GetClass<GearSlot>(), 1);
        slots->Items()[0] = Script<GearSlot>(Track(NewGameObject("Slot")));
        slots->Items()[0]->kindMask = -1;
        return slots;
    };
    auto* crashSlots = slotOf();
    // The slots are made first because the form receives them while it is being configured. They
    // can be parented to it only after AddPlayer has returned the form.
    Player* crashForm = AddPlayer(V(-15.0f, 30.0f), [crashSlots](Player* p, MotionBody* b) {
        b->gravity = 0.0f;
        p->gearSlots = crashSlots;
    });
    crashSlots->Items()[0]->get_transform()->set_parent(crashForm->get_transform());
    auto* skierSlots = slotOf();
    PlayerSkier* player = AddMain(V(4.0f, 0.5f), [crashForm, skierSlots](PlayerSkier* p, Skier*, MotionBody*) {
        p->crashForm = crashForm;
        p->gearSlots = skierSlots;
    });
    skierSlots->Items()[0]->get_transform()->set_parent(player->get_transform());
    QE::GameObject* itemObject = Wrap<QE::GameObject>(&Track(NewGameObject("Item")));
    GearItem* item = itemObject->AddComponent<GearItem>();
    item->kind = 1;
    // Equip gives back null when the item does not end up in a slot, in which case there would be
    // no gear to carry over.
    ASSERT_NE(player->Equip(item, false), nullptr);
    Listen();
    player->skier->get_Body()->velocity = V(7.0f, 0.0f);

    player->protectionTimer = 1.0f;
    // Subscribed after Listen, which does not touch this delegate. Its calls are recorded under
    // "player", the same name as Crashed, hence the clearing before the real crash.
    Subscribe(Player::Statics().CrashIgnored, Bind<PlayerHandler>("OnPlayer", 1));
    EXPECT_FALSE(Player::CallCrash(player));
    EXPECT_EQ(EventProbe::calls, (std::vector<std::string>{"player"})) << "CrashIgnored while protected";
    EventProbe::calls.clear();
    EventProbe::players.clear();

    player->protectionTimer = 0.0f;
    // With protection at 0 the crash goes through. The list of calls below is exact, so a switch
    // into a crash form raises neither Crashed nor CrashIgnored.
    ASSERT_TRUE(Player::CallCrash(player));
    Player* next = PlayerRegistry::Get(0);
    ASSERT_NE(next, player);
    EXPECT_EQ(EventProbe::calls, (std::vector<std::string>{"pair", "pair"})) << "FormChanged then Wiped";
    // Both events carry the old form first and the new one second.
    EXPECT_EQ(EventProbe::players, (std::vector<Player*>{player, next, player, next}));
    // The new form takes over the skier's speed of 7 unreduced, unlike a crash that hits the
    // skier.
    EXPECT_NEAR(next->body->velocity.x, 7.0f, 1e-3f);
    // The item is looked up in the new form's own slot, so this proves it was carried across and
    // not merely left on the old skier.
    GearItem* carried = next->gearSlots->Items()[0]->instance;
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(carried->kind, 1);
}

TEST_F(PlayerSkierTest, AHitTumblesIntoTheTumbleFormTurnedAndSlowedAndAHeadFirstLandingHits)
{
    Player* tumbleForm = AddPlayer(V(-15.0f, 30.0f), [](Player*, MotionBody* b) { b->gravity = 0.0f; });
    PlayerSkier* player = AddMain(V(4.0f, 0.5f), [tumbleForm](PlayerSkier* p, Skier*, MotionBody*) {
        p->tumbleForm = tumbleForm;
        // Makes the tumble depend on flag 1, so the same hit can be tried first without the flag
        // and then with it.
        p->tumbleNeedsFlag = true;
    });
    Listen();
    MotionBody* body = player->skier->get_Body();
    body->velocity = V(10.0f, 0.0f);
    // Without flag 1 this form does not tumble: the hit slows it.
    Player::CallHit(player, 0, 4.0f);
    EXPECT_EQ(PlayerRegistry::Get(0), player);
    EXPECT_NEAR(body->velocity.x, 6.0f, 1e-3f);

    body->velocity = V(10.0f, 0.0f);
    player->gearAbsorbsHits = false;
    // The amount is the same as before, but flag 1 now lets the skier change into the tumble form.
    Player::CallHit(player, 1, 4.0f);
    Player* next = PlayerRegistry::Get(0);
    ASSERT_NE(next, player);
    // Turned 30 degrees about forward, slowed by the amount (then one body
    // step without gravity).
    EXPECT_NEAR(next->body->velocity.get_magnitude(), 6.0f, 1e-2f);
    // The speed drops from 10 to 6 and its direction turns from 0 to 30 degrees, so the velocity
    // is about (5.2, 3.0). The factor converts radians to degrees.
    EXPECT_NEAR(std::atan2(next->body->velocity.y, next->body->velocity.x) * 57.29578f, 30.0f, 0.1f);
    EXPECT_EQ(EventProbe::calls.back(), "pair");
    EXPECT_EQ(EventProbe::players.back(), next);

    // Head first into the plain slope: a hit of crashHitAmount that passes
    // protection's flag.
    PlayerSkier* other = AddMain(V(10.0f, 0.5f));
    other->skier->get_Body()->velocity = V(30.0f, 0.0f);
    Roll(other, 160.0f);
    Touch(other, V(0.0f, 1.0f), 25.0f, nullptr);
    EXPECT_NEAR(other->skier->get_Body()->velocity.x, 10.0f, 1e-3f);
}

TEST_F(PlayerSkierTest, AJumpPlaysTheJumpStateAndTheAirStepsKeepTheAirOrSpinState)
{
    PlayerSkier* player = AddMain(V(4.0f, 0.5f));
    // Input 1 is the held jump. It stays set across frames until the test puts it back to 0.
    Player::CallSetInput(player, 1);
    Frame();
    EXPECT_EQ(State(player), GameLiterals::kAnimJump);
    EXPECT_TRUE(Player::CallGetInput(player) == 1);
    // Holding the input in the air moves the animation from jump to spin, and letting it go
    // changes it to air within a frame.
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(State(player), GameLiterals::kAnimSpin) << "held past the ramp time";
    Player::CallSetInput(player, 0);
    Frame();
    EXPECT_EQ(State(player), GameLiterals::kAnimAir);
    // The extra frame after the landing gives the skier a step on the ground, where it returns to
    // the ride state.
    LandLong(player);
    Frame();
    EXPECT_EQ(State(player), GameLiterals::kAnimRide);
}

TEST_F(PlayerSkierTest, APassengerPlaysThroughItsConfiguredAnimatorOnly)
{
    PlayerSkier* player = AddMain(V(4.0f, 0.5f));
    Passenger* rider = Script<Passenger>(Track(NewGameObject("Rider")));
    // The rider's own sprite is not the animator it was given: that one
    // sits on another object.
    FlipbookAnimator* own = AddSprite(rider->get_transform());
    Quarn::GameObject& elsewhere = Track(NewGameObject("Elsewhere"));
    FlipbookAnimator* configured = AddSprite(Wrap<QE::GameObject>(&elsewhere)->get_transform());
    rider->animator = configured;
    ListAdd(player->passengers, rider);
    // An animator that has played nothing has a null name. It becomes an empty string here, so the
    // comparisons work for it too.
    auto current = [](FlipbookAnimator* animator) {
        mrt::String* name = animator->get_CurrentName();
        return name != nullptr ? Game::ToUtf8(name) : std::string();
    };
    // The call answers true for the skier and passes the animation on to its riders. The checks
    // below look at the rider's two animators.
    EXPECT_TRUE(PlayerSkier::CallPlayAnimation(player, mrt::StringNew(GameLiterals::kAnimPush), true));
    EXPECT_EQ(current(configured), GameLiterals::kAnimPush);
    EXPECT_NE(current(own), GameLiterals::kAnimPush) << "the rider's child sprite is not asked";

    // Without an animator the rider plays nothing, whatever its children.
    rider->animator = nullptr;
    // The call still answers true with a rider that has no animator. The configured one keeps the
    // push animation from before, since nothing refers the call to it any more.
    EXPECT_TRUE(PlayerSkier::CallPlayAnimation(player, mrt::StringNew(GameLiterals::kAnimHold), true));
    EXPECT_NE(current(own), GameLiterals::kAnimHold);
    EXPECT_EQ(current(configured), GameLiterals::kAnimPush);
}

TEST_F(PlayerSkierTest, ATierUpPlaysAVoiceByChanceUnlessProtected)
{
    AddAudio();
    SoundAssetArray* voices = mrt::ArrayNewOf<SoundAsset*>(mrt::GetClass<SoundAsset>(), 1);
    voices->Items()[0] = NewSound(NewClip(44100, "voice"));
    struct Case
    {
        float chance;
        float protection;
        bool voiced;
    };
    // A chance of 1 plays the voice and a chance of -1 does not, which takes the randomness out of
    // the test. The third case has the full chance again but is protected, and that alone keeps it
    // silent.
    for (const Case& c : {Case{1.0f, 0.0f, true}, Case{-1.0f, 0.0f, false}, Case{1.0f, 0.5f, false}})
    {
        SCOPED_TRACE(testing::Message() << c.chance << " " << c.protection);
        PlayerSkier* player = AddMain(V(4.0f, 0.5f), [this, voices, c](PlayerSkier* p, Skier*, MotionBody*) {
            p->boostPrefab = BoostPrefab();
            p->tierUpVoices = voices;
            p->tierUpVoiceChance = c.chance;
        });
        // Set directly before the boost, with no frame in between, so the timer cannot run down
        // first.
        player->protectionTimer = c.protection;
        ASSERT_TRUE(Player::CallBoostUp(player, 2));
        EXPECT_EQ(player->sounds->Source->get_isPlaying(), c.voiced);
        // Raising the boost also ends the protection: in the third case the timer goes from 0.5 to
        // 0 in the same call.
        EXPECT_FLOAT_EQ(player->protectionTimer, 0.0f);
        EXPECT_EQ(player->boost->skier, player->skier) << "the boost knows the skier";
        player->get_gameObject()->SetActive(false);
    }
}

TEST_F(PlayerSkierTest, TheBoostRaisesAndRestoresTheSkierSpeedSettings)
{
    PlayerSkier* player = AddMain(V(4.0f, 0.5f), [this](PlayerSkier* p, Skier* s, MotionBody*) {
        // The stage is edited on the prefab, before the skier gets its boost from it.
        Boost* boost = BoostPrefab();
        boost->Stage1->SkierBonus = 4.0f;
        boost->Stage1->Duration = 0.1f;
        p->boostPrefab = boost;
        s->cruiseSpeed = 30.0f;
        s->minSlideSpeed = 2.0f;
    });
    ASSERT_TRUE(Player::CallBoostUp(player, 1));
    // The same bonus of 4 is added to both settings: 30 becomes 34 and 2 becomes 6.
    EXPECT_FLOAT_EQ(player->skier->cruiseSpeed, 34.0f);
    EXPECT_FLOAT_EQ(player->skier->minSlideSpeed, 6.0f);
    // Leaves the loop once the boost has run out. The settings must then be back at their exact
    // starting values and not merely lowered.
    for (int i = 0; i < 20 && player->boost->IsActive(); ++i)
        Frame();
    EXPECT_FLOAT_EQ(player->skier->cruiseSpeed, 30.0f);
    EXPECT_FLOAT_EQ(player->skier->minSlideSpeed, 2.0f);
}

TEST_F(PlayerSkierTest, TheLaunchHoldsTheSpeedsPopsItsTargetThenShootsTheSkier)
{
    QE::GameObject* tweens = Wrap<QE::GameObject>(&Track(NewGameObject("Tweens")));
    // Puts the tween manager's static state at its initial values before the component is added,
    // so nothing from an earlier test is picked up.
    TweenManager::StaticConstructor();
    tweens->AddComponent<TweenManager>();
    PlayerSkier* player = AddMain(V(4.0f, 0.5f));
    player->skier->get_Body()->velocity = V(6.0f, 0.0f);
    QE::GameObject* target = Wrap<QE::GameObject>(&Track(NewGameObject("Target")));
    QE::GameObject* reveal = Wrap<QE::GameObject>(&Track(NewGameObject("Reveal")));
    QE::GameObject* launchObject = Wrap<QE::GameObject>(&Track(NewGameObject("Launch")));
    // Kept inactive while its fields are filled in, so the launch finds its skier, target and
    // reveal object when it is enabled.
    launchObject->SetActive(false);
    SkierLaunch* launch = launchObject->AddComponent<SkierLaunch>();
    launch->Skier = player;
    launch->Target = target;
    launch->Reveal = reveal;
    launchObject->SetActive(true);

    // Enabling alone already has these effects, before a frame has run: both push speeds are 10,
    // the reveal object is hidden and the target is scaled to nothing.
    EXPECT_FLOAT_EQ(player->groundPushSpeed, 10.0f);
    EXPECT_FLOAT_EQ(player->airPushSpeed, 10.0f);
    EXPECT_FALSE(reveal->get_activeInHierarchy());
    EXPECT_FLOAT_EQ(target->get_transform()->get_localScale().x, 0.0f);
    // Far enough for the target to have started growing but not to have finished, so its scale
    // lies strictly between 0 and 1 and the reveal is still hidden.
    for (int i = 0; i < 12; ++i)
        Frame();
    const float midway = target->get_transform()->get_localScale().x;
    EXPECT_GT(midway, 0.0f);
    EXPECT_LT(midway, 1.0f);
    EXPECT_FALSE(reveal->get_activeInHierarchy());
    // Stops on the frame in which the remaining time is used up, so the speed is read right after
    // the shot. The tolerance of 1 allows for what the body's own step does to it.
    for (int i = 0; i < 15 && launch->Remaining > 0.0f; ++i)
        Frame();
    EXPECT_NEAR(player->skier->get_Body()->velocity.get_magnitude(), 80.0f, 1.0f);
    EXPECT_GT(player->skier->get_Body()->velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(player->groundPushSpeed, 80.0f);
    EXPECT_FLOAT_EQ(player->airPushSpeed, 80.0f);
    EXPECT_TRUE(reveal->get_activeInHierarchy());
    EXPECT_FLOAT_EQ(target->get_transform()->get_localScale().x, 1.0f);
    // The manager's object belongs to this test, so the static reference is dropped and the
    // initial state restored before another test can use it.
    TweenManager::Statics().instance = nullptr;
    TweenManager::StaticConstructor();
}
} // namespace
