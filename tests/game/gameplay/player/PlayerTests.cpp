// The player base: protection after spawning, the contact filter against
// breakable colliders, touches of slope objects, the focus position and the
// passengers on the trail, the finish test, and the static events raised
// only for the current main player.
#include "PlayerTestSupport.h"
#include "game/services/SaveStream.h"
#include "scriptapi/engine/MeshBindings.h"
#include <limits>

namespace playertest
{
// Records through OnHit and then renames the new entry, so one call leaves "once" in the list
// where OnHit alone would leave "hit".
void EventProbe::OnHitOnce(Player* player, ContactInfo contact)
{
    OnHit(player, contact);
    calls.back() = "once";
    // Bind makes a new delegate, so the removal has to find its match by target and method, not by
    // object. The static field changes while the raise that called this handler is still running.
    Player::Statics().ContactMade = static_cast<PlayerHitHandler*>(
        mrt::DelegateRemove(Player::Statics().ContactMade, Bind<PlayerHitHandler>("OnHitOnce", 2)));
}
// Bind looks the handlers up by these names, so a handler that is not listed here cannot be bound.
MRT_CLASS(EventProbe, mrt::Object, "GameTests.dll", "PlayerTests", "EventProbe")
{
    c.Method<&EventProbe::OnPlayer>("OnPlayer");
    c.Method<&EventProbe::OnHit>("OnHit");
    c.Method<&EventProbe::OnPair>("OnPair");
    c.Method<&EventProbe::OnHitOnce>("OnHitOnce");
    c.Method<&EventProbe::OnTouched>("OnTouched");
    c.Method<&EventProbe::OnValue>("OnValue");
}
} // namespace playertest

