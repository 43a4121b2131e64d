#pragma once
// Small managed classes of the scripting API that hold no engine object: the
// object stack and argument record of the managed GUI code, the analytics
// callback delegate, API annotations, a boxed integer, an empty behaviour and
// the API's own exception class.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/math/Rect.h"
#include <cstdint>
#include <string>

namespace QuarnEngine
{
// The managed GUI code's stack of objects.
struct ApiObjectStack : mrt::corlib::Stack
{
    void Constructor() { mrt::corlib::Stack::Constructor(); }
    static ApiObjectStack* New();
};

// The analytics client's callback: (event name, value), no result.
struct AnalyticsEventHandler : mrt::MulticastDelegate
{
    // Calls each delegate of the invocation list in order, earlier ones first;
    // the first exception stops the calls and propagates.
    void Invoke(mrt::String* eventName, int32_t value);
    // Calls a native callback with the name as a NUL-terminated UTF-8 string
    // (null stays null) that is freed afterwards.
    using NativeCallback = void (*)(const char* eventName, int32_t value);
    static void InvokeNative(NativeCallback callback, mrt::String* eventName, int32_t value);
};

// API annotations: two that carry a name, one marker.
struct ApiNameAttribute : mrt::corlib::Attribute
{
    mrt::String* m_Name;
    void Constructor(mrt::String* name) { m_Name = name; }
};
struct ApiAliasAttribute : mrt::corlib::Attribute
{
    mrt::String* m_Name;
    void Constructor(mrt::String* name) { m_Name = name; }
};
struct ApiMarkerAttribute : mrt::corlib::Attribute
{
    void Constructor() {}
};

// How an API member's result type follows from its arguments, for the
// member's rule annotation.
enum class ApiTypeRule : int32_t
{
    TypeNamedByFirstArgument = 0,
    TypeNamedBySecondArgument = 1,
    ArrayOfTypeNamedByFirstArgument = 2,
    TypeOfFirstArgument = 3,
};
// The rule's name; the decimal value for a value without one, as the text
// of an enumeration value is.
std::string ApiTypeRuleText(ApiTypeRule rule);

// The rule annotation: the text of the rule given to its constructor.
struct ApiTypeRuleAttribute : mrt::corlib::Attribute
{
    mrt::String* m_Rule;
    void Constructor(ApiTypeRule rule);
};

// Two further markers of API members: no fields, a constructor that only
// runs the attribute's own.
struct ApiUndocumentedAttribute : mrt::corlib::Attribute
{
    void Constructor() {}
};
struct ApiNativeUseAttribute : mrt::corlib::Attribute
{
    void Constructor() {}
};

// One 32-bit integer, set by the constructor.
struct ApiIntegerValue : mrt::Object
{
    int32_t m_Value;
    void Constructor(int32_t value) { m_Value = value; }
    int32_t get_value() { return m_Value; }
};

// A behaviour without fields of its own; its four life-cycle methods do
// nothing, for derived scripts to override.
struct EmptyBehaviour : MonoBehaviour
{
    void Awake() {}
    void OnEnable() {}
    void OnDisable() {}
    void OnDestroy() {}
};

// The exception class of the API's managed code.
struct ScriptApiException : mrt::Exception
{
    void Constructor(mrt::String* text) { message = text; }
    static ScriptApiException* New(mrt::String* text);
};

// The arguments the managed GUI code hands to one drawing call, in this order:
// a rectangle, four further floats, two references and two integers.
struct GUIDrawArguments : mrt::Object
{
    Rect m_Rect;
    float m_Float0;
    float m_Float1;
    float m_Float2;
    float m_Float3;
    mrt::Object* m_Object0;
    mrt::Object* m_Object1;
    int32_t m_Int0;
    int32_t m_Int1;

    void Constructor(Rect rect, float f0, float f1, float f2, float f3, mrt::Object* o0, mrt::Object* o1, int32_t i0,
                     int32_t i1);
};

void LinkApiObjectStackClasses();
} // namespace QuarnEngine
