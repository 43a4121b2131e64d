// Gates, contact boxes, interaction triggers and lift zones: the gate arms
// only on a forward airborne crossing on the gate's side of a section and a
// landing disarms it; a kept contact box touches every frame; an interaction
// trigger switches the player's form, gives its item, converts itself or
// refuses, each after its cooldown; the lift factor over a zone.
#include "WorldTestSupport.h"
#include "game/gameplay/world/ContactVolumes.h"
#include "game/gameplay/world/LiftZone.h"

namespace worldtest
{
namespace
{
class GateTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        GateTrigger::Statics() = GateTriggerStatics{};
        m_Player = AddRunner<Player>("Runner", 0.0f);
        // Never stepped on the ground: airborne.
        m_Gate = AddAt<GateTrigger>("Gate", V(0.0f, 0.0f), [](GateTrigger* g) {
            g->EntryA = V(2.0f, -50.0f);
            g->EntryB = V(2.0f, 50.0f);
            g->ExitA = V(6.0f, -50.0f);
            g->ExitB = V(6.0f, 50.0f);
        });
        m_Gate->set_enabled(false);
        GateTrigger::Statics().Passed = Probe<GatePassedHandler>("OnGate", 3);
    }
    void Step(float x, float y)
    {
        m_Player->get_transform()->set_position(V(x, y));
        m_Gate->Update();
    }
    void Fly(float y, std::initializer_list<float> xs)
    {
        for (float x : xs)
            Step(x, y);
    }
    Player* m_Player = nullptr;
    GateTrigger* m_Gate = nullptr;
};

TEST_F(GateTest, AForwardFlightThroughBothLinesIsAnnouncedOnce)
{
    ASSERT_FALSE(m_Player->body->get_IsGrounded());
    Fly(5.0f, {0.0f, 3.0f});
    EXPECT_TRUE(m_Gate->IsArmed);
    Fly(5.0f, {5.0f, 7.0f, 9.0f});
    EXPECT_FALSE(m_Gate->IsArmed);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"gate Runner Gate over"}));

    // Backwards through both lines: nothing.
    Fly(5.0f, {9.0f, 5.0f, 3.0f, 1.0f});
    EXPECT_FALSE(m_Gate->IsArmed);
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(GateTest, NoArmingOnTheGroundOrOnTheOtherSideOfASectionAndALandingDisarms)
{
    // A section over x 0 .. 10, underside 15: the gate lies under it.
    AddSection(-5.0f, 20, 20.0f, 15.0f);
    Fly(25.0f, {0.0f, 3.0f});
    EXPECT_FALSE(m_Gate->IsArmed) << "the player is above the section, the gate under it";
    Fly(5.0f, {0.0f, 3.0f});
    EXPECT_TRUE(m_Gate->IsArmed);
    EXPECT_TRUE(m_Gate->ArmedUnderSection);

    // Landing between the lines: disarmed, the exit does nothing.
    Player::Statics().Landed->Invoke(m_Player);
    EXPECT_FALSE(m_Gate->IsArmed);
    Fly(5.0f, {5.0f, 7.0f});
    EXPECT_TRUE(TakeCalls().empty());

    // On the ground the entry does not arm.
    m_Gate->CheckSectionSide = false;
    Land(m_Player);
    const Vector3 ground = At(m_Player);
    m_Gate->PreviousPosition = V(0.0f, ground.y);
    ASSERT_TRUE(m_Player->body->get_IsGrounded());
    Step(3.0f, ground.y);
    EXPECT_FALSE(m_Gate->IsArmed);
}

class TouchTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Player::Statics().ObjectTouched = Probe<PlayerContactHandler>("OnTouched", 3);
    }
};

TEST_F(TouchTest, AKeptBoxTouchesEveryFrameAndADeactivatingOneOnce)
{
    Player* player = AddRunner<Player>("Runner", 0.0f);
    Land(player);
    ContactBox* kept = AddAt<ContactBox>("Kept", At(player), [](ContactBox* b) { b->Removal = kContactRemovalKeep; });
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>(3, "touched Runner Kept")));
    EXPECT_TRUE(Active(kept));
    Place(kept, At(player) + V(0.51f, 0.0f));
    Frame();
    EXPECT_TRUE(TakeCalls().empty()) << "just outside the half size";
    Place(kept, At(player) + V(0.5f, 0.5f));
    Frame();
    EXPECT_EQ(TakeCalls().size(), 1u) << "the edge counts";

    ContactBox* once = AddAt<ContactBox>("Once", At(player));
    Place(kept, V(30.0f, 0.0f));
    Frame();
    Frame();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"touched Runner Once"}));
    EXPECT_FALSE(Active(once));

    // A bounce box falls back to a touch: no form of the base bounces.
    AddAt<BounceBox>("Bouncy", At(player));
    Frame();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"touched Runner Bouncy"}));
}

