#include "tests/support/ShellHost.h"
#include "input/TouchInput.h"

// The launch storyboard name is read once per process, from the first host
// that runs. Without a host: nothing before one ran, else the name kept from
// it (the tests of this program may run in any order, and more than once).
TEST(LaunchStoryboard, NameFromTheInfoDictionaryIsKept)
{
    if (const char* name = GetLaunchStoryboardName())
    {
        EXPECT_STREQ(name, "LaunchScreen") << "kept from the host that ran first";
    }
}

class LaunchStoryboardTest : public ShellHostTest
{
protected:
    void SetUp() override
    {
        InitializeMemoryLabelIDs();
        ASSERT_NE(StartHost("info.UILaunchStoryboardName = LaunchScreen\n"), nullptr) << m_Error;
    }
};

TEST_F(LaunchStoryboardTest, NameFromTheInfoDictionary)
{
    const char* name = GetLaunchStoryboardName();
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "LaunchScreen");
    Restart();
    EXPECT_STREQ(GetLaunchStoryboardName(), "LaunchScreen") << "kept for the process";
}
