/*
 * Puts a world, a character or a companion into effect for the run. A world or character that
 * wakes becomes Current; the world then pushes its prefabs, rules and templates into the
 * controller, camera, popups, placers and slopes, and both hang a clickable marker in the scene. A
 * click on a marker moves the matching item group to its next entry and, on success, renews the
 * goals. The static Switching flag spans a world click, so a world configured meanwhile starts
 * with its marker hidden. The companion listens for game states to fill player slot 1 and steers
 * that player from Update. The class tables at the end register fields and methods by name, and
 * the bound delegates rely on those names.
 */
#include "game/services/WorldItem.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/gameplay/player/Gear.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/frontend/menus/RevealEffect.h"
#include "game/frontend/menus/SlopeMarker.h"
#include "game/frontend/menus/TitleObject.h"
#include "game/gameplay/chase/CameraFollow.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/controller/SpawnDescriptor.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/player/PlayerRegistry.h"
#include "game/gameplay/rig/MotionBody.h"
#include "game/gameplay/skier/Skier.h"
#include "game/gameplay/slope/PlacementRule.h"
#include "game/gameplay/slope/Slope.h"
#include "game/gameplay/slope/SlopeObjectPlacer.h"
#include "game/gameplay/slope/SlopeTemplate.h"
#include "game/services/AssetPackRegistry.h"
#include "game/services/GameAudioManager.h"
#include "game/services/GameLog.h"
#include "game/services/InstanceUtils.h"
#include "game/services/ItemManager.h"
#include "game/services/MissionManager.h"
#include "game/services/TextureSetSwitcher.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;
using QE::Vector3;

namespace
{
// Gives null both without a live ItemManager and when the manager's lookup yields none, so callers
// need a single null test.
ItemGroup* FindGroup(const char* name)
{
    ItemManager* items = ItemManager::get_Instance();
    return Exists(items) ? items->FindGroup(mrt::StringNew(name)) : nullptr;
}

// A class of the game found by its name; none while the game has no class
// of that name.
mrt::Class* GameClass(const char* name)
{
    const mrt::Image* image = mrt::ImageFromName(L::kImage);
    return image != nullptr ? mrt::ClassFromName(image, "", name) : nullptr;
}

// A null class gives a null array instead of an empty one. Callers therefore test the array before
// reading its length, which lets an absent game class pass as "no objects".
mrt::ArrayOf<mrt::Object*>* ObjectsOfClass(mrt::Class* klass)
{
    if (klass == nullptr)
        return nullptr;
    return static_cast<mrt::ArrayOf<mrt::Object*>*>(QE::Object::FindObjectsOfType(mrt::ClassGetTypeObject(klass)));
}

// A copy of the marker prefab under the owner, as a slope marker; none when
// the prefab carries no marker (the copy then goes again).
SlopeMarker* NewMarker(QE::GameObject* prefab, QE::Transform* owner, Vector3 position, QE::Quaternion rotation)
{
    if (!Exists(prefab))
        return nullptr;
    // The marker component is looked up on the copy, so the copy has to exist before the prefab
    // can be turned down.
    auto* copy = static_cast<QE::GameObject*>(QE::Object::Instantiate(prefab, position, rotation));
    SlopeMarker* marker = copy->GetComponent<SlopeMarker>();
    if (!Exists(marker))
    {
        // Without this the rejected copy would stay in the scene with no one holding it.
        QE::Object::Destroy(copy);
        return nullptr;
    }
    copy->get_transform()->set_parent(owner);
    return marker;
}

void AddClick(MenuButton* button, PanelCallback* callback)
{
    // Combine returns the joined callback, so the result is stored back; handlers already on the
    // button stay in front of the new one.
    button->onClick = PanelCallback::Combine(button->onClick, callback);
}

void RefreshGoals()
{
    // Runs after a world or character selection has changed. The uncompleted goals go first, so
    // the refresh starts from a list without them.
    MissionManager* missions = Checked(MissionManager::get_Instance());
    missions->RemoveUncompletedGoals();
    missions->RefreshGoals();
}

// The named item group; without it one error names the group and the
// marker's owner, and the click switches nothing.
ItemGroup* GroupForClick(const char* name, QE::Component* owner)
{
    ItemGroup* group = FindGroup(name);
    if (group == nullptr)
        LogError(std::string(L::kMarkerGroupMissing) + name + ": " +
                 ToUtf8(InstanceUtils::GetPath(owner->get_transform())));
    return group;
}

// Passes two separate flags: whether this item's unlock is still unseen, and whether its group
// counts a new unlock. A missing group makes just the second one false. An unseen item in a group
// that counts 0 gives (true, false).
void SetIndicator(SlopeMarker* marker, Item* item, const char* groupName)
{
    if (!Exists(marker))
        return;
    ItemGroup* group = FindGroup(groupName);
    marker->SetIndicatorState(!item->IsUnlockSeen(), group != nullptr && group->CountNewUnlocked() > 0);
}
} // namespace

