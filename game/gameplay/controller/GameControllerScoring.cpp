// The game controller's scoring: bonuses and their coins, points, the score
// display and the life counter.
#include "game/gameplay/controller/GameController.h"
#include "game/ManagedChecks.h"
#include "game/ManagedText.h"
#include "game/SaturatingSum.h"
#include "game/frontend/goals/NoticeBanner.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/frontend/menus/PointsCounter.h"
#include "game/frontend/menus/ScoreBanner.h"
#include "game/services/AppManager.h"
#include "game/services/MissionManager.h"
#include <algorithm>

namespace Game
{
// ---------------------------------------------------------------------------
// Scoring

void GameController::AddBonus(int32_t count)
{
    // The multiplier is at least 1, so a bonus outside a combo still scores: 3 bonuses at 10
    // points each give 30, or 60 at multiplier 2. The null label means that only the total
    // changes, with no event shown.
    AddPoints(std::max(1, ComboMultiplier()), nullptr, float(count) * pointsPerBonus);
    AppManager::AddCoins(SaturatingMultiply(count, coinsPerBonus));
    // The counter shares its screen area with the goal banner, so it stays away while the banner
    // shows or the view spawner is active. A gain is shown from 2 bonuses up.
    if (!Checked(Checked(MissionManager::get_Instance())->Banner)->get_IsShowing() && !ViewSpawnerActive())
    {
        Checked(Checked(bonusDisplay)->GetComponent<MenuPanel>())->Show();
        if (count >= 2)
            Checked(bonusDisplay->GetComponent<PointsCounter>())->ShowGain(count);
    }
    bonusCount = SaturatingAdd(bonusCount, coinsPerBonus);
}

void GameController::AddPoints(int32_t multiplier, mrt::String* label, float points)
{
    // The total is raised before the display is told of it, so SetScore gets the new sum.
    runScore += float(multiplier) * points;
    ScoreBanner* display = Checked(scoreDisplay);
    if (!TextIsNullOrEmpty(label))
        display->ShowEvent(multiplier, label, points);
    display->SetScore(true, runScore);
}

void GameController::ResetScoreDisplay() { Checked(scoreDisplay)->ResetCount(); }

void GameController::StepUp()
{
    // Clamped at maxStep: with a maximum of 5, a step of 5 stays 5.
    if (worldMode == 0)
        step = std::min(maxStep, step + 1);
}

void GameController::StepDown()
{
    if (worldMode == 0)
        step = std::max(0, step - 1);
}
} // namespace Game
