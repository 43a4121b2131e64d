/*
 * Both labels work from Update. The score label writes its text only when the floored run score
 * differs from the last one written, and counts a timer down to hide its panel; enabling the label
 * refills that timer. The frame-rate label keeps no state and finds its GUI text again on each
 * update.
 */
#include "game/frontend/menus/RunScoreLabel.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/frontend/menus/NumberText.h"
#include "game/frontend/menus/ShadowText.h"
#include "game/gameplay/controller/GameController.h"
#include "platform/runtime/MrtFormat.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/math/Mathf.h"
#include "scriptapi/text/TextMeshBindings.h"

namespace Game
{
namespace QE = QuarnEngine;

void RunScoreLabel::Update()
{
    const int32_t value = QE::Mathf::FloorToInt(Checked(GameController::get_Instance())->get_RunScore());
    // The constructor sets lastValue to -1, so a first score of 0 is still written. Scores of 12.3
    // and 12.9 both floor to 12 and build no new string.
    if (value != lastValue)
    {
        Checked(label)->set_Text(WholeNumberText(value));
        lastValue = value;
    }
    if (timer > 0.0f)
    {
        timer -= QE::Time::get_deltaTime();
        // Hide is called once per countdown, since the spent timer fails the outer test until
        // ResetTimer refills it.
        if (timer <= 0.0f)
            Checked(panel)->Hide();
    }
}

void FrameRateLabel::Update()
{
    QE::GUIText* text = Checked(get_gameObject()->GetComponent<QE::GUIText>());
    if (QE::Time::get_timeScale() <= 0.0f)
    {
        text->set_text(mrt::StringNew(GameLiterals::kFrameRatePausedText));
        // Leaving here keeps the division below from running while time stands still.
        return;
    }
    float fps = 1.0f / QE::Time::get_smoothDeltaTime();
    // A smoothed frame time of 0.02 s gives 50 and is written; 0.008 s gives 125 and is not.
    if (fps < 100.0f)
        text->set_text(mrt::StringFormat1(mrt::StringNew(GameLiterals::kFrameRateFormat), mrt::Box(mrt::GetClass<float>(), &fps)));
}

MRT_CLASS(RunScoreLabel, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "RunScoreLabel")
{
    c.Field("label", &RunScoreLabel::label, mrt::kFieldPublic, kNeeded);
    c.Field("panel", &RunScoreLabel::panel, mrt::kFieldPublic, kNeeded);
    c.Field("holdTime", &RunScoreLabel::holdTime);
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("lastValue", &RunScoreLabel::lastValue, kRunTime);
    c.Field("timer", &RunScoreLabel::timer, kRunTime);
    c.Method<&RunScoreLabel::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RunScoreLabel::ResetTimer>("ResetTimer");
    c.Method<&RunScoreLabel::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&RunScoreLabel::Update>("Update", mrt::kMethodPrivate);
}

MRT_CLASS(FrameRateLabel, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "FrameRateLabel")
{
    c.Method<&FrameRateLabel::Update>("Update", mrt::kMethodPrivate);
}
} // namespace Game
