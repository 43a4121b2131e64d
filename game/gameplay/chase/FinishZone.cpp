/*
 * Drives a front that chases the player, or the main camera when there is no player, along a slope
 * and draws the trail behind it as a strip mesh. Awake corrects the settings and builds the mesh,
 * and Start then fills the list of points that the other steps read. Update runs in a fixed order:
 * the phases set speeds and height from the score, Move sets speed, position and surfaceHeight,
 * and the strip, debris and sound use those results. The list holds the newest point at index 0,
 * and each point owns two vertices at twice its index.
 */
#include "game/gameplay/chase/FinishZone.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/chase/SlopeTravel.h"
#include "game/gameplay/chase/TrailSlider.h"
#include "game/gameplay/common/GameUtils.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/slope/MeshStrip.h"
#include "game/gameplay/slope/Slope.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/app/Debug.h"
#include "scriptapi/audio/AudioBindings.h"
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/math/Gizmos.h"
#include "scriptapi/math/Mathf.h"
#include <algorithm>
#include <cmath>
#include <string>

namespace Game
{
namespace QE = QuarnEngine;
using QE::Mathf;
using QE::Quaternion;
using QE::Vector3;

namespace
{
// The quarter-circle profile of the rising head: the width at a fraction g
// of the way from the back of the head (0) to the front (1).
float HeadWidth(float g) { return std::sqrt(std::max(0.0f, 1.0f - g * g)); }
} // namespace

// Each gain is the total added over the whole phase, not an amount per unit of score; length is
// measured in score.
void FinishZonePhase::Constructor()
{
    length = 5000.0f;
    maxSpeedGain = 5.0f;
    minSpeedGain = 5.0f;
    heightGain = 1.0f;
    animTimeGain = 1.0f;
}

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
    minSpeed = 20.0f;
    maxSpeed = 40.0f;
    catchUpDistance = 100.0f;
    buriedSpeedFactor = 0.75f;
    gravity = -40.0f;
    turnRate = 5.0f;
    height = 10.0f;
    depth = 2.0f;
    // With these defaults the head covers the first 20 points, and the 99 gaps between 100 points
    // make a trail of about 49.5 units.
    headPoints = 20;
    pointCount = 100;
    pointSpacing = 0.5f;
    sinkRate = 5.0f;
    visualTurnRate = 5.0f;
    debrisIntervalMin = 1.0f;
    debrisIntervalMax = 5.0f;
    debrisSpeedOffset = -5.0f;
    debrisAngle = -30.0f;
    debrisForwardOffset = -5.0f;
}

// Tests p against the trail itself, not just its box. The mesh bounds give a cheap first answer,
// and as they include z, a p outside the strip's z range is never inside. Before Start there are
// no points and the answer is false.
bool FinishZone::Contains(Vector3 p)
{
    if (!Exists(mesh) || points == nullptr)
        return false;
    const QE::Bounds bounds = mesh->get_bounds();
    const Vector3 min = bounds.get_min();
    const Vector3 max = bounds.get_max();
    if (p.x < min.x || p.y < min.y || p.z < min.z || p.x > max.x || p.y > max.y || p.z > max.z)
        return false;
    for (int32_t i = 0; i < ListCount(points); ++i)
    {
        FinishZonePoint* r = ListAt(points, i);
        // Points too far off in x, or too far below p, are skipped before the exact test along
        // their up axis.
        if (p.x < r->position.x - height || p.x > r->position.x + height || p.y > r->position.y + height)
            continue;
        const float e = Vector3::Dot(p - r->position, r->up);
        // The limits match the drawn strip: with height 10, depth 2, width 1 and sink 3, e may run
        // from -5 to 10. At the tip, where the width is 0, nothing above the point counts.
        if (e <= height * r->width && e >= -(r->width * depth + r->sink))
            return true;
    }
    return false;
}

