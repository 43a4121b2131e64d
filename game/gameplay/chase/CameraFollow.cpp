/*
 * Places the camera at an eased follow point plus an eased offset on each late update.
 * UpdateFollow picks the target point, has ChooseOffset pick the offset for the state of the game,
 * eases both and writes the positions of the pointer and the camera. Shift, AddShake and
 * set_WorldOffset only leave state for the next update, while Snap runs one at once. followPoint
 * and currentOffset carry over between updates as the values to ease from.
 */
#include "game/gameplay/chase/CameraFollow.h"
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/gameplay/chase/FinishZone.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/slope/Slope.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/math/Mathf.h"

namespace Game
{
namespace QE = QuarnEngine;
using QE::Mathf;
using QE::Vector3;

CameraFollowStatics& CameraFollow::Statics()
{
    mrt::Class* klass = mrt::GetClass<CameraFollow>();
    mrt::RunClassConstructor(klass);
    return *mrt::StaticFields<CameraFollowStatics>(klass);
}

void CameraFollow::Constructor()
{
    lookAhead = 20.0f;
    heightLow = 0.0f;
    heightHigh = 50.0f;
    nearLowOffset = Vector3(10.0f, 0.0f, -20.0f);
    farLowOffset = Vector3(10.0f, 0.0f, -10.0f);
    nearHighOffset = Vector3(40.0f, -30.0f, -100.0f);
    farHighOffset = Vector3(40.0f, -30.0f, -80.0f);
    idleOffset = Vector3(0.0f, 0.0f, -10.0f);
    titleOffset = Vector3(0.0f, 0.0f, -10.0f);
    menuOffset = Vector3(0.0f, 10.0f, -10.0f);
    frontNear = 20.0f;
    frontFar = 100.0f;
    offsetRate = 4.0f;
    followRates = Vector3(15.0f, 15.0f, 15.0f);
    pointerOffset = Vector3(0.0f, 0.0f, -10.0f);
    // The first update has no earlier point or offset to ease from, so it goes straight to the
    // targets.
    snapNext = true;
    shakeDuration = 1.0f;
}

// The shift is the opposite of the move: a jump of +3 in x adds -3, so target.x + shift.x is still
// the old place until UpdateFollow eases the shift to 0.
void CameraFollow::Shift(Vector3 delta) { shift = shift - delta; }

float CameraFollow::get_ShakeStrength()
{
    // A shake of no duration has no strength left (rather than 0 / 0, which
    // would block every later shake).
    if (shakeDuration <= 0.0f)
        return 0.0f;
    return shakeAmplitude * shakeTime / shakeDuration;
}

void CameraFollow::AddShake(float duration, float amplitude)
{
    // The new amplitude is compared with the strength that is left: a shake of amplitude 2 with a
    // quarter of its time to go has strength 0.5 and gives way to a new one of 1. On a tie the
    // running shake stays.
    if (get_ShakeStrength() >= amplitude)
        return;
    shakeTime = duration;
    shakeDuration = duration;
    shakeAmplitude = amplitude;
}

void CameraFollow::Snap()
{
    snapNext = true;
    UpdateFollow();
}

bool CameraFollow::get_IsSettled()
{
    // The limit applies to the squared distance, so the camera may be about 0.32 units off.
    return (followPoint + currentOffset - get_transform()->get_position()).get_sqrMagnitude() < 0.1f;
}

Vector3 CameraFollow::ChooseOffset(Vector3 target, bool hasPlayer)
{
    GameController* controller = GameController::get_Instance();
    if (!Exists(controller))
        controller = nullptr;
    if (controller != nullptr && controller->get_IsAtTitle())
        return titleOffset;
    if (controller != nullptr && controller->get_IsInMenu())
        return menuOffset;
    const bool runOver = controller != nullptr && controller->get_IsRunOver();
    // Once the run is over, the offsets of the run stay in use even without a player, so player
    // may be used below only when hasPlayer is true.
    if (!hasPlayer && !runOver)
        return idleOffset;
    Player* player = Player::get_Current();
    if (hasPlayer && player->get_OverrideCameraOffset())
        return player->get_CameraOffset();

    FinishZone* front = FinishZone::get_Instance();
    const float distance =
        Exists(front) ? Vector3::Distance(target, front->get_transform()->get_position()) : frontFar;
    // With the default settings a distance of 60 gives u = (60 - 20) / (100 - 20) = 0.5 and so a
    // low offset with z = -15. Without a front the distance is frontFar and u is 1.
    const float u = Mathf::Clamp01((distance - frontNear) / (frontFar - frontNear));
    const Vector3 low = Vector3::Lerp(nearLowOffset, farLowOffset, u);
    const Vector3 high = Vector3::Lerp(nearHighOffset, farHighOffset, u);
    Slope* slope = Slope::GetSlope(0);
    float height = 0.0f;
    Vector3 normal;
    // By default a surface height of 25 gives the offset halfway between low and high; where no
    // surface is found, low is used.
    if (Exists(slope) && slope->TryGetSurfaceHeightBelow(target.x + lookAhead, target.y, height, normal))
        return Vector3::Lerp(low, high, Mathf::Clamp01((height - heightLow) / (heightHigh - heightLow)));
    return low;
}

void CameraFollow::UpdateFollow()
{
    const float dt = QE::Time::get_deltaTime();
    Player* player = Player::get_Current();
    const bool hasPlayer = Exists(player);
    GameController* controller = GameController::get_Instance();

    Vector3 target = followPoint;
    if (hasPlayer)
        target = Player::CallGetFocusPosition(player);
    else if (Exists(controller) && !controller->get_IsRunStarted() && !controller->get_IsInMenu())
        target = controller->get_StartPosition();

    const Vector3 offset = ChooseOffset(target, hasPlayer) + worldOffset;

    Vector3 shake = Vector3::get_zero();
    if (shakeTime > 0.0f)
    {
        // The factor 60 makes k equal to the strength at 60 frames a second. The strength has to
        // be read before shakeTime is reduced.
        const float k = dt * get_ShakeStrength() * 60.0f;
        shake = Vector3(QE::Random::Range(-k, k), QE::Random::Range(-k, k), 0.0f);
        shakeTime -= dt;
    }

    Vector3 point;
    if (snapNext)
    {
        currentOffset = offset + shake;
        point = target;
        snapNext = false;
    }
    else
    {
        // The jitter becomes part of currentOffset, so the next update eases away from the shaken
        // value.
        currentOffset = Vector3::Lerp(currentOffset, offset, offsetRate * dt) + shake;
        shift.x = Mathf::Lerp(shift.x, 0.0f, followRates.x * dt);
        point.y = Mathf::Lerp(followPoint.y, target.y, followRates.y * dt);
        point.x = target.x + shift.x;
        point.z = target.z;
        // With a player, x and z follow at once and only y is eased; without one, all three axes
        // are eased from the last point.
        if (!hasPlayer)
        {
            point.x = Mathf::Lerp(followPoint.x, point.x, followRates.x * dt);
            point.z = Mathf::Lerp(followPoint.z, target.z, followRates.z * dt);
        }
    }

    if (pointer == nullptr)
        mrt::RaiseNullReference();
    // The pointer gets neither the chosen offset nor the shake, only its own fixed offset from the
    // point.
    pointer->set_position(point + pointerOffset);
    get_transform()->set_position(point + currentOffset);
    followPoint = point;
}

MRT_CLASS(CameraFollow, QE::MonoBehaviour, GameLiterals::kImage, "", "CameraFollow")
{
    constexpr int kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("lookAhead", &CameraFollow::lookAhead);
    c.Field("heightLow", &CameraFollow::heightLow);
    c.Field("heightHigh", &CameraFollow::heightHigh);
    c.Field("nearLowOffset", &CameraFollow::nearLowOffset);
    c.Field("farLowOffset", &CameraFollow::farLowOffset);
    c.Field("nearHighOffset", &CameraFollow::nearHighOffset);
    c.Field("farHighOffset", &CameraFollow::farHighOffset);
    c.Field("idleOffset", &CameraFollow::idleOffset);
    c.Field("titleOffset", &CameraFollow::titleOffset);
    c.Field("menuOffset", &CameraFollow::menuOffset);
    c.Field("frontNear", &CameraFollow::frontNear);
    c.Field("frontFar", &CameraFollow::frontFar);
    c.Field("offsetRate", &CameraFollow::offsetRate);
    c.Field("followRates", &CameraFollow::followRates);
    c.Field("pointer", &CameraFollow::pointer, mrt::kFieldPublic, kNeeded);
    c.Field("pointerOffset", &CameraFollow::pointerOffset);
    c.Field("snapNext", &CameraFollow::snapNext);
    c.Field("followPoint", &CameraFollow::followPoint, kRunTime);
    c.Field("currentOffset", &CameraFollow::currentOffset, kRunTime);
    c.Field("shift", &CameraFollow::shift, kRunTime);
    c.Field("shakeTime", &CameraFollow::shakeTime, kRunTime);
    c.Field("shakeDuration", &CameraFollow::shakeDuration, kRunTime);
    c.Field("shakeAmplitude", &CameraFollow::shakeAmplitude, kRunTime);
    c.Field("worldOffset", &CameraFollow::worldOffset, kRunTime);
    c.StaticField("Instance", &CameraFollowStatics::Instance, mrt::kFieldPublic);
    c.Method<&CameraFollow::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&CameraFollow::Awake>("Awake");
    c.Method<&CameraFollow::LateUpdate>("LateUpdate");
    c.Method<&CameraFollow::Shift>("Shift");
    c.Method<&CameraFollow::AddShake>("AddShake");
    c.Method<&CameraFollow::Snap>("Snap");
    c.Method<&CameraFollow::get_IsSettled>("get_IsSettled");
    // Registered under its set_ name, this can also be reached by name as the property WorldOffset
    // through MemberSetterFor.
    c.Method<&CameraFollow::set_WorldOffset>("set_WorldOffset");
    c.Method<&CameraFollow::get_ShakeStrength>("get_ShakeStrength");
}
} // namespace Game
