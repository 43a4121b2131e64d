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
struct AnalyticsConfig
{
    bool enabled = true;
    // When given and not empty, enabled becomes whether the platform's name
    // is in it.
    std::vector<std::string> platforms;
    std::string eventsURL;
    int32_t eventsPerRequest = 30;
    int32_t closeTimeoutSeconds = 300;
    int32_t eventsPerBlock = 300;
    int32_t sessionTimeoutMilliseconds = 1800000;
    std::vector<int32_t> retryDelays = {5, 15, 30, 60, 300, 900};
    int32_t maxAppIdLength = 100;
    int32_t maxEventNameLength = 100;
    int32_t customEventsPerHour = 100;
    int32_t maxParameters = 10;
    int32_t maxParameterText = 500;

    // Defaults, with the events endpoint of the service settings.
    static AnalyticsConfig Defaults();

    // Applies the configuration object under "config" of the text; missing
    // keys keep their values. False for empty text or text that is not a
    // JSON object. platformName decides enabled when a platform list is given.
    bool ApplyJson(const std::string& text, const std::string& platformName);
    // The same for a parsed object.
    bool ApplyObject(mrt::Object* root, const std::string& platformName);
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
