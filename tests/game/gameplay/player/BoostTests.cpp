// The boost: its level rules, the timer that waits for the ground, the
// raised limit and the velocity kick, the charge emitters, and the player's
// tier operations over it.
#include "PlayerTestSupport.h"
#include "game/gameplay/player/Boost.h"

namespace
{
using namespace playertest;

// Gives a player a boost made from a prefab and follows what a level does to the body's limit and
// velocity, the timer, the emitters and the player's tier. AddBoosted prepares the prefab and the
// body before the tests touch player->boost, the instance they work on. SetLevel raises the limit
// and kicks the velocity at once, while the timer runs only from the first frame on the ground.
// Most numbers come from the stage defaults checked in the last test: a limit of 300 plus 5, and
// 0.65 of that, 198.25, as the kick speed.
class BoostTest : public PlayerTest
{
protected:
    // A player carrying a boost built from a prefab, its body's limit at
    // limit.
    Player* AddBoosted(Vector3 at, float limit = 300.0f, const std::function<void(Boost*)>& configure = {})
    {
        QE::GameObject* prefab = Wrap<QE::GameObject>(&Track(NewGameObject("BoostPrefab")));
        Boost* boost = prefab->AddComponent<Boost>();
        boost->LowChargeEmitterPrefab = AddEmitter("Low");
        boost->HighChargeEmitterPrefab = AddEmitter("High");
        if (configure)
            configure(boost);
        Player* player = AddPlayer(at, [boost, limit](Player* p, MotionBody* body) {
            p->boostPrefab = boost;
            // With no protection from spawning, what a test reads from the player's protection
            // comes from the boost.
            p->spawnProtection = 0.0f;
            body->maxSpeed = limit;
        });
        // The holder object comes into being with the player's boost and not through
        // NewGameObject, so it has to be tracked by hand.
        Track(*static_cast<Quarn::GameObject*>(player->boost->Holder->get_gameObject()->m_CachedPtr));
        return player;
    }
};

TEST_F(BoostTest, ALevelAtOrBelowTheCurrentOneMovesUpToThreeAndRenewsThreeAndFour)
{
    struct Case
    {
        int32_t from;
        int32_t request;
        int32_t expected;
    };
    // A request above the current level is taken as it is: 1 to 4 gives 4. One at or below it
    // moves up a single step, 2 with request 1 gives 3, but no step leads from 3 to 4, so 3 and 4
    // stay and only start their time again.
    for (const Case& c : {Case{0, 1, 1}, Case{2, 1, 3}, Case{3, 1, 3}, Case{4, 1, 4}, Case{1, 4, 4}, Case{2, 2, 3}})
    {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " request " << c.request);
        Player* player = AddBoosted(V(4.0f, 0.5f));
        Boost* boost = player->boost;
        if (c.from > 0)
        {
            ASSERT_TRUE(boost->SetLevel(c.from));
        }
        ASSERT_EQ(boost->get_Level(), c.from);
        // Lowered by hand so that the full 3 seconds afterwards prove a restart.
        boost->Timer = 0.5f;
        EXPECT_TRUE(boost->SetLevel(c.request));
        EXPECT_EQ(boost->get_Level(), c.expected);
        // Moved up or renewed: the full time again, waiting for the ground.
        EXPECT_FLOAT_EQ(boost->Timer, 3.0f);
        EXPECT_FALSE(boost->get_Engaged());
        EXPECT_EQ(boost->Current, boost->GetStage(c.expected));
        // Level 3 has no next stage although Stage4 exists: level 4 is reached by asking for it,
        // not by stepping up.
        EXPECT_EQ(boost->Next, c.expected < 3 ? boost->GetStage(c.expected + 1) : nullptr);
    }
}

