#pragma once
// The internal calls of the object model, transform, time, random and input
// API: one list gives both the full managed names the wrappers resolve and
// the registrations of the natives. Entries: native, full managed name.
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/frame/BindingFrame.h"

#define QUARN_CORE_INTERNAL_CALLS(X)                                                                                   \
    X(Behaviour_get_enabled, "QuarnEngine.Behaviour::get_enabled()")                                                   \
    X(Behaviour_set_enabled, "QuarnEngine.Behaviour::set_enabled(System.Boolean)")                                     \
    X(Component_get_transform, "QuarnEngine.Component::get_transform()")                                               \
    X(Component_get_gameObject, "QuarnEngine.Component::get_gameObject()")                                             \
    X(Component_GetComponentFastPath, "QuarnEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)")        \
    X(Component_BroadcastMessage,                                                                                      \
      "QuarnEngine.Component::BroadcastMessage(System.String,System.Object,QuarnEngine.SendMessageOptions)")           \
    X(GameObject_Internal_CreateGameObject,                                                                            \
      "QuarnEngine.GameObject::Internal_CreateGameObject(QuarnEngine.GameObject,System.String)")                       \
    X(GameObject_get_transform, "QuarnEngine.GameObject::get_transform()")                                             \
    X(GameObject_GetComponent, "QuarnEngine.GameObject::GetComponent(System.Type)")                                    \
    X(GameObject_GetComponentFastPath, "QuarnEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)")      \
    X(GameObject_GetComponentsInternal,                                                                                \
      "QuarnEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,"        \
      "System.Boolean,System.Object)")                                                                                 \
    X(GameObject_get_layer, "QuarnEngine.GameObject::get_layer()")                                                     \
    X(GameObject_set_layer, "QuarnEngine.GameObject::set_layer(System.Int32)")                                         \
    X(GameObject_SetActive, "QuarnEngine.GameObject::SetActive(System.Boolean)")                                       \
    X(GameObject_get_activeInHierarchy, "QuarnEngine.GameObject::get_activeInHierarchy()")                             \
    X(GameObject_SetActiveRecursively, "QuarnEngine.GameObject::SetActiveRecursively(System.Boolean)")                 \
    X(GameObject_get_isStatic, "QuarnEngine.GameObject::get_isStatic()")                                               \
    X(GameObject_SendMessage,                                                                                          \
      "QuarnEngine.GameObject::SendMessage(System.String,System.Object,QuarnEngine.SendMessageOptions)")               \
    X(GameObject_Internal_AddComponentWithType, "QuarnEngine.GameObject::Internal_AddComponentWithType(System.Type)")  \
    X(GameObject_Find, "QuarnEngine.GameObject::Find(System.String)")                                                  \
    X(Input_GetKeyInt, "QuarnEngine.Input::GetKeyInt(System.Int32)")                                                   \
    X(Input_GetKeyString, "QuarnEngine.Input::GetKeyString(System.String)")                                            \
    X(Input_GetKeyDownInt, "QuarnEngine.Input::GetKeyDownInt(System.Int32)")                                           \
    X(Input_GetAxisRaw, "QuarnEngine.Input::GetAxisRaw(System.String)")                                                \
    X(Input_GetJoystickNames, "QuarnEngine.Input::GetJoystickNames()")                                                 \
    X(Input_GetMouseButton, "QuarnEngine.Input::GetMouseButton(System.Int32)")                                         \
    X(Input_GetMouseButtonDown, "QuarnEngine.Input::GetMouseButtonDown(System.Int32)")                                 \
    X(Input_INTERNAL_get_mousePosition, "QuarnEngine.Input::INTERNAL_get_mousePosition(QuarnEngine.Vector3&)")         \
    X(Input_INTERNAL_get_acceleration, "QuarnEngine.Input::INTERNAL_get_acceleration(QuarnEngine.Vector3&)")           \
    X(Input_get_touchCount, "QuarnEngine.Input::get_touchCount()")                                                     \
    X(Input_GetTouch, "QuarnEngine.Input::GetTouch(System.Int32)")                                                     \
    X(Input_get_compositionString, "QuarnEngine.Input::get_compositionString()")                                       \
    X(Object_Internal_CloneSingle, "QuarnEngine.Object::Internal_CloneSingle(QuarnEngine.Object)")                     \
    X(Object_INTERNAL_CALL_Internal_InstantiateSingle,                                                                 \
      "QuarnEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle(QuarnEngine.Object,QuarnEngine.Vector3&,"          \
      "QuarnEngine.Quaternion&)")                                                                                      \
    X(Object_Destroy, "QuarnEngine.Object::Destroy(QuarnEngine.Object,System.Single)")                                 \
    X(Object_FindObjectsOfType, "QuarnEngine.Object::FindObjectsOfType(System.Type)")                                  \
    X(Object_get_name, "QuarnEngine.Object::get_name()")                                                               \
    X(Object_set_name, "QuarnEngine.Object::set_name(System.String)")                                                  \
    X(Object_DontDestroyOnLoad, "QuarnEngine.Object::DontDestroyOnLoad(QuarnEngine.Object)")                           \
    X(Object_set_hideFlags, "QuarnEngine.Object::set_hideFlags(QuarnEngine.HideFlags)")                                \
    X(Object_ToString, "QuarnEngine.Object::ToString()")                                                               \
    X(Random_get_value, "QuarnEngine.Random::get_value()")                                                             \
    X(ScriptableObject_Internal_CreateScriptableObject,                                                                \
      "QuarnEngine.ScriptableObject::Internal_CreateScriptableObject(QuarnEngine.ScriptableObject)")                   \
    X(ScriptableObject_CreateInstance, "QuarnEngine.ScriptableObject::CreateInstance(System.String)")                  \
    X(ScriptableObject_CreateInstanceFromType, "QuarnEngine.ScriptableObject::CreateInstanceFromType(System.Type)")    \
    X(Random_Range, "QuarnEngine.Random::Range(System.Single,System.Single)")                                          \
    X(Random_RandomRangeInt, "QuarnEngine.Random::RandomRangeInt(System.Int32,System.Int32)")                          \
    X(Time_get_time, "QuarnEngine.Time::get_time()")                                                                   \
    X(Time_get_deltaTime, "QuarnEngine.Time::get_deltaTime()")                                                         \
    X(Time_get_fixedDeltaTime, "QuarnEngine.Time::get_fixedDeltaTime()")                                               \
    X(Time_get_smoothDeltaTime, "QuarnEngine.Time::get_smoothDeltaTime()")                                             \
    X(Time_get_timeScale, "QuarnEngine.Time::get_timeScale()")                                                         \
    X(Time_set_timeScale, "QuarnEngine.Time::set_timeScale(System.Single)")                                            \
    X(Time_get_realtimeSinceStartup, "QuarnEngine.Time::get_realtimeSinceStartup()")                                   \
    X(Transform_INTERNAL_get_position, "QuarnEngine.Transform::INTERNAL_get_position(QuarnEngine.Vector3&)")           \
    X(Transform_INTERNAL_set_position, "QuarnEngine.Transform::INTERNAL_set_position(QuarnEngine.Vector3&)")           \
    X(Transform_INTERNAL_get_localPosition, "QuarnEngine.Transform::INTERNAL_get_localPosition(QuarnEngine.Vector3&)") \
    X(Transform_INTERNAL_set_localPosition, "QuarnEngine.Transform::INTERNAL_set_localPosition(QuarnEngine.Vector3&)") \
    X(Transform_INTERNAL_get_localEulerAngles,                                                                         \
      "QuarnEngine.Transform::INTERNAL_get_localEulerAngles(QuarnEngine.Vector3&)")                                    \
    X(Transform_INTERNAL_set_localEulerAngles,                                                                         \
      "QuarnEngine.Transform::INTERNAL_set_localEulerAngles(QuarnEngine.Vector3&)")                                    \
    X(Transform_INTERNAL_get_rotation, "QuarnEngine.Transform::INTERNAL_get_rotation(QuarnEngine.Quaternion&)")        \
    X(Transform_INTERNAL_set_rotation, "QuarnEngine.Transform::INTERNAL_set_rotation(QuarnEngine.Quaternion&)")        \
    X(Transform_INTERNAL_get_localRotation,                                                                            \
      "QuarnEngine.Transform::INTERNAL_get_localRotation(QuarnEngine.Quaternion&)")                                    \
    X(Transform_INTERNAL_set_localRotation,                                                                            \
      "QuarnEngine.Transform::INTERNAL_set_localRotation(QuarnEngine.Quaternion&)")                                    \
    X(Transform_INTERNAL_get_localScale, "QuarnEngine.Transform::INTERNAL_get_localScale(QuarnEngine.Vector3&)")       \
    X(Transform_INTERNAL_set_localScale, "QuarnEngine.Transform::INTERNAL_set_localScale(QuarnEngine.Vector3&)")       \
    X(Transform_INTERNAL_get_lossyScale, "QuarnEngine.Transform::INTERNAL_get_lossyScale(QuarnEngine.Vector3&)")       \
    X(Transform_INTERNAL_get_localToWorldMatrix,                                                                       \
      "QuarnEngine.Transform::INTERNAL_get_localToWorldMatrix(QuarnEngine.Matrix4x4&)")                                \
    X(Transform_get_parentInternal, "QuarnEngine.Transform::get_parentInternal()")                                     \
    X(Transform_set_parentInternal, "QuarnEngine.Transform::set_parentInternal(QuarnEngine.Transform)")                \
    X(Transform_get_childCount, "QuarnEngine.Transform::get_childCount()")                                             \
    X(Transform_GetChild, "QuarnEngine.Transform::GetChild(System.Int32)")                                             \
    X(Transform_INTERNAL_CALL_RotateAroundInternal,                                                                    \
      "QuarnEngine.Transform::INTERNAL_CALL_RotateAroundInternal(QuarnEngine.Transform,QuarnEngine.Vector3&,"          \
      "System.Single)")                                                                                                \
    X(Transform_INTERNAL_CALL_LookAt,                                                                                  \
      "QuarnEngine.Transform::INTERNAL_CALL_LookAt(QuarnEngine.Transform,QuarnEngine.Vector3&,QuarnEngine.Vector3&)")  \
    X(Transform_INTERNAL_CALL_TransformDirection,                                                                      \
      "QuarnEngine.Transform::INTERNAL_CALL_TransformDirection(QuarnEngine.Transform,QuarnEngine.Vector3&)")           \
    X(Transform_INTERNAL_CALL_TransformPoint,                                                                          \
      "QuarnEngine.Transform::INTERNAL_CALL_TransformPoint(QuarnEngine.Transform,QuarnEngine.Vector3&)")

