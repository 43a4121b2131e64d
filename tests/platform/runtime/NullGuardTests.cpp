// The runtime's implicit null checks take only a fault of registered managed
// code in the null guard region, on an attached thread: every other fault
// still ends the process by its signal, through the handler installed before.
#include "RuntimeTestSupport.h"
#include "platform/runtime/MrtNullGuard.h"
#include <csignal>
#include <cstdint>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

extern "C" char __executable_start[];
extern "C" char etext[];

namespace
{
__attribute__((noinline)) int ReadAt(uintptr_t address)
{
    return *reinterpret_cast<volatile int*>(address);
}

// How a fault the guard does not take ends the process: by its signal, or,
// in a sanitizer build, through the sanitizer's handler, which reports the
// fault and exits.
bool EndedByTheFault(int status)
{
#if defined(QUARN_SANITIZER_BUILD)
    if (WIFEXITED(status))
        return WEXITSTATUS(status) != 0;
#endif
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV;
}

class NullGuardTest : public rtt::RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ASSERT_TRUE(mrt::InstallNullGuard());
    }
};

TEST_F(NullGuardTest, FaultsItDoesNotTakeEndTheProcessByTheirSignal)
{
    struct Case
    {
        const char* name;
        bool registered; // this program's code registered as managed code
        uintptr_t address;
    };
    const Case cases[] = {
        {"a null read in code that is not managed", false, 0x10},
        {"a read past the null guard in managed code", true, uintptr_t(1) << 20},
        {"a read at an unmapped high address in managed code", true, uintptr_t(0x7ff0) << 32},
        {"a read at a non-canonical address in managed code", true, uintptr_t(0xdead) << 48},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                if (c.registered)
                    mrt::RegisterManagedCode(__executable_start, etext);
                ReadAt(c.address);
            },
            EndedByTheFault, "");
    }
}

// A thread that is not attached to the runtime cannot raise a managed
// exception: its null read in managed code ends the process too.
TEST_F(NullGuardTest, ANullReadOnAThreadThatIsNotAttachedEndsTheProcess)
{
    EXPECT_EXIT(
        {
            mrt::RegisterManagedCode(__executable_start, etext);
            std::thread([] { ReadAt(0x10); }).join();
        },
        EndedByTheFault, "");
}
} // namespace
