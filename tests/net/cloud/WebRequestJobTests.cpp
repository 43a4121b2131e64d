// The cloud queues, the response header reader and the web request executor
// over a scripted rest service on virtual time.
#include "CloudTestSupport.h"
#include "net/cloud/CloudJobScheduler.h"
#include "net/cloud/RestService.h"
#include "net/cloud/WebRequestJob.h"
#include <gtest/gtest.h>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <vector>

namespace
{
namespace CWS = QuarnEngine::CloudWebService;
using cloudtest::Drain;

// One probe per queue. Jobs append under the lock, and the test reads runs without it only after
// Stop has joined the threads.
struct QueueProbe
{
    std::mutex lock;
    std::vector<std::pair<int, std::string>> runs; // (job, system thread name)
};

struct QueueStep
{
    QueueProbe* probe;
    int index;
};

TEST(CloudJobScheduler, EachQueueRunsItsJobsInOrderOnItsOwnNamedThreadUntilStop)
{
    CWS::CloudJobScheduler scheduler;
    EXPECT_FALSE(scheduler.Stop());
    EXPECT_FALSE(scheduler.ScheduleJob(0, [](void*) {}, nullptr)) << "not started";
    ASSERT_TRUE(scheduler.Start());
    EXPECT_FALSE(scheduler.Start());
    QueueProbe probes[2];
    std::vector<QueueStep> steps;
    steps.reserve(100);
    // All steps are in place before any address is handed out, since a push_back that grows the
    // vector would move the elements. Even indexes go to queue 0, odd ones to queue 1.
    for (int i = 0; i < 100; ++i)
        steps.push_back(QueueStep{&probes[i % 2], i});
    for (QueueStep& step : steps)
        ASSERT_TRUE(scheduler.ScheduleJob(step.index % 2,
                                          [](void* userData) {
                                              QueueStep* s = static_cast<QueueStep*>(userData);
                                              char name[64] = {};
                                              pthread_getname_np(pthread_self(), name, sizeof(name));
                                              std::lock_guard<std::mutex> guard(s->probe->lock);
                                              s->probe->runs.emplace_back(s->index, name);
                                          },
                                          &step));
    EXPECT_FALSE(scheduler.ScheduleJob(2, [](void*) {}, nullptr));
    // Stop finishes what was queued and joins: nothing runs afterwards.
    ASSERT_TRUE(scheduler.Stop());
    EXPECT_FALSE(scheduler.ScheduleJob(1, [](void*) {}, nullptr));
    // Linux keeps 15 characters of a thread name. Both entries of kQueueNames start with the same
    // 15, so the name cannot tell the queues apart; the index check below does that.
    const char* const systemNames[2] = {"CloudJobSchedul", "CloudJobSchedul"};
    for (int queue = 0; queue < 2; ++queue)
    {
        ASSERT_EQ(probes[queue].runs.size(), 50u);
        for (size_t i = 0; i < 50; ++i)
        {
            // Even and odd steps were split in order: on queue 1 the run at i = 3 must be step 7.
            EXPECT_EQ(probes[queue].runs[i].first, int(i * 2) + queue);
            EXPECT_EQ(probes[queue].runs[i].second, systemNames[queue]);
        }
    }
    EXPECT_STREQ(CWS::CloudJobScheduler::kQueueNames[0], "CloudJobScheduler::FileSystemJobQueue");
    EXPECT_STREQ(CWS::CloudJobScheduler::kQueueNames[1], "CloudJobScheduler::WWWJobQueue");
    // Started again, it runs again.
    ASSERT_TRUE(scheduler.Start());
    EXPECT_TRUE(Drain(scheduler, 1));
    EXPECT_TRUE(scheduler.Stop());
}

TEST(ParseResponseHeaders, StatusLineHeaderLinesAndErrorText)
{
    struct Case
    {
        const char* text;
        const char* error;
        int status;
        // Expected return value. In these cases it is true exactly when at least one header is
        // stored, whatever the status.
        bool answer;
        std::vector<std::pair<std::string, std::string>> headers;
    };
    // The status comes from the status line if there is one: a word that is no number counts as 0
    // and so becomes 200, and a number too large for int is clamped to 2147483647. With no header
    // text it comes from the error: "404 Not Found" gives 404, an error without a leading number
    // gives 0, and no error gives 200.
    const Case cases[] = {
        {"HTTP/1.1 404 Not Found\ncontent-type: text/plain\nX-A: 1\n", nullptr, 404, true,
         {{"STATUS", "HTTP/1.1 404 Not Found"}, {"CONTENT-TYPE", "text/plain"}, {"X-A", "1"}}},
        {"HTTP/1.1  201   Created\n", nullptr, 201, true, {{"STATUS", "HTTP/1.1  201   Created"}}},
        // A status line without a second word keeps 0, which becomes 200.
        {"HTTP/1.1\n", nullptr, 200, true, {{"STATUS", "HTTP/1.1"}}},
        // The engine's request puts "Status: " in front of the status line.
        {"Status: HTTP/1.1 500 Internal Server Error\nServer: x\n", "500 Internal Server Error", 500, true,
         {{"STATUS", "HTTP/1.1 500 Internal Server Error"}, {"SERVER", "x"}}},
        {"", nullptr, 200, false, {}},
        {"\n\n", nullptr, 200, false, {}},
        {"", "Couldn't connect to server", 0, false, {}},
        {"", "404 Not Found", 404, false, {}},
        // Later lines replace earlier ones; lines without ": " are skipped,
        // and only the first line can be the status line.
        {"junk\nA: 1\na: 2\nnocolon:x\nHTTP/1.1 300 X\nB: c: d\n", nullptr, 200, true,
         {{"A", "2"}, {"B", "c: d"}}},
        {"HTTP/1.1 abc\n", nullptr, 200, true, {{"STATUS", "HTTP/1.1 abc"}}},
        {"HTTP/1.1 99999999999 Big\n", nullptr, 2147483647, true, {{"STATUS", "HTTP/1.1 99999999999 Big"}}},
    };
    for (const Case& c : cases)
    {
        CWS::HeaderMap headers;
        int status = -1;
        EXPECT_EQ(CWS::ParseResponseHeaders(c.text, &headers, &status, c.error), c.answer) << c.text;
        EXPECT_EQ(status, c.status) << c.text;
        EXPECT_EQ(headers, CWS::HeaderMap(c.headers.begin(), c.headers.end())) << c.text;
    }
}

// The parser stores names in upper case, so "Content-Type" is missed as given and found as
// CONTENT-TYPE.
TEST(FindHeader, LooksUpTheNameAsGivenThenInUpperCase)
{
    CWS::HeaderMap headers;
    int status = 0;
    CWS::ParseResponseHeaders("HTTP/1.1 200 OK\ncontent-type: text/plain\n", &headers, &status, nullptr);
    std::string value;
    EXPECT_TRUE(CWS::FindHeader(headers, "Content-Type", &value));
    EXPECT_EQ(value, "text/plain");
    EXPECT_FALSE(CWS::FindHeader(headers, "ETag", &value));
    EXPECT_FALSE(CWS::FindHeader(CWS::HeaderMap(), "A", &value));
    // Put in past the parser, this name stays in lower case, so only the lookup of the name as
    // given can find it.
    headers["mixed"] = "as given";
    EXPECT_TRUE(CWS::FindHeader(headers, "mixed", &value));
    EXPECT_EQ(value, "as given");
}

// ------------------------------------------------------------ the executor

// Virtual time: the executor's sleeps move it on. At the gate time the
// sleeping thread waits until the test has stopped the executor.
struct VirtualTime
{
    std::atomic<double> now{0};
    // Virtual second at which VirtualSleep parks its thread; negative means no gate. It is a plain
    // double, so a test sets it before it submits the job.
    double gate = -1;
    std::mutex lock;
    std::condition_variable changed;
    bool atGate = false;
    bool opened = false;
    std::atomic<int> sleeps{0};
    // What VirtualReachability answers. The tests use 0 for no network; 1 and 2 let an attempt go
    // out.
    std::atomic<int32_t> reachability{2};
    std::vector<double> checks;
};
// The executor takes plain function pointers for sleeping and reachability, which carry no
// context, so they find the current test's clock here.
VirtualTime* g_Time = nullptr;

void VirtualSleep(double seconds)
{
    g_Time->sleeps.fetch_add(1);
    g_Time->now.store(g_Time->now.load() + seconds);
    if (g_Time->gate >= 0 && g_Time->now.load() >= g_Time->gate)
    {
        std::unique_lock<std::mutex> lock(g_Time->lock);
        g_Time->atGate = true;
        g_Time->changed.notify_all();
        // The 20 seconds are real time: a test that never opens the gate goes on instead of
        // hanging.
        g_Time->changed.wait_for(lock, std::chrono::seconds(20), [] { return g_Time->opened; });
        g_Time->gate = -1;
    }
}

int32_t VirtualReachability()
{
    g_Time->checks.push_back(g_Time->now.load());
    return g_Time->reachability.load();
}

// Answers each Start with the next scripted attempt; the last one repeats.
class ScriptedRestService : public CWS::IRestService
{
public:
    struct Attempt
    {
        bool startFails = false;
        std::string headerText;
        const char* error = nullptr;
        std::string body;
        // Calls of IsDone that answer false first: 2 gives false, false, true.
        int pollsUntilDone = 0;
        // Polls of IsTransferFinished that answer false before it turns
        // true; -1 never.
        int pollsUntilBodyFinished = 0;
    };

