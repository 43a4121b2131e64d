#pragma once
// QuarnEngine.Camera: the three static render callbacks and the static
// methods the engine calls by name around each camera's rendering
// ("FireOnPreCull", "FireOnPreRender", "FireOnPostRender").
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/frame/BindingFrame.h"

// The internal calls of the camera API built so far: native, full managed name.
#define QUARN_CAMERA_INTERNAL_CALLS(X) X(Camera_get_main, "QuarnEngine.Camera::get_main()")

namespace QuarnEngine
{
struct CameraCallback;

// Adds no instance fields to Behaviour.
struct Camera : Behaviour
{
    // Each invokes its callback with the camera when the callback is set.
    static void FireOnPreCull(Camera* cam);
    static void FireOnPreRender(Camera* cam);
    static void FireOnPostRender(Camera* cam);

    // The enabled camera of the first active game object tagged "MainCamera";
    // null when there is none.
    static Camera* get_main();
};

// Camera.CameraCallback: a multicast delegate taking one Camera.
struct CameraCallback : mrt::MulticastDelegate
{
    // Runs the entries in the order they were added; an exception of one
    // entry ends the call and travels on to the caller.
    void Invoke(Camera* cam);
};

// The static fields, in order; each null while nothing is subscribed.
struct CameraStatics
{
    CameraCallback* onPreCull;
    CameraCallback* onPreRender;
    CameraCallback* onPostRender;
};

CameraStatics* GetCameraStatics();
// Links this file into programs that register the internal calls.
void LinkCameraClass();
} // namespace QuarnEngine

namespace icall
{
QuarnEngine::Camera* Camera_get_main();
}
QUARN_CAMERA_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

void RegisterCameraInternalCalls();
