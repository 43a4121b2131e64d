/*
 * Lets scripts drive the engine's analytics service handler. A member called on the managed object
 * goes through its internal-call slot to a native, which checks the required arguments, unwraps
 * the handler and turns managed strings and arrays into C++ values. The native then calls the
 * handler itself, its event manager or its dispatcher. Success travels back as an integer that the
 * member compares with zero. The class registrations near the end make the members visible to the
 * managed runtime.
 */
#include "scriptapi/analytics/CloudService.h"
#include "net/CloudServiceHandlerBehaviour.h"
#include "net/CloudWebServicesManager.h"
#include "net/cloud/SessionEventManager.h"
#include "scripting/ScriptingExceptions.h"
#include "scripting/ScriptingObjectModel.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"
#include "scriptapi/EngineImage.h"
#include <string>
#include <vector>

namespace QE = QuarnEngine;
namespace QCS = QuarnEngine::Cloud::Service;
namespace CWS = QuarnEngine::CloudWebService;

namespace
{
// Null and the empty text give the same result, so a native that must refuse null tests the
// pointer before it converts.
std::string Text(mrt::String* text) { return text != nullptr ? ScriptingStringToCpp(text) : std::string(); }

// Copies the array element by element and keeps its order. A null element becomes an empty string
// instead of being dropped, so names and values stay on their positions: {"A", null, "B", "x"}
// gives four entries, with "B" still at index 2. A null array gives an empty list.
std::vector<std::string> Pairs(mrt::ArrayOf<mrt::String*>* headers)
{
    std::vector<std::string> pairs;
    if (headers == nullptr)
        return pairs;
    pairs.reserve(size_t(headers->Length()));
    for (int32_t i = 0; i < headers->Length(); ++i)
        pairs.push_back(Text(headers->Items()[i]));
    return pairs;
}

// Raises a managed exception when no handler can be had from the wrapper, so the natives use the
// returned reference without a check of their own.
CloudServiceHandlerBehaviour& Handler(QCS::CloudService* self)
{
    return *UnwrapSelfOrRaise<CloudServiceHandlerBehaviour>(self);
}
} // namespace

