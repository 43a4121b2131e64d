/*
 * Records a moving object's path as a bounded array of world positions and draws it with a line
 * renderer. CreateLine has to run first, because the other steps use its line and array; both
 * trail types call it from Awake. BeginTrail or Restart then sets the first point, and
 * FollowObject, called from Update, adds points or drags the newest one along. LineTrail leaves
 * showing and styling to its callers, while FadingLineTrail fades by itself.
 */
#include "game/gameplay/effects/LineTrail.h"
#include "game/GameLiterals.h"
#include "game/StoredFieldChecks.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
namespace QE = QuarnEngine;

void PointTrail::Constructor()
{
    // At the smallest spacing, 50 points have 49 gaps of 0.25, a trail of 12.25 units; faster
    // movement spaces the points wider and makes it longer.
    maxPoints = 50;
    minSegment = 0.25f;
    startWidth = 1.0f;
    endWidth = 0.0f;
    startColor = QE::Color::get_white();
    endColor = QE::Color::get_black();
}

void PointTrail::CreateLine()
{
    // A trail holds at least the point it starts at.
    CheckStoredInt(this, "maxPoints", maxPoints, 1, kMaxPoints, 50);
    line = get_gameObject()->AddComponent<QE::LineRenderer>();
    QE::LineRenderer::INTERNAL_CALL_SetVertexCount(line, maxPoints);
    QE::LineRenderer::INTERNAL_CALL_SetWidth(line, startWidth, endWidth);
    QE::LineRenderer::INTERNAL_CALL_SetColors(line, startColor, endColor);
    line->set_material(material);
    points = mrt::ArrayNewOf<QE::Vector3>(mrt::GetClass<QE::Vector3>(), maxPoints);
    // Squared once so that FollowObject can compare without a square root: 0.25 becomes 0.0625. A
    // later change to minSegment has no effect until this runs again.
    minSegmentSq = minSegment * minSegment;
}

void PointTrail::BeginTrail()
{
    // AddPoint advances head before it writes, so -1 puts the first point in slot 0.
    head = -1;
    AddPoint(get_transform()->get_position());
}

// Slots run from the oldest point at 0 to the newest at head. A full array is shifted down by one:
// with room for 3, adding d to a, b, c leaves b, c, d, and the line is drawn as d, c, b.
void PointTrail::AddPoint(QE::Vector3 point)
{
    head += 1;
    if (head < maxPoints)
    {
        QE::LineRenderer::INTERNAL_CALL_SetVertexCount(line, head + 1);
    }
    else
    {
        for (int32_t i = 0; i < maxPoints - 1; ++i)
            points->At(i) = points->At(i + 1);
        head = maxPoints - 1;
    }
    points->At(head) = point;
    // Vertex 0 is the newest point, so the start width and colour lie at the object and the end
    // ones at the tail.
    for (int32_t j = 0; j <= head; ++j)
        QE::LineRenderer::INTERNAL_CALL_SetPosition(line, j, points->At(head - j));
    lastPoint = point;
}

// Needs a first point from BeginTrail or Restart, since head must be a valid index. lastPoint
// stays put while the newest point is dragged, so small steps add up: with 0.25 as the limit,
// steps of 0.1 add a point on the third.
void PointTrail::FollowObject()
{
    QE::Vector3 position = get_transform()->get_position();
    if ((position - lastPoint).get_sqrMagnitude() >= minSegmentSq)
        AddPoint(position);
    else
        points->At(head) = position;
}

void LineTrail::SetWidth(float width)
{
    startWidth = width;
    QE::LineRenderer::INTERNAL_CALL_SetWidth(line, width, endWidth);
}

void LineTrail::SetStartColor(QE::Color color)
{
    startColor = color;
    QE::LineRenderer::INTERNAL_CALL_SetColors(line, color, endColor);
}

