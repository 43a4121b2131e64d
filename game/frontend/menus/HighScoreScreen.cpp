#include "game/frontend/menus/HighScoreScreen.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/services/SaveData.h"

namespace Game
{
HighScoreScreenStatics& HighScoreScreen::Statics()
{
    return *mrt::StaticFields<HighScoreScreenStatics>(mrt::GetClass<HighScoreScreen>());
}

bool HighScoreScreen::get_IsShown() { return Checked(panel)->get_IsShown(); }
void HighScoreScreen::Show() { Checked(panel)->Show(); }
void HighScoreScreen::Hide() { Checked(panel)->Hide(); }

MRT_CLASS(HighScoreScreen, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "HighScoreScreen")
{
    constexpr uint16_t kGetter = mrt::kMethodPublic | mrt::kMethodSpecialName;
    c.Field("panel", &HighScoreScreen::panel);
    c.Field("highlightEntry", &HighScoreScreen::highlightEntry, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.StaticField("Instance", &HighScoreScreenStatics::Instance);
    c.Method<&HighScoreScreen::get_Instance>("get_Instance", kGetter);
    c.Method<&HighScoreScreen::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&HighScoreScreen::get_HighlightEntry>("get_HighlightEntry", kGetter);
    c.Method<&HighScoreScreen::set_HighlightEntry>("set_HighlightEntry", kGetter);
    c.Method<&HighScoreScreen::get_IsShown>("get_IsShown", kGetter);
    c.Method<&HighScoreScreen::Show>("Show");
    c.Method<&HighScoreScreen::Hide>("Hide");
}
} // namespace Game
