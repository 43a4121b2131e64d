/*
 * Lets script code reach the engine: many methods here just pass their arguments to an engine
 * function looked up with QUARN_ICALL, and the rest add small pieces of logic on top. A script
 * object is a managed wrapper tied to the engine by m_CachedPtr and m_InstanceID, and equality is
 * decided from those two rather than from the wrapper's address. Child enumeration feeds the
 * recursive component search, and two static delegate fields hold the subscribers of the layout
 * and canvas events. The MRT_CLASS blocks at the end describe these types to the managed runtime
 * by name, so the strings there and the C++ members must change together.
 */
#include "scriptapi/core/CoreClasses.h"
#include "platform/runtime/MrtAction.h"
#include "platform/runtime/MrtAsync.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/core/CoreBindings.h"

namespace QuarnEngine
{
// ---------------------------------------------------------------------------
// Object

bool Object::HasNativeObject(Object* self)
{
    // The check has to come before the read of m_CachedPtr below, which dereferences self.
    if (self == nullptr)
        mrt::RaiseNullReference();
    // A managed wrapper can exist while this pointer is null. CompareObjects treats such a wrapper
    // as equal to null.
    return self->m_CachedPtr != nullptr;
}

// Compares by identity in the engine. Two nulls are equal, and two non-null wrappers are equal
// when their m_InstanceID values match, even at different addresses and whether or not m_CachedPtr
// is set. With one null, the answer depends on the other: a wrapper with a set m_CachedPtr against
// null gives false, and one with a null m_CachedPtr gives true.
bool Object::CompareObjects(Object* a, Object* b)
{
    if (a == nullptr && b == nullptr)
        return true;
    if (a != nullptr && b != nullptr)
        return a->m_InstanceID == b->m_InstanceID;
    // Exactly one null: equal when the other one is dead.
    Object* other = a != nullptr ? a : b;
    // The two tests above leave exactly one non-null argument, so other is never null here and
    // HasNativeObject cannot raise.
    return !HasNativeObject(other);
}

bool Object::Equals(mrt::Object* other)
{
    // If the cast yields null, the call turns into a test of this object alone: false while
    // m_CachedPtr is set, true once it is null.
    return CompareObjects(this, static_cast<Object*>(mrt::IsInstance(other, mrt::GetClass<Object>())));
}

namespace
{
// Shared by both Instantiate overloads so that they raise the same exception type and text. It is
// marked noreturn because the callers go straight on to the engine call after their null test.
[[noreturn]] void RaiseInstantiateNull()
{
    mrt::RaiseFromName(mrt::GetCorlib(), "System", "ArgumentException", "The Object you want to instantiate is null.");
}
} // namespace

Object* Object::Instantiate(Object* original)
{
    // Only the reference itself is tested. A wrapper whose m_CachedPtr is null is not caught here
    // and goes on to the engine call.
    if (original == nullptr)
        RaiseInstantiateNull();
    return QUARN_ICALL(Object_Internal_CloneSingle)(original);
}

Object* Object::Instantiate(Object* original, Vector3 position, Quaternion rotation)
{
    if (original == nullptr)
        RaiseInstantiateNull();
    return QUARN_ICALL(Object_INTERNAL_CALL_Internal_InstantiateSingle)(original, position, rotation);
}

void Object::Destroy(Object* obj, float t) { QUARN_ICALL(Object_Destroy)(obj, t); }
void Object::DontDestroyOnLoad(Object* target) { QUARN_ICALL(Object_DontDestroyOnLoad)(target); }
mrt::Array* Object::FindObjectsOfType(mrt::SystemType* type) { return QUARN_ICALL(Object_FindObjectsOfType)(type); }

// Runs the full FindObjectsOfType search and keeps the first element, so it costs as much as
// fetching the whole array. An empty result gives null, while a null array raises a null
// reference.
Object* Object::FindObjectOfType(mrt::SystemType* type)
{
    mrt::Array* found = FindObjectsOfType(type);
    if (found == nullptr)
        mrt::RaiseNullReference();
    return found->Length() > 0 ? static_cast<mrt::ArrayOf<Object*>*>(found)->Items()[0] : nullptr;
}

mrt::String* Object::get_name() { return QUARN_ICALL(Object_get_name)(this); }
void Object::set_name(mrt::String* value) { QUARN_ICALL(Object_set_name)(this, value); }
void Object::set_hideFlags(int32_t value) { QUARN_ICALL(Object_set_hideFlags)(this, value); }
mrt::String* Object::ToString() { return QUARN_ICALL(Object_ToString)(this); }

// ---------------------------------------------------------------------------
// ScriptableObject

void ScriptableObject::Constructor() { QUARN_ICALL(ScriptableObject_Internal_CreateScriptableObject)(this); }
ScriptableObject* ScriptableObject::CreateInstance(mrt::String* className)
{
    return QUARN_ICALL(ScriptableObject_CreateInstance)(className);
}
// The two overloads go to different engine functions, one taking a class name and the other a type
// object, so a change to one does not carry over to the other.
ScriptableObject* ScriptableObject::CreateInstance(mrt::SystemType* type)
{
    return QUARN_ICALL(ScriptableObject_CreateInstanceFromType)(type);
}

// ---------------------------------------------------------------------------
// Component, Behaviour

Transform* Component::get_transform() { return QUARN_ICALL(Component_get_transform)(this); }
GameObject* Component::get_gameObject() { return QUARN_ICALL(Component_get_gameObject)(this); }
Component* Component::GetComponentFastPath(mrt::SystemType* type, void* address)
{
    return QUARN_ICALL(Component_GetComponentFastPath)(this, type, address);
}
void Component::BroadcastMessage(mrt::String* methodName, mrt::Object* value, int32_t options)
{
    QUARN_ICALL(Component_BroadcastMessage)(this, methodName, value, options);
}

// The engine side of this flag is a number, not a bool: any non-zero value reads as true, and the
// setter sends exactly 1 or 0. The GameObject activity and static flags follow the same
// convention.
bool Behaviour::get_enabled() { return QUARN_ICALL(Behaviour_get_enabled)(this) != 0; }
void Behaviour::set_enabled(bool value) { QUARN_ICALL(Behaviour_set_enabled)(this, value ? 1 : 0); }

// ---------------------------------------------------------------------------
// GameObject

void GameObject::Constructor(mrt::String* name) { QUARN_ICALL(GameObject_Internal_CreateGameObject)(this, name); }

// Allocation and construction are separate steps. ObjectNew supplies the managed object, and
// Constructor then hands it to the engine together with the name, so code that used ObjectNew
// alone would skip the engine step.
GameObject* GameObject::New(mrt::String* name)
{
    GameObject* created = static_cast<GameObject*>(mrt::ObjectNew(mrt::GetClass<GameObject>()));
    if (created == nullptr)
        mrt::RaiseNullReference();
    created->Constructor(name);
    return created;
}

Transform* GameObject::get_transform() { return QUARN_ICALL(GameObject_get_transform)(this); }
Component* GameObject::GetComponent(mrt::SystemType* type) { return QUARN_ICALL(GameObject_GetComponent)(this, type); }
Component* GameObject::GetComponentFastPath(mrt::SystemType* type, void* address)
{
    return QUARN_ICALL(GameObject_GetComponentFastPath)(this, type, address);
}
mrt::Array* GameObject::GetComponentsInternal(mrt::SystemType* type, bool useSearchTypeAsArrayReturnType, bool recursive,
                                              bool includeInactive, bool reverse, mrt::Object* resultList)
{
    return QUARN_ICALL(GameObject_GetComponentsInternal)(this, type, useSearchTypeAsArrayReturnType, recursive,
                                                         includeInactive, reverse, resultList);
}

// Depth-first search that tests this object before its children and returns the first hit. If the
// root has no match, its first child A has none but A's child G does, and its second child B also
// matches, the result is G's component, because A's whole subtree is searched before B. The
// recursion goes as deep as the hierarchy.
Component* GameObject::GetComponentInChildren(mrt::SystemType* type)
{
    // An inactive object does not offer its own components, but its children are still visited,
    // and each of them makes this same test for itself.
    if (get_activeInHierarchy())
    {
        Component* found = GetComponent(type);
        if (op_Implicit(found))
            return found;
    }
    Transform* transform = get_transform();
    if (!op_Implicit(transform))
        return nullptr;
    // The downcast relies on Transform::GetEnumerator creating a TransformEnumerator. Returning
    // another enumerator type from there would break this loop.
    TransformEnumerator* children = static_cast<TransformEnumerator*>(transform->GetEnumerator());
    while (children->MoveNext())
    {
        // get_Current returns a plain mrt::Object, so the element is cast back to Transform before
        // use. It is read only after MoveNext has returned true, which keeps the index within the
        // child count.
        Transform* child = static_cast<Transform*>(mrt::CastClass(children->get_Current(), mrt::GetClass<Transform>()));
        Component* found = child->get_gameObject()->GetComponentInChildren(type);
        // Returning here ends the search at every level, since each caller up the recursion makes
        // the same test on what it gets back.
        if (op_Implicit(found))
            return found;
    }
    return nullptr;
}

int32_t GameObject::get_layer() { return QUARN_ICALL(GameObject_get_layer)(this); }
void GameObject::set_layer(int32_t value) { QUARN_ICALL(GameObject_set_layer)(this, value); }
void GameObject::SetActive(bool value) { QUARN_ICALL(GameObject_SetActive)(this, value ? 1 : 0); }
bool GameObject::get_activeInHierarchy() { return QUARN_ICALL(GameObject_get_activeInHierarchy)(this) != 0; }
void GameObject::SetActiveRecursively(bool state) { QUARN_ICALL(GameObject_SetActiveRecursively)(this, state ? 1 : 0); }
bool GameObject::get_isStatic() { return QUARN_ICALL(GameObject_get_isStatic)(this) != 0; }
void GameObject::SendMessage(mrt::String* methodName, mrt::Object* value, int32_t options)
{
    QUARN_ICALL(GameObject_SendMessage)(this, methodName, value, options);
}
Component* GameObject::AddComponent(mrt::SystemType* componentType)
{
    return QUARN_ICALL(GameObject_Internal_AddComponentWithType)(this, componentType);
}
GameObject* GameObject::Find(mrt::String* name) { return QUARN_ICALL(GameObject_Find)(name); }

// ---------------------------------------------------------------------------
// Transform

Vector3 Transform::get_position()
{
    // The engine function delivers its result by filling the variable passed to it, so the local
    // must exist before the call. The other vector, quaternion and matrix getters below work the
    // same way.
    Vector3 value(0.0f, 0.0f, 0.0f);
    QUARN_ICALL(Transform_INTERNAL_get_position)(this, value);
    return value;
}
void Transform::set_position(Vector3 value) { QUARN_ICALL(Transform_INTERNAL_set_position)(this, value); }
Vector3 Transform::get_localPosition()
{
    Vector3 value(0.0f, 0.0f, 0.0f);
    QUARN_ICALL(Transform_INTERNAL_get_localPosition)(this, value);
    return value;
}
void Transform::set_localPosition(Vector3 value) { QUARN_ICALL(Transform_INTERNAL_set_localPosition)(this, value); }
Vector3 Transform::get_localEulerAngles()
{
    Vector3 value(0.0f, 0.0f, 0.0f);
    QUARN_ICALL(Transform_INTERNAL_get_localEulerAngles)(this, value);
    return value;
}
void Transform::set_localEulerAngles(Vector3 value) { QUARN_ICALL(Transform_INTERNAL_set_localEulerAngles)(this, value); }
Quaternion Transform::get_rotation()
{
    // All zeros is not the identity rotation, whose real part is 1. The value is a usable rotation
    // only after the engine call has filled it.
    Quaternion value(0.0f, 0.0f, 0.0f, 0.0f);
    QUARN_ICALL(Transform_INTERNAL_get_rotation)(this, value);
    return value;
}
void Transform::set_rotation(Quaternion value) { QUARN_ICALL(Transform_INTERNAL_set_rotation)(this, value); }
Quaternion Transform::get_localRotation()
{
    Quaternion value(0.0f, 0.0f, 0.0f, 0.0f);
    QUARN_ICALL(Transform_INTERNAL_get_localRotation)(this, value);
    return value;
}
void Transform::set_localRotation(Quaternion value) { QUARN_ICALL(Transform_INTERNAL_set_localRotation)(this, value); }
Vector3 Transform::get_localScale()
{
    Vector3 value(0.0f, 0.0f, 0.0f);
    QUARN_ICALL(Transform_INTERNAL_get_localScale)(this, value);
    return value;
}
void Transform::set_localScale(Vector3 value) { QUARN_ICALL(Transform_INTERNAL_set_localScale)(this, value); }
Vector3 Transform::get_lossyScale()
{
    Vector3 value(0.0f, 0.0f, 0.0f);
    QUARN_ICALL(Transform_INTERNAL_get_lossyScale)(this, value);
    return value;
}
Matrix4x4 Transform::get_localToWorldMatrix()
{
    Matrix4x4 value{};
    QUARN_ICALL(Transform_INTERNAL_get_localToWorldMatrix)(this, value);
    return value;
}
Transform* Transform::get_parent() { return QUARN_ICALL(Transform_get_parentInternal)(this); }
void Transform::set_parent(Transform* value) { QUARN_ICALL(Transform_set_parentInternal)(this, value); }
int32_t Transform::get_childCount() { return QUARN_ICALL(Transform_get_childCount)(this); }
// The index is passed on without a range check here. TransformEnumerator keeps to 0 up to
// get_childCount() - 1 by calling MoveNext first, and other callers need to keep to that range
// themselves.
Transform* Transform::GetChild(int32_t index) { return QUARN_ICALL(Transform_GetChild)(this, index); }

// Takes the angle in degrees. The axis is read in the object's own space when relativeTo is
// kSpaceSelf; any other value leaves the axis as given.
void Transform::Rotate(Vector3 axis, float angle, int32_t relativeTo)
{
    // The engine call below receives no space argument, so a local axis has to be converted first.
    // The conversion uses the object's orientation before this rotation is applied.
    if (relativeTo == kSpaceSelf)
        axis = TransformDirection(axis);
    // The factor is pi / 180, which turns degrees into radians: 90 becomes about 1.5708.
    RotateAroundInternal(axis, angle * 0.017453292f);
}
// Expects radians, unlike Rotate, so a caller holding degrees must convert them first.
void Transform::RotateAroundInternal(Vector3 axis, float angleRadians)
{
    QUARN_ICALL(Transform_INTERNAL_CALL_RotateAroundInternal)(this, axis, angleRadians);
}
void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp)
{
    QUARN_ICALL(Transform_INTERNAL_CALL_LookAt)(this, worldPosition, worldUp);
}
void Transform::LookAt(Transform* target, Vector3 worldUp)
{
    // When the target fails this test nothing is called, and the object keeps its current
    // rotation.
    if (op_Implicit(target))
        LookAt(target->get_position(), worldUp);
}
Vector3 Transform::TransformDirection(Vector3 direction)
{
    return QUARN_ICALL(Transform_INTERNAL_CALL_TransformDirection)(this, direction);
}
Vector3 Transform::TransformPoint(Vector3 position)
{
    return QUARN_ICALL(Transform_INTERNAL_CALL_TransformPoint)(this, position);
}

