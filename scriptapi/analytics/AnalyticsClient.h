#pragma once
// The engine's analytics client as scripts see it: custom events with a name
// and a dictionary of values. Until the client's session exists (it starts
// after start-up when analytics submission is on and the service settings
// name an events endpoint) every event answers NotInitialized and nothing is
// sent; afterwards the session checks and queues it.
#include "platform/runtime/MrtDictionary.h"
#include "scriptapi/app/Application.h"
#include <cstdint>

namespace QuarnEngine
{
namespace Analytics
{
enum class AnalyticsResult : int32_t
{
    Ok = 0,
    NotInitialized = 1,
    AnalyticsDisabled = 2,
    TooManyItems = 3,
    SizeLimitReached = 4,
    TooManyRequests = 5,
    InvalidData = 6,
    UnsupportedPlatform = 7,
};

// The result code's name, as logs print it.
const char* AnalyticsResultName(AnalyticsResult result);

using EventData = mrt::corlib::Dictionary<mrt::String*, mrt::Object*>;

struct AnalyticsClient : mrt::Object
{
    static AnalyticsResult CustomEvent(mrt::String* name, EventData* data);
    // The user identity operation: NotInitialized while no session exists,
    // else AnalyticsSession::SetUserIdentity.
    static AnalyticsResult SetUserIdentity(mrt::String* identity, bool flag);
    // The run-on-load method that starts the client (see AnalyticsEntry).
    static void StartOnLoad();

    // Test seam: while recording is on, the client keeps the last custom
    // event it was given while no session existed (name and dictionary, as given),
    // so tests can see what a caller passed. Turning it off forgets it.
    static void SetRecordUnsentEvents(bool record);
    static mrt::String* LastUnsentEventName();
    static EventData* LastUnsentEventData();
};
} // namespace Analytics
} // namespace QuarnEngine
