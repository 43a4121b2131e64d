#pragma once
// A real write error on demand, without a full disk: while one of these
// lives, a write that would make any file of the process larger than the
// limit fails with EFBIG (the signal the kernel would send is ignored), as a
// disk that fills up fails a write with ENOSPC. The limits and the signal's
// handling are put back as they were at the end.
#include <csignal>
#include <sys/resource.h>

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_Set = getrlimit(RLIMIT_FSIZE, &m_Before) == 0;
        m_Handler = std::signal(SIGXFSZ, SIG_IGN);
        if (m_Set)
        {
            struct rlimit limit = m_Before;
            limit.rlim_cur = bytes;
            m_Set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
    }
    ~FileSizeLimit()
    {
        if (m_Set)
            setrlimit(RLIMIT_FSIZE, &m_Before);
        std::signal(SIGXFSZ, m_Handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    // False when the limit could not be set (the test cannot run).
    bool IsSet() const { return m_Set; }

private:
    struct rlimit m_Before = {};
    void (*m_Handler)(int) = SIG_DFL;
    bool m_Set = false;
};
