#pragma once
// Checks of what happens once per process (a static constructor, a report
// given once, a value handed over once) run in a new run of this test program
// that runs only the current test, so that no earlier test, shuffled order or
// repeat of this process has used up the "once" already.
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

// The statements run in the new process (the test's SetUp runs there first);
// the check fails when any assertion among them fails there.
#define QUARN_EXPECT_IN_A_FRESH_PROCESS(...)                                                     \
    do                                                                                           \
    {                                                                                            \
        const std::string quarnDeathTestStyle = GTEST_FLAG_GET(death_test_style);                \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                          \
        EXPECT_EXIT(                                                                             \
            {                                                                                    \
                __VA_ARGS__;                                                                     \
                fflush(stdout);                                                                  \
                _exit(::testing::Test::HasFailure() ? 1 : 0);                                    \
            },                                                                                   \
            ::testing::ExitedWithCode(0), "");                                                   \
        GTEST_FLAG_SET(death_test_style, quarnDeathTestStyle);                                   \
    } while (0)
