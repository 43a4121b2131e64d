#pragma once
// The title's save notice: a short success or failure notice shown for a set
// time when nothing else covers the title (the game at the title, the popup
// controller neither open nor showing). A notice asked for elsewhere waits
// for the title with its full time; one that is showing when the title is
// left or covered ends at once. The banner listens to the application
// object's two save callbacks and leaves them when it is destroyed, since
// the application object outlives the scene.
#include "game/frontend/menus/MenuPanel.h"
#include "game/gameplay/controller/GameController.h"

namespace Game
{
struct SaveNoticeBanner : QuarnEngine::MonoBehaviour
{
    float Duration;
    MenuPanel* Panel;
    QuarnEngine::GameObject* SuccessObject;
    QuarnEngine::GameObject* FailureObject;
    bool Success;
    float Remaining;

    void Constructor() { Duration = 2.0f; }
    void Start() { Subscribe(); }
    void OnDestroy() { Unsubscribe(); }
    void ShowSuccess() { Show(true); }
    void ShowFailure() { Show(false); }
    void Show(bool success);
    void Hide();
    void Subscribe();
    void Unsubscribe();
    void Update();

private:
    void ShowKind();
    GameController::Callback* Handler(const char* method);
};
} // namespace Game