namespace
{
using namespace playertest;
using Calls = std::vector<std::string>;

TEST_F(PlayerTest, AFreshlyEnabledPlayerIsProtectedForItsSpawnProtection)
{
    Player* player = AddPlayer(V(2.0f, 3.0f), [](Player* p, MotionBody*) { p->spawnProtection = 0.1f; });
    // No spawn protection at all, but invulnerable: this one has to stay protected after the
    // other's time has run out, which shows that the two causes work apart.
    Player* steady = AddPlayer(V(6.0f, 3.0f), [](Player* p, MotionBody*) {
        p->spawnProtection = 0.0f;
        p->invulnerable = true;
    });
    EXPECT_EQ(Player::GetActive()->size, 2);
    EXPECT_TRUE(Player::CallGetIsProtected(player));
    // A frame lasts 0.02 seconds. Four frames make 0.08, still within the 0.1 of protection, and
    // two more make 0.12, past it. The frame that falls on 0.1 itself is stepped over, so rounding
    // cannot decide the result.
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_TRUE(Player::CallGetIsProtected(player));
    for (int i = 0; i < 2; ++i)
        Frame();
    EXPECT_FALSE(Player::CallGetIsProtected(player));
    EXPECT_TRUE(Player::CallGetIsProtected(steady));

    // Disabled it is removed and leaves the active list; enabled again it is
    // protected anew.
    player->get_gameObject()->SetActive(false);
    EXPECT_TRUE(player->IsRemoved());
    EXPECT_EQ(Player::GetActive()->size, 1);
    player->get_gameObject()->SetActive(true);
    EXPECT_FALSE(player->IsRemoved());
    EXPECT_TRUE(Player::CallGetIsProtected(player));
    EXPECT_EQ(Player::CallGetBoostTier(player), 0);
    // The base player refuses a boost and reports false; a form that can be boosted overrides
    // BoostUp.
    EXPECT_FALSE(Player::CallBoostUp(player, 1)) << "no boost";
    EXPECT_EQ(ToUtf8(player->get_Name()), GameLiterals::kPlayerFormId);
}

TEST_F(PlayerTest, ABreakableContactResolvesOnTheGroundAndBreaksThroughInTheAir)
{
    AddPool();
    QE::GameObject* spark = Wrap<QE::GameObject>(&Track(NewGameObject("Spark")));
    Player* player = AddPlayer(V(2.0f, 1.0f));
    PlayerRegistry::Register(player, 0);
    // The first row needs a grounded player, and the end of each row lands it again for the next.
    Land(player);
    Subscribe(Player::Statics().ColliderBroken, Bind<PlayerHitHandler>("OnHit", 2));
    Subscribe(Player::Statics().ObjectTouched, Bind<PlayerContactHandler>("OnTouched", 3));
    struct Row
    {
        bool grounded;
        float impactSpeed;
        bool resolves;
    };
    // The board breaks at speed 5 and the impact speed is negative. On the ground even -10
    // resolves, in the air -3 is too slow to break it, and in the air -10 goes through. Both
    // conditions are needed, so each of the first two rows misses one of them.
    for (const Row& row : {Row{true, -10.0f, true}, Row{false, -3.0f, true}, Row{false, -10.0f, false}})
    {
        SCOPED_TRACE(testing::Message() << row.grounded << " " << row.impactSpeed);
        EventProbe::calls.clear();
        SlopeCollider* board = AddCollider({V(0.0f, 4.0f), V(4.0f, 4.0f)}, [&](SlopeCollider* c) {
            c->breakSpeed = 5.0f;
            c->hitEffect = spark;
        });
        auto* sign = Script<ContactObject>(*static_cast<Quarn::GameObject*>(board->get_gameObject()->m_CachedPtr));
        // The default would deactivate the board's object on a touch. Keeping it means the segment
        // count below speaks for the break alone.
        sign->Removal = kContactRemovalKeep;
        if (!row.grounded)
            player->body->AddVelocity(V(0.0f, 1.0f));
        // The upward velocity has to have lifted the body off the ground at once; otherwise the
        // airborne rows would test the grounded case.
        ASSERT_EQ(player->body->get_IsGrounded(), row.grounded);
        // The contact is filled in by hand and given straight to the filter, so the player need
        // not reach the board at y = 4.
        ContactInfo contact = Fresh();
        contact.Point = V(2.0f, 3.5f);
        contact.Normal = V(0.0f, -1.0f);
        contact.Distance = 0.0f;
        contact.ImpactSpeed = row.impactSpeed;
        contact.Collider = board;
        contact.Segment = ListAt(board->segments, 0);
        // True means the contact is treated as solid and the board keeps its segment. False means
        // the player went through: the segment is gone, and the break is announced before the
        // touch.
        EXPECT_EQ(player->FilterContact(contact), row.resolves);
        EXPECT_EQ(ListCount(board->segments), row.resolves ? 1 : 0);
        EXPECT_EQ(EventProbe::calls, row.resolves ? Calls{} : (Calls{"hit", "touched"}));
        Land(player);
    }
}

TEST_F(PlayerTest, AFallingPlayerBreaksThroughABoardAndLandsBelow)
{
    AddPool();
    QE::GameObject* spark = Wrap<QE::GameObject>(&Track(NewGameObject("Spark")));
    SlopeCollider* board = AddCollider({V(0.0f, 2.0f), V(4.0f, 2.0f)}, [&](SlopeCollider* c) {
        c->breakSpeed = 5.0f;
        c->hitEffect = spark;
    });
    Player* player = AddPlayer(V(2.0f, 6.0f));
    PlayerRegistry::Register(player, 0);
    Subscribe(Player::Statics().ColliderBroken, Bind<PlayerHitHandler>("OnHit", 2));
    Land(player);
    // One entry only: the board carries no contact object here, and ObjectTouched has no
    // subscriber in this test.
    EXPECT_EQ(EventProbe::calls, Calls{"hit"});
    EXPECT_EQ(EventProbe::players, std::vector<Player*>{player});
    EXPECT_EQ(ListCount(board->segments), 0);
    // The body rests 0.5 above what it stands on. On the ground at y = 0 that is 0.5; had the
    // board at y = 2 held it, it would be 2.5.
    EXPECT_NEAR(player->body->position.y, 0.5f, 1e-3f);
}

TEST_F(PlayerTest, TouchesOfSlopeObjects)
{
    Player* player = AddPlayer(V(2.0f, 1.0f), [](Player* p, MotionBody*) {
        p->ignoredObjectIds = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 1);
        p->ignoredObjectIds->Items()[0] = mrt::StringNew("cone");
    });
    PlayerRegistry::Register(player, 0);
    Subscribe(Player::Statics().ObjectTouched, Bind<PlayerContactHandler>("OnTouched", 3));
    Quarn::GameObject& shown = Track(NewGameObject("Shown"));
    ContactObject* cone = Script<ContactObject>(Track(NewGameObject("Cone")));
    cone->Name = mrt::StringNew("cone");
    cone->ShowOnContact = Wrap<QE::GameObject>(&shown);
    // Called by hand once ShowOnContact is set, because the component was added before that. It
    // hides the follow-up, so finding it active later proves that the touch showed it.
    cone->Awake();
    EXPECT_FALSE(cone->ShowOnContact->get_activeInHierarchy());

