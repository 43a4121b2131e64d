// The boost charge's per-frame charging, level-ups and resets, and the
// table-driven reward rules (with the crash box beside them): first match
// against every match, the mount variant, the accepted-name and protection
// tests of contacts, the barrier's run-score gate, and the ground, mounted
// and air choice of a form change.
#include "RewardTestSupport.h"
#include "game/gameplay/slope/SlopeCollider.h"
#include "game/gameplay/world/ContactVolumes.h"

namespace rewardtest
{
// A skier form whose boost answers come from the test: whether it glides,
// its boost level, the highest level it may reach and whether a level-up is
// granted. The charges it is shown, the level-ups it is asked for and its
// crashes are kept.
struct ChargingSkier : PlayerSkier
{
    // The answers and records are static, so all skiers of this type share them and the test can
    // set them without an instance. They also outlive a test, which is why the fixture calls Reset
    // on both sides.
    static inline bool gliding = false;
    static inline int32_t level = 0;
    static inline int32_t reachable = 4;
    static inline std::vector<float> charges;
    static inline std::vector<int32_t> boosts;
    static void Reset()
    {
        gliding = false;
        level = 0;
        reachable = 4;
        charges.clear();
        boosts.clear();
    }

    void Constructor() { PlayerSkier::Constructor(); }
    bool get_CanChargeBoost() { return gliding; }
    int32_t get_BoostTier() { return level; }
    // The limit itself can still be reached: with reachable at 0, level 0 is allowed and level 1
    // is refused.
    bool CanBoostTo(int32_t tier) { return tier <= reachable; }
    void SetBoostCharge(float fraction) { charges.push_back(fraction); }
    // A granted level-up raises level itself, so the rule finds the next entry of its table on the
    // following frame without help from the test.
    bool BoostUp(int32_t tier)
    {
        boosts.push_back(tier);
        ++level;
        return true;
    }
    bool Crash()
    {
        // The crash is only written down and the base version is not called, so the skier stays as
        // it was for the checks that follow.
        WorldProbe::calls.push_back("crash " + WorldProbe::NameOf(this));
        return true;
    }
};

// The barrier rule's announcement, with the run total at that moment.
struct RuleProbe : mrt::Object
{
    static void OnRewarded(Player* player, RewardEntry* entry)
    {
        // The total is read while the event is being raised, which shows whether the points were
        // already counted. It is cut to a whole number to keep the entry short.
        WorldProbe::calls.push_back("rewarded " + WorldProbe::NameOf(player) + " " + ToUtf8(entry->Text) + " at " +
                                    std::to_string(int(GameController::get_Instance()->get_RunTotal())));
    }
};

MRT_CLASS(ChargingSkier, PlayerSkier, "GameTests.dll", "RewardTests", "ChargingSkier")
{
    // The methods are registered by name as virtual. The compiler does not check these strings
    // against the base class, so a misspelt name would go unnoticed here and the test's answer
    // might never be asked for.
    constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
    c.Method<&ChargingSkier::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ChargingSkier::get_CanChargeBoost>("get_CanChargeBoost", kOverride);
    c.Method<&ChargingSkier::get_BoostTier>("get_BoostTier", kOverride);
    c.Method<&ChargingSkier::CanBoostTo>("CanBoostTo", kOverride);
    c.Method<&ChargingSkier::SetBoostCharge>("SetBoostCharge", kOverride);
    c.Method<&ChargingSkier::BoostUp>("BoostUp", kOverride);
    c.Method<&ChargingSkier::Crash>("Crash", kOverride);
}
MRT_CLASS(RuleProbe, mrt::Object, "GameTests.dll", "RewardTests", "RuleProbe")
{
    // Registered so that the barrier test can find the method by name and build a delegate on it.
    c.Method<&RuleProbe::OnRewarded>("OnRewarded");
}

namespace
{
mrt::String* T(const char* text) { return mrt::StringNew(text); }

// Works for any entry type that has Key, Text and Points. Fields beyond these three keep the
// defaults of the type.
template<class E>
E* Entry(const char* key, const char* text, float points)
{
    return Record<E>([&](E* e) {
        e->Key = T(key);
        e->Text = T(text);
        e->Points = points;
    });
}

// These rewards carry no key: a form change entry holds four of them and the situation picks one.
FormReward* Reward(const char* text, float points)
{
    return Record<FormReward>([&](FormReward* f) {
        f->Text = T(text);
        f->Points = points;
    });
}

ChargeLevel* Level(float time, const char* text, float points)
{
    return Record<ChargeLevel>([&](ChargeLevel* l) {
        l->Time = time;
        l->Text = T(text);
        l->Points = points;
    });
}

// Unlike ComboTest, this fixture puts no probe on the combo meter, so the call lists below hold
// only the events of the rules and the crashes, even where an award raises the multiplier.
class RewardRuleTest : public RewardTest
{
protected:
    void SetUp() override
    {
        RewardTest::SetUp();
        ChargingSkier::Reset();
        MountedBarrierReward::Statics() = MountedBarrierRewardStatics{};
        // The jump event is static and the boost charge listens to it. It has to be emptied here,
        // before a test adds its rule, as clearing it later would also drop that rule's own
        // handler.
        Skier::Statics().AnyJumped = nullptr;
    }
    void TearDown() override
    {
        ChargingSkier::Reset();
        // Assigning a fresh value takes off the announcement handler that the table test installs.
        MountedBarrierReward::Statics() = MountedBarrierRewardStatics{};
        RewardTest::TearDown();
    }
    static void Grounded(Player* player, bool grounded)
    {
        // Being grounded follows from the time of the last ground contact: now means on the
        // ground, and a time far in the past means in the air. The state therefore goes stale as
        // time passes and should be set just before the event.
        player->body->lastGroundTime = grounded ? QE::Time::get_time() : -1.0e9f;
    }
};

TEST_F(RewardRuleTest, TheBoostChargeFillsWhileGlidingAndRisesALevelAtEachLevelsTime)
{
    ChargingSkier* player = AddRunner<ChargingSkier>("Runner", 0.0f);
    Land(player);
    // Discards charges shown during the set-up, so that the list compared below starts with the
    // first gliding frame.
    ChargingSkier::charges.clear();
    BoostCharge* rule = AddRule<BoostCharge>([](BoostCharge* r) {
        // The table is indexed by the player's current level: level 0 needs 1.0 s, and level 1
        // needs 0.5 s and has no points.
        r->DefaultEntry->Levels = Entries({Level(1.0f, "Charged", 200.0f), Level(0.5f, "Again", 0.0f)});
    });
    BoostCharge::Statics().LevelReached = Probe<BoostLevelReachedHandler>("OnValue", 2);
    ChargingSkier::gliding = true;

    // Steps of 0.25 s are exact in binary, so the charges can be compared with == as a whole list.
    for (int i = 0; i < 3; ++i)
        Frame(0.25);
    EXPECT_EQ(ChargingSkier::charges, (std::vector<float>{0.25f, 0.5f, 0.75f})) << "the time over the level's time";
    EXPECT_TRUE(TakeCalls().empty());
    Frame(0.25);
    EXPECT_FLOAT_EQ(RunTotal(), 200.0f);
    EXPECT_EQ(Label(), "Charged");
    EXPECT_EQ(ChargingSkier::boosts, (std::vector<int32_t>{1})) << "a level-up of one";
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"value Runner 0"})) << "the level before the rise";
    // The charge starts over after a level-up, so the second level is timed from zero.
    EXPECT_FLOAT_EQ(rule->ChargeTime, 0.0f);
    EXPECT_EQ(ChargingSkier::charges.size(), 3u) << "the level-up frame shows no charge";

    // The next level's time; without points it awards nothing but rises.
    Frame(0.25);
    // One frame of 0.25 s against the second level's 0.5 s is half a charge. Measured against the
    // first level's time it would be 0.25.
    EXPECT_FLOAT_EQ(ChargingSkier::charges.back(), 0.5f);
    Frame(0.25);
    EXPECT_FLOAT_EQ(RunTotal(), 200.0f);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"value Runner 1"}));
    // No level beyond the table: charging goes on without a charge shown.
    const size_t shown = ChargingSkier::charges.size();
    Frame(0.25);
    Frame(0.25);
    EXPECT_EQ(ChargingSkier::charges.size(), shown);
    EXPECT_EQ(ChargingSkier::boosts.size(), 2u);

    // A level the player cannot reach is not charged for.
    ChargingSkier::level = 0;
    // Level 1 is now out of reach, while the table does have an entry for level 0. The two frames
    // add up to 1.25 s, more than the 1.0 s of that entry, so only the refusal can hold back the
    // level-up.
    ChargingSkier::reachable = 0;
    rule->ChargeTime = 0.0f;
    Frame(0.25);
    Frame(1.0);
    EXPECT_EQ(ChargingSkier::charges.size(), shown);
    EXPECT_EQ(ChargingSkier::boosts.size(), 2u);
}

