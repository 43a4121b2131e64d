#pragma once
// The analytics client's limits and timing, each replaceable by the remote
// configuration the client downloads from the analytics service.
#include "platform/runtime/Mrt.h"
#include <cstdint>
#include <string>
#include <vector>

namespace QuarnEngine
{
namespace Analytics
{
// A runtime object: New gives the defaults below.
struct AnalyticsConfig : mrt::Object
{
    bool enabled;                          // +16 true
    // When given and not empty, enabled becomes whether the platform's name
    // is in it.
    mrt::ArrayOf<mrt::String*>* platforms; // +24 none
    mrt::String* eventsURL;                // +32 the service settings' events endpoint
    int32_t eventsPerRequest;              // +40 30
    int32_t closeTimeoutSeconds;           // +44 300
    int32_t eventsPerBlock;                // +48 300
    int32_t sessionTimeoutMilliseconds;    // +52 1800000
    mrt::ArrayOf<int32_t>* retryDelays;    // +56 5, 15, 30, 60, 300, 900
    int32_t maxAppIdLength;                // +64 100
    int32_t maxEventNameLength;            // +68 100
    int32_t customEventsPerHour;           // +72 100
    int32_t maxParameters;                 // +76 10
    int32_t maxParameterText;              // +80 500

    // The defaults, with the events endpoint of the service settings.
    static AnalyticsConfig* New();

    // Applies the configuration object under "config" of the text; missing
    // keys keep their values. False for empty text or text that is not a
    // JSON object. platformName decides enabled when a platform list is given.
    bool ApplyJson(const std::string& text, const std::string& platformName);
    // The same for a parsed object.
    bool ApplyObject(mrt::Object* root, const std::string& platformName);
    // Whether the platform list holds the name.
    bool ListsPlatform(const std::string& name) const;
    std::string EventsURL() const;
    std::vector<int32_t> RetryDelays() const;
};

// Reading values of parsed JSON (SimpleJson's kinds): a missing key or a
// value of another kind answers the default.
mrt::Object* JsonMember(mrt::Object* object, const char* key);
bool JsonBool(mrt::Object* value, bool fallback);
// Whole numbers, or other numbers converted (saturating, NaN keeps the default).
int64_t JsonInteger(mrt::Object* value, int64_t fallback);
int32_t JsonInt32(mrt::Object* value, int32_t fallback);
std::string JsonText(mrt::Object* value, const std::string& fallback);
} // namespace Analytics
} // namespace QuarnEngine
