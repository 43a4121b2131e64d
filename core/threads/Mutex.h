#pragma once
#include <pthread.h>

// The lock operations on a bare handle: MutexCreate initialises it as a
// recursive mutex, MutexDestroy releases it.
void MutexCreate(pthread_mutex_t& handle);
void MutexDestroy(pthread_mutex_t& handle);
void MutexLock(pthread_mutex_t& handle);
void MutexUnlock(pthread_mutex_t& handle);

// A recursive lock: the thread that holds it may lock it again, and every lock
// needs its unlock. Needs no heap, so allocators can hold one from the very
// first allocation of the process.
class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    // True when the lock was taken without waiting (always true for the holder).
    bool TryLock();

    class AutoLock
    {
    public:
        explicit AutoLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
        ~AutoLock() { m_Mutex.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;
    private:
        Mutex& m_Mutex;
    };

private:
    pthread_mutex_t m_Handle;
};
