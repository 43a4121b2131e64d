/*
 * Plays a short intro while the main scene loads behind it. Start resets the mover and the scale
 * target and launches the loading coroutine; Update then slides the mover and starts the scaling
 * as it passes the target. Update's running Elapsed also tells the coroutine how much of the intro
 * is left before loading begins.
 */
#include "game/frontend/BootIntro.h"
#include "game/GameLiterals.h"
#include "game/StoredFieldChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/services/AppManager.h"
#include "game/services/FileStore.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/app/Debug.h"
#include <string>

namespace Game
{
namespace QE = QuarnEngine;

// With these defaults the mover covers about 40 units in two seconds, from x = -20 to just short
// of 20.
void BootIntro::Constructor()
{
    StartX = -20.0f;
    Speed = 20.0f;
    IntroDuration = 2.0f;
    ScaleDuration = 0.5f;
    ScaleEase = 23;
}

void BootIntro::Awake() { QE::Application::set_targetFrameRate(kTargetFrameRate); }

void BootIntro::Start()
{
    // Raising here also skips the coroutine below, so without both references the main scene is
    // not loaded.
    if (Mover == nullptr || ScaleTarget == nullptr)
        mrt::RaiseNullReference();
    QE::Vector3 position = Mover->get_position();
    position.x = StartX;
    Mover->set_position(position);
    // Its own animations start again.
    QE::GameObject* moverObject = static_cast<QE::GameObject*>(Mover->get_gameObject());
    moverObject->SetActive(false);
    moverObject->SetActive(true);
    ScaleTarget->set_localScale(QE::Vector3(0.0f, 0.0f, 0.0f));
    StartCoroutine(LoadMainScene());
}

void BootIntro::Update()
{
    const float delta = QE::Time::get_deltaTime();
    Elapsed += delta;
    // Time keeps counting after the intro, but movement stops. A target the mover has not passed
    // by then stays at zero scale.
    if (Elapsed >= IntroDuration)
        return;
    if (Mover == nullptr || ScaleTarget == nullptr)
        mrt::RaiseNullReference();
    QE::Vector3 position = Mover->get_position();
    position.x += Speed * delta;
    Mover->set_position(position);
    // The flag keeps later frames, which are also past the target, from starting the tween again.
    if (!ScaleStarted && position.x > ScaleTarget->get_position().x)
    {
        ScaleStarted = true;
        TweenConfig* config = TweenConfig::New()->Scale(QE::Vector3(1.0f, 1.0f, 1.0f), false);
        config->SetEaseType(static_cast<EaseType>(ScaleEase));
        TweenManager::To(ScaleTarget, ScaleDuration, config);
    }
}

namespace
{
mrt::Coroutine LoadMainSceneBody(BootIntro* intro)
{
    // Only the rest of the intro is waited for: 0.5 seconds already elapsed of 2 leaves 1.5, and
    // none left goes straight to loading.
    const float wait = intro->IntroDuration - intro->Elapsed;
    if (wait > 0.0f)
        co_yield QE::WaitForSeconds::New(wait);

    QE::Application::set_backgroundLoadingPriority(QE::ThreadPriority::High);
    QE::AsyncOperation* operation = QE::Application::LoadLevelAsync(mrt::StringNew(GameLiterals::kMainSceneName));
    if (operation == nullptr)
    {
        // No scene of that name: stay in the boot scene.
        std::string line(GameLiterals::kMainSceneMissing);
        line += GameLiterals::kMainSceneName;
        QE::Debug::LogError(mrt::StringNewLen(line.data(), line.size()));
        co_return;
    }
    // Holding activation keeps the boot scene up while the loaded scene waits for the downloads
    // and the save below.
    operation->set_allowSceneActivation(false);
    while (operation->get_progress() < BootIntro::kLoadedProgress)
        co_yield nullptr;

    // Pending cloud downloads get a few seconds; without a file store there
    // is nothing to wait for.
    const float deadline = QE::Time::get_realtimeSinceStartup() + BootIntro::kCloudWaitSeconds;
    FileStore* files = FileStore::get_Instance();
    // The null test comes first so that a missing store ends the wait at once. The deadline counts
    // from the end of loading, and passing it lets the game go on with downloads still pending.
    while (files != nullptr && FileStore::CallIsCloudDownloadPending(files) &&
           QE::Time::get_realtimeSinceStartup() < deadline)
        co_yield nullptr;

    // Saving comes before activation is allowed, while the boot scene is still in place.
    AppManager::SaveAll();
    operation->set_allowSceneActivation(true);
}
} // namespace

mrt::corlib::IEnumerator* BootIntro::LoadMainScene()
{
    return reinterpret_cast<mrt::corlib::IEnumerator*>(LoadMainSceneBody(this).Get());
}

MRT_CLASS(BootIntro, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "BootIntro")
{
    c.Field("Mover", &BootIntro::Mover, mrt::kFieldPublic, kNeeded);
    c.Field("StartX", &BootIntro::StartX);
    c.Field("Speed", &BootIntro::Speed);
    c.Field("IntroDuration", &BootIntro::IntroDuration);
    c.Field("ScaleTarget", &BootIntro::ScaleTarget, mrt::kFieldPublic, kNeeded);
    c.Field("ScaleDuration", &BootIntro::ScaleDuration);
    c.Field("ScaleEase", &BootIntro::ScaleEase);
    c.Field("Elapsed", &BootIntro::Elapsed);
    c.Field("ScaleStarted", &BootIntro::ScaleStarted);
    c.Method<&BootIntro::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&BootIntro::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&BootIntro::Start>("Start", mrt::kMethodPrivate);
    c.Method<&BootIntro::Update>("Update", mrt::kMethodPrivate);
    c.Method<&BootIntro::LoadMainScene>("LoadMainScene", mrt::kMethodPrivate);
}
} // namespace Game
