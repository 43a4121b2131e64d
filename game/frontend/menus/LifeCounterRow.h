#pragma once
// The life counter of the game controller as a row of icons made at start
// (going left from the widget's place, read as a viewport point of the HUD
// camera), or, when there are more lives than icons, one icon and the
// number. Hidden from the start in the world mode that keeps no lives. With
// it, the front end's data-only classes: two marker components, a plain
// record, and a flag mask whose test needs every bit of the mask.
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/text/TextMeshBindings.h"

namespace Game
{
struct LifeCounterRow : QuarnEngine::MonoBehaviour
{
    // Settings.
    QuarnEngine::GameObject* iconPrefab;
    QuarnEngine::GUIText* countText;
    int32_t iconCount;
    float iconSpacing;
    QuarnEngine::Camera* hudCamera;

    // Run-time state.
    mrt::ArrayOf<QuarnEngine::GameObject*>* icons;
    int32_t shownValue;

    void Constructor();
    void Start();
    void Update();
};

// A serializable record of a flag mask.
struct FlagMask : mrt::Object
{
    int32_t mask;

    // Every bit of the mask is set in the flag word.
    bool Matches(int32_t flags) { return (flags & mask) == mask; }
};

// Components that only mark the objects that carry them.
struct InterfaceMarker : QuarnEngine::MonoBehaviour
{
};
struct WorldMarker : QuarnEngine::MonoBehaviour
{
};

// A serializable record with no fields.
struct PlainRecord : mrt::Object
{
};
} // namespace Game
