/*
 * Passes custom events and user identities from scripts to the current analytics session, and
 * answers NotInitialized while there is none. In that state a custom event can still be kept: once
 * recording is switched on, its name and dictionary are held through two handles in a single
 * shared record, which the getters read back. The registrations at the end tie the script-facing
 * calls to their managed names.
 */
#include "scriptapi/analytics/AnalyticsClient.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/analytics/AnalyticsSession.h"
#include "scripting/ScriptingRuntime.h"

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
    // Reached by a value outside the enumerators, such as 8 cast to the enum.
    return "Unknown";
}

namespace
{
// The last unsent event while recording: strong handles, so the collector
// keeps what a test is about to look at.
struct UnsentEvent
{
    bool recording = false;
    mrt::GCHandle name = 0;
    mrt::GCHandle data = 0;
};
// The record is created on first use and shared by all the functions below.
UnsentEvent& Unsent()
{
    static UnsentEvent s_Unsent;
    return s_Unsent;
}
// Zero marks an empty handle, so forgetting twice frees nothing twice.
void Forget(mrt::GCHandle& handle)
{
    if (handle != 0)
        mrt::GCHandleFree(handle);
    handle = 0;
}
} // namespace

AnalyticsResult AnalyticsClient::CustomEvent(mrt::String* name, EventData* data)
{
    // A null name reaches the session as an empty string, while the dictionary is passed on as
    // given, null included.
    if (AnalyticsSession* session = AnalyticsSession::Instance())
        return session->CustomEvent(name != nullptr ? ScriptingStringToCpp(name) : std::string(), data);
    // No session was started: nothing is sent.
    UnsentEvent& unsent = Unsent();
    if (unsent.recording)
    {
        // The previous event's handles go first; overwriting them would keep its objects alive
        // with no way left to free them.
        Forget(unsent.name);
        Forget(unsent.data);
        unsent.name = mrt::GCHandleNew(name, false);
        unsent.data = mrt::GCHandleNew(data, false);
    }
    return AnalyticsResult::NotInitialized;
}

AnalyticsResult AnalyticsClient::SetUserIdentity(mrt::String* identity, bool flag)
{
    AnalyticsSession* session = AnalyticsSession::Instance();
    if (session == nullptr)
        return AnalyticsResult::NotInitialized;
    return session->SetUserIdentity(identity != nullptr ? ScriptingStringToCpp(identity) : std::string(), flag);
}

void AnalyticsClient::StartOnLoad() { AnalyticsEntry(); }

void AnalyticsClient::SetRecordUnsentEvents(bool record)
{
    UnsentEvent& unsent = Unsent();
    unsent.recording = record;
    // Switching on keeps what is already held, so a repeated call with true does not lose the last
    // event.
    if (!record)
    {
        Forget(unsent.name);
        Forget(unsent.data);
    }
}

mrt::String* AnalyticsClient::LastUnsentEventName()
{
    // A zero handle means no event is held, and the answer is then null.
    const mrt::GCHandle handle = Unsent().name;
    return handle != 0 ? static_cast<mrt::String*>(mrt::GCHandleGetTarget(handle)) : nullptr;
}

EventData* AnalyticsClient::LastUnsentEventData()
{
    const mrt::GCHandle handle = Unsent().data;
    return handle != 0 ? static_cast<EventData*>(mrt::GCHandleGetTarget(handle)) : nullptr;
}

MRT_ENUM(AnalyticsResult, kQuarnEngineImage, "QuarnEngine.Analytics", "AnalyticsResult") {}
MRT_DICTIONARY_INSTANCE(EventData)
MRT_CLASS(AnalyticsClient, mrt::Object, kQuarnEngineImage, "QuarnEngine.Analytics", "AnalyticsClient")
{
    c.Method<&AnalyticsClient::CustomEvent>("CustomEvent");
    c.Method<&AnalyticsClient::SetUserIdentity>("SetUserIdentity");
    // The managed name differs from the C++ one: managed code finds StartOnLoad as AnalyticsEntry.
    c.Method<&AnalyticsClient::StartOnLoad>("AnalyticsEntry");
}
} // namespace Analytics
} // namespace QuarnEngine
