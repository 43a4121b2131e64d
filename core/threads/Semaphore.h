#pragma once
#include <semaphore.h>

// A counting semaphore: a signal given before the wait is not lost (except
// across Reset). Created with count 0.
class Semaphore
{
public:
    Semaphore();
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Creates the semaphore with count 0 (an existing one is released first).
    void Create();
    // Releases the semaphore; signals and waits do nothing until Create.
    void Destroy();
    // Waits without time-out for one signal.
    void WaitForSignal();
    // Waits at most the given milliseconds for one signal; true when one was
    // taken (or the semaphore is not created), false on the time-out.
    bool WaitForSignal(int milliseconds);
    void Signal();
    // Releases and recreates the semaphore: pending signals are dropped.
    void Reset();

private:
    sem_t m_Semaphore;
    bool m_Created;
};
