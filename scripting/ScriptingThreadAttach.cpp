#include "scripting/ScriptingThreadAttach.h"
#include "core/log/LogOutput.h"
#include "core/threads/Mutex.h"
#include "core/threads/ThreadID.h"
#include "scripting/ScriptingRuntime.h"
#include <atomic>

namespace
{
struct AttachEntry
{
    uintptr_t threadID; // 0: free
    ScriptingThreadPtr thread;
    int32_t count;
};

Mutex s_AttachLock;
AttachEntry s_Entries[kScriptingThreadAttachEntries];
std::atomic<bool> s_ReportedFull{false};

uintptr_t CurrentToken() { return static_cast<uintptr_t>(GetCurrentThreadID()); }
} // namespace

uintptr_t AttachCurrentThreadToScripting(ScriptingDomainPtr domain)
{
    const uintptr_t self = CurrentToken();
    Mutex::AutoLock lock(s_AttachLock);
    for (AttachEntry& e : s_Entries)
        if (e.threadID == self)
        {
            ++e.count;
            return self;
        }
    for (AttachEntry& e : s_Entries)
        if (e.threadID == 0)
        {
            ScriptingThreadPtr thread = ScriptingThreadAttach(domain);
            if (thread == nullptr)
                return 0;
            e.threadID = self;
            e.thread = thread;
            e.count = 1;
            return self;
        }
    return 0;
}

bool DetachCurrentThreadFromScripting()
{
    const uintptr_t self = CurrentToken();
    Mutex::AutoLock lock(s_AttachLock);
    for (AttachEntry& e : s_Entries)
        if (e.threadID == self)
        {
            if (--e.count == 0)
            {
                ScriptingThreadDetach(e.thread);
                e = AttachEntry();
            }
            return true;
        }
    return false;
}

ScopedThreadAttach::ScopedThreadAttach(ScriptingDomainPtr domain) : m_Token(0), m_Attached(true)
{
    if (CurrentThreadIsMainThread())
    {
        // The main thread is attached when the runtime starts.
        m_Attached = ScriptingThreadCurrent() != nullptr;
        return;
    }
    m_Token = AttachCurrentThreadToScripting(domain);
    m_Attached = m_Token != 0;
    if (!m_Attached && !s_ReportedFull.exchange(true))
        ReportError(LogModeError, __LINE__,
                    "A thread could not be attached to the scripting runtime (all %d attach entries are in use); "
                    "its script callbacks are skipped.",
                    static_cast<int>(kScriptingThreadAttachEntries));
}

ScopedThreadAttach::~ScopedThreadAttach()
{
    if (m_Token != 0)
        DetachCurrentThreadFromScripting();
}
