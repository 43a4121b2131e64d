#include "platform/ios/QuitSignals.h"
#include <gtest/gtest.h>
#include <csignal>

// The first quit signal is only noted, for the program's loop to find; the
// process goes on. Each of TERM, INT and HUP is one.
TEST(QuitSignals, TheFirstSignalIsNotedAndTheProcessGoesOn)
{
    for (int signo : {SIGTERM, SIGINT, SIGHUP})
    {
        ios::InstallQuitSignalHandlers();
        EXPECT_EQ(ios::ReceivedQuitSignal(), 0);
        ASSERT_EQ(std::raise(signo), 0);
        EXPECT_EQ(ios::ReceivedQuitSignal(), signo);
        ios::RemoveQuitSignalHandlers();
        EXPECT_EQ(ios::ReceivedQuitSignal(), 0);
    }
    EXPECT_STREQ(ios::QuitSignalName(SIGTERM), "SIGTERM");
    EXPECT_EQ(ios::QuitSignalStatus(SIGTERM), 143);
}

// A second signal ends the process at once, of the signal, as it would
// have without a handler; the first one stays the one noted until then.
TEST(QuitSignalsDeathTest, ASecondSignalEndsTheProcessAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ios::InstallQuitSignalHandlers();
            std::raise(SIGTERM);
            if (ios::ReceivedQuitSignal() != SIGTERM)
                std::_Exit(5);
            std::raise(SIGINT);
            std::_Exit(6);
        },
        ::testing::KilledBySignal(SIGINT), "");
}
