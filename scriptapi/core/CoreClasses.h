#pragma once
// The managed object-model, transform, time, random and input classes of the
// scripting API. Members that reach the engine call its internal calls
// through the binding frame; the rest is managed code.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/math/Matrix4x4.h"
#include "scriptapi/math/Quaternion.h"
#include "scriptapi/math/Vector2.h"
#include "scriptapi/math/Vector3.h"
#include <cstdint>

namespace QuarnEngine
{
// Space of Transform::Rotate: 0 world, 1 self.
enum Space : int32_t
{
    kSpaceWorld = 0,
    kSpaceSelf = 1,
};

struct Transform : Component
{
    Vector3 get_position();
    void set_position(Vector3 value);
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    Vector3 get_localEulerAngles();
    void set_localEulerAngles(Vector3 value);
    Vector3 get_eulerAngles() { return get_rotation().get_eulerAngles(); }
    void set_eulerAngles(Vector3 value) { set_rotation(Quaternion::Euler(value)); }
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    Quaternion get_localRotation();
    void set_localRotation(Quaternion value);
    Vector3 get_localScale();
    void set_localScale(Vector3 value);
    Vector3 get_lossyScale();
    Matrix4x4 get_localToWorldMatrix();
    Vector3 get_right() { return Quaternion::op_Multiply(get_rotation(), Vector3(1.0f, 0.0f, 0.0f)); }
    Vector3 get_up() { return Quaternion::op_Multiply(get_rotation(), Vector3(0.0f, 1.0f, 0.0f)); }
    Vector3 get_forward() { return Quaternion::op_Multiply(get_rotation(), Vector3(0.0f, 0.0f, 1.0f)); }
    Transform* get_parent();
    void set_parent(Transform* value);
    int32_t get_childCount();
    Transform* GetChild(int32_t index);
    // Angle in degrees about an axis of the given space.
    void Rotate(Vector3 axis, float angle, int32_t relativeTo = kSpaceSelf);
    void RotateAroundInternal(Vector3 axis, float angleRadians);
    void LookAt(Vector3 worldPosition, Vector3 worldUp = Vector3(0.0f, 1.0f, 0.0f));
    void LookAt(Transform* target, Vector3 worldUp = Vector3(0.0f, 1.0f, 0.0f));
    Vector3 TransformDirection(Vector3 direction);
    Vector3 TransformPoint(Vector3 position);
    // The children as an enumerator (Transform is enumerable).
    mrt::Object* GetEnumerator();
};

// A transform of the interface layout. Layout scripts that drive values of
// rectangle transforms subscribe to reapplyDrivenProperties; the engine
// raises it by name whenever a transform's driven values must be applied
// again (after loading, and from a transform notification).
struct RectTransform : Transform
{
    // The handler type: one RectTransform argument, no result.
    struct ReapplyDrivenProperties : mrt::MulticastDelegate
    {
        // Runs the entries in the order they were added; an exception of one
        // entry ends the call and travels on to the caller.
        void Invoke(RectTransform* driven);
    };

    static void add_reapplyDrivenProperties(ReapplyDrivenProperties* value);
    static void remove_reapplyDrivenProperties(ReapplyDrivenProperties* value);
    // Invokes the handlers with driven when there are any.
    static void SendReapplyDrivenProperties(RectTransform* driven);
};

struct RectTransformStatics
{
    RectTransform::ReapplyDrivenProperties* reapplyDrivenProperties;
};

// The interface canvas. Scripts that rebuild canvas geometry subscribe to
// willRenderCanvases; the canvas module raises it by name each time camera
// rendering starts, before anything is drawn.
struct Canvas : Behaviour
{
    // The handler type: no arguments, no result.
    struct WillRenderCanvases : mrt::MulticastDelegate
    {
        // Runs the entries in the order they were added; an exception of one
        // entry ends the call and travels on to the caller.
        void Invoke();
    };

    static void add_willRenderCanvases(WillRenderCanvases* value);
    static void remove_willRenderCanvases(WillRenderCanvases* value);
    // Invokes the handlers when there are any.
    static void SendWillRenderCanvases();
};

struct CanvasStatics
{
    Canvas::WillRenderCanvases* willRenderCanvases;
};

// The child enumerator of a Transform: the transform and the current index
// (starting at -1). The child count is read at every step.
struct TransformEnumerator : mrt::Object
{
    Transform* outer;
    int32_t currentIndex;

