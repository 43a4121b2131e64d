/*
 * Runs one cloud service on the device: it builds the service's folders, wires the event manager
 * to the dispatcher and the dispatcher to the web request executor, and reads, writes and
 * downloads the service's files. SetFolders has to precede Initialize, which builds paths from
 * those names. A download starts on the main thread, is written to disk in OnWebRequestJobDone off
 * that thread, and is reported to the script by DeliverDownloads on a later UpdateHandler. The
 * job's m_Done flag is the hand-over between the two threads. Shutdown undoes Initialize and drops
 * the downloads still waiting.
 */
#include "net/CloudServiceHandlerBehaviour.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/PathNameUtility.h"
#include "files/ApplicationFolders.h"
#include "files/File.h"
#include "files/FileEntry.h"
#include "files/FileSystem.h"
#include "net/CloudWebServicesManager.h"
#include "platform/ios/FileManager.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingRuntime.h"
#include <cstdio>

namespace CWS = QuarnEngine::CloudWebService;

namespace
{
// Service files are kept out of backups.
const uint32_t kServiceFileFlags = 10;
const char* const kArchiveFolderName = "ArchivedEvents";

// Releases the script handle along with the job; 0 means that no callback object was given. The
// job must be out of the executor's hands by now.
void FreeDownload(CWS::FileDownloadJob* job)
{
    if (job->m_CallbackObject != 0)
        ScriptingGCHandleFree(job->m_CallbackObject);
    QuarnDelete(job, kMemCloudService);
}
} // namespace

