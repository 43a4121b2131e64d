#pragma once
#include "net/cloud/RestService.h"
#include "scripting/ScriptingTypes.h"
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace QuarnEngine
{
namespace CloudWebService
{
class ICloudJobScheduler;
class WebRequestJob;
class WebRequestJobExecutor;

class IWebRequestJobListener
{
public:
    // Called once for every job that ran, on the web queue's thread.
    virtual void OnWebRequestJobDone(WebRequestJob* job) = 0;
    virtual ~IWebRequestJobListener() {}
};

// One web request with its retry rule and its outcome. Owned by whoever
// submits it; the executor never frees it.
class WebRequestJob
{
public:
    virtual ~WebRequestJob() {}

    IWebRequestJobListener* m_Listener = nullptr;
    std::string m_URL;
    // Not owned; null for no body (a GET).
    const void* m_Body = nullptr;
    uint64_t m_BodyLength = 0;
    HeaderMap m_RequestHeaders;
    WebRequestJobExecutor* m_Executor = nullptr;
    // Seconds to wait before each retry, in order; not owned. Null or empty:
    // one attempt only.
    const std::vector<uint32_t>* m_RetryDelays = nullptr;
    uint64_t m_RetryIndex = 0;
    // 1 when the job ended without a usable response.
    uint8_t m_Failed = 0;
    // The status of the last response (0 before one).
    int32_t m_Status = 0;
    HeaderMap m_ResponseHeaders;
    std::string m_ResponseBody;
    int32_t m_ResponseLength = 0;
};

// A download of a service file, delivered to a managed callback.
class FileDownloadJob : public WebRequestJob
{
public:
    // The name within the service folder.
    std::string m_FileName;
    // The response's "ETag" value, when any.
    std::string m_EntityTag;
    uint8_t m_Saved = 0;
    // The managed object called back and its method's name.
    ScriptingGCHandle m_CallbackObject = 0;
    std::string m_CallbackMethod;
    // Set to 1 on the web thread, read and cleared on the main thread.
    std::atomic<int32_t> m_Done{0};
};

// Runs web request jobs one at a time on the web queue: waits for the
// network, makes the request, retries by the job's delays and tells the
// job's listener the outcome.
class WebRequestJobExecutor
{
public:
    enum State
    {
        kStopped = 0,
        kRunning = 1,
    };

    // Waits are made of sleeps of this length, between which the state is
    // checked.
    static constexpr double kPollSeconds = 0.25;
    // How long a delivered response's body may keep arriving after the
    // request reports done (an error status ends a request early).
    static constexpr double kBodyWaitSeconds = 30.0;

    typedef void SleepFunction(double seconds);
    typedef int32_t ReachabilityFunction();

    WebRequestJobExecutor();

    // Stores both and starts running; false unless stopped.
    bool Initialize(IRestService* restService, ICloudJobScheduler* scheduler);
    // Empties the job's outcome and queues the job on the web queue; false
    // when stopped or when the queue does not take it.
    bool Submit(WebRequestJob* job);
    // Stops running (any thread): a job in progress ends failed at its next
    // check, within one poll.
    void Shutdown() { m_State.store(kStopped); }
    int GetState() const { return m_State.load(); }

    // Stand-ins for the tests: the sleep of each poll (Thread::Sleep by
    // default) and the reachability query (GetInternetReachability). Null
    // restores the default. Set them before jobs run.
    void SetSleepFunction(SleepFunction* sleep);
    void SetReachabilityFunction(ReachabilityFunction* reachability);

    // Whether a parsed response is delivered: one with header lines, or the
    // status 200 without them, unless its status asks for a retry (a server
    // error 500 to 599, 408 request time-out, 429 too many requests).
    static bool IsDelivered(bool hadHeaderLines, int status);

private:
    static void RunJob(void* job);
    void Run(WebRequestJob* job);
    bool WaitForNetwork(WebRequestJob* job);
    bool WaitUntilDone();
    // Polls until the response body has stopped changing, for at most
    // kBodyWaitSeconds; false when it is still arriving then or the state
    // leaves running.
    bool WaitForBody();
    // Sleeps in polls until more than the delay has passed; false as soon
    // as the state leaves running.
    bool Wait(double delay);
    // The delay at the job's retry index; past the end the last one again.
    static double RetryDelay(const WebRequestJob* job);
    static bool HasRetryDelays(const WebRequestJob* job);
    static void AdvanceRetryIndex(WebRequestJob* job);

    std::atomic<int32_t> m_State;
    ICloudJobScheduler* m_Scheduler;
    std::atomic<int32_t> m_LastReachability;
    IRestService* m_RestService;
    // Replaceable while jobs run (tests swap them): atomic.
    std::atomic<SleepFunction*> m_Sleep;
    std::atomic<ReachabilityFunction*> m_Reachability;
};
} // namespace CloudWebService
} // namespace QuarnEngine
