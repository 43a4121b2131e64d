/*
 * Declares the script-visible analytics service types together with the natives behind them.
 * Members of the service call natives in the icall namespace that take the object as an explicit
 * argument and carry bool as int32_t. The two members that accept a header dictionary have no
 * native of their own: they flatten it and go through their Internal variant. The list macro is
 * expanded here to declare the slots and in the source to register the natives, so a new native
 * needs a list entry as well as a declaration and a definition.
 */
#pragma once
// The managed face of the analytics service handler:
// QuarnEngine.Cloud.Service.CloudService, its dispatcher configuration
// QuarnEngine.Cloud.Service.CloudServiceConfig and the event flags. One list
// gives both the full managed names the wrappers resolve and the
// registrations of the natives.
#include "platform/runtime/MrtCorlib.h"
#include "platform/runtime/MrtDictionary.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/frame/BindingFrame.h"
#include "scriptapi/net/WWW.h"
#include <cstdint>

namespace QuarnEngine
{
namespace Cloud
{
namespace Service
{
// Each flag has its own bit, so a managed caller can combine them: 1 | 2 = 3 asks for both. The
// value crosses to the native as an int32_t and is handed to the event as an unsigned number.
enum class CloudEventFlags : int32_t
{
    None = 0,
    Flush = 1,
    SaveNow = 2,
};

// How the dispatcher sends: events per request, the session header key, the
// events key, the events endpoint and the retry intervals in seconds.
struct CloudServiceConfig : mrt::Object
{
    // Four bytes wide, so four bytes of padding follow before the pointer at 24. A new field here
    // would move the offsets that the source asserts.
    int32_t m_IntSetting;                   // +16
    mrt::String* m_FirstTextSetting;        // +24
    mrt::String* m_SecondTextSetting;       // +32
    mrt::String* m_EventsEndPoint;          // +40
    // May be null, which gives the dispatcher no retry delays; otherwise its elements are copied
    // in order.
    mrt::ArrayOf<int32_t>* m_RetryIntervals; // +48

    void Constructor();
    // The setters only store the value. The native reads the fields when the dispatcher is started
    // and copies them, so a later change does not reach a configuration that was already handed
    // over.
    void set_intSetting(int32_t value) { m_IntSetting = value; }
    void set_firstTextSetting(mrt::String* value) { m_FirstTextSetting = value; }
    void set_secondTextSetting(mrt::String* value) { m_SecondTextSetting = value; }
    void set_eventsEndPoint(mrt::String* value) { m_EventsEndPoint = value; }
    void set_retryIntervals(mrt::ArrayOf<int32_t>* value) { m_RetryIntervals = value; }
};

// The wrapper of the analytics handler (an engine component).
struct CloudService : Behaviour
{
    // Null when the engine has no services manager or no analytics handler.
    static CloudService* GetAnalyticsCloudService();
    // A null project id raises a null-reference exception; false is the handler's own answer.
    bool Initialize(mrt::String* projectId);
    // Null session information raises; the two numbers go to the event manager as given.
    bool StartEventHandler(mrt::String* sessionInfo, int32_t eventsPerBlock, int32_t closeTimeoutSeconds);
    bool PauseEventHandler(bool flush);
    bool StopEventHandler();
    // The headers flattened to (name, value) pairs; null gives none.
    bool StartEventDispatcher(CloudServiceConfig* serviceConfig, HeaderDictionary* headers);
    // Takes the headers already flattened, with each name followed by its value: {"A": "1"}
    // arrives as {"A", "1"}.
    bool InternalStartEventDispatcher(CloudServiceConfig* serviceConfig, mrt::ArrayOf<mrt::String*>* headers);
    bool StopEventDispatcher();
    // Null event data raises. The result tells whether the event manager took the event.
    bool QueueEvent(mrt::String* eventData, CloudEventFlags flags);
    // A null method name becomes the empty text.
    bool SaveFileFromServer(mrt::String* fileName, mrt::String* url, HeaderDictionary* headers, mrt::Object* userData,
                            mrt::String* methodName);
    // Raises on a null file name or address, but accepts null headers and a null method name.
    bool InternalSaveFileFromServer(mrt::String* fileName, mrt::String* url, mrt::ArrayOf<mrt::String*>* headers,
                                    mrt::Object* userData, mrt::String* methodName);
    bool SaveFile(mrt::String* fileName, mrt::String* data);
    // Null when the handler cannot restore the file; a null name raises.
    mrt::String* RestoreFile(mrt::String* fileName);
};
} // namespace Service
} // namespace Cloud
} // namespace QuarnEngine

