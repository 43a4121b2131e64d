#pragma once
// The shop: the menu opened from the title in which the player browses the
// items by category, sees an item's title, description, price, requirements
// and goals, unlocks items with coins, equips one item per group, resets a
// group to its default and downloads content. One list per category; a
// state machine advanced every frame while the game controller is in its
// menu state.
#include "game/frontend/menus/MenuButton.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/frontend/shop/ShopItemList.h"
#include "scriptapi/particles/ParticleBindings.h"
#include "scriptapi/text/TextMeshBindings.h"

namespace Game
{
struct RankPip;
struct ShadowText;
struct SoundAsset;

// One category of the shop: its tab, the list prefab, the item groups it
// shows, whether its first visit may show the first-visit popup, and the
// stores it is offered in (1 iPhone player, 2 Android player, 16 any other).
struct ShopCategory : mrt::Object
{
    ShopTab* tab;
    ShopItemList* listPrefab;
    mrt::ArrayOf<mrt::String*>* groupNames;
    bool firstVisitPopup;
    int32_t platforms;
};

// A punch of the target's scale.
struct PulseEffect : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Transform* target;
    void Pulse();
};

struct ShopScreen;
struct ShopScreenStatics
{
    ShopScreen* Instance;
};

struct ShopScreen : QuarnEngine::MonoBehaviour
{
    enum : int32_t
    {
        kClosed = 0,
        kOpening = 1,
        kBrowsing = 2,
        kPaying = 3,
        kDownloading = 4,
        kStockArriving = 5,
        kIconReturning = 6,
        kGoalIconRising = 7,
        kGoalPanelShowing = 8,
        kGoalIconFlying = 9,
        kGoalRankScreen = 10,
        kMessage = 14,
        kPopup = 15,
    };

    // Settings.
    mrt::ArrayOf<MenuPanel*>* panels;
    QuarnEngine::Transform* listRoot;
    mrt::ArrayOf<ShopCategory*>* categories;
    ShadowText* coinCounter;
    MenuPanel* messagePanel;
    QuarnEngine::TextMesh* messageText;
    QuarnEngine::GameObject* backdropObject;
    QuarnEngine::GameObject* frameObject;
    ShadowText* titleLabel;
    ShadowText* descriptionLabel;
    ShadowText* statusLabel;
    QuarnEngine::Transform* pipAnchor;
    RankPip* pipPrefab;
    float pipSpacing;
    int32_t pipCount;
    QuarnEngine::GameObject* groupTutorialPrefab;
    MenuPanel* stockPanel;
    QuarnEngine::Renderer* stockIcon;
    ShadowText* stockCountLabel;
    SoundAsset* stockArriveSound;
    float flyDuration;
    MenuPanel* salePanel;
    ShadowText* saleAmountLabel;
    QuarnEngine::GameObject* saleBadge;
    QuarnEngine::GameObject* saleBadgeExtra;
    SoundAsset* saleSound;
    float saleDelay;
    MenuButton* unlockButton;
    MenuButton* equipButton;
    MenuButton* resetButton;
    MenuButton* productButton;
    MenuButton* downloadButton;
    QuarnEngine::GameObject* affordableObject;
    QuarnEngine::GameObject* unaffordableObject;
    QuarnEngine::GameObject* equippedObject;
    QuarnEngine::GameObject* onlineObject;
    QuarnEngine::GameObject* offlineObject;
    SoundAsset* unlockSound;
    SoundAsset* errorSound;
    SoundAsset* resetSound;
    SoundAsset* equipSound;
    QuarnEngine::Component* countSoundHolder;
    QuarnEngine::ParticleSystem* coinStream;
    QuarnEngine::GameObject* unlockEffectPrefab;
    QuarnEngine::GameObject* downloadPopupPrefab;
    QuarnEngine::GameObject* firstOpenPopupPrefab;
    PulseEffect* coinCounterPulse;
    MenuPanel* linkPanel;
    MenuButton* linkButton;
    QuarnEngine::Renderer* linkPicture;
    float linkPanelDelay;
    PanelCallback* onOpened;
    PanelCallback* onClosed;
    PanelCallback* onRefreshed;
    // Run-time state: 0 closed.
    int32_t state;
    float stateTime;
    mrt::ArrayOf<ShopItemList*>* lists;
    int32_t currentList;
    mrt::ArrayOf<RankPip*>* pips;
    float saleTimer;
    float pulseTime;
    int32_t coinsToCount;
    int32_t priceToCount;
    mrt::String* linkUrl;
    mrt::String* linkStoreId;
    mrt::String* linkItemName;
    bool initialSelectionDone;
    bool unlockPending;
    QuarnEngine::Vector3 savedIconPosition;
    QuarnEngine::Vector3 savedIconScale;
    // The item manager's events this screen listens to, dropped with it.
    ItemChangedHandler* itemsChangedHandler;
    ItemFailedHandler* messageHandler;

    void Constructor();
    static ShopScreenStatics& Statics();
    static ShopScreen* get_Instance() { return Statics().Instance; }
    void Awake();
    void Start();
    void OnEnable();
    void OnDestroy();
    void Update();
    bool get_IsOpen() { return state != 0; }
    // Only when closed.
    void Open();
    // Only when open.
    void Close();

    void SelectList(int32_t index);
    void SetPage(int32_t index) { SelectList(index); }
    void ShowCurrentList();
    void SelectInitial();
    void ShowItem(Item* item);
    void SetState(int32_t next);
    void ShowMessage(mrt::String* text);
    void OnMessage(Item* item, mrt::String* text);
    void OnItemsChanged(Item* item);
    void RefreshInfo();
    void RefreshDetails() { RefreshInfo(); }
    void HideActionButtons();

    void OnUnlockPressed();
    void Equip();
    void OnResetPressed();
    void OnProductPressed();
    void OnDownloadPressed();
    void RequestDownload() { OnDownloadPressed(); }
    void OnDownloadResult(bool success, mrt::String* message);
    // The link panel of the selected item, considered a while after each
    // refresh of the details, and its button.
    void ShowLinkPanel();
    void OnOpenLinkPressed();

    void ShowPopup(QuarnEngine::GameObject* prefab);
    void OnPopupClosed();
    void FinishUnlock();
    // The counting speed that makes a count of value take between c and d
    // seconds: c up to a, d from b on, linearly between.
    static float CountRate(float a, float b, float c, float d, float value);

    static int32_t get_Coins();
    static bool HasInternet();
    static int32_t GetStoreCode();
    int32_t get_CurrentListIndex() { return currentList; }
    int32_t get_CurrentPage() { return currentList; }
    ShopItemList* get_CurrentList();
    ShopItemList* get_CurrentCarousel() { return get_CurrentList(); }
    Item* SelectedItem();

private:
    void Tick(float dt);
    // Takes or gives back the screen's lock of an unlock sequence: while it
    // holds, the controller dispatches no touch, the current list does not
    // scroll, and the tabs and the exit show greyed that they take no tap.
    void HoldLock(bool hold);
    void StartPayment();
    void TickPaying(float dt);
    void CompletePayment();
    void TickStock();
    void TickGoalSlot();
    float StreamLifetime();
    void LayoutCoinStream();
    void SetStreamEmission(bool on);
    void TickSaleBadge(float dt);
    void PulseButton(MenuButton* button);
    bool IsChosen(Item* item);
};
} // namespace Game
