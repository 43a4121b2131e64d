/*
 * Binds each setting's on and off state to the place that holds it, so a toggle keeps no copy of
 * its own: a stored preference, the resource manager's quality flag, the audio manager's switches
 * or the game controller's pause. Value reads that place and SetTo writes it. PauseToggle also
 * listens to the controller between OnEnable and OnDisable, so that it redraws when something else
 * changes the state.
 */
#include "game/frontend/menus/SettingToggles.h"
#include "game/services/StoredPreferences.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ObjectChecks.h"
#include "game/frontend/menus/TitleMenuLiterals.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/GameAudioManager.h"
#include "game/services/GameResourceManager.h"
#include "scriptapi/device/PlayerPrefs.h"

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
mrt::String* PreferenceKey() { return mrt::StringNew(GameLiterals::kPreferenceToggleKey); }
GameAudioManager* Audio() { return Checked(GameAudioManager::get_Instance()); }
} // namespace

// The stored number is inverted: 0 means on and 1 means off. SetTo(false) writes 1, after which
// Value answers false; both sides must keep the same inversion.
bool PreferenceToggle::Value() { return StoredPreferenceSwitch(GameLiterals::kPreferenceToggleKey, 0) == 0; }
void PreferenceToggle::SetTo(bool value) { QE::PlayerPrefs::SetInt(PreferenceKey(), value ? 0 : 1); }

bool QualityToggle::Value() { return GameResourceManager::get_HighQuality(); }
// The argument is ignored and the current flag is flipped, so calling this with the value already
// in force still changes the quality.
void QualityToggle::SetTo(bool) { GameResourceManager::set_HighQuality(!GameResourceManager::get_HighQuality()); }

bool MusicToggle::Value() { return Audio()->get_MusicOn(); }
void MusicToggle::SetTo(bool value) { Audio()->set_MusicOn(value); }

bool SoundToggle::Value() { return Audio()->get_SoundOn(); }
void SoundToggle::SetTo(bool value) { Audio()->set_SoundOn(value); }

bool PauseToggle::Value() { return Checked(GameController::get_Instance())->get_IsPaused(); }
void PauseToggle::SetTo(bool value) { Checked(GameController::get_Instance())->SetPaused(value); }

namespace
{
// Adding and removing both build their handler here, so the target and the method name agree. The
// name must match the one registered for OnGameStateChanged in the class block below.
GameStateChangedHandler* StateHandler(PauseToggle* toggle)
{
    return BoundDelegate<GameStateChangedHandler>(toggle, "OnGameStateChanged", 1);
}
} // namespace

void PauseToggle::OnEnable()
{
    MenuToggle::OnEnable();
    // Enabling requires a live controller, since without the subscription the sign would go stale.
    Checked(GameController::get_Instance())->add_StateChanged(StateHandler(this));
}

void PauseToggle::OnDisable()
{
    MenuButton::OnDisable();
    // On disable the controller may already be gone, for example while a scene is torn down, so a
    // missing one is skipped instead of raised.
    if (GameController* controller = GameController::get_Instance(); Exists(controller))
        controller->remove_StateChanged(StateHandler(this));
}

// The state passed in is not used; the redraw asks for the current value again.
void PauseToggle::OnGameStateChanged(int32_t) { UpdateVisual(); }

namespace
{
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kAccessor = kOverride | mrt::kMethodSpecialName;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
} // namespace

#define SETTING_TOGGLE_CLASS(T)                                                                                        \
    c.Method<&T::Constructor>(".ctor", kCtor);                                                                         \
    c.Method<&T::Value>("get_Value", kAccessor);                                                                       \
    c.Method<&T::SetTo>("set_Value", kAccessor);

MRT_CLASS(PreferenceToggle, MenuToggle, GameLiterals::kImage, "", "PreferenceToggle")
{
    SETTING_TOGGLE_CLASS(PreferenceToggle)
}
MRT_CLASS(QualityToggle, MenuToggle, GameLiterals::kImage, "", "QualityToggle")
{
    SETTING_TOGGLE_CLASS(QualityToggle)
    c.Method<&QualityToggle::HideSelf>("HideSelf", mrt::kMethodPrivate);
}
MRT_CLASS(MusicToggle, MenuToggle, GameLiterals::kImage, "", "MusicToggle")
{
    SETTING_TOGGLE_CLASS(MusicToggle)
}
MRT_CLASS(SoundToggle, MenuToggle, GameLiterals::kImage, "", "SoundToggle")
{
    SETTING_TOGGLE_CLASS(SoundToggle)
}
MRT_CLASS(PauseToggle, MenuToggle, GameLiterals::kImage, "", "PauseToggle")
{
    SETTING_TOGGLE_CLASS(PauseToggle)
    c.Method<&PauseToggle::OnEnable>("OnEnable", mrt::kMethodFamily);
    c.Method<&PauseToggle::OnDisable>("OnDisable", mrt::kMethodFamily);
    c.Method<&PauseToggle::OnGameStateChanged>("OnGameStateChanged");
}
MRT_CLASS(AlwaysOnToggle, MenuToggle, GameLiterals::kImage, "", "AlwaysOnToggle")
{
    SETTING_TOGGLE_CLASS(AlwaysOnToggle)
    c.Method<&AlwaysOnToggle::Available>("IsAvailable", kOverride);
}
#undef SETTING_TOGGLE_CLASS
} // namespace Game
