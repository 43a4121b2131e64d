#pragma once
// Coroutines of compiled code: C++20 coroutines whose frames live in the
// collected heap, behind the runtime's enumerator class (IEnumerator:
// MoveNext, Current, Reset; IDisposable: Dispose).
//
//   mrt::Coroutine Blink(Thing* self, int32_t times)
//   {
//       for (int32_t i = 0; i < times; ++i)
//           co_yield nullptr;
//   }
//   mrt::Enumerator* e = Blink(thing, 3);
//
// The frame is scanned by the collector like any object, so everything a
// coroutine keeps across a suspension stays alive while its enumerator does.
// When an unfinished enumerator is collected its frame goes with it without
// running destructors: keep managed references and trivially destructible
// values in coroutine frames.
#include "platform/runtime/MrtRegistry.h"
#include <coroutine>
#include <exception>

namespace mrt
{
struct Enumerator : Object
{
    void* frame;     // +16 coroutine frame (collected heap), null once finished
    Object* current; // +24

    bool MoveNext();
    Object* get_Current();
    void Reset();
    void Dispose();
};

void* AllocateCoroutineFrame(size_t size);
void FreeCoroutineFrame(void* frame) noexcept;
Enumerator* NewEnumerator(void* frame);

class Coroutine
{
public:
    struct promise_type
    {
        Object* current = nullptr;
        std::exception_ptr error;

        static void* operator new(size_t size) { return AllocateCoroutineFrame(size); }
        static void operator delete(void* frame) noexcept { FreeCoroutineFrame(frame); }

        Coroutine get_return_object()
        {
            return Coroutine(NewEnumerator(std::coroutine_handle<promise_type>::from_promise(*this).address()));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(Object* value) noexcept
        {
            current = value;
            return {};
        }
        void return_void() noexcept { current = nullptr; }
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };

    explicit Coroutine(Enumerator* enumerator) : m_Enumerator(enumerator) {}
    operator Enumerator*() const { return m_Enumerator; }
    Enumerator* Get() const { return m_Enumerator; }

private:
    Enumerator* m_Enumerator;
};

} // namespace mrt