// Creates a new enumerator on each call, so nested or parallel walks over the same children do not
// disturb each other's position.
mrt::Object* Transform::GetEnumerator()
{
    TransformEnumerator* e = static_cast<TransformEnumerator*>(mrt::ObjectNew(mrt::GetClass<TransformEnumerator>()));
    if (e == nullptr)
        mrt::RaiseNullReference();
    e->outer = this;
    // Starts one before the first child because MoveNext increments before it tests. Starting at 0
    // would skip child 0.
    e->currentIndex = -1;
    return e;
}

// Steps first, then reports whether the new index is valid. With two children the index goes from
// -1 to 0 and 1, both true, then to 2, which is false. The child count is asked for on each call,
// so adding or removing children during a loop changes where it ends.
bool TransformEnumerator::MoveNext()
{
    ++currentIndex;
    return currentIndex < outer->get_childCount();
}

// Valid only after MoveNext has returned true: before the first call the index is -1, and after
// the last it is at least the child count. The child is fetched from the engine on each read
// rather than remembered.
mrt::Object* TransformEnumerator::get_Current() { return outer->GetChild(currentIndex); }

// ---------------------------------------------------------------------------
// RectTransform

namespace
{
// Fetches the storage that the runtime keeps for the class's static fields. There is one
// subscriber list for all RectTransform objects, not one per instance.
RectTransformStatics* RectTransformStaticFields()
{
    return mrt::StaticFields<RectTransformStatics>(mrt::GetClass<RectTransform>());
}
} // namespace

