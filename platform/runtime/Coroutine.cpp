// The runtime's enumerator over a C++20 coroutine frame in the collected heap.
#include "platform/runtime/MrtCoroutine.h"
#include "platform/runtime/MrtInternal.h"
#include <gc/gc.h>

namespace mrt
{
namespace
{
using Handle = std::coroutine_handle<Coroutine::promise_type>;
}

void CoroutineLinkAnchor() {}

// Pairs with FreeCoroutineFrame. The null check turns a failed allocation into a managed
// OutOfMemoryException, so a null frame is not returned.
void* AllocateCoroutineFrame(size_t size)
{
    // Scanned like any object: what the frame keeps across a suspension stays
    // alive as long as the frame does.
    void* frame = GC_MALLOC(size);
    if (frame == nullptr)
        RaiseFromName(GetCorlib(), "System", "OutOfMemoryException", "Out of memory.");
    return frame;
}

void FreeCoroutineFrame(void* frame) noexcept { GC_FREE(frame); }

// Hands ownership of the suspended frame to the new enumerator. If none can be made, nothing else
// owns the frame, so it is destroyed before raising.
Enumerator* NewEnumerator(void* frame)
{
    Enumerator* e = static_cast<Enumerator*>(ObjectNew(GetClass<Enumerator>()));
    if (e == nullptr)
    {
        Handle::from_address(frame).destroy();
        RaiseFromName(GetCorlib(), "System", "InvalidOperationException",
                      "The calling thread is not attached to the managed runtime.");
    }
    e->frame = frame;
    return e;
}

// Runs the coroutine to its next suspension and publishes the yielded value. After the end, a
// failure or Dispose, frame is null and further calls return false.
bool Enumerator::MoveNext()
{
    if (frame == nullptr)
        return false;
    Handle h = Handle::from_address(frame);
    h.resume();
    // The error is moved to a local because destroying the frame also destroys the promise that
    // holds it.
    std::exception_ptr error = h.promise().error;
    h.promise().error = nullptr;
    if (h.done() || error)
    {
        // Both fields are cleared before destroy, so a destructor in the frame that calls back
        // into this object finds it finished and cannot destroy the frame twice.
        current = nullptr;
        frame = nullptr;
        h.destroy();
        if (error)
            std::rethrow_exception(error);
        return false;
    }
    current = h.promise().current;
    return true;
}

Object* Enumerator::get_Current() { return current; }

void Enumerator::Reset()
{
    RaiseFromName(GetCorlib(), "System", "NotSupportedException", "Specified method is not supported.");
}

// Safe to repeat: the second call finds frame null. Destroying a suspended frame runs the
// destructors of its live locals.
void Enumerator::Dispose()
{
    if (frame == nullptr)
        return;
    Handle h = Handle::from_address(frame);
    frame = nullptr;
    current = nullptr;
    h.destroy();
}

MRT_CLASS(Enumerator, Object, kCorlibImage, "Mrt.Runtime", "CoroutineEnumerator")
{
    c.TypeFlags(kTypeAttrPublic | kTypeAttrSealed).ConservativeFrame();
    c.Implements<corlib::IEnumerator>().Implements<corlib::IDisposable>();
    c.Field("frame", &Enumerator::frame, kFieldPrivate);
    c.Field("current", &Enumerator::current, kFieldPrivate);
    c.Method<&Enumerator::MoveNext>("MoveNext", kMethodPublic | kMethodVirtual | kMethodFinal);
    c.Method<&Enumerator::get_Current>("get_Current", kMethodPublic | kMethodVirtual | kMethodFinal | kMethodSpecialName);
    c.Method<&Enumerator::Reset>("Reset", kMethodPublic | kMethodVirtual | kMethodFinal);
    c.Method<&Enumerator::Dispose>("Dispose", kMethodPublic | kMethodVirtual | kMethodFinal);
}
} // namespace mrt
