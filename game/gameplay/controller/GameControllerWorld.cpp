// The game controller's world of a run: the slopes, placers and spawners, the
// start gate, the preview and the player's spawn, the slope markers, the
// ambient objects placed in view, and the results and sign-in callbacks.
#include "game/gameplay/controller/GameController.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ObjectChecks.h"
#include "game/frontend/menus/NameEntryPanel.h"
#include "game/frontend/menus/TitleObject.h"
#include "game/gameplay/chase/FinishZone.h"
#include "game/gameplay/combo/ComboMeter.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/controller/GameControllerInternal.h"
#include "game/gameplay/controller/SpawnDescriptor.h"
#include "game/gameplay/player/Gear.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/player/PlayerRegistry.h"
#include "game/gameplay/slope/Slope.h"
#include "game/gameplay/slope/SlopeObjectPlacer.h"
#include "game/gameplay/world/PropScheduler.h"
#include "game/gameplay/world/ViewSpawner.h"
#include "game/services/AppManager.h"
#include "game/services/GameAudioManager.h"
#include "game/services/MissionManager.h"
#include "game/services/SocialService.h"
#include "game/services/WorldItem.h"
#include "scriptapi/math/Mathf.h"
#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;
using QE::Vector3;

using namespace GameControllerInternal;

// ---------------------------------------------------------------------------
// The world

void GameController::SetSpawnersEnabled(bool enabled)
{
    // Each instance is tested on its own, so a missing scheduler does not keep the view spawner
    // from being switched.
    if (PropScheduler* scheduler = PropScheduler::get_Instance(); Exists(scheduler))
        scheduler->set_enabled(enabled);
    if (ViewSpawner* spawner = ViewSpawner::get_Instance(); Exists(spawner))
        spawner->set_enabled(enabled);
}

// Takes the last run's world down. Placers, slopes and spawners are only disabled, for BuildWorld
// to enable again, while the finish zone and the start gate are destroyed.
void GameController::ResetWorld()
{
    if (FinishZone* zone = FinishZone::get_Instance(); Exists(zone))
        QE::Object::Destroy(zone->get_gameObject());
    // The placers go off before the slopes and BuildWorld brings them back after the slopes, so
    // neither method leaves a placer enabled over a disabled slope on its way.
    for (int64_t i = 0; i < int64_t(Checked(sectionPlacers)->Length()); ++i)
        Checked(sectionPlacers->Items()[i])->set_enabled(false);
    for (int64_t i = 0; i < int64_t(Checked(slopes)->Length()); ++i)
        Checked(slopes->Items()[i])->set_enabled(false);
    SetSpawnersEnabled(false);
    Checked(ComboMeter::get_Instance())->RefreshFromRank();
    Checked(MissionManager::get_Instance())->ReloadGoals();
    // Index 0 is the one SpawnPlayer passes to the registry when it makes the next player.
    PlayerRegistry::Unregister(0);
    // SpawnPlayer also destroys the gate when a run begins, and neither method clears the field,
    // so the gate is tested before it is destroyed.
    if (Exists(startGate))
        QE::Object::Destroy(startGate);
    Checked(titleObject)->ResetSlopeEffect();
}

// Expects ResetWorld to have run before when a world already stands. The slopes are enabled and
// rebuilt first, because the gate's height is read from slope 0 further down.
void GameController::BuildWorld()
{
    for (int64_t i = 0; i < int64_t(Checked(slopes)->Length()); ++i)
    {
        Slope* slope = Checked(slopes->Items()[i]);
        slope->set_enabled(true);
        slope->Rebuild();
    }
    for (int64_t i = 0; i < int64_t(Checked(sectionPlacers)->Length()); ++i)
        Checked(sectionPlacers->Items()[i])->set_enabled(true);
    SetSpawnersEnabled(true);
    // The query's result is not tested, so y gets a starting value of 0. A surface height of 3 at
    // x 0 with a gate offset of (2, 1, 0) puts the gate at (2, 4, 0).
    float y = 0.0f;
    Checked(Slope::GetSlope(0))->TryGetSurfaceHeight(0.0f, y);
    const Vector3 at = Vector3(0.0f, y, 0.0f) + Checked(WorldItem::get_Current())->GateOffset;
    QE::Object* clone = QE::Object::Instantiate(Checked(startGatePrefab), at, QE::Quaternion::get_identity());
    // IsInstance gives null for a clone that is not a game object; the gate is then neither
    // parented nor reported to the title object.
    startGate = static_cast<QE::GameObject*>(mrt::IsInstance(clone, mrt::GetClass<QE::GameObject>()));
    if (startGate != nullptr)
    {
        startGate->get_transform()->set_parent(get_transform());
        Checked(titleObject)->set_GatePlaced(true);
    }
}

// The slope effect is replayed last, since ResetWorld has just reset it and the slopes stand again
// only after BuildWorld.
void GameController::RebuildWorld()
{
    ResetWorld();
    BuildWorld();
    Checked(titleObject)->ReplaySlopeEffect();
}

