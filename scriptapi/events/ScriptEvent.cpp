#include "scriptapi/events/ScriptEvent.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/frame/NewOrRaise.h"
#include "scripting/ScriptingRuntime.h"
#include <cstring>
#include <regex>
#include <string>

namespace QuarnEngine
{
namespace
{

// A new empty list (the list constructor without capacity).
ObjectList* NewList()
{
    ObjectList* list = NewOrRaise<ObjectList>();
    list->items = mrt::ArrayNewOf<mrt::Object*>(mrt::GetClass<mrt::Object>(), 0);
    return list;
}

// "Namespace.Name, Assembly" of the object's own class.
mrt::String* AssemblyQualifiedName(const mrt::Object* object)
{
    const mrt::Class* k = object->klass;
    std::string assembly = mrt::ImageGetName(k->image);
    if (assembly.size() > 4 && assembly.compare(assembly.size() - 4, 4, ".dll") == 0)
        assembly.resize(assembly.size() - 4);
    return mrt::StringNew((std::string(k->fullName) + ", " + assembly).c_str());
}

mrt::StringLiteral g_TypeSeparator(" ");
} // namespace

void InvokableCallList::Constructor()
{
    m_PersistentCalls = NewList();
    m_RuntimeCalls = NewList();
    m_ExecutingCalls = NewList();
}

InvokableCallList* InvokableCallList::New()
{
    InvokableCallList* created = NewOrRaise<InvokableCallList>();
    created->Constructor();
    return created;
}

void InvokableCallList::ClearPersistent()
{
    ObjectList* list = m_PersistentCalls;
    if (list == nullptr)
        mrt::RaiseNullReference();
    if (list->items != nullptr && list->size > 0)
        std::memset(list->items->Items(), 0, sizeof(mrt::Object*) * static_cast<size_t>(list->size));
    list->size = 0;
    ++list->version;
}

PersistentCallArguments* PersistentCallArguments::New() { return NewOrRaise<PersistentCallArguments>(); }

void PersistentCallArguments::OnBeforeSerialize() { TidyTypeName(); }

void PersistentCallArguments::OnAfterDeserialize() { TidyTypeName(); }

void PersistentCallArguments::TidyTypeName()
{
    if (m_TypeName == nullptr || m_TypeName->length == 0)
        return;
    // The parts an assembly-qualified name carries besides type and
    // assembly, each removed wherever it occurs (generic arguments carry
    // their own).
    static const std::regex kPatterns[] = {
        std::regex(R"(, Version=\d+(\.\d+)*)"),
        std::regex(R"(, Culture=[\w-]+)"),
        std::regex(R"(, PublicKeyToken=\w+)"),
    };
    std::string name = ScriptingStringToCpp(m_TypeName);
    const std::string original = name;
    for (const std::regex& pattern : kPatterns)
        name = std::regex_replace(name, pattern, "");
    if (name != original)
        m_TypeName = mrt::StringNew(name.c_str());
}

void PersistentCall::Constructor()
{
    m_Arguments = PersistentCallArguments::New();
    m_CallState = 2;
}

PersistentCall* PersistentCall::New()
{
    PersistentCall* created = NewOrRaise<PersistentCall>();
    created->Constructor();
    return created;
}

void PersistentCallGroup::Constructor() { m_Calls = NewList(); }

PersistentCallGroup* PersistentCallGroup::New()
{
    PersistentCallGroup* created = NewOrRaise<PersistentCallGroup>();
    created->Constructor();
    return created;
}

void ScriptEventBase::Constructor()
{
    m_CallsDirty = true;
    m_Calls = InvokableCallList::New();
    m_PersistentCalls = PersistentCallGroup::New();
    m_TypeName = AssemblyQualifiedName(this);
}

void ScriptEventBase::DirtyPersistentCalls()
{
    if (m_Calls == nullptr)
        mrt::RaiseNullReference();
    m_Calls->ClearPersistent();
    m_CallsDirty = true;
}

void ScriptEventBase::OnBeforeSerialize() {}

void ScriptEventBase::OnAfterDeserialize()
{
    DirtyPersistentCalls();
    m_TypeName = AssemblyQualifiedName(this);
}

mrt::String* ScriptEventBase::ToString()
{
    const std::string text = ScriptingStringToCpp(mrt::Object::ToString()) +
                             ScriptingStringToCpp(g_TypeSeparator.Get()) + klass->fullName;
    return mrt::StringNew(text.c_str());
}

mrt::ArrayOf<mrt::Object*>* NewScriptEventArguments(int32_t length)
{
    auto* arguments = mrt::ArrayNewOf<mrt::Object*>(mrt::GetClass<mrt::Object>(), length);
    if (arguments == nullptr)
        mrt::RaiseNullReference();
    return arguments;
}

void ScriptEvent::Constructor()
{
    m_Arguments = NewScriptEventArguments(0);
    ScriptEventBase::Constructor();
}

ScriptEvent* ScriptEvent::New()
{
    ScriptEvent* created = NewOrRaise<ScriptEvent>();
    created->Constructor();
    return created;
}

using mrt::kFieldPrivate;

MRT_CLASS(InvokableCallList, mrt::Object, kQuarnEngineImage, "QuarnEngine.Events", "InvokableCallList")
{
    c.Field("m_PersistentCalls", &InvokableCallList::m_PersistentCalls, kFieldPrivate);
    c.Field("m_RuntimeCalls", &InvokableCallList::m_RuntimeCalls, kFieldPrivate);
    c.Field("m_ExecutingCalls", &InvokableCallList::m_ExecutingCalls, kFieldPrivate);
    c.Method<&InvokableCallList::Constructor>(".ctor", kManagedSpecial);
    c.Method<&InvokableCallList::ClearPersistent>("ClearPersistent");
}
MRT_CLASS(PersistentCallArguments, mrt::Object, kQuarnEngineImage, "QuarnEngine.Events", "PersistentCallArguments")
{
    c.TypeFlags(mrt::kTypeAttrSerializable);
    c.Implements<ISerializationCallbackReceiver>();
    c.Field("m_TypeName", &PersistentCallArguments::m_TypeName, kFieldPrivate, {mrt::Attr<SerializeField>()});
    c.Method<&PersistentCallArguments::OnBeforeSerialize>("OnBeforeSerialize", mrt::kMethodPublic | mrt::kMethodVirtual);
    c.Method<&PersistentCallArguments::OnAfterDeserialize>("OnAfterDeserialize", mrt::kMethodPublic | mrt::kMethodVirtual);
}
MRT_CLASS(PersistentCall, mrt::Object, kQuarnEngineImage, "QuarnEngine.Events", "PersistentCall")
{
    c.TypeFlags(mrt::kTypeAttrSerializable);
    c.Field("m_Arguments", &PersistentCall::m_Arguments, kFieldPrivate, {mrt::Attr<SerializeField>()});
    c.Field("m_CallState", &PersistentCall::m_CallState, kFieldPrivate, {mrt::Attr<SerializeField>()});
    c.Method<&PersistentCall::Constructor>(".ctor", kManagedSpecial);
}
MRT_CLASS(PersistentCallGroup, mrt::Object, kQuarnEngineImage, "QuarnEngine.Events", "PersistentCallGroup")
{
    c.Field("m_Calls", &PersistentCallGroup::m_Calls, kFieldPrivate);
    c.Method<&PersistentCallGroup::Constructor>(".ctor", kManagedSpecial);
}
MRT_CLASS(ScriptEventBase, mrt::Object, kQuarnEngineImage, "QuarnEngine.Events", "ScriptEventBase")
{
    c.Abstract();
    c.Implements<ISerializationCallbackReceiver>();
    c.Field("m_Calls", &ScriptEventBase::m_Calls, kFieldPrivate);
    c.Field("m_PersistentCalls", &ScriptEventBase::m_PersistentCalls, kFieldPrivate);
    c.Field("m_TypeName", &ScriptEventBase::m_TypeName, kFieldPrivate);
    c.Field("m_CallsDirty", &ScriptEventBase::m_CallsDirty, kFieldPrivate);
    c.Method<&ScriptEventBase::Constructor>(".ctor", mrt::kMethodFamily | mrt::kMethodHideBySig | mrt::kMethodSpecialName);
    c.Method<&ScriptEventBase::DirtyPersistentCalls>("DirtyPersistentCalls", kManagedPrivate);
    c.Method<&ScriptEventBase::OnBeforeSerialize>("OnBeforeSerialize", mrt::kMethodPublic | mrt::kMethodVirtual);
    c.Method<&ScriptEventBase::OnAfterDeserialize>("OnAfterDeserialize", mrt::kMethodPublic | mrt::kMethodVirtual);
    c.Method<&ScriptEventBase::ToString>("ToString", kManagedOverride);
}
MRT_CLASS(ScriptEvent, ScriptEventBase, kQuarnEngineImage, "QuarnEngine.Events", "ScriptEvent")
{
    c.Field("m_Arguments", &ScriptEvent::m_Arguments, kFieldPrivate);
    c.Method<&ScriptEvent::Constructor>(".ctor", kManagedSpecial);
}
MRT_CLASS(ScriptEventDefinition1, ScriptEventBase, kQuarnEngineImage, "QuarnEngine.Events", "ScriptEvent`1") { c.GenericDefinition(); }
MRT_CLASS(ScriptEventDefinition2, ScriptEventBase, kQuarnEngineImage, "QuarnEngine.Events", "ScriptEvent`2") { c.GenericDefinition(); }
MRT_CLASS(ScriptEventDefinition3, ScriptEventBase, kQuarnEngineImage, "QuarnEngine.Events", "ScriptEvent`3") { c.GenericDefinition(); }
MRT_CLASS(ScriptEventDefinition4, ScriptEventBase, kQuarnEngineImage, "QuarnEngine.Events", "ScriptEvent`4") { c.GenericDefinition(); }

MRT_LIST_INSTANCE(mrt::Object*)

void LinkScriptEventClasses() {}
} // namespace QuarnEngine
