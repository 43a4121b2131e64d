#pragma once
// Implicit null checks for compiled managed code. Code compiled with
// -fnon-call-exceptions and -fno-delete-null-pointer-checks registers its text
// range; on a thread attached to the runtime, a read or write through a null
// reference there (a fault in the first 64 KiB of the address space) raises
// NullReferenceException at the faulting instruction, as a checked access
// would, and every other fault goes to the handler installed before.

namespace mrt
{
// Adds a range of managed code (at most eight ranges).
void RegisterManagedCode(const void* begin, const void* end);
// Puts the fault handler in front of the one installed now; Init calls it.
// A handler installed later (a crash reporter) takes the faults first until
// this is called again. False where the runtime cannot raise at a fault.
bool InstallNullGuard();
// Managed code is registered and the fault handler is the current one.
bool NullGuardActive();
} // namespace mrt
