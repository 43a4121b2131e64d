#pragma once
// Attachment of platform threads to the managed runtime for the duration of a
// callback: a reference-counted table of four entries.
#include "scripting/ScriptingTypes.h"
#include <cstdint>

enum { kScriptingThreadAttachEntries = 4 };

// A non-zero token (the thread's ID), or 0 when all four entries belong to
// other threads (or the runtime refused the thread): the thread is then not
// attached and must not run managed code.
uintptr_t AttachCurrentThreadToScripting(ScriptingDomainPtr domain);
// True when the calling thread had an entry.
bool DetachCurrentThreadFromScripting();

// Attaches a thread other than the main thread for the scope. Callers run
// managed code only when IsAttached() is true; a failed attach is reported
// once per process.
class ScopedThreadAttach
{
public:
    explicit ScopedThreadAttach(ScriptingDomainPtr domain);
    ~ScopedThreadAttach();
    ScopedThreadAttach(const ScopedThreadAttach&) = delete;
    ScopedThreadAttach& operator=(const ScopedThreadAttach&) = delete;

    bool IsAttached() const { return m_Attached; }

private:
    uintptr_t m_Token;
    bool m_Attached;
};