// The natives, in the argument conventions of the binding frame.
namespace icall
{
using QuarnEngine::Behaviour;
using QuarnEngine::Component;
using QuarnEngine::GameObject;
using QuarnEngine::Matrix4x4;
using QuarnEngine::Quaternion;
using QuarnEngine::Touch;
using QuarnEngine::Transform;
using QuarnEngine::Vector3;
using QObject = QuarnEngine::Object;
using QuarnEngine::FromEngine;
using QuarnEngine::ToEngine;

int32_t Behaviour_get_enabled(Behaviour* self);
void Behaviour_set_enabled(Behaviour* self, int32_t value);

Transform* Component_get_transform(Component* self);
GameObject* Component_get_gameObject(Component* self);
Component* Component_GetComponentFastPath(Component* self, mrt::SystemType* type, void* address);
void Component_BroadcastMessage(Component* self, mrt::String* methodName, mrt::Object* value, int32_t options);

void GameObject_Internal_CreateGameObject(GameObject* mono, mrt::String* name);
Transform* GameObject_get_transform(GameObject* self);
Component* GameObject_GetComponent(GameObject* self, mrt::SystemType* type);
Component* GameObject_GetComponentFastPath(GameObject* self, mrt::SystemType* type, void* address);
mrt::Array* GameObject_GetComponentsInternal(GameObject* self, mrt::SystemType* type, int32_t useSearchTypeAsArrayReturnType,
                                             int32_t recursive, int32_t includeInactive, int32_t reverse,
                                             mrt::Object* resultList);
int32_t GameObject_get_layer(GameObject* self);
void GameObject_set_layer(GameObject* self, int32_t layer);
void GameObject_SetActive(GameObject* self, int32_t value);
int32_t GameObject_get_activeInHierarchy(GameObject* self);
void GameObject_SetActiveRecursively(GameObject* self, int32_t state);
int32_t GameObject_get_isStatic(GameObject* self);
void GameObject_SendMessage(GameObject* self, mrt::String* methodName, mrt::Object* value, int32_t options);
Component* GameObject_Internal_AddComponentWithType(GameObject* self, mrt::SystemType* componentType);
GameObject* GameObject_Find(mrt::String* name);

int32_t Input_GetKeyInt(int32_t key);
int32_t Input_GetKeyString(mrt::String* name);
int32_t Input_GetKeyDownInt(int32_t key);
float Input_GetAxisRaw(mrt::String* axisName);
mrt::ArrayOf<mrt::String*>* Input_GetJoystickNames();
int32_t Input_GetMouseButton(int32_t button);
int32_t Input_GetMouseButtonDown(int32_t button);
void Input_INTERNAL_get_mousePosition(Vector3& value);
void Input_INTERNAL_get_acceleration(Vector3& value);
int32_t Input_get_touchCount();
Touch Input_GetTouch(int32_t index);
mrt::String* Input_get_compositionString();

QObject* Object_Internal_CloneSingle(QObject* data);
QObject* Object_INTERNAL_CALL_Internal_InstantiateSingle(QObject* data, Vector3& pos, Quaternion& rot);
void Object_Destroy(QObject* obj, float t);
mrt::Array* Object_FindObjectsOfType(mrt::SystemType* type);
mrt::String* Object_get_name(QObject* self);
void Object_set_name(QObject* self, mrt::String* value);
void Object_DontDestroyOnLoad(QObject* target);
void Object_set_hideFlags(QObject* self, int32_t value);
mrt::String* Object_ToString(QObject* self);

void ScriptableObject_Internal_CreateScriptableObject(QuarnEngine::ScriptableObject* self);
QuarnEngine::ScriptableObject* ScriptableObject_CreateInstance(mrt::String* className);
QuarnEngine::ScriptableObject* ScriptableObject_CreateInstanceFromType(mrt::SystemType* type);

float Random_get_value();
float Random_Range(float min, float max);
int32_t Random_RandomRangeInt(int32_t min, int32_t max);

float Time_get_time();
float Time_get_deltaTime();
float Time_get_fixedDeltaTime();
float Time_get_smoothDeltaTime();
float Time_get_timeScale();
void Time_set_timeScale(float value);
float Time_get_realtimeSinceStartup();

void Transform_INTERNAL_get_position(Transform* self, Vector3& value);
void Transform_INTERNAL_set_position(Transform* self, Vector3& value);
void Transform_INTERNAL_get_localPosition(Transform* self, Vector3& value);
void Transform_INTERNAL_set_localPosition(Transform* self, Vector3& value);
void Transform_INTERNAL_get_localEulerAngles(Transform* self, Vector3& value);
void Transform_INTERNAL_set_localEulerAngles(Transform* self, Vector3& value);
void Transform_INTERNAL_get_rotation(Transform* self, Quaternion& value);
void Transform_INTERNAL_set_rotation(Transform* self, Quaternion& value);
void Transform_INTERNAL_get_localRotation(Transform* self, Quaternion& value);
void Transform_INTERNAL_set_localRotation(Transform* self, Quaternion& value);
void Transform_INTERNAL_get_localScale(Transform* self, Vector3& value);
void Transform_INTERNAL_set_localScale(Transform* self, Vector3& value);
void Transform_INTERNAL_get_lossyScale(Transform* self, Vector3& value);
void Transform_INTERNAL_get_localToWorldMatrix(Transform* self, Matrix4x4& value);
Transform* Transform_get_parentInternal(Transform* self);
void Transform_set_parentInternal(Transform* self, Transform* value);
int32_t Transform_get_childCount(Transform* self);
Transform* Transform_GetChild(Transform* self, int32_t index);
void Transform_INTERNAL_CALL_RotateAroundInternal(Transform* self, Vector3& axis, float angle);
void Transform_INTERNAL_CALL_LookAt(Transform* self, Vector3& worldPosition, Vector3& worldUp);
Vector3 Transform_INTERNAL_CALL_TransformDirection(Transform* self, Vector3& direction);
Vector3 Transform_INTERNAL_CALL_TransformPoint(Transform* self, Vector3& position);
} // namespace icall

QUARN_CORE_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// Registers every native of the list.
void RegisterCoreInternalCalls();
