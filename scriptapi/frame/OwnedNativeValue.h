#pragma once
// The managed wrappers whose data is an engine value they own: its address
// is their first instance field `m_Ptr`; the constructor creates the value,
// the finalizer frees it.
#include "core/memory/MemoryManager.h"
#include "platform/runtime/MrtCorlib.h"
#include "scripting/ScriptingExceptions.h"

// Creates the wrapper's engine value; a null wrapper raises.
template<class Native, class Wrapper>
Native* CreateOwnedNativeValue(Wrapper* self)
{
    if (self == nullptr)
        RaiseNullExceptionObject(nullptr);
    Native* native = QuarnNew<Native>(kMemScriptingNativeRuntime);
    self->m_Ptr = native;
    return native;
}

// Frees the wrapper's engine value. The address is cleared first, so a second
// clean-up finds nothing to free.
template<class Native, class Wrapper>
void FreeOwnedNativeValue(Wrapper* self)
{
    if (self == nullptr || self->m_Ptr == nullptr)
        return;
    Native* native = static_cast<Native*>(self->m_Ptr);
    self->m_Ptr = nullptr;
    QuarnDelete(native, kMemScriptingNativeRuntime);
}

// Runs the wrapper's clean-up, then the base finalizer, which also runs when
// the clean-up raises.
template<class Cleanup>
void FinalizeAfterCleanup(mrt::Object* self, Cleanup cleanup)
{
    try
    {
        cleanup();
    }
    catch (...)
    {
        self->mrt::Object::Finalize();
        throw;
    }
    self->mrt::Object::Finalize();
}
