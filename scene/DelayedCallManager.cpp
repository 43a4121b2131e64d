/*
 * Keeps timed callbacks for engine objects in a map sorted by due time and runs the due ones
 * whenever Update is called with a mask. ScheduleCall works out the due time and files a record;
 * Update walks from the earliest record, takes a runnable one out before calling it, and files a
 * repeating one anew. Callbacks may schedule or cancel during that walk: Remove moves the shared
 * cursor m_NextIterator along, and the stamp on a record keeps new ones out of the current run.
 * The user data belongs to its record and is cleaned up when the call is finally dropped.
 */
#include "scene/DelayedCallManager.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include <algorithm>

DelayedCallManager::DelayedCallManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_CallObjects(std::less<double>(), LabelledAllocator<std::pair<const double, Callback>>(label)),
      m_KeptNodes(label, kMaxKeptNodes),
      m_TimeStamp(0)
{
    // The end position means that no Update is walking the map.
    m_NextIterator = m_CallObjects.end();
}

DelayedCallManager::~DelayedCallManager()
{
    // The destruction path runs ClearAll first; calls scheduled after it
    // still release their user data.
    for (Container::iterator it = m_CallObjects.begin(); it != m_CallObjects.end(); ++it)
        if (it->second.cleanup != nullptr)
            it->second.cleanup(it->second.userData);
    m_CallObjects.clear();
}

void DelayedCallManager::ReleaseBeforeDelete()
{
    // The manager has not left its table slot yet, so a callback or clean-up run from here can
    // still reach it through GetDelayedCallManager.
    ClearAll();
    Super::ReleaseBeforeDelete();
}

DelayedCallManager::Callback& DelayedCallManager::ScheduleCall(DelayedCall* call, int objectInstanceID, void* userData,
                                                               CleanupUserData* cleanup, int mode, float delay,
                                                               float repeatRate)
{
    TimeManager& time = GetTimeManager();
    double base;
    const bool fixed = (mode & kRunFixedFrameRate) != 0;
    const bool dynamic = (mode & kRunDynamicFrameRate) != 0;
    // With both bits the earlier clock counts: a fixed time of 9.98, a dynamic time of 10.00 and a
    // delay of 0.5 make the call due at 10.48.
    if (fixed && dynamic)
        base = std::min(time.GetFixedTime().m_CurFrameTime, time.GetDynamicTime().m_CurFrameTime);
    else if (fixed)
        base = time.GetFixedTime().m_CurFrameTime;
    else if (dynamic)
        base = time.GetDynamicTime().m_CurFrameTime;
    else
        base = time.GetCurTime();

    Callback callback;
    callback.time = base + double(delay);
    // Scheduled in frame 100 with the wait bit, a call may run from frame 101 on; -1 passes the
    // frame test at once.
    callback.frame = (mode & kWaitForNextFrame) != 0 ? time.GetFrameCount() + 1 : -1;
    callback.repeatRate = repeatRate;
    callback.repeat = repeatRate != 0.0f;
    callback.userData = userData;
    callback.call = call;
    callback.cleanup = cleanup;
    callback.objectInstanceID = objectInstanceID;
    callback.mode = mode;
    // Outside Update this is the stamp of the last run, which the next run no longer matches;
    // inside Update it is the current one, which holds the new call back.
    callback.timeStamp = m_TimeStamp;
    // Equal times keep their order of insertion (a multimap inserts after them).
    return m_KeptNodes.Insert(m_CallObjects, callback.time, callback)->second;
}

void DelayedCallManager::Remove(Container::iterator it)
{
    // Erasing the record under the cursor would leave Update with an invalid iterator; iterators
    // to other records survive an erase.
    if (m_NextIterator == it)
        ++m_NextIterator;
    m_KeptNodes.Erase(m_CallObjects, it);
}

