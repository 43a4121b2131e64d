#include "game/gameplay/chase/CameraFollow.h"
#include "game/GameLiterals.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
namespace QE = QuarnEngine;

CameraFollowStatics& CameraFollow::Statics()
{
    mrt::Class* klass = mrt::GetClass<CameraFollow>();
    mrt::RunClassConstructor(klass);
    return *mrt::StaticFields<CameraFollowStatics>(klass);
}

void CameraFollow::Constructor() { shakeDuration = 1.0f; }

void CameraFollow::Shift(QE::Vector3 delta) { shift = shift - delta; }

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
    if (get_ShakeStrength() >= amplitude)
        return;
    shakeTime = duration;
    shakeDuration = duration;
    shakeAmplitude = amplitude;
}

MRT_CLASS(CameraFollow, QE::MonoBehaviour, GameLiterals::kImage, "", "CameraFollow")
{
    constexpr int kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("shift", &CameraFollow::shift, kRunTime);
    c.Field("shakeTime", &CameraFollow::shakeTime, kRunTime);
    c.Field("shakeDuration", &CameraFollow::shakeDuration, kRunTime);
    c.Field("shakeAmplitude", &CameraFollow::shakeAmplitude, kRunTime);
    c.StaticField("Instance", &CameraFollowStatics::Instance, mrt::kFieldPublic);
    c.Method<&CameraFollow::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&CameraFollow::Awake>("Awake");
    c.Method<&CameraFollow::Shift>("Shift");
    c.Method<&CameraFollow::AddShake>("AddShake");
}
} // namespace Game