// ---------------------------------------------------------------------------
// Worlds

WorldItemStatics& WorldItem::Statics() { return *mrt::StaticFields<WorldItemStatics>(mrt::GetClass<WorldItem>()); }

void WorldItem::Constructor()
{
    // The base constructor runs first, so the defaults below are set on top of whatever it does.
    Item::Constructor();
    WorldValue = 1.0f;
    PointsPerUnit = 1.0f;
    RevealFillDelay = 2.0f;
    RevealFillDuration = 1.5f;
    CameraOffset = Vector3(0.0f, 6.0f, -20.0f);
    // Both lists start empty, not null, so entries can be added to a fresh world right away.
    CharacterVariants = NewList<CharacterVariant>();
    RandomItems = NewList<GearItem>();
    StartPosition = Vector3(0.0f, 1.0f, 0.0f);
    MarkerPosition = Vector3(-10.0f, -0.75f, 0.5f);
    DecorationOffsetX = -200.0f;
}

// Registers the world as Current before the controller test, so a scene without a GameController
// still has a world in force. Such a world keeps its data to itself: Configure is not called from
// here.
void WorldItem::Awake()
{
    Statics().Current = this;
    if (!Exists(GameController::get_Instance()))
        return;
    // A world without a texture set takes the previous world's set off; with
    // no switcher in the scene there is none to take off.
    if (Exists(TextureSet) || Exists(TextureSetSwitcher::get_Instance()))
        Checked(TextureSetSwitcher::get_Instance())->ApplyTextureSet(TextureSet);
    Configure();
}

