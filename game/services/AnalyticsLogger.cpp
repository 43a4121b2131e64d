/*
 * Sends analytics events from native code through a managed virtual method, so the logger in place
 * decides what becomes of them. A CallLogEvent overload picks the managed LogEvent with the
 * matching number of pairs and dispatches it on the logger's own class. The engine logger's forms
 * flatten their pairs into one array, and SendEvent builds the event's dictionary from it. The
 * registrations at the end tie the numbered C++ forms to the single managed name, and the dispatch
 * depends on them.
 */
#include "game/services/AnalyticsLogger.h"
#include "game/GameLiterals.h"
#include "scriptapi/analytics/AnalyticsClient.h"
#include "scriptapi/app/Debug.h"
#include <string>

namespace Game
{
namespace
{
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;

// Finds the abstract LogEvent by its parameter count, the name plus two per pair: 0 pairs give 1
// and 4 pairs give 9. The count must be 0 to 4, as it indexes the cache unchecked.
const mrt::MethodInfo* LogEventMethod(int pairs)
{
    static const mrt::MethodInfo* s_Methods[5] = {};
    if (s_Methods[pairs] == nullptr)
    {
        // A failed lookup leaves the slot null, so it is never taken for a cached method and a
        // later call searches again.
        s_Methods[pairs] = mrt::ClassFindMethod(mrt::GetClass<AnalyticsLogger>(), "LogEvent", 1 + 2 * pairs, 1 | 8);
        if (s_Methods[pairs] == nullptr)
            mrt::RaiseFromName(mrt::GetCorlib(), "System", "MissingMethodException", "LogEvent");
    }
    return s_Methods[pairs];
}

// Copies the texts in order into a managed array; an empty list gives an array of length 0, not
// null.
mrt::ArrayOf<mrt::String*>* Items(std::initializer_list<Text> items)
{
    auto* array = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), int64_t(items.size()));
    int64_t i = 0;
    for (Text item : items)
        array->Items()[i++] = item;
    return array;
}
} // namespace

AnalyticsLoggerStatics& AnalyticsLogger::Statics()
{
    return *mrt::StaticFields<AnalyticsLoggerStatics>(mrt::GetClass<AnalyticsLogger>());
}

// A later logger simply replaces an earlier one, so with several in a scene the wake order decides
// which gets the events.
void AnalyticsLogger::Awake() { Statics().Instance = this; }

void AnalyticsLogger::CallLogEvent(AnalyticsLogger* logger, Text name)
{
    // The null check comes first, so without a logger not even the method lookup runs.
    if (logger != nullptr)
        mrt::CallVirtual<void>(LogEventMethod(0), logger, name);
}
void AnalyticsLogger::CallLogEvent(AnalyticsLogger* logger, Text name, Text k1, Text v1)
{
    if (logger != nullptr)
        mrt::CallVirtual<void>(LogEventMethod(1), logger, name, k1, v1);
}
void AnalyticsLogger::CallLogEvent(AnalyticsLogger* logger, Text name, Text k1, Text v1, Text k2, Text v2)
{
    if (logger != nullptr)
        mrt::CallVirtual<void>(LogEventMethod(2), logger, name, k1, v1, k2, v2);
}
void AnalyticsLogger::CallLogEvent(AnalyticsLogger* logger, Text name, Text k1, Text v1, Text k2, Text v2, Text k3,
                                   Text v3)
{
    if (logger != nullptr)
        mrt::CallVirtual<void>(LogEventMethod(3), logger, name, k1, v1, k2, v2, k3, v3);
}
// Four pairs are the most an event can carry this way; a fifth would need a larger method cache,
// another abstract form and an override in each logger.
void AnalyticsLogger::CallLogEvent(AnalyticsLogger* logger, Text name, Text k1, Text v1, Text k2, Text v2, Text k3,
                                   Text v3, Text k4, Text v4)
{
    if (logger != nullptr)
        mrt::CallVirtual<void>(LogEventMethod(4), logger, name, k1, v1, k2, v2, k3, v3, k4, v4);
}

