// Implicit null checks for compiled managed code.
//
// The game's code holds managed references as plain pointers. It is compiled
// with -fnon-call-exceptions (every memory access may throw, so the unwind
// tables cover the faulting instruction and its cleanups) and
// -fno-delete-null-pointer-checks (no access through a pointer known to be
// null is turned into a trap or dropped), and registers its text range here.
// A read or write through a null reference faults in the null guard region,
// the first pages that no mapping may use. The SIGSEGV/SIGBUS handler below
// takes such a fault only when
//   - the kernel reports a missing or forbidden mapping (not a general
//     protection fault, which x86 reports with address 0 for any
//     non-canonical pointer),
//   - the address lies in the guard region,
//   - the faulting instruction lies in registered managed code, and
//   - the thread is attached to the runtime;
// it then makes the thread resume in RaiseNullReferenceAtFault, as if the
// faulting instruction had called it, and returns. The raise runs outside the
// signal handler, on the thread's own stack, with the signal mask restored by
// the kernel, and unwinds through the faulting function's cleanups to the
// invocation that called the behaviour. Every other fault goes to the handler
// that was installed before (the crash reporter's, a sanitizer's, the default
// action) unchanged.
//
// Debuggers stop at the fault first; "handle SIGSEGV nostop noprint pass" in
// gdb lets the runtime take it.
#include "platform/runtime/MrtNullGuard.h"
#include "platform/runtime/MrtInternal.h"
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ucontext.h>

namespace mrt
{
namespace
{
// The kernel's default mmap_min_addr: no mapping may lie below it, so a
// reference read at a field offset below it is a null reference read.
constexpr uintptr_t kNullGuardSize = 64 * 1024;
constexpr int kMaxCodeRanges = 8;

struct CodeRange
{
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
};

CodeRange g_Ranges[kMaxCodeRanges];
std::atomic<int> g_RangeCount{0};

const int kGuardedSignals[] = {SIGSEGV, SIGBUS};
constexpr int kGuardedSignalCount = 2;
struct sigaction g_Previous[kGuardedSignalCount];
std::mutex g_InstallLock;

bool InManagedCode(uintptr_t pc)
{
    const int count = g_RangeCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (pc >= g_Ranges[i].begin.load(std::memory_order_relaxed) && pc < g_Ranges[i].end.load(std::memory_order_relaxed))
            return true;
    return false;
}

bool IsNullGuardFault(int signo, const siginfo_t* info)
{
    if (info == nullptr)
        return false;
    const bool mappingFault = signo == SIGSEGV ? (info->si_code == SEGV_MAPERR || info->si_code == SEGV_ACCERR)
                                               : (info->si_code == BUS_ADRERR);
    return mappingFault && reinterpret_cast<uintptr_t>(info->si_addr) < kNullGuardSize;
}

void PassOn(int signo, siginfo_t* info, void* context)
{
    int index = signo == SIGSEGV ? 0 : 1;
    const struct sigaction& previous = g_Previous[index];
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr)
    {
        previous.sa_sigaction(signo, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr)
    {
        previous.sa_handler(signo);
        return;
    }
    // The default action: the faulting instruction runs again once this
    // handler returns, and the process dies of the signal as it would have.
    struct sigaction fallback;
    std::memset(&fallback, 0, sizeof(fallback));
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signo, &fallback, nullptr);
}
} // namespace
} // namespace mrt