    // The script needs at least one attempt, because Start indexes up to size() - 1.
    explicit ScriptedRestService(std::vector<Attempt> attempts) : m_Attempts(std::move(attempts)) {}

    void Close() override { m_Open = false; }
    bool Start(const std::string& url, const CWS::HeaderMap&, const void*, uint64_t) override
    {
        m_StartTimes.push_back(g_Time->now.load());
        m_URLs.push_back(url);
        // The start just recorded picks the attempt: with two attempts the first start takes 0,
        // the second 1 and the third min(2, 1) = 1 again.
        m_Current = m_Attempts[std::min(m_StartTimes.size() - 1, m_Attempts.size() - 1)];
        m_Polls = 0;
        m_BodyPolls = 0;
        m_BodyFinished = false;
        m_Open = !m_Current.startFails;
        return m_Open;
    }
    bool IsDone() override { return m_Open && m_Polls++ >= m_Current.pollsUntilDone; }
    bool IsTransferFinished() override
    {
        const int limit = m_Current.pollsUntilBodyFinished;
        // A limit of 3 answers false three times and then true; with -1 the first test fails and
        // the answer stays false.
        m_BodyFinished = limit >= 0 && m_BodyPolls++ >= limit;
        return m_BodyFinished;
    }
    // Counts reads made before IsTransferFinished has answered true; the body tests expect none.
    // The pointer handed out is good until the next Start replaces m_Current.
    const uint8_t* GetResponse(uint64_t* length) override
    {
        if (!m_BodyFinished)
            ++m_ReadsWhileArriving;
        *length = m_Current.body.size();
        return reinterpret_cast<const uint8_t*>(m_Current.body.data());
    }
    bool ParseResponse(CWS::HeaderMap* headers, int* status) override
    {
        return CWS::ParseResponseHeaders(m_Current.headerText, headers, status, m_Current.error);
    }

