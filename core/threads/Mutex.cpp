/*
 * Wraps a recursive pthread mutex: the free functions work on a bare handle, and the Mutex methods
 * apply them to their own member.
 */
#include "core/threads/Mutex.h"

void MutexCreate(pthread_mutex_t& handle)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&handle, &attr);
    // The attributes are only read while the mutex is initialised, so they can be released at
    // once.
    pthread_mutexattr_destroy(&attr);
}

void MutexDestroy(pthread_mutex_t& handle)
{
    pthread_mutex_destroy(&handle);
}

void MutexLock(pthread_mutex_t& handle)
{
    pthread_mutex_lock(&handle);
}

void MutexUnlock(pthread_mutex_t& handle)
{
    pthread_mutex_unlock(&handle);
}

Mutex::Mutex() { MutexCreate(m_Handle); }
Mutex::~Mutex() { MutexDestroy(m_Handle); }
void Mutex::Lock() { MutexLock(m_Handle); }
void Mutex::Unlock() { MutexUnlock(m_Handle); }
bool Mutex::TryLock() { return pthread_mutex_trylock(&m_Handle) == 0; }
