#pragma once
// A banner that shows short notices one after another, each for a fixed
// time, with an optional icon and a sound per icon. While it is up the score
// banner's event display is suppressed.
#include "game/frontend/menus/MenuPanel.h"
#include "game/frontend/menus/ShadowText.h"
#include "scriptapi/engine/MeshBindings.h"

namespace Game
{
// One notice: its text (none or empty for no text) and the icon to show (-1
// keeps the icon on display).
struct Notice : mrt::Object
{
    mrt::String* text;
    int32_t iconIndex;

    static Notice* New(mrt::String* text, int32_t iconIndex);
};

struct NoticeQueue : QuarnEngine::MonoBehaviour
{
    // Settings.
    MenuPanel* panel;
    mrt::ArrayOf<QuarnEngine::Renderer*>* iconRenderers;
    mrt::ArrayOf<SoundAsset*>* iconSounds;
    ShadowText* label;
    QuarnEngine::GameObject* labelObject;
    float displayTime;

    // Run-time state.
    Notice* current;
    mrt::corlib::List<Notice*>* pending;
    int32_t lastIcon;

    void Constructor();
    // Shows the notice now, or queues it behind the one on display. An icon
    // index outside the icon arrays is refused before anything changes.
    void Show(Notice* notice);
    // Ends the notice on display: the next one, or the banner closes.
    void Next();
    void ClearAll();
    void OpenPanel();
};
} // namespace Game