namespace icall
{
// Gives null, not an exception, when the services manager or its analytics handler does not exist;
// a script has to test the result before it calls a member.
QCS::CloudService* CloudService_GetAnalyticsCloudService()
{
    CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr();
    if (manager == nullptr)
        return nullptr;
    CloudServiceHandlerBehaviour* handler = manager->GetServiceHandler(CloudWebServicesManager::kAnalyticsServiceType);
    if (handler == nullptr)
        return nullptr;
    // A handler that already has a managed object gets that same object back, so repeated calls do
    // not make a second wrapper for one handler.
    if (ScriptingObjectPtr existing = GetObjectCachedScriptingObject(handler))
        return reinterpret_cast<QCS::CloudService*>(existing);
    // Reached only without a cached wrapper. The new object is useless until it is bound to the
    // handler, because the other natives find the handler through it.
    ScriptingObjectPtr wrapper = ScriptingObjectNew(mrt::GetClass<QCS::CloudService>());
    return reinterpret_cast<QCS::CloudService*>(BindScriptingObject(wrapper, handler));
}

int32_t CloudService_Initialize(QCS::CloudService* self, mrt::String* projectId)
{
    // Tested before the handler is unwrapped, so with both a null id and a bad object the script
    // sees this message. An empty id passes and is left to the handler to judge.
    if (projectId == nullptr)
        RaiseNullReferenceException("ProjectId is null");
    return ScriptingBool(Handler(self).Initialize(Text(projectId)));
}

int32_t CloudService_StartEventHandler(QCS::CloudService* self, mrt::String* sessionInfo, int32_t eventsPerBlock,
                                       int32_t closeTimeout)
{
    if (sessionInfo == nullptr)
        RaiseNullReferenceException("sessionInfo is null");
    return ScriptingBool(Handler(self).GetEventManager().Start(Text(sessionInfo), eventsPerBlock, closeTimeout));
}

// The managed bool arrives as an integer, and a value other than zero counts as true.
int32_t CloudService_PauseEventHandler(QCS::CloudService* self, int32_t flush)
{
    return ScriptingBool(Handler(self).GetEventManager().Pause(flush != 0));
}

int32_t CloudService_StopEventHandler(QCS::CloudService* self)
{
    return ScriptingBool(Handler(self).GetEventManager().Stop());
}

// Copies the managed settings into a plain C++ configuration before the dispatcher starts, so what
// the handler receives holds no pointers to managed strings or arrays.
int32_t CloudService_InternalStartEventDispatcher(QCS::CloudService* self, QCS::CloudServiceConfig* config,
                                                  mrt::ArrayOf<mrt::String*>* headers)
{
    if (config == nullptr)
        RaiseNullReferenceException("serviceConfig is null");
    CloudServiceHandlerBehaviour& handler = Handler(self);
    CWS::DispatcherConfig copy;
    copy.m_EventsPerRequest = uint32_t(config->m_IntSetting);
    // The managed field names say little; these assignments give them their meaning. The first
    // text is the session header key and the second is the events key, so swapping them would
    // compile and send the wrong names.
    copy.m_SessionHeaderKey = Text(config->m_FirstTextSetting);
    copy.m_EventsKey = Text(config->m_SecondTextSetting);
    copy.m_URL = Text(config->m_EventsEndPoint);
    // A null array adds no delays. Otherwise the order is kept: {5, 10, 30} gives delays of 5, 10
    // and 30.
    if (config->m_RetryIntervals != nullptr)
        for (int32_t i = 0; i < config->m_RetryIntervals->Length(); ++i)
            copy.m_RetryDelays.push_back(uint32_t(config->m_RetryIntervals->Items()[i]));
    return ScriptingBool(handler.StartEventDispatcher(copy, Pairs(headers)));
}

int32_t CloudService_StopEventDispatcher(QCS::CloudService* self)
{
    return ScriptingBool(Handler(self).GetDispatcher().Stop());
}

int32_t CloudService_QueueEvent(QCS::CloudService* self, mrt::String* eventData, int32_t flags)
{
    if (eventData == nullptr)
        RaiseNullReferenceException("eventData is null");
    // Unwrapped before the event is created: if this raises, there is no event yet whose reference
    // would have to be released.
    CloudServiceHandlerBehaviour& handler = Handler(self);
    CWS::CloudEvent* event = CWS::CloudEvent::Create(Text(eventData), uint32_t(flags));
    const bool queued = handler.GetEventManager().QueueEvent(event);
    // Drops the reference that Create handed to this function, whether or not the event was
    // queued. It must come after QueueEvent, and the event must not be touched below this line.
    event->Release();
    return ScriptingBool(queued);
}

// Only the file name and the address are required. Null headers give an empty list and a null
// method name gives the empty text, while the user data goes to the handler as the managed object
// itself.
int32_t CloudService_InternalSaveFileFromServer(QCS::CloudService* self, mrt::String* fileName, mrt::String* url,
                                                mrt::ArrayOf<mrt::String*>* headers, mrt::Object* userData,
                                                mrt::String* methodName)
{
    if (fileName == nullptr)
        RaiseNullReferenceException("fileName is null");
    if (url == nullptr)
        RaiseNullReferenceException("url is null");
    return ScriptingBool(
        Handler(self).SaveFileFromServer(Text(fileName), Text(url), Pairs(headers), userData, Text(methodName)));
}

int32_t CloudService_SaveFile(QCS::CloudService* self, mrt::String* fileName, mrt::String* data)
{
    if (fileName == nullptr)
        RaiseNullReferenceException("fileName is null");
    // Only null is refused; empty data is passed on to the handler.
    if (data == nullptr)
        RaiseNullReferenceException("data is null");
    return ScriptingBool(Handler(self).SaveFile(Text(fileName), Text(data)));
}

// Null means that the handler could not restore the file. A file that was restored but holds
// nothing gives an empty string, so a script can tell the two apart.
mrt::String* CloudService_RestoreFile(QCS::CloudService* self, mrt::String* fileName)
{
    if (fileName == nullptr)
        RaiseNullReferenceException("fileName is null");
    std::string text;
    if (!Handler(self).RestoreFile(Text(fileName), &text))
        return nullptr;
    // The length is passed along with the data, so the text does not end at a NUL inside it.
    return ScriptingStringNewLen(text.data(), text.size());
}
} // namespace icall