// Hands the world's settings to the scene's objects, then builds the marker, and last brings a
// running game back to a state that fits the new world. It needs a GameController; most other
// receivers are optional and are skipped when absent.
void WorldItem::Configure()
{
    GameController* controller = Checked(GameController::get_Instance());
    controller->startGatePrefab = WorldObject;
    controller->pointsPerUnit = PointsPerUnit;
    if (CameraFollow* follower = CameraFollow::get_Instance(); Exists(follower))
        follower->set_WorldOffset(CameraOffset);

    PopupManager* popups = PopupManager::get_Instance();
    // The manager and the array are tested in the loop condition, so either one missing means zero
    // passes. OnDestroy takes the same groups out again.
    for (int64_t i = 0; Exists(popups) && PageGroups != nullptr && i < int64_t(PageGroups->Length()); ++i)
        popups->AddPageGroup(PageGroups->Items()[i]);

    controller->ambientPrefabs = AmbientPrefabs;
    // A scene without a placer or slope of a slot has nothing to configure there.
    if (SlopeObjectPlacer* main = SlopeObjectPlacer::get_Main(); Exists(main))
    {
        main->FixedPlacements = FixedPlacements;
        main->RuleList = MainRules;
    }
    mrt::String* named = mrt::StringNew(L::kNamedPlacerName);
    // This placer has no slot to ask for, so it is found by its object name among the placers in
    // the scene. The first match gets the rules and ends the search.
    mrt::ArrayOf<mrt::Object*>* placers = ObjectsOfClass(mrt::GetClass<SlopeObjectPlacer>());
    for (int64_t i = 0; placers != nullptr && i < int64_t(placers->Length()); ++i)
    {
        auto* placer = static_cast<SlopeObjectPlacer*>(placers->Items()[i]);
        if (TextEquals(placer->get_gameObject()->get_name(), named))
        {
            placer->RuleList = NamedPlacerRules;
            break;
        }
    }
    if (SlopeObjectPlacer* placer = SlopeObjectPlacer::Get(2); Exists(placer))
        placer->RuleList = Placer2Rules;
    if (SlopeObjectPlacer* placer = SlopeObjectPlacer::Get(3); Exists(placer))
        placer->RuleList = Placer3Rules;

    // Pairs each slope index with its first template and its template set. The indices are 0, 2
    // and 3; slope 1 gets nothing from the world.
    const struct
    {
        int32_t index;
        SlopeTemplate* initial;
        mrt::ArrayOf<SlopeTemplate*>* templates;
    } slopes[] = {{0, Slope0Initial, Slope0Templates}, {2, Slope2Initial, Slope2Templates}, {3, Slope3Initial, Slope3Templates}};
    // A slope that is absent from the scene is passed over, and the remaining entries are still
    // applied.
    for (const auto& entry : slopes)
        if (Slope* slope = Slope::GetSlope(entry.index); Exists(slope))
        {
            slope->InitialTemplate = entry.initial;
            slope->Templates = entry.templates;
        }
    controller->startDecoration = StartDecoration;
    controller->decorationOffsetX = DecorationOffsetX;

    // The world's own background decoration replaces the one in the scene.
    mrt::ArrayOf<mrt::Object*>* decorations = ObjectsOfClass(GameClass(L::kDecorationClassName));
    // Removes the first decoration found, whether or not this world brings its own. A game without
    // that class yields a null array and nothing is removed.
    if (decorations != nullptr && decorations->Length() > 0)
        QE::Object::Destroy(static_cast<QE::Component*>(decorations->Items()[0])->get_gameObject());
    // Made after the search above, so the new decoration cannot be the one that was just picked
    // for removal.
    if (Exists(DecorationPrefab))
        QE::Object::Instantiate(DecorationPrefab);
    if (Exists(ChildPrefab))
        InstanceUtils::InstantiateUnderReset(ChildPrefab, get_transform());

    Marker = NewMarker(MarkerPrefab, get_transform(), MarkerPosition, QE::Quaternion::get_identity());
    // The steps below are for a world with a marker: the click handler, the title's reveal effect,
    // the run reset and the two flags at the end.
    if (Marker == nullptr)
        return;
    // While OnMarkerClicked is selecting a world, Switching is true and the new world's marker
    // starts hidden even if CanShow would allow it.
    Marker->SetVisible(SlopeMarker::CanShow() && !Statics().Switching);
    // The handler is bound by its registered name, and the last argument matches its parameter
    // count. Renaming the method means changing this string and the class table together.
    AddClick(Marker, BoundDelegate<PanelCallback>(this, "OnMarkerClicked", 0));

    TitleObject* title = controller->titleObject;
    if (Exists(title) && Exists(title->slopeEffect))
        title->slopeEffect->Configure(RevealEmitterPrefab, RevealFillSound, RevealFillDelay, RevealFillDuration);

    const int32_t state = controller->get_State();
    // The comparisons rely on the numeric order of the state constants. States up to the title
    // intro are left alone. With a score above 0, an open menu is closed and other states exit the
    // run. With no score, states past the title exit the run, while the title itself just clears
    // it. A score of 120 in the menu state thus calls SetMenuOpen(false) and not ExitRun.
    if (state > GameController::kStateTitleIntro)
    {
        if (controller->get_RunScore() > 0.0f)
        {
            if (state == GameController::kStateMenu)
                controller->SetMenuOpen(false);
            else
                controller->ExitRun(1);
        }
        else if (state > GameController::kStateTitle)
            controller->ExitRun(1);
        else
            controller->ClearRun();
    }
    // Cleared after the marker's visibility was decided above; clearing it earlier would let the
    // marker show during a switch.
    Statics().Switching = false;
    Configured = true;
}

// Undoes what Configure left outside this object: the marker's game object and the page groups.
void WorldItem::OnDestroy()
{
    if (Exists(Marker))
        QE::Object::Destroy(Marker->get_gameObject());
    PopupManager* popups = PopupManager::get_Instance();
    for (int64_t i = 0; Exists(popups) && PageGroups != nullptr && i < int64_t(PageGroups->Length()); ++i)
        popups->RemovePageGroup(PageGroups->Items()[i]);
    // Another world may have woken and taken Current before this one is destroyed. The comparison
    // keeps the old world from wiping out the new one's entry.
    if (Statics().Current == this)
        Statics().Current = nullptr;
}

