#pragma once
// The prompts that take over the title screen for a moment, all with the
// same timed sequence: after a short wait the title panel slides away and
// the prompt's panel slides in; after a further wait a button (or a target)
// starts to pulse; when the prompt is dismissed its panel slides out, the
// title comes back with its effects stopped, and the popup controller is
// asked for the next popup.
// - TimedPrompt: the base with two hooks, run when the pulse starts and when
//   the prompt is dismissed (empty here).
// - NoticePrompt: a notice whose close button appears and pulses.
// - SignInPrompt: asks the player to sign in to the game service and
//   remembers when it last asked (a time to ask again and an ask count).
#include "game/frontend/menus/MenuButton.h"
#include "game/frontend/menus/MenuPanel.h"
#include "platform/runtime/MrtCoroutine.h"

namespace Game
{
struct SoundAsset;

struct TimedPrompt : QuarnEngine::MonoBehaviour
{
    MenuPanel* panel;
    QuarnEngine::Transform* pulseTarget;
    float extraWait;
    bool dismissed;

    void Constructor() { extraWait = 2.0f; }
    bool get_Dismissed() { return dismissed; }
    void set_Dismissed(bool value) { dismissed = value; }
    void Start();
    // Hooks of subclasses (managed virtual calls).
    void OnShown() {}
    void OnDismissed() {}
    static void CallOnShown(TimedPrompt* prompt);
    static void CallOnDismissed(TimedPrompt* prompt);
    mrt::corlib::IEnumerator* PlaySequence();
};

struct NoticePrompt : QuarnEngine::MonoBehaviour
{
    SoundAsset* showSound;
    MenuButton* closeButton;
    SoundAsset* buttonSound;
    MenuPanel* panel;
    int32_t showCount;
    bool dismissed;

    void Constructor() { showCount = 2; }
    bool get_Dismissed() { return dismissed; }
    void set_Dismissed(bool value) { dismissed = value; }
    void Dismiss() { dismissed = true; }
    void Start();
    mrt::corlib::IEnumerator* PlaySequence();
};

struct SignInPromptStatics
{
    mrt::String* nextAskKey;
    mrt::String* askCountKey;
    mrt::corlib::DateTime nextAskTime;
};

struct SignInPrompt : QuarnEngine::MonoBehaviour
{
    int32_t maxAsks;
    int32_t laterDays;
    SoundAsset* showSound;
    MenuButton* closeButton;
    SoundAsset* buttonSound;
    MenuButton* signInButton;
    SoundAsset* successSound;
    SoundAsset* failSound;
    MenuPanel* panel;
    bool dismissed;
    // Run-time state: a sign-in answer is awaited (its handler is added).
    bool awaitingAnswer;

    static SignInPromptStatics& Statics();
    static void StaticConstructor();
    void Constructor();
    bool get_Dismissed() { return dismissed; }
    void set_Dismissed(bool value) { dismissed = value; }
    void Start();
    void SignIn();
    void OnSignInResult(bool success);
    void Later();
    static int32_t GetAskCount();
    static void SetAskCount(int32_t count);
    static bool ShouldShow() { return false; }
    mrt::corlib::IEnumerator* PlaySequence();
};
} // namespace Game
