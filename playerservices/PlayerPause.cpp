/*
 * Turns pause, focus and quit requests into calls on the audio, time, screen, stereo and network
 * services and into messages to game objects. The pause value and the focus decision are
 * process-wide and outlast a single request. Services that are absent are skipped one by one, so a
 * request still completes with only some of them present.
 */
#include "playerservices/PlayerPause.h"
#include "playerservices/ModuleInterfaces.h"
#include "core/utility/StringUtility.h"
#include "files/BuildSettings.h"
#include "files/PreloadManager.h"
#include "scene/GameManager.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/MessageIdentifier.h"
#include "scene/TimeManager.h"
#include "input/InputManager.h"
#include "input/ScreenManager.h"

namespace
{
int g_PlayerPause = kPlayerRunning;
// -1 until the first focus change with build settings decides it.
int g_SendFocusMessages = -1;
const char* const kFirstVersionWithoutFocusMessages = "2.6.1f3";
} // namespace

void SetPlayerPause(int requested)
{
    // With the state at 2, a request for 1 is dropped. From 0, a request for 1 goes through: it
    // pauses the audio and is stored, but the cursor steps and the stereo pause are for 2 alone.
    if (requested == g_PlayerPause || (g_PlayerPause == kPlayerPaused && requested == 1))
        return;
    if (GetBuildSettingsPtr() == nullptr)
        return;
    // The audio pause: paused for any request but running; on resume a pause
    // hook may keep the audio paused.
    bool audioPaused = requested != kPlayerRunning;
    if (requested == kPlayerRunning)
        if (IPauseHook* hook = GetIPauseHook())
            audioPaused = hook->KeepAudioPausedOnResume();
    if (IAudio* audio = GetIAudio())
        audio->SetPlayerPaused(audioPaused);
    if (Object* time = GetManagerPtrFromTable(kTimeManagerSlot))
        static_cast<TimeManager*>(time)->SetFirstFrameAfterPause();
    if (requested == kPlayerPaused)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
        {
            screen->SetMouseInsideWindow(false);
            screen->SetAllowCursorLock(false);
        }
    }
    // Stored after the audio, time and screen steps, so anything they call still reads the old
    // state through GetPlayerPause; the stereo device is told afterwards.
    g_PlayerPause = requested;
    if (IStereoDevice* stereo = GetStereoDeviceInterface())
        stereo->SetPaused(requested == kPlayerPaused);
}

int GetPlayerPause()
{
    return g_PlayerPause;
}

void StorePlayerPauseState(int state)
{
    g_PlayerPause = state;
}

bool DataVersionReceivesFocusMessages(const char* version)
{
    // The comparison is strict: data of exactly this version gets no focus messages.
    return ParseVersionString(version) > ParseVersionString(kFirstVersionWithoutFocusMessages);
}

void SetPlayerFocus(bool focused)
{
    BuildSettings* settings = GetBuildSettingsPtr();
    if (settings == nullptr)
        return;
    // Reached only with build settings present, so an early focus change leaves the value at -1
    // and the decision open.
    if (g_SendFocusMessages < 0)
        g_SendFocusMessages = DataVersionReceivesFocusMessages(settings->m_Version.c_str()) ? 1 : 0;
    if (g_SendFocusMessages == 0)
        return;
    MessageData data = MessageData::Bool(focused);
    Quarn::SendMessageToAllActiveGameObjects(kApplicationFocus, data);
}

bool PlayerQuit(bool force)
{
    if (GetManagerPtrFromTable(kPlayerSettingsSlot) == nullptr)
        return true;
    // The flag must be set before the message goes out, because a script cancels by clearing it
    // and the check below reads it back. Without an input manager there is no flag, so nothing can
    // cancel.
    if (InputManager* input = GetInputManagerPtr())
        input->SetShouldQuit(true);
    MessageData none;
    Quarn::SendMessageToAllActiveGameObjects(kApplicationQuit, none);
    if (!force)
        if (InputManager* input = GetInputManagerPtr(); input != nullptr && !input->GetShouldQuit())
            return false;

    if (IAudio* audio = GetIAudio())
        audio->VideoTexturesAtQuit();
    // From the audio call above onwards the quit is final; a cancelled one has returned before any
    // service was shut down.
    for (int slot : {kNetworkManagerSlot, kMasterServerInterfaceSlot})
        if (Object* manager = GetManagerPtrFromTable(slot))
            static_cast<GameManager*>(manager)->OnPlayerQuit();
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screen->SetShowCursor(true);
        screen->SetMouseInsideWindow(false);
        screen->SetCursorLockMode(0);
        screen->SetAllowCursorLock(false);
    }
    StopPreloadManager();
    return true;
}
