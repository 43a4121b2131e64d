#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <pthread.h>
#include <vector>

namespace ios
{
// The host's time source: real (a monotonic clock) or virtual (moves only
// when the run loop is told to advance it). Seconds since the host started.
class Clock
{
public:
    explicit Clock(bool virtualTime);
    bool IsVirtual() const { return m_Virtual; }
    double Now() const;
    // Virtual clocks only, main thread: moves time forward (never backward).
    void AdvanceTo(double seconds);

private:
    bool m_Virtual;
    double m_Start = 0.0;
    std::atomic<double> m_VirtualNow{0.0};
};

// The main thread's run loop: tasks posted from any thread run in order on
// the next turn; delayed tasks run once their time has come. With a virtual
// clock, RunFor moves time from one due task to the next, so tests step
// through minutes of timers instantly.
class RunLoop
{
public:
    using Task = std::function<void()>;
    using TimerID = uint64_t;

    explicit RunLoop(Clock& clock);

    Clock& GetClock() { return m_Clock; }
    bool IsMainThread() const;

    // Any thread: run the task on the main thread at the next turn.
    void Post(Task task);
    // Runs the task once, delay seconds from now (0: at the next turn, after
    // the tasks already posted). Answers an identifier for Cancel.
    TimerID PerformAfterDelay(double delay, Task task);
    // Runs the task once the clock reaches the given time.
    TimerID PerformAt(double time, Task task);
    // Sets aside count identifiers in a row and answers the first (0 for a
    // count of 0). A timer scheduled later with one of them takes the place
    // among timers of equal time that it would have had if it had been
    // scheduled now, so a long series of timers can be scheduled one at a
    // time, each as the one before runs, in the order of scheduling them all.
    TimerID ReserveTimerIDs(size_t count);
    // As PerformAt, with an identifier from ReserveTimerIDs, used once.
    // Answers it, or 0 (nothing scheduled) for an identifier not handed out
    // yet or one whose timer is scheduled and has not run.
    TimerID PerformAt(TimerID reserved, double time, Task task);
    bool Cancel(TimerID id);

    // Runs every posted task and every timer that is due now, including
    // those that these tasks post or make due; answers how many ran.
    size_t RunUntilIdle();
    // Runs for the given number of seconds of the loop's clock. Real time
    // waits; virtual time advances. Stop() ends it early.
    void RunFor(double seconds);
    // Runs until Stop().
    void Run();
    void Stop();

    // A virtual clock paced by the wall clock: Run moves virtual
    // time to a timer only once as much wall time has passed, so frames come
    // at their moments; virtual time still moves in exact steps.
    void SetWallClockPacing(bool paced);

    // Time of the next timer, or a negative value when none is scheduled.
    double NextTimerTime() const;

private:
    struct Timer
    {
        double due;
        Task task;
    };
    bool RunOneDue();
    // With pacing: how long to wait before virtual time may reach next (0: now).
    double PacingWait(double next) const;

    Clock& m_Clock;
    pthread_t m_MainThread;
    mutable std::mutex m_Lock;
    std::condition_variable m_Wake;
    std::deque<Task> m_Posted;
    // Ordered by (due time, sequence): equal times run in scheduling order.
    std::map<std::pair<double, TimerID>, Task> m_Timers;
    std::map<TimerID, double> m_TimerDue;
    // Nodes of timers that ran or were cancelled, kept for the next ones
    // (up to kSpareTimerNodes), so that timers that re-arm themselves every
    // frame allocate nothing.
    enum { kSpareTimerNodes = 16 };
    std::vector<std::map<std::pair<double, TimerID>, Task>::node_type> m_SpareTimerNodes;
    std::vector<std::map<TimerID, double>::node_type> m_SpareDueNodes;
    // Takes a timer's two nodes out of the maps into the spares; answers its task.
    Task RetireTimer(std::map<std::pair<double, TimerID>, Task>::iterator timer);
    // Puts the timer into the maps (the lock held).
    void InsertTimer(TimerID id, double due, Task task);
    TimerID m_NextTimer = 1;
    bool m_Stop = false;
    bool m_Paced = false;
    double m_PaceOrigin = 0.0;  // wall seconds at virtual time 0
};

// A frame ticker tied to the 60 Hz refresh of the emulated screen: calls its
// target every frameInterval refreshes on the main run loop. While paused,
// refreshes pass without ticks.
class DisplayLink
{
public:
    static constexpr double kRefreshRate = 60.0;

    DisplayLink(RunLoop& loop, std::function<void()> target);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // Starts ticking (the first tick comes one interval from now).
    void Start();
    void Invalidate();
    bool IsRunning() const { return m_Timer != 0; }

    void SetFrameInterval(int interval);   // values below 1 become 1
    int GetFrameInterval() const { return m_Interval; }
    // Ticks at given times instead of at the refreshes: each tick comes the
    // next time of the list (seconds) after the one before, the list starting
    // over after its last; the frame interval is then not used. An empty list
    // goes back to the refreshes. For a virtual clock, so that a run's frames
    // take the times a real device's might.
    void SetFrameTimes(std::vector<double> times);
    void SetPaused(bool paused) { m_Paused = paused; }
    bool IsPaused() const { return m_Paused; }
    // Clock time of the last tick.
    double Timestamp() const { return m_Timestamp; }
    uint64_t TickCount() const { return m_Ticks; }

private:
    void Schedule();
    void Fire();

    RunLoop& m_Loop;
    std::function<void()> m_Target;
    RunLoop::TimerID m_Timer = 0;
    int m_Interval = 1;
    bool m_Paused = false;
    double m_Base = 0.0;        // time of refresh 0
    int64_t m_Refresh = 0;      // refreshes since m_Base of the next tick
    std::vector<double> m_FrameTimes;
    size_t m_NextFrameTime = 0;  // index in m_FrameTimes of the next tick's time
    double m_Timestamp = 0.0;
    uint64_t m_Ticks = 0;
};
}