    // An ignored object is still handled: it goes away and shows its
    // follow-up, and the touch is announced with the player under the id.
    player->Contact(cone);
    EXPECT_EQ(EventProbe::calls, Calls{"touched"});
    // The handler records the touching player and the one now under its id. Nothing changed the
    // form, so both are the same.
    EXPECT_EQ(EventProbe::players, (std::vector<Player*>{player, player}));
    EXPECT_FALSE(cone->get_gameObject()->get_activeInHierarchy());
    EXPECT_TRUE(cone->ShowOnContact->get_activeInHierarchy());

    // A removed player reacts to nothing.
    EventProbe::calls.clear();
    ContactObject* post = Script<ContactObject>(Track(NewGameObject("Post")));
    player->SetRemoved(true);
    player->HandleTouch(post);
    EXPECT_TRUE(EventProbe::calls.empty());
    EXPECT_TRUE(post->get_gameObject()->get_activeInHierarchy());
}

TEST_F(PlayerTest, TheFocusIsTheLastPassengerAndPassengersFollowTheTrail)
{
    Player* player = AddPlayer(V(0.0f, 5.0f), [](Player* p, MotionBody* body) {
        p->trailLength = 10.0f;
        body->gravity = 0.0f;
        body->velocity = V(10.0f, 0.0f);
    });
    // Without passengers the focus is the player's own position; once there are some, it moves to
    // the last in the list.
    ExpectNear(Player::CallGetFocusPosition(player), V(0.0f, 5.0f));
    std::vector<Passenger*> riders;
    for (int i = 0; i < 3; ++i)
    {
        riders.push_back(Script<Passenger>(Track(NewGameObject("Rider"))));
        riders.back()->get_transform()->set_position(V(-1.0f - float(i), 5.0f));
        ListAdd(player->passengers, riders.back());
    }
    // Length 10 over the default spacing of 0.5 makes 20 points. The last passenger hangs 6
    // behind, so the trail is long enough for all three.
    EXPECT_EQ(player->trail->Length(), 20);
    ExpectNear(Player::CallGetFocusPosition(player), V(-3.0f, 5.0f));

    // Fifty frames of 0.02 seconds are one second, which at speed 10 without gravity carries the
    // player about 10 along x at an unchanged height.
    for (int i = 0; i < 50; ++i)
        Frame();
    const float x = At(player).x;
    EXPECT_GT(x, 9.0f);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        // Each passenger adds its default spacing of 2, which gives 2, 4 and 6 behind the player.
        // The tolerance of 0.25 is half the distance between two trail points.
        EXPECT_NEAR(At(riders[i]).x, x - 2.0f * float(i + 1), 0.25f);
        EXPECT_NEAR(At(riders[i]).y, 5.0f, 1e-3f);
    }
    ExpectNear(Player::CallGetFocusPosition(player), At(riders[2]));

    // Disabled, the form returns its passengers to the pool.
    AddPool();
    // The pool is added only just before this, as disabling the form is the step that hands
    // passengers over.
    player->get_gameObject()->SetActive(false);
    EXPECT_EQ(ListCount(player->passengers), 0);
}

