#pragma once
// The selectable worlds and characters, and the companion. The world in force
// (the live instance of the worlds group's selected item) configures the run:
// it copies its scene settings into the game controller, the section placers,
// the slopes and the camera follower, swaps the background decoration, hands
// the title's reveal effect its fill settings, puts a touchable marker on the
// slope that switches to the next world, and resumes the game flow. It also
// holds the run's start position, the start gate's offset and the character
// variants of the world. The character in force holds what a run sets up for
// it (start prop, player prefab and their delays, the placer extra) and puts a
// second marker on the slope that switches to the next character. A
// companion item adds a second skier (player 1) that runs beside the player
// from the start of play to the end of the run.
#include "game/services/Item.h"
#include "scriptapi/particles/ParticleBindings.h"

namespace Game
{
struct Player;
struct PlacementRule;
struct FixedPlacement;
struct SlopeTemplate;
struct SpawnDescriptor;
struct SlopeMarker;
struct TextureSet;
struct PopupPageGroup;
struct CharacterItem;
struct WorldItem;
struct GearItem;
struct GameStateChangedHandler;

struct WorldItemStatics
{
    WorldItem* Current;
    bool Switching;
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
    // The controller's start gate prefab, a value not read here, and the
    // controller's points per unit.
    QuarnEngine::GameObject* WorldObject;
    float WorldValue;
    float PointsPerUnit;
    Game::TextureSet* TextureSet;
    QuarnEngine::GameObject* MarkerPrefab;
    // Handed to the title's reveal effect.
    QuarnEngine::ParticleEmitter* RevealEmitterPrefab;
    SoundAsset* RevealFillSound;
    float RevealFillDelay;
    float RevealFillDuration;
    // Added to the offset the camera follower chooses.
    QuarnEngine::Vector3 CameraOffset;
    mrt::ArrayOf<PopupPageGroup*>* PageGroups;
    mrt::corlib::List<CharacterVariant*>* CharacterVariants;
    // Where the run's player starts, and the start gate's offset from the
    // slope origin.
    QuarnEngine::Vector3 StartPosition;
    QuarnEngine::Vector3 GateOffset;
    // The gear item prefabs an interaction trigger hands out at random.
    mrt::corlib::List<GearItem*>* RandomItems;
    QuarnEngine::Vector3 MarkerPosition;
    QuarnEngine::Vector3 CharacterMarkerAnchor;
    // Scene settings, each copied whole: the controller's ambient objects,
    // the main placer's fixed placements, a further value not read here, the
    // feature lists of the main placer, of the placer found by name and of
    // placers 2 and 3, the first and further terrain templates of slopes 0, 2
    // and 3, and the controller's start decoration with its x offset.
    mrt::ArrayOf<SpawnDescriptor*>* AmbientPrefabs;
    mrt::ArrayOf<FixedPlacement*>* FixedPlacements;
    QuarnEngine::Object* ExtraSetting;
    mrt::ArrayOf<PlacementRule*>* MainRules;
    mrt::ArrayOf<PlacementRule*>* NamedPlacerRules;
    mrt::ArrayOf<PlacementRule*>* Placer2Rules;
    mrt::ArrayOf<PlacementRule*>* Placer3Rules;
    SlopeTemplate* Slope0Initial;
    mrt::ArrayOf<SlopeTemplate*>* Slope0Templates;
    SlopeTemplate* Slope2Initial;
    mrt::ArrayOf<SlopeTemplate*>* Slope2Templates;
    SlopeTemplate* Slope3Initial;
    mrt::ArrayOf<SlopeTemplate*>* Slope3Templates;
    QuarnEngine::GameObject* StartDecoration;
    float DecorationOffsetX;
    QuarnEngine::GameObject* DecorationPrefab;
    QuarnEngine::GameObject* ChildPrefab;
    // Run-time state.
    SlopeMarker* Marker;
    bool Configured;

    static WorldItemStatics& Statics();
    static WorldItem* get_Current() { return Statics().Current; }
    static bool get_Switching() { return Statics().Switching; }
    void Constructor();
    void Awake();
    void OnDestroy();
    void Configure();
    bool IsConfigured() { return Configured; }
    void UpdateMarkerIndicator();
    // The controller's refresh: the marker shows when markers may show,
    // else it is hidden at once; then its indicator.
    void UpdateMarker();
    // Switches to the next world; when there is none to switch to, the
    // world popup opens instead.
    void OnMarkerClicked();
    // The variant listed for the current character (matched by object
    // name), else the current character itself; none without a character.
    CharacterItem* GetCharacterVariant();

    // The item slots: the world's packs.
    bool DoIsContentAvailable();
    void DoDownloadContent(ContentCallback* callback);
    void DoLoadContent(ContentCallback* callback);
    void DoApply();
    void DoRemove();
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
    // Read by the menus only.
    QuarnEngine::GameObject* PreviewPrefab;
    QuarnEngine::GameObject* MarkerPrefab;
    QuarnEngine::Vector3 MarkerOffset;
    QuarnEngine::Quaternion MarkerRotation;
    SlopeMarker* Marker;

    static CharacterItemStatics& Statics();
    static CharacterItem* get_Current() { return Statics().Current; }
    void Constructor();
    void Awake();
    void OnDestroy();
    // A marker only while the characters group has two unlocked characters
    // or more.
    void CreateMarker();
    void PositionMarker();
    void UpdateMarkerIndicator();
    // The controller's refresh: the marker refreshed, or made once two
    // characters are unlocked; placed on the slope, shown when markers may
    // show, else hidden at once; then its indicator.
    void UpdateMarker();
    void OnMarkerClicked();
};

struct CompanionItem : Item
{
    // The companion's player prefab.
    Player* Prefab;
    float StartX;
    mrt::corlib::List<Player*>* Replacements;
    float CatchUpDistance;
    float TeleportDistance;
    float LeadDistance;
    // Run-time state.
    Player* Replacement;
    GameStateChangedHandler* stateHandler;

    void Constructor();
    void OnEnable();
    void OnDisable();
    void OnGameStateChanged(int32_t state);
    void Update();
};
} // namespace Game