void DelayedCallManager::Update(int mask)
{
    TimeManager& time = GetTimeManager();
    const double now = time.GetCurTime();
    const int frame = time.GetFrameCount();
    ++m_TimeStamp;
    const int stamp = m_TimeStamp;

    Container::iterator it = m_CallObjects.begin();
    // The map is sorted by time, so the first record later than now ends the walk.
    while (it != m_CallObjects.end() && it->first <= now)
    {
        // The cursor is a member so that Remove can move it when a callback cancels the very
        // record that comes next.
        m_NextIterator = it;
        ++m_NextIterator;

        Callback& callback = it->second;
        // A due call held back by the mask, the stamp or the frame stays in the map and is tested
        // again by the next Update.
        if ((callback.mode & mask) != 0 && callback.timeStamp != stamp && frame >= callback.frame)
        {
            Object* object = FindObjectInInstanceIDMap(callback.objectInstanceID);
            if (object != nullptr && callback.repeat)
            {
                Callback next = callback;
                next.time += double(next.repeatRate);
                if ((next.mode & kWaitForNextFrame) != 0)
                    next.frame = time.GetFrameCount() + 1;
                // Stamped with this run so that it cannot run again in it,
                // whatever its new time (a rate of 0 or less would otherwise
                // keep it due forever).
                next.timeStamp = stamp;
                // The successor is filed before the callback runs, so a callback that cancels its
                // own repetition finds it. There is no clean-up here because the user data passes
                // on to the new record.
                m_KeptNodes.Insert(m_CallObjects, next.time, next);
                Remove(it);
                next.call(object, next.userData);
            }
            else if (object != nullptr)
            {
                // Copied because Remove ends the record. Once it is out, a cancel made inside the
                // callback cannot find it and run its clean-up a second time.
                const Callback done = callback;
                Remove(it);
                done.call(object, done.userData);
                if (done.cleanup != nullptr)
                    done.cleanup(done.userData);
            }
            else
            {
                const Callback dropped = callback;
                Remove(it);
                if (dropped.cleanup != nullptr)
                    dropped.cleanup(dropped.userData);
            }
        }
        it = m_NextIterator;
    }
    m_NextIterator = m_CallObjects.end();
}

void DelayedCallManager::CancelCalls(int objectInstanceID, DelayedCall* call, ShouldCancelCall* match, void* matchData)
{
    // A clean-up may cancel or schedule calls itself, so after each removal
    // the walk starts again from the earliest call.
    bool removed = true;
    while (removed)
    {
        removed = false;
        for (Container::iterator it = m_CallObjects.begin(); it != m_CallObjects.end(); ++it)
        {
            const Callback& callback = it->second;
            if (callback.objectInstanceID != objectInstanceID || callback.call != call)
                continue;
            if (match != nullptr && match(callback.userData, matchData) == 0)
                continue;
            // Read out before Remove, which ends the record that callback refers to.
            CleanupUserData* cleanup = callback.cleanup;
            void* userData = callback.userData;
            Remove(it);
            if (cleanup != nullptr)
                cleanup(userData);
            removed = true;
            break;
        }
    }
}

void DelayedCallManager::CancelCallsByCallback(int objectInstanceID, DelayedCall* callA, DelayedCall* callB)
{
    bool removed = true;
    while (removed)
    {
        removed = false;
        for (Container::iterator it = m_CallObjects.begin(); it != m_CallObjects.end(); ++it)
        {
            const Callback& callback = it->second;
            if (callback.objectInstanceID != objectInstanceID || (callback.call != callA && callback.call != callB))
                continue;
            CleanupUserData* cleanup = callback.cleanup;
            void* userData = callback.userData;
            Remove(it);
            if (cleanup != nullptr)
                cleanup(userData);
            removed = true;
            break;
        }
    }
}

void DelayedCallManager::ClearAll()
{
    // The calls are taken out first, so callbacks and clean-ups that schedule
    // or cancel calls do not change the list being walked.
    Container calls(m_CallObjects.get_allocator());
    calls.swap(m_CallObjects);
    // Also stops an Update that is running: its cursor pointed into the records just taken away,
    // and the end position finishes its loop.
    m_NextIterator = m_CallObjects.end();
    for (Container::iterator it = calls.begin(); it != calls.end(); ++it)
    {
        const Callback& callback = it->second;
        if ((callback.mode & kRunOnClearAll) != 0)
        {
            Object* object = FindObjectInInstanceIDMap(callback.objectInstanceID);
            if (object != nullptr)
                callback.call(object, callback.userData);
        }
        if (callback.cleanup != nullptr)
            callback.cleanup(callback.userData);
    }
    calls.clear();
    // Calls scheduled while tearing down are dropped with their clean-up.
    Container late(m_CallObjects.get_allocator());
    // These get their clean-up alone, even with kRunOnClearAll set, so a callback that schedules
    // itself again cannot keep the teardown going.
    late.swap(m_CallObjects);
    m_NextIterator = m_CallObjects.end();
    for (Container::iterator it = late.begin(); it != late.end(); ++it)
        if (it->second.cleanup != nullptr)
            it->second.cleanup(it->second.userData);
}

DelayedCallManager& GetDelayedCallManager()
{
    return static_cast<DelayedCallManager&>(GetManagerFromTable(kDelayedCallManagerSlot));
}