// AddPoint cuts the line to one vertex before the line is shown, so the old path does not appear.
void LineTrail::Restart()
{
    QE::Vector3 position = get_transform()->get_position();
    for (int32_t i = 0; i < maxPoints; ++i)
        points->At(i) = position;
    head = -1;
    AddPoint(position);
    line->set_enabled(true);
}

// Only hides the line. Update goes on recording the path, which is why showing it again goes
// through Restart.
void LineTrail::Stop() { line->set_enabled(false); }

void LineTrail::Awake()
{
    CreateLine();
    line->set_enabled(false);
}

void FadingLineTrail::Constructor()
{
    PointTrail::Constructor();
    lifetime = 1.0f;
}

// Update deactivates the object when its time is up, so activating it again starts a fresh trail
// and a full fade.
void FadingLineTrail::OnEnable()
{
    elapsed = 0.0f;
    BeginTrail();
}

void FadingLineTrail::Update()
{
    // A lifetime of 0 or less means no fading and no end; the trail just follows the object.
    if (lifetime > 0.0f)
    {
        elapsed += QE::Time::get_deltaTime();
        if (elapsed >= lifetime)
        {
            get_gameObject()->SetActive(false);
            return;
        }
        // With a lifetime of 2, 0.5 seconds give an alpha of 0.75. It replaces the alpha of both
        // colours, and working on copies leaves the configured colours unchanged.
        const float alpha = 1.0f - elapsed / lifetime;
        QE::Color start = startColor;
        QE::Color end = endColor;
        start.a = alpha;
        end.a = alpha;
        QE::LineRenderer::INTERNAL_CALL_SetColors(line, start, end);
    }
    FollowObject();
}

namespace
{
constexpr int kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
}

MRT_CLASS(PointTrail, QE::MonoBehaviour, GameLiterals::kImage, "", "PointTrail")
{
    c.Field("maxPoints", &PointTrail::maxPoints);
    c.Field("minSegment", &PointTrail::minSegment);
    c.Field("startWidth", &PointTrail::startWidth);
    c.Field("endWidth", &PointTrail::endWidth);
    c.Field("startColor", &PointTrail::startColor);
    c.Field("endColor", &PointTrail::endColor);
    c.Field("material", &PointTrail::material);
    c.Field("line", &PointTrail::line, kRunTime);
    c.Field("points", &PointTrail::points, kRunTime);
    c.Field("minSegmentSq", &PointTrail::minSegmentSq, kRunTime);
    c.Field("head", &PointTrail::head, kRunTime);
    c.Field("lastPoint", &PointTrail::lastPoint, kRunTime);
    c.Method<&PointTrail::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&PointTrail::AddPoint>("AddPoint");
}

MRT_CLASS(LineTrail, PointTrail, GameLiterals::kImage, "", "LineTrail")
{
    c.Method<&LineTrail::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&LineTrail::get_StartWidth>("get_StartWidth");
    c.Method<&LineTrail::SetWidth>("SetWidth");
    c.Method<&LineTrail::get_StartColor>("get_StartColor");
    c.Method<&LineTrail::SetStartColor>("SetStartColor");
    c.Method<&LineTrail::Restart>("Restart");
    c.Method<&LineTrail::Stop>("Stop");
    c.Method<&LineTrail::Awake>("Awake");
    c.Method<&LineTrail::Start>("Start");
    c.Method<&LineTrail::Update>("Update");
}

MRT_CLASS(FadingLineTrail, PointTrail, GameLiterals::kImage, "", "FadingLineTrail")
{
    c.Field("lifetime", &FadingLineTrail::lifetime);
    c.Field("elapsed", &FadingLineTrail::elapsed, kRunTime);
    c.Method<&FadingLineTrail::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&FadingLineTrail::Awake>("Awake");
    c.Method<&FadingLineTrail::OnEnable>("OnEnable");
    c.Method<&FadingLineTrail::Update>("Update");
}
} // namespace Game