void FinishZone::set_Hidden(bool value)
{
    // The emitters are touched only when the state changes, although Move calls this on most
    // updates.
    if (value == hidden)
        return;
    hidden = value;
    // The flag is recorded even without emitters, because UpdateSound reads it too.
    if (emitters == nullptr)
        return;
    for (int64_t i = 0; i < int64_t(emitters->Length()); ++i)
        if (Exists(emitters->Items()[i]))
            emitters->Items()[i]->set_emit(!value);
}

void FinishZone::Awake()
{
    Slope::CheckStoredSlotIndex(this, "slopeIndex", slopeIndex);
    // Only the front on slope 0 becomes the shared instance, which is the one CameraFollow
    // measures its distance to.
    if (slopeIndex == 0)
        Statics().Instance = this;
    // The visibility step reads the point at index headPoints and the strip
    // needs two points for a quad: settings outside that are corrected.
    const int32_t count = std::max(2, pointCount);
    // The head is limited to count - 1 because it serves as an index: a pointCount of 1 with
    // headPoints 20 becomes 2 and 1.
    const int32_t head = std::clamp(headPoints, 0, count - 1);
    if (count != pointCount || head != headPoints)
    {
        const std::string message = std::string(GameLiterals::kFinishZonePointsCorrected) + std::to_string(head) +
                                    " / " + std::to_string(count);
        QE::Debug::LogWarning(mrt::StringNew(message.c_str()), this);
        pointCount = count;
        headPoints = head;
    }
    smoothedRotation = Quaternion::get_identity();
    // The arrays are sized from pointCount, so the correction above has to come first.
    BuildStrip();
}

// The strip lives on an object of its own, not on the front's, because its vertices are written as
// world positions and must not move or turn with the front. The front keeps the object and
// destroys it in OnDestroy.
void FinishZone::BuildStrip()
{
    stripObject = QE::GameObject::New(mrt::StringNew(GameLiterals::kFinishZoneStripName));
    mesh = static_cast<QE::Mesh*>(mrt::ObjectNew(mrt::GetClass<QE::Mesh>()));
    mesh->Constructor();
    stripFilter = stripObject->AddComponent<QE::MeshFilter>();
    stripFilter->set_mesh(mesh);
    stripObject->AddComponent<QE::MeshRenderer>()->set_material(stripMaterial);
    vertices = mrt::ArrayNewOf<Vector3>(mrt::GetClass<Vector3>(), 2 * int64_t(pointCount));
    // Lower vertex (v = 0) then upper vertex (v = 1) of each point, u
    // growing by 1 / pointCount from the front.
    uvs = mrt::ArrayNewOf<QE::Vector2>(mrt::GetClass<QE::Vector2>(), 2 * int64_t(pointCount));
    for (int32_t i = 0; i < pointCount; ++i)
    {
        const float u = float(i) / float(pointCount);
        uvs->At(2 * i) = QE::Vector2(u, 0.0f);
        uvs->At(2 * i + 1) = QE::Vector2(u, 1.0f);
    }
    // One quad joins each pair of neighbouring points: 100 points give 200 vertices and 99 quads.
    triangles = StripLayout::Triangles(pointCount - 1, false);
    mesh->set_vertices(vertices);
    mesh->set_triangles(triangles);
    // The triangles and uvs are set only here, as they depend on the index alone; later updates
    // change just the vertices.
    mesh->set_uv(uvs);
}