// The faulting instruction's stand-in caller. The handler leaves the thread's
// stack pointer 16-aligned below the red zone of the faulting frame, with two
// words there: the faulting instruction's address plus one (a return address
// whose preceding byte is that instruction, which is what the unwinder looks
// up) and the stack pointer the fault left. The frame description says so:
// the caller's frame address is the saved stack pointer, its return address
// the first word; every other register is the faulting frame's own.
extern "C" [[noreturn]] void QuarnRaiseNullReferenceAtFault();
extern "C" void QuarnNullReferenceFaultTrampoline();
#if defined(__x86_64__)
asm(R"(
    .text
    .p2align 4
    .globl QuarnNullReferenceFaultTrampoline
    .hidden QuarnNullReferenceFaultTrampoline
    .type QuarnNullReferenceFaultTrampoline, @function
QuarnNullReferenceFaultTrampoline:
    .cfi_startproc
    .cfi_escape 0x0f, 0x03, 0x77, 0x08, 0x06
    .cfi_escape 0x10, 0x10, 0x02, 0x77, 0x00
    call QuarnRaiseNullReferenceAtFault@PLT
    ud2
    .cfi_endproc
    .size QuarnNullReferenceFaultTrampoline, .-QuarnNullReferenceFaultTrampoline
)");
#endif

extern "C" [[noreturn]] void QuarnRaiseNullReferenceAtFault() { mrt::RaiseNullReference(); }

namespace mrt
{
namespace
{
void HandleFault(int signo, siginfo_t* info, void* context)
{
#if defined(__x86_64__)
    auto* uc = static_cast<ucontext_t*>(context);
    const auto pc = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    if (IsNullGuardFault(signo, info) && InManagedCode(pc) && detail::IsAttached())
    {
        const auto sp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
        // Below the 128-byte red zone, where the raise may call freely.
        const uintptr_t frame = (sp - 128 - 16) & ~uintptr_t(15);
        reinterpret_cast<uintptr_t*>(frame)[0] = pc + 1;
        reinterpret_cast<uintptr_t*>(frame)[1] = sp;
        uc->uc_mcontext.gregs[REG_RSP] = static_cast<greg_t>(frame);
        uc->uc_mcontext.gregs[REG_RIP] = reinterpret_cast<greg_t>(&QuarnNullReferenceFaultTrampoline);
        return;
    }
#endif
    PassOn(signo, info, context);
}

bool HandlerIsOnTop()
{
    for (int signo : kGuardedSignals)
    {
        struct sigaction current;
        if (sigaction(signo, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) == 0 ||
            current.sa_sigaction != &HandleFault)
            return false;
    }
    return true;
}
} // namespace

void RegisterManagedCode(const void* begin, const void* end)
{
    if (begin == nullptr || end <= begin)
        return;
    std::lock_guard<std::mutex> guard(g_InstallLock);
    const int count = g_RangeCount.load(std::memory_order_relaxed);
    if (count == kMaxCodeRanges)
        return;
    g_Ranges[count].begin.store(reinterpret_cast<uintptr_t>(begin), std::memory_order_relaxed);
    g_Ranges[count].end.store(reinterpret_cast<uintptr_t>(end), std::memory_order_relaxed);
    g_RangeCount.store(count + 1, std::memory_order_release);
}

bool InstallNullGuard()
{
#if !defined(__x86_64__)
    return false;
#else
    std::lock_guard<std::mutex> guard(g_InstallLock);
    if (HandlerIsOnTop())
        return true;
    // In front of whatever is installed now: the handler this one passes
    // other faults to. A handler installed later (a crash reporter) takes
    // every fault first, and passes none on, until this is called again.
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_sigaction = &HandleFault;
    // The crash reporter's alternate stack, when there is one, lets a stack
    // overflow still reach it through this handler.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kGuardedSignalCount; ++i)
    {
        // The handler to pass other faults to is known before this one can
        // be called.
        struct sigaction previous;
        if (sigaction(kGuardedSignals[i], nullptr, &previous) != 0)
            return false;
        if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction == &HandleFault)
            continue;
        g_Previous[i] = previous;
        if (sigaction(kGuardedSignals[i], &action, nullptr) != 0)
            return false;
    }
    return true;
#endif
}

bool NullGuardActive() { return g_RangeCount.load(std::memory_order_acquire) > 0 && HandlerIsOnTop(); }
} // namespace mrt