void RectTransform::ReapplyDrivenProperties::Invoke(RectTransform* driven)
{
    // The array entry is the object pointer itself, not the address of the local variable holding
    // it.
    void* args[] = {driven};
    mrt::InvokeDelegate(this, args);
}

// DelegateCombine returns the delegate to keep, so its result must be written back to the static
// field. Without that store the new handler would not be called.
void RectTransform::add_reapplyDrivenProperties(ReapplyDrivenProperties* value)
{
    RectTransformStatics* s = RectTransformStaticFields();
    s->reapplyDrivenProperties =
        static_cast<ReapplyDrivenProperties*>(mrt::DelegateCombine(s->reapplyDrivenProperties, value));
}

// Taking off the last handler can leave the field null, which is why SendReapplyDrivenProperties
// tests it before invoking.
void RectTransform::remove_reapplyDrivenProperties(ReapplyDrivenProperties* value)
{
    RectTransformStatics* s = RectTransformStaticFields();
    s->reapplyDrivenProperties =
        static_cast<ReapplyDrivenProperties*>(mrt::DelegateRemove(s->reapplyDrivenProperties, value));
}

void RectTransform::SendReapplyDrivenProperties(RectTransform* driven)
{
    // The field is read once into a local, so the null test and the call use the same delegate
    // even if a handler subscribes or unsubscribes while it runs. With no subscribers nothing
    // happens.
    if (ReapplyDrivenProperties* handlers = RectTransformStaticFields()->reapplyDrivenProperties)
        handlers->Invoke(driven);
}