void FinishZone::Start()
{
    QE::Transform* transform = get_transform();
    const Vector3 position = transform->get_position();
    const Vector3 up = transform->get_up();
    lastSample = position;
    // All vertices start in one place, so the strip has no area until the front moves.
    for (int64_t i = 0; i < vertices->Length(); ++i)
        vertices->At(i) = position;
    mesh->set_vertices(vertices);
    mesh->RecalculateBounds();
    points = NewList<FinishZonePoint>();
    // The list is filled to pointCount once and keeps that length, which Move relies on when it
    // reads the point at headPoints.
    for (int32_t i = 0; i < pointCount; ++i)
        ListAdd(points, FinishZonePoint::New(position, up, 0.0f));
    phaseIndex = 0;
    phaseStart = 0.0f;
    // UpdatePhases overwrites minSpeed, maxSpeed and height, so the values they started with are
    // kept here as the base that the gains are added to.
    baseMinSpeed = minSpeed;
    baseMaxSpeed = maxSpeed;
    baseHeight = height;
    baseAnimTime = 0.0f;
    if (Exists(animation) && Exists(animation->get_clip()))
    {
        animState = animation->get_Item(animation->get_clip()->get_name());
        if (animState != nullptr)
        {
            animState->set_time(0.0f);
            animation->Sample();
        }
        // The emitters are looked up only when there is an animation with a clip, and under the
        // animation's object.
        emitters = animation->GetComponentsInChildren<QE::ParticleEmitter>();
    }
}

void FinishZone::Update()
{
    const float dt = QE::Time::get_deltaTime();
    // With no time passed nothing may advance, so a pause leaves the whole front as it is.
    if (dt == 0.0f)
        return;
    UpdatePhases();
    Move(dt);
    UpdateStrip(dt);
    ThrowDebris(dt);
    UpdateSound(dt);
}

// Blends the gains of the current phase in with the score. A finished phase adds its full gains to
// the base values, so the results run on without a jump into the next phase.
void FinishZone::UpdatePhases()
{
    GameController* controller = GameController::get_Instance();
    if (phases == nullptr || phases->Length() == 0 || !Exists(controller))
        return;
    const float s = controller->get_RunScore();
    FinishZonePhase* phase = phases->At(phaseIndex);
    float e = s - phaseStart;
    // At most one phase ends per update; after a large gain in score the following updates catch
    // up. phaseIndex never goes back, and a score below phaseStart just gives f = 0.
    if (e > phase->length)
    {
        if (phaseIndex + 1 < int32_t(phases->Length()))
        {
            // This equals the old start plus the length, so no score is lost: with start 0, length
            // 5000 and score 5030 the next phase starts at 5000 and e becomes 30.
            phaseStart = s - (e - phase->length);
            baseMaxSpeed += phase->maxSpeedGain;
            baseMinSpeed += phase->minSpeedGain;
            baseHeight += phase->heightGain;
            baseAnimTime += phase->animTimeGain;
            phaseIndex += 1;
            phase = phases->At(phaseIndex);
            e = s - phaseStart;
        }
        else
        {
            // The last phase stays complete, so its full gains remain in force.
            e = phase->length;
        }
    }
    // A phase of no length is complete at once (rather than 0 / 0).
    const float f = phase->length > 0.0f ? Mathf::Clamp01(e / phase->length) : 1.0f;
    // For example, a base of 40 with a gain of 5 gives 42.5 halfway through the phase.
    maxSpeed = baseMaxSpeed + f * phase->maxSpeedGain;
    minSpeed = baseMinSpeed + f * phase->minSpeedGain;
    height = baseHeight + f * phase->heightGain;
    if (animState != nullptr && Exists(animation))
    {
        animState->set_time(baseAnimTime + f * phase->animTimeGain);
        animation->Sample();
    }
}

