/*
 * Checks a registry that runs initialise and clean-up callbacks by order number, and lazily built
 * objects that hook into such a registry. The callbacks append a letter and a name to g_Trace, so
 * the sequence of a whole run compares as one string. Callbacks receive only a name, so the
 * re-entrant ones reach the registry through g_Registry. SetUp points that at a new registry and
 * empties the trace before each test.
 */
#include "core/utility/InitializeAndCleanup.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{
// Text from earlier calls stays here until cleared, so a test clears it before a phase whose trace
// is compared alone.
std::string g_Trace;
InitializeAndCleanupRegistry* g_Registry = nullptr;

// userData is a one-character name; the trace records "I<name>" and "C<name>".
void Init(void* name) { g_Trace += 'I'; g_Trace += *static_cast<const char*>(name); }
void Cleanup(void* name) { g_Trace += 'C'; g_Trace += *static_cast<const char*>(name); }

// Order -5 sorts ahead of the entry now running, which shows what happens to an entry added behind
// the walk.
void InitRegistersAnother(void* name)
{
    Init(name);
    g_Registry->Register(&Init, &Cleanup, -5, (void*)"n");
}

// Registers m before the nested call, so that call starts while m is still waiting to run.
void InitRunsRegistryAgain(void* name)
{
    Init(name);
    g_Registry->Register(&Init, &Cleanup, 0, (void*)"m");
    g_Registry->ExecuteInitialize();
}

// Records its own name first, so it stands in the trace before anything the nested call could add.
void CleanupRunsCleanupAgain(void* name)
{
    Cleanup(name);
    g_Registry->ExecuteCleanup();
}

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Registry = std::make_unique<InitializeAndCleanupRegistry>();
        g_Registry = m_Registry.get();
        g_Trace.clear();
    }
    std::unique_ptr<InitializeAndCleanupRegistry> m_Registry;
};
}

TEST_F(RegistryTest, InitialiseSortedByOrderCleanupInReverse)
{
    m_Registry->Register(&Init, &Cleanup, 0, (void*)"a");
    m_Registry->Register(&Init, &Cleanup, 1, (void*)"b");
    m_Registry->Register(&Init, &Cleanup, -1, (void*)"c");
    m_Registry->Register(nullptr, &Cleanup, 0, (void*)"d"); // clean-up only
    m_Registry->Register(&Init, nullptr, 2, (void*)"e");   // initialise only
    m_Registry->ExecuteInitialize();
    // Sorted, the entries are c(-1), a(0), d(0), b(1), e(2). Equal orders keep the order of
    // registration, and d has no function to run here.
    EXPECT_EQ(g_Trace, "IcIaIbIe");

    g_Trace.clear();
    m_Registry->ExecuteCleanup();
    // The same sorted list walked backwards: e has no clean-up, b leads, and d comes before a
    // because it was registered later.
    EXPECT_EQ(g_Trace, "CbCdCaCc");
}

TEST_F(RegistryTest, LaterCallsRunOnlyNewEntries)
{
    m_Registry->Register(&Init, &Cleanup, 0, (void*)"a");
    m_Registry->ExecuteInitialize();
    m_Registry->ExecuteInitialize();
    EXPECT_EQ(g_Trace, "Ia");

    m_Registry->Register(&Init, &Cleanup, -3, (void*)"b");
    m_Registry->ExecuteInitialize();
    // Order -3 sorts b ahead of a, but a has already run and is not repeated, so only Ib is added.
    EXPECT_EQ(g_Trace, "IaIb");

    // An entry whose initialise function never ran still gets its clean-up.
    m_Registry->Register(&Init, &Cleanup, 0, (void*)"z");
    g_Trace.clear();
    m_Registry->ExecuteCleanup();
    // Clean-up walks the sorted list b(-3), a(0), z(0) backwards. It does not reverse the order in
    // which the functions ran, which would put b before a.
    EXPECT_EQ(g_Trace, "CzCaCb");
}