    std::vector<double> m_StartTimes;
    std::vector<std::string> m_URLs;
    int m_ReadsWhileArriving = 0;

private:
    std::vector<Attempt> m_Attempts;
    Attempt m_Current;
    bool m_Open = false;
    int m_Polls = 0;
    int m_BodyPolls = 0;
    bool m_BodyFinished = false;
};

// Copies the outcome under the lock, because the call comes from the job's thread while the test
// waits in another.
class Listener : public CWS::IWebRequestJobListener
{
public:
    void OnWebRequestJobDone(CWS::WebRequestJob* job) override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        ++m_Calls;
        m_Failed = job->m_Failed;
        m_Status = job->m_Status;
        m_Body = job->m_ResponseBody;
        m_Time = g_Time->now.load();
        m_Done.notify_all();
    }
    bool WaitForCall()
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        // The predicate looks at the count, so a call made before the wait began is not missed.
        return m_Done.wait_for(lock, std::chrono::seconds(20), [&] { return m_Calls > 0; });
    }

    std::mutex m_Lock;
    std::condition_variable m_Done;
    int m_Calls = 0;
    // -1 marks an outcome not yet delivered; the tests expect 0 or 1 here once the job is done.
    int m_Failed = -1;
    int m_Status = -1;
    std::string m_Body;
    double m_Time = -1;
};

class WebRequestJobExecutorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Time = &m_Time;
        ASSERT_TRUE(m_Scheduler.Start());
    }
    void TearDown() override
    {
        // The order matters: the executor is told to stop first, then a thread still parked at the
        // gate is let go, and only then does Stop join it. Without opening the gate, Stop would
        // sit out the gate's time limit. g_Time goes last because the sleeping thread uses it.
        m_Executor.Shutdown();
        {
            std::lock_guard<std::mutex> guard(m_Time.lock);
            m_Time.opened = true;
            m_Time.changed.notify_all();
        }
        m_Scheduler.Stop();
        g_Time = nullptr;
    }

    // Runs one job to its end over the scripted service, on a fresh
    // executor (each remembers the reachability it saw last).
    void RunJob(ScriptedRestService& service, const std::vector<uint32_t>* delays,
                CWS::WebRequestJobExecutor::SleepFunction* sleep = &VirtualSleep)
    {
        CWS::WebRequestJobExecutor executor;
        executor.SetSleepFunction(sleep);
        executor.SetReachabilityFunction(&VirtualReachability);
        ASSERT_TRUE(executor.Initialize(&service, &m_Scheduler));
        // The clock starts again at 0 for each job, so start times can be compared with fixed
        // numbers.
        m_Time.now.store(0);
        m_Time.checks.clear();
        m_Listener.m_Calls = 0;
        m_Job = std::make_unique<CWS::WebRequestJob>();
        m_Job->m_Listener = &m_Listener;
        m_Job->m_URL = "http://127.0.0.1:1/events";
        m_Job->m_RetryDelays = delays;
        // Leftovers on purpose: a job that fails to start must report status 0 and not 77, and a
        // body left out must be empty and not "stale".
        m_Job->m_Status = 77;
        m_Job->m_ResponseBody = "stale";
        ASSERT_TRUE(executor.Submit(m_Job.get()));
        ASSERT_TRUE(m_Listener.WaitForCall());
        // WaitForCall returns at the first call; the count is compared after the drain to catch a
        // second.
        ASSERT_TRUE(Drain(m_Scheduler, 1));
        EXPECT_EQ(m_Listener.m_Calls, 1);
        executor.Shutdown();
    }

    static ScriptedRestService::Attempt Answer(const std::string& headerText, const char* error = nullptr,
                                               const std::string& body = std::string())
    {
        ScriptedRestService::Attempt attempt;
        attempt.headerText = headerText;
        attempt.error = error;
        attempt.body = body;
        // Two polls before the answer, 0.25 seconds each, so an attempt takes 0.5 virtual seconds.
        attempt.pollsUntilDone = 2;
        return attempt;
    }

    VirtualTime m_Time;
    CWS::CloudJobScheduler m_Scheduler;
    CWS::WebRequestJobExecutor m_Executor;
    std::unique_ptr<CWS::WebRequestJob> m_Job = std::make_unique<CWS::WebRequestJob>();
    Listener m_Listener;
};