// ---------------------------------------------------------------------------
// Canvas

namespace
{
CanvasStatics* CanvasStaticFields()
{
    return mrt::StaticFields<CanvasStatics>(mrt::GetClass<Canvas>());
}
} // namespace

void Canvas::WillRenderCanvases::Invoke()
{
    // The delegate takes no parameters, so there is no argument array to pass.
    mrt::InvokeDelegate(this, nullptr);
}

void Canvas::add_willRenderCanvases(WillRenderCanvases* value)
{
    CanvasStatics* s = CanvasStaticFields();
    s->willRenderCanvases = static_cast<WillRenderCanvases*>(mrt::DelegateCombine(s->willRenderCanvases, value));
}

// Works like the RectTransform event: the result is stored back, and a null field means that no
// one is subscribed.
void Canvas::remove_willRenderCanvases(WillRenderCanvases* value)
{
    CanvasStatics* s = CanvasStaticFields();
    s->willRenderCanvases = static_cast<WillRenderCanvases*>(mrt::DelegateRemove(s->willRenderCanvases, value));
}

void Canvas::SendWillRenderCanvases()
{
    // Invokes the delegate read at this point. A handler that removes itself during the call
    // replaces the static field but not this local.
    if (WillRenderCanvases* handlers = CanvasStaticFields()->willRenderCanvases)
        handlers->Invoke();
}

