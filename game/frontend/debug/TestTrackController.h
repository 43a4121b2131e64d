#pragma once
// The controller of the bare test-track scene: steers the current player by
// touch (the left half of the screen steers +1, the right half -1, no touch
// 0), shows the distance travelled on a text label, restarts the scene, and
// shows a finish object when the run is over (steering and the label stop).
#include "scriptapi/engine/EngineClasses.h"

namespace QuarnEngine
{
struct GUIText;
}

namespace Game
{
struct TestTrackController;
struct TestTrackControllerStatics
{
    TestTrackController* Instance;
};

struct TestTrackController : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Object* unused;
    QuarnEngine::GUIText* distanceLabel;
    QuarnEngine::GameObject* finishPrefab;
    QuarnEngine::Vector3 startPosition;
    bool finished;
    QuarnEngine::Object* spareA;
    QuarnEngine::Object* spareB;

    static TestTrackControllerStatics& Statics();
    static TestTrackController* get_Instance() { return Statics().Instance; }

    void Awake() { Statics().Instance = this; }
    void Start();
    void Update();
    void OnDestroy();
    void Restart();
    void Finish();
    // The steering input the pointer gives now.
    static void Steer();
};
} // namespace Game
