#pragma once
// The celebration of a new rank: the screen swings, the rank's title and
// badge pop in with sounds, then one reward line after another drops in
// below (the items the rank unlocks for free, a line for the rank itself and
// a bonus amount, which counts the balance up and then credits it), and at
// the end every panel slides away. One coroutine from the screen's start.
#include "game/frontend/TweenConfig.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/frontend/menus/ShadowText.h"
#include "platform/runtime/MrtCoroutine.h"
#include "platform/runtime/MrtCorlib.h"

namespace Game
{
struct SoundAsset;

// The component of a reward's icon prefab: the model, and the sound its
// line plays when it pops.
struct RewardIcon : QuarnEngine::MonoBehaviour
{
    QuarnEngine::GameObject* model;
    SoundAsset* sound;
};

struct RankRewardRow;

// One line of the sequence.
struct RankRewardLine : mrt::Object
{
    RewardIcon* icon;
    mrt::String* text;
    int32_t amount;
    float textOffsetX;
    RankRewardRow* row;

    static RankRewardLine* New(RewardIcon* icon, mrt::String* text, int32_t amount, float textOffsetX);
};

using RankRewardLineList = mrt::corlib::List<RankRewardLine*>;

struct RankRewardRow : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Transform* root;
    QuarnEngine::Vector3 rowStep;
    QuarnEngine::Transform* iconParent;
    ShadowText* label;
    QuarnEngine::GameObject* counter;
    ShadowText* counterText;
    MenuPanel* rowPanel;

    void Constructor() { rowStep = QuarnEngine::Vector3(0.0f, -3.0f, 0.0f); }
    // Moves to the line's place, makes the icon, sets the text (moved by
    // the offset) and hides the counter.
    void Setup(RewardIcon* iconPrefab, mrt::String* text, int32_t index, float textOffsetX);
};

struct RankUpScreen : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Component* backdrop;
    ShadowText* titleText;
    QuarnEngine::Transform* badgeParent;
    SoundAsset* rankUpSound;
    RankRewardRow* rowPrefab;
    MenuPanel* panel;
    TweenConfig* popConfig;

    void Constructor();
    void Start();
    // The lines of the current rank, in the order items, rank, bonus.
    RankRewardLineList* CollectLines();
    mrt::corlib::IEnumerator* PlaySequence();
    void Pop(QuarnEngine::Component* target);
};
} // namespace Game
