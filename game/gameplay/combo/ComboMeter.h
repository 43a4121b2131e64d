#pragma once
// The run's score multiplier. Every trick award first raises the multiplier
// by its increment, up to the cap the current rank gives, and then adds
// multiplier x points to the run total through the game controller, which
// shows the award's text. A switch of the player's form loses the combo.
// The meter creates its HUD indicators when it wakes and has them refresh
// whenever it takes the cap from the rank again.
#include "game/gameplay/player/PlayerEvents.h"
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct ComboMeter;
struct ComboIndicator;
struct SoundAsset;

// The meter's change callback: the new multiplier.
struct ComboChangedHandler : mrt::MulticastDelegate
{
    void Invoke(int32_t multiplier);
};
// (the current player, the multiplier the combo reached)
using ComboScoredHandler = PlayerDelegate<25, Player*, int32_t>;

struct ComboMeterStatics
{
    ComboMeter* Instance;
    ComboScoredHandler* ComboScored;
};

struct ComboMeter : QuarnEngine::MonoBehaviour
{
    mrt::corlib::List<ComboIndicator*>* IndicatorPrefabs;
    SoundAsset* LostSound;
    ComboChangedHandler* ComboChanged;
    mrt::corlib::List<ComboIndicator*>* Indicators;
    int32_t Multiplier;
    int32_t MaxMultiplier;

    static ComboMeterStatics& Statics();
    static ComboMeter* get_Instance() { return Statics().Instance; }
    void Constructor();
    // Takes the instance slot and creates one indicator under the meter for
    // each prefab, owned by this meter.
    void Awake();
    void Start() { RefreshFromRank(); }
    void OnEnable();
    void OnDisable();
    int32_t get_Multiplier() { return Multiplier; }
    int32_t get_MaxMultiplier() { return MaxMultiplier; }
    // Nothing once the run is over. Below the cap the multiplier rises by the
    // increment (never past the cap) and the change is announced; then the
    // points count multiplier times.
    void Award(mrt::String* text, int32_t increment, float points);
    void Award(mrt::String* text, float points) { Award(text, 1, points); }
    // A combo that was on is lost: the lost sound, the HUD's combo display
    // cleared, the multiplier back to 0 and announced.
    void ResetCombo();
    // The multiplier starts again from 0 (unannounced) under the current
    // rank's cap (the value of its reward tier; the rank manager and its
    // tier must exist), and the indicators refresh.
    void RefreshFromRank();
    void OnPlayerSwitched(Player* oldForm, Player* newForm);
    void add_ComboChanged(ComboChangedHandler* handler);
    void remove_ComboChanged(ComboChangedHandler* handler);
};
} // namespace Game