// Selects the next world. When the group reports success the goals are renewed; otherwise the
// popup of kind 3 opens.
void WorldItem::OnMarkerClicked()
{
    ItemGroup* worlds = GroupForClick(L::kWorldsGroupName, this);
    if (worlds == nullptr)
        return;
    // Raised before SelectNext, because a world that wakes during that call reads it in Configure.
    // The missing-group return comes earlier, so the flag cannot be left raised by it.
    Statics().Switching = true;
    if (worlds->SelectNext(true))
        RefreshGoals();
    else
        Checked(PopupManager::get_Instance())->OpenKind(3);
    Statics().Switching = false;
}

// Can be called without a marker, since SetIndicator returns early then; UpdateMarker depends on
// that.
void WorldItem::UpdateMarkerIndicator() { SetIndicator(Marker, this, L::kWorldsGroupName); }

void WorldItem::UpdateMarker()
{
    if (Exists(Marker))
    {
        if (SlopeMarker::CanShow())
            Marker->SetShown(true);
        else
            Marker->SetVisible(false);
    }
    UpdateMarkerIndicator();
}

// Compares object names, not pointers, so an entry matches even if it refers to a different object
// of the same name.
CharacterItem* WorldItem::GetCharacterVariant()
{
    CharacterItem* current = CharacterItem::get_Current();
    if (current == nullptr)
    {
        // The run starts with the character of the characters group's
        // selection.
        ItemManager::NameDefaultOfNoItem(L::kCharactersGroupName,
                                         "a run starts with the character it names: the run has none to start with");
        return nullptr;
    }
    mrt::String* name = current->get_name();
    // The first match wins. Null entries and entries without a live Character are skipped. With
    // the current character named "fox" and the entries (bear, V1) and (fox, V2), the result is
    // V2. Variant is returned as stored, so an entry that leaves it unset gives null.
    for (int32_t i = 0; i < ListCount(CharacterVariants); ++i)
    {
        CharacterVariant* entry = ListAt(CharacterVariants, i);
        if (entry != nullptr && Exists(entry->Character) && TextEquals(entry->Character->get_name(), name))
            return entry->Variant;
    }
    return current;
}

// The five content hooks hold no state of their own; they pass the world's Packs, and the callback
// where there is one, on to AssetPackRegistry.
bool WorldItem::DoIsContentAvailable() { return AssetPackRegistry::AllAvailable(Packs); }
void WorldItem::DoDownloadContent(ContentCallback* callback) { AssetPackRegistry::Download(Packs, callback); }
void WorldItem::DoLoadContent(ContentCallback* callback) { AssetPackRegistry::Load(Packs, callback); }
void WorldItem::DoApply() { AssetPackRegistry::Activate(Packs); }
void WorldItem::DoRemove() { AssetPackRegistry::MarkForRelease(Packs); }

// ---------------------------------------------------------------------------
// Characters

CharacterItemStatics& CharacterItem::Statics()
{
    return *mrt::StaticFields<CharacterItemStatics>(mrt::GetClass<CharacterItem>());
}

void CharacterItem::Constructor()
{
    Item::Constructor();
    StartDelay = 2.8f;
    MarkerOffset = Vector3(6.0f, -1.0f, 1.0f);
    // Set explicitly because a quaternion of four zeros is not a rotation.
    MarkerRotation = QE::Quaternion::get_identity();
}

// Current is set first, then the marker is tried; a marker that cannot be made yet is tried again
// from UpdateMarker.
void CharacterItem::Awake()
{
    Statics().Current = this;
    CreateMarker();
}

void CharacterItem::CreateMarker()
{
    ItemGroup* characters = FindGroup(L::kCharactersGroupName);
    // With fewer than two unlocked characters a click would have nothing to switch to, so no
    // marker is made.
    if (characters == nullptr || characters->CountUnlocked() < 2)
        return;
    // The item's own position is a placeholder here; PositionMarker moves the copy before its
    // visibility is set.
    Marker = NewMarker(MarkerPrefab, get_transform(), get_transform()->get_position(), MarkerRotation);
    if (Marker == nullptr)
        return;
    PositionMarker();
    Marker->SetVisible(SlopeMarker::CanShow());
    AddClick(Marker, BoundDelegate<PanelCallback>(this, "OnMarkerClicked", 0));
}

