#include "scriptapi/analytics/AnalyticsConfig.h"
#include "net/ServiceSettings.h"
#include "scripting/ScriptingRuntime.h"
#include "scriptapi/json/SimpleJson.h"
#include <cmath>
#include <limits>

namespace QuarnEngine
{
namespace Analytics
{
namespace
{
bool IsObject(mrt::Object* value) { return value != nullptr && value->klass == mrt::GetClass<JsonObject>(); }
bool IsList(mrt::Object* value)
{
    return value != nullptr &&
           (value->klass == mrt::GetClass<JsonArray>() || value->klass == mrt::GetClass<mrt::corlib::List<mrt::Object*>>());
}
template<class T>
const T* Raw(mrt::Object* value)
{
    return value != nullptr && value->klass == mrt::GetClass<T>() ? static_cast<const T*>(mrt::Unbox(value)) : nullptr;
}
} // namespace

mrt::Object* JsonMember(mrt::Object* object, const char* key)
{
    if (!IsObject(object))
        return nullptr;
    mrt::Object* value = nullptr;
    static_cast<JsonObject*>(object)->TryGetValue(mrt::StringNew(key), value);
    return value;
}

bool JsonBool(mrt::Object* value, bool fallback)
{
    const bool* raw = Raw<bool>(value);
    return raw != nullptr ? *raw : fallback;
}

int64_t JsonInteger(mrt::Object* value, int64_t fallback)
{
    if (const int64_t* whole = Raw<int64_t>(value))
        return *whole;
    if (const double* number = Raw<double>(value))
    {
        if (std::isnan(*number))
            return fallback;
        if (*number >= 9.2233720368547758e18)
            return std::numeric_limits<int64_t>::max();
        if (*number <= -9.2233720368547758e18)
            return std::numeric_limits<int64_t>::min();
        return int64_t(*number);
    }
    return fallback;
}

int32_t JsonInt32(mrt::Object* value, int32_t fallback)
{
    const int64_t v = JsonInteger(value, fallback);
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

std::string JsonText(mrt::Object* value, const std::string& fallback)
{
    if (value == nullptr || value->klass != mrt::GetClass<mrt::String>())
        return fallback;
    return ScriptingStringToCpp(static_cast<mrt::String*>(value));
}

AnalyticsConfig AnalyticsConfig::Defaults()
{
    AnalyticsConfig config;
    config.eventsURL = GetServiceSettings().analyticsEventsEndpoint;
    return config;
}

bool AnalyticsConfig::ApplyJson(const std::string& text, const std::string& platformName)
{
    if (text.empty())
        return false;
    mrt::Object* root = nullptr;
    if (!SimpleJson::TryDeserializeObjectUtf8(text.data(), text.size(), &root) || root == nullptr)
        return false;
    return ApplyObject(root, platformName);
}

bool AnalyticsConfig::ApplyObject(mrt::Object* root, const std::string& platformName)
{
    if (!IsObject(root))
        return false;
    mrt::Object* config = JsonMember(root, "config");
    if (!IsObject(config))
        return true;
    enabled = JsonBool(JsonMember(config, "enabled"), enabled);
    eventsURL = JsonText(JsonMember(config, "events_url"), eventsURL);
    mrt::Object* platformList = JsonMember(config, "platforms");
    if (IsList(platformList))
    {
        auto* list = static_cast<mrt::corlib::List<mrt::Object*>*>(platformList);
        platforms.clear();
        for (int32_t i = 0; i < list->size; ++i)
        {
            const std::string name = JsonText(list->items->Items()[i], std::string());
            if (!name.empty())
                platforms.push_back(name);
        }
    }
    if (!platforms.empty())
    {
        bool listed = false;
        for (const std::string& name : platforms)
            listed = listed || name == platformName;
        enabled = listed;
    }
    if (mrt::Object* limits = JsonMember(config, "limits"))
    {
        maxAppIdLength = JsonInt32(JsonMember(limits, "app_id_length"), maxAppIdLength);
        maxEventNameLength = JsonInt32(JsonMember(limits, "event_name_length"), maxEventNameLength);
    }
    if (mrt::Object* session = JsonMember(config, "session"))
    {
        const int64_t timeout = JsonInteger(JsonMember(session, "timeout_seconds"), 0);
        if (timeout != 0)
        {
            const int64_t ms = timeout > INT32_MAX / 1000 ? INT32_MAX : timeout < INT32_MIN / 1000 ? INT32_MIN : timeout * 1000;
            sessionTimeoutMilliseconds = int32_t(ms);
        }
        mrt::Object* delays = JsonMember(session, "retry_delays");
        if (IsList(delays))
        {
            auto* list = static_cast<mrt::corlib::List<mrt::Object*>*>(delays);
            retryDelays.clear();
            for (int32_t i = 0; i < list->size; ++i)
                retryDelays.push_back(JsonInt32(list->items->Items()[i], 0));
        }
        if (mrt::Object* dispatch = JsonMember(session, "dispatch"))
        {
            eventsPerBlock = JsonInt32(JsonMember(dispatch, "events_per_block"), eventsPerBlock);
            eventsPerRequest = JsonInt32(JsonMember(dispatch, "events_per_request"), eventsPerRequest);
            closeTimeoutSeconds = JsonInt32(JsonMember(dispatch, "close_timeout"), closeTimeoutSeconds);
        }
    }
    if (mrt::Object* custom = JsonMember(JsonMember(config, "events"), "custom"))
    {
        customEventsPerHour = JsonInt32(JsonMember(custom, "per_hour"), customEventsPerHour);
        maxParameters = JsonInt32(JsonMember(custom, "max_parameters"), maxParameters);
        maxParameterText = JsonInt32(JsonMember(custom, "max_parameter_text"), maxParameterText);
    }
    return true;
}
} // namespace Analytics
} // namespace QuarnEngine
