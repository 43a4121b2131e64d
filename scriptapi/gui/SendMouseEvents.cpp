/*
 * Turns the pointer position and the state of mouse button 0 into named messages to game objects.
 * DoSendMouseEvents fills one current hit per channel by walking the cameras, then hands each hit
 * to SendEvents, which compares it with what earlier frames left behind. That memory is in the
 * static arrays: the last hit drives enter, over and exit, and the pressed hit drives drag and
 * release. The static constructor has to create the arrays before the first frame is handled.
 * Channels are independent, so one frame can send messages to objects in several of them.
 */
#include "scriptapi/gui/SendMouseEvents.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/gui/GUILayer.h"
#include "scriptapi/math/Mathf.h"
#include "scriptapi/math/Ray.h"
#include "scriptapi/math/Rect.h"
#include <cmath>
#include <limits>

namespace QuarnEngine
{
const char* const kMouseDownMessage = "OnMouseDown";
const char* const kMouseUpAsButtonMessage = "OnMouseUpAsButton";
const char* const kMouseUpMessage = "OnMouseUp";
const char* const kMouseDragMessage = "OnMouseDrag";
const char* const kMouseOverMessage = "OnMouseOver";
const char* const kMouseExitMessage = "OnMouseExit";
const char* const kMouseEnterMessage = "OnMouseEnter";

namespace
{
// SendMessage option: no error when no receiver has the method.
const int32_t kDontRequireReceiver = 1;

SendMouseEvents::HitInfo EmptyHit() { return SendMouseEvents::HitInfo{nullptr, nullptr}; }

void Send(SendMouseEvents::HitInfo& hit, const char* message) { hit.SendMessage(mrt::StringNew(message)); }
} // namespace

SendMouseEventsStatics* GetSendMouseEventsStatics()
{
    return mrt::StaticFields<SendMouseEventsStatics>(mrt::GetClass<SendMouseEvents>());
}

void SendMouseEvents::HitInfo::SendMessage(mrt::String* name)
{
    // Tests the raw pointer only. SendEvents checks a hit with op_Implicit before it sends, so an
    // empty hit does not get this far from there.
    if (target == nullptr)
        mrt::RaiseNullReference();
    target->SendMessage(name, nullptr, kDontRequireReceiver);
}

bool SendMouseEvents::HitInfo::op_Implicit(HitInfo exists)
{
    return QuarnEngine::Object::op_Implicit(exists.target) && QuarnEngine::Object::op_Implicit(exists.camera);
}

bool SendMouseEvents::HitInfo::Compare(HitInfo lhs, HitInfo rhs)
{
    return QuarnEngine::Object::op_Equality(lhs.target, rhs.target) && QuarnEngine::Object::op_Equality(lhs.camera, rhs.camera);
}

void SendMouseEvents::StaticConstructor()
{
    SendMouseEventsStatics* s = GetSendMouseEventsStatics();
    mrt::Class* hitClass = mrt::GetClass<HitInfo>();
    // Each hit array has one element per channel and is indexed by channel number.
    s->m_LastHit = mrt::ArrayNewOf<HitInfo>(hitClass, kChannelCount);
    s->m_MouseDownHit = mrt::ArrayNewOf<HitInfo>(hitClass, kChannelCount);
    s->m_CurrentHit = mrt::ArrayNewOf<HitInfo>(hitClass, kChannelCount);
    // Null makes the first DoSendMouseEvents allocate the camera array.
    s->m_Cameras = nullptr;
}

void SendMouseEvents::DoSendMouseEvents(int32_t mouseUsed, int32_t skipRTCameras)
{
    SendMouseEventsStatics* s = GetSendMouseEventsStatics();
    const Vector3 mousePosition = Input::get_mousePosition();
    const int32_t cameraCount = Camera::get_allCamerasCount();
    // The array is reused from frame to frame and replaced only when the camera count changes. Its
    // length must match the count exactly, because the loop below uses the length as its bound.
    if (s->m_Cameras == nullptr || s->m_Cameras->Length() != cameraCount)
        s->m_Cameras = mrt::ArrayNewOf<Camera*>(mrt::GetClass<Camera>(), cameraCount);
    Camera::GetAllCameras(s->m_Cameras);

    HitInfo* current = s->m_CurrentHit->Items();
    // Hits from the previous frame must not survive here: a channel that no camera fills has to
    // read as empty, or its object would never get an exit message.
    for (int32_t i = 0; i < kChannelCount; ++i)
        current[i] = EmptyHit();

    // When the GUI has used the mouse, every channel stays empty but SendEvents still runs. The
    // object under the pointer then gets its exit message, and a pressed object still gets its
    // release.
    if (mouseUsed == 0)
    {
        mrt::ArrayOf<Camera*>* cameras = s->m_Cameras;
        for (int32_t index = 0; index < cameras->Length(); ++index)
        {
            Camera* camera = cameras->Items()[index];
            if (!QuarnEngine::Object::op_Implicit(camera))
                continue;
            if (skipRTCameras != 0 && QuarnEngine::Object::op_Implicit(camera->get_targetTexture()))
                continue;
            if (!camera->get_pixelRect().Contains(mousePosition))
                continue;

            GUILayer* layer = camera->GetComponent<GUILayer>();
            if (QuarnEngine::Object::op_Implicit(layer))
            {
                GUIElement* element = layer->HitTest(mousePosition);
                // A later camera with a GUI layer replaces the result of an earlier one even when
                // it finds no element. A camera without a layer leaves the channel as it was.
                current[0] = QuarnEngine::Object::op_Implicit(element) ? HitInfo{element->get_gameObject(), camera}
                                                                       : EmptyHit();
            }

            // Placed after the GUI test, so a zero event mask turns off only the two physics
            // channels. Such a camera also does not clear what earlier cameras found in them.
            if (camera->get_eventMask() == 0)
                continue;

            const Ray ray = camera->ScreenPointToRay(mousePosition);
            const float dz = ray.get_direction().z;
            // The clip range is divided by the ray's z component, and fabs makes the sign of the
            // direction irrelevant: near 1, far 101 and dz -0.5 give 200. A dz close to zero would
            // blow up the division, so the reach is set to infinity instead.
            const float distance = Mathf::Approximately(0.0f, dz)
                                       ? std::numeric_limits<float>::infinity()
                                       : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / dz);
            // A layer must be both drawn by the camera and enabled for events: culling mask 6 and
            // event mask 3 leave 2.
            const int32_t mask = camera->get_cullingMask() & camera->get_eventMask();
            const int32_t clearFlags = camera->get_clearFlags();
            // A camera that clears its picture hides what earlier cameras found.
            const bool hidesEarlier = clearFlags == kCameraClearSkybox || clearFlags == kCameraClearSolidColor;

            // A hit replaces that of earlier cameras, so the last camera to hit wins. On a miss
            // the earlier hit stays, unless this camera clears its picture.
            GameObject* hit3D = camera->RaycastTry(ray, distance, mask);
            if (QuarnEngine::Object::op_Implicit(hit3D))
                current[1] = HitInfo{hit3D, camera};
            else if (hidesEarlier)
                current[1] = EmptyHit();

            GameObject* hit2D = camera->RaycastTry2D(ray, distance, mask);
            if (QuarnEngine::Object::op_Implicit(hit2D))
                current[2] = HitInfo{hit2D, camera};
            else if (hidesEarlier)
                current[2] = EmptyHit();
        }
    }

