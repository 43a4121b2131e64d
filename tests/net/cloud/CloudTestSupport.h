#pragma once
#include <memory>
// Helpers of the cloud pipeline tests: waits on the cloud queues and a
// virtual clock for the executor's sleeps.
#include "net/cloud/CloudJobScheduler.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace cloudtest
{
namespace CWS = QuarnEngine::CloudWebService;

// Waits (at most 20 s of real time) until every job scheduled on the queue
// before this call has run.
inline bool Drain(CWS::ICloudJobScheduler& scheduler, int queue)
{
    struct Flag
    {
        std::mutex lock;
        std::condition_variable done;
        bool set = false;
    };
    Flag* flag = new Flag;
    if (!scheduler.ScheduleJob(queue,
                               [](void* userData) {
                                   Flag* f = static_cast<Flag*>(userData);
                                   std::lock_guard<std::mutex> guard(f->lock);
                                   f->set = true;
                                   f->done.notify_all();
                               },
                               flag))
    {
        delete flag;
        return false;
    }
    bool ran;
    {
        std::unique_lock<std::mutex> lock(flag->lock);
        ran = flag->done.wait_for(lock, std::chrono::seconds(20), [&] { return flag->set; });
    }
    if (ran)
        delete flag; // else leaked: the job may still run
    return ran;
}

// Holds a queue's thread inside a job until Release (at most 20 s). The job
// shares the gate's state, so the gate may go while the job still wakes up.
class QueueGate
{
public:
    QueueGate(CWS::ICloudJobScheduler& scheduler, int queue) : m_State(std::make_shared<State>())
    {
        scheduler.ScheduleJob(queue,
                              [](void* userData) {
                                  auto* held = static_cast<std::shared_ptr<State>*>(userData);
                                  {
                                      State& state = **held;
                                      std::unique_lock<std::mutex> lock(state.lock);
                                      state.open.wait_for(lock, std::chrono::seconds(20), [&] { return state.released; });
                                  }
                                  delete held;
                              },
                              new std::shared_ptr<State>(m_State));
    }
    ~QueueGate() { Release(); }
    void Release()
    {
        std::lock_guard<std::mutex> guard(m_State->lock);
        m_State->released = true;
        m_State->open.notify_all();
    }

private:
    struct State
    {
        std::mutex lock;
        std::condition_variable open;
        bool released = false;
    };
    std::shared_ptr<State> m_State;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Polls the condition every millisecond for at most 20 s of real time.
template<class Condition>
bool WaitUntil(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace cloudtest
