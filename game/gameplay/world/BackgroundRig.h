#pragma once
// The background of a run: one object that hangs on the main camera near its
// far plane. It sizes itself to the width of the view and several view
// heights, its top edge at the top of the view; every frame it slides
// vertically against the camera follower's height (a slow parallax) and
// scrolls rows of decoration sideways, wrapping them around. Layers listed on
// the rig keep their world size through the fitting. Each world brings its
// own rig; selecting a world destroys the current one and creates the next.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
using TransformList = mrt::corlib::List<QuarnEngine::Transform*>;

// A row of decoration clones in rig-local coordinates, where one x unit is
// one view width.
struct ScrollBand : mrt::Object
{
    // Settings.
    mrt::ArrayOf<QuarnEngine::Transform*>* Prefabs;
    float HalfWidth;
    float MaxGap;
    float MinY;
    float MaxY;
    float Speed;
    float BandZ;
    float Scale;

    // Run-time state: the clones and the wrap bounds.
    TransformList* Items;
    float LeftBound;
    float RightBound;

    void Constructor();
    // Clones the prefabs at random gaps across the band, under the parent.
    void Fill(QuarnEngine::Transform* parent);
    // Moves every clone left by the frame's share of the speed; one that
    // passes the left bound wraps around to the right.
    void Scroll(float deltaTime);
};

struct BackgroundRig;
struct BackgroundRigStatics
{
    BackgroundRig* Instance;
};

struct BackgroundRig : QuarnEngine::MonoBehaviour
{
    float HeightFactor;
    float Parallax;
    mrt::ArrayOf<ScrollBand*>* Bands;
    mrt::ArrayOf<QuarnEngine::Transform*>* Layers;
    // Half the extra height beyond one view, set by the fitting.
    float VerticalRange;

    static BackgroundRigStatics& Statics();
    static BackgroundRig* get_Instance() { return Statics().Instance; }
    void Constructor();
    void Awake() { Statics().Instance = this; }
    void Start();
    void Update();
    // Hangs the rig on the main camera at its far plane and scales it to
    // the view.
    void Fit();
    void FillBands();
};
} // namespace Game
