#include "game/gameplay/chase/FinishZone.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
using QuarnEngine::Vector3;

FinishZonePoint* FinishZonePoint::New(Vector3 position, Vector3 up, float width)
{
    auto* point = static_cast<FinishZonePoint*>(mrt::ObjectNew(mrt::GetClass<FinishZonePoint>()));
    point->position = position;
    point->up = up;
    point->width = width;
    return point;
}

FinishZoneStatics& FinishZone::Statics()
{
    return *mrt::StaticFields<FinishZoneStatics>(mrt::GetClass<FinishZone>());
}

void FinishZone::Constructor()
{
    height = 10.0f;
    depth = 2.0f;
}

bool FinishZone::Contains(Vector3 p)
{
    if (!QuarnEngine::Object::op_Implicit(mesh) || points == nullptr)
        return false;
    const QuarnEngine::Bounds bounds = mesh->get_bounds();
    const Vector3 min = bounds.get_min();
    const Vector3 max = bounds.get_max();
    if (p.x < min.x || p.y < min.y || p.z < min.z || p.x > max.x || p.y > max.y || p.z > max.z)
        return false;
    for (int32_t i = 0; i < ListCount(points); ++i)
    {
        FinishZonePoint* r = ListAt(points, i);
        if (p.x < r->position.x - height || p.x > r->position.x + height || p.y > r->position.y + height)
            continue;
        const float e = Vector3::Dot(p - r->position, r->up);
        if (e <= height * r->width && e >= -(r->width * depth + r->sink))
            return true;
    }
    return false;
}

MRT_CLASS(FinishZonePoint, mrt::Object, GameLiterals::kImage, "", "FinishZonePoint")
{
    c.Field("position", &FinishZonePoint::position);
    c.Field("up", &FinishZonePoint::up);
    c.Field("width", &FinishZonePoint::width);
    c.Field("targetSink", &FinishZonePoint::targetSink);
    c.Field("sink", &FinishZonePoint::sink);
}
MRT_LIST_INSTANCE(Game::FinishZonePoint*)

MRT_CLASS(FinishZone, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "FinishZone")
{
    c.Field("slopeIndex", &FinishZone::slopeIndex);
    c.Field("height", &FinishZone::height);
    c.Field("depth", &FinishZone::depth);
    c.Field("mesh", &FinishZone::mesh, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("points", &FinishZone::points, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.StaticField("Instance", &FinishZoneStatics::Instance);
    c.Method<&FinishZone::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&FinishZone::get_Instance>("get_Instance");
    c.Method<&FinishZone::Contains>("Contains");
}
} // namespace Game
