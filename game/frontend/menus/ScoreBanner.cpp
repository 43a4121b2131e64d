/*
 * SetScore and ShowEvent write the texts and start timers, and Update plays those timers out.
 * flashTimer blends the score's colour back to its base; holdTimer keeps the event up, fades its
 * label and finally hands the points text to two tweens. Start must have stored the score and
 * label materials before Update can tint them. The class-wide suppressed switch is checked both
 * when an event arrives and while one is held, so it also ends an event already showing.
 */
#include "game/frontend/menus/ScoreBanner.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedText.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/menus/NumberText.h"
#include "platform/runtime/MrtFormat.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/MeshBindings.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
// The points line's text for a value.
mrt::String* PointsText(float points)
{
    return mrt::StringFormat1(mrt::StringNew(GameLiterals::kPointsFormat), mrt::Box(mrt::GetClass<float>(), &points));
}

mrt::String* Empty() { return mrt::StringNew(""); }
} // namespace

ScoreBannerStatics& ScoreBanner::Statics()
{
    mrt::Class* klass = mrt::GetClass<ScoreBanner>();
    return *mrt::StaticFields<ScoreBannerStatics>(klass);
}

void ScoreBanner::Constructor()
{
    baseColor = QE::Color(1.0f, 1.0f, 1.0f, 1.0f);
    flashColor = QE::Color(1.0f, 0.92156863f, 0.015686275f, 1.0f);
    flashDuration = 0.5f;
    holdTime = 3.0f;
    unusedValue = 12;
    // This one pop configuration is built here and reused for each event's label.
    popConfig = TweenConfig::New()->Scale(QE::Vector3(0.1f, 0.1f, 0.1f), true)->SetEaseType(EaseType::Punch);
}

QE::Material* ScoreBanner::MaterialOf(QE::TextMesh* text)
{
    // In Unity this getter gives the renderer its own material instance, so tinting it leaves
    // other users of the shared material unchanged.
    return Checked(Checked(text)->GetComponent<QE::Renderer>())->get_material();
}

void ScoreBanner::Start()
{
    ClearAll();
    scoreMaterial = MaterialOf(scoreText);
    labelMaterial = MaterialOf(labelText);
    // The label's colour is read before Update first fades it, so it serves as the full-strength
    // end of the fade. The clear end has the same red, green and blue with zero alpha, so only the
    // opacity changes.
    labelColor = labelMaterial->get_color();
    labelClearColor = QE::Color(labelColor.r, labelColor.g, labelColor.b, 0.0f);
}

void ScoreBanner::SetScore(bool flash, float total)
{
    // Floored, then the last digit dropped as an integer division drops it.
    constexpr double kLow = double(std::numeric_limits<int32_t>::min());
    constexpr double kHigh = double(std::numeric_limits<int32_t>::max());
    // Casting a float outside the int32_t range is undefined in C++, hence the clamp first. It is
    // done in double because that type holds both limits exactly, while float cannot hold the
    // upper one.
    const int32_t whole = int32_t(std::clamp(std::floor(double(total)), kLow, kHigh));
    // 1234.9 floors to 1234 and shows as 1230. Division truncates toward zero, so -15 shows as
    // -10.
    Checked(scoreText)->set_text(WholeNumberText(whole / 10 * 10));
    if (flash)
        flashTimer = flashDuration;
}

void ScoreBanner::ShowEvent(int32_t count, mrt::String* label, float points)
{
    if (Statics().suppressed)
        return;
    // After an event of 300 points, one of 200 with another label is dropped, while 200 with the
    // same label, or 300 with any label, replaces it.
    if (points < lastValue && !TextEquals(label, Checked(labelText)->get_text()))
        return;
    Checked(labelText)->set_text(label);
    Checked(bonusText)->set_text(PointsText(points));
    holdTimer = holdTime;
    // An earlier event may have left the label scaled and the points flown off, so both go back to
    // their starting values before the new pop.
    labelText->get_transform()->set_localScale(QE::Vector3(1.0f, 1.0f, 1.0f));
    QE::Transform* bonusTransform = bonusText->get_transform();
    bonusTransform->set_localPosition(bonusBasePosition);
    lastValue = points;
    seriesCount = count;
    // A fly-off lasts half a second and may still be running; left alive, it would go on moving
    // the points away from the base position.
    TweenManager::KillAllTweensWithTarget(bonusTransform);
    TweenManager::To(labelText->get_transform(), 0.5f, popConfig);
    QE::Material* bonusMaterial = MaterialOf(bonusText);
    const QE::Color colour = bonusMaterial->get_color();
    // The fade that ends an event takes this alpha to zero, so it is raised again or the new
    // points would be invisible.
    bonusMaterial->set_color(QE::Color(colour.r, colour.g, colour.b, 1.0f));
    lastPoints = points;
}

void ScoreBanner::Clear()
{
    // With lastValue at zero, the next event is accepted whatever its label, provided its points
    // are not negative. The running total's text is left alone.
    lastValue = 0.0f;
    holdTimer = 0.0f;
    seriesCount = 0;
    Checked(labelText)->set_text(Empty());
    Checked(bonusText)->set_text(Empty());
}