TEST_F(WebRequestJobExecutorTest, DeliveryAndRetriesByTheResponse)
{
    const std::vector<uint32_t> oneSecond = {1};
    struct Case
    {
        const char* name;
        std::vector<ScriptedRestService::Attempt> attempts;
        // Null turns retries off; a list shorter than the number of retries repeats its last
        // entry.
        const std::vector<uint32_t>* delays;
        int failed;
        int status;
        // One entry per attempt, so the list also fixes how many there were. 1.75 is 0.5 for the
        // polls, the delay of 1 and 0.25 on top; the second retry comes as much later again, at
        // 3.5. All are quarters, which a double holds exactly, so comparing with == works.
        std::vector<double> startTimes;
    };
    ScriptedRestService::Attempt cannotStart;
    cannotStart.startFails = true;
    const Case cases[] = {
        {"a 404 with header lines is delivered at once",
         {Answer("HTTP/1.1 404 Not Found\nContent-Length: 4\n", "404 Not Found", "gone")}, &oneSecond, 0, 404, {0}},
        {"a server error is retried by the delays",
         {Answer("HTTP/1.1 500 Internal Server Error\nA: b\n", "500 Internal Server Error"),
          Answer("HTTP/1.1 200 OK\nA: b\n", nullptr, "fine")},
         &oneSecond, 0, 200, {0, 1.75}},
        {"429 and 408 are retried too",
         {Answer("HTTP/1.1 429 Too Many Requests\nA: b\n", "429 Too Many Requests"),
          Answer("HTTP/1.1 408 Request Timeout\nA: b\n", "408 Request Timeout"), Answer("HTTP/1.1 204 No Content\nA: b\n")},
         &oneSecond, 0, 204, {0, 1.75, 3.5}},
        {"without delays a server error fails after one attempt",
         {Answer("HTTP/1.1 503 Service Unavailable\nA: b\n", "503 Service Unavailable")}, nullptr, 1, 503, {0}},
        {"an empty header text without error is delivered as 200", {Answer("", nullptr, "body")}, nullptr, 0, 200, {0}},
        {"a request that cannot be started fails at once, even with delays", {cannotStart}, &oneSecond, 1, 0, {0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedRestService service(c.attempts);
        RunJob(service, c.delays);
        EXPECT_EQ(m_Listener.m_Failed, c.failed);
        EXPECT_EQ(m_Listener.m_Status, c.status);
        EXPECT_EQ(service.m_StartTimes, c.startTimes);
        if (c.failed == 0)
        {
            EXPECT_EQ(m_Listener.m_Body, c.attempts.back().body);
        }
    }
}

TEST_F(WebRequestJobExecutorTest, AnErrorBodyIsReadOnceItHasStoppedArrivingAndLeftOutWhenItNeverStops)
{
    // An error status makes the request done while its body still arrives.
    ScriptedRestService::Attempt late = Answer("HTTP/1.1 404 Not Found\nA: b\n", "404 Not Found", "error page");
    late.pollsUntilBodyFinished = 3;
    ScriptedRestService lateService({late});
    RunJob(lateService, nullptr);
    EXPECT_EQ(m_Listener.m_Failed, 0);
    EXPECT_EQ(m_Listener.m_Body, "error page");
    EXPECT_EQ(lateService.m_ReadsWhileArriving, 0);
    // Two polls for done, three for the body.
    EXPECT_DOUBLE_EQ(m_Listener.m_Time, 5 * CWS::WebRequestJobExecutor::kPollSeconds);

    ScriptedRestService::Attempt endless = late;
    // Never finished: the executor gives up after kBodyWaitSeconds and still delivers the 404,
    // with an empty body rather than a partial one.
    endless.pollsUntilBodyFinished = -1;
    ScriptedRestService endlessService({endless});
    RunJob(endlessService, nullptr);
    EXPECT_EQ(m_Listener.m_Failed, 0);
    EXPECT_EQ(m_Listener.m_Status, 404);
    EXPECT_EQ(m_Listener.m_Body, "");
    EXPECT_EQ(endlessService.m_ReadsWhileArriving, 0);
    EXPECT_DOUBLE_EQ(m_Listener.m_Time, 2 * CWS::WebRequestJobExecutor::kPollSeconds +
                                            CWS::WebRequestJobExecutor::kBodyWaitSeconds);
}

TEST_F(WebRequestJobExecutorTest, ANetworkFailureIsRetriedByTheDelaysThenByTheLastDelayAgain)
{
    // Finished without any header line and with an error that is no number.
    std::vector<ScriptedRestService::Attempt> attempts(5, Answer("", "Couldn't connect to server"));
    // Done on the first poll, so the start times show only the waits.
    for (auto& attempt : attempts)
        attempt.pollsUntilDone = 0;
    attempts.push_back(Answer("HTTP/1.1 200 OK\nA: b\n", nullptr, "ok"));
    attempts.back().pollsUntilDone = 0;
    const std::vector<uint32_t> delays = {1, 5};
    ScriptedRestService service(attempts);
    RunJob(service, &delays);
    EXPECT_EQ(m_Listener.m_Failed, 0);
    EXPECT_EQ(m_Listener.m_Status, 200);
    // Gaps are 1 + 0.25, then 5 + 0.25 four times: 1.25, 6.5, 11.75 and so on. Five retries from
    // two delays show that the list's length does not limit their number.
    const std::vector<double> expected = {0, 1.25, 6.5, 11.75, 17.0, 22.25};
    EXPECT_EQ(service.m_StartTimes, expected);
}

TEST_F(WebRequestJobExecutorTest, StoppingWhileAJobSleepsFailsItWithinOnePollAndCallsItsListenerOnce)
{
    const std::vector<uint32_t> delays = {10};
    ScriptedRestService service({Answer("", "Couldn't connect to server")});
    // The first attempt ends at 0.5 and the wait for its retry would last until 10.75, so at 3.0
    // the thread parks in the middle of that wait.
    m_Time.gate = 3.0;
    m_Executor.SetSleepFunction(&VirtualSleep);
    m_Executor.SetReachabilityFunction(&VirtualReachability);
    ASSERT_TRUE(m_Executor.Initialize(&service, &m_Scheduler));
    EXPECT_FALSE(m_Executor.Initialize(&service, &m_Scheduler));
    m_Job->m_Listener = &m_Listener;
    m_Job->m_RetryDelays = &delays;
    ASSERT_TRUE(m_Executor.Submit(m_Job.get()));
    {
        std::unique_lock<std::mutex> lock(m_Time.lock);
        ASSERT_TRUE(m_Time.changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_Time.atGate; }));
    }
    const double stoppedAt = m_Time.now.load();
    m_Executor.Shutdown();
    EXPECT_FALSE(m_Executor.Submit(m_Job.get()));
    {
        std::lock_guard<std::mutex> guard(m_Time.lock);
        m_Time.opened = true;
        m_Time.changed.notify_all();
    }
    ASSERT_TRUE(m_Listener.WaitForCall());
    ASSERT_TRUE(Drain(m_Scheduler, 1));
    EXPECT_EQ(m_Listener.m_Calls, 1);
    EXPECT_EQ(m_Listener.m_Failed, 1);
    // The sleep in progress has already been added to the clock, so at most one more poll of 0.25
    // may follow.
    EXPECT_LE(m_Listener.m_Time - stoppedAt, 0.25);
    // Still one start: the stop ended the wait without another attempt.
    EXPECT_EQ(service.m_StartTimes.size(), 1u);
}