TEST_F(BoostTest, AMissingLevelWithoutAnActiveOneFailsAndChangesNothing)
{
    Player* player = AddBoosted(V(4.0f, 0.5f), 300.0f, [](Boost* b) { b->Stage1->Enabled = false; });
    Boost* boost = player->boost;
    // A disabled stage and a number outside 1 to 4 look the same to callers: both give null.
    EXPECT_EQ(boost->GetStage(1), nullptr);
    EXPECT_EQ(boost->GetStage(0), nullptr);
    EXPECT_EQ(boost->GetStage(5), nullptr);
    EXPECT_FALSE(boost->SetLevel(1));
    EXPECT_EQ(boost->get_Level(), 0);
    EXPECT_FLOAT_EQ(player->body->maxSpeed, 300.0f);
    EXPECT_FALSE(boost->HasLevel(1));
    EXPECT_TRUE(boost->HasLevel(2));
    // With an active level a missing one renews it.
    ASSERT_TRUE(boost->SetLevel(2));
    boost->Stage3->Enabled = false;
    // Request 1 at level 2 would step up to 3, which is now disabled, so level 2 is renewed and
    // the call still succeeds.
    EXPECT_TRUE(boost->SetLevel(1));
    EXPECT_EQ(boost->get_Level(), 2);
}

TEST_F(BoostTest, TheLimitRisesByTheBonusAndTheGroundedKickFollowsTheSlope)
{
    Player* player = AddBoosted(V(4.0f, 0.5f));
    Land(player);
    MotionBody* body = player->body;
    body->velocity = V(10.0f, 0.0f);
    ASSERT_TRUE(player->boost->SetLevel(1));
    EXPECT_FLOAT_EQ(body->maxSpeed, 305.0f);
    // The kick is a share of the raised limit, not of the old one: (300 + 5) * 0.65 = 198.25.
    EXPECT_NEAR(body->velocity.x, 198.25f, 1e-3f);
    EXPECT_NEAR(body->velocity.y, 0.0f, 1e-4f);
    // Faster than the kick along the ground: kept.
    body->velocity = V(250.0f, 0.0f);
    ASSERT_TRUE(player->boost->SetLevel(1));
    EXPECT_FLOAT_EQ(body->velocity.x, 250.0f);
}

TEST_F(BoostTest, AnAirborneBoostRaisesTheLimitAtOnceAndStartsItsTimerOnLanding)
{
    Player* player = AddBoosted(V(4.0f, 6.0f));
    Boost* boost = player->boost;
    MotionBody* body = player->body;
    Frame();
    ASSERT_FALSE(body->get_IsGrounded());
    body->velocity = V(3.0f, -4.0f);
    ASSERT_TRUE(boost->SetLevel(1));
    EXPECT_FLOAT_EQ(body->maxSpeed, 305.0f);
    // Forward in the air: scaled to the kick speed along its direction.
    EXPECT_NEAR(body->velocity.get_magnitude(), 198.25f, 1e-2f);
    // The speed was 5, so both parts grow by 198.25 / 5 = 39.65 and the ratio 3 / -4 stays.
    EXPECT_NEAR(body->velocity.x / body->velocity.y, -0.75f, 1e-4f);
    EXPECT_TRUE(Player::CallGetIsProtected(player));

    // Slowed down again, because at the kick speed the body would be on the ground before the
    // waiting timer could be watched.
    body->velocity = V(0.0f, -5.0f);
    body->maxSpeed = 305.0f;
    for (int i = 0; i < 3 && !body->get_IsGrounded(); ++i)
    {
        Frame();
        EXPECT_FLOAT_EQ(boost->Timer, 3.0f);
        EXPECT_FALSE(boost->get_Engaged());
    }
    // Landing alone isn't checked for engaging the boost; the frame after it is, and it also takes
    // the first time off the timer.
    Land(player);
    Frame();
    EXPECT_TRUE(boost->get_Engaged());
    EXPECT_LT(boost->Timer, 3.0f);
    // Run down: the limit returns and the boost is idle again.
    for (int i = 0; i < 200 && boost->IsActive(); ++i)
        Frame();
    EXPECT_EQ(boost->get_Level(), 0);
    EXPECT_FLOAT_EQ(body->maxSpeed, 300.0f);
    // Idle again, the boost offers the first stage as its next one, as the steps begin anew from
    // level 0.
    EXPECT_EQ(boost->Next, boost->Stage1);
    EXPECT_FALSE(Player::CallGetIsProtected(player));
}