// ---------------------------------------------------------------------------
// Time, Random, Input

float Time::get_time() { return QUARN_ICALL(Time_get_time)(); }
float Time::get_deltaTime() { return QUARN_ICALL(Time_get_deltaTime)(); }
float Time::get_fixedDeltaTime() { return QUARN_ICALL(Time_get_fixedDeltaTime)(); }
float Time::get_smoothDeltaTime() { return QUARN_ICALL(Time_get_smoothDeltaTime)(); }
float Time::get_timeScale() { return QUARN_ICALL(Time_get_timeScale)(); }
void Time::set_timeScale(float value) { QUARN_ICALL(Time_set_timeScale)(value); }
float Time::get_realtimeSinceStartup() { return QUARN_ICALL(Time_get_realtimeSinceStartup)(); }

float Random::get_value() { return QUARN_ICALL(Random_get_value)(); }
float Random::Range(float min, float max) { return QUARN_ICALL(Random_Range)(min, max); }
int32_t Random::RandomRangeInt(int32_t min, int32_t max) { return QUARN_ICALL(Random_RandomRangeInt)(min, max); }

bool Input::GetKey(int32_t key) { return QUARN_ICALL(Input_GetKeyInt)(key) != 0; }
bool Input::GetKey(mrt::String* name) { return QUARN_ICALL(Input_GetKeyString)(name) != 0; }
bool Input::GetKeyDown(int32_t key) { return QUARN_ICALL(Input_GetKeyDownInt)(key) != 0; }
float Input::GetAxisRaw(mrt::String* axisName) { return QUARN_ICALL(Input_GetAxisRaw)(axisName); }
mrt::ArrayOf<mrt::String*>* Input::GetJoystickNames() { return QUARN_ICALL(Input_GetJoystickNames)(); }
bool Input::GetMouseButton(int32_t button) { return QUARN_ICALL(Input_GetMouseButton)(button) != 0; }
bool Input::GetMouseButtonDown(int32_t button) { return QUARN_ICALL(Input_GetMouseButtonDown)(button) != 0; }
Vector3 Input::get_mousePosition()
{
    // Same fill-in pattern as the Transform getters, but without an object argument, because input
    // state belongs to no instance.
    Vector3 value(0.0f, 0.0f, 0.0f);
    QUARN_ICALL(Input_INTERNAL_get_mousePosition)(value);
    return value;
}
Vector3 Input::get_acceleration()
{
    Vector3 value(0.0f, 0.0f, 0.0f);
    QUARN_ICALL(Input_INTERNAL_get_acceleration)(value);
    return value;
}
int32_t Input::get_touchCount() { return QUARN_ICALL(Input_get_touchCount)(); }
Touch Input::GetTouch(int32_t index) { return QUARN_ICALL(Input_GetTouch)(index); }
// Builds a new array on each call, so code that runs every frame can avoid the allocation by using
// get_touchCount with GetTouch instead. With three touches the array has length 3 and slots 0 to 2
// are filled; with none the loop does not run and the array has length 0.
mrt::ArrayOf<Touch>* Input::get_touches()
{
    // Read once so that the array length and the loop bound agree. Asking again inside the loop
    // could index past the array if the count grew.
    const int32_t count = get_touchCount();
    mrt::ArrayOf<Touch>* touches = mrt::ArrayNewOf<Touch>(mrt::GetClass<Touch>(), count);
    for (int32_t i = 0; i < count; ++i)
        touches->Items()[i] = GetTouch(i);
    return touches;
}
mrt::String* Input::get_compositionString() { return QUARN_ICALL(Input_get_compositionString)(); }

