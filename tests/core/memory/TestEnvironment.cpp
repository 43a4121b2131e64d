#include "core/memory/MemoryManager.h"
#include <gtest/gtest.h>

// Allocations that must fail (absurd sizes) answer null under the sanitizers
// instead of stopping the process.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace
{
// The process-wide manager is set up once on the main thread, as runtime
// start-up does; everything before (static initialisers) runs on the fallback.
class MemoryManagerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { GetMemoryManager().ThreadInitialize(0); }
};

::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new MemoryManagerEnvironment);
}