CloudServiceHandlerBehaviour::CloudServiceHandlerBehaviour(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_ServiceType(0), m_RestService(nullptr), m_ReadBuffer(nullptr), m_Initialized(0)
{
}

void CloudServiceHandlerBehaviour::ReleaseBeforeDelete()
{
    // Shutdown goes first because the request threads call back into this object, so they have to
    // be finished before the base class takes it apart. After an explicit Shutdown the call does
    // nothing.
    Shutdown();
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->ForgetServiceHandler(m_ServiceType, this);
    Behaviour::ReleaseBeforeDelete();
}

void CloudServiceHandlerBehaviour::SetFolders(const std::string& rootFolderName, const std::string& serviceFolderName,
                                              int serviceType)
{
    m_RootFolderName = rootFolderName;
    m_ServiceFolderName = serviceFolderName;
    m_ServiceType = serviceType;
}

// With project id "abc" and service folder "svc" the service path is "<documents>/Quarn/abc/svc".
// m_RootFolderName plays no part in it.
void CloudServiceHandlerBehaviour::BuildFolders()
{
    const std::string base = GetPersistentDataPath();
    char path[4096];
    std::snprintf(path, sizeof(path), "%s%c%s%c%s%c%s", base.c_str(), '/', "Quarn", '/', m_ProjectId.c_str(), '/',
                  m_ServiceFolderName.c_str());
    m_ServiceFolderPath = path;
    m_ArchiveFolderPath = AppendPathName(m_ServiceFolderPath, kArchiveFolderName);
    // The archive folder lies inside the service folder, so creating it recursively creates both.
    CreateDirectoryRecursive(m_ArchiveFolderPath);
}

bool CloudServiceHandlerBehaviour::Initialize(const std::string& projectId)
{
    if (m_Initialized != 0)
        return false;
    // The project id names a folder: it must stay one level below "Quarn".
    if (!ios::IsPlainFileName(projectId))
        return false;
    // Without a documents folder the folders would be built at the root of
    // the file system.
    if (GetPersistentDataPath().empty())
        return false;
    m_ProjectId = projectId;
    BuildFolders();
    // The scheduler, read buffer and REST service come first, since the executor, event manager
    // and dispatcher are handed pointers to them. Shutdown frees the buffer and the service only
    // after those users have stopped.
    m_Scheduler.Start();
    m_ReadBuffer = static_cast<char*>(QUARN_MALLOC(kMemCloudService, kReadBufferSize));
    m_RestService = QuarnNew<CWS::RestService>(kMemCloudService);
    m_Executor.Initialize(m_RestService, &m_Scheduler);
    m_EventManager.Initialize(m_ArchiveFolderPath, &m_Scheduler);
    m_Dispatcher.Initialize(m_ArchiveFolderPath, &m_Executor, m_ReadBuffer, kReadBufferSize, &m_Scheduler);
    // From here on the dispatcher hears from the event manager, so it is connected only once it
    // has been initialised itself.
    m_EventManager.SetListener(&m_Dispatcher);
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->AddHandler(this);
    m_Initialized = 1;
    return true;
}

CloudServiceHandlerBehaviour::HeaderMap CloudServiceHandlerBehaviour::HeadersFromPairs(
    const std::vector<std::string>& pairs)
{
    HeaderMap headers;
    // Comparing i + 1 with the size also covers an empty list, where size() - 1 would wrap around.
    // The pairs A, 1, A, 2, B give just A = 2.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        headers[pairs[i]] = pairs[i + 1];
    return headers;
}

bool CloudServiceHandlerBehaviour::StartEventDispatcher(const CWS::DispatcherConfig& config,
                                                        const std::vector<std::string>& headerPairs)
{
    m_DispatcherConfig.m_EventsPerRequest = config.m_EventsPerRequest;
    m_DispatcherConfig.m_SessionHeaderKey = config.m_SessionHeaderKey;
    m_DispatcherConfig.m_EventsKey = config.m_EventsKey;
    m_DispatcherConfig.m_URL = config.m_URL;
    m_DispatcherConfig.m_RetryDelays.clear();
    m_DispatcherConfig.m_RetryDelays.insert(m_DispatcherConfig.m_RetryDelays.end(), config.m_RetryDelays.begin(),
                                            config.m_RetryDelays.end());
    m_DispatcherHeaders = HeadersFromPairs(headerPairs);
    // The dispatcher is given the member copies and not the caller's arguments, so what it
    // receives lives as long as the handler.
    return m_Dispatcher.Start(m_DispatcherConfig, m_DispatcherHeaders);
}

bool CloudServiceHandlerBehaviour::SaveFile(const std::string& fileName, const std::string& data)
{
    return WriteServiceFile(fileName, data.data(), data.size());
}

bool CloudServiceHandlerBehaviour::RestoreFile(const std::string& fileName, std::string* data)
{
    return ReadServiceFile(fileName, data);
}

bool CloudServiceHandlerBehaviour::SaveFileFromServer(const std::string& fileName, const std::string& url,
                                                      const std::vector<std::string>& headerPairs,
                                                      ScriptingObjectPtr callbackObject,
                                                      const std::string& callbackMethod)
{
    if (m_Initialized == 0 || !ios::IsPlainFileName(fileName))
        return false;
    CWS::FileDownloadJob* job = QuarnNew<CWS::FileDownloadJob>(kMemCloudService);
    job->m_Listener = this;
    job->m_URL = url;
    job->m_RequestHeaders = HeadersFromPairs(headerPairs);
    job->m_FileName = fileName;
    // The handle lets the job refer to the script object across frames; FreeDownload releases it
    // on every path.
    job->m_CallbackObject = callbackObject != nullptr ? ScriptingGCHandleNew(callbackObject) : 0;
    job->m_CallbackMethod = callbackMethod;
    // A refused job is freed here and only false reports it: the callback is not called.
    if (!m_Executor.Submit(job))
    {
        FreeDownload(job);
        return false;
    }
    // The job may finish before it is listed. That does no harm, as the list is used on the main
    // thread alone and m_Done stays set until DeliverDownloads looks at it.
    m_PendingDownloads.push_back(job);
    return true;
}

// Runs off the main thread, so it calls no script: it stores the result in the job and leaves the
// callback to DeliverDownloads.
void CloudServiceHandlerBehaviour::OnWebRequestJobDone(CWS::WebRequestJob* webJob)
{
    CWS::FileDownloadJob* job = static_cast<CWS::FileDownloadJob*>(webJob);
    bool saved = false;
    // Only a success response becomes the service file: an error page must
    // never replace what is stored.
    if (job->m_Failed == 0 && job->m_Status >= 200 && job->m_Status < 300)
    {
        std::string requestTag;
        const bool hasEntityTag = CWS::FindHeader(job->m_ResponseHeaders, "ETag", &job->m_EntityTag);
        const bool hasRequestTag = CWS::FindHeader(job->m_RequestHeaders, "If-None-Match", &requestTag);
        // A success response whose ETag equals the If-None-Match value that was sent means the
        // content is already known. The file is left alone and the callback gets saved = false
        // with, for instance, status 200.
        if (!(hasEntityTag && hasRequestTag && requestTag == job->m_EntityTag))
            saved = WriteServiceFile(job->m_FileName, job->m_ResponseBody.data(), job->m_ResponseBody.size());
    }
    else if (job->m_Failed == 0)
        CWS::FindHeader(job->m_ResponseHeaders, "ETag", &job->m_EntityTag);
    job->m_Saved = saved ? 1 : 0;
    int32_t expected = job->m_Done.load();
    // Stores 1 whatever the old value was; the loop is there because the weak exchange may fail
    // without cause. It has to be the last access to the job, since the main thread may free it as
    // soon as it sees the flag.
    while (!job->m_Done.compare_exchange_weak(expected, 1))
    {
    }
}

void CloudServiceHandlerBehaviour::DeliverDownloads()
{
    for (auto it = m_PendingDownloads.begin(); it != m_PendingDownloads.end();)
    {
        CWS::FileDownloadJob* job = *it;
        // Reading and clearing the flag in one step claims a finished job. Unfinished ones stay
        // listed for a later frame.
        if (job->m_Done.exchange(0) == 0)
        {
            ++it;
            continue;
        }
        // The job leaves the list before the script runs. A callback that starts another download
        // only appends to the list, which leaves this iterator valid.
        it = m_PendingDownloads.erase(it);
        ScriptingObjectPtr target = job->m_CallbackObject != 0 ? ScriptingGCHandleGetTarget(job->m_CallbackObject) : nullptr;
        if (target != nullptr && !job->m_CallbackMethod.empty())
        {
            ScriptingInvocation invocation(target, job->m_CallbackMethod.c_str());
            invocation.object = target;
            invocation.arguments.AddEngineString(job->m_FileName);
            invocation.arguments.AddEngineString(job->m_EntityTag);
            invocation.arguments.AddBoolean(job->m_Saved != 0);
            invocation.arguments.AddInt(job->m_Status);
            // When the object has no such method the result is dropped, and the job is freed all
            // the same.
            if (invocation.method)
                invocation.Invoke();
        }
        FreeDownload(job);
    }
}

bool CloudServiceHandlerBehaviour::UpdateHandler()
{
    // False tells the manager to drop this handler from its update list.
    if (m_Initialized == 0)
        return false;
    DeliverDownloads();
    m_EventManager.CheckTimer();
    return true;
}

bool CloudServiceHandlerBehaviour::WriteServiceFile(const std::string& fileName, const void* bytes, size_t length)
{
    if (m_Initialized == 0 || !ios::IsPlainFileName(fileName))
        return false;
    const std::string path = AppendPathName(m_ServiceFolderPath, fileName);
    // A directory with the file's name is refused and not replaced.
    FileEntry entry(path);
    if (entry.Exists() && entry.IsDirectory())
        return false;
    // The new copy is written whole beside the file, kept out of backups and
    // renamed over it: the previous copy stays readable until then, and a
    // kill at any moment leaves the one or the other (never an empty file,
    // which would reset the analytics user).
    ios::AtomicWriteOptions options;
    options.beforeRename = [](const std::string& temporary, std::string*)
    {
        // The result of setting the flags is not looked at, so a failure to mark the file does not
        // stop the save.
        FileEntry(temporary).SetFileFlags(kServiceFileFlags, kServiceFileFlags);
        return true;
    };
    return ios::WriteFileAtomically(path, bytes, length, options, nullptr);
}

bool CloudServiceHandlerBehaviour::ReadServiceFile(const std::string& fileName, std::string* text)
{
    if (m_Initialized == 0 || !ios::IsPlainFileName(fileName))
        return false;
    const std::string path = AppendPathName(m_ServiceFolderPath, fileName);
    File file;
    if (!file.Open(path.c_str(), kFileRead, 0))
        return false;
    const uint64_t length = FileLengthAtPath(path);
    bool read = false;
    // An empty file answers false and leaves the text untouched. After a short read the answer is
    // also false, but the text has already been resized, so callers should use it only on true.
    if (length != 0)
    {
        text->resize(size_t(length));
        read = file.Read(text->data(), length) == length;
    }
    file.Close();
    return read;
}

bool CloudServiceHandlerBehaviour::Shutdown()
{
    if (m_Initialized == 0)
        return false;
    // Cleared at the start, so a second Shutdown returns at once and WriteServiceFile and
    // ReadServiceFile refuse further work.
    m_Initialized = 0;
    if (CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr())
        manager->RemoveHandler(this);
    // A running request ends at its next check; the queues' threads are
    // joined before the producer and dispatcher are emptied and before
    // anything the jobs use is freed.
    m_Executor.Shutdown();
    m_Scheduler.Stop();
    m_EventManager.Shutdown();
    m_Dispatcher.Shutdown();
    QuarnDelete(m_RestService, kMemCloudService);
    m_RestService = nullptr;
    QUARN_FREE(kMemCloudService, m_ReadBuffer);
    m_ReadBuffer = nullptr;
    // These jobs can be freed only now: until the executor has shut down, a request thread may
    // still be writing to one of them.
    for (CWS::FileDownloadJob* job : m_PendingDownloads)
        FreeDownload(job);
    m_PendingDownloads.clear();
    return true;
}