// Moves the front by one step along its own right axis and turns it towards the direction it
// should take next. An early return leaves position, speed and surfaceHeight as they were, while
// the later steps of Update still run.
void FinishZone::Move(float dt)
{
    Player* player = Player::get_Current();
    if (!Exists(player))
        player = nullptr;
    QE::Camera* camera = QE::Camera::get_main();
    QE::Transform* transform = get_transform();
    const Vector3 position = transform->get_position();

    // Visibility: beyond the right edge (or below the view with nobody to
    // chase) the front waits.
    if (Exists(camera))
    {
        // The point at headPoints is the first one behind the rounded head, where the strip has
        // its full height.
        FinishZonePoint* head = ListAt(points, headPoints);
        const Vector3 top = camera->WorldToViewportPoint(head->position + Vector3(0.0f, height, 0.0f));
        if (top.x > 1.0f || (top.y < 0.0f && player == nullptr))
        {
            set_Hidden(true);
            return;
        }
        // More than one view width to the left of the view, the front is hidden but goes on
        // moving, unlike in the case above.
        set_Hidden(camera->WorldToViewportPoint(head->position).x < -1.0f);
    }

    Slope* slope = Slope::StoredSlope(this, "slopeIndex", slopeIndex);
    if (!Exists(slope))
    {
        // The flag limits the error to one message, since this is reached on every update.
        if (!noSlopeReported)
        {
            noSlopeReported = true;
            const std::string message = GameLiterals::kFinishZoneNoSlope + std::to_string(slopeIndex);
            QE::Debug::LogError(mrt::StringNew(message.c_str()));
        }
        return;
    }

    QE::Transform* target = player != nullptr ? player->get_transform() : Exists(camera) ? camera->get_transform() : nullptr;
    if (target != nullptr)
    {
        // By default the speed is 15 (20 * 0.75) when the target is under the section the front is
        // in. Otherwise it grows with the lead in x: 50 units ahead gives 30, 100 or more gives
        // 40, and a target behind gives 20.
        const Vector3 t = target->get_position();
        if (slope->IsInSection(int32_t(position.x)) && slope->IsUnderSection(t.x, t.y))
            speed = minSpeed * buriedSpeedFactor;
        else
            speed = Mathf::Lerp(minSpeed, maxSpeed, Mathf::Clamp01((t.x - position.x) / catchUpDistance));
    }
    else
    {
        speed = minSpeed;
    }

    const Vector3 v = transform->get_right() * speed;
    Vector3 p = position + v * dt;
    // Where there is neither a surface nor a player this stays the current rotation, and the front
    // goes straight on.
    Quaternion wanted = transform->get_rotation();
    float h = 0.0f;
    Vector3 normal;
    if (slope->IsPastFirstChunk(p.x) && slope->TryGetSurfaceHeightBelow(p.x, p.y, h, normal))
    {
        // Above the surface the path is bent by gravity; at or below it the front is put on the
        // surface and turned to its normal.
        if (p.y > h)
        {
            wanted = SlopeTravel::Bent(v, gravity, dt);
        }
        else
        {
            wanted = SlopeTravel::OnSurface(normal);
            p.y = h;
        }
        // UpdateStrip takes the height above this value as the depth to which a new point must
        // sink, so a front 3 units in the air leaves a trail that reaches down 3 units further.
        surfaceHeight = h;
    }
    else if (player != nullptr)
    {
        const Vector3 toPlayer = Vector3::Normalize(player->get_transform()->get_position() - position);
        // Crossing the forward axis with the direction to the player gives the normal of a surface
        // leading there: for a player straight to the right, (1, 0, 0), it is (0, 1, 0).
        wanted = SlopeTravel::OnSurface(Vector3::Normalize(Vector3::Cross(Vector3::get_forward(), toPlayer)));
        // With no surface known, the height of the front itself makes the sink depth of new points
        // 0.
        surfaceHeight = p.y;
    }
    else
    {
        surfaceHeight = 0.0f;
    }
    transform->set_position(p);
    // Only part of the turn is made in each update, about a tenth with a turnRate of 5 and a dt of
    // 0.02.
    transform->set_rotation(Quaternion::Lerp(transform->get_rotation(), wanted, turnRate * dt));
}

// Lower vertices have even indexes and lie below the point along its up axis: width 1, depth 2 and
// sink 3 put the vertex 5 units down. It is separate from SetVertices because behind the head only
// the sink changes between samples.
void FinishZone::SetLowerVertex(int32_t index)
{
    FinishZonePoint* r = ListAt(points, index);
    vertices->At(2 * index) = r->position - r->up * (r->sink + r->width * depth);
}

