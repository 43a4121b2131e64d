#pragma once
#include "net/cloud/CloudJobScheduler.h"
#include "net/cloud/DataDispatcher.h"
#include "net/cloud/RestService.h"
#include "net/cloud/SessionEventManager.h"
#include "net/cloud/WebRequestJob.h"
#include "scene/Behaviour.h"
#include "scripting/ScriptingTypes.h"
#include <list>
#include <string>
#include <vector>

// The native side of one cloud service (only analytics, type 1): its folder
// under the documents folder, its job scheduler, event producer, dispatcher,
// web request executor and the service-file downloads not yet delivered.
// Never updated through the behaviour managers: the cloud web services
// manager drives it. Everything but OnWebRequestJobDone runs on the main
// thread.
class CloudServiceHandlerBehaviour : public Behaviour, public QuarnEngine::CloudWebService::IWebRequestJobListener
{
    QUARN_DECLARE_OBJECT(CloudServiceHandlerBehaviour, Behaviour)
public:
    typedef QuarnEngine::CloudWebService::HeaderMap HeaderMap;

    enum { kReadBufferSize = 2048 };

    CloudServiceHandlerBehaviour(MemLabelIdentifier label, ObjectCreationMode mode);

    // Shuts down, then leaves the manager's map.
    void ReleaseBeforeDelete() override;
    void JoinUpdateManagers() override {}
    void LeaveUpdateManagers() override {}

    void SetFolders(const std::string& rootFolderName, const std::string& serviceFolderName, int serviceType);

    // Builds the folders "<documents>/Quarn/<project id>/<service folder>"
    // and its "ArchivedEvents", starts the queues and the pipeline and joins
    // the manager's update list. False when initialised already, when the
    // project id is not a plain name or when there is no documents folder.
    bool Initialize(const std::string& projectId);
    // Copies the configuration and the header pairs, then starts the
    // dispatcher with both.
    bool StartEventDispatcher(const QuarnEngine::CloudWebService::DispatcherConfig& config,
                              const std::vector<std::string>& headerPairs);
    bool SaveFile(const std::string& fileName, const std::string& data);
    // The file's bytes, or false when it is missing, empty or unreadable.
    bool RestoreFile(const std::string& fileName, std::string* data);
    // Starts a download of the URL into the service file; the callback's
    // method gets (file name, entity tag, saved, status) on the main thread.
    bool SaveFileFromServer(const std::string& fileName, const std::string& url,
                            const std::vector<std::string>& headerPairs, ScriptingObjectPtr callbackObject,
                            const std::string& callbackMethod);
    // Stops everything and frees the pending downloads without calling back.
    bool Shutdown();

    // The manager's per-frame step: false (drop) when not initialised.
    bool UpdateHandler();
    void DeliverDownloads();
    void OnWebRequestJobDone(QuarnEngine::CloudWebService::WebRequestJob* job) override;

    bool WriteServiceFile(const std::string& fileName, const void* bytes, size_t length);
    bool ReadServiceFile(const std::string& fileName, std::string* text);

    // Header pairs (name, value, name, value...): an odd last element is
    // ignored, a later name replaces an earlier value.
    static HeaderMap HeadersFromPairs(const std::vector<std::string>& pairs);

    bool IsInitialized() const { return m_Initialized != 0; }
    int GetServiceType() const { return m_ServiceType; }
    const std::string& GetProjectId() const { return m_ProjectId; }
    const std::string& GetRootFolderName() const { return m_RootFolderName; }
    const std::string& GetServiceFolderPath() const { return m_ServiceFolderPath; }
    const std::string& GetArchiveFolderPath() const { return m_ArchiveFolderPath; }
    const HeaderMap& GetDispatcherHeaders() const { return m_DispatcherHeaders; }
    const QuarnEngine::CloudWebService::DispatcherConfig& GetDispatcherConfig() const { return m_DispatcherConfig; }
    size_t GetPendingDownloadCount() const { return m_PendingDownloads.size(); }
    QuarnEngine::CloudWebService::SessionEventManager& GetEventManager() { return m_EventManager; }
    QuarnEngine::CloudWebService::DataDispatcher& GetDispatcher() { return m_Dispatcher; }
    QuarnEngine::CloudWebService::WebRequestJobExecutor& GetExecutor() { return m_Executor; }
    QuarnEngine::CloudWebService::CloudJobScheduler& GetScheduler() { return m_Scheduler; }

private:
    void BuildFolders();

    int32_t m_ServiceType;
    std::string m_ProjectId;
    std::string m_RootFolderName;
    std::string m_ServiceFolderName;
    std::string m_ServiceFolderPath;
    std::string m_ArchiveFolderPath;
    QuarnEngine::CloudWebService::DispatcherConfig m_DispatcherConfig;
    QuarnEngine::CloudWebService::CloudJobScheduler m_Scheduler;
    QuarnEngine::CloudWebService::SessionEventManager m_EventManager;
    QuarnEngine::CloudWebService::DataDispatcher m_Dispatcher;
    QuarnEngine::CloudWebService::WebRequestJobExecutor m_Executor;
    HeaderMap m_DispatcherHeaders;
    QuarnEngine::CloudWebService::RestService* m_RestService;
    char* m_ReadBuffer;
    int32_t m_Initialized;
    std::list<QuarnEngine::CloudWebService::FileDownloadJob*> m_PendingDownloads;
};