// The front stands over the whole flat ground: every point from x = -20 to
// 40 up to 10 above the ground is inside it.
FinishZone* SetUpFront(FinishZone* front)
{
    // Two opposite corners are enough to give the mesh its extent, from x = -20 to 40 and y = -5
    // to 12.
    front->mesh = static_cast<QE::Mesh*>(mrt::ObjectNew(mrt::GetClass<QE::Mesh>()));
    front->mesh->Constructor();
    front->mesh->set_vertices(Points({V(-20.0f, -5.0f, -1.0f), V(40.0f, 12.0f, 1.0f)}));
    front->points = NewList<FinishZonePoint>();
    // The steps of 5 are exact in float, so the loop includes x = 40 and adds 13 points.
    for (float x = -20.0f; x <= 40.0f; x += 5.0f)
        ListAdd(front->points, FinishZonePoint::New(V(x, 0.0f), V(0.0f, 1.0f), 1.0f));
    // Set by hand so that players find this front; the fixture's ResetStatics clears it again
    // before and after each test.
    FinishZone::Statics().Instance = front;
    // The front stands still: only its catch test is used here.
    front->set_enabled(false);
    return front;
}

TEST_F(PlayerTest, TheFrontFinishesOnlyTheGroundedMainPlayerOnThePlainSlope)
{
    AddPool();
    GameController* controller = Script<GameController>(Track(NewGameObject("Controller")));
    controller->State = 5;
    // Each finished run leaves one entry in calls, so the size of that list counts the finishes.
    controller->RunFinished = Bind<PlayerHandler>("OnPlayer", 1);
    FinishZone* front = SetUpFront(Script<FinishZone>(Track(NewGameObject("Front"))));
    EXPECT_TRUE(front->Contains(V(2.0f, 0.5f)));
    // The point lies inside the mesh, which reaches up to 12, so the mesh extent alone does not
    // decide; the height above the ground points does too.
    EXPECT_FALSE(front->Contains(V(2.0f, 11.0f)));
    EXPECT_FALSE(front->Contains(V(50.0f, 0.5f)));
    // A player dropped at x = 12 comes to rest on this shelf at y = 2. It is grounded and inside
    // the front, but it does not stand on the slope's own ground.
    SlopeCollider* shelf = AddCollider({V(10.0f, 2.0f), V(14.0f, 2.0f)});
    (void)shelf;

    struct Row
    {
        const char* name;
        int32_t id;
        float x;
        bool cannotFinish;
        bool finishes;
    };
    // Each of the first three rows changes one condition of the last, which is the only one that
    // finishes: the id, the ground under the player, or the flag.
    for (const Row& row : {Row{"other id", 1, 2.0f, false, false}, Row{"on a collider", 0, 12.0f, false, false},
                           Row{"cannot finish", 0, 2.0f, true, false}, Row{"main player", 0, 2.0f, false, true}})
    {
        SCOPED_TRACE(row.name);
        EventProbe::calls.clear();
        // Put back for every row, since a finished run leaves the controller in kStateRunOver.
        controller->State = 5;
        Player* player =
            AddPlayer(V(row.x, 3.0f), [&](Player* p, MotionBody*) { p->cannotFinish = row.cannotFinish; });
        PlayerRegistry::Register(player, row.id);
        // Airborne above the ground it is inside the front, but not caught.
        Frame();
        EXPECT_FALSE(player->body->get_IsGrounded());
        EXPECT_TRUE(EventProbe::calls.empty());
        Land(player);
        // Two frames more than needed to land: a finish raised again on the following frame would
        // show as a second entry.
        Frame();
        Frame();
        EXPECT_EQ(EventProbe::calls.size(), row.finishes ? 1u : 0u);
        EXPECT_EQ(controller->State, row.finishes ? int32_t(GameController::kStateRunOver) : 5);
        // Frees the id and hands the player to the pool, so that it does not stay behind for the
        // next row.
        PlayerRegistry::Unregister(row.id);
    }
}

