// Natives of the object-model, transform, time, random and input API, and
// their registration.
#include "scriptapi/core/CoreBindings.h"
#include "core/log/LogOutput.h"
#include "core/math/Matrix3x3.h"
#include "core/math/Random.h"
#include "core/math/Rotation.h"
#include "core/threads/ThreadID.h"
#include "platform/ios/GameController.h"
#include "scene/Behaviour.h"
#include "scene/ClassRegistry.h"
#include "scene/CloneObject.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ObjectRegistry.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include "scriptapi/core/AttributeHelper.h"
#include "scriptapi/core/ComponentSearch.h"
#include "scripting/ScriptingObjectServices.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoManager.h"
#include "scripting/MonoScript.h"
#include "scripting/MonoScriptCache.h"
#include "scripting/ScriptingRuntime.h"
#include "input/InputManager.h"
#include "input/TouchInput.h"
#include "playerservices/LevelLoading.h"
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using EngineGameObject = Quarn::GameObject;
using EngineComponent = Quarn::Component;
using EngineTransform = ::Transform;
using EngineBehaviour = ::Behaviour;

namespace
{
const int kMaxKeyCode = 569;
const int kFirstMouseButtonKey = 323;

std::string ToCpp(mrt::String* s) { return ScriptingStringToCpp(s); }

EngineTransform& TransformOf(QuarnEngine::Transform* self) { return *UnwrapSelfOrRaise<EngineTransform>(self); }

// The random generator is the main thread's: any other caller is refused
// (the state takes no lock) and the assertion is reported.
bool RandomOnMainThread()
{
    if (CurrentThreadIsMainThread())
        return true;
    ReportError(LogModeAssert, __LINE__, "Random may only be used from the main thread.");
    return false;
}

float RandomUnitFloat(Xorshift128& random) { return static_cast<float>(random.Next() & 0x7FFFFFu) * 1.1920930e-7f; }

bool KeyHeld(InputManager& input, int32_t key, bool wentDownOnly)
{
    if (key == 0)
        return false;
    if (key < 0 || key > kMaxKeyCode)
        RaiseArgumentException("Invalid KeyCode enum.");
    return wentDownOnly ? input.GetKeyDown(key) : input.GetKey(key);
}

int32_t MouseButton(int32_t button, bool wentDownOnly)
{
    if (button < 0 || button > 6)
        RaiseArgumentException("Invalid mouse button index.");
    InputManager& input = GetInputManager();
    return ScriptingBool(wentDownOnly ? input.GetKeyDown(kFirstMouseButtonKey + button)
                                      : input.GetKey(kFirstMouseButtonKey + button));
}

// Messages by name go to the engine's delivery to script behaviours: every
// script with a method of that name (registered for its class) receives it,
// the value converted to the method's parameter.
void SendMessageString(EngineGameObject& gameObject, mrt::String* methodName, mrt::Object* value)
{
    SendMessageToBehavioursString(gameObject, ToCpp(methodName), reinterpret_cast<ScriptingObjectPtr>(value));
}

void BroadcastMessageString(EngineGameObject& gameObject, mrt::String* methodName, mrt::Object* value)
{
    BroadcastMessageToBehavioursString(gameObject, ToCpp(methodName), reinterpret_cast<ScriptingObjectPtr>(value));
}

// The game object's first component of the type, as its wrapper.
QuarnEngine::Component* FirstComponentOfType(EngineGameObject& gameObject, mrt::SystemType* type)
{
    return static_cast<QuarnEngine::Component*>(
        FindComponentOfTypeForScripting(gameObject, type));
}
// A script object: a script behaviour without game object, bound to the
// managed instance (made here when none is given) of a script-object class.
QuarnEngine::ScriptableObject* CreateScriptObject(ScriptingClassPtr klass, QuarnEngine::ScriptableObject* instance,
                                                  MonoScript* script)
{
    const bool madeHere = instance == nullptr;
    if (madeHere)
        instance = reinterpret_cast<QuarnEngine::ScriptableObject*>(ScriptingObjectNew(klass));
    if (instance == nullptr)
        return nullptr;
    Object* object = ProduceObject(ClassID::MonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*object);
    MonoBehaviour::CreateScriptInstance(behaviour, klass, instance, script);
    BindScriptingObject(reinterpret_cast<ScriptingObjectPtr>(instance), &behaviour);
    if (madeHere)
        ScriptingInvokeDefaultConstructor(reinterpret_cast<ScriptingObjectPtr>(instance));
    return instance;
}
} // namespace

