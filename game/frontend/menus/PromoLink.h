#pragma once
// A promotion icon that throbs while its panel is up, plays one of its sounds
// once the panel has slid in, and opens its link when its button is clicked
// (after the button's click sound). The throb and the sound start again each
// time it is enabled.
#include "game/frontend/menus/MenuButton.h"

namespace Game
{
struct MenuPanel;

struct PromoLink : QuarnEngine::MonoBehaviour
{
    MenuPanel* panel;
    MenuButton* button;
    QuarnEngine::Transform* icon;
    mrt::ArrayOf<SoundAsset*>* sounds;
    mrt::String* url;
    mrt::String* fallbackUrl;
    float elapsed;
    bool soundPlayed;

    void Constructor();
    // Opens the link through the native helper, or the fallback when the
    // system does not open the first.
    static void OpenUrlNative(mrt::String* url, mrt::String* fallbackUrl);
    void OpenLink() { OpenUrlNative(url, fallbackUrl); }
    void Start();
    void OnEnable();
    void Update();
};
} // namespace Game
