#pragma once
// A touchable sign standing on the slope in front of the player at the
// title: it swings into view when nothing else covers the screen (animated
// with pooled show and hide effects, or at once), wobbles now and then or
// shows an indicator as its owner asks, and clicks like a button while shown
// at the title. SlopeMarkerAlt is the same marker as a second component type.
#include "game/frontend/menus/MenuButton.h"
#include "platform/runtime/MrtCoroutine.h"

namespace Game
{
struct PooledRef;

struct SlopeMarker : MenuButton
{
    QuarnEngine::GameObject* Visual;
    QuarnEngine::GameObject* Indicator;
    QuarnEngine::GameObject* ShowEffectPrefab;
    QuarnEngine::GameObject* HideEffectPrefab;
    QuarnEngine::Vector3 HiddenLocalPosition;
    QuarnEngine::Vector3 SwingEuler;
    QuarnEngine::Vector3 WobbleEuler;
    PooledRef* SpawnedEffect;
    bool IsShown;
    bool IndicatorOn;
    bool Wobble;
    bool IsPlaced;

    void Constructor();
    // Markers may show: the controller is there, and no menu screen, HUD
    // panel, popup, deferred menu, overlay panel or pending goal review
    // covers the title.
    static bool CanShow();
    // Stands the marker on slope 0's surface below it, upright on the
    // surface normal; without a slope or a surface there it stays unplaced.
    void PlaceOnSlope();
    void SetShown(bool show);
    void SetVisible(bool value);
    void SetIndicatorState(bool indicatorOn, bool wobble);
    // The controller's refresh: placed once, then from the title state on
    // shown exactly when markers may show.
    void UpdateMarker();
    void RefreshVisibility();
    // Clicks while shown at the title; no press effect.
    void OnTouchDown(QuarnEngine::Vector3 worldPoint);
    bool get_IsShown() { return IsShown; }
    QuarnEngine::GameObject* get_SpawnedObject();
    // Despawns a previous effect that still lives and keeps the new one.
    void SetSpawnedEffect(QuarnEngine::GameObject* instance);
    void HideIndicator();
    void TearDown();
    void OnDestroy() { TearDown(); }
    mrt::corlib::IEnumerator* WobbleRoutine();

private:
    void SpawnEffect(QuarnEngine::GameObject* prefab);
};

struct SlopeMarkerAlt : SlopeMarker
{
    void Constructor() { SlopeMarker::Constructor(); }
};
} // namespace Game