namespace icall
{
// ---------------------------------------------------------------------------
// ScriptableObject

void ScriptableObject_Internal_CreateScriptableObject(QuarnEngine::ScriptableObject* self)
{
    if (self == nullptr || self->m_InstanceID != 0)
        return;
    mrt::Class* klass = self->klass;
    const std::string space = klass->namespaze != nullptr ? klass->namespaze : "";
    ReportError(LogModeWarning, __LINE__,
                "%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                space.c_str(), space.empty() ? "" : ".", klass->name, klass->name);
    CreateScriptObject(klass, self, nullptr);
}

QuarnEngine::ScriptableObject* ScriptableObject_CreateInstance(mrt::String* className)
{
    const std::string name = ToCpp(className);
    MonoManager* manager = GetMonoManager();
    MonoScript* script = manager != nullptr ? manager->FindScriptByClassName(name) : nullptr;
    if (script == nullptr)
    {
        ReportError(LogModeError, __LINE__, "Instance of %s couldn't be created because there is no script with that name.",
                    name.c_str());
        return nullptr;
    }
    const int scriptType = script->GetScriptType();
    if (scriptType == kScriptTypeMonoBehaviourDerived || scriptType < kScriptTypeNotInitialized)
    {
        ReportError(LogModeError, __LINE__,
                    "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
                    name.c_str());
        return nullptr;
    }
    if (scriptType == kScriptTypeNotInitialized || script->GetClass() == nullptr)
    {
        ReportError(LogModeError, __LINE__,
                    "Instance of %s couldn't be created. All script needs to successfully compile first!", name.c_str());
        return nullptr;
    }
    return CreateScriptObject(script->GetClass(), nullptr, script);
}

QuarnEngine::ScriptableObject* ScriptableObject_CreateInstanceFromType(mrt::SystemType* type)
{
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
    if (klass == nullptr)
        return nullptr;
    // Only script-object classes have an engine object to make.
    if (!IsScriptClass(klass) || !mrt::ClassIsSubclassOf(klass, mrt::GetClass<QuarnEngine::ScriptableObject>(), false))
    {
        ReportError(LogModeError, __LINE__,
                    "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
                    ScriptingClassGetName(klass));
        return nullptr;
    }
    return CreateScriptObject(klass, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Behaviour

int32_t Behaviour_get_enabled(Behaviour* self) { return ScriptingBool(UnwrapSelfOrRaise<EngineBehaviour>(self)->GetEnabled()); }
void Behaviour_set_enabled(Behaviour* self, int32_t value) { UnwrapSelfOrRaise<EngineBehaviour>(self)->SetEnabled(value != 0); }

// ---------------------------------------------------------------------------
// Component

Transform* Component_get_transform(Component* self)
{
    EngineComponent* component = UnwrapSelfOrRaise<EngineComponent>(self);
    EngineGameObject* gameObject = component->GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseQuarnException("The component is not attached to any game object!");
    // The game object's transform wherever its list has it; null when a
    // damaged file left it without one (never another component).
    return WrapperOf<Transform>(gameObject->GetTransformPtr());
}

GameObject* Component_get_gameObject(Component* self)
{
    return WrapperOf<GameObject>(UnwrapSelfOrRaise<EngineComponent>(self)->GetGameObjectPtr());
}

Component* Component_GetComponentFastPath(Component* self, mrt::SystemType* type, void* address)
{
    void** slot = static_cast<void**>(address) - 1;
    EngineComponent* component = UnwrapOrNull<EngineComponent>(self);
    if (component == nullptr)
    {
        *slot = nullptr;
        RaiseNullExceptionObject(reinterpret_cast<ScriptingObjectPtr>(self));
    }
    Component* found = nullptr;
    if (EngineGameObject* gameObject = component->GetGameObjectPtr())
        found = FirstComponentOfType(*gameObject, type);
    *slot = found;
    return found;
}

void Component_BroadcastMessage(Component* self, mrt::String* methodName, mrt::Object* value, int32_t)
{
    EngineComponent* component = UnwrapSelfOrRaise<EngineComponent>(self);
    if (EngineGameObject* gameObject = component->GetGameObjectPtr())
        BroadcastMessageString(*gameObject, methodName, value);
}

// ---------------------------------------------------------------------------
// GameObject

void GameObject_Internal_CreateGameObject(GameObject* mono, mrt::String* name)
{
    const std::string text = ToCpp(name);
    EngineGameObject& created = CreateGameObjectWithTransform(name == nullptr ? nullptr : text.c_str());
    if (mono != nullptr)
        BindScriptingObject(reinterpret_cast<ScriptingObjectPtr>(mono), &created);
}

Transform* GameObject_get_transform(GameObject* self)
{
    EngineGameObject* gameObject = UnwrapSelfOrRaise<EngineGameObject>(self);
    return WrapperOf<Transform>(gameObject->GetTransformPtr());
}

Component* GameObject_GetComponent(GameObject* self, mrt::SystemType* type)
{
    return FirstComponentOfType(*UnwrapSelfOrRaise<EngineGameObject>(self), type);
}

Component* GameObject_GetComponentFastPath(GameObject* self, mrt::SystemType* type, void* address)
{
    void** slot = static_cast<void**>(address) - 1;
    EngineGameObject* gameObject = UnwrapOrNull<EngineGameObject>(self);
    if (gameObject == nullptr)
    {
        *slot = nullptr;
        RaiseNullExceptionObject(reinterpret_cast<ScriptingObjectPtr>(self));
    }
    Component* found = FirstComponentOfType(*gameObject, type);
    *slot = found;
    return found;
}

mrt::Array* GameObject_GetComponentsInternal(GameObject* self, mrt::SystemType* type, int32_t useSearchTypeAsArrayReturnType,
                                             int32_t recursive, int32_t includeInactive, int32_t reverse,
                                             mrt::Object* resultList)
{
    ComponentQuery query;
    query.gameObject = UnwrapSelfOrRaise<EngineGameObject>(self);
    query.type = type;
    query.resultList = resultList;
    query.recursive = recursive != 0;
    query.includeInactive = includeInactive != 0;
    query.reverse = reverse != 0;
    query.useTypeAsElementClass = useSearchTypeAsArrayReturnType != 0;
    query.searchInactiveStart = true;
    return reinterpret_cast<mrt::Array*>(FindComponentsForScripting(query));
}

int32_t GameObject_get_layer(GameObject* self) { return static_cast<int32_t>(UnwrapSelfOrRaise<EngineGameObject>(self)->GetLayer()); }
void GameObject_set_layer(GameObject* self, int32_t layer) { UnwrapSelfOrRaise<EngineGameObject>(self)->SetLayer(layer); }
void GameObject_SetActive(GameObject* self, int32_t value) { UnwrapSelfOrRaise<EngineGameObject>(self)->SetActive(value != 0); }
int32_t GameObject_get_activeInHierarchy(GameObject* self)
{
    return ScriptingBool(UnwrapSelfOrRaise<EngineGameObject>(self)->IsActiveInHierarchy());
}
void GameObject_SetActiveRecursively(GameObject* self, int32_t state)
{
    UnwrapSelfOrRaise<EngineGameObject>(self)->SetActiveRecursively(state != 0);
}
int32_t GameObject_get_isStatic(GameObject* self)
{
    UnwrapSelfOrRaise<EngineGameObject>(self);
    return 0;
}
void GameObject_SendMessage(GameObject* self, mrt::String* methodName, mrt::Object* value, int32_t)
{
    SendMessageString(*UnwrapSelfOrRaise<EngineGameObject>(self), methodName, value);
}
Component* GameObject_Internal_AddComponentWithType(GameObject* self, mrt::SystemType* componentType)
{
    return reinterpret_cast<Component*>(
        AddComponentFromManagedType(*UnwrapSelfOrRaise<EngineGameObject>(self), componentType));
}
GameObject* GameObject_Find(mrt::String* name)
{
    const std::string path = ToCpp(name);
    EngineTransform* found = FindGameObjectByPath(path.c_str());
    return found != nullptr ? WrapperOf<GameObject>(found->GetGameObjectPtr()) : nullptr;
}

// ---------------------------------------------------------------------------
// Input

int32_t Input_GetKeyInt(int32_t key) { return ScriptingBool(KeyHeld(GetInputManager(), key, false)); }
int32_t Input_GetKeyString(mrt::String* name)
{
    const std::string text = ToCpp(name);
    const int key = StringToKeyCode(text);
    if (key == 0)
        RaiseArgumentException("Input Key named: %s is unknown", text.c_str());
    return ScriptingBool(KeyHeld(GetInputManager(), key, false));
}
int32_t Input_GetKeyDownInt(int32_t key) { return ScriptingBool(KeyHeld(GetInputManager(), key, true)); }
float Input_GetAxisRaw(mrt::String* axisName) { return GetInputManager().GetAxis(ToCpp(axisName)); }
mrt::ArrayOf<mrt::String*>* Input_GetJoystickNames()
{
    const std::vector<ios::GameControllerRef>& controllers = ios::ConnectedGameControllers();
    mrt::ArrayOf<mrt::String*>* names =
        mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), static_cast<int64_t>(controllers.size()));
    for (size_t i = 0; i < controllers.size(); ++i)
        names->Items()[i] = mrt::StringNew(controllers[i] != nullptr ? controllers[i]->vendorName.c_str() : "");
    return names;
}
int32_t Input_GetMouseButton(int32_t button) { return MouseButton(button, false); }
int32_t Input_GetMouseButtonDown(int32_t button) { return MouseButton(button, true); }
void Input_INTERNAL_get_mousePosition(Vector3& value)
{
    InputManager& input = GetInputManager();
    value = Vector3(input.GetMousePositionX(), input.GetMousePositionY(), 0.0f);
}
void Input_INTERNAL_get_acceleration(Vector3& value)
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    GetAcceleration(x, y, z);
    value = Vector3(x, y, z);
}
int32_t Input_get_touchCount() { return GetActiveTouchCount(); }
Touch Input_GetTouch(int32_t index)
{
    if (index < 0 || index >= GetActiveTouchCount())
        RaiseArgumentException("Index out of bounds.");
    ::Touch touch;
    if (!GetTouches(index, touch))
        RaiseQuarnException("Internal error.");
    Touch result;
    static_assert(sizeof(::Touch) == sizeof(Touch), "the input layer's touch is the managed touch");
    std::memcpy(&result, &touch, sizeof(result));
    return result;
}
mrt::String* Input_get_compositionString()
{
    const std::string& text = GetInputManager().GetCompositionString();
    return ScriptingStringNewLen(text.data(), text.size());
}

// ---------------------------------------------------------------------------
// Object

QObject* Object_Internal_CloneSingle(QObject* data)
{
    Object* source = UnwrapSelfOrRaise<::Object>(data);
    return WrapperOf<QObject>(CloneObject(*source));
}

QObject* Object_INTERNAL_CALL_Internal_InstantiateSingle(QObject* data, Vector3& pos, Quaternion& rot)
{
    Object* source = UnwrapSelfOrRaise<::Object>(data);
    return WrapperOf<QObject>(InstantiateObject(*source, ToEngine(pos), ToEngine(rot)));
}

void Object_Destroy(QObject* obj, float t)
{
    const int instanceID = ScriptingObjectGetInstanceID(reinterpret_cast<ScriptingObjectPtr>(obj));
    if (instanceID != 0)
        DestroyObjectFromScripting(instanceID, t, kDestroyDeactivatesGameObjects);
}

mrt::Array* Object_FindObjectsOfType(mrt::SystemType* type) { return FindObjectsOfTypeAll(type, 1); }

mrt::String* Object_get_name(QObject* self) { return mrt::StringNew(UnwrapSelfOrRaise<::Object>(self)->GetName()); }
void Object_set_name(QObject* self, mrt::String* value)
{
    Object* object = UnwrapSelfOrRaise<::Object>(self);
    object->SetName(ToCpp(value).c_str());
}
void Object_DontDestroyOnLoad(QObject* target)
{
    if (Object* object = UnwrapOrNull<::Object>(target))
        AddDontDestroyOnLoad(object);
}
void Object_set_hideFlags(QObject* self, int32_t value) { UnwrapSelfOrRaise<::Object>(self)->SetHideFlags(value); }
mrt::String* Object_ToString(QObject* self)
{
    Object* object = UnwrapOrNull<::Object>(self);
    return mrt::StringNew(object != nullptr ? Quarn::ObjectToString(object).c_str() : "null");
}

// ---------------------------------------------------------------------------
// Random

float Random_get_value()
{
    if (!RandomOnMainThread())
        return 0.0f;
    return RandomUnitFloat(*GetGlobalRandom());
}

float Random_Range(float min, float max)
{
    if (!RandomOnMainThread())
        return min;
    const float f = RandomUnitFloat(*GetGlobalRandom());
    return f * min + (1.0f - f) * max;
}

int32_t Random_RandomRangeInt(int32_t min, int32_t max)
{
    if (min == max || !RandomOnMainThread())
        return min;
    Xorshift128& random = *GetGlobalRandom();
    if (min < max)
    {
        const uint32_t span = static_cast<uint32_t>(max) - static_cast<uint32_t>(min);
        return static_cast<int32_t>(static_cast<uint32_t>(min) + random.Next() % span);
    }
    const uint32_t span = static_cast<uint32_t>(min) - static_cast<uint32_t>(max);
    return static_cast<int32_t>(static_cast<uint32_t>(min) - random.Next() % span);
}

// ---------------------------------------------------------------------------
// Time

float Time_get_time() { return static_cast<float>(GetTimeManager().GetCurTime()); }
float Time_get_deltaTime() { return GetTimeManager().GetDeltaTime(); }
float Time_get_fixedDeltaTime() { return GetTimeManager().GetFixedDeltaTime(); }
float Time_get_smoothDeltaTime() { return GetTimeManager().GetSmoothDeltaTime(); }
float Time_get_timeScale() { return GetTimeManager().GetTimeScale(); }
void Time_set_timeScale(float value) { GetTimeManager().SetTimeScale(value); }
float Time_get_realtimeSinceStartup() { return static_cast<float>(GetTimeManager().GetRealtimeSinceStartup()); }

// ---------------------------------------------------------------------------
// Transform

void Transform_INTERNAL_get_position(Transform* self, Vector3& value) { value = FromEngine(TransformOf(self).GetPosition()); }
void Transform_INTERNAL_set_position(Transform* self, Vector3& value) { TransformOf(self).SetPosition(ToEngine(value)); }
void Transform_INTERNAL_get_localPosition(Transform* self, Vector3& value)
{
    value = FromEngine(TransformOf(self).GetLocalPosition());
}
void Transform_INTERNAL_set_localPosition(Transform* self, Vector3& value)
{
    TransformOf(self).SetLocalPosition(ToEngine(value));
}
void Transform_INTERNAL_get_localEulerAngles(Transform* self, Vector3& value)
{
    value = FromEngine(TransformOf(self).GetLocalEulerAngles());
}
void Transform_INTERNAL_set_localEulerAngles(Transform* self, Vector3& value)
{
    TransformOf(self).SetLocalEulerAngles(ToEngine(value));
}
void Transform_INTERNAL_get_rotation(Transform* self, Quaternion& value) { value = FromEngine(TransformOf(self).GetRotation()); }
void Transform_INTERNAL_set_rotation(Transform* self, Quaternion& value) { TransformOf(self).SetRotation(ToEngine(value)); }
void Transform_INTERNAL_get_localRotation(Transform* self, Quaternion& value)
{
    value = FromEngine(TransformOf(self).GetLocalRotation());
}
void Transform_INTERNAL_set_localRotation(Transform* self, Quaternion& value)
{
    TransformOf(self).SetLocalRotation(ToEngine(value));
}
void Transform_INTERNAL_get_localScale(Transform* self, Vector3& value) { value = FromEngine(TransformOf(self).GetLocalScale()); }
void Transform_INTERNAL_set_localScale(Transform* self, Vector3& value) { TransformOf(self).SetLocalScale(ToEngine(value)); }
void Transform_INTERNAL_get_lossyScale(Transform* self, Vector3& value)
{
    value = FromEngine(TransformOf(self).GetWorldScaleLossy());
}
void Transform_INTERNAL_get_localToWorldMatrix(Transform* self, Matrix4x4& value)
{
    value = FromEngine(TransformOf(self).GetLocalToWorldMatrix());
}
Transform* Transform_get_parentInternal(Transform* self) { return WrapperOf<Transform>(TransformOf(self).GetParent()); }
void Transform_set_parentInternal(Transform* self, Transform* value)
{
    EngineTransform& transform = TransformOf(self);
    transform.SetParent(UnwrapOrNull<EngineTransform>(value));
}
int32_t Transform_get_childCount(Transform* self) { return TransformOf(self).GetChildrenCount(); }
Transform* Transform_GetChild(Transform* self, int32_t index)
{
    EngineTransform& transform = TransformOf(self);
    if (index < 0 || index >= transform.GetChildrenCount())
        RaiseQuarnException("Transform child out of bounds");
    return WrapperOf<Transform>(&transform.GetChild(index));
}
void Transform_INTERNAL_CALL_RotateAroundInternal(Transform* self, Vector3& axis, float angle)
{
    TransformOf(self).RotateAround(ToEngine(axis), angle);
}
void Transform_INTERNAL_CALL_LookAt(Transform* self, Vector3& worldPosition, Vector3& worldUp)
{
    EngineTransform& transform = TransformOf(self);
    const Vector3f forward = ToEngine(worldPosition) - transform.GetPosition();
    Quaternionf rotation;
    if (LookRotationToQuaternion(forward, ToEngine(worldUp), rotation))
    {
        transform.SetRotation(rotation);
        return;
    }
    const float length = Magnitude(forward);
    if (length <= 1e-5f)
        return;
    Matrix3x3f turn;
    turn.SetFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), forward / length);
    transform.SetRotation(MatrixToQuaternion(turn));
}
Vector3 Transform_INTERNAL_CALL_TransformDirection(Transform* self, Vector3& direction)
{
    return FromEngine(TransformOf(self).TransformDirection(ToEngine(direction)));
}
Vector3 Transform_INTERNAL_CALL_TransformPoint(Transform* self, Vector3& position)
{
    return FromEngine(TransformOf(self).TransformPoint(ToEngine(position)));
}
} // namespace icall

void RegisterCoreInternalCalls()
{
    QuarnEngine::LinkCoreClasses();
    QuarnEngine::LinkAttributeHelperClasses();
    QUARN_CORE_INTERNAL_CALLS(QUARN_ICALL_REGISTER)
}