void FinishZone::SetVertices(int32_t index)
{
    SetLowerVertex(index);
    FinishZonePoint* r = ListAt(points, index);
    vertices->At(2 * index + 1) = r->position + r->up * (r->width * height);
}

// Lets the points sink, adds a new point once the front has moved far enough, and rewrites the
// vertices. In between, the head is reshaped on each update so that it seems to grow smoothly.
void FinishZone::UpdateStrip(float dt)
{
    const int32_t count = ListCount(points);
    for (int32_t i = 0; i < count; ++i)
    {
        FinishZonePoint* r = ListAt(points, i);
        // The sink grows by sinkRate * dt and stops at its target: with target 3, rate 5 and dt
        // 0.1 it takes six steps of 0.5.
        if (r->targetSink > 0.0f)
            r->sink = std::min(r->targetSink, r->sink + std::min(r->targetSink, sinkRate * dt));
    }
    QE::Transform* transform = get_transform();
    const Vector3 position = transform->get_position();
    const float d = Vector3::Distance(lastSample, position);
    const float headSpan = float(headPoints - 1);
    // One point at most is added per update, however far the front has moved, so at high speed the
    // gaps are wider than pointSpacing.
    if (d >= pointSpacing)
    {
        lastSample = position;
        // Every point moves one index back; the last record becomes the new
        // point at the front.
        FinishZonePoint** items = points->items->Items();
        // Reusing the last record keeps the list at its length without creating a new object.
        FinishZonePoint* reused = items[count - 1];
        // The ranges overlap with the target one place later, so the copy has to run from the end;
        // from the start it would overwrite records not yet moved.
        std::copy_backward(items, items + count - 1, items + count);
        items[0] = reused;
        // The items were moved behind the list's back, so its version is raised by hand to mark
        // the change.
        ++points->version;
        for (int32_t i = 1; i < count; ++i)
        {
            FinishZonePoint* r = items[i];
            // With headPoints 20 the span is 19: point 19 has g = 0 and full width, point 1 has g
            // = 18/19 and a width of about 0.32. A headPoints of 1 makes the span 0, but then
            // every point here takes the first case and nothing is divided by it.
            r->width = i >= headPoints ? 1.0f : HeadWidth(1.0f - float(i) / headSpan);
            // This also brings the upper vertices of older points up to date when a phase has
            // changed the height.
            SetVertices(i);
        }
        reused->position = position;
        reused->up = transform->get_up();
        reused->width = 0.0f;
        reused->sink = 0.0f;
        // This is read after Move has set both values, so it is the height of the front above the
        // surface; on the surface it is 0 and the point does not sink.
        reused->targetSink = position.y - surfaceHeight;
    }
    else
    {
        for (int32_t i = headPoints; i < count; ++i)
            SetLowerVertex(i);
        for (int32_t i = headPoints - 1; i >= 1; --i)
        {
            // As d nears pointSpacing, point i gets the width that index i + 1 has after the next
            // shift, so the outline does not jump when a point is added.
            const float g = std::max(0.0f, 1.0f - (d / pointSpacing + float(i)) / headSpan);
            ListAt(points, i)->width = HeadWidth(g);
            SetVertices(i);
        }
    }
    // Both vertices of the front point sit on the front itself, which closes the strip to a tip
    // and keeps it attached between samples.
    vertices->At(0) = position;
    vertices->At(1) = position;
    mesh->set_vertices(vertices);
    // Contains rejects by these bounds, so they have to follow the vertices.
    mesh->RecalculateBounds();
}