// Needs an existing marker, which both callers make sure of. The place is the world's anchor plus
// this character's offset: with the default offset (6, -1, 1) and an anchor of (10, 2, 0) it is
// (16, 1, 1). Without a world the anchor counts as zero.
void CharacterItem::PositionMarker()
{
    WorldItem* world = WorldItem::get_Current();
    const Vector3 anchor = Exists(world) ? world->CharacterMarkerAnchor : Vector3(0.0f, 0.0f, 0.0f);
    QE::Transform* placed = Checked(Marker)->get_transform();
    placed->set_position(Vector3(MarkerOffset.x + anchor.x, MarkerOffset.y + anchor.y, MarkerOffset.z + anchor.z));
    placed->set_rotation(MarkerRotation);
    // Comes last, once position and rotation are set, so that it works on the final pose and is
    // not overwritten by it.
    Marker->PlaceOnSlope();
}

void CharacterItem::UpdateMarkerIndicator() { SetIndicator(Marker, this, L::kCharactersGroupName); }

// Recomputes the position on each call, so a change of world, and with it of the anchor, reaches
// an existing marker.
void CharacterItem::UpdateMarker()
{
    if (Exists(Marker))
        Marker->UpdateMarker();
    else
        CreateMarker();
    // Tested a second time because CreateMarker may have made a marker just now or may have
    // declined again.
    if (Exists(Marker))
    {
        PositionMarker();
        if (SlopeMarker::CanShow())
            Marker->SetShown(true);
        else
            Marker->SetVisible(false);
    }
    UpdateMarkerIndicator();
}

// Stops without a sound or new goals when the group is missing or SelectNext reports no change.
// Unlike the world's click, it opens no popup.
void CharacterItem::OnMarkerClicked()
{
    ItemGroup* characters = GroupForClick(L::kCharactersGroupName, this);
    if (characters == nullptr || !characters->SelectNext(false))
        return;
    WorldItem* world = WorldItem::get_Current();
    // Read after the selection, so the sound belongs to the newly chosen character, or to its
    // variant if the current world lists one.
    CharacterItem* chosen = Exists(world) ? world->GetCharacterVariant() : CharacterItem::get_Current();
    if (Exists(chosen))
        Checked(GameAudioManager::get_Instance())->PlaySound(chosen->SelectSound);
    RefreshGoals();
}

void CharacterItem::OnDestroy()
{
    if (Exists(Marker))
        QE::Object::Destroy(Marker->get_gameObject());
    // As with worlds, a character that woke later may already hold Current and must keep it.
    if (Statics().Current == this)
        Statics().Current = nullptr;
}

// ---------------------------------------------------------------------------
// The companion

void CompanionItem::Constructor()
{
    Item::Constructor();
    StartX = 50.0f;
    Replacements = NewList<Player>();
    // Update relies on CatchUpDistance not exceeding TeleportDistance: a teleport sets the gap to
    // exactly CatchUpDistance, and the catch-up step then follows in the same call.
    CatchUpDistance = 100.0f;
    TeleportDistance = 150.0f;
    LeadDistance = 100.0f;
}

void CompanionItem::OnEnable()
{
    GameController* controller = Checked(GameController::get_Instance());
    // The delegate is created once and kept, so OnDisable can remove the very one that was added
    // and enabling again reuses it.
    if (stateHandler == nullptr)
        stateHandler = BoundDelegate<GameStateChangedHandler>(this, "OnGameStateChanged", 1);
    controller->add_StateChanged(stateHandler);
}

void CompanionItem::OnDisable()
{
    // Unlike in OnEnable, the controller may be gone by now, for instance while a scene is torn
    // down, so its absence is tolerated.
    GameController* controller = GameController::get_Instance();
    if (Exists(controller) && stateHandler != nullptr)
        controller->remove_StateChanged(stateHandler);
}

// Keeps player slot 1 in step with the game: the leave state empties it, and the playing state
// fills it if no live player is there. Entering the playing state again therefore does not spawn a
// second companion.
void CompanionItem::OnGameStateChanged(int32_t state)
{
    if (state == GameController::kStateLeave)
    {
        PlayerRegistry::Unregister(1);
        return;
    }
    if (state != GameController::kStatePlaying || Exists(PlayerRegistry::Get(1)))
        return;
    float height = 0.0f;
    Slope* slope = Slope::GetSlope(0);
    // The spawn depends on the slope having a surface at StartX. Without one, no companion appears
    // until a later change to the playing state.
    if (Exists(slope) && slope->TryGetSurfaceHeight(StartX, height))
        PlayerRegistry::Spawn(Prefab, 1, Vector3(StartX, height, 0.0f), QE::Quaternion::get_identity());
}

