/*
 * Holds the analytics client's tunable values in a runtime object and overlays them with values
 * read from JSON. New fills in the defaults; ApplyJson parses text and hands the root to
 * ApplyObject, which walks the "config" subtree and writes the fields. The Json readers accept
 * null or a value of the wrong kind and answer null or the fallback, so lookups chain without
 * checks in between. Passing a field's present value as the fallback is what leaves it alone when
 * a key is absent. Successive calls therefore build on each other, and a fresh start needs a new
 * object.
 */
#include "scriptapi/analytics/AnalyticsConfig.h"
#include "core/log/LogOutput.h"
#include "net/ServiceSettings.h"
#include "scripting/ScriptingRuntime.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/json/SimpleJson.h"
#include "platform/runtime/MrtRegistry.h"
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <cmath>
#include <limits>
#include <string>

namespace QuarnEngine
{
namespace Analytics
{
namespace
{
// Compares the exact class, so an object of a derived class does not count; null is answered with
// false.
bool IsObject(mrt::Object* value) { return value != nullptr && value->klass == mrt::GetClass<JsonObject>(); }
bool IsList(mrt::Object* value)
{
    // Both classes are read through the same List layout in ApplyObject, so a class added here
    // must share that layout.
    return value != nullptr &&
           (value->klass == mrt::GetClass<JsonArray>() || value->klass == mrt::GetClass<mrt::corlib::List<mrt::Object*>>());
}
// Gives a pointer into the boxed value, or null when the box holds another type. There is no
// numeric conversion here: a boxed double asked for as int64_t gives null, which is why
// JsonInteger tries both.
template<class T>
const T* Raw(mrt::Object* value)
{
    return value != nullptr && value->klass == mrt::GetClass<T>() ? static_cast<const T*>(mrt::Unbox(value)) : nullptr;
}
} // namespace

mrt::Object* JsonMember(mrt::Object* object, const char* key)
{
    // Accepting null or a non-object here is what makes nested calls such as
    // JsonMember(JsonMember(config, "events"), "custom") work when the outer key is absent.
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
        // The literal is 2 to the 63rd as a double, one above the largest int64_t. Casting a
        // double outside the integer's range is undefined in C++, so both ends are cut off before
        // the cast below.
        if (*number >= 9.2233720368547758e18)
            return std::numeric_limits<int64_t>::max();
        if (*number <= -9.2233720368547758e18)
            return std::numeric_limits<int64_t>::min();
        // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
        return int64_t(*number);
    }
    return fallback;
}

int32_t JsonInt32(mrt::Object* value, int32_t fallback)
{
    // Narrows in a second step so that large values stop at the 32-bit limits instead of wrapping:
    // 3000000000 becomes 2147483647.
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

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Pins the field layout, so inserting or resizing a field stops the build here. The four int32_t
// fields from 40 to 52 end at 56, exactly where the retryDelays pointer starts. The warning is
// muted because offsetof is applied to a type whose base has data of its own.
static_assert(offsetof(AnalyticsConfig, enabled) == 16 && offsetof(AnalyticsConfig, platforms) == 24 &&
              offsetof(AnalyticsConfig, eventsURL) == 32 && offsetof(AnalyticsConfig, eventsPerRequest) == 40 &&
              offsetof(AnalyticsConfig, sessionTimeoutMilliseconds) == 52 && offsetof(AnalyticsConfig, retryDelays) == 56 &&
              offsetof(AnalyticsConfig, maxAppIdLength) == 64 && offsetof(AnalyticsConfig, maxParameterText) == 80);
#pragma GCC diagnostic pop

namespace
{
mrt::String* Managed(const std::string& text) { return mrt::StringNewLen(text.data(), text.size()); }
} // namespace

AnalyticsConfig* AnalyticsConfig::New()
{
    auto* config = static_cast<AnalyticsConfig*>(mrt::ObjectNew(mrt::GetClass<AnalyticsConfig>()));
    config->enabled = true;
    config->platforms = nullptr;
    config->eventsURL = Managed(GetServiceSettings().analyticsEventsEndpoint);
    config->eventsPerRequest = 30;
    config->closeTimeoutSeconds = 300;
    config->eventsPerBlock = 300;
    config->sessionTimeoutMilliseconds = 1800000;
    static const int32_t kRetryDelays[] = {5, 15, 30, 60, 300, 900};
    // The length 6 must match kRetryDelays, because the copy below writes as many items as that
    // table has.
    config->retryDelays = mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), 6);
    std::copy(std::begin(kRetryDelays), std::end(kRetryDelays), config->retryDelays->Items());
    config->maxAppIdLength = 100;
    config->maxEventNameLength = 100;
    config->customEventsPerHour = 100;
    config->maxParameters = 10;
    config->maxParameterText = 500;
    return config;
}