void FinishZone::ThrowDebris(float dt)
{
    if (!Exists(debrisPrefab))
        return;
    debrisTimer -= dt;
    if (debrisTimer > 0.0f)
        return;
    // The timer is set anew before spawning, so a spawn that yields nothing also waits for the
    // next interval.
    debrisTimer = QE::Random::Range(debrisIntervalMin, debrisIntervalMax);
    QE::Transform* transform = get_transform();
    const Vector3 forward = transform->get_forward();
    const Vector3 at = transform->get_position() + forward * debrisForwardOffset;
    // Multiplying from the left turns the front's rotation about the forward axis in world space.
    const Quaternion rotation = Quaternion::AngleAxis(debrisAngle, forward) * transform->get_rotation();
    // The debris takes its speed from the front's at this moment: with the default offset of -5, a
    // front at 40 gives 35.
    if (TrailSlider* debris = GameUtils::SpawnPooledAt(debrisPrefab, at, rotation))
        debris->speed = debrisSpeedOffset + speed;
}

void FinishZone::UpdateSound(float dt)
{
    QE::AudioSource* source = GetComponent<QE::AudioSource>();
    if (!Exists(source))
        return;
    GameController* controller = GameController::get_Instance();
    // States are compared by order, so each state from kStateRunOver on silences the sound;
    // without a controller the run counts as not over.
    const bool runOver = Exists(controller) && controller->get_State() >= GameController::kStateRunOver;
    const float target = !hidden && !runOver ? 1.0f : 0.0f;
    source->set_volume(Mathf::Lerp(source->get_volume(), target, 5.0f * dt));
}

void FinishZone::LateUpdate()
{
    // This eases a second time, on top of the turnRate in Move, so the visual turns more softly
    // than the transform that steers the front.
    smoothedRotation = Quaternion::Lerp(smoothedRotation, get_transform()->get_rotation(),
                                        visualTurnRate * QE::Time::get_deltaTime());
    if (Exists(visual))
        visual->set_rotation(smoothedRotation);
}

void FinishZone::OnDestroy()
{
    if (Exists(stripObject))
        QE::Object::Destroy(stripObject);
}

void FinishZone::OnDrawGizmos()
{
    if (points == nullptr)
        return;
    QE::Gizmos::set_color(QE::Color(1.0f, 0.0f, 1.0f, 1.0f));
    for (int32_t i = 0; i < ListCount(points); ++i)
    {
        FinishZonePoint* r = ListAt(points, i);
        if (i + 1 < ListCount(points))
            QE::Gizmos::DrawLine(r->position, ListAt(points, i + 1)->position);
        // The line shows the full depth the point will sink to, not the sink reached so far.
        QE::Gizmos::DrawLine(r->position, r->position - Vector3(0.0f, r->targetSink, 0.0f));
    }
}

namespace
{
// Fields with these flags are working state and are not stored with the object; those registered
// without them are settings.
constexpr int kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
}