TEST_F(WebRequestJobExecutorTest, AnUnreachableNetworkIsPolledByTheDelaysOnlyWhenThereAreDelays)
{
    // Without delays the attempt goes out at once.
    {
        // RunJob does not reset this, so the network is still away when the second block starts.
        m_Time.reachability.store(0);
        ScriptedRestService service({Answer("HTTP/1.1 200 OK\nA: b\n")});
        RunJob(service, nullptr);
        EXPECT_EQ(service.m_StartTimes, std::vector<double>{0});
        EXPECT_EQ(m_Time.checks, std::vector<double>{0});
    }
    // With delays 1, 2 and 3 the checks wait 2.25, 3.25 and then the last
    // delay again, 3.25 (the retry index moves on first), until the network
    // is back.
    struct Flip
    {
        static void Sleep(double seconds)
        {
            VirtualSleep(seconds);
            // 8.0 lies between the checks at 5.5 and 8.75, so the check at 8.75 is the first to
            // see the network back.
            if (g_Time->now.load() >= 8.0)
                g_Time->reachability.store(1);
        }
    };
    const std::vector<uint32_t> delays = {1, 2, 3};
    ScriptedRestService service({Answer("HTTP/1.1 200 OK\nA: b\n")});
    RunJob(service, &delays, &Flip::Sleep);
    const std::vector<double> checks = {0, 2.25, 5.5, 8.75};
    EXPECT_EQ(m_Time.checks, checks);
    // No attempt is started while the checks fail; the first goes out at the time of the check
    // that succeeds.
    EXPECT_EQ(service.m_StartTimes, std::vector<double>{8.75});
    EXPECT_EQ(m_Listener.m_Failed, 0);
}
} // namespace