// Pairs each native with the full name of its managed method, parameter types included. Adjacent
// literals are joined without a space, so a name split over two lines must break exactly where its
// text continues, as "Service." and "CloudServiceConfig" do. A change to a member's parameters has
// to be made in its string too.
#define QUARN_CLOUD_SERVICE_INTERNAL_CALLS(X)                                                                          \
    X(CloudService_GetAnalyticsCloudService, "QuarnEngine.Cloud.Service.CloudService::GetAnalyticsCloudService()")     \
    X(CloudService_Initialize, "QuarnEngine.Cloud.Service.CloudService::Initialize(System.String)")                    \
    X(CloudService_StartEventHandler,                                                                                  \
      "QuarnEngine.Cloud.Service.CloudService::StartEventHandler(System.String,System.Int32,System.Int32)")            \
    X(CloudService_PauseEventHandler, "QuarnEngine.Cloud.Service.CloudService::PauseEventHandler(System.Boolean)")     \
    X(CloudService_StopEventHandler, "QuarnEngine.Cloud.Service.CloudService::StopEventHandler()")                     \
    X(CloudService_InternalStartEventDispatcher,                                                                       \
      "QuarnEngine.Cloud.Service.CloudService::InternalStartEventDispatcher(QuarnEngine.Cloud.Service."               \
      "CloudServiceConfig,System.String[])")                                                                           \
    X(CloudService_StopEventDispatcher, "QuarnEngine.Cloud.Service.CloudService::StopEventDispatcher()")               \
    X(CloudService_QueueEvent,                                                                                         \
      "QuarnEngine.Cloud.Service.CloudService::QueueEvent(System.String,QuarnEngine.Cloud.Service.CloudEventFlags)")   \
    X(CloudService_InternalSaveFileFromServer,                                                                         \
      "QuarnEngine.Cloud.Service.CloudService::InternalSaveFileFromServer(System.String,System.String,System.String[]," \
      "System.Object,System.String)")                                                                                  \
    X(CloudService_SaveFile, "QuarnEngine.Cloud.Service.CloudService::SaveFile(System.String,System.String)")          \
    X(CloudService_RestoreFile, "QuarnEngine.Cloud.Service.CloudService::RestoreFile(System.String)")

namespace icall
{
namespace QCS = QuarnEngine::Cloud::Service;
// The one native without an object argument, as its managed member is static.
QCS::CloudService* CloudService_GetAnalyticsCloudService();
int32_t CloudService_Initialize(QCS::CloudService* self, mrt::String* projectId);
int32_t CloudService_StartEventHandler(QCS::CloudService* self, mrt::String* sessionInfo, int32_t eventsPerBlock,
                                       int32_t closeTimeout);
// Zero means do not flush; other values mean flush.
int32_t CloudService_PauseEventHandler(QCS::CloudService* self, int32_t flush);
int32_t CloudService_StopEventHandler(QCS::CloudService* self);
int32_t CloudService_InternalStartEventDispatcher(QCS::CloudService* self, QCS::CloudServiceConfig* config,
                                                  mrt::ArrayOf<mrt::String*>* headers);
int32_t CloudService_StopEventDispatcher(QCS::CloudService* self);
int32_t CloudService_QueueEvent(QCS::CloudService* self, mrt::String* eventData, int32_t flags);
int32_t CloudService_InternalSaveFileFromServer(QCS::CloudService* self, mrt::String* fileName, mrt::String* url,
                                                mrt::ArrayOf<mrt::String*>* headers, mrt::Object* userData,
                                                mrt::String* methodName);
int32_t CloudService_SaveFile(QCS::CloudService* self, mrt::String* fileName, mrt::String* data);
mrt::String* CloudService_RestoreFile(QCS::CloudService* self, mrt::String* fileName);
} // namespace icall

// Declares one slot for each entry of the list; the members in the source call through these.
QUARN_CLOUD_SERVICE_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

void RegisterCloudServiceInternalCalls();