TEST_F(BoostTest, BackwardsInTheAirTheKickPushesAlongTheRightAxisOrResetsTheVelocity)
{
    Player* player = AddBoosted(V(4.0f, 6.0f));
    MotionBody* body = player->body;
    Frame();
    body->velocity = V(-10.0f, 0.0f);
    ASSERT_TRUE(player->boost->SetLevel(1));
    // Facing right: the missing speed along the right axis is added.
    EXPECT_NEAR(body->velocity.x, 198.25f, 1e-3f);
    // Half a turn about z points the right axis at negative x, so a push along it would only drive
    // the body further backwards.
    player->get_transform()->set_rotation(QE::Quaternion::AngleAxis(180.0f, Vector3(0.0f, 0.0f, 1.0f)));
    body->velocity = V(-10.0f, 0.0f);
    ASSERT_TRUE(player->boost->SetLevel(1));
    // Instead of the push the velocity is set outright to the kick speed along positive x,
    // whichever way the player faces.
    EXPECT_NEAR(body->velocity.x, 198.25f, 1e-3f);
    EXPECT_NEAR(body->velocity.y, 0.0f, 1e-4f);
}

TEST_F(BoostTest, TheChargeEmittersFollowTheirThresholdsBothWays)
{
    Player* player = AddBoosted(V(4.0f, 0.5f));
    Boost* boost = player->boost;
    struct Step
    {
        float charge;
        bool low;
        bool high;
    };
    // The same emitters go through the steps in turn, so the order matters. A charge of 0.5 is
    // reached once from below and once from above with the same result: what counts is the present
    // charge, not the direction it came from.
    for (const Step& s : {Step{0.2f, false, false}, Step{0.5f, true, false}, Step{0.3f, false, false},
                          Step{0.7f, true, true}, Step{0.5f, true, false}, Step{0.66f, true, false},
                          Step{0.1f, false, false}})
    {
        SCOPED_TRACE(s.charge);
        boost->SetCharge(s.charge);
        EXPECT_EQ(Emitting(boost->LowEmitter), s.low);
        EXPECT_EQ(Emitting(boost->HighEmitter), s.high);
        EXPECT_EQ(boost->IsEmitting(), s.low || s.high);
    }
    // A level stops both.
    boost->SetCharge(0.9f);
    ASSERT_TRUE(boost->SetLevel(1));
    EXPECT_FALSE(boost->IsEmitting());
    // The level also fills the charge, whatever it was before; here it was 0.9.
    EXPECT_FLOAT_EQ(boost->Charge, 1.0f);
}

TEST_F(BoostTest, ThePlayerRaisesItsTierThroughTheBoostAndClearsItsProtection)
{
    Player* player = AddBoosted(V(4.0f, 0.5f));
    PlayerRegistry::Register(player, 0);
    Subscribe(Player::Statics().BoostTierChanged, Bind<PlayerValueHandler>("OnValue", 2));
    EXPECT_FALSE(Player::CallCanBoostTo(player, 0));
    EXPECT_TRUE(Player::CallCanBoostTo(player, 2));
    ASSERT_TRUE(Player::CallBoostUp(player, 2));
    EXPECT_EQ(Player::CallGetBoostTier(player), 2);
    // Set by hand so that the successful boost below has something to clear.
    player->protectionTimer = 0.5f;
    ASSERT_TRUE(Player::CallBoostUp(player, 1));
    EXPECT_EQ(Player::CallGetBoostTier(player), 3);
    EXPECT_FLOAT_EQ(player->protectionTimer, 0.0f);
    // Held: the current tier can be reached even when its stage goes away.
    player->boost->Stage3->Enabled = false;
    // Tier 3 is the current one, but its stage is gone, so without a hold it doesn't count as
    // reachable.
    EXPECT_FALSE(Player::CallCanBoostTo(player, 3));
    Player::CallHoldBoost(player);
    EXPECT_TRUE(Player::CallCanBoostTo(player, 3));
    // The event carries the tier reached, not the one asked for: request 1 at tier 2 reports 3.
    // Holding and asking raise nothing.
    EXPECT_EQ(EventProbe::values, (std::vector<int32_t>{2, 3}));
}