    for (int32_t i = 0; i < kChannelCount; ++i)
        SendEvents(i, s->m_CurrentHit->Items()[i]);
}

void SendMouseEvents::SendEvents(int32_t i, HitInfo hit)
{
    SendMouseEventsStatics* s = GetSendMouseEventsStatics();
    const bool down = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);
    HitInfo& mouseDown = s->m_MouseDownHit->At(i);
    // The press test comes first, so the frame of the press sends the down message and no drag.
    // Drags start with the next frame in which the button is held.
    if (down)
    {
        if (HitInfo::op_Implicit(hit))
        {
            mouseDown = hit;
            Send(mouseDown, kMouseDownMessage);
        }
    }
    else if (held)
    {
        // Drag goes to the object that was pressed, even after the pointer has moved off it.
        if (HitInfo::op_Implicit(mouseDown))
            Send(mouseDown, kMouseDragMessage);
    }
    else if (HitInfo::op_Implicit(mouseDown))
    {
        // Pressing A and releasing over A sends the as-button message and then the up message.
        // Releasing over B sends A the up message only.
        if (HitInfo::Compare(hit, mouseDown))
            Send(mouseDown, kMouseUpAsButtonMessage);
        Send(mouseDown, kMouseUpMessage);
        // Without this, each later frame with the button up would send the release again.
        mouseDown = EmptyHit();
    }

    HitInfo& last = s->m_LastHit->At(i);
    // Moving from A to B sends exit to A, then enter and over to B; staying on B sends over alone.
    // Two empty hits compare equal and send nothing.
    if (HitInfo::Compare(hit, last))
    {
        if (HitInfo::op_Implicit(hit))
            Send(hit, kMouseOverMessage);
    }
    else
    {
        if (HitInfo::op_Implicit(last))
            Send(last, kMouseExitMessage);
        if (HitInfo::op_Implicit(hit))
        {
            Send(hit, kMouseEnterMessage);
            Send(hit, kMouseOverMessage);
        }
    }
    // Stored even when the hit is empty, so that leaving an object sends one exit and coming back
    // sends enter again.
    last = hit;
}