MRT_CLASS(FinishZonePhase, mrt::Object, GameLiterals::kImage, "", "FinishZonePhase")
{
    // The type is marked serializable so that the phases can be stored as part of the front's
    // settings.
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("length", &FinishZonePhase::length);
    c.Field("maxSpeedGain", &FinishZonePhase::maxSpeedGain);
    c.Field("minSpeedGain", &FinishZonePhase::minSpeedGain);
    c.Field("heightGain", &FinishZonePhase::heightGain);
    c.Field("animTimeGain", &FinishZonePhase::animTimeGain);
    c.Method<&FinishZonePhase::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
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

MRT_CLASS(FinishZone, QE::MonoBehaviour, GameLiterals::kImage, "", "FinishZone")
{
    c.Field("slopeIndex", &FinishZone::slopeIndex);
    c.Field("minSpeed", &FinishZone::minSpeed);
    // The speeds and height are stored settings, yet with phases they change during play; the base
    // fields hold the values to build on.
    c.Field("maxSpeed", &FinishZone::maxSpeed);
    c.Field("catchUpDistance", &FinishZone::catchUpDistance);
    c.Field("buriedSpeedFactor", &FinishZone::buriedSpeedFactor);
    c.Field("gravity", &FinishZone::gravity);
    c.Field("turnRate", &FinishZone::turnRate);
    c.Field("phases", &FinishZone::phases);
    c.Field("stripMaterial", &FinishZone::stripMaterial);
    c.Field("height", &FinishZone::height);
    c.Field("depth", &FinishZone::depth);
    c.Field("headPoints", &FinishZone::headPoints);
    c.Field("pointCount", &FinishZone::pointCount);
    c.Field("pointSpacing", &FinishZone::pointSpacing);
    c.Field("sinkRate", &FinishZone::sinkRate);
    c.Field("animation", &FinishZone::animation);
    c.Field("visual", &FinishZone::visual);
    c.Field("visualTurnRate", &FinishZone::visualTurnRate);
    c.Field("debrisPrefab", &FinishZone::debrisPrefab);
    c.Field("debrisIntervalMin", &FinishZone::debrisIntervalMin);
    c.Field("debrisIntervalMax", &FinishZone::debrisIntervalMax);
    c.Field("debrisSpeedOffset", &FinishZone::debrisSpeedOffset);
    c.Field("debrisAngle", &FinishZone::debrisAngle);
    c.Field("debrisForwardOffset", &FinishZone::debrisForwardOffset);
    c.Field("speed", &FinishZone::speed, kRunTime);
    c.Field("phaseIndex", &FinishZone::phaseIndex, kRunTime);
    c.Field("phaseStart", &FinishZone::phaseStart, kRunTime);
    c.Field("baseMinSpeed", &FinishZone::baseMinSpeed, kRunTime);
    c.Field("baseMaxSpeed", &FinishZone::baseMaxSpeed, kRunTime);
    c.Field("baseHeight", &FinishZone::baseHeight, kRunTime);
    c.Field("baseAnimTime", &FinishZone::baseAnimTime, kRunTime);
    c.Field("animState", &FinishZone::animState, kRunTime);
    c.Field("emitters", &FinishZone::emitters, kRunTime);
    c.Field("smoothedRotation", &FinishZone::smoothedRotation, kRunTime);
    c.Field("stripObject", &FinishZone::stripObject, kRunTime);
    c.Field("stripFilter", &FinishZone::stripFilter, kRunTime);
    c.Field("mesh", &FinishZone::mesh, kRunTime);
    c.Field("vertices", &FinishZone::vertices, kRunTime);
    c.Field("triangles", &FinishZone::triangles, kRunTime);
    c.Field("uvs", &FinishZone::uvs, kRunTime);
    c.Field("lastSample", &FinishZone::lastSample, kRunTime);
    c.Field("surfaceHeight", &FinishZone::surfaceHeight, kRunTime);
    c.Field("points", &FinishZone::points, kRunTime);
    c.Field("debrisTimer", &FinishZone::debrisTimer, kRunTime);
    c.Field("hidden", &FinishZone::hidden, kRunTime);
    c.Field("noSlopeReported", &FinishZone::noSlopeReported, kRunTime);
    c.StaticField("Instance", &FinishZoneStatics::Instance);
    c.Method<&FinishZone::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&FinishZone::get_Instance>("get_Instance");
    c.Method<&FinishZone::Contains>("Contains");
    c.Method<&FinishZone::set_Hidden>("set_Hidden");
    c.Method<&FinishZone::get_Hidden>("get_Hidden");
    c.Method<&FinishZone::get_Speed>("get_Speed");
    c.Method<&FinishZone::Awake>("Awake");
    c.Method<&FinishZone::Start>("Start");
    c.Method<&FinishZone::Update>("Update");
    c.Method<&FinishZone::LateUpdate>("LateUpdate");
    c.Method<&FinishZone::OnDestroy>("OnDestroy");
    c.Method<&FinishZone::OnDrawGizmos>("OnDrawGizmos");
}
} // namespace Game
