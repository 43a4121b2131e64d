#pragma once
// The world and character items as far as the run needs them: the world in
// force is the one that woke last, and it holds the run's start position, the
// start gate's offset and the character variants of the world; the character
// in force holds what a run sets up for it (start prop, player prefab and
// their delays, the placer extra). The worlds' configuration, markers and
// reveal settings come with world and character selection.
#include "game/services/Item.h"

namespace Game
{
struct Player;
struct PlacementRule;
struct CharacterItem;
struct WorldItem;
struct GearItem;

struct WorldItemStatics
{
    WorldItem* Current;
};

// A world's stand-in for a character: while the world is in force, the
// variant is used in place of the character of the same object name.
struct CharacterVariant : mrt::Object
{
    CharacterItem* Character;
    CharacterItem* Variant;
};

struct WorldItem : Item
{
    mrt::corlib::List<CharacterVariant*>* CharacterVariants;
    // Where the run's player starts, and the start gate's offset from the
    // slope origin.
    QuarnEngine::Vector3 StartPosition;
    QuarnEngine::Vector3 GateOffset;
    // The gear item prefabs an interaction trigger hands out at random.
    mrt::corlib::List<GearItem*>* RandomItems;

    static WorldItemStatics& Statics();
    static WorldItem* get_Current() { return Statics().Current; }
    void Constructor();
    void Awake() { Statics().Current = this; }
    // The variant listed for the current character (matched by object
    // name), else the current character itself; none without a character.
    CharacterItem* GetCharacterVariant();
};

struct CharacterItemStatics
{
    CharacterItem* Current;
};

struct CharacterItem : Item
{
    QuarnEngine::GameObject* StartProp;
    QuarnEngine::Vector3 StartPropOffset;
    float StartPropDelay;
    Player* PlayerPrefab;
    float StartDelay;
    // A rule the main placer takes on while this character runs.
    PlacementRule* SectionExtra;

    static CharacterItemStatics& Statics();
    static CharacterItem* get_Current() { return Statics().Current; }
    void Constructor();
    void Awake() { Statics().Current = this; }
    void OnDestroy() { Statics().Current = nullptr; }
};
} // namespace Game