// Pairs each managed field name with its C++ member; a field added to the struct needs its entry
// here too.
MRT_CLASS(AnalyticsConfig, mrt::Object, kQuarnEngineImage, "QuarnEngine.Analytics", "AnalyticsConfig")
{
    c.TypeFlags(mrt::kTypeAttrNotPublic | mrt::kTypeAttrSealed);
    c.Field("enabled", &AnalyticsConfig::enabled, mrt::kFieldPrivate);
    c.Field("platforms", &AnalyticsConfig::platforms, mrt::kFieldPrivate);
    c.Field("eventsURL", &AnalyticsConfig::eventsURL, mrt::kFieldPrivate);
    c.Field("eventsPerRequest", &AnalyticsConfig::eventsPerRequest, mrt::kFieldPrivate);
    c.Field("closeTimeoutSeconds", &AnalyticsConfig::closeTimeoutSeconds, mrt::kFieldPrivate);
    c.Field("eventsPerBlock", &AnalyticsConfig::eventsPerBlock, mrt::kFieldPrivate);
    c.Field("sessionTimeoutMilliseconds", &AnalyticsConfig::sessionTimeoutMilliseconds, mrt::kFieldPrivate);
    c.Field("retryDelays", &AnalyticsConfig::retryDelays, mrt::kFieldPrivate);
    c.Field("maxAppIdLength", &AnalyticsConfig::maxAppIdLength, mrt::kFieldPrivate);
    c.Field("maxEventNameLength", &AnalyticsConfig::maxEventNameLength, mrt::kFieldPrivate);
    c.Field("customEventsPerHour", &AnalyticsConfig::customEventsPerHour, mrt::kFieldPrivate);
    c.Field("maxParameters", &AnalyticsConfig::maxParameters, mrt::kFieldPrivate);
    c.Field("maxParameterText", &AnalyticsConfig::maxParameterText, mrt::kFieldPrivate);
}

bool AnalyticsConfig::ListsPlatform(const std::string& name) const
{
    if (platforms == nullptr)
        return false;
    // The comparison is exact and case-sensitive, and null entries are passed over.
    for (int64_t i = 0; i < platforms->Length(); ++i)
        if (platforms->Items()[i] != nullptr && ScriptingStringToCpp(platforms->Items()[i]) == name)
            return true;
    return false;
}

std::string AnalyticsConfig::EventsURL() const
{
    return eventsURL != nullptr ? ScriptingStringToCpp(eventsURL) : std::string();
}

