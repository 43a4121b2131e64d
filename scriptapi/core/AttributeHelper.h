#pragma once
// Attribute queries and invocation by method name, for the engine's own use:
// the scripting bridge finds these classes and methods by name.
#include "platform/runtime/MrtCorlib.h"
#include <cstdint>

namespace QuarnEngine
{
// Marks a script class of which a game object may hold only one.
struct SingleComponentAttribute : mrt::corlib::Attribute {};
// Marks a script class that also runs in edit mode.
struct EditModeAttribute : mrt::corlib::Attribute {};
// Marks the extern members whose body is an internal call.
struct InternalCallMarkerAttribute : mrt::corlib::Attribute {};

struct RequiredComponentAttribute : mrt::corlib::Attribute
{
    mrt::SystemType* m_Type0;
    mrt::SystemType* m_Type1;
    mrt::SystemType* m_Type2;

    void Constructor(mrt::SystemType* requiredComponent) { m_Type0 = requiredComponent; }
};

struct ComponentMenuAttribute : mrt::corlib::Attribute
{
    mrt::String* m_AddComponentMenu;
    int32_t m_Ordering;

    void Constructor(mrt::String* menuName)
    {
        m_AddComponentMenu = menuName;
        m_Ordering = 0;
    }
};

struct AttributeHelperEngine : mrt::Object
{
    // The most basic class of the chain below MonoBehaviour that carries
    // SingleComponentAttribute itself; null when none.
    static mrt::SystemType* GetParentTypeDisallowingMultipleInclusion(mrt::SystemType* type);
    // The component types required by the class and its bases below
    // MonoBehaviour, read from their own RequiredComponentAttribute instances.
    // A class right below MonoBehaviour with exactly one such attribute gets
    // the attribute's three types as they are (nulls included); otherwise the
    // non-null types in chain order; null when no class requires anything.
    static mrt::ArrayOf<mrt::SystemType*>* GetRequiredComponents(mrt::SystemType* type);
    // True when the class or a base below MonoBehaviour carries EditModeAttribute.
    static bool CheckIsEditorScript(mrt::SystemType* type);
};

struct SetupCoroutine : mrt::Object
{
    // The named method of the target's run-time class (instance, public or
    // not), called with the argument when it is not null, else without
    // arguments. Only methods the runtime has registered for the class can be
    // reached; a missing one raises MissingMethodException.
    static mrt::Object* InvokeMember(mrt::Object* behaviour, mrt::String* name, mrt::Object* variable);
    // The same for a static method of the class.
    static mrt::Object* InvokeStatic(mrt::SystemType* klass, mrt::String* name, mrt::Object* variable);
};

void LinkAttributeHelperClasses();
} // namespace QuarnEngine
