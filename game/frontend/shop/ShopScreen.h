#pragma once
// The shop screen as far as the game controller opens and closes it from its
// menu state: open or closed, a screen event on each, and its panels hidden
// on close. The item lists, categories and unlock sequences come with the
// shop.
#include "game/frontend/menus/MenuPanel.h"

namespace Game
{
struct ShopScreen;
struct ShopScreenStatics
{
    ShopScreen* Instance;
};

struct ShopScreen : QuarnEngine::MonoBehaviour
{
    // Settings.
    mrt::ArrayOf<MenuPanel*>* panels;
    // Run-time state: 0 closed.
    int32_t state;

    static ShopScreenStatics& Statics();
    static ShopScreen* get_Instance() { return Statics().Instance; }
    void Awake() { Statics().Instance = this; }
    bool get_IsOpen() { return state != 0; }
    // Only when closed.
    void Open();
    // Only when open.
    void Close();
};
} // namespace Game
