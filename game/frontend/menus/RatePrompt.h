#pragma once
// The prompt that asks the player to rate the game in the platform's store.
// The popup controller asks the prompt on its prefab whether it is due
// (enough runs since the game started, a minimum rank, not yet answered for
// this version of the game, and the time set by an earlier "later" has
// passed) and then makes it. The prompt swings in with its panel and waits
// for one of its three answers: rate now (the store's product page or the
// address), never (for this version) or later (ask again after some hours).
// Texts and addresses come from one of two per-platform records.
#include "game/frontend/menus/MenuButton.h"
#include "game/frontend/menus/MenuPanel.h"
#include "platform/runtime/MrtCoroutine.h"
#include "scriptapi/text/TextMeshBindings.h"

namespace Game
{
struct SoundAsset;

struct RatePromptTexts : mrt::Object
{
    mrt::String* url;
    mrt::String* storeProductId;
    mrt::String* title;
    mrt::String* body;
};

struct RatePromptStatics
{
    mrt::String* answeredVersionKey;
    mrt::String* nextAskKey;
    mrt::corlib::DateTime nextAskTime;
    bool nextAskLoaded;
};

struct RatePrompt : QuarnEngine::MonoBehaviour
{
    // The platforms whose records the prompt reads.
    static constexpr int32_t kIPhonePlayer = 8;
    static constexpr int32_t kAndroidPlayer = 11;

    int32_t minRuns;
    int32_t minRank;
    int32_t laterHours;
    SoundAsset* showSound;
    SoundAsset* rateSound;
    SoundAsset* laterSound;
    SoundAsset* neverSound;
    RatePromptTexts* iPhoneTexts;
    RatePromptTexts* androidTexts;
    MenuButton* firstButton;
    MenuButton* secondButton;
    MenuButton* thirdButton;
    QuarnEngine::TextMesh* titleText;
    QuarnEngine::TextMesh* bodyText;
    MenuPanel* panel;
    mrt::String* url;
    mrt::String* storeProductId;
    bool answered;

    static RatePromptStatics& Statics();
    static void StaticConstructor();
    void Constructor();
    bool ShouldShow();
    void Rate();
    void Never();
    void Later();
    void ApplyTexts(RatePromptTexts* texts);
    // The texts of the platform: the record of the iPhone or Android player,
    // none (the serialized values stay) elsewhere.
    void ApplyPlatformTexts(int32_t platform);
    void Start();
    mrt::corlib::IEnumerator* PlaySequence();
};
} // namespace Game
