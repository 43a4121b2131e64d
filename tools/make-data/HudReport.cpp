// The content's report of the run's HUD, compiled into the builder and the
// player beside the game: each frame it looks at the pursuer warning (its
// slides and the danger zone), the multiplier display (each value of 2 or
// more it shows), the bonus panel's points total and, now and then, the
// distance label on the best-distance marker, and logs what changed. It
// only reads what the game keeps.
#include "HudReport.h"
#include "core/log/LogOutput.h"
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "game/frontend/menus/DistanceLabel.h"
#include "game/frontend/menus/MultiplierDisplay.h"
#include "game/frontend/menus/PointsCounter.h"
#include "game/frontend/menus/PursuerWarning.h"
#include "game/gameplay/controller/GameController.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/core/CoreClasses.h"
#include <string>

namespace QE = QuarnEngine;

namespace Content
{
namespace
{
using Game::Exists;

std::string Utf8(mrt::String* text)
{
    if (text == nullptr)
        return std::string();
    std::string out(size_t(text->length) * 3, '\0');
    out.resize(mrt::Utf16ToUtf8(text->chars, size_t(text->length), out.data()));
    return out;
}

// The player's clock: virtual time on a scripted run, so the same each time.
float Now() { return QE::Time::get_realtimeSinceStartup(); }

// The text of the first placed label that shows the stored best, or empty.
std::string BestDistanceLabel()
{
    auto* labels = static_cast<mrt::ArrayOf<Game::DistanceLabel*>*>(
        QE::Object::FindObjectsOfType(mrt::ClassGetTypeObject(mrt::GetClass<Game::DistanceLabel>())));
    for (int64_t i = 0; labels != nullptr && i < int64_t(labels->Length()); ++i)
    {
        Game::DistanceLabel* label = labels->Items()[i];
        if (Exists(label) && label->showStored && Exists(label->textMesh))
            return Utf8(label->textMesh->get_text());
    }
    return std::string();
}
} // namespace

void HudReport::Update()
{
    if (Game::PursuerWarning* warning = Game::PursuerWarning::get_Instance(); Exists(warning))
    {
        if (warning->get_Shown() != warningShown)
        {
            warningShown = warning->get_Shown();
            PrintConsole("Report: pursuer warning slides %s at %.2f s\n", warningShown ? "in" : "out", Now());
        }
        if (warning->get_InDanger() != warningInDanger)
        {
            warningInDanger = warning->get_InDanger();
            PrintConsole("Report: pursuer warning %s the danger zone at %.2f s\n", warningInDanger ? "enters" : "leaves", Now());
        }
    }
    if (Game::MultiplierDisplay* display = Game::MultiplierDisplay::get_Instance(); Exists(display))
    {
        const int32_t value = display->get_Current();
        if (value != multiplierShown && value >= display->minShown)
            PrintConsole("Report: multiplier x%d at %.2f s\n", int(value), Now());
        multiplierShown = value;
    }
    Game::GameController* controller = Game::GameController::get_Instance();
    if (Exists(controller) && Exists(controller->bonusDisplay))
        if (Game::PointsCounter* points = controller->bonusDisplay->GetComponent<Game::PointsCounter>();
            Exists(points) && points->lastTotal >= 0 && points->lastTotal != pointsShown)
        {
            pointsShown = points->lastTotal;
            PrintConsole("Report: points total %d at %.2f s\n", int(pointsShown), Now());
        }
    // The marker's label is placed once the slope reaches it; looking for it
    // twice a second is enough.
    if (!bestLabelReported && ++frames % 30 == 0)
    {
        const std::string best = BestDistanceLabel();
        if (!best.empty())
        {
            bestLabelReported = true;
            PrintConsole("Report: best distance label \"%s\" at %.2f s\n", best.c_str(), Now());
        }
    }
}

MRT_CLASS(HudReport, QE::MonoBehaviour, GameLiterals::kImage, "", "HudReport")
{
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("warningShown", &HudReport::warningShown, kRunTime);
    c.Field("warningInDanger", &HudReport::warningInDanger, kRunTime);
    c.Field("multiplierShown", &HudReport::multiplierShown, kRunTime);
    c.Field("pointsShown", &HudReport::pointsShown, kRunTime);
    c.Field("bestLabelReported", &HudReport::bestLabelReported, kRunTime);
    c.Field("frames", &HudReport::frames, kRunTime);
    c.Method<&HudReport::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&HudReport::Update>("Update", mrt::kMethodPrivate);
}
} // namespace Content
