/*
 * Implements and describes to the managed runtime a group of small script types: a stack, a
 * delegate, several attributes, an integer holder, a behaviour, an exception and a bundle of draw
 * arguments. The function bodies create objects, invoke the delegate and turn a type rule into
 * text. The MRT_CLASS blocks then give each type its base, managed name, fields and methods.
 * Creation takes two steps, allocation and then an explicit Constructor call, and the New
 * functions keep those steps together.
 */
#include "scriptapi/events/ApiObjectStack.h"
#include "platform/runtime/MrtAsync.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/frame/NewOrRaise.h"
#include "scripting/ScriptingRuntime.h"
#include <string>

namespace QuarnEngine
{
ApiObjectStack* ApiObjectStack::New()
{
    ApiObjectStack* created = NewOrRaise<ApiObjectStack>();
    created->Constructor();
    return created;
}

void AnalyticsEventHandler::Invoke(mrt::String* eventName, int32_t value)
{
    // Dynamic invocation takes an array of pointers. The string is already a reference and goes in
    // as it is, while the integer is a value type and goes in by address. The address of the
    // parameter stays valid because the call finishes before this function returns.
    void* args[] = {eventName, &value};
    mrt::Exception* thrown = nullptr;
    // An exception from a handler is collected in thrown and raised again below, so the caller of
    // Invoke still sees it.
    mrt::DelegateInvokeDynamic(this, args, &thrown);
    if (thrown != nullptr)
        mrt::Raise(thrown);
}

// Calls the plain function pointer and does not use the delegate object itself.
void AnalyticsEventHandler::InvokeNative(NativeCallback callback, mrt::String* eventName, int32_t value)
{
    if (callback == nullptr)
        mrt::RaiseNullReference();
    if (eventName == nullptr)
    {
        // A null name reaches the callback as a null pointer, so the callback can tell it from an
        // empty string, which is converted below.
        callback(nullptr, value);
        return;
    }
    // The native copy lives only for the call.
    const std::string text = ScriptingStringToCpp(eventName);
    callback(text.c_str(), value);
}

std::string ApiTypeRuleText(ApiTypeRule rule)
{
    switch (rule)
    {
    // The returned text repeats the enumerator's spelling, and it is what the attribute stores.
    // Renaming an enumerator means changing its string as well.
    case ApiTypeRule::TypeNamedByFirstArgument:
        return "TypeNamedByFirstArgument";
    case ApiTypeRule::TypeNamedBySecondArgument:
        return "TypeNamedBySecondArgument";
    case ApiTypeRule::ArrayOfTypeNamedByFirstArgument:
        return "ArrayOfTypeNamedByFirstArgument";
    case ApiTypeRule::TypeOfFirstArgument:
        return "TypeOfFirstArgument";
    }
    // Reached when no case matches, since the switch has no default. An unmatched value of 42
    // becomes the text "42".
    return std::to_string(static_cast<int32_t>(rule));
}

// The rule is kept as a managed string and not as the enum. The temporary std::string lives until
// the end of the full expression, so its pointer is valid while StringNew reads it.
void ApiTypeRuleAttribute::Constructor(ApiTypeRule rule) { m_Rule = mrt::StringNew(ApiTypeRuleText(rule).c_str()); }

ScriptApiException* ScriptApiException::New(mrt::String* text)
{
    ScriptApiException* created = NewOrRaise<ScriptApiException>();
    created->Constructor(text);
    return created;
}

void GUIDrawArguments::Constructor(Rect rect, float f0, float f1, float f2, float f3, mrt::Object* o0, mrt::Object* o1,
                                   int32_t i0, int32_t i1)
{
    m_Rect = rect;
    m_Float0 = f0;
    m_Float1 = f1;
    m_Float2 = f2;
    m_Float3 = f3;
    // The two objects are stored as references and are not cloned, so later changes to them are
    // visible through this bundle.
    m_Object0 = o0;
    m_Object1 = o1;
    m_Int0 = i0;
    m_Int1 = i1;
}

using mrt::kFieldPrivate;

// Only the constructor is registered here; the stack operations come from the base class.
MRT_CLASS(ApiObjectStack, mrt::corlib::Stack, kQuarnEngineImage, "QuarnEngine", "ApiObjectStack")
{
    c.Method<&ApiObjectStack::Constructor>(".ctor", kManagedSpecial);
}
MRT_CLASS(AnalyticsEventHandler, mrt::MulticastDelegate, kQuarnEngineImage, "QuarnEngine", "AnalyticsEventHandler")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&AnalyticsEventHandler::Invoke>("Invoke", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig);
    // The signature given here has to match the parameters of Invoke, a string followed by an
    // int32_t. InvokeNative is not registered and stays a native-only entry.
    mrt::RegisterAsyncInvoke<void(mrt::String*, int32_t)>(c);
}
MRT_CLASS(ApiNameAttribute, mrt::corlib::Attribute, kQuarnEngineImage, "QuarnEngine", "ApiNameAttribute")
{
    c.Field("m_Name", &ApiNameAttribute::m_Name, kFieldPrivate);
    c.Method<&ApiNameAttribute::Constructor>(".ctor", kManagedSpecial);
}
MRT_CLASS(ApiAliasAttribute, mrt::corlib::Attribute, kQuarnEngineImage, "QuarnEngine", "ApiAliasAttribute")
{
    c.Field("m_Name", &ApiAliasAttribute::m_Name, kFieldPrivate);
    c.Method<&ApiAliasAttribute::Constructor>(".ctor", kManagedSpecial);
}
MRT_CLASS(ApiMarkerAttribute, mrt::corlib::Attribute, kQuarnEngineImage, "QuarnEngine", "ApiMarkerAttribute")
{
    c.Method<&ApiMarkerAttribute::Constructor>(".ctor", kManagedSpecial);
}
MRT_ENUM(ApiTypeRule, kQuarnEngineImage, "QuarnEngine", "ApiTypeRule") {}
MRT_CLASS(ApiTypeRuleAttribute, mrt::corlib::Attribute, kQuarnEngineImage, "QuarnEngine", "ApiTypeRuleAttribute")
{
    c.Field("m_Rule", &ApiTypeRuleAttribute::m_Rule, kFieldPrivate);
    c.Method<&ApiTypeRuleAttribute::Constructor>(".ctor", kManagedSpecial);
}
MRT_CLASS(ApiUndocumentedAttribute, mrt::corlib::Attribute, kQuarnEngineImage, "QuarnEngine",
          "ApiUndocumentedAttribute")
{
    c.Method<&ApiUndocumentedAttribute::Constructor>(".ctor", kManagedSpecial);
}
MRT_CLASS(ApiNativeUseAttribute, mrt::corlib::Attribute, kQuarnEngineImage, "QuarnEngine", "ApiNativeUseAttribute")
{
    c.Method<&ApiNativeUseAttribute::Constructor>(".ctor", kManagedSpecial);
}
// The value has a registered getter and no setter, so managed code supplies it through the
// constructor.
MRT_CLASS(ApiIntegerValue, mrt::Object, kQuarnEngineImage, "QuarnEngine", "ApiIntegerValue")
{
    c.Field("m_Value", &ApiIntegerValue::m_Value, kFieldPrivate);
    c.Method<&ApiIntegerValue::Constructor>(".ctor", kManagedSpecial);
    c.Method<&ApiIntegerValue::get_value>("get_value", kManagedSpecial);
}
MRT_CLASS(EmptyBehaviour, MonoBehaviour, kQuarnEngineImage, "QuarnEngine", "EmptyBehaviour")
{
    // Family access with a new virtual slot lets derived behaviours override these four methods
    // while keeping them from unrelated callers.
    const uint16_t overridable = mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
    c.Method<&EmptyBehaviour::Awake>("Awake", overridable);
    c.Method<&EmptyBehaviour::OnEnable>("OnEnable", overridable);
    c.Method<&EmptyBehaviour::OnDisable>("OnDisable", overridable);
    c.Method<&EmptyBehaviour::OnDestroy>("OnDestroy", overridable);
}
MRT_CLASS(ScriptApiException, mrt::Exception, kQuarnEngineImage, "QuarnEngine", "ScriptApiException")
{
    c.Method<&ScriptApiException::Constructor>(".ctor", kManagedSpecial);
}
MRT_CLASS(GUIDrawArguments, mrt::Object, kQuarnEngineImage, "QuarnEngine", "GUIDrawArguments")
{
    // These fields are registered without kFieldPrivate, unlike the attribute fields above.
    c.Field("m_Rect", &GUIDrawArguments::m_Rect);
    c.Field("m_Float0", &GUIDrawArguments::m_Float0);
    c.Field("m_Float1", &GUIDrawArguments::m_Float1);
    c.Field("m_Float2", &GUIDrawArguments::m_Float2);
    c.Field("m_Float3", &GUIDrawArguments::m_Float3);
    c.Field("m_Object0", &GUIDrawArguments::m_Object0);
    c.Field("m_Object1", &GUIDrawArguments::m_Object1);
    c.Field("m_Int0", &GUIDrawArguments::m_Int0);
    c.Field("m_Int1", &GUIDrawArguments::m_Int1);
    c.Method<&GUIDrawArguments::Constructor>(".ctor", kManagedSpecial);
}

// The body does nothing. When this code sits in a static library, a call to this function makes
// the linker bring in the object file and, with it, the class definitions above.
void LinkApiObjectStackClasses() {}
} // namespace QuarnEngine
