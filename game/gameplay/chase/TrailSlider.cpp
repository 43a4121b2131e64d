/*
 * Runs the slider's life as a loop from enable to despawn. Start stores the trail's full time and
 * width, and OnEnable writes them back for each new life. FixedUpdate then ages the object,
 * shrinks the trail, moves it along its right axis and turns that axis for the next step.
 */
#include "game/gameplay/chase/TrailSlider.h"
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/chase/SlopeTravel.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/slope/Slope.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/math/Mathf.h"

namespace Game
{
namespace QE = QuarnEngine;
using QE::Vector3;

void TrailSlider::Constructor()
{
    speed = 50.0f;
    speedDecay = 0.1f;
    fallBend = -40.0f;
    lifetime = 5.0f;
}

void TrailSlider::Start()
{
    trail = GetComponent<QE::TrailRenderer>();
    if (!Exists(trail))
        return;
    trailTime = trail->get_time();
    trailWidth = trail->get_startWidth();
}

void TrailSlider::OnEnable()
{
    age = 0.0f;
    // Covers an enable that comes before Start has stored the trail, when trailTime and trailWidth
    // are not read yet.
    if (!Exists(trail))
        return;
    trail->set_time(trailTime);
    trail->set_startWidth(trailWidth);
}

void TrailSlider::FixedUpdate()
{
    const float step = QE::Time::get_fixedDeltaTime();
    age += step;
    // Returning here keeps the fraction below at 1 or less: with a lifetime of 5, age 2.5 gives
    // 0.5 and half the trail.
    if (age > lifetime)
    {
        ObjectPool::Despawn(get_gameObject());
        return;
    }
    const float f = age / lifetime;
    if (Exists(trail))
    {
        trail->set_time(QE::Mathf::Lerp(trailTime, 0.0f, f));
        trail->set_startWidth(QE::Mathf::Lerp(trailWidth, 0.0f, f));
    }
    speed -= speed * (speedDecay * QE::Time::get_deltaTime());

    QE::Transform* transform = get_transform();
    const Vector3 v = transform->get_right() * speed;
    Vector3 p = transform->get_position() + v * step;
    Slope* slope = Slope::StoredSlope(this, "slopeIndex", slopeIndex);
    float h = 0.0f;
    Vector3 normal = Vector3::get_up();
    // Without a slope or a surface at this x, the slider keeps its rotation and flies straight on.
    if (Exists(slope) && slope->TryGetSurfaceHeightAndNormal(p.x, h, normal))
    {
        if (p.y > h)
        {
            // With fallBend -40 and a step of 0.02, the vertical speed drops by 0.8.
            transform->set_rotation(SlopeTravel::Bent(v, fallBend, step));
        }
        else
        {
            transform->set_rotation(SlopeTravel::OnSurface(normal));
            p.y = h;
        }
    }
    transform->set_position(p);
}

MRT_CLASS(TrailSlider, QE::MonoBehaviour, GameLiterals::kImage, "", "TrailSlider")
{
    c.Field("slopeIndex", &TrailSlider::slopeIndex);
    c.Field("speed", &TrailSlider::speed);
    c.Field("speedDecay", &TrailSlider::speedDecay);
    c.Field("fallBend", &TrailSlider::fallBend);
    c.Field("lifetime", &TrailSlider::lifetime);
    c.Field("age", &TrailSlider::age);
    c.Field("trail", &TrailSlider::trail);
    c.Field("trailTime", &TrailSlider::trailTime);
    c.Field("trailWidth", &TrailSlider::trailWidth);
    c.Method<&TrailSlider::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&TrailSlider::Start>("Start");
    c.Method<&TrailSlider::OnEnable>("OnEnable");
    c.Method<&TrailSlider::FixedUpdate>("FixedUpdate");
}
} // namespace Game