void ScoreBanner::ClearAll()
{
    seriesCount = 0;
    Checked(scoreText)->set_text(Empty());
    Checked(labelText)->set_text(Empty());
    Checked(bonusText)->set_text(Empty());
}

void ScoreBanner::Update()
{
    const float delta = QE::Time::get_deltaTime();
    if (flashTimer > 0.0f)
    {
        flashTimer = std::max(0.0f, flashTimer - delta);
        // The blend runs from flashColor to baseColor: with a duration of 0.5, a timer of 0.25
        // gives the halfway colour. Stopping the timer at exactly zero makes the last write the
        // pure base colour.
        Checked(scoreMaterial)->set_color(QE::Color::Lerp(baseColor, flashColor, flashTimer / flashDuration));
    }
    if (holdTimer <= 0.0f)
        return;
    if (Statics().suppressed)
    {
        Clear();
        return;
    }
    holdTimer -= delta;
    // This branch runs once per event, because the spent timer makes later updates return early.
    // The fade takes half as long as the flight, so the points vanish midway.
    if (holdTimer <= 0.0f)
    {
        Checked(labelText)->set_text(Empty());
        QE::Transform* bonusTransform = Checked(bonusText)->get_transform();
        TweenManager::To(bonusTransform, 0.5f, TweenConfig::New()->Position(bonusFlyOffset, true));
        QE::Material* bonusMaterial = MaterialOf(bonusText);
        const QE::Color colour = bonusMaterial->get_color();
        TweenManager::To(bonusMaterial, 0.25f,
                         TweenConfig::New()->MaterialColor(QE::Color(colour.r, colour.g, colour.b, 0.0f),
                                                           MaterialColorName::Color, false));
        // With a count of 3 and last points of 250, the departing text changes to 750. A count of
        // zero, as after ResetCount, leaves the event's own points showing.
        if (seriesCount > 0)
            bonusText->set_text(PointsText(float(seriesCount) * lastPoints));
        seriesCount = 0;
        return;
    }
    // The label stays at full strength for the first half of the hold and then fades: with
    // holdTime 3, a timer of 1.5 gives a factor of 1, and 0.75 gives 0.5. A new event refills the
    // timer and so brings the colour back.
    Checked(labelMaterial)->set_color(
        QE::Color::Lerp(labelClearColor, labelColor, std::min(1.0f, 2.0f * holdTimer / holdTime)));
}

MRT_CLASS(ScoreBanner, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "ScoreBanner")
{
    c.Field("scoreText", &ScoreBanner::scoreText, mrt::kFieldPublic, kNeeded);
    c.Field("baseColor", &ScoreBanner::baseColor);
    c.Field("flashColor", &ScoreBanner::flashColor);
    c.Field("flashDuration", &ScoreBanner::flashDuration);
    c.Field("holdTime", &ScoreBanner::holdTime);
    c.Field("bonusBasePosition", &ScoreBanner::bonusBasePosition);
    c.Field("bonusFlyOffset", &ScoreBanner::bonusFlyOffset);
    c.Field("unusedValue", &ScoreBanner::unusedValue);
    c.Field("labelText", &ScoreBanner::labelText, mrt::kFieldPublic, kNeeded);
    c.Field("bonusText", &ScoreBanner::bonusText, mrt::kFieldPublic, kNeeded);
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("flashTimer", &ScoreBanner::flashTimer, kRunTime);
    c.Field("scoreMaterial", &ScoreBanner::scoreMaterial, kRunTime);
    c.Field("labelMaterial", &ScoreBanner::labelMaterial, kRunTime);
    c.Field("labelColor", &ScoreBanner::labelColor, kRunTime);
    c.Field("labelClearColor", &ScoreBanner::labelClearColor, kRunTime);
    c.Field("holdTimer", &ScoreBanner::holdTimer, kRunTime);
    c.Field("lastPoints", &ScoreBanner::lastPoints, kRunTime);
    c.Field("seriesCount", &ScoreBanner::seriesCount, kRunTime);
    c.Field("lastValue", &ScoreBanner::lastValue, kRunTime);
    c.Field("popConfig", &ScoreBanner::popConfig, kRunTime);
    c.StaticField("suppressed", &ScoreBannerStatics::suppressed, mrt::kFieldPrivate);
    c.Method<&ScoreBanner::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ScoreBanner::Start>("Start", mrt::kMethodPrivate);
    c.Method<&ScoreBanner::Update>("Update", mrt::kMethodPrivate);
    c.Method<&ScoreBanner::SetScore>("SetScore");
    c.Method<&ScoreBanner::ShowEvent>("ShowEvent");
    c.Method<&ScoreBanner::ResetCount>("ResetCount");
    c.Method<&ScoreBanner::Clear>("Clear");
    c.Method<&ScoreBanner::ClearAll>("ClearAll");
    c.Method<&ScoreBanner::get_Suppressed>("get_Suppressed");
    c.Method<&ScoreBanner::set_Suppressed>("set_Suppressed");
}
} // namespace Game