TEST_F(TouchTest, ACircleTouchesTheFirstPlayerOfAllRegisteredPlayers)
{
    Player* main = AddRunner<Player>("Main", 0.0f);
    Player* other = AddRunner<Player>("Other", 10.0f, 4);
    Land(main);
    ContactCircle* far = AddAt<ContactCircle>("Far", At(other) + V(1.6f, 0.0f));
    ContactCircle* near = AddAt<ContactCircle>("Near", At(other) + V(1.4f, 0.0f));
    Frame();
    EXPECT_FALSE(Active(near)) << "any registered player touches it";
    EXPECT_TRUE(Active(far)) << "1.6 is beyond 1.0 + body radius 0.5";
    EXPECT_TRUE(TakeCalls().empty()) << "the touch is announced only for the current player";
}

class InteractionTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        PlayerInteractionTrigger::Statics().Interacted = Probe<InteractedHandler>("OnTrigger", 2);
        PlayerInteractionTrigger::Statics().Converted = Probe<ConvertedHandler>("OnTrigger", 2);
        m_Player = AddRunner<Player>("Runner", 0.0f);
        Land(m_Player);
    }
    // A trigger away from the player (so entering is a new visit).
    PlayerInteractionTrigger* AddTrigger(const char* name, const std::function<void(PlayerInteractionTrigger*)>& configure)
    {
        return AddAt<PlayerInteractionTrigger>(name, V(50.0f, 50.0f), configure);
    }
    // Frames for the seconds, then the trigger moves onto the player for a
    // frame.
    void EnterAfter(PlayerInteractionTrigger* trigger, double seconds)
    {
        for (double t = 0.0; t < seconds; t += 0.1)
            Frame(0.1);
        if (Alive(trigger))
            Place(trigger, At(m_Player));
        Frame();
    }
    QE::GameObject* Prefab(const char* name, bool active = true)
    {
        QE::GameObject* prefab = Wrap<QE::GameObject>(&Track(NewGameObject(name)));
        prefab->SetActive(active);
        return prefab;
    }
    Player* m_Player = nullptr;
};

TEST_F(InteractionTest, ATriggerTurnsThePlayerIntoItsFormWithTheLaunchVelocityAfterItsCooldown)
{
    // The form to become: a prefab, active as a prefab asset is, away from
    // the slope and not registered; its clones come from the pool.
    Quarn::GameObject& formObject = Track(NewGameObject("Form"));
    Wrap<QE::GameObject>(&formObject)->get_transform()->set_position(V(0.0f, 500.0f));
    Script<MotionBody>(formObject);
    Player* form = Script<Player>(formObject);
    form->gearSlots = mrt::ArrayNewOf<GearSlot*>(mrt::GetClass<GearSlot>(), 2);
    for (int i = 0; i < 2; ++i)
    {
        form->gearSlots->Items()[i] = Script<GearSlot>(formObject);
        form->gearSlots->Items()[i]->kindMask = -1;
    }
    // The world's random gifts: one kind of item.
    QE::GameObject* hatObject = Prefab("Hat");
    GearItem* hat = hatObject->AddComponent<GearItem>();
    Add<WorldItem>("World", [&](WorldItem* w) { ListAdd(w->RandomItems, hat); });
    m_Player->interactionTags = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 1);
    m_Player->interactionTags->Items()[0] = mrt::StringNew("ramp");
    PlayerInteractionTrigger* early = AddTrigger("Early", [&](PlayerInteractionTrigger* t) {
        t->Name = mrt::StringNew("ramp");
        t->Transformation->Prefab = form;
    });
    EnterAfter(early, 0.0);
    EXPECT_EQ(Player::get_Current(), m_Player) << "within the cooldown";
    EXPECT_TRUE(Active(early));
    EXPECT_TRUE(TakeCalls().empty());

    PlayerInteractionTrigger* ramp = AddTrigger("Ramp", [&](PlayerInteractionTrigger* t) {
        t->Name = mrt::StringNew("ramp");
        t->Transformation->Prefab = form;
        t->Transformation->LaunchVelocity = V(10.0f, 5.0f);
        t->Transformation->RandomItemCount = 2;
    });
    Place(early, V(-60.0f, 50.0f));
    EnterAfter(ramp, 1.05);
    Player* now = Player::get_Current();
    ASSERT_NE(now, m_Player);
    EXPECT_EQ(WorldProbe::NameOf(now).rfind("Form", 0), 0u);
    EXPECT_NEAR(now->body->velocity.x, 10.0f, 0.5f);
    EXPECT_NEAR(now->body->velocity.y, 5.0f, 1.0f);
    EXPECT_FALSE(Alive(ramp)) << "used up";
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(Alive(now->gearSlots->Items()[i]->instance)) << "two random gifts, slot " << i;
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"trigger Ramp Runner"}));
}

