#pragma once
// The cloud document store plugin: a folder of documents that the platform
// keeps in the user's cloud storage. It answers whether the store is usable,
// whether a file is in the cloud and downloaded (asking starts the download
// of one that is not), adds files from the application's documents folder and
// evicts them, and tells its listeners when the documents were updated or the
// store became unavailable.
//
// Here the service is a root folder on disk that the devices sharing it see
// alike; each device keeps its documents container (the document folder)
// under its own data home. A step, pumped once per frame by the store's
// binding, uploads the container's changed files and deletions to the root,
// finishes the downloads asked for before it, and lists root documents newer
// than the container's copy as not downloaded; each step that changes
// something tells the listeners. Nothing is answered inside the call that
// caused it. Without a root, tests drive the remote side by hand (documents
// appearing, downloads finishing, events). Main thread only; events are
// delivered on it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace plugins
{
struct CloudDocument
{
    std::string name;
    bool downloaded = false;
    int64_t changeTime = 0; // seconds since 1970 of the last content change
};

class CloudStorage
{
public:
    using DocumentsUpdated = std::function<void(const std::vector<CloudDocument>&)>;
    using StoreUnavailable = std::function<void()>;
    using LogSink = std::function<void(const std::string&)>;

    // The plugin of the running device. Simulated devices in one process
    // each have their own: SetCurrent chooses whose plugin Get answers
    // (null: the process's own).
    static CloudStorage& Get();
    static void SetCurrent(CloudStorage* storage);

    CloudStorage() = default;
    CloudStorage(const CloudStorage&) = delete;
    CloudStorage& operator=(const CloudStorage&) = delete;

    // Set-up for a remote side driven by hand: the document folder, the
    // documents folder files are added from, and whether the store is usable.
    void Configure(const std::string& documentFolder, const std::string& localFolder, bool available);
    // Set-up by the host: the service's root folder (empty: the store is
    // unavailable and nothing is set up), this device's container and the
    // documents folder files are added from. Copies of earlier runs that a
    // kill cut short are removed from the container and the root.
    void ConfigureService(const std::string& root, const std::string& container, const std::string& localFolder);
    void Reset();

    const std::string& DocumentFolder() const { return m_DocumentFolder; }
    const std::string& LocalFolder() const { return m_LocalFolder; }
    bool IsAvailable() const { return m_Available; }
    bool IsInCloud(const std::string& name) const;
    // Whether the file is downloaded; asking for one that is not starts its
    // download (recorded; with a service it completes at a later step).
    bool IsDownloaded(const std::string& name);
    // Moves the file of that name from the documents folder into the cloud.
    bool AddFile(const std::string& name);
    bool Evict(const std::string& name);

    // Listeners; the returned id unsubscribes.
    int Subscribe(DocumentsUpdated onUpdated, StoreUnavailable onUnavailable);
    void Unsubscribe(int id);
    // Where the plugin's own messages go (unsafe names, failed copies);
    // standard error unless set.
    void SetLogSink(LogSink sink) { m_Log = std::move(sink); }

    // One step of the service (nothing without a root).
    void Step();

    // Test control of the service: hold every step back (nothing moves and
    // nothing is told until released), fail every copy between the root and
    // the container, and switch the service's availability (told at the next
    // step: the store-unavailable event, or an update when it is back).
    void HoldUpdates(bool hold) { m_Held = hold; }
    void FailTransfers(bool fail) { m_FailTransfers = fail; }
    void SetServiceAvailable(bool available);

    // The remote side, driven by hand: a document that another device put
    // into the cloud (not downloaded until FinishDownload), the end of a
    // download, and the events, delivered at once.
    void SetRemoteDocument(const std::string& name, bool downloaded);
    void FinishDownload(const std::string& name);
    const std::vector<std::string>& RequestedDownloads() const { return m_Requested; }
    void PostDocumentsUpdated(const std::vector<CloudDocument>& documents);
    void PostStoreUnavailable();

private:
    using Time = std::filesystem::file_time_type;
    struct Entry
    {
        std::string name;
        bool downloaded;
        Time listed{}; // the root copy's time when last listed as not downloaded
    };
    // A file's time and size.
    struct FileState
    {
        Time time{};
        uintmax_t size = 0;
        bool operator==(const FileState& other) const { return time == other.time && size == other.size; }
    };
    // What the container and the root agreed on at the last transfer.
    struct Synced
    {
        FileState local;
        Time rootTime{};
    };
    Entry* Find(const std::string& name);
    const Entry* Find(const std::string& name) const;
    Entry& Track(const std::string& name, bool downloaded);
    void Forget(const std::string& name);
    void Log(const std::string& message);
    // Logs the message the first time this key comes.
    void LogOnce(const std::string& key, const std::string& message);
    // The document names of a folder: plain names of regular files; other
    // names are logged once and skipped, the plugin's temporary files are
    // left out.
    std::vector<std::string> ListNames(const std::string& folder, const char* side);
    // Copies the file through a synced temporary beside the target, keeping
    // its modification time.
    bool CopyDocument(const std::string& from, const std::string& to, Time time, std::string* error);
    void RemoveStrayCopies(const std::string& folder);
    void Post(std::vector<CloudDocument> documents);

    std::string m_DocumentFolder;
    std::string m_LocalFolder;
    std::string m_Root;
    bool m_Available = false;
    bool m_Held = false;
    bool m_FailTransfers = false;
    // The availability a test asked for, applied at the next step.
    int m_AvailabilityChange = -1;
    std::vector<Entry> m_Entries;
    std::vector<std::string> m_Requested;
    std::map<std::string, Synced> m_Synced;
    std::set<std::string> m_Logged;
    struct Listener
    {
        int id;
        DocumentsUpdated onUpdated;
        StoreUnavailable onUnavailable;
    };
    std::vector<Listener> m_Listeners;
    int m_NextId = 1;
    LogSink m_Log;
};
} // namespace plugins
