/*
 * Checks which events a goal kind subscribes to by counting delegate handlers before and after the
 * goal is added, and again once it has completed. HandlerCounts takes the snapshots, Added turns
 * two of them into a list of names, and ExpectSubscriptions runs that comparison for a table of
 * cases. The events are mostly static and so shared between tests, which is why the fixture resets
 * its part of them on both sides of each test. The remaining helpers build small game objects and
 * contact records, so that a test can raise an event by hand without playing out the situation
 * behind it.
 */
#pragma once
// The goal kinds on synthetic events: every event a kind may listen to is
// cleared around each test, the handler count of each can be taken, and
// small builders make gear, followers, colliders and contact records.
#include "GoalTestSupport.h"
#include "game/gameplay/rewards/RewardRules.h"
#include "game/gameplay/world/BonusPickup.h"
#include "game/gameplay/world/Hazard.h"
#include "game/gameplay/world/PopTarget.h"
#include "game/services/PlayerGoals.h"
#include "game/services/WorldGoals.h"
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace worldtest
{
class GoalKindTest : public GoalTest
{
protected:
    void SetUp() override
    {
        GoalTest::SetUp();
        ResetKindStatics();
    }
    void TearDown() override
    {
        // Runs before the base's teardown, the reverse of SetUp, so the handlers are dropped while
        // the base's world still exists.
        ResetKindStatics();
        GoalTest::TearDown();
    }
    static void ResetKindStatics()
    {
        Hazard::Statics() = HazardStatics{};
        PopTarget::Statics() = PopTargetStatics{};
        BoostPickup::Statics() = BoostPickupStatics{};
        // Only this event is cleared for gates; the rest of their static state is left as it is,
        // unlike the other kinds here, whose statics are replaced as a whole.
        GateTrigger::Statics().Passed = nullptr;
        NearMissReward::Statics() = NearMissRewardStatics{};
    }

    // An event without handlers is a null delegate, so null has to count as 0 for snapshots to be
    // comparable.
    static int32_t Entries(mrt::Delegate* d) { return d != nullptr ? mrt::DelegateEntryCount(d) : 0; }
    // The handler count of every event a goal kind may listen to.
    std::map<std::string, int32_t> HandlerCounts()
    {
        // An event missing from this table goes unnoticed when a goal subscribes to it, so a new
        // event has to be added here too. The last three entries belong to the controller
        // instance, not to static state, and need m_Controller to be set.
        PlayerStatics& p = Player::Statics();
        return {
            {"ContactMade", Entries(p.ContactMade)},
            {"ColliderBroken", Entries(p.ColliderBroken)},
            {"TookOff", Entries(p.TookOff)},
            {"FormChanged", Entries(p.FormChanged)},
            {"Wiped", Entries(p.Wiped)},
            {"FormReplaced", Entries(p.FormReplaced)},
            {"MountedAction", Entries(p.MountedAction)},
            {"Mounted", Entries(p.Mounted)},
            {"ObjectTouched", Entries(p.ObjectTouched)},
            {"GearPickedUp", Entries(p.GearPickedUp)},
            {"BoostTierChanged", Entries(p.BoostTierChanged)},
            {"AnyJumped", Entries(Skier::Statics().AnyJumped)},
            {"StoodUp", Entries(PlayerSkierBellyslide::Statics().StoodUp)},
            {"Unrolled", Entries(PlayerSnowball::Statics().Unrolled)},
            {"ComboScored", Entries(ComboMeter::Statics().ComboScored)},
            {"Broken", Entries(Breakable::Statics().Broken)},
            {"Taken", Entries(BoostPickup::Statics().Taken)},
            {"Passed", Entries(GateTrigger::Statics().Passed)},
            {"NearMiss", Entries(NearMissReward::Statics().NearMiss)},
            {"Hit", Entries(Hazard::Statics().Hit)},
            {"Popped", Entries(PopTarget::Statics().Popped)},
            {"PlayerSpawned", Entries(m_Controller->PlayerSpawned)},
            {"FinishFormSpawned", Entries(m_Controller->FinishFormSpawned)},
            {"ScreenHeld", Entries(m_Controller->ScreenHeld)},
        };
    }
    // The events whose handler count grew from before to after.
    static std::vector<std::string> Added(const std::map<std::string, int32_t>& before,
                                          const std::map<std::string, int32_t>& after)
    {
        // A name is repeated once for each additional handler: a count going from 1 to 3 lists it
        // twice, so a double subscription does not match a single expected entry. Counts that fall
        // add nothing. Both maps must have the same keys, because at() throws on a missing one.
        std::vector<std::string> added;
        for (const auto& [name, count] : after)
            for (int32_t i = before.at(name); i < count; ++i)
                added.push_back(name);
        return added;
    }

    // A goal kind, how a test adds one, and the events it must listen to.
    struct SubscriptionCase
    {
        const char* kind;
        std::function<Goal*()> add;
        std::vector<std::string> events;
    };
    // Each goal added listens to exactly its events, and once completed to
    // none (it is deactivated).
    void ExpectSubscriptions(const std::vector<SubscriptionCase>& cases)
    {
        for (const SubscriptionCase& c : cases)
        {
            // Taken anew for each case directly before its goal is added, so only that goal's
            // handlers can appear in the difference.
            const auto before = HandlerCounts();
            Goal* g = c.add();
            // Sorted as a copy, so a case may list its events in any order.
            std::vector<std::string> expected = c.events;
            std::sort(expected.begin(), expected.end());
            std::vector<std::string> added = Added(before, HandlerCounts());
            std::sort(added.begin(), added.end());
            EXPECT_EQ(added, expected) << c.kind;
            // Going off and on again before completing exposes handlers that are doubled or not
            // removed: any that remained would keep the final counts above the snapshot.
            g->set_enabled(false);
            g->set_enabled(true);
            g->Complete();
            EXPECT_EQ(HandlerCounts(), before) << c.kind << ": a completed goal is deactivated and listens no more";
        }
    }

    // A piece of gear with the id, held by a new slot.
    GearSlot* Holding(const char* id)
    {
        GearSlot* slot = Add<GearSlot>("Slot", nullptr, false);
        // A null id gives a slot that holds nothing, which is how a test describes an empty slot.
        if (id != nullptr)
        {
            GearItem* item = Add<GearItem>(id, nullptr, false);
            item->id = mrt::StringNew(id);
            slot->instance = item;
        }
        return slot;
    }
    GearItem* Gear(const char* id)
    {
        GearItem* item = Add<GearItem>(id, nullptr, false);
        item->id = mrt::StringNew(id);
        return item;
    }
    mrt::ArrayOf<GearSlot*>* Slots(std::initializer_list<const char*> ids)
    {
        // One slot per id, in the given order. A null id still takes its place: the ids "hat" and
        // null give two slots, the second without gear.
        auto* slots = mrt::ArrayNewOf<GearSlot*>(mrt::GetClass<GearSlot>(), int64_t(ids.size()));
        int64_t i = 0;
        for (const char* id : ids)
            slots->Items()[i++] = Holding(id);
        return slots;
    }
    Passenger* Follower(const char* id, std::initializer_list<const char*> gear = {})
    {
        Passenger* follower = Add<Passenger>("Follower", nullptr, false);
        follower->id = mrt::StringNew(id);
        // Without gear the follower gets an array of length zero, not a null one.
        follower->gearSlots = Slots(gear);
        return follower;
    }
    static GoalNames* Names(std::initializer_list<const char*> names)
    {
        auto* array = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), int64_t(names.size()));
        int64_t i = 0;
        for (const char* name : names)
            array->Items()[i++] = mrt::StringNew(name);
        return array;
    }
    SlopeCollider* Collider(const char* id)
    {
        return AddCollider({V(0, 0), V(1, 0)}, [&](SlopeCollider* c) { c->colliderId = mrt::StringNew(id); });
    }
    static ContactInfo Contact(SlopeCollider* collider, Vector3 normal = V(0, 1))
    {
        ContactInfo contact{};
        // Reset has to come before the assignments, or it could undo the values set below.
        contact.Reset();
        contact.Distance = 0.0f;
        // The default normal points straight up, as on flat ground; a test passes another one for
        // a wall or a ceiling.
        contact.Normal = normal;
        contact.Collider = collider;
        return contact;
    }
    static mrt::String* T(const char* text) { return mrt::StringNew(text); }
};
} // namespace worldtest