TEST_F(InteractionTest, ATriggerGivesItsItemAndRecordsItForTheOwnerWhenAsked)
{
    GearSlot* slot = Script<GearSlot>(Track(NewGameObject("Slot")));
    slot->kindMask = -1;
    m_Player->gearSlots = mrt::ArrayNewOf<GearSlot*>(mrt::GetClass<GearSlot>(), 1);
    m_Player->gearSlots->Items()[0] = slot;
    GearItem* item = Prefab("Hat")->AddComponent<GearItem>();
    item->AssignOnGift = true;
    // The giver hangs under a registered player, which owns it.
    Player* owner = AddRunner<Player>("Owner", -30.0f, 3);
    PlayerInteractionTrigger* gift = AddTrigger("Gift", [&](PlayerInteractionTrigger* t) { t->ItemGift->Item = item; });
    gift->get_transform()->set_parent(owner->get_transform());
    EnterAfter(gift, 0.0);
    ASSERT_TRUE(Alive(slot->instance));
    EXPECT_FALSE(Alive(gift));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"trigger Gift Runner"}));
    mrt::corlib::List<GearItem*>* assigned = PlayerRegistry::GetAssignedItems(3);
    ASSERT_NE(assigned, nullptr);
    ASSERT_EQ(ListCount(assigned), 1);
    EXPECT_EQ(ListAt(assigned, 0), item);
}

TEST_F(InteractionTest, ATriggerConvertsForAnAcceptedFormOrElseRefusesEachAfterItsCooldown)
{
    QE::GameObject* target = Prefab("Target", false);
    ConvertedObject* converted = target->AddComponent<ConvertedObject>();
    QE::GameObject* refusal = Prefab("No");
    auto convertible = [&](PlayerInteractionTrigger* t) {
        t->Conversion->Prefab = target;
        t->Conversion->Setting1 = 3.0f;
        t->Conversion->Setting2 = 4.0f;
        t->Conversion->AcceptedForms = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 1);
        t->Conversion->AcceptedForms->Items()[0] = mrt::StringNew(GameLiterals::kPlayerFormId);
        t->Refusal->Effect = refusal;
        t->Refusal->Deactivate = true;
    };
    PlayerInteractionTrigger* soon = AddTrigger("Soon", convertible);
    EnterAfter(soon, 0.0);
    EXPECT_TRUE(Active(soon)) << "neither converted nor refused within the cooldowns";
    EXPECT_EQ(ObjectPool::get_Instance()->CountSpawned(refusal), 0);
    EXPECT_TRUE(TakeCalls().empty());

    PlayerInteractionTrigger* later = AddTrigger("Later", convertible);
    Place(soon, V(-60.0f, 50.0f));
    EnterAfter(later, 1.05);
    EXPECT_FALSE(Alive(later));
    ASSERT_EQ(ObjectPool::get_Instance()->CountSpawned(target), 1);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"trigger Later Runner", "trigger Later Runner"}))
        << "converted, and an interaction";
    static_cast<void>(converted);

    // A form that is not accepted is refused once the refusal's cooldown
    // passed: the refusal's effect, and the trigger switches off.
    PlayerInteractionTrigger* refuser = AddTrigger("Refuser", [&](PlayerInteractionTrigger* t) {
        convertible(t);
        t->Conversion->AcceptedForms->Items()[0] = mrt::StringNew("yak");
    });
    EnterAfter(refuser, 1.05);
    EXPECT_EQ(ObjectPool::get_Instance()->CountSpawned(refusal), 1);
    EXPECT_FALSE(Active(refuser));
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(WorldTest, TheLiftFactorFallsFromTheBaseCentreAndNeverLowersALargerRequest)
{
    LiftZone* zone = AddAt<LiftZone>("Lift", V(0.0f, 0.0f), [](LiftZone* z) {
        z->Height = 4.0f;
        z->HalfWidth = 2.0f;
    });
    EXPECT_FLOAT_EQ(zone->Height, 4.0f) << "without a collider the stored size stays";
    struct Case
    {
        Vector3 offset;
        float factor;
    } cases[] = {{V(0, 0), 1.0f}, {V(0, 4), 0.0f}, {V(1, 0), 0.5f}, {V(1, 2), 0.25f}, {V(3, 0), -0.5f}, {V(0, -4), 1.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(zone->LiftFactor(c.offset), c.factor) << c.offset.x << ", " << c.offset.y;

    // Delivered by hand: no concrete collider class sends trigger stays yet.
    // The zone reads only the other object's components and position.
    Player* player = AddRunner<Player>("Runner", 3.0f);
    MotionBody* body = player->body;
    body->liftRequest = 0.0f;
    body->AddLift(6.0f);
    zone->OnTriggerStay(reinterpret_cast<QE::Collider*>(body));
    EXPECT_FLOAT_EQ(body->liftRequest, 6.0f) << "outside the half width: a negative lift does not lower it";
    Place(player, V(0.0f, 0.0f));
    zone->OnTriggerStay(reinterpret_cast<QE::Collider*>(body));
    EXPECT_FLOAT_EQ(body->liftRequest, 10.0f);
}
} // namespace
} // namespace worldtest