// Handles one situation per call, by distance to the camera along x: far behind, far ahead, or
// near enough to steer. The far-behind case returns early, so no jump input is written then.
void CompanionItem::Update()
{
    Player* companion = PlayerRegistry::Get(1);
    CameraFollow* follower = CameraFollow::get_Instance();
    if (!Exists(companion) || !companion->get_gameObject()->get_activeInHierarchy() || !Exists(follower))
        return;
    QE::Transform* transform = companion->get_transform();
    const Vector3 position = transform->get_position();
    const float cameraX = follower->get_transform()->get_position().x;
    // Positive when the companion is behind the camera. The lead test further down uses the
    // opposite sign.
    float gap = cameraX - position.x;
    MotionBody* body = companion->body;
    // With the default distances, a camera at x = 400 and a companion at 240 give a gap of 160, so
    // the body is put at x = 300. The gap becomes 100, which also satisfies the catch-up test
    // below. The body's radius is added to the surface height so that it is not placed with its
    // origin on the surface.
    if (gap >= TeleportDistance)
    {
        gap = CatchUpDistance;
        const float x = cameraX - gap;
        float height = 0.0f;
        Slope* slope = Slope::GetSlope(0);
        if (Exists(slope) && slope->TryGetSurfaceHeight(x, height))
            Checked(body)->Teleport(x, height + body->radius, 0.0f);
    }
    if (gap >= CatchUpDistance)
    {
        // Once the companion bears the name of the last replacement it is not swapped again,
        // otherwise each further frame at this distance would swap it anew.
        const bool isReplacement = Exists(Replacement) && TextEquals(companion->get_name(), Replacement->get_name());
        if (!isReplacement && ListCount(Replacements) > 0)
        {
            Player* prefab = ListAt(Replacements, QE::Random::Range(0, ListCount(Replacements)));
            // The pose is taken before the old companion is despawned, and read afresh instead of
            // using the position from the top, which predates a teleport.
            const Vector3 at = transform->get_position();
            const QE::Quaternion rotation = transform->get_rotation();
            ObjectPool::Despawn(companion->get_gameObject());
            Replacement = PlayerRegistry::ReplaceWith(companion, prefab, at, rotation);
        }
        // Also reached when nothing was swapped: a companion this far behind gets no new jump
        // input.
        return;
    }
    if (position.x - cameraX > LeadDistance)
    {
        // The mounted form leaves its mount (found by name: the form lives in
        // the player forms).
        mrt::Class* mounted = GameClass("PlayerSkierMounted");
        // A companion that is too far ahead but not of this class falls through to the normal
        // steering below.
        if (mounted != nullptr && mrt::IsInstance(companion, mounted) != nullptr)
        {
            if (const mrt::MethodInfo* dismount = mrt::ClassFindMethod(mounted, "Dismount", 0, 0))
            {
                mrt::Exception* error = nullptr;
                mrt::Invoke(dismount, companion, nullptr, &error);
                // Invoke hands an exception back through the pointer instead of throwing it, so it
                // is raised again here and not lost.
                if (error != nullptr)
                    mrt::Raise(error);
            }
            return;
        }
    }
    Skier* skier = companion->GetComponent<Skier>();
    if (!Exists(skier))
        return;
    // Jump input is either 0 or 1. It stays 0 unless one of the two branches finds a reason to
    // press.
    float press = 0.0f;
    if (Checked(body)->get_IsGrounded())
    {
        mrt::ArrayOf<mrt::Object*>* obstacles = ObjectsOfClass(GameClass(L::kJumpableClassName));
        for (int64_t i = 0; obstacles != nullptr && i < int64_t(obstacles->Length()); ++i)
        {
            const float ahead =
                static_cast<QE::Component*>(obstacles->Items()[i])->get_transform()->get_position().x - position.x;
            // Both bounds are exclusive. For a companion at x = 50, an obstacle at 58 is 8 ahead
            // and triggers the jump; ones at 50 or 60 do not. One hit is enough, so the loop stops
            // there.
            if (ahead > 0.0f && ahead < 10.0f)
            {
                press = 1.0f;
                break;
            }
        }
    }
    else
    {
        float height = 0.0f;
        Vector3 normal(0.0f, 1.0f, 0.0f);
        Slope* slope = Slope::GetSlope(0);
        // Without a surface below, press stays 0.
        if (Exists(slope) && slope->TryGetSurfaceHeightBelow(position.x, position.y, height, normal))
        {
            const Vector3 right = transform->get_right();
            // The dot product is negative when the companion's right axis points into the surface.
            // Over flat ground with normal (0, 1, 0), a right axis of (0.8, -0.6, 0) gives -0.6
            // and presses; (0.8, 0.6, 0) gives 0.6 and does not.
            press = right.x * normal.x + right.y * normal.y + right.z * normal.z < 0.0f ? 1.0f : 0.0f;
        }
    }
    // Written for 0 as well, so a press from an earlier frame is released once its reason is gone.
    skier->set_JumpInput(press);
}

