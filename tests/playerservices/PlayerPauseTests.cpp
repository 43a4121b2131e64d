/*
 * Checks how the player's pause state, focus messages and quit request react to which managers are
 * installed. A probe object in the scene answers focus and quit messages by adding to the shared
 * Events() list, which the tests compare with what they expect. Managers go into numbered slots
 * through Install, so a test can call a function first with a slot empty and then with it filled.
 * The pause state outlives a test, so the fixture sets it back to running before it empties the
 * slots.
 */
#include "tests/scene/SceneGraphTestSupport.h"
#include "files/BuildSettings.h"
#include "files/PlayerSettings.h"
#include "scene/ManagerContext.h"
#include "scene/MessageIdentifier.h"
#include "scene/TimeManager.h"
#include "input/InputManager.h"
#include "input/ScreenManager.h"
#include "playerservices/PlayerPause.h"

namespace
{
using namespace scenetest;

bool g_ClearQuitFlag = false;

void RecordFocus(Object* receiver, int messageIndex, MessageData& data)
{
    Events().push_back(std::string("focus ") + (data.GetBool() ? "1" : "0"));
    (void)receiver;
    (void)messageIndex;
}

// A script that answers "OnApplicationQuit" by clearing the should-quit flag.
void RecordQuit(Object*, int, MessageData&)
{
    Events().push_back("quit");
    // Runs while PlayerQuit is delivering its message, so clearing the flag here is what makes an
    // unforced PlayerQuit return false.
    if (g_ClearQuitFlag)
        GetInputManagerPtr()->SetShouldQuit(false);
}

class PlayerPauseTest : public SceneGraphTest
{
protected:
    void RegisterHandlers() override
    {
        RegisterMessageCallback(kProbeClass, kApplicationFocus, &RecordFocus, kMessageDataBool);
        RegisterMessageCallback(kProbeClass, kApplicationQuit, &RecordQuit, 0);
    }
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        CreateScreenManager();
        AddProbe(MakeGameObject("Listener"), "listener");
        // Emptied after the probe is added, so that a test compares the list with messages from
        // its own calls alone.
        Events().clear();
        g_ClearQuitFlag = false;
    }
    void TearDown() override
    {
        // Leave the process-wide pause state running for the next test.
        if (GetBuildSettingsPtr() == nullptr)
            Install<BuildSettings>(kBuildSettingsSlot);
        // The call is ignored while the build settings slot is empty, which is why the settings
        // must be in place first and the slots are emptied afterwards.
        SetPlayerPause(kPlayerRunning);
        for (int slot = 0; slot < kManagerSlotCount; ++slot)
            SetManagerInTable(slot, nullptr);
        ReleaseScreenManager();
        SceneGraphTest::TearDown();
    }
    template<class T>
    T* Install(int slot)
    {
        T* manager = Produce<T>();
        SetManagerInTable(slot, manager);
        return manager;
    }
};

TEST_F(PlayerPauseTest, PauseNeedsBuildSettingsAndRunsItsStepsOncePerChange)
{
    SetPlayerPause(kPlayerPaused);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning) << "ignored before the build settings are loaded";

    Install<BuildSettings>(kBuildSettingsSlot);
    ScreenManager& screen = GetScreenManager();
    screen.SetMouseInsideWindow(true);
    SetPlayerPause(kPlayerPaused);
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    EXPECT_FALSE(screen.GetMouseInsideWindow());
    EXPECT_FALSE(screen.GetAllowCursorLock());

    // Neither a second pause nor a request of 1 while paused repeats the steps.
    screen.SetMouseInsideWindow(true);
    SetPlayerPause(kPlayerPaused);
    SetPlayerPause(1);
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    // The pause steps would have set this back to false, so a value that is still true shows that
    // they did not run again.
    EXPECT_TRUE(screen.GetMouseInsideWindow());

    SetPlayerPause(kPlayerRunning);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    SetPlayerPause(5);
    EXPECT_EQ(GetPlayerPause(), 5) << "other values are stored as they are";
}

TEST_F(PlayerPauseTest, FocusMessagesDependOnTheDataVersion)
{
    const struct
    {
        const char* version;
        // The limit falls between 2.6.1f3 and 2.6.1f4, so a comparison of the first three numbers
        // alone would not tell these two apart.
        bool sends;
    } cases[] = {{"2.6.1f3", false}, {"2.6.0", false}, {"1.6.0", false}, {"2.6.1f4", true}, {"3.0.0", true},
                 {"5.3.4p1", true}};
    for (const auto& c : cases)
        EXPECT_EQ(c.sends, DataVersionReceivesFocusMessages(c.version)) << c.version;

    SetPlayerFocus(true);
    EXPECT_TRUE(Events().empty()) << "ignored before the build settings are loaded";
    Install<BuildSettings>(kBuildSettingsSlot)->m_Version = "5.3.4p1";
    SetPlayerFocus(false);
    SetPlayerFocus(true);
    EXPECT_EQ(Events(), (std::vector<std::string>{"focus 0", "focus 1"}));
}

TEST_F(PlayerPauseTest, QuitWithoutForceCanBeCancelledByAScript)
{
    EXPECT_TRUE(PlayerQuit(false)) << "nothing to do without player settings";
    EXPECT_TRUE(Events().empty());

    Install<PlayerSettings>(kPlayerSettingsSlot);
    InputManager* input = Install<InputManager>(kInputManagerSlot);
    g_ClearQuitFlag = true;
    EXPECT_FALSE(PlayerQuit(false));
    EXPECT_TRUE(PlayerQuit(true)) << "a forced quit goes ahead";
    // The forced quit sends its message too, and the handler clears the flag again, but the result
    // stays true. Hence two entries.
    EXPECT_EQ(Events(), (std::vector<std::string>{"quit", "quit"}));

    g_ClearQuitFlag = false;
    ScreenManager& screen = GetScreenManager();
    screen.SetMouseInsideWindow(true);
    EXPECT_TRUE(PlayerQuit(false));
    EXPECT_TRUE(input->GetShouldQuit());
    EXPECT_FALSE(screen.GetMouseInsideWindow());
    EXPECT_FALSE(screen.GetAllowCursorLock());
}

TEST_F(PlayerPauseTest, DeletingThePlayerSettingsClearsItsSlot)
{
    PlayerSettings* settings = Install<PlayerSettings>(kPlayerSettingsSlot);
    // Destroying the object must empty its slot as well, or the PlayerQuit call below would find a
    // stale pointer instead of taking the path without settings.
    Destroy(settings);
    EXPECT_EQ(GetManagerPtrFromTable(kPlayerSettingsSlot), nullptr);
    EXPECT_TRUE(PlayerQuit(false));
    EXPECT_TRUE(Events().empty()) << "no quit message without player settings";
}
} // namespace