// An event without pairs takes the same path and is sent with an empty dictionary.
void EngineAnalyticsLogger::LogEvent0(Text name) { SendEvent(name, Items({})); }
void EngineAnalyticsLogger::LogEvent1(Text name, Text k1, Text v1) { SendEvent(name, Items({k1, v1})); }
void EngineAnalyticsLogger::LogEvent2(Text name, Text k1, Text v1, Text k2, Text v2)
{
    SendEvent(name, Items({k1, v1, k2, v2}));
}
void EngineAnalyticsLogger::LogEvent3(Text name, Text k1, Text v1, Text k2, Text v2, Text k3, Text v3)
{
    SendEvent(name, Items({k1, v1, k2, v2, k3, v3}));
}
void EngineAnalyticsLogger::LogEvent4(Text name, Text k1, Text v1, Text k2, Text v2, Text k3, Text v3, Text k4,
                                      Text v4)
{
    SendEvent(name, Items({k1, v1, k2, v2, k3, v3, k4, v4}));
}

// Pairs with a null key are skipped, since a dictionary refuses such keys, while a null value is
// passed on. The items mode, a, null, b, mode, c leave one entry: mode = c.
void EngineAnalyticsLogger::SendEvent(Text name, mrt::ArrayOf<mrt::String*>* items)
{
    using namespace QuarnEngine::Analytics;
    // Allocation alone does not construct the object, so the constructor has to run before the
    // first item is set.
    auto* data = static_cast<EventData*>(mrt::ObjectNew(mrt::GetClass<EventData>()));
    data->Constructor();
    // A key that occurs twice keeps its last value.
    for (int64_t i = 0; i + 1 < items->Length(); i += 2)
        if (items->Items()[i] != nullptr)
            data->set_Item(items->Items()[i], items->Items()[i + 1]);
    // A refused event is logged with the result's name and then dropped; it is neither kept nor
    // sent again, and the caller is not told.
    const AnalyticsResult result = AnalyticsClient::CustomEvent(name, data);
    if (result != AnalyticsResult::Ok)
    {
        const std::string line = std::string(GameLiterals::kAnalyticsSendFailed) + AnalyticsResultName(result);
        QuarnEngine::Debug::LogError(mrt::StringNewLen(line.data(), line.size()));
    }
}

// Registers five differently named C++ methods as overloads of one managed name, told apart by
// their parameters. The separate C++ names let each address be a template argument without a cast
// to pick an overload.
#define LOGGER_FORMS(T, flags)                                                                                         \
    c.Method<&T::LogEvent0>("LogEvent", flags);                                                                       \
    c.Method<&T::LogEvent1>("LogEvent", flags);                                                                       \
    c.Method<&T::LogEvent2>("LogEvent", flags);                                                                       \
    c.Method<&T::LogEvent3>("LogEvent", flags);                                                                       \
    c.Method<&T::LogEvent4>("LogEvent", flags);

MRT_CLASS(AnalyticsLogger, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "AnalyticsLogger")
{
    // The class is abstract, so only a derived logger can be created and become the instance.
    c.Abstract();
    c.StaticField("Instance", &AnalyticsLoggerStatics::Instance);
    c.Method<&AnalyticsLogger::get_Instance>("get_Instance");
    c.Method<&AnalyticsLogger::Awake>("Awake", mrt::kMethodPrivate);
    // These signatures must agree with the forms in LOGGER_FORMS; a form that differs would not
    // override its abstract method.
    c.AbstractMethod<void(Text)>("LogEvent");
    c.AbstractMethod<void(Text, Text, Text)>("LogEvent");
    c.AbstractMethod<void(Text, Text, Text, Text, Text)>("LogEvent");
    c.AbstractMethod<void(Text, Text, Text, Text, Text, Text, Text)>("LogEvent");
    c.AbstractMethod<void(Text, Text, Text, Text, Text, Text, Text, Text, Text)>("LogEvent");
}
MRT_CLASS(NullAnalyticsLogger, AnalyticsLogger, GameLiterals::kImage, "", "NullAnalyticsLogger")
{
    // The empty bodies still have to be registered, or the class would keep abstract methods
    // without an implementation.
    LOGGER_FORMS(NullAnalyticsLogger, kOverride)
}
MRT_CLASS(QuietAnalyticsLogger, AnalyticsLogger, GameLiterals::kImage, "", "QuietAnalyticsLogger")
{
    LOGGER_FORMS(QuietAnalyticsLogger, kOverride)
}
MRT_CLASS(EngineAnalyticsLogger, AnalyticsLogger, GameLiterals::kImage, "", "EngineAnalyticsLogger")
{
    LOGGER_FORMS(EngineAnalyticsLogger, kOverride)
    c.Method<&EngineAnalyticsLogger::SendEvent>("SendEvent");
}
#undef LOGGER_FORMS
} // namespace Game
