/*
 * Wraps an unnamed, process-private POSIX semaphore; m_Created gates the calls, so after a failed
 * sem_init waits return at once and signals are dropped.
 */
#include "core/threads/Semaphore.h"
#include <cerrno>
#include <ctime>

Semaphore::Semaphore() : m_Created(false)
{
    Create();
}

Semaphore::~Semaphore()
{
    Destroy();
}

void Semaphore::Create()
{
    Destroy();
    m_Created = sem_init(&m_Semaphore, 0, 0) == 0;
}

void Semaphore::Destroy()
{
    if (!m_Created)
        return;
    sem_destroy(&m_Semaphore);
    m_Created = false;
}

void Semaphore::WaitForSignal()
{
    if (!m_Created)
        return;
    // Retries when a signal handler interrupts the wait, which would otherwise look like a taken
    // signal.
    while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
    {
    }
}

bool Semaphore::WaitForSignal(int milliseconds)
{
    if (!m_Created)
        return true;
    timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    // Carries whole seconds over, as tv_nsec must stay below 1000000000: 700000000 ns plus 1500 ms
    // gives 2200000000, so 2 s and 200000000 ns.
    const long long nanoseconds = (long long)until.tv_nsec + (long long)(milliseconds > 0 ? milliseconds : 0) * 1000000LL;
    until.tv_sec += time_t(nanoseconds / 1000000000LL);
    until.tv_nsec = long(nanoseconds % 1000000000LL);
    for (;;)
    {
        if (sem_clockwait(&m_Semaphore, CLOCK_MONOTONIC, &until) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

void Semaphore::Signal()
{
    if (m_Created)
        sem_post(&m_Semaphore);
}

void Semaphore::Reset()
{
    Create();
}
