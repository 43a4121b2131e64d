#pragma once
// The button that offers one consumable of the stock during a run: its panel
// is shown while the game is playing, the player owns at least one and the
// goals panel is not up, with the icon that says whether the item can be
// used now; a click uses one, after which the button stays hidden until the
// next run starts. The icon texture is a shared asset, loaded by name when
// the panel shows and released when it hides.
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct MenuButton;
struct MenuPanel;
struct StockItem;
struct GameStateChangedHandler;

struct ItemButton : QuarnEngine::MonoBehaviour
{
    // Settings.
    StockItem* item;
    MenuPanel* panel;
    QuarnEngine::GameObject* usableIcon;
    QuarnEngine::GameObject* unusableIcon;
    MenuButton* button;
    // The shared texture of the icons: a stock item carries no picture name
    // of its own.
    mrt::String* iconName;

    // Run-time state.
    bool usedThisRun;
    GameStateChangedHandler* stateHandler;

    void Use();
    void OnGameStateChanged(int32_t state);
    // Start-up: the button's click uses the item.
    void HookButton();
    // Start-up: a run start clears the use of the last run.
    void HookGameState();
    // Hooked at start, once every object of the scene is awake.
    void Start()
    {
        HookButton();
        HookGameState();
    }
    void OnDestroy();
    void Refresh();
    void OnEnable() { Refresh(); }
    void Update() { Refresh(); }

private:
    bool Offered();
    void ShowIcons();
    void HideIcons();
};
} // namespace Game
