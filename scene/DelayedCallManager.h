#pragma once
#include "core/memory/KeptMapNodes.h"
#include "core/memory/LabelledAllocator.h"
#include "scene/GlobalGameManager.h"
#include <functional>
#include <map>

// Runs callbacks for engine objects at a later time, at fixed points of the
// frame. Each call belongs to an object by instance ID and is dropped (its
// clean-up still runs) when that object no longer exists. The player loop
// passes the point it has reached as a mask; a call runs only at points its
// mode allows.
class DelayedCallManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(DelayedCallManager, GlobalGameManager)
public:
    typedef void DelayedCall(Object* object, void* userData);
    typedef void CleanupUserData(void* userData);
    typedef int ShouldCancelCall(void* callUserData, void* matchData);

    // Mode bits of a call.
    enum
    {
        // The delay counts from the fixed time; runs at run point 1.
        kRunFixedFrameRate = 1,
        // The delay counts from the dynamic time; runs at run point 2.
        kRunDynamicFrameRate = 2,
        kRunStartupFrame = 4,
        // Not before the next frame (also after each repeat).
        kWaitForNextFrame = 8,
        kAfterLoadingCompleted = 16,
        kEndOfFrame = 32,
        // Still runs when the manager is torn down, if its object exists.
        kRunOnClearAll = 64,
    };

    struct Callback
    {
        double time;
        int frame;
        float repeatRate;
        bool repeat;
        void* userData;
        DelayedCall* call;
        CleanupUserData* cleanup;
        int objectInstanceID;
        int mode;
        int timeStamp;
    };

    typedef std::multimap<double, Callback, std::less<double>, LabelledAllocator<std::pair<const double, Callback>>> Container;

    DelayedCallManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~DelayedCallManager() override;

    // Runs ClearAll, then leaves the manager table.
    void ReleaseBeforeDelete() override;

    // Schedules a call due at base + delay, the base being the fixed, dynamic
    // (the smaller with both bits) or active current time by the mode. A
    // non-zero repeat rate makes it repeat. Answers the new record.
    Callback& ScheduleCall(DelayedCall* call, int objectInstanceID, void* userData, CleanupUserData* cleanup,
                           int mode, float delay, float repeatRate);

    // Runs the due calls that the mask allows. A call runs at most once per
    // Update: a call scheduled or repeated during this run waits for the next.
    void Update(int mask);

    // Removes the calls of the object with the callback for which the match
    // function (when given) answers non-zero; each removed call's clean-up runs.
    // Safe while Update runs.
    void CancelCalls(int objectInstanceID, DelayedCall* call, ShouldCancelCall* match, void* matchData);
    // Removes the calls of the object whose callback is either of the two.
    void CancelCallsByCallback(int objectInstanceID, DelayedCall* callA, DelayedCall* callB);

    // In time order: the callback of every kRunOnClearAll call whose object
    // exists, then every call's clean-up; then no call is left.
    void ClearAll();

    const Container& GetCalls() const { return m_CallObjects; }

private:
    // Erases the record, moving the Update cursor past it first.
    void Remove(Container::iterator it);

    // Calls that wait a frame are scheduled again every frame: the nodes of
    // records taken out (up to kMaxKeptNodes) hold the records put in later.
    enum { kMaxKeptNodes = 64 };

    Container m_CallObjects;
    KeptMapNodes<Container> m_KeptNodes;
    Container::iterator m_NextIterator;
    int m_TimeStamp;
};

// The manager in slot 8 (no null check).
DelayedCallManager& GetDelayedCallManager();