TEST_F(RegistryTest, ReentrantRegistrationAndExecution)
{
    // Registered from an initialise function: runs in the same walk.
    m_Registry->Register(&InitRegistersAnother, &Cleanup, 0, (void*)"a");
    m_Registry->Register(&Init, &Cleanup, 1, (void*)"b");
    m_Registry->ExecuteInitialize();
    // n has the lowest order but was added once a had started, so it runs after b instead of being
    // missed.
    EXPECT_EQ(g_Trace, "IaIbIn");

    // ExecuteInitialize from inside an initialise function: every entry
    // still runs exactly once.
    g_Trace.clear();
    m_Registry->Register(&InitRunsRegistryAgain, &Cleanup, 0, (void*)"r");
    m_Registry->Register(&Init, &Cleanup, 0, (void*)"s");
    m_Registry->ExecuteInitialize();
    EXPECT_EQ(g_Trace, "IrIsIm");
    // The entries are a, b, n, r, s and m: one that has run still counts.
    EXPECT_EQ(m_Registry->GetCount(), 6);

    // ExecuteCleanup from inside a clean-up function does not run the list twice.
    auto second = std::make_unique<InitializeAndCleanupRegistry>();
    // CleanupRunsCleanupAgain calls through g_Registry, so without this line its nested call would
    // go to the fixture's registry.
    g_Registry = second.get();
    second->Register(nullptr, &Cleanup, 0, (void*)"x");
    second->Register(nullptr, &CleanupRunsCleanupAgain, 0, (void*)"y");
    g_Trace.clear();
    second->ExecuteCleanup();
    EXPECT_EQ(g_Trace, "CyCx");
}

TEST_F(RegistryTest, OverflowStopsTheProcess)
{
    for (int i = 0; i < InitializeAndCleanupRegistry::kMaxEntries; ++i)
        m_Registry->Register(&Init, &Cleanup, 0, (void*)"a");
    EXPECT_EQ(m_Registry->GetCount(), 350);
    // A death test runs its statement in a child process, so the 351st registration ends the child
    // and not the test run.
    EXPECT_DEATH(m_Registry->Register(&Init, &Cleanup, 0, (void*)"a"), "");
}

namespace
{
struct Tracked
{
    static int constructed;
    static int destroyed;
    int value = 7;
    Tracked() { ++constructed; }
    ~Tracked() { ++destroyed; }
};
int Tracked::constructed = 0;
int Tracked::destroyed = 0;
}

TEST_F(RegistryTest, LazyStaticObjectModes)
{
    // The counters are static and outlive a test, so they start from zero here.
    Tracked::constructed = Tracked::destroyed = 0;
    std::string longName(40, 'x');
    LazyStaticObject<Tracked> atStatic(kMemUtility, longName.c_str(), nullptr, kLazyCreateAtStaticInitialization, 0, 16, *m_Registry);
    LazyStaticObject<Tracked> atInit(kMemUtility, "Area", "Object", kLazyCreateAtInitialize, 0, 64, *m_Registry);
    LazyStaticObject<Tracked> onUse(kMemUtility, "Area", "Unused", kLazyCreateOnFirstUse, 1, 16, *m_Registry);
    LazyStaticObject<Tracked> onUseCreated(kMemUtility, "Area", "Used", kLazyCreateOnFirstUse, -1, 16, *m_Registry);

    // The 40-character area name is kept as its first 31 characters, and a null object name reads
    // as an empty text.
    EXPECT_EQ(std::string(atStatic.GetAreaName()), std::string(31, 'x'));
    EXPECT_STREQ(atStatic.GetObjectName(), "");
    EXPECT_STREQ(atInit.GetObjectName(), "Object");
    EXPECT_EQ(atInit.GetLabel(), 63);
    EXPECT_EQ(atInit.GetAlignment(), 64u);

    // Only the object created at static initialisation exists before ExecuteInitialize.
    ASSERT_NE(atStatic.Get(), nullptr);
    EXPECT_EQ(atInit.Get(), nullptr);
    m_Registry->ExecuteInitialize();
    ASSERT_NE(atInit.Get(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(atInit.Get()) % 64, 0u);
    EXPECT_EQ(atInit.Get()->value, 7);
    EXPECT_EQ(onUse.Get(), nullptr);
    EXPECT_NE(onUseCreated.GetOrCreate(), nullptr);
    // One each for atStatic, atInit and onUseCreated; onUse was only asked with Get, which does
    // not create.
    EXPECT_EQ(Tracked::constructed, 3);

    // The clean-up frees what exists and skips the object never created.
    m_Registry->ExecuteCleanup();
    EXPECT_EQ(Tracked::destroyed, 3);
    EXPECT_EQ(atStatic.Get(), nullptr);
    EXPECT_EQ(atInit.Get(), nullptr);
    EXPECT_EQ(onUse.Get(), nullptr);
    EXPECT_EQ(onUseCreated.Get(), nullptr);
}