    bool MoveNext();
    mrt::Object* get_Current();
    void Reset() { currentIndex = -1; }
};

struct GameObject : Object
{
    // Managed constructor: binds this new wrapper to a new game object with a
    // Transform, named by the string ("New Game Object" for null).
    void Constructor(mrt::String* name);
    static GameObject* New(mrt::String* name);
    GameObject* get_gameObject() { return this; }
    Transform* get_transform();
    Component* GetComponent(mrt::SystemType* type);
    Component* GetComponentFastPath(mrt::SystemType* type, void* address);
    mrt::Array* GetComponentsInternal(mrt::SystemType* type, bool useSearchTypeAsArrayReturnType, bool recursive,
                                      bool includeInactive, bool reverse, mrt::Object* resultList);
    Component* GetComponentInChildren(mrt::SystemType* type);
    int32_t get_layer();
    void set_layer(int32_t value);
    void SetActive(bool value);
    bool get_activeInHierarchy();
    void SetActiveRecursively(bool state);
    bool get_isStatic();
    void SendMessage(mrt::String* methodName, mrt::Object* value = nullptr, int32_t options = 0);
    Component* AddComponent(mrt::SystemType* componentType);
    static GameObject* Find(mrt::String* name);

    template<class T>
    T* GetComponent();
    template<class T>
    T* GetComponentInChildren()
    {
        return static_cast<T*>(mrt::CastClass(GetComponentInChildren(mrt::ClassGetTypeObject(mrt::GetClass<T>())), mrt::GetClass<T>()));
    }
    template<class T>
    mrt::ArrayOf<T*>* GetComponentsInChildren(bool includeInactive = false)
    {
        return static_cast<mrt::ArrayOf<T*>*>(
            GetComponentsInternal(mrt::ClassGetTypeObject(mrt::GetClass<T>()), true, true, includeInactive, false, nullptr));
    }
    template<class T>
    T* AddComponent()
    {
        return static_cast<T*>(mrt::IsInstance(AddComponent(mrt::ClassGetTypeObject(mrt::GetClass<T>())), mrt::GetClass<T>()));
    }
};

// One touch as the input layer records it: 40 bytes in this order.
struct Touch
{
    int32_t m_FingerId;
    Vector2 m_Position;
    Vector2 m_RawPosition;
    Vector2 m_PositionDelta;
    float m_TimeDelta;
    int32_t m_TapCount;
    int32_t m_Phase;

    int32_t get_fingerId() const { return m_FingerId; }
    Vector2 get_position() const { return m_Position; }
    int32_t get_phase() const { return m_Phase; }
};
static_assert(sizeof(Touch) == 40 && offsetof(Touch, m_Position) == 4 && offsetof(Touch, m_RawPosition) == 12 &&
              offsetof(Touch, m_PositionDelta) == 20 && offsetof(Touch, m_TimeDelta) == 28 &&
              offsetof(Touch, m_TapCount) == 32 && offsetof(Touch, m_Phase) == 36);

struct Time : mrt::Object
{
    static float get_time();
    static float get_deltaTime();
    static float get_fixedDeltaTime();
    static float get_smoothDeltaTime();
    static float get_timeScale();
    static void set_timeScale(float value);
    static float get_realtimeSinceStartup();
};

struct Random : mrt::Object
{
    static float get_value();
    static float Range(float min, float max);
    static int32_t Range(int32_t min, int32_t max) { return RandomRangeInt(min, max); }
    static int32_t RandomRangeInt(int32_t min, int32_t max);
};

struct Input : mrt::Object
{
    static bool GetKey(int32_t key);
    static bool GetKey(mrt::String* name);
    static bool GetKeyDown(int32_t key);
    static float GetAxisRaw(mrt::String* axisName);
    static mrt::ArrayOf<mrt::String*>* GetJoystickNames();
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static Vector3 get_mousePosition();
    static Vector3 get_acceleration();
    static int32_t get_touchCount();
    static Touch GetTouch(int32_t index);
    static mrt::ArrayOf<Touch>* get_touches();
    static mrt::String* get_compositionString();
};

// Generic members compiled per type argument.

// The fast-path look-up of an owner (game object or component): the native
// writes the found wrapper just before the address it is given.
template<class T, class Owner>
T* GetComponentThroughFastPath(Owner& owner)
{
    struct
    {
        T* result;
        void* after;
    } slot{nullptr, nullptr};
    owner.GetComponentFastPath(mrt::ClassGetTypeObject(mrt::GetClass<T>()), &slot.after);
    return slot.result;
}

template<class T>
T* GameObject::GetComponent()
{
    return GetComponentThroughFastPath<T>(*this);
}

template<class T>
T* Component::GetComponent()
{
    return GetComponentThroughFastPath<T>(*this);
}

template<class T>
mrt::ArrayOf<T*>* Component::GetComponentsInChildren(bool includeInactive)
{
    return get_gameObject()->template GetComponentsInChildren<T>(includeInactive);
}

// Keeps the classes of these files in the link wherever the natives are.
void LinkCoreClasses();
} // namespace QuarnEngine
