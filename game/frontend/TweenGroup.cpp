/*
 * Plays several tweens, and pauses between them, on one shared clock. Each entry holds a start
 * time and a length, and the group's Step turns its own clock into a position for each child and
 * sends the child there with GoTo, so children do not count time themselves. A group is also a
 * tween, so groups can be nested. TweenSequence lays entries end to end and TweenTimeline puts
 * them at given times; both pass new entries through Admit before touching the list or the
 * durations.
 */
#include "game/frontend/TweenGroup.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace Game
{
namespace
{
// Flags for methods that take over a virtual slot of TweenBase, so that helpers such as CallStep
// reach the group's code.
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;

// Only allocates: the caller must run Construct before using the group, because the entry list
// does not exist until then.
template<class T>
T* NewGroup()
{
    T* group = static_cast<T*>(mrt::ObjectNew(mrt::GetClass<T>()));
    return group;
}
} // namespace

TimelineEntry* TimelineEntry::New(TweenBase* tween, float startTime)
{
    if (tween == nullptr)
        mrt::RaiseNullReference();
    TimelineEntry* entry = static_cast<TimelineEntry*>(mrt::ObjectNew(mrt::GetClass<TimelineEntry>()));
    entry->startTime = startTime;
    // The length is read once, at this moment. A child group of 2 seconds with 3 iterations counts
    // as 6, and changing its iterations later does not alter this entry.
    entry->duration = tween->totalDuration;
    entry->tween = tween;
    return entry;
}

// Sets no tween. The group's loops test for a null tween and treat such an entry as a gap that
// only takes up time.
TimelineEntry* TimelineEntry::NewPause(float startTime, float duration)
{
    TimelineEntry* entry = static_cast<TimelineEntry*>(mrt::ObjectNew(mrt::GetClass<TimelineEntry>()));
    entry->startTime = startTime;
    entry->duration = duration;
    return entry;
}

// ---------------------------------------------------------------------------
// TweenGroup

void TweenGroup::Construct()
{
    entries = NewList<TimelineEntry>();
    timeScale = 1.0f;
    iterations = 1;
    // A new group waits for Play, which gives the caller time to add entries before the clock
    // runs.
    state = TweenState::Paused;
    // Registered last, once the list and the timing values are in place.
    TweenManager::AddTween(this);
}

// The virtual call lets a child that is itself a group search its own entries in turn.
bool TweenGroup::ContainsTweenProperty(TweenProperty* property)
{
    for (int32_t i = 0; i < ListCount(entries); ++i)
    {
        TweenBase* tween = ListAt(entries, i)->tween;
        if (tween != nullptr && TweenBase::CallContainsTweenProperty(tween, property))
            return true;
    }
    return false;
}

// Stops at the first child that reports a removal, so one call removes the property from one child
// at most. The entry keeps its place and length on the clock.
bool TweenGroup::RemoveTweenProperty(TweenProperty* property)
{
    for (int32_t i = 0; i < ListCount(entries); ++i)
    {
        TweenBase* tween = ListAt(entries, i)->tween;
        if (tween != nullptr && TweenBase::CallRemoveTweenProperty(tween, property))
            return true;
    }
    return false;
}

// Builds a new list on each call, so a caller may change the list without affecting the children.
// The property objects in it are still shared with them.
TweenPropertyList* TweenGroup::AllTweenProperties()
{
    TweenPropertyList* all = NewList<TweenProperty>();
    for (int32_t i = 0; i < ListCount(entries); ++i)
    {
        TweenBase* tween = ListAt(entries, i)->tween;
        if (tween == nullptr)
            continue;
        TweenPropertyList* own = TweenBase::CallAllTweenProperties(tween);
        for (int32_t k = 0; k < ListCount(own); ++k)
            ListAdd(all, ListAt(own, k));
    }
    return all;
}

// Targets are compared by identity. A nested group adds its matches at its own place in the loop,
// so the result follows entry order at every depth.
SingleTweenList* TweenGroup::TweensWithTarget(mrt::Object* target)
{
    SingleTweenList* found = NewList<Tween>();
    for (int32_t i = 0; i < ListCount(entries); ++i)
    {
        TweenBase* tween = ListAt(entries, i)->tween;
        if (auto* single = static_cast<Tween*>(mrt::IsInstance(tween, mrt::GetClass<Tween>())))
        {
            if (single->target == target)
                ListAdd(found, single);
        }
        else if (auto* group = static_cast<TweenGroup*>(mrt::IsInstance(tween, mrt::GetClass<TweenGroup>())))
        {
            SingleTweenList* inner = group->TweensWithTarget(target);
            for (int32_t k = 0; k < ListCount(inner); ++k)
                ListAdd(found, ListAt(inner, k));
        }
    }
    return found;
}

// Clears the clocks, the direction of the pass and the iteration count together, so the next run
// starts with a forward pass. The group is left paused and needs Play to continue.
void TweenGroup::Rewind()
{
    state = TweenState::Paused;
    iterationTime = totalTime = 0.0f;
    returning = false;
    completedIterations = 0;
}

void TweenGroup::Finish()
{
    // A negative count means endless, so there is no end to jump to.
    if (iterations < 0)
        return;
    TweenBase::Finish();
    for (int32_t i = 0; i < ListCount(entries); ++i)
    {
        TweenBase* tween = ListAt(entries, i)->tween;
        if (tween != nullptr)
            TweenBase::CallGoTo(tween, tween->totalDuration);
    }
}

bool TweenGroup::Step(float delta)
{
    BaseStep(delta);
    // On the return pass of a ping-pong the position is mirrored: with a duration of 10 and an
    // iterationTime of 3, t is 7.
    const float t = returning ? duration - iterationTime : iterationTime;
    for (int32_t i = 0; i < ListCount(entries); ++i)
    {
        TimelineEntry* entry = ListAt(entries, i);
        // Children receive an absolute position, not delta: at t = 7 a child starting at 4 goes to
        // 3. A child whose span has already passed is still sent on, so with a start of 2 and a
        // length of 3 it is asked for 5.
        if (entry->tween != nullptr && t > entry->startTime)
            TweenBase::CallGoTo(entry->tween, t - entry->startTime);
    }
    // Comes after the loop so that a completion handler runs when the children have been moved for
    // this step.
    return ReportCompletion();
}

// Gatekeeper for new entries. A false result means the caller must leave the list and durations
// unchanged; a rejected tween is not taken from the manager, because that step comes last.
bool TweenGroup::Admit(TimelineEntry* entry)
{
    if (entry == nullptr)
        mrt::RaiseNullReference();
    if (entry->tween != nullptr && !TweenBase::CallIsValid(entry->tween))
        return false;
    // An infinite length would make the group's duration infinite too, and anything appended after
    // it would start at infinity.
    if (std::isinf(entry->duration))
    {
        LogTweenMessage(TweenLogLevel::Info, GameLiterals::kTweenGroupEndlessEntry, nullptr);
        return false;
    }
    // From here on the group's Step positions the tween, so the manager gives it up. Pauses have
    // nothing to hand over.
    if (entry->tween != nullptr)
        TweenManager::RemoveTween(entry->tween);
    return true;
}

// Runs after each admitted entry and uses the iteration count held at that moment: 4 seconds with
// 3 iterations give 12. A count below 1 gives infinity, which is also what makes Admit refuse such
// a group as a child.
void TweenGroup::UpdateTotalDuration()
{
    totalDuration = iterations >= 1 ? duration * float(iterations) : std::numeric_limits<float>::infinity();
}

// ---------------------------------------------------------------------------
// TweenSequence

TweenSequence* TweenSequence::New()
{
    TweenSequence* sequence = NewGroup<TweenSequence>();
    sequence->Construct();
    return sequence;
}

TweenSequence* TweenSequence::SetId(int32_t value)
{
    id = value;
    return this;
}
TweenSequence* TweenSequence::SetIterations(int32_t count)
{
    iterations = count;
    return this;
}
TweenSequence* TweenSequence::SetIterations(int32_t count, LoopType loop)
{
    iterations = count;
    loopType = loop;
    return this;
}
TweenSequence* TweenSequence::SetUpdateType(UpdateType type)
{
    updateType = type;
    return this;
}

// The current duration is the end of the last entry and so the start of the new one. Tweens of 2
// and 3 seconds start at 0 and 2 and leave a duration of 5.
TweenSequence* TweenSequence::Append(TweenBase* tween)
{
    AppendEntry(TimelineEntry::New(tween, duration));
    return this;
}
TweenSequence* TweenSequence::AppendDelay(float seconds)
{
    AppendEntry(TimelineEntry::NewPause(duration, seconds));
    return this;
}
TweenSequence* TweenSequence::Prepend(TweenBase* tween)
{
    PrependEntry(TimelineEntry::New(tween, 0.0f));
    return this;
}
TweenSequence* TweenSequence::PrependDelay(float seconds)
{
    PrependEntry(TimelineEntry::NewPause(0.0f, seconds));
    return this;
}

void TweenSequence::AppendEntry(TimelineEntry* entry)
{
    if (!Admit(entry))
        return;
    ListAdd(entries, entry);
    duration += entry->duration;
    UpdateTotalDuration();
}

void TweenSequence::PrependEntry(TimelineEntry* entry)
{
    if (!Admit(entry))
        return;
    // The shift runs before the new entry is added, or that entry would be moved as well.
    // Prepending 1.5 seconds moves starts of 0 and 2 to 1.5 and 3.5. The new entry starts at 0 yet
    // sits last in the list, so list order in a sequence is not time order.
    for (int32_t i = 0; i < ListCount(entries); ++i)
        ListAt(entries, i)->startTime += entry->duration;
    ListAdd(entries, entry);
    duration += entry->duration;
    UpdateTotalDuration();
}

// ---------------------------------------------------------------------------
// TweenTimeline

TweenTimeline* TweenTimeline::New()
{
    TweenTimeline* timeline = NewGroup<TweenTimeline>();
    timeline->Construct();
    return timeline;
}

TweenTimeline* TweenTimeline::SetId(int32_t value)
{
    id = value;
    return this;
}
TweenTimeline* TweenTimeline::SetIterations(int32_t count)
{
    iterations = count;
    return this;
}
TweenTimeline* TweenTimeline::SetIterations(int32_t count, LoopType loop)
{
    iterations = count;
    loopType = loop;
    return this;
}
TweenTimeline* TweenTimeline::SetUpdateType(UpdateType type)
{
    updateType = type;
    return this;
}

// Entries may overlap or leave gaps, since the start time is taken as given and not compared with
// other entries.
TweenTimeline* TweenTimeline::Insert(float startTime, TweenBase* tween)
{
    InsertEntry(TimelineEntry::New(tween, startTime));
    return this;
}

void TweenTimeline::InsertEntry(TimelineEntry* entry)
{
    if (!Admit(entry))
        return;
    ListAdd(entries, entry);
    TimelineEntry** items = entries->items->Items();
    // Sorts the list's backing array directly, limited to the used part because the array can be
    // longer than size. The stable sort keeps entries with equal start times in the order they
    // were inserted.
    std::stable_sort(items, items + entries->size,
                     [](const TimelineEntry* a, const TimelineEntry* b) { return a->startTime < b->startTime; });
    // The sort bypasses the list's own methods, so the version is raised by hand to let running
    // enumerators notice the change.
    ++entries->version;
    // Only an entry that ends later extends the timeline: with a duration of 5, inserting 2
    // seconds at 1 keeps 5, while 3 seconds at 4 gives 7.
    duration = std::max(entry->startTime + entry->duration, duration);
    UpdateTotalDuration();
}

// ---------------------------------------------------------------------------
// Registration

MRT_LIST_INSTANCE(Game::TimelineEntry*)

MRT_CLASS(TimelineEntry, mrt::Object, GameLiterals::kImage, "", "TimelineEntry")
{
    c.Field("startTime", &TimelineEntry::startTime);
    c.Field("duration", &TimelineEntry::duration);
    c.Field("tween", &TimelineEntry::tween);
}

// Marked abstract, so objects are made from the two derived classes. TweensWithTarget is
// registered without the override flags because TweenBase has no such operation.
MRT_CLASS(TweenGroup, TweenBase, GameLiterals::kImage, "", "TweenGroup")
{
    c.Abstract();
    c.Field("entries", &TweenGroup::entries, mrt::kFieldFamily);
    c.Method<&TweenGroup::IsValid>("IsValid", kOverride);
    c.Method<&TweenGroup::RemoveTweenProperty>("RemoveTweenProperty", kOverride);
    c.Method<&TweenGroup::ContainsTweenProperty>("ContainsTweenProperty", kOverride);
    c.Method<&TweenGroup::AllTweenProperties>("AllTweenProperties", kOverride);
    c.Method<&TweenGroup::Step>("Step", kOverride);
    c.Method<&TweenGroup::Rewind>("Rewind", kOverride);
    c.Method<&TweenGroup::Finish>("Finish", kOverride);
    c.Method<&TweenGroup::TweensWithTarget>("TweensWithTarget");
}

MRT_CLASS(TweenSequence, TweenGroup, GameLiterals::kImage, "", "TweenSequence")
{
    c.Method<&TweenSequence::SetId>("SetId");
    c.Method<static_cast<TweenSequence* (TweenSequence::*)(int32_t)>(&TweenSequence::SetIterations)>("SetIterations");
    c.Method<static_cast<TweenSequence* (TweenSequence::*)(int32_t, LoopType)>(&TweenSequence::SetIterations)>(
        "SetIterations");
    c.Method<&TweenSequence::SetUpdateType>("SetUpdateType");
    c.Method<&TweenSequence::Append>("Append");
    c.Method<&TweenSequence::AppendDelay>("AppendDelay");
    c.Method<&TweenSequence::Prepend>("Prepend");
    c.Method<&TweenSequence::PrependDelay>("PrependDelay");
    // The entry methods are private to managed code, which adds entries through the public calls
    // that build them.
    c.Method<&TweenSequence::AppendEntry>("AppendEntry", mrt::kMethodPrivate);
    c.Method<&TweenSequence::PrependEntry>("PrependEntry", mrt::kMethodPrivate);
}

MRT_CLASS(TweenTimeline, TweenGroup, GameLiterals::kImage, "", "TweenTimeline")
{
    c.Method<&TweenTimeline::SetId>("SetId");
    c.Method<static_cast<TweenTimeline* (TweenTimeline::*)(int32_t)>(&TweenTimeline::SetIterations)>("SetIterations");
    c.Method<static_cast<TweenTimeline* (TweenTimeline::*)(int32_t, LoopType)>(&TweenTimeline::SetIterations)>(
        "SetIterations");
    c.Method<&TweenTimeline::SetUpdateType>("SetUpdateType");
    c.Method<&TweenTimeline::Insert>("Insert");
    c.Method<&TweenTimeline::InsertEntry>("InsertEntry", mrt::kMethodPrivate);
}
} // namespace Game
