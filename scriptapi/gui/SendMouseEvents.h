#pragma once
// QuarnEngine.SendMouseEvents: once per rendered frame, finds what lies under
// the pointer through every camera, in three channels (0 the GUI elements of
// the camera's GUI layer, 1 3-D physics, 2 2-D physics), and sends the mouse
// messages by name to the game objects involved. The engine finds
// DoSendMouseEvents by name and calls it from the player loop.
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/core/CoreClasses.h"
#include <cstdint>

namespace QuarnEngine
{
struct SendMouseEvents : mrt::Object
{
    // What is under the pointer in one channel: the game object hit and the
    // camera that found it.
    struct HitInfo
    {
        GameObject* target;
        Camera* camera;

        // SendMessage (name, null, options 1) on the target; a null target
        // raises NullReferenceException.
        void SendMessage(mrt::String* name);
        // True when target and camera are both alive.
        static bool op_Implicit(HitInfo exists);
        // Same target and same camera, by engine-object equality.
        static bool Compare(HitInfo lhs, HitInfo rhs);
    };

    static constexpr int32_t kChannelCount = 3;

    static void StaticConstructor();
    // mouseUsed: the GUI used the mouse this frame (no look-ups then);
    // skipRTCameras: leave out cameras that render into a texture.
    static void DoSendMouseEvents(int32_t mouseUsed, int32_t skipRTCameras);
    // The messages of one channel for this frame's hit.
    static void SendEvents(int32_t i, HitInfo hit);
};

// The static fields, in order.
struct SendMouseEventsStatics
{
    mrt::ArrayOf<SendMouseEvents::HitInfo>* m_LastHit;
    mrt::ArrayOf<SendMouseEvents::HitInfo>* m_MouseDownHit;
    mrt::ArrayOf<SendMouseEvents::HitInfo>* m_CurrentHit;
    mrt::ArrayOf<Camera*>* m_Cameras;
};

SendMouseEventsStatics* GetSendMouseEventsStatics();
// The names of the messages, sent without an argument.
extern const char* const kMouseDownMessage;
extern const char* const kMouseUpAsButtonMessage;
extern const char* const kMouseUpMessage;
extern const char* const kMouseDragMessage;
extern const char* const kMouseOverMessage;
extern const char* const kMouseExitMessage;
extern const char* const kMouseEnterMessage;

// Links this file into programs that register the internal calls.
void LinkSendMouseEventsClasses();
} // namespace QuarnEngine