TEST_F(PlayerTest, EventsReachTheirSubscribersOnlyFromTheCurrentPlayer)
{
    // No subscriber: contacts raise nothing.
    Player* side = AddPlayer(V(2.0f, 1.0f));
    PlayerRegistry::Register(side, 1);
    Land(side);

    // Bound after the side player has landed, so what is counted next can only come from its
    // standing on the ground.
    Subscribe(Player::Statics().ContactMade, Bind<PlayerHitHandler>("OnHit", 2));
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_TRUE(EventProbe::calls.empty()) << "a player that is not current raises nothing";

    Player* main = AddPlayer(V(6.0f, 1.0f));
    PlayerRegistry::Register(main, 0);
    Land(main);
    ASSERT_FALSE(EventProbe::calls.empty());
    // The side player is still on the ground while the main one lands, so an event of its own
    // would show up here.
    for (Player* reported : EventProbe::players)
        EXPECT_EQ(reported, main);
}

TEST_F(PlayerTest, AHandlerThatUnsubscribesDuringTheRaiseDoesNotStopTheOthers)
{
    Player* player = AddPlayer(V(2.0f, 3.0f));
    PlayerRegistry::Register(player, 0);
    // The handler that removes itself is bound first, so the removal happens before OnHit has had
    // its turn in the same raise.
    Subscribe(Player::Statics().ContactMade, Bind<PlayerHitHandler>("OnHitOnce", 2));
    Subscribe(Player::Statics().ContactMade, Bind<PlayerHitHandler>("OnHit", 2));
    ContactInfo contact = Fresh();
    player->OnContact(contact);
    EXPECT_EQ(EventProbe::calls, (Calls{"once", "hit"}));
    player->OnContact(contact);
    // The list is not cleared between the raises: the first one adds "once" and "hit", the second
    // only "hit", as the removal holds from then on.
    EXPECT_EQ(EventProbe::calls, (Calls{"once", "hit", "hit"}));
}
} // namespace

namespace
{
using namespace playertest;

// The stored trail length over its spacing sets how many points the trail
// allocates: past the most it keeps (1024), or no number, the length is
// named once and reads as 0 (no trail).
TEST_F(PlayerTest, AStoredTrailThatAsksForMorePointsThanTheMostIsNamedAndKeepsNone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 512 / 0.5 = 1024 sits exactly on the limit and is kept. 10 / 1e-30 is about 1e31, more than
    // an int32_t can hold, so the quotient has to be judged before it becomes a count. Comparisons
    // with nan are false, so a plain "greater than the most" would let it through.
    const struct
    {
        float length, spacing;
        int32_t points;
        const char* line;  // none when kept
    } cases[] = {
        {1e8f, 0.5f, 0,
         "A value read in field trailLength is damaged: the value 1e+08, which over the spacing 0.5 asks for more than "
         "1024 trail points: it reads as 0"},
        {10.0f, 1e-30f, 0,
         "A value read in field trailLength is damaged: the value 10, which over the spacing 1e-30 asks for more than "
         "1024 trail points: it reads as 0"},
        {nan, 0.5f, 0,
         "A value read in field trailLength is damaged: the value nan, which over the spacing 0.5 asks for more than "
         "1024 trail points: it reads as 0"},
        {512.0f, 0.5f, 1024, nullptr},
        {10.0f, 0.5f, 20, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        // Drops what earlier rows and the set-up logged, so that the count below belongs to this
        // row's player.
        scenetest::ClearLog();
        // Length and spacing have to be set before the player is enabled, because the trail
        // already has its size when AddPlayer returns.
        Player* player = AddPlayer(V(0.0f, 5.0f), [&](Player* p, MotionBody*) {
            p->trailLength = c.length;
            p->trailSpacing = c.spacing;
        });
        // Even a rejected length leaves a trail of 0 points and not a null one, so its length can
        // be asked in each row.
        ASSERT_NE(player->trail, nullptr);
        EXPECT_EQ(player->trail->Length(), c.points);
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        // Fatal on a mismatch, because the first entry is read next.
        ASSERT_EQ(log.size(), c.line != nullptr ? 1u : 0u);
        if (c.line != nullptr)
        {
            EXPECT_EQ(log[0].message, c.line);
        }
    }
}
} // namespace