MRT_VALUETYPE(SendMouseEvents::HitInfo, kQuarnEngineImage, "QuarnEngine", "SendMouseEvents/HitInfo")
{
    c.TypeFlags(mrt::kTypeAttrSealed);
    c.Field("target", &SendMouseEvents::HitInfo::target);
    c.Field("camera", &SendMouseEvents::HitInfo::camera);
    c.Method<&SendMouseEvents::HitInfo::SendMessage>("SendMessage");
    c.Method<&SendMouseEvents::HitInfo::op_Implicit>("op_Implicit", kManagedSpecial);
    c.Method<&SendMouseEvents::HitInfo::Compare>("Compare");
}

MRT_CLASS(SendMouseEvents, mrt::Object, kQuarnEngineImage, "QuarnEngine", "SendMouseEvents")
{
    c.TypeFlags(mrt::kTypeAttrNotPublic | mrt::kTypeAttrSealed);
    c.StaticField("m_LastHit", &SendMouseEventsStatics::m_LastHit, mrt::kFieldPrivate);
    c.StaticField("m_MouseDownHit", &SendMouseEventsStatics::m_MouseDownHit, mrt::kFieldPrivate);
    c.StaticField("m_CurrentHit", &SendMouseEventsStatics::m_CurrentHit, mrt::kFieldPrivate);
    c.StaticField("m_Cameras", &SendMouseEventsStatics::m_Cameras, mrt::kFieldPrivate);
    c.StaticConstructor<&SendMouseEvents::StaticConstructor>();
    // Lookup by name matches this string, not the C++ identifier, so the string has to stay as it
    // is.
    c.Method<&SendMouseEvents::DoSendMouseEvents>("DoSendMouseEvents", kManagedPrivate);
    c.Method<&SendMouseEvents::SendEvents>("SendEvents", kManagedPrivate);
}

// The body has nothing to do: a reference to this symbol makes the linker take in this object
// file, and the class registrations above with it.
void LinkSendMouseEventsClasses() {}
} // namespace QuarnEngine