// The preview comes from the object pool and stays in previewObject until SpawnPlayer hands it
// back to the pool.
void GameController::SpawnPreview()
{
    CharacterItem* setup = Checked(Checked(WorldItem::get_Current())->GetCharacterVariant());
    previewObject =
        ObjectPool::Spawn(setup->StartProp, startPosition + setup->StartPropOffset, QE::Quaternion::get_identity());
}

// Replaces the preview with the real player at the same start position, this time without the
// start prop's offset.
void GameController::SpawnPlayer()
{
    if (Exists(previewObject))
        ObjectPool::Despawn(previewObject);
    CharacterItem* setup = Checked(Checked(WorldItem::get_Current())->GetCharacterVariant());
    Player* player = PlayerRegistry::Spawn(setup->PlayerPrefab, 0, startPosition, QE::Quaternion::get_identity());
    // Start gear is put on before PlayerSpawned is raised, so the handlers receive a player that
    // is already equipped.
    if (Exists(startGear))
        Checked(player)->Equip(startGear, false);
    if (PlayerSpawned != nullptr)
        PlayerSpawned->Invoke(player);
    // The gate is removed only after the handlers have run; RebuildWorld places a new one for the
    // next run.
    if (Exists(startGate))
        QE::Object::Destroy(startGate);
    // The extra is optional, and the slope placer is only asked for when the character has one.
    if (Exists(setup->SectionExtra))
        Checked(SlopeObjectPlacer::get_Main())->EnsureState(setup->SectionExtra);
    Checked(GameAudioManager::get_Instance())->PlayMusic(runMusic, false);
}

void GameController::OnResultsDialogClosed()
{
    if (Exists(resultsObject))
        resultsObject->Save();
}

// A failed sign-in does nothing. After a successful one the high scores are sent again, then the
// stored best distance is reported in whole units: 1234.9 goes out as 1234, and a stored value of
// 0 or less is not reported.
void GameController::OnSignedIn(bool signedIn)
{
    if (!signedIn)
        return;
    AppManager::ResendHighScores();
    const float best = AppManager::GetFloat(Literal(L::kBestDistanceKey));
    if (best > 0.0f)
        Checked(SocialService::get_Instance())->ReportScore(QE::Mathf::FloorToInt(best));
}

// The two markers are independent: a missing current character does not stop the world's marker
// from being updated.
void GameController::RefreshMarkers()
{
    if (CharacterItem* character = CharacterItem::get_Current(); Exists(character))
        character->UpdateMarker();
    if (WorldItem* world = WorldItem::get_Current(); Exists(world))
        world->UpdateMarker();
}

// Parks the countdown at the largest float rather than keeping a separate flag;
// RestartAmbientTimer ends the pause by drawing a new delay.
void GameController::StopSpawnTimer() { ambientCountdown = FLT_MAX; }

void GameController::RestartAmbientTimer() { ambientCountdown = QE::Random::Range(ambientDelayMin, ambientDelayMax); }

// Tries to place one ambient prefab at the edge of the view. The timer is restarted whether or not
// there was a prefab or a surface to use, so one empty attempt does not end the series.
void GameController::SpawnInView(int32_t index)
{
    // A null array counts as an empty one.
    const int64_t count = ambientPrefabs != nullptr ? int64_t(ambientPrefabs->Length()) : 0;
    if (count == 0)
    {
        RestartAmbientTimer();
        return;
    }
    // An index past the end takes the last entry: with 3 prefabs, index 5 gives entry 2. Only the
    // upper end is limited, so the index must not be negative.
    SpawnDescriptor* entry = Checked(ambientPrefabs->Items()[std::min<int64_t>(index, count - 1)]);
    Slope* slope = Checked(Slope::GetSlope(0));
    QE::Camera* camera = Checked(QE::Camera::get_main());
    // The view corner has to be found at the slope's distance from the camera. A camera at z -10
    // and a slope at z 2 give a depth of 12.
    const float depth =
        std::fabs(slope->get_transform()->get_position().z - camera->get_transform()->get_position().z);
    const Vector3 corner = camera->ViewportToWorldPoint(Vector3(0.0f, 0.0f, depth));
    // A positive offset moves the object left, out past the view's edge: corner x 40 with offset 5
    // gives 35. The corner's y is not used, since the height comes from the slope.
    const float x = corner.x - float(entry->XOffset);
    float height = 0.0f;
    Vector3 normal(0.0f, 1.0f, 0.0f);
    // Without a surface at this x nothing is placed, and the next attempt waits for the timer.
    if (slope->TryGetSurfaceHeightAndNormal(x, height, normal))
    {
        // Looking along z with the surface normal as the up direction tilts the object with the
        // slope while it keeps facing the same way.
        const QE::Quaternion rotation = entry->AlignToSlope
                                            ? QE::Quaternion::LookRotation(Vector3(0.0f, 0.0f, 1.0f), normal)
                                            : QE::Quaternion::get_identity();
        Checked(SlopeObjectPlacer::get_Main())
            ->TryPlaceAt(entry->GetComponent<PlacementRule>(), kPlaceIgnoreMinX | kPlaceIgnoreSpacing,
                         Vector3(x, height + entry->HeightOffset, corner.z), rotation);
    }
    RestartAmbientTimer();
}
} // namespace Game