TEST_F(RewardRuleTest, TheBoostChargeIsLostAfterTheGraceTimeAndOnLandingDismountAndTheRigsJump)
{
    ChargingSkier* player = AddRunner<ChargingSkier>("Runner", 0.0f);
    Land(player);
    BoostCharge* rule = AddRule<BoostCharge>([](BoostCharge* r) {
        // Ten seconds is far more than any charge built here, so no level-up can clear the charge
        // in place of the resets under test.
        r->DefaultEntry->Levels = Entries({Level(10.0f, "Charged", 200.0f)});
    });
    // Builds one second of charge and then stops the glide without running an idle frame. The list
    // is cleared last, so that it shows only what the loss or reset adds.
    auto charge = [&]() {
        ChargingSkier::gliding = true;
        for (int i = 0; i < 4; ++i)
            Frame(0.25);
        ChargingSkier::gliding = false;
        ChargingSkier::charges.clear();
    };

    // Idle frames within the grace time keep the charge; the frame that
    // passes it loses the charge, once.
    charge();
    Frame(0.1);
    Frame(0.1);
    EXPECT_FLOAT_EQ(rule->ChargeTime, 1.0f);
    EXPECT_TRUE(ChargingSkier::charges.empty());
    // The third idle frame brings the idle time to 0.3 s. At 0.2 s the charge was still kept, so
    // the grace time ends between the two.
    Frame(0.1);
    EXPECT_FLOAT_EQ(rule->ChargeTime, 0.0f);
    EXPECT_EQ(ChargingSkier::charges, (std::vector<float>{0.0f}));
    Frame(0.1);
    EXPECT_EQ(ChargingSkier::charges.size(), 1u);

    // Each reset clears the charge at once and shows it empty; a jump of a
    // rig that is not the current player's changes nothing.
    ChargingSkier* other = AddRunner<ChargingSkier>("Other", 20.0f, 1);
    struct Reset
    {
        const char* what;
        std::function<void()> raise;
        bool resets;
    };
    // The order matters: each case expects to start from no charge, which the reset before it
    // provides. The case without a reset leaves 1.0 s behind, so a case placed after it would read
    // 2.0 s.
    const Reset resets[] = {
        {"landing", [&] { Player::Statics().Landed->Invoke(player); }, true},
        {"dismount", [&] { Player::Statics().MountedAction->Invoke(other, player); }, true},
        {"jump of the current rig", [&] { Skier::Statics().AnyJumped->Invoke(player->get_Skier()); }, true},
        {"jump of another rig", [&] { Skier::Statics().AnyJumped->Invoke(other->get_Skier()); }, false},
    };
    for (const Reset& r : resets)
    {
        SCOPED_TRACE(r.what);
        charge();
        r.raise();
        EXPECT_FLOAT_EQ(rule->ChargeTime, r.resets ? 0.0f : 1.0f);
        EXPECT_EQ(ChargingSkier::charges, r.resets ? std::vector<float>{0.0f} : std::vector<float>{});
        if (r.resets)
        {
            // The loss comes on the frame that passes the grace time. With the idle time already
            // set to that limit, the idle frames after a reset do not count as passing it again.
            EXPECT_FLOAT_EQ(rule->IdleTime, rule->Grace) << "no second loss after the grace time";
        }
    }
}