MRT_LIST_INSTANCE(Game::CharacterVariant*)

MRT_CLASS(CharacterVariant, mrt::Object, GameLiterals::kImage, "", "CharacterVariant")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Character", &CharacterVariant::Character);
    c.Field("Variant", &CharacterVariant::Variant);
}

namespace
{
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
// Used for constructors too, since they carry the special-name flag just as property getters do.
constexpr uint16_t kGetter = mrt::kMethodPublic | mrt::kMethodSpecialName;
// For values set while the game runs; they are kept out of the stored data, so a loaded item
// starts without them.
constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
} // namespace

MRT_CLASS(WorldItem, Item, GameLiterals::kImage, "", "WorldItem")
{
    using W = WorldItem;
    c.Field("WorldObject", &W::WorldObject, mrt::kFieldPublic, kNeeded);
    c.Field("WorldValue", &W::WorldValue);
    c.Field("PointsPerUnit", &W::PointsPerUnit);
    c.Field("TextureSet", &W::TextureSet);
    c.Field("MarkerPrefab", &W::MarkerPrefab);
    c.Field("RevealEmitterPrefab", &W::RevealEmitterPrefab);
    c.Field("RevealFillSound", &W::RevealFillSound);
    c.Field("RevealFillDelay", &W::RevealFillDelay);
    c.Field("RevealFillDuration", &W::RevealFillDuration);
    c.Field("CameraOffset", &W::CameraOffset);
    c.Field("PageGroups", &W::PageGroups);
    c.Field("CharacterVariants", &W::CharacterVariants);
    c.Field("StartPosition", &W::StartPosition);
    c.Field("GateOffset", &W::GateOffset);
    c.Field("RandomItems", &W::RandomItems);
    c.Field("MarkerPosition", &W::MarkerPosition);
    c.Field("CharacterMarkerAnchor", &W::CharacterMarkerAnchor);
    c.Field("AmbientPrefabs", &W::AmbientPrefabs, mrt::kFieldPublic, kNeeded);
    c.Field("FixedPlacements", &W::FixedPlacements);
    c.Field("ExtraSetting", &W::ExtraSetting);
    c.Field("MainRules", &W::MainRules, mrt::kFieldPublic, kNeeded);
    c.Field("NamedPlacerRules", &W::NamedPlacerRules);
    c.Field("Placer2Rules", &W::Placer2Rules);
    c.Field("Placer3Rules", &W::Placer3Rules);
    c.Field("Slope0Initial", &W::Slope0Initial, mrt::kFieldPublic, kNeeded);
    c.Field("Slope0Templates", &W::Slope0Templates, mrt::kFieldPublic, kNeeded);
    // The first templates of slopes 2 and 3 are registered without kNeeded, unlike their template
    // sets and unlike slope 0.
    c.Field("Slope2Initial", &W::Slope2Initial);
    c.Field("Slope2Templates", &W::Slope2Templates, mrt::kFieldPublic, kNeeded);
    c.Field("Slope3Initial", &W::Slope3Initial);
    c.Field("Slope3Templates", &W::Slope3Templates, mrt::kFieldPublic, kNeeded);
    c.Field("StartDecoration", &W::StartDecoration, mrt::kFieldPublic, kNeeded);
    c.Field("DecorationOffsetX", &W::DecorationOffsetX);
    c.Field("DecorationPrefab", &W::DecorationPrefab);
    c.Field("ChildPrefab", &W::ChildPrefab);
    c.Field("Marker", &W::Marker, kState);
    c.Field("Configured", &W::Configured, kState);
    c.StaticField("Current", &WorldItemStatics::Current);
    c.StaticField("Switching", &WorldItemStatics::Switching);
    c.Method<&W::Constructor>(".ctor", kGetter);
    c.Method<&W::get_Current>("get_Current", kGetter);
    c.Method<&W::get_Switching>("get_Switching", kGetter);
    c.Method<&W::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&W::OnDestroy>("OnDestroy", mrt::kMethodPrivate);
    c.Method<&W::Configure>("Configure");
    c.Method<&W::IsConfigured>("IsConfigured");
    c.Method<&W::UpdateMarkerIndicator>("UpdateMarkerIndicator");
    c.Method<&W::UpdateMarker>("UpdateMarker");
    // BoundDelegate in Configure looks for this exact name.
    c.Method<&W::OnMarkerClicked>("OnMarkerClicked");
    c.Method<&W::GetCharacterVariant>("GetCharacterVariant");
    // The registered names of the content hooks drop the "Do" of the C++ methods, so a search for
    // one spelling misses the other.
    c.Method<&W::DoIsContentAvailable>("IsContentAvailable", kOverride);
    c.Method<&W::DoDownloadContent>("DownloadContent", kOverride);
    c.Method<&W::DoLoadContent>("LoadContent", kOverride);
    c.Method<&W::DoApply>("Apply", kOverride);
    c.Method<&W::DoRemove>("Remove", kOverride);
}

