// Attachment of platform threads through the four-entry table.
#include "ScriptingTestSupport.h"
#include "core/log/LogOutput.h"
#include "scripting/ScriptingThreadAttach.h"
#include "tests/support/FreshProcess.h"
#include <condition_variable>
#include <functional>
#include <mutex>

using namespace stt;

namespace
{
using ThreadAttach = ScriptingTest;

// A thread that runs steps handed to it, one at a time, and stays alive
// between them.
class Worker
{
public:
    Worker() : m_Thread([this] { Loop(); }) {}
    ~Worker()
    {
        // The flag is set by a step, so the worker thread itself writes it and then reads it in
        // the loop condition. Run returns once the step is done, and join waits for the loop to
        // end.
        Run([this] { m_Quit = true; });
        m_Thread.join();
    }
    // Blocks until the worker has finished the step, which is why steps may capture the caller's
    // locals by reference. A non-empty m_Step means work is pending; Loop empties it when done. An
    // empty function would return at once with nothing run.
    void Run(std::function<void()> step)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Step = std::move(step);
        m_Ready.notify_all();
        m_Ready.wait(lock, [this] { return !m_Step; });
    }

private:
    void Loop()
    {
        while (!m_Quit)
        {
            std::unique_lock<std::mutex> lock(m_Lock);
            m_Ready.wait(lock, [this] { return static_cast<bool>(m_Step); });
            // Runs with m_Lock held, so a step must not call Run on its own worker: that would
            // lock the same non-recursive mutex twice.
            m_Step();
            m_Step = nullptr;
            // One condition variable serves both directions. The predicates keep them apart: Loop
            // waits for a step to appear, Run for it to vanish.
            m_Ready.notify_all();
        }
    }
    std::mutex m_Lock;
    std::condition_variable m_Ready;
    std::function<void()> m_Step;
    bool m_Quit = false;
    // Declared last so that the lock, the condition variable, the step and the flag exist before
    // the thread starts to use them.
    std::thread m_Thread;
};
} // namespace

TEST_F(ThreadAttach, ReferenceCountedEntriesAndAFullTable)
{
    // The counts below hold only if no earlier test has taken a table entry or used up the single
    // error report.
    QUARN_EXPECT_IN_A_FRESH_PROCESS({
        Worker workers[5];
        uintptr_t tokens[5] = {};
        for (int i = 0; i < 4; ++i)
            workers[i].Run([&, i] { tokens[i] = AttachCurrentThreadToScripting(ScriptingDomainGet()); });
        for (int i = 0; i < 4; ++i)
            EXPECT_NE(tokens[i], 0u);
        workers[4].Run([&] {
            // The other four workers hold the whole table, so this thread gets token 0, stays
            // unattached and has nothing to detach.
            tokens[4] = AttachCurrentThreadToScripting(ScriptingDomainGet());
            EXPECT_EQ(ScriptingThreadCurrent(), nullptr);
            EXPECT_FALSE(DetachCurrentThreadFromScripting());
        });
        EXPECT_EQ(tokens[4], 0u);

        // The fifth thread's scope says it is not attached; the failure is reported once.
        g_Log.clear();
        for (int round = 0; round < 2; ++round)
            workers[4].Run([] {
                ScopedThreadAttach scope(ScriptingDomainGet());
                EXPECT_FALSE(scope.IsAttached());
                EXPECT_EQ(ScriptingThreadCurrent(), nullptr);
            });
        ASSERT_EQ(g_Log.size(), 1u);
        EXPECT_EQ(g_Log[0].type, LogType_Error);

        // Attached twice, detached once: still attached; the second detach frees the entry.
        workers[0].Run([] {
            // This worker's count goes from 1 to 2, back to 1 and then to 0. The extra attach
            // succeeds although the table is full, because it reuses the thread's own entry. The
            // last detach returns false, as no entry is left.
            ScriptingThreadPtr before = ScriptingThreadCurrent();
            ASSERT_NE(before, nullptr);
            EXPECT_NE(AttachCurrentThreadToScripting(ScriptingDomainGet()), 0u);
            EXPECT_TRUE(DetachCurrentThreadFromScripting());
            EXPECT_EQ(ScriptingThreadCurrent(), before);
            EXPECT_TRUE(DetachCurrentThreadFromScripting());
            EXPECT_EQ(ScriptingThreadCurrent(), nullptr);
            EXPECT_FALSE(DetachCurrentThreadFromScripting());
        });
        workers[4].Run([] {
            // The entry that worker 0 gave up now goes to the fifth thread. The scope gives it
            // back at its end, which the next step checks.
            ScopedThreadAttach scope(ScriptingDomainGet());
            EXPECT_TRUE(scope.IsAttached());
            EXPECT_NE(ScriptingThreadCurrent(), nullptr);
            EXPECT_NE(ScriptingStringNew("managed work"), nullptr);
        });
        workers[4].Run([] { EXPECT_EQ(ScriptingThreadCurrent(), nullptr); });
        for (int i = 1; i < 4; ++i)
            workers[i].Run([] { EXPECT_TRUE(DetachCurrentThreadFromScripting()); });
    });
}

TEST_F(ThreadAttach, ScopeOnTheMainThreadChangesNothing)
{
    ScriptingThreadPtr main = ScriptingThreadCurrent();
    ASSERT_NE(main, nullptr);
    {
        // The scope reports the thread as attached because it already is. Its destructor must
        // leave that attachment alone, as the same thread goes on using the runtime.
        ScopedThreadAttach scope(ScriptingDomainGet());
        EXPECT_TRUE(scope.IsAttached());
    }
    EXPECT_EQ(ScriptingThreadCurrent(), main);
    EXPECT_FALSE(DetachCurrentThreadFromScripting()); // no entry for the main thread
}
