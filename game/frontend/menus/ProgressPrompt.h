#pragma once
// The prompt that sums up saved progress on two tabs (balance, rank with its
// badge, and the best score) with two actions: one shows the game service's
// achievements, the other closes. Tapping a tab selects it; both tabs are
// filled from the main save store when the prompt starts.
#include "game/frontend/menus/TimedPrompts.h"
#include "scriptapi/engine/MeshBindings.h"
#include "scriptapi/text/TextMeshBindings.h"

namespace Game
{
struct SaveData;
struct SoundAsset;

struct ProgressTab : MenuButton
{
    QuarnEngine::Component* tabRendererOwner;
    QuarnEngine::Material* selectedMaterial;
    QuarnEngine::Material* normalMaterial;
    QuarnEngine::GameObject* selectedObject;
    QuarnEngine::GameObject* normalObject;
    QuarnEngine::TextMesh* rankText;
    QuarnEngine::Transform* badgeParent;
    float badgeScale;
    QuarnEngine::TextMesh* balanceText;
    QuarnEngine::TextMesh* statText;
    QuarnEngine::Component* depthTarget;
    SaveData* store;

    void Constructor();
    void Setup(SaveData* s);
    SaveData* get_Store() { return store; }
    void SetSelected(bool selected);
};

struct ProgressPromptStatics
{
    bool shown;
};

struct ProgressPrompt : TimedPrompt
{
    ProgressTab* firstTab;
    ProgressTab* secondTab;
    SoundAsset* selectSound;
    MenuButton* firstAction;
    MenuButton* secondAction;
    MenuButton* selectedTab;

    static ProgressPromptStatics& Statics();
    void Constructor() { TimedPrompt::Constructor(); }
    void Start();
    void Select(ProgressTab* tab);
    void SelectFirst() { Select(firstTab); }
    void SelectSecond() { Select(secondTab); }
    void Close() { dismissed = true; }
    void ShowAchievements();
    void OnShown() {}
    // Nothing can be tapped while the panel slides out.
    void OnDismissed();
    static bool CanShow() { return !Statics().shown; }
    static void MarkShown() { Statics().shown = true; }
};
} // namespace Game