std::vector<int32_t> AnalyticsConfig::RetryDelays() const
{
    // Hands out a copy, so the caller's vector stays as it is when ApplyObject later installs
    // another array.
    if (retryDelays == nullptr)
        return {};
    return std::vector<int32_t>(retryDelays->Items(), retryDelays->Items() + retryDelays->Length());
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
    // A root object without a "config" object counts as success with nothing changed; only a root
    // that is not an object fails.
    mrt::Object* config = JsonMember(root, "config");
    if (!IsObject(config))
        return true;
    enabled = JsonBool(JsonMember(config, "enabled"), enabled);
    mrt::Object* url = JsonMember(config, "events_url");
    if (url != nullptr && url->klass == mrt::GetClass<mrt::String>())
        eventsURL = static_cast<mrt::String*>(url);
    mrt::Object* platformList = JsonMember(config, "platforms");
    if (IsList(platformList))
    {
        auto* list = static_cast<mrt::corlib::List<mrt::Object*>*>(platformList);
        // Names are gathered first because the array needs its final length when it is made. Items
        // that are null, not text or empty are left out: ["8", 3, ""] keeps just "8".
        std::vector<mrt::String*> names;
        for (int32_t i = 0; i < list->size; ++i)
        {
            mrt::Object* item = list->items->Items()[i];
            if (item != nullptr && item->klass == mrt::GetClass<mrt::String>() &&
                static_cast<mrt::String*>(item)->length > 0)
                names.push_back(static_cast<mrt::String*>(item));
        }
        platforms = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), int64_t(names.size()));
        std::copy(names.begin(), names.end(), platforms->Items());
    }
    // Runs after "enabled" was read and overrides it in both directions: with the list
    // ["IPhonePlayer"] the name "IPhonePlayer" gives true and "11" gives false, whatever the key
    // said. A list from an earlier call still counts when this text brings none; an empty list
    // leaves "enabled" as read.
    if (platforms != nullptr && platforms->Length() > 0)
        enabled = ListsPlatform(platformName);
    if (mrt::Object* limits = JsonMember(config, "limits"))
    {
        maxAppIdLength = JsonInt32(JsonMember(limits, "app_id_length"), maxAppIdLength);
        maxEventNameLength = JsonInt32(JsonMember(limits, "event_name_length"), maxEventNameLength);
    }
    if (mrt::Object* session = JsonMember(config, "session"))
    {
        // Zero doubles as the mark for a missing key, so an explicit timeout of 0 also keeps the
        // present value.
        const int64_t timeout = JsonInteger(JsonMember(session, "timeout_seconds"), 0);
        if (timeout != 0)
        {
            // The range is tested before multiplying, so the product cannot overflow: 2147483
            // seconds become 2147483000 ms, while 2147484 seconds are held at INT32_MAX.
            const int64_t ms = timeout > INT32_MAX / 1000 ? INT32_MAX : timeout < INT32_MIN / 1000 ? INT32_MIN : timeout * 1000;
            sessionTimeoutMilliseconds = int32_t(ms);
        }
        mrt::Object* delays = JsonMember(session, "retry_delays");
        if (IsList(delays))
        {
            auto* list = static_cast<mrt::corlib::List<mrt::Object*>*>(delays);
            // The new array replaces the old one whole and is as long as the JSON list. An item
            // that is not a number becomes a delay of 0, keeping the later ones in their places.
            retryDelays = mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), list->size);
            for (int32_t i = 0; i < list->size; ++i)
                retryDelays->Items()[i] = JsonInt32(list->items->Items()[i], 0);
        }
        if (mrt::Object* dispatch = JsonMember(session, "dispatch"))
        {
            eventsPerBlock = JsonInt32(JsonMember(dispatch, "events_per_block"), eventsPerBlock);
            // A request carries at least one event: with none, every
            // archived block would finish unsent and its events be lost.
            const int32_t perRequest = JsonInt32(JsonMember(dispatch, "events_per_request"), eventsPerRequest);
            if (perRequest >= 1)
                eventsPerRequest = perRequest;
            else
            {
                const std::string text = "Analytics configuration: events_per_request of " + std::to_string(perRequest) +
                                         " refused, keeping " + std::to_string(eventsPerRequest);
                LogOutput(text.c_str(), 0, "", 0, LogModeWarning, 0, 0);
            }
            closeTimeoutSeconds = JsonInt32(JsonMember(dispatch, "close_timeout"), closeTimeoutSeconds);
        }
    }
    // The inner lookup may answer null when "events" is absent; the outer one then answers null as
    // well and the block is skipped.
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
