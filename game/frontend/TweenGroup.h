#pragma once
// Tween groups: tweens and pauses on one shared time line with the timing of
// a tween of their own. A sequence plays its entries one after another, a
// timeline each at its own start time; the group drives them through GoTo.
#include "game/frontend/TweenManager.h"

namespace Game
{
struct TimelineEntry : mrt::Object
{
    float startTime;
    float duration;
    TweenBase* tween;

    static TimelineEntry* New(TweenBase* tween, float startTime);
    static TimelineEntry* NewPause(float startTime, float duration);
};
using TimelineEntryList = mrt::corlib::List<TimelineEntry*>;

struct TweenGroup : TweenBase
{
    TimelineEntryList* entries;

    bool IsValid() { return true; }
    bool RemoveTweenProperty(TweenProperty* property);
    bool ContainsTweenProperty(TweenProperty* property);
    TweenPropertyList* AllTweenProperties();
    bool Step(float delta);
    void Rewind();
    void Finish();
    SingleTweenList* TweensWithTarget(mrt::Object* target);

protected:
    void Construct();
    // Admission checks shared by the ways of adding an entry: false when the
    // entry is to be ignored; takes the entry's tween away from the driver.
    bool Admit(TimelineEntry* entry);
    void UpdateTotalDuration();
};

struct TweenSequence : TweenGroup
{
    static TweenSequence* New();
    TweenSequence* SetId(int32_t value);
    TweenSequence* SetIterations(int32_t count);
    TweenSequence* SetIterations(int32_t count, LoopType loop);
    TweenSequence* SetUpdateType(UpdateType type);
    TweenSequence* Append(TweenBase* tween);
    TweenSequence* AppendDelay(float seconds);
    TweenSequence* Prepend(TweenBase* tween);
    TweenSequence* PrependDelay(float seconds);
    void AppendEntry(TimelineEntry* entry);
    void PrependEntry(TimelineEntry* entry);
};

struct TweenTimeline : TweenGroup
{
    static TweenTimeline* New();
    TweenTimeline* SetId(int32_t value);
    TweenTimeline* SetIterations(int32_t count);
    TweenTimeline* SetIterations(int32_t count, LoopType loop);
    TweenTimeline* SetUpdateType(UpdateType type);
    TweenTimeline* Insert(float startTime, TweenBase* tween);
    void InsertEntry(TimelineEntry* entry);
};
} // namespace Game
