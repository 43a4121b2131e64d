/*
 * Runs posted tasks and timers on one thread against a real or virtual clock, and builds a
 * repeating frame tick out of one-shot timers. The two timer maps change together: one is ordered
 * by due time and id and gives the next timer to run, the other finds a due time from an id for
 * Cancel. The queue, the maps and the stop flag are guarded by m_Lock, which is released before a
 * task runs, so tasks may call back into the loop. Adding work or stopping notifies m_Wake, on
 * which Run and RunFor may be sleeping.
 */
#include "platform/ios/RunLoop.h"
#include <chrono>
#include <cmath>
#include <time.h>

namespace ios
{
namespace
{
double MonotonicSeconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
}

Clock::Clock(bool virtualTime) : m_Virtual(virtualTime), m_Start(MonotonicSeconds()) {}

double Clock::Now() const
{
    return m_Virtual ? m_VirtualNow.load() : MonotonicSeconds() - m_Start;
}

void Clock::AdvanceTo(double seconds)
{
    if (m_Virtual && seconds > m_VirtualNow.load())
        m_VirtualNow.store(seconds);
}

RunLoop::RunLoop(Clock& clock) : m_Clock(clock), m_MainThread(pthread_self())
{
    m_SpareTimerNodes.reserve(kSpareTimerNodes);
    m_SpareDueNodes.reserve(kSpareTimerNodes);
}

RunLoop::Task RunLoop::RetireTimer(std::map<std::pair<double, TimerID>, Task>::iterator timer)
{
    auto node = m_Timers.extract(timer);
    Task task = std::move(node.mapped());
    // A moved-from std::function may still hold something, so it is emptied here; otherwise a
    // spare node could keep the task's captures alive until its reuse.
    node.mapped() = nullptr;
    auto due = m_TimerDue.extract(node.key().second);
    if (m_SpareTimerNodes.size() < kSpareTimerNodes)
        m_SpareTimerNodes.push_back(std::move(node));
    if (!due.empty() && m_SpareDueNodes.size() < kSpareTimerNodes)
        m_SpareDueNodes.push_back(std::move(due));
    return task;
}

bool RunLoop::IsMainThread() const
{
    return pthread_equal(pthread_self(), m_MainThread) != 0;
}

void RunLoop::Post(Task task)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Posted.push_back(std::move(task));
    }
    m_Wake.notify_all();
}

RunLoop::TimerID RunLoop::PerformAfterDelay(double delay, Task task)
{
    return PerformAt(m_Clock.Now() + (delay > 0 ? delay : 0.0), std::move(task));
}

void RunLoop::InsertTimer(TimerID id, double due, Task task)
{
    if (!m_SpareTimerNodes.empty())
    {
        auto node = std::move(m_SpareTimerNodes.back());
        m_SpareTimerNodes.pop_back();
        // A node's key can be changed only while it is outside the map; the insert then finds its
        // sorted place without allocating.
        node.key() = std::make_pair(due, id);
        node.mapped() = std::move(task);
        m_Timers.insert(std::move(node));
    }
    else
        m_Timers.emplace(std::make_pair(due, id), std::move(task));
    if (!m_SpareDueNodes.empty())
    {
        auto node = std::move(m_SpareDueNodes.back());
        m_SpareDueNodes.pop_back();
        node.key() = id;
        node.mapped() = due;
        m_TimerDue.insert(std::move(node));
    }
    else
        m_TimerDue[id] = due;
}

RunLoop::TimerID RunLoop::PerformAt(double due, Task task)
{
    TimerID id;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Ids only rise, so they order timers of equal due time, and they start at 1, which leaves
        // 0 to mean no timer.
        id = m_NextTimer++;
        InsertTimer(id, due, std::move(task));
    }
    m_Wake.notify_all();
    return id;
}

RunLoop::TimerID RunLoop::ReserveTimerIDs(size_t count)
{
    if (count == 0)
        return 0;
    std::lock_guard<std::mutex> lock(m_Lock);
    const TimerID first = m_NextTimer;
    m_NextTimer += count;
    return first;
}

RunLoop::TimerID RunLoop::PerformAt(TimerID reserved, double due, Task task)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (reserved == 0 || reserved >= m_NextTimer || m_TimerDue.count(reserved) != 0)
            return 0;
        InsertTimer(reserved, due, std::move(task));
    }
    m_Wake.notify_all();
    return reserved;
}

// Answers false for a timer that has run or is running, because RunOneDue takes it out of both
// maps before calling its task.
bool RunLoop::Cancel(TimerID id)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    auto it = m_TimerDue.find(id);
    if (it == m_TimerDue.end())
        return false;
    auto timer = m_Timers.find(std::make_pair(it->second, id));
    if (timer != m_Timers.end())
        RetireTimer(timer);
    else
        m_TimerDue.erase(it);
    return true;
}

double RunLoop::NextTimerTime() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Timers.empty() ? -1.0 : m_Timers.begin()->first.first;
}

// Runs one posted task, else one due timer. Posted tasks go first so that
// work queued from other threads is not starved by a busy timer.
bool RunLoop::RunOneDue()
{
    // Declared outside the locked block so that the task runs and is destroyed without the lock;
    // m_Lock is not recursive, and a task that posts would otherwise deadlock.
    Task task;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!m_Posted.empty())
        {
            task = std::move(m_Posted.front());
            m_Posted.pop_front();
        }
        else if (!m_Timers.empty() && m_Timers.begin()->first.first <= m_Clock.Now())
        {
            task = RetireTimer(m_Timers.begin());
        }
        else
            return false;
    }
    task();
    return true;
}