TEST_F(RewardRuleTest, TheTableRulesAwardByTheirLookupsAndTheCrashBoxCrashesThePlayerInside)
{
    ChargingSkier* runner = AddRunner<ChargingSkier>("Runner", 0.0f);
    Land(runner);
    // The form id is what the tables are searched by: "yak" finds the collider variant and the
    // barrier entry, and "ball" the form change entry.
    PlayerSkierMounted* yak = AddRunner<PlayerSkierMounted>("Yak", 30.0f, 1, [](PlayerSkierMounted* m) {
        m->formId = T("yak");
    });
    PlayerSnowball* ball = AddRunner<PlayerSnowball>("Ball", 60.0f, 2, [](PlayerSnowball* s) { s->formId = T("ball"); });
    // The other forms only answer the rules; they do not move.
    yak->get_gameObject()->SetActive(false);
    ball->get_gameObject()->SetActive(false);
    // The delegate is built by hand from the registered method. Its target is null because
    // OnRewarded is static.
    MountedBarrierReward::Statics().Rewarded = [] {
        const mrt::MethodInfo* method = mrt::ClassFindMethod(mrt::GetClass<RuleProbe>(), "OnRewarded", 2, 2);
        return static_cast<MountedBarrierRewardedHandler*>(
            mrt::DelegateNew(mrt::GetClass<MountedBarrierRewardedHandler>(), nullptr, method));
    }();
    GearItem* hat = Add<GearItem>("Hat", [](GearItem* g) { g->id = T("hat"); }, false);
    // No table lists the cap, so it serves as the pickup that matches nothing.
    GearItem* cap = Add<GearItem>("Cap", [](GearItem* g) { g->id = T("cap"); }, false);
    BonusPickup* star = Add<BonusPickup>("Star", [](BonusPickup* b) { b->Name = T("star"); }, false);
    PlayerInteractionTrigger* gate =
        Add<PlayerInteractionTrigger>("Gate", [](PlayerInteractionTrigger* t) { t->Name = T("gate"); }, false);
    ContactObject* cone = Add<ContactObject>("Cone", [](ContactObject* o) { o->Name = T("cone"); }, false);
    // Each call adds a new collider with the given id and reports it as broken by the player. The
    // id alone links it to the rule's table.
    auto hit = [&](Player* player, const char* id) {
        SlopeCollider* collider = AddCollider({V(-1.0f, 5.0f), V(1.0f, 5.0f)}, [&](SlopeCollider* c) {
            c->colliderId = T(id);
        });
        ContactInfo contact = Fresh();
        contact.Collider = collider;
        Player::Statics().ColliderBroken->Invoke(player, contact);
    };
    // Both ground states are set before the event is raised, because the rule counts a change as
    // on the ground when either form is grounded.
    auto formChange = [&](Player* from, bool fromGrounded, Player* to, bool toGrounded) {
        Grounded(from, fromGrounded);
        Grounded(to, toGrounded);
        Player::Statics().FormReplaced->Invoke(from, to);
    };
    PlayerStatics& events = Player::Statics();

    // Each case adds its rule, raises the rule's event, and takes the rule
    // away again. The points are those of the case alone (two awards in a
    // row count once and then twice: the multiplier rises by one each time).
    struct Case
    {
        const char* what;
        // The rule is returned as a plain component, so that the loop can switch off its object
        // whatever type the rule has.
        std::function<QE::Component*()> addRule;
        std::function<void()> raise;
        float points;
        const char* label;
        std::vector<std::string> calls;
    };
    // Two entries share the key on purpose. Stopping at the first gives 10, while taking both
    // would give 10 + 2 * 20 = 50.
    auto pickupRule = [&] {
        return AddRule<PickupReward>([](PickupReward* r) {
            r->Entries = Entries({Entry<PickupRewardEntry>("hat", "Hat", 10.0f),
                                  Entry<PickupRewardEntry>("hat", "Hat again", 20.0f)});
        });
    };
    auto colliderRule = [&] {
        return AddRule<ColliderHitReward>([](ColliderHitReward* r) {
            r->Tables = Entries({Record<ColliderRewardTable>([](ColliderRewardTable* t) {
                t->Key = T("rock");
                t->Variants = Entries({Entry<RewardEntry>("yak", "Yak smash", 70.0f)});
                t->Default = Entry<RewardEntry>("", "Smash", 30.0f);
            })});
        });
    };
    // The points are not set, so the 100 expected by the cases is the default of ContactEntry.
    auto contactRule = [&](bool requireName) {
        return AddRule<ContactReward>([=](ContactReward* r) {
            r->Entries = Entries({Record<ContactEntry>([=](ContactEntry* e) {
                e->Key = T("cone");
                e->Text = T("Cone");
                e->RequireAcceptedName = requireName;
            })});
        });
    };
    auto barrierRule = [&] {
        return AddRule<MountedBarrierReward>([](MountedBarrierReward* r) {
            r->Entries = Entries({Entry<BarrierRewardEntry>("yak", "Yak barrier", 100.0f)});
        });
    };
    // The four amounts all differ, so the total alone tells which of the rewards was chosen.
    auto formRule = [&] {
        return AddRule<FormChangeReward>([](FormChangeReward* r) {
            r->Entries = Entries({Record<FormChangeEntry>([](FormChangeEntry* e) {
                e->Key = T("ball");
                e->Ground = Reward("Ground", 11.0f);
                e->MountedGround = Reward("Mounted ground", 22.0f);
                e->Air = Reward("Air", 33.0f);
                e->MountedAir = Reward("Mounted air", 44.0f);
            })});
        });
    };
    // The pointer is passed only for its type and is never followed, which is why the cases hand
    // in null. The entry type is then taken from the rule's own Entries.
    auto every = [&](auto* typed, const char* key) {
        using R = std::remove_pointer_t<decltype(typed)>;
        // The key is captured by value because this closure runs later, from the loop, after the
        // call that received the key has returned.
        return [=, this] {
            return AddRule<R>([=](R* r) {
                using E = std::remove_pointer_t<std::remove_reference_t<decltype(r->Entries->Items()[0])>>;
                // The entry with the other key sits between the two matches. If it were taken as
                // well, the total would be 10 + 2 * 40 + 3 * 20 = 150 and not 50.
                r->Entries = Entries({Entry<E>(key, "First", 10.0f), Entry<E>("other", "Other", 40.0f),
                                      Entry<E>(key, "Second", 20.0f)});
            });
        };
    };
    auto crashBox = [&](Vector3 at) {
        return [=, this]() -> QE::Component* {
            // The box is 2 units wide, so placed at x 0.5 it takes in the runner near x 0, and
            // placed at x 5 it does not.
            return AddAt<CrashBox>("Box", at, [](CrashBox* b) { b->Size = QE::Vector2(2.0f, 2.0f); });
        };
    };

    const Case cases[] = {
        {"pickup: the first match only", pickupRule, [&] { events.GearPickedUp->Invoke(runner, hat); }, 10.0f, "Hat", {}},
        {"pickup: no match", pickupRule, [&] { events.GearPickedUp->Invoke(runner, cap); }, 0.0f, "", {}},
        {"snowball: every match", every(static_cast<SnowballReward*>(nullptr), "ball"),
         [&] { PlayerSnowball::Statics().Unrolled->Invoke(ball, runner); }, 10.0f + 2 * 20.0f, "Second", {}},
        {"bonus pickup: every match", every(static_cast<BonusPickupReward*>(nullptr), "star"),
         [&] { BonusPickup::Statics().Taken->Invoke(runner, star); }, 10.0f + 2 * 20.0f, "Second", {}},
        {"interaction: every match", every(static_cast<InteractionReward*>(nullptr), "gate"),
         [&] { PlayerInteractionTrigger::Statics().Converted->Invoke(gate, runner); }, 10.0f + 2 * 20.0f, "Second", {}},
        {"collider hit: the default without a mount", colliderRule, [&] { hit(runner, "rock"); }, 30.0f, "Smash", {}},
        {"collider hit: the mount's variant", colliderRule, [&] { hit(yak, "rock"); }, 70.0f, "Yak smash", {}},
        {"collider hit: an unlisted collider", colliderRule, [&] { hit(runner, "tree"); }, 0.0f, "", {}},
        {"contact: the accepted name", [&] { return contactRule(true); },
         [&] {
             // The tag stays on the runner when this case ends, and the next contact case removes
             // it.
             runner->interactionTags = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 1);
             runner->interactionTags->Items()[0] = T("cone");
             events.ObjectTouched->Invoke(ball, runner, cone);
         },
         100.0f, "Cone", {}},
        {"contact: the name not accepted, though protected", [&] { return contactRule(true); },
         [&] {
             // With no tags but with protection on, this shows that protection does not replace a
             // required name.
             runner->interactionTags = nullptr;
             runner->invulnerable = true;
             events.ObjectTouched->Invoke(ball, runner, cone);
             // Switched off again at once, because the last contact case relies on an unprotected
             // runner.
             runner->invulnerable = false;
         },
         0.0f, "", {}},
        {"contact: no name needed, protected", [&] { return contactRule(false); },
         [&] {
             runner->invulnerable = true;
             events.ObjectTouched->Invoke(ball, runner, cone);
             runner->invulnerable = false;
         },
         100.0f, "Cone", {}},
        {"contact: no name needed, not protected", [&] { return contactRule(false); },
         [&] { events.ObjectTouched->Invoke(ball, runner, cone); }, 0.0f, "", {}},
        {"barrier: below the run score of 10", barrierRule,
         [&] {
             // The gate looks at runDistance, not at the points. The loop sets it back to 0 for
             // each case, so it has to be set here, before the event.
             m_Controller->runDistance = 9.9f;
             SwingBarrier::Statics().Triggered->Invoke(yak, nullptr);
         },
         0.0f, "", {}},
        {"barrier: at the run score of 10, announced first", barrierRule,
         [&] {
             // Exactly 10 passes, so the limit is inclusive. The "at 0" in the expected entry
             // shows that the announcement comes before the points are added.
             m_Controller->runDistance = 10.0f;
             SwingBarrier::Statics().Triggered->Invoke(yak, nullptr);
         },
         100.0f, "Yak barrier", {"rewarded Yak Yak barrier at 0"}},
        {"barrier: not mounted", barrierRule,
         [&] {
             // The score condition is met here, so the missing mount is the only thing left to
             // stop the award.
             m_Controller->runDistance = 10.0f;
             SwingBarrier::Statics().Triggered->Invoke(runner, nullptr);
         },
         0.0f, "", {}},
        {"form change: the old form grounded", formRule, [&] { formChange(runner, true, ball, false); }, 11.0f, "Ground", {}},
        {"form change: the new form grounded", formRule, [&] { formChange(runner, false, ball, true); }, 11.0f, "Ground", {}},
        {"form change: in the air", formRule, [&] { formChange(runner, false, ball, false); }, 33.0f, "Air", {}},
        {"form change: from a mount on the ground", formRule, [&] { formChange(yak, true, ball, false); }, 22.0f,
         "Mounted ground", {}},
        {"form change: from a mount in the air", formRule, [&] { formChange(yak, false, ball, false); }, 44.0f,
         "Mounted air", {}},
        {"form change: an unlisted new form", formRule, [&] { formChange(ball, true, runner, true); }, 0.0f, "", {}},
        {"crash box: the current player inside", crashBox(V(0.5f, 1.0f)), [&] { Frame(); }, 0.0f, "", {"crash Runner"}},
        {"crash box: the player outside", crashBox(V(5.0f, 1.0f)), [&] { Frame(); }, 0.0f, "", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starting from 0, the first award of a case counts once. A multiplier left by the case
        // before would scale the expected points.
        m_Combo->Multiplier = 0;
        m_Controller->runScore = 0.0f;
        m_Controller->runDistance = 0.0f;
        // Without this, a case that awards nothing would still show the label of the one before
        // it.
        m_Banner->Clear();
        QE::Component* rule = c.addRule();
        // Empties the record after the rule is added, so that only what raise() causes is
        // compared.
        TakeCalls();
        c.raise();
        EXPECT_FLOAT_EQ(RunTotal(), c.points);
        EXPECT_EQ(Label(), c.label);
        EXPECT_EQ(TakeCalls(), c.calls);
        // The rule must stop listening before the next case. If the first collider rule stayed on,
        // the mount's case would be paid twice, 70 + 2 * 70 = 210 where 70 is expected.
        rule->get_gameObject()->SetActive(false);
    }
}
} // namespace
} // namespace rewardtest
