#pragma once
// The cloud document store plugin: a folder of documents that the platform
// keeps in the user's cloud storage. It answers whether the store is usable,
// whether a file is in the cloud and downloaded (asking starts the download
// of one that is not), adds files from the application's documents folder and
// evicts them, and tells its listeners when the documents were updated or the
// store became unavailable. Here the cloud is a folder on disk; the host (or
// a test) drives the remote side: documents appearing, downloads finishing,
// availability. Events are delivered on the caller's (main) thread.
#include <cstdint>
#include <functional>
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

    static CloudStorage& Get();

    // Set-up by the host: the cloud's document folder, the documents folder
    // files are added from, and whether the store is usable.
    void Configure(const std::string& documentFolder, const std::string& localFolder, bool available);
    void Reset();

    const std::string& DocumentFolder() const { return m_DocumentFolder; }
    bool IsAvailable() const { return m_Available; }
    bool IsInCloud(const std::string& name) const;
    // Whether the file is downloaded; asking for one that is not starts its
    // download (recorded until the host finishes it).
    bool IsDownloaded(const std::string& name);
    // Moves the file of that name from the documents folder into the cloud.
    bool AddFile(const std::string& name);
    bool Evict(const std::string& name);

    // Listeners; the returned id unsubscribes.
    int Subscribe(DocumentsUpdated onUpdated, StoreUnavailable onUnavailable);
    void Unsubscribe(int id);

    // The remote side, driven by the host: a document that another device
    // put into the cloud (not downloaded until FinishDownload), the end of a
    // download, and the events.
    void SetRemoteDocument(const std::string& name, bool downloaded);
    void FinishDownload(const std::string& name);
    const std::vector<std::string>& RequestedDownloads() const { return m_Requested; }
    void PostDocumentsUpdated(const std::vector<CloudDocument>& documents);
    void PostStoreUnavailable();

private:
    struct Entry
    {
        std::string name;
        bool downloaded;
    };
    Entry* Find(const std::string& name);
    const Entry* Find(const std::string& name) const;
    struct Listener
    {
        int id;
        DocumentsUpdated onUpdated;
        StoreUnavailable onUnavailable;
    };
    std::string m_DocumentFolder;
    std::string m_LocalFolder;
    bool m_Available = false;
    std::vector<Entry> m_Entries;
    std::vector<std::string> m_Requested;
    std::vector<Listener> m_Listeners;
    int m_NextId = 1;
};
} // namespace plugins
