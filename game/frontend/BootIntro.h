#pragma once
// The boot scene's one script: sets the frame-rate target, slides one object
// across the screen and scales another in when the first passes it, while
// the main scene loads in the background with its activation held back. The
// switch happens when the intro is over, pending cloud downloads had up to
// 5 s to finish, and the save stores have been written.
#include "platform/runtime/MrtCoroutine.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct BootIntro : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Transform* Mover;
    float StartX;
    float Speed;
    float IntroDuration;
    QuarnEngine::Transform* ScaleTarget;
    float ScaleDuration;
    int32_t ScaleEase;
    float Elapsed;
    bool ScaleStarted;

    static constexpr int32_t kTargetFrameRate = 60;
    static constexpr float kCloudWaitSeconds = 5.0f;
    static constexpr float kLoadedProgress = 0.9f;

    void Constructor();
    void Awake();
    void Start();
    void Update();
    mrt::corlib::IEnumerator* LoadMainScene();
};
} // namespace Game