namespace QuarnEngine
{
namespace Cloud
{
namespace Service
{
// Sets nothing. It exists so that a ".ctor" can be registered for scripts that create a
// configuration.
void CloudServiceConfig::Constructor() {}

CloudService* CloudService::GetAnalyticsCloudService() { return QUARN_ICALL(CloudService_GetAnalyticsCloudService)(); }
bool CloudService::Initialize(mrt::String* projectId) { return QUARN_ICALL(CloudService_Initialize)(this, projectId) != 0; }
bool CloudService::StartEventHandler(mrt::String* sessionInfo, int32_t eventsPerBlock, int32_t closeTimeoutSeconds)
{
    return QUARN_ICALL(CloudService_StartEventHandler)(this, sessionInfo, eventsPerBlock, closeTimeoutSeconds) != 0;
}
bool CloudService::PauseEventHandler(bool flush) { return QUARN_ICALL(CloudService_PauseEventHandler)(this, flush) != 0; }
bool CloudService::StopEventHandler() { return QUARN_ICALL(CloudService_StopEventHandler)(this) != 0; }
// The native takes a flat string array, so the dictionary is flattened here and the private
// variant makes the call.
bool CloudService::StartEventDispatcher(CloudServiceConfig* serviceConfig, HeaderDictionary* headers)
{
    return InternalStartEventDispatcher(serviceConfig, WWW::FlattenedHeadersFrom(headers));
}
bool CloudService::InternalStartEventDispatcher(CloudServiceConfig* serviceConfig, mrt::ArrayOf<mrt::String*>* headers)
{
    return QUARN_ICALL(CloudService_InternalStartEventDispatcher)(this, serviceConfig, headers) != 0;
}
bool CloudService::StopEventDispatcher() { return QUARN_ICALL(CloudService_StopEventDispatcher)(this) != 0; }
bool CloudService::QueueEvent(mrt::String* eventData, CloudEventFlags flags)
{
    return QUARN_ICALL(CloudService_QueueEvent)(this, eventData, int32_t(flags)) != 0;
}
bool CloudService::SaveFileFromServer(mrt::String* fileName, mrt::String* url, HeaderDictionary* headers,
                                      mrt::Object* userData, mrt::String* methodName)
{
    // From here on the method name is a string object, so the internal member does not see null
    // when it is reached this way.
    if (methodName == nullptr)
        methodName = mrt::StringNewLen("", 0);
    return InternalSaveFileFromServer(fileName, url, WWW::FlattenedHeadersFrom(headers), userData, methodName);
}
bool CloudService::InternalSaveFileFromServer(mrt::String* fileName, mrt::String* url,
                                              mrt::ArrayOf<mrt::String*>* headers, mrt::Object* userData,
                                              mrt::String* methodName)
{
    return QUARN_ICALL(CloudService_InternalSaveFileFromServer)(this, fileName, url, headers, userData, methodName) != 0;
}
bool CloudService::SaveFile(mrt::String* fileName, mrt::String* data)
{
    return QUARN_ICALL(CloudService_SaveFile)(this, fileName, data) != 0;
}
mrt::String* CloudService::RestoreFile(mrt::String* fileName) { return QUARN_ICALL(CloudService_RestoreFile)(this, fileName); }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Pins the layout the header notes beside the fields. The integer ends at 20 and the first pointer
// is aligned to 24; the second text is not tested by itself, but with eight-byte pointers it can
// only sit at 32, between 24 and 40.
static_assert(offsetof(CloudServiceConfig, m_IntSetting) == 16 && offsetof(CloudServiceConfig, m_FirstTextSetting) == 24 &&
              offsetof(CloudServiceConfig, m_EventsEndPoint) == 40 && offsetof(CloudServiceConfig, m_RetryIntervals) == 48);
#pragma GCC diagnostic pop

MRT_ENUM(CloudEventFlags, kQuarnEngineImage, "QuarnEngine.Cloud.Service", "CloudEventFlags") {}
// The fields are registered as private, so scripts fill them through the setters. The strings are
// the managed names and must stay as they are even if a C++ member is renamed.
MRT_CLASS(CloudServiceConfig, mrt::Object, kQuarnEngineImage, "QuarnEngine.Cloud.Service", "CloudServiceConfig")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Field("m_IntSetting", &CloudServiceConfig::m_IntSetting, mrt::kFieldPrivate);
    c.Field("m_FirstTextSetting", &CloudServiceConfig::m_FirstTextSetting, mrt::kFieldPrivate);
    c.Field("m_SecondTextSetting", &CloudServiceConfig::m_SecondTextSetting, mrt::kFieldPrivate);
    c.Field("m_EventsEndPoint", &CloudServiceConfig::m_EventsEndPoint, mrt::kFieldPrivate);
    c.Field("m_RetryIntervals", &CloudServiceConfig::m_RetryIntervals, mrt::kFieldPrivate);
    c.Method<&CloudServiceConfig::Constructor>(".ctor", kManagedSpecial);
    c.Method<&CloudServiceConfig::set_intSetting>("set_intSetting", kManagedSpecial);
    c.Method<&CloudServiceConfig::set_firstTextSetting>("set_firstTextSetting", kManagedSpecial);
    c.Method<&CloudServiceConfig::set_secondTextSetting>("set_secondTextSetting", kManagedSpecial);
    c.Method<&CloudServiceConfig::set_eventsEndPoint>("set_eventsEndPoint", kManagedSpecial);
    c.Method<&CloudServiceConfig::set_retryIntervals>("set_retryIntervals", kManagedSpecial);
}
// The two Internal members take flattened headers and are private to scripts; the public ones
// beside them take the dictionary.
MRT_CLASS(CloudService, Behaviour, kQuarnEngineImage, "QuarnEngine.Cloud.Service", "CloudService")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&CloudService::GetAnalyticsCloudService>("GetAnalyticsCloudService");
    c.Method<&CloudService::Initialize>("Initialize");
    c.Method<&CloudService::StartEventHandler>("StartEventHandler");
    c.Method<&CloudService::PauseEventHandler>("PauseEventHandler");
    c.Method<&CloudService::StopEventHandler>("StopEventHandler");
    c.Method<&CloudService::StartEventDispatcher>("StartEventDispatcher");
    c.Method<&CloudService::InternalStartEventDispatcher>("InternalStartEventDispatcher", kManagedPrivate);
    c.Method<&CloudService::StopEventDispatcher>("StopEventDispatcher");
    c.Method<&CloudService::QueueEvent>("QueueEvent");
    c.Method<&CloudService::SaveFileFromServer>("SaveFileFromServer");
    c.Method<&CloudService::InternalSaveFileFromServer>("InternalSaveFileFromServer", kManagedPrivate);
    c.Method<&CloudService::SaveFile>("SaveFile");
    c.Method<&CloudService::RestoreFile>("RestoreFile");
}
} // namespace Service
} // namespace Cloud
} // namespace QuarnEngine

// Expands the header's list once more, this time to register each native under its full managed
// name.
void RegisterCloudServiceInternalCalls() { QUARN_CLOUD_SERVICE_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
