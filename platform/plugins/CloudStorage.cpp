#include "platform/plugins/CloudStorage.h"
#include <algorithm>
#include <filesystem>

namespace plugins
{
namespace fs = std::filesystem;

CloudStorage& CloudStorage::Get()
{
    static CloudStorage s_Storage;
    return s_Storage;
}

void CloudStorage::Configure(const std::string& documentFolder, const std::string& localFolder, bool available)
{
    m_DocumentFolder = documentFolder;
    m_LocalFolder = localFolder;
    m_Available = available;
    std::error_code ec;
    fs::create_directories(documentFolder, ec);
}

void CloudStorage::Reset()
{
    m_DocumentFolder.clear();
    m_LocalFolder.clear();
    m_Available = false;
    m_Entries.clear();
    m_Requested.clear();
    m_Listeners.clear();
}

CloudStorage::Entry* CloudStorage::Find(const std::string& name)
{
    for (Entry& e : m_Entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

const CloudStorage::Entry* CloudStorage::Find(const std::string& name) const
{
    return const_cast<CloudStorage*>(this)->Find(name);
}

bool CloudStorage::IsInCloud(const std::string& name) const { return Find(name) != nullptr; }

bool CloudStorage::IsDownloaded(const std::string& name)
{
    Entry* e = Find(name);
    if (e == nullptr)
        return false;
    if (!e->downloaded && std::find(m_Requested.begin(), m_Requested.end(), name) == m_Requested.end())
        m_Requested.push_back(name);
    return e->downloaded;
}

bool CloudStorage::AddFile(const std::string& name)
{
    if (!m_Available || name.find('/') != std::string::npos)
        return false;
    std::error_code ec;
    fs::rename(fs::path(m_LocalFolder) / name, fs::path(m_DocumentFolder) / name, ec);
    if (ec)
        return false;
    if (Entry* e = Find(name))
        e->downloaded = true;
    else
        m_Entries.push_back({name, true});
    return true;
}

bool CloudStorage::Evict(const std::string& name)
{
    auto it = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.name == name; });
    if (it == m_Entries.end())
        return false;
    m_Entries.erase(it);
    return true;
}

int CloudStorage::Subscribe(DocumentsUpdated onUpdated, StoreUnavailable onUnavailable)
{
    m_Listeners.push_back({m_NextId, std::move(onUpdated), std::move(onUnavailable)});
    return m_NextId++;
}

void CloudStorage::Unsubscribe(int id)
{
    m_Listeners.erase(std::remove_if(m_Listeners.begin(), m_Listeners.end(), [&](const Listener& l) { return l.id == id; }),
                      m_Listeners.end());
}

void CloudStorage::SetRemoteDocument(const std::string& name, bool downloaded)
{
    if (Entry* e = Find(name))
        e->downloaded = downloaded;
    else
        m_Entries.push_back({name, downloaded});
}

void CloudStorage::FinishDownload(const std::string& name)
{
    if (Entry* e = Find(name))
        e->downloaded = true;
    m_Requested.erase(std::remove(m_Requested.begin(), m_Requested.end(), name), m_Requested.end());
}

void CloudStorage::PostDocumentsUpdated(const std::vector<CloudDocument>& documents)
{
    const std::vector<Listener> listeners = m_Listeners;
    for (const Listener& l : listeners)
        if (l.onUpdated)
            l.onUpdated(documents);
}

void CloudStorage::PostStoreUnavailable()
{
    m_Available = false;
    const std::vector<Listener> listeners = m_Listeners;
    for (const Listener& l : listeners)
        if (l.onUnavailable)
            l.onUnavailable();
}
} // namespace plugins