// The stop flag is not looked at here: a Stop called from a task takes effect once no more work is
// due.
size_t RunLoop::RunUntilIdle()
{
    size_t count = 0;
    while (RunOneDue())
        ++count;
    return count;
}

void RunLoop::RunFor(double seconds)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Stop = false;
    }
    const double end = m_Clock.Now() + (seconds > 0 ? seconds : 0.0);
    for (;;)
    {
        RunUntilIdle();
        std::unique_lock<std::mutex> lock(m_Lock);
        if (m_Stop)
            break;
        double next = m_Timers.empty() ? end : std::min(end, m_Timers.begin()->first.first);
        if (m_Clock.IsVirtual())
        {
            // With end at 1.0 and timers at 0.25 and 2.0, virtual time steps to 0.25, runs that
            // timer, steps to 1.0 and ends with the other still waiting. A timer due exactly at
            // end still runs.
            if (m_Clock.Now() >= end && (m_Timers.empty() || m_Timers.begin()->first.first > end))
                break;
            m_Clock.AdvanceTo(next);
            continue;
        }
        double now = m_Clock.Now();
        if (now >= end && (m_Timers.empty() || m_Timers.begin()->first.first > now) && m_Posted.empty())
            break;
        // The lock is held from this check until the wait releases it, so a Post in between cannot
        // go unnoticed. An early wake-up only takes another turn.
        if (next > now && m_Posted.empty())
            m_Wake.wait_for(lock, std::chrono::duration<double>(next - now));
    }
}

void RunLoop::Run()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Stop = false;
    }
    for (;;)
    {
        RunUntilIdle();
        std::unique_lock<std::mutex> lock(m_Lock);
        if (m_Stop)
            break;
        // A task posted after RunUntilIdle returned has already sent its notification, so waiting
        // now could leave it lying in the queue.
        if (!m_Posted.empty())
            continue;
        if (m_Timers.empty())
        {
            if (m_Clock.IsVirtual())
                break;  // nothing can ever become due without someone advancing time
            m_Wake.wait(lock);
            continue;
        }
        double next = m_Timers.begin()->first.first;
        if (m_Clock.IsVirtual())
        {
            const double wait = PacingWait(next);
            if (wait > 0.0)
            {
                m_Wake.wait_for(lock, std::chrono::duration<double>(wait));
                continue;
            }
            m_Clock.AdvanceTo(next);
        }
        else if (next > m_Clock.Now())
            m_Wake.wait_for(lock, std::chrono::duration<double>(next - m_Clock.Now()));
    }
}

void RunLoop::SetWallClockPacing(bool paced)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Paced = paced && m_Clock.IsVirtual();
    // Chosen so that monotonic time minus the origin equals virtual time now. At monotonic 500 and
    // virtual 20 the origin is 480, and Run holds a timer due at 20.5 until monotonic 500.5.
    m_PaceOrigin = MonotonicSeconds() - m_Clock.Now();
}

double RunLoop::PacingWait(double next) const
{
    if (!m_Paced)
        return 0.0;
    const double wall = MonotonicSeconds() - m_PaceOrigin;
    return next > wall ? next - wall : 0.0;
}

void RunLoop::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Stop = true;
    }
    m_Wake.notify_all();
}

DisplayLink::DisplayLink(RunLoop& loop, std::function<void()> target) : m_Loop(loop), m_Target(std::move(target)) {}

DisplayLink::~DisplayLink()
{
    // The pending timer's task captures this, so it must not outlive the link.
    Invalidate();
}

void DisplayLink::Start()
{
    if (m_Timer != 0)
        return;
    m_Base = m_Loop.GetClock().Now();
    m_Refresh = 0;
    Schedule();
}

void DisplayLink::Invalidate()
{
    if (m_Timer != 0)
        m_Loop.Cancel(m_Timer);
    m_Timer = 0;
}

void DisplayLink::SetFrameInterval(int interval)
{
    m_Interval = interval < 1 ? 1 : interval;
}

void DisplayLink::SetFrameTimes(std::vector<double> times)
{
    m_FrameTimes = std::move(times);
    m_NextFrameTime = 0;
}

void DisplayLink::Schedule()
{
    if (!m_FrameTimes.empty())
    {
        // With the list 0.02, 0.03 and a virtual clock at 1.0, ticks come at 1.02, 1.05 and 1.07.
        const double time = m_FrameTimes[m_NextFrameTime];
        m_NextFrameTime = (m_NextFrameTime + 1) % m_FrameTimes.size();
        // Refreshes count from this tick should the list be taken away.
        m_Base = m_Loop.GetClock().Now() + time;
        m_Refresh = 0;
        m_Timer = m_Loop.PerformAt(m_Base, [this] { Fire(); });
        return;
    }
    // Tick times come from a refresh count, so they do not drift.
    m_Refresh += m_Interval;
    double next = m_Base + double(m_Refresh) / kRefreshRate;
    double now = m_Loop.GetClock().Now();
    // A late tick does not queue up the refreshes it missed.
    if (next < now)
    {
        // With interval 1 and base 0, refresh 3 (0.05) served at 0.2 would put the next tick at
        // 0.067; instead one is due at once and the count restarts from 0.2.
        m_Base = now;
        m_Refresh = 0;
        next = now;
    }
    m_Timer = m_Loop.PerformAt(next, [this] { Fire(); });
}

void DisplayLink::Fire()
{
    // The next tick is armed before the target runs, so that the target can cancel it with
    // Invalidate, and so that a paused link keeps its timer going. An interval changed by the
    // target first applies to the tick after that one.
    Schedule();
    if (m_Paused)
        return;
    m_Timestamp = m_Loop.GetClock().Now();
    ++m_Ticks;
    if (m_Target)
        m_Target();
}
}
