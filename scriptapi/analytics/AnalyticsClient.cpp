#include "scriptapi/analytics/AnalyticsClient.h"
#include "scriptapi/EngineImage.h"

namespace QuarnEngine
{
namespace Analytics
{
const char* AnalyticsResultName(AnalyticsResult result)
{
    switch (result)
    {
        case AnalyticsResult::Ok: return "Ok";
        case AnalyticsResult::NotInitialized: return "NotInitialized";
        case AnalyticsResult::AnalyticsDisabled: return "AnalyticsDisabled";
        case AnalyticsResult::TooManyItems: return "TooManyItems";
        case AnalyticsResult::SizeLimitReached: return "SizeLimitReached";
        case AnalyticsResult::TooManyRequests: return "TooManyRequests";
        case AnalyticsResult::InvalidData: return "InvalidData";
        case AnalyticsResult::UnsupportedPlatform: return "UnsupportedPlatform";
    }
    return "Unknown";
}

AnalyticsResult AnalyticsClient::CustomEvent(mrt::String* name, EventData* data)
{
    if (name == nullptr || data == nullptr)
        return AnalyticsResult::InvalidData;
    // No analytics service is set up: nothing is sent.
    return AnalyticsResult::NotInitialized;
}

MRT_ENUM(AnalyticsResult, kQuarnEngineImage, "QuarnEngine.Analytics", "AnalyticsResult") {}
MRT_DICTIONARY_INSTANCE(EventData)
MRT_CLASS(AnalyticsClient, mrt::Object, kQuarnEngineImage, "QuarnEngine.Analytics", "AnalyticsClient")
{
    c.Method<&AnalyticsClient::CustomEvent>("CustomEvent");
}
} // namespace Analytics
} // namespace QuarnEngine