MRT_CLASS(CharacterItem, Item, GameLiterals::kImage, "", "CharacterItem")
{
    using C = CharacterItem;
    c.Field("StartProp", &C::StartProp);
    c.Field("StartPropOffset", &C::StartPropOffset);
    c.Field("StartPropDelay", &C::StartPropDelay);
    c.Field("PlayerPrefab", &C::PlayerPrefab, mrt::kFieldPublic, kNeeded);
    c.Field("StartDelay", &C::StartDelay);
    c.Field("SectionExtra", &C::SectionExtra);
    c.Field("PreviewPrefab", &C::PreviewPrefab);
    c.Field("MarkerPrefab", &C::MarkerPrefab);
    c.Field("MarkerOffset", &C::MarkerOffset);
    c.Field("MarkerRotation", &C::MarkerRotation);
    c.Field("Marker", &C::Marker, kState);
    c.StaticField("Current", &CharacterItemStatics::Current);
    c.Method<&C::Constructor>(".ctor", kGetter);
    c.Method<&C::get_Current>("get_Current", kGetter);
    c.Method<&C::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&C::OnDestroy>("OnDestroy", mrt::kMethodPrivate);
    c.Method<&C::CreateMarker>("CreateMarker");
    c.Method<&C::PositionMarker>("PositionMarker");
    c.Method<&C::UpdateMarkerIndicator>("UpdateMarkerIndicator");
    c.Method<&C::UpdateMarker>("UpdateMarker");
    // CreateMarker binds the click by this name.
    c.Method<&C::OnMarkerClicked>("OnMarkerClicked");
}

MRT_CLASS(CompanionItem, Item, GameLiterals::kImage, "", "CompanionItem")
{
    using C = CompanionItem;
    c.Field("Prefab", &C::Prefab);
    c.Field("StartX", &C::StartX);
    c.Field("Replacements", &C::Replacements);
    c.Field("CatchUpDistance", &C::CatchUpDistance);
    c.Field("TeleportDistance", &C::TeleportDistance);
    c.Field("LeadDistance", &C::LeadDistance);
    // Holds the last swapped-in companion, whose name Update compares to avoid repeated swaps.
    c.Field("Replacement", &C::Replacement, kState);
    c.Field("stateHandler", &C::stateHandler, kState);
    c.Method<&C::Constructor>(".ctor", kGetter);
    c.Method<&C::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&C::OnDisable>("OnDisable", mrt::kMethodPrivate);
    // OnEnable binds the state handler by this name, with one parameter.
    c.Method<&C::OnGameStateChanged>("OnGameStateChanged");
    c.Method<&C::Update>("Update", mrt::kMethodPrivate);
}
} // namespace Game
