#pragma once
// Serializable script events: the base with its call list and persistent call
// group, and the forms for no argument up to four arguments, each keeping an
// argument array of its own length for raising the event.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/EngineImage.h"
#include <cstdint>

namespace QuarnEngine
{
using ObjectList = mrt::corlib::List<mrt::Object*>;

// The calls an event raises: persistent ones (from the serialized group),
// runtime ones (added by scripts) and the copy that is being executed.
struct InvokableCallList : mrt::Object
{
    ObjectList* m_PersistentCalls;
    ObjectList* m_RuntimeCalls;
    ObjectList* m_ExecutingCalls;

    void Constructor();
    static InvokableCallList* New();
    // Drops the persistent calls; the runtime calls stay.
    void ClearPersistent();
};

// The argument record of a persistent call: the assembly-qualified name of
// the argument's type. The name is kept without its version, culture and
// public-key-token parts (removed before serialization and after
// deserialization), so that data written against one build of an assembly
// resolves in another.
struct PersistentCallArguments : mrt::Object
{
    mrt::String* m_TypeName;

    static PersistentCallArguments* New();
    void OnBeforeSerialize();
    void OnAfterDeserialize();
    // Removes the version, culture and public-key-token parts from the name
    // (nothing for a null or empty name).
    void TidyTypeName();
};

// One serialized call of an event: its argument record and its call state
// (2 for a new call).
struct PersistentCall : mrt::Object
{
    PersistentCallArguments* m_Arguments;
    int32_t m_CallState;

    void Constructor();
    static PersistentCall* New();
};

// The serialized calls of an event.
struct PersistentCallGroup : mrt::Object
{
    ObjectList* m_Calls;

    void Constructor();
    static PersistentCallGroup* New();
};

struct ScriptEventBase : mrt::Object
{
    InvokableCallList* m_Calls;
    PersistentCallGroup* m_PersistentCalls;
    mrt::String* m_TypeName; // assembly-qualified name of the event's own class
    bool m_CallsDirty;

    void Constructor();
    // The persistent calls are rebuilt from the group on the next raise.
    void DirtyPersistentCalls();
    void OnBeforeSerialize();
    void OnAfterDeserialize();
    mrt::String* ToString();
};

struct ScriptEvent : ScriptEventBase
{
    mrt::ArrayOf<mrt::Object*>* m_Arguments;

    void Constructor();
    static ScriptEvent* New();
};

// The open generic definitions of the forms with one to four arguments.
struct ScriptEventDefinition1 : ScriptEventBase {};
struct ScriptEventDefinition2 : ScriptEventBase {};
struct ScriptEventDefinition3 : ScriptEventBase {};
struct ScriptEventDefinition4 : ScriptEventBase {};

template<int N> struct ScriptEventDefinitionOf;
template<> struct ScriptEventDefinitionOf<1> { using Type = ScriptEventDefinition1; static constexpr const char* kName = "ScriptEvent`1"; };
template<> struct ScriptEventDefinitionOf<2> { using Type = ScriptEventDefinition2; static constexpr const char* kName = "ScriptEvent`2"; };
template<> struct ScriptEventDefinitionOf<3> { using Type = ScriptEventDefinition3; static constexpr const char* kName = "ScriptEvent`3"; };
template<> struct ScriptEventDefinitionOf<4> { using Type = ScriptEventDefinition4; static constexpr const char* kName = "ScriptEvent`4"; };

// A form with one to four argument types; each instantiation is registered
// with QUARN_SCRIPT_EVENT_INSTANCE beside the code that uses it.
template<class... T>
struct ScriptEventOf : ScriptEventBase
{
    static_assert(sizeof...(T) >= 1 && sizeof...(T) <= 4, "script events take one to four arguments");
    static constexpr int kArgumentCount = static_cast<int>(sizeof...(T));
    using Definition = ScriptEventDefinitionOf<kArgumentCount>;

    mrt::ArrayOf<mrt::Object*>* m_Arguments;

    void Constructor()
    {
        m_Arguments = NewArgumentArray(kArgumentCount);
        ScriptEventBase::Constructor();
    }

    static ScriptEventOf* New()
    {
        auto* created = static_cast<ScriptEventOf*>(mrt::ObjectNew(mrt::GetClass<ScriptEventOf>()));
        if (created == nullptr)
            mrt::RaiseNullReference();
        created->Constructor();
        return created;
    }

    static void Register(mrt::ClassBuilder<ScriptEventOf>& c)
    {
        c.template GenericInstanceOf<typename Definition::Type, T...>();
        c.Field("m_Arguments", &ScriptEventOf::m_Arguments, mrt::kFieldPrivate);
        c.template Method<&ScriptEventOf::Constructor>(".ctor", kManagedSpecial);
    }

private:
    static mrt::ArrayOf<mrt::Object*>* NewArgumentArray(int32_t length);
};

mrt::ArrayOf<mrt::Object*>* NewScriptEventArguments(int32_t length);

template<class... T>
mrt::ArrayOf<mrt::Object*>* ScriptEventOf<T...>::NewArgumentArray(int32_t length)
{
    return NewScriptEventArguments(length);
}

void LinkScriptEventClasses();
} // namespace QuarnEngine

// Registers the script event form for the given argument types (an alias of
// QuarnEngine::ScriptEventOf<...>).
#define QUARN_SCRIPT_EVENT_INSTANCE(Alias)                                                                             \
    MRT_CLASS(Alias, ::QuarnEngine::ScriptEventBase, kQuarnEngineImage, "QuarnEngine.Events",                           \
              Alias::Definition::kName)                                                                                \
    {                                                                                                                  \
        Alias::Register(c);                                                                                            \
    }
