/*
 * Keeps the coin total on display and flies a gain label from the player to it. Update polls the
 * total each frame, rewrites the text only when it changed, and runs two countdowns, one that
 * hides the gain label and one that hides the panel. ShowGain starts the first; HideGain ends it
 * and restarts the second.
 */
#include "game/frontend/menus/PointsCounter.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/frontend/menus/NumberText.h"
#include "game/gameplay/chase/CameraFollow.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/player/Player.h"
#include "game/services/AppManager.h"
#include "game/services/DebugConsole.h"
#include "game/services/SaveStream.h"
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/core/CoreClasses.h"
#include <string>

namespace Game
{
namespace QE = QuarnEngine;
using QE::Vector3;

void PointsCounter::Constructor()
{
    gainHoldTime = 2.0f;
    gainTweenTime = 1.0f;
    gainOffset = Vector3(0.5f, 0.25f, 0.0f);
    // No total of zero or more equals this, so the first Update writes the label even for a total
    // of 0.
    lastTotal = -1;
}

Vector3 PointsCounter::GainEndPoint()
{
    ShadowText* total = Checked(totalLabel);
    Vector3 end = total->get_transform()->get_localPosition() + gainOffset;
    // The width of the total is added so that the gain ends beside the number, however long it is:
    // a width of 1.2 and the default offset of 0.5 move the end 1.7 along x. The result is in the
    // label's local space.
    end.x += TextWidth::NumberWidth(total->get_Mesh(), AppManager::get_Coins());
    return end;
}

Vector3 PointsCounter::GainStartPoint()
{
    QE::Camera* gameCamera = Checked(CameraFollow::get_Instance()->GetComponent<QE::Camera>());
    QE::Camera* interfaceCamera = Checked(Checked(GameController::get_Instance())->interfaceCamera);
    // Viewport coordinates link the two cameras: a player in the middle of the game view, at 0.5
    // and 0.5, gives the middle of the interface view.
    Vector3 viewport = gameCamera->WorldToViewportPoint(Player::get_Current()->get_transform()->get_position());
    // At the total's depth in front of the interface camera.
    viewport.z = interfaceCamera->WorldToViewportPoint(Checked(totalLabel)->get_transform()->get_position()).z;
    return interfaceCamera->ViewportToWorldPoint(viewport);
}

void PointsCounter::ShowGain(int32_t value)
{
    // These tests also cover GainStartPoint, which uses the player and the follow camera without
    // checking them. When one is missing, only the flying label is left out; Update still shows
    // the new total.
    if (!Exists(gainLabel) || !Exists(Player::get_Current()) || !Exists(CameraFollow::get_Instance()))
        return;
    const std::string text = std::string(GameLiterals::kGainPrefix) + ToUtf8(WholeNumberText(value));
    gainLabel->set_Text(mrt::StringNew(text.c_str()));
    const Vector3 end = GainEndPoint();
    const Vector3 start = GainStartPoint();
    gainLabel->get_gameObject()->SetActive(true);
    QE::Transform* transform = gainLabel->get_transform();
    // A tween still running from an earlier gain would pull the label away from its new start.
    TweenManager::KillAllTweensWithTarget(transform);
    transform->set_position(start);
    // The scale tween below starts at 0.5 and ends at the scale found now, so a size left over
    // from a stopped tween must be reset first.
    transform->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
    TweenManager::From(transform, gainTweenTime, TweenConfig::New()->Scale(0.5f, false));
    // The start was set in world space but the end is local to the total's parent, so the gain
    // label needs the same parent to land beside the total.
    TweenManager::To(transform, gainTweenTime, TweenConfig::New()->LocalPosition(end, false)->SetEaseType(EaseType::QuadIn));
    // With the default times the label travels for one second and then rests for another before it
    // is hidden.
    gainTimer = gainHoldTime;
}

void PointsCounter::HideGain()
{
    // This comes before the label test, so the panel's hold time restarts even without a gain
    // label.
    panelTimer = panelHoldTime;
    if (!Exists(gainLabel))
        return;
    gainTimer = 0.0f;
    gainLabel->get_gameObject()->SetActive(false);
}

void PointsCounter::Update()
{
    const int32_t total = AppManager::get_Coins();
    if (total != lastTotal)
    {
        Checked(totalLabel)->set_Text(WholeNumberText(total));
        lastTotal = total;
        panelTimer = panelHoldTime;
    }
    const float delta = QE::Time::get_deltaTime();
    // The panel's countdown waits for the gain's: with a gain hold of 2 seconds and a panel hold
    // of 3, the panel hides about 5 seconds after the gain.
    if (gainTimer > 0.0f)
    {
        gainTimer -= delta;
        if (gainTimer <= 0.0f)
            Checked(gainLabel)->get_gameObject()->SetActive(false);
    }
    else if (panelTimer > 0.0f)
    {
        panelTimer -= delta;
        // The timer crosses zero once, so the panel is hidden once per hold. A hold time of zero
        // or less never enters this branch, and the panel stays.
        if (panelTimer <= 0.0f)
        {
            // The panel hides once the hold time is over: a stored panel of
            // none is damage of its file there (a hold time past any session
            // never ends, and its counter needs no panel). Nothing is hidden.
            if (panel == nullptr)
                ReportDamagedObjectValue(GetInstanceID(), "panel",
                                         "no object, where its script hides the panel once the hold time is over: "
                                         "nothing is hidden");
            else
                Checked(panel)->Hide();
        }
    }
}

MRT_CLASS(PointsCounter, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "PointsCounter")
{
    c.Field("totalLabel", &PointsCounter::totalLabel, mrt::kFieldPublic, kNeeded);
    c.Field("gainLabel", &PointsCounter::gainLabel);
    c.Field("panel", &PointsCounter::panel);
    c.Field("panelHoldTime", &PointsCounter::panelHoldTime);
    c.Field("gainHoldTime", &PointsCounter::gainHoldTime);
    c.Field("gainTweenTime", &PointsCounter::gainTweenTime);
    c.Field("gainOffset", &PointsCounter::gainOffset);
    // Run-time fields are kept out of the stored data, so the timers are not restored from it.
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("lastTotal", &PointsCounter::lastTotal, kRunTime);
    c.Field("panelTimer", &PointsCounter::panelTimer, kRunTime);
    c.Field("gainTimer", &PointsCounter::gainTimer, kRunTime);
    c.Method<&PointsCounter::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&PointsCounter::ShowGain>("ShowGain");
    c.Method<&PointsCounter::HideGain>("HideGain");
    c.Method<&PointsCounter::Update>("Update", mrt::kMethodPrivate);
    c.Method<&PointsCounter::GainEndPoint>("GainEndPoint");
}
} // namespace Game
