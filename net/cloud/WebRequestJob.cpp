/*
 * Carries a web request job from submission to its listener. Submit empties the old outcome and
 * queues RunJob on the web queue, which hands the job to Run on that queue's thread. Run waits for
 * reachability, starts the request and polls it, then either copies the response into the job or
 * waits by the job's delays and tries again. Waiting is done in sleeps of kPollSeconds with a look
 * at the state in between, so a shutdown from another thread takes effect without waking a
 * sleeper. Initialize has to come first, since it supplies the rest service and the scheduler.
 */
#include "net/cloud/WebRequestJob.h"
#include "core/device/ApplicationQueries.h"
#include "core/threads/Thread.h"
#include "net/cloud/CloudJobScheduler.h"

namespace QuarnEngine
{
namespace CloudWebService
{
namespace
{
void DefaultSleep(double seconds) { Thread::Sleep(seconds); }
int32_t DefaultReachability() { return GetInternetReachability(); }
} // namespace

WebRequestJobExecutor::WebRequestJobExecutor()
    : m_State(kStopped), m_Scheduler(nullptr), m_LastReachability(0), m_RestService(nullptr), m_Sleep(&DefaultSleep),
      m_Reachability(&DefaultReachability)
{
}

void WebRequestJobExecutor::SetSleepFunction(SleepFunction* sleep) { m_Sleep = sleep ? sleep : &DefaultSleep; }

void WebRequestJobExecutor::SetReachabilityFunction(ReachabilityFunction* reachability)
{
    m_Reachability = reachability ? reachability : &DefaultReachability;
}

bool WebRequestJobExecutor::Initialize(IRestService* restService, ICloudJobScheduler* scheduler)
{
    if (m_State.load() != kStopped)
        return false;
    m_RestService = restService;
    m_Scheduler = scheduler;
    // Stored after both pointers, so a thread that sees kRunning also sees the service and the
    // scheduler.
    m_State.store(kRunning);
    return true;
}

bool WebRequestJobExecutor::Submit(WebRequestJob* job)
{
    if (m_State.load() == kStopped || m_Scheduler == nullptr)
        return false;
    job->m_Executor = this;
    job->m_Status = 0;
    job->m_ResponseHeaders.clear();
    job->m_ResponseBody.clear();
    job->m_ResponseLength = 0;
    return m_Scheduler->ScheduleJob(ICloudJobScheduler::kWebQueue, &WebRequestJobExecutor::RunJob, job);
}

void WebRequestJobExecutor::RunJob(void* userData)
{
    WebRequestJob* job = static_cast<WebRequestJob*>(userData);
    job->m_Executor->Run(job);
}

bool WebRequestJobExecutor::IsDelivered(bool hadHeaderLines, int status)
{
    // Tested before the header lines: a 503 with complete headers is still retried, while a 404
    // with headers counts as delivered.
    if (status == 408 || status == 429 || (status >= 500 && status <= 599))
        return false;
    return hadHeaderLines || status == 200;
}

bool WebRequestJobExecutor::HasRetryDelays(const WebRequestJob* job)
{
    return job->m_RetryDelays != nullptr && !job->m_RetryDelays->empty();
}

double WebRequestJobExecutor::RetryDelay(const WebRequestJob* job)
{
    const std::vector<uint32_t>& delays = *job->m_RetryDelays;
    // With delays {1, 5, 30}, index 1 gives 5, and index 3, the highest AdvanceRetryIndex reaches,
    // gives 30 again. The list must not be empty, or size() - 1 would wrap; callers check
    // HasRetryDelays first.
    const size_t index = job->m_RetryIndex < delays.size() ? size_t(job->m_RetryIndex) : delays.size() - 1;
    return double(delays[index]);
}

void WebRequestJobExecutor::AdvanceRetryIndex(WebRequestJob* job)
{
    if (job->m_RetryIndex < job->m_RetryDelays->size())
        ++job->m_RetryIndex;
}

bool WebRequestJobExecutor::Wait(double delay)
{
    // A delay of 1 takes five sleeps: after the fourth, elapsed equals 1.0 and the loop goes round
    // once more. A delay of 0 still sleeps once.
    double elapsed = 0;
    do
    {
        if (m_State.load() != kRunning)
            return false;
        m_Sleep.load()(kPollSeconds);
        elapsed += kPollSeconds;
    } while (elapsed <= delay);
    return true;
}

bool WebRequestJobExecutor::WaitForNetwork(WebRequestJob* job)
{
    m_LastReachability.store(0);
    bool checkDue = true;
    double waitTime = 0;
    double elapsed = 0;
    while (m_State.load() == kRunning)
    {
        if (checkDue)
        {
            const int32_t reachability = m_Reachability.load()();
            m_LastReachability.store(reachability);
            if (reachability != 0)
            {
                // The network wait moved this index too; the request's own retries begin again at
                // the first delay.
                job->m_RetryIndex = 0;
                break;
            }
            // Without delays there is one query, and the request is then attempted even when the
            // answer was 0.
            if (!HasRetryDelays(job))
                break;
            AdvanceRetryIndex(job);
            waitTime = RetryDelay(job);
            elapsed = 0;
            checkDue = false;
        }
        m_Sleep.load()(kPollSeconds);
        elapsed += kPollSeconds;
        checkDue = elapsed > waitTime;
    }
    return m_State.load() == kRunning;
}

bool WebRequestJobExecutor::WaitUntilDone()
{
    while (m_State.load() == kRunning)
    {
        if (m_RestService->IsDone())
            return true;
        m_Sleep.load()(kPollSeconds);
    }
    return false;
}

bool WebRequestJobExecutor::WaitForBody()
{
    double elapsed = 0;
    while (m_State.load() == kRunning)
    {
        if (m_RestService->IsTransferFinished())
            return true;
        if (elapsed >= kBodyWaitSeconds)
            return false;
        m_Sleep.load()(kPollSeconds);
        elapsed += kPollSeconds;
    }
    return false;
}

void WebRequestJobExecutor::Run(WebRequestJob* job)
{
    // A non-zero answer is remembered across jobs, so later jobs go straight to the request.
    if (m_LastReachability.load() == 0 && !WaitForNetwork(job))
    {
        job->m_Failed = 1;
        if (job->m_Listener != nullptr)
            job->m_Listener->OnWebRequestJobDone(job);
        return;
    }
    bool delivered = false;
    while (m_State.load() == kRunning)
    {
        if (!m_RestService->Start(job->m_URL, job->m_RequestHeaders, job->m_Body, job->m_BodyLength))
            break;
        if (!WaitUntilDone())
            break;
        const bool hadHeaderLines = m_RestService->ParseResponse(&job->m_ResponseHeaders, &job->m_Status);
        if (IsDelivered(hadHeaderLines, job->m_Status))
        {
            job->m_RetryIndex = 0;
            // A body that never stops arriving is not read: it may change
            // under the copy. The response is delivered without it.
            if (WaitForBody())
            {
                uint64_t length = 0;
                const uint8_t* bytes = m_RestService->GetResponse(&length);
                job->m_ResponseBody.assign(bytes != nullptr ? reinterpret_cast<const char*>(bytes) : "",
                                           bytes != nullptr ? size_t(length) : 0);
            }
            else if (m_State.load() != kRunning)
                break;
            job->m_ResponseLength = int32_t(job->m_ResponseBody.size());
            delivered = true;
            break;
        }
        // Leaving here or at the wait below keeps the refused status and headers, so a listener
        // can find 503 together with m_Failed 1.
        if (!HasRetryDelays(job))
            break;
        if (!Wait(RetryDelay(job)))
            break;
        AdvanceRetryIndex(job);
        job->m_Status = 0;
        job->m_ResponseHeaders.clear();
    }
    job->m_Failed = delivered ? 0 : 1;
    // The body has been copied into the job by now. The listener comes last because the job
    // belongs to its submitter, and nothing here touches it after that call.
    m_RestService->Close();
    if (job->m_Listener != nullptr)
        job->m_Listener->OnWebRequestJobDone(job);
}
} // namespace CloudWebService
} // namespace QuarnEngine
