#pragma once
#include <atomic>
#include <cstdint>

class Object;

// The reference-counted base of every asynchronous operation handed to
// scripts (scene loads, unused-asset unloads, cached bundle loads). The
// creator holds the first reference; each holder (a queue, a waiting
// coroutine, a managed wrapper) releases its own.
class AsyncOperation
{
public:
    typedef void CompletionFunction(Object* behaviour, void* userData);
    typedef void CleanupFunction(void* userData);

    AsyncOperation() {}
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    // At 0 the operation deletes itself.
    void Release();
    int GetRefCount() const { return m_RefCount.load(); }

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int priority) { (void)priority; }
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool allow) { (void)allow; }

    // The behaviour is kept as its instance ID (0 for none).
    void SetCompletionCallback(CompletionFunction* function, Object* behaviour, void* userData, CleanupFunction* cleanup);
    // Calls the completion function with the behaviour when it still exists,
    // then the clean-up function; clears the callback. Main thread.
    void RunCompletionCallback();
    // Calls only the clean-up function and clears the callback.
    void CancelCompletionCallback();
    bool HasCompletionCallback() const { return m_CompletionFunction != nullptr; }
    // Forgets a pending callback whose user data is the given one without
    // calling anything: the holder gives up the reference the callback held
    // itself. False when no such callback is pending.
    bool ForgetCompletionCallback(void* userData);

protected:
    virtual ~AsyncOperation() {}

private:
    std::atomic<int32_t> m_RefCount{1};
    CompletionFunction* m_CompletionFunction = nullptr;
    CleanupFunction* m_CleanupFunction = nullptr;
    void* m_UserData = nullptr;
    int32_t m_BehaviourInstanceID = 0;
};
