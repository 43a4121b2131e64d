#pragma once
// The news screen as far as the menu drawer asks it: its entries (those
// with a web address take part) and the first entry with a badge picture
// the player has not seen yet. Showing, stepping and opening entries come
// with the screens after a run.
#include "game/frontend/menus/MenuPanel.h"
#include "scriptapi/engine/MeshBindings.h"

namespace Game
{
struct MenuButton;
struct SoundAsset;
struct TweenConfig;

struct NewsEntry : mrt::Object
{
    mrt::String* id;
    SoundAsset* sound;
    mrt::String* pictureName;
    mrt::String* badgePictureName;
    mrt::String* url;
    mrt::String* storeProductId;

    bool get_HasUrl() { return url != nullptr && url->length > 0; }
    mrt::String* get_Url() { return url; }
    // The saved key of the entry's seen mark: its id and a fixed suffix.
    mrt::String* SeenKey();
};

struct NewsScreen : QuarnEngine::MonoBehaviour
{
    mrt::ArrayOf<NewsEntry*>* configuredEntries;
    int32_t startIndex;
    QuarnEngine::Renderer* picture;
    mrt::ArrayOf<MenuButton*>* pictureButtons;
    MenuButton* previousButton;
    MenuButton* nextButton;
    float soundDelay;
    MenuPanel* panel;
    int32_t index;
    mrt::corlib::List<NewsEntry*>* entries;
    TweenConfig* arrowPunch;

    void Constructor();
    // The entries with an address take part, in their configured order.
    void Awake();
    // The badge picture of the first entry with one that is not seen yet;
    // none when every such entry is seen (or there is none).
    mrt::String* FirstUnseenPicture();
};
} // namespace Game