TEST_F(BoostTest, WithoutABoostTheTierOperationsGiveTheBaseAnswers)
{
    Player* player = AddPlayer(V(4.0f, 0.5f), [](Player* p, MotionBody*) {
        p->baseTier = 2;
        p->spawnProtection = 0.0f;
    });
    // With no boost to ask, the player's own baseTier is the answer.
    EXPECT_EQ(Player::CallGetBoostTier(player), 2);
    EXPECT_FALSE(Player::CallCanBoostTo(player, 1));
    EXPECT_FALSE(Player::CallBoostUp(player, 1));
    // Charging and holding have nothing to act on here and must simply return.
    Player::CallSetBoostCharge(player, 0.5f);
    Player::CallHoldBoost(player);
    EXPECT_FALSE(Player::CallGetIsProtected(player));
}
} // namespace

namespace
{
using Fields = std::vector<std::pair<std::string, std::string>>;

TEST_F(BoostTest, TheStoredBoostHasItsSettingsAndFourStageRecords)
{
    Player* player = AddBoosted(V(4.0f, 0.5f));
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(player->boost->m_CachedPtr);
    const Fields expected = {{"HolderOffset", "Vector3f"},
                             {"VisualOffset", "Vector3f"},
                             {"Stage1", "BoostStage"},
                             {"Stage2", "BoostStage"},
                             {"Stage3", "BoostStage"},
                             {"Stage4", "BoostStage"},
                             {"LowCharge", "float"},
                             {"LowChargeEmitterPrefab", "PPtr<$ParticleEmitter>"},
                             {"HighCharge", "float"},
                             {"HighChargeEmitterPrefab", "PPtr<$ParticleEmitter>"},
                             {"TurnRate", "float"}};
    // Names, types and order are compared together, so renaming, retyping or moving a stored field
    // of the boost fails here.
    EXPECT_EQ(ScriptFields(behaviour), expected);
    TypeTree tree;
    GenerateTypeTreeForObject(behaviour, tree, 0);
    Fields stage;
    // The stage is stored inline as a node of its own, so its fields are one level further down,
    // among the children of Stage1.
    for (TypeTreeCursor child = TypeTreeCursor(tree).FirstChild(); child.IsValid(); child = child.Next())
        if (std::string(child.Name()) == "Stage1")
            for (TypeTreeCursor field = child.FirstChild(); field.IsValid(); field = field.Next())
                stage.emplace_back(field.Name(), field.Type());
    const Fields stageExpected = {{"Enabled", "UInt8"},
                                  {"Duration", "float"},
                                  {"LimitBonus", "float"},
                                  {"SpeedShare", "float"},
                                  {"SkierBonus", "float"},
                                  {"EmitterPrefab", "PPtr<$ParticleEmitter>"},
                                  {"TrailPrefab", "PPtr<$LineTrail>"},
                                  {"Sound", "PPtr<$SoundAsset>"}};
    EXPECT_EQ(stage, stageExpected);
    // AddBoosted leaves the stages alone, so these are the built-in defaults. Changing one also
    // changes the numbers the tests above expect, such as 305 and 198.25.
    BoostStage* defaults = player->boost->Stage4;
    EXPECT_TRUE(defaults->Enabled);
    EXPECT_FLOAT_EQ(defaults->Duration, 3.0f);
    EXPECT_FLOAT_EQ(defaults->LimitBonus, 5.0f);
    EXPECT_FLOAT_EQ(defaults->SpeedShare, 0.65f);
    EXPECT_FLOAT_EQ(defaults->SkierBonus, 0.0f);
}
} // namespace