// ---------------------------------------------------------------------------
// Registration

using mrt::kFieldPrivate;

// Registers the members used to walk children. In these blocks kManagedSpecial marks property and
// event accessors and the constructor, while ordinary methods such as GetChild go without it.
MRT_CLASS(Transform, Component, kQuarnEngineImage, "QuarnEngine", "Transform")
{
    c.Method<&Transform::get_childCount>("get_childCount", kManagedSpecial);
    c.Method<&Transform::GetChild>("GetChild");
    c.Method<&Transform::GetEnumerator>("GetEnumerator");
}
MRT_CLASS(RectTransform, Transform, kQuarnEngineImage, "QuarnEngine", "RectTransform")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    // The member pointer refers to the same RectTransformStatics struct that
    // RectTransformStaticFields returns, so a handler stored through either route is seen by both.
    c.StaticField("reapplyDrivenProperties", &RectTransformStatics::reapplyDrivenProperties, kFieldPrivate);
    c.Method<&RectTransform::add_reapplyDrivenProperties>("add_reapplyDrivenProperties", kManagedSpecial);
    c.Method<&RectTransform::remove_reapplyDrivenProperties>("remove_reapplyDrivenProperties", kManagedSpecial);
    // Flags are spelled out here because the method is private to the runtime, although the add
    // and remove accessors beside it are not registered that way.
    c.Method<&RectTransform::SendReapplyDrivenProperties>("SendReapplyDrivenProperties",
                                                          mrt::kMethodPrivate | mrt::kMethodHideBySig);
}
// The slash in the name separates the outer type from the nested one, as it does for the canvas
// delegate and the transform enumerator.
MRT_CLASS(RectTransform::ReapplyDrivenProperties, mrt::MulticastDelegate, kQuarnEngineImage, "QuarnEngine",
          "RectTransform/ReapplyDrivenProperties")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    // NewSlot gives Invoke its own virtual slot instead of overriding an inherited one.
    c.Method<&RectTransform::ReapplyDrivenProperties::Invoke>(
        "Invoke", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig);
    // This signature repeats the parameters of Invoke, so the two must be changed together.
    mrt::RegisterAsyncInvoke<void(RectTransform*)>(c);
}
MRT_CLASS(Canvas, Behaviour, kQuarnEngineImage, "QuarnEngine", "Canvas")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.StaticField("willRenderCanvases", &CanvasStatics::willRenderCanvases, kFieldPrivate);
    c.Method<&Canvas::add_willRenderCanvases>("add_willRenderCanvases", kManagedSpecial);
    c.Method<&Canvas::remove_willRenderCanvases>("remove_willRenderCanvases", kManagedSpecial);
    c.Method<&Canvas::SendWillRenderCanvases>("SendWillRenderCanvases", mrt::kMethodPrivate | mrt::kMethodHideBySig);
}
MRT_CLASS(Canvas::WillRenderCanvases, mrt::MulticastDelegate, kQuarnEngineImage, "QuarnEngine",
          "Canvas/WillRenderCanvases")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&Canvas::WillRenderCanvases::Invoke>(
        "Invoke", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig);
    // An empty parameter list, to match Canvas::WillRenderCanvases::Invoke.
    mrt::RegisterAsyncInvoke<void()>(c);
}
// The C++ type stands at namespace level under a different name, but the runtime knows it as
// Enumerator nested in Transform. Lookups by name must use the runtime form.
MRT_CLASS(TransformEnumerator, mrt::Object, kQuarnEngineImage, "QuarnEngine", "Transform/Enumerator")
{
    c.Field("outer", &TransformEnumerator::outer, kFieldPrivate);
    c.Field("currentIndex", &TransformEnumerator::currentIndex, kFieldPrivate);
    c.Method<&TransformEnumerator::MoveNext>("MoveNext");
    c.Method<&TransformEnumerator::get_Current>("get_Current", kManagedSpecial);
    c.Method<&TransformEnumerator::Reset>("Reset");
}
MRT_CLASS(GameObject, Object, kQuarnEngineImage, "QuarnEngine", "GameObject")
{
    // The runtime name of a constructor is .ctor, so the C++ method Constructor is registered
    // under that name.
    c.Method<&GameObject::Constructor>(".ctor", kManagedSpecial);
    c.Method<&GameObject::Find>("Find");
}
// Registered as a value type, so an array of touches holds the structs themselves rather than
// references. That is why get_touches assigns a whole Touch to each slot.
MRT_VALUETYPE(Touch, kQuarnEngineImage, "QuarnEngine", "Touch")
{
    c.Field("m_FingerId", &Touch::m_FingerId, kFieldPrivate);
    c.Field("m_Position", &Touch::m_Position, kFieldPrivate);
    c.Field("m_RawPosition", &Touch::m_RawPosition, kFieldPrivate);
    c.Field("m_PositionDelta", &Touch::m_PositionDelta, kFieldPrivate);
    c.Field("m_TimeDelta", &Touch::m_TimeDelta, kFieldPrivate);
    c.Field("m_TapCount", &Touch::m_TapCount, kFieldPrivate);
    c.Field("m_Phase", &Touch::m_Phase, kFieldPrivate);
}
// Time, Random and Input register just the type and its flags, with no fields or methods listed.
// Their functions in this file use no instance.
MRT_CLASS(Time, mrt::Object, kQuarnEngineImage, "QuarnEngine", "Time") { c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed); }
MRT_CLASS(Random, mrt::Object, kQuarnEngineImage, "QuarnEngine", "Random") { c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed); }
MRT_CLASS(Input, mrt::Object, kQuarnEngineImage, "QuarnEngine", "Input") { c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed); }

// The empty body is intended to be called for its link effect: a reference to this symbol makes
// the linker take this object file from a static library, and the class registrations above come
// with it.
void LinkCoreClasses() {}
} // namespace QuarnEngine
