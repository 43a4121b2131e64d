#pragma once
// The news screen: news and promotion pictures one at a time. Only entries
// with a web address take part; the arrows step through them in a ring, a
// tap on the picture opens the entry's address (or the store's product page
// of its product), and each shown entry is remembered as seen in the save
// store. The menu drawer's badge shows the first unseen badge picture.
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
    // Wires the arrows and picture buttons; the entries with an address take
    // part, in their configured order.
    void Awake();
    // Starts at the configured entry, clamped to the list; with no entries
    // there is no current entry whatever the configuration.
    void Start();
    void OnEnable();
    // Cancels the pending sound and releases the picture's shared texture.
    void OnDisable();
    // Shows the current entry's picture, schedules its sound after the delay
    // (a second show within the delay replaces the first) and marks it seen.
    void ShowCurrent();
    // The arrows: one step back or forward in a ring, with a punch of the
    // arrow. Without entries they do nothing.
    void ShowPrevious();
    void ShowNext();
    // The picture buttons: reports the tap, then opens the store's product
    // page (a product on a system that has the page) or the address.
    void OpenCurrent();
    void PlayCurrentSound();
    // The badge picture of the first entry with one that is not seen yet;
    // none when every such entry is seen (or there is none).
    mrt::String* FirstUnseenPicture();
};
} // namespace Game
