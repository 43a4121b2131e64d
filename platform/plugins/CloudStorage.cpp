/*
 * Keeps a container folder in step with a root folder that stands for the cloud. ConfigureService
 * sets both; each Step then runs the downloads asked for, uploads changed files, passes deletions
 * on, lists newer root documents and posts one update to the listeners. m_Entries holds what
 * callers are told about a document, while m_Synced holds the file states of the last sync and
 * decides which side has changed. Without a root, Step does nothing and the store is driven
 * through calls such as SetRemoteDocument and FinishDownload.
 */
#include "platform/plugins/CloudStorage.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/ShownText.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plugins
{
namespace fs = std::filesystem;

namespace
{
CloudStorage*& Current()
{
    static CloudStorage* s_Current = nullptr;
    return s_Current;
}

// A copy in transit lies beside its target as ".<name>.part<process id>".
constexpr const char* kPartInfix = ".part";

// With process 123, 'save.dat' becomes '.save.dat.part123'. The process id keeps two processes
// that copy into one root from writing the same temporary file.
std::string PartName(const std::string& name)
{
    return "." + name + kPartInfix + std::to_string(long(::getpid()));
}

// The last '.part' counts, so a document name may contain one itself. '.a.part5' passes with at =
// 2; '.part5' has no name before the infix and fails.
bool IsPartName(const std::string& name, long* writer)
{
    const size_t at = name.rfind(kPartInfix);
    if (name.size() < 2 || name[0] != '.' || at == std::string::npos || at < 2)
        return false;
    const std::string digits = name.substr(at + std::strlen(kPartInfix));
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *writer = std::stol(digits);
    return true;
}

// The epoch of the file clock differs between platforms, so the time goes through the system
// clock. Step compares the full file times and uses these seconds for its reports.
int64_t Seconds(fs::file_time_type time)
{
    const auto system = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// The name as a log line may show it (the one form of every echo): control
// characters as \xNN, a long name cut with its length.
std::string Printable(const std::string& name)
{
    return ios::ShownText(name, true);
}

std::string ErrnoText(const char* what, const std::string& path)
{
    return std::string(what) + path + ": " + std::strerror(errno);
}
} // namespace

CloudStorage& CloudStorage::Get()
{
    static CloudStorage s_Storage;
    return Current() != nullptr ? *Current() : s_Storage;
}

void CloudStorage::SetCurrent(CloudStorage* storage) { Current() = storage; }

void CloudStorage::Configure(const std::string& documentFolder, const std::string& localFolder, bool available)
{
    m_DocumentFolder = documentFolder;
    m_LocalFolder = localFolder;
    m_Available = available;
    std::error_code ec;
    fs::create_directories(documentFolder, ec);
}

void CloudStorage::ConfigureService(const std::string& root, const std::string& container,
                                    const std::string& localFolder)
{
    if (root.empty())
        return;
    m_Root = root;
    Configure(container, localFolder, true);
    std::error_code ec;
    fs::create_directories(root, ec);
    // Downloads put their part files in the container and uploads in the root, so both are cleared
    // of copies that an ended process left unfinished.
    RemoveStrayCopies(container);
    RemoveStrayCopies(root);
}

void CloudStorage::Reset()
{
    m_DocumentFolder.clear();
    m_LocalFolder.clear();
    m_Root.clear();
    m_Available = false;
    m_Held = false;
    m_FailTransfers = false;
    m_AvailabilityChange = -1;
    m_Entries.clear();
    m_Requested.clear();
    m_Synced.clear();
    m_Logged.clear();
    m_Listeners.clear();
    m_Log = nullptr;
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

CloudStorage::Entry& CloudStorage::Track(const std::string& name, bool downloaded)
{
    if (Entry* e = Find(name))
    {
        e->downloaded = downloaded;
        return *e;
    }
    m_Entries.push_back({name, downloaded, {}});
    return m_Entries.back();
}

// Drops the entry and any waiting request. The files and the m_Synced record stay, so Step can
// still tell a known version from a new one.
void CloudStorage::Forget(const std::string& name)
{
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.name == name; }),
                    m_Entries.end());
    m_Requested.erase(std::remove(m_Requested.begin(), m_Requested.end(), name), m_Requested.end());
}

void CloudStorage::Log(const std::string& message)
{
    if (m_Log)
        m_Log(message);
    else
        std::fprintf(stderr, "CloudStorage: %s\n", message.c_str());
}

// Step retries what failed, so the same message would come back again and again. The transfer keys
// hold the file time: one version is logged once, a newer one again.
void CloudStorage::LogOnce(const std::string& key, const std::string& message)
{
    if (m_Logged.insert(key).second)
        Log(message);
}

bool CloudStorage::IsInCloud(const std::string& name) const { return Find(name) != nullptr; }

// Asking is also the request: a document not yet downloaded joins m_Requested, once however often
// it is asked for, and a later Step copies it. The answer is the state before that copy.
bool CloudStorage::IsDownloaded(const std::string& name)
{
    Entry* e = Find(name);
    if (e == nullptr)
        return false;
    if (!e->downloaded && std::find(m_Requested.begin(), m_Requested.end(), name) == m_Requested.end())
        m_Requested.push_back(name);
    return e->downloaded;
}

// Moves the file, so after success the local folder no longer has it. The rename fails across file
// systems, and then nothing is tracked.
bool CloudStorage::AddFile(const std::string& name)
{
    if (!m_Available || !ios::IsPlainFileName(name))
        return false;
    std::error_code ec;
    fs::rename(fs::path(m_LocalFolder) / name, fs::path(m_DocumentFolder) / name, ec);
    if (ec)
        return false;
    Track(name, true);
    return true;
}

bool CloudStorage::Evict(const std::string& name)
{
    if (Find(name) == nullptr)
        return false;
    Forget(name);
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

// Just notes the change for the next Step; of several calls before it, the last one counts. -1 in
// m_AvailabilityChange means that none is waiting.
void CloudStorage::SetServiceAvailable(bool available) { m_AvailabilityChange = available ? 1 : 0; }

void CloudStorage::SetRemoteDocument(const std::string& name, bool downloaded) { Track(name, downloaded); }

void CloudStorage::FinishDownload(const std::string& name)
{
    if (Entry* e = Find(name))
        e->downloaded = true;
    m_Requested.erase(std::remove(m_Requested.begin(), m_Requested.end(), name), m_Requested.end());
}

void CloudStorage::PostDocumentsUpdated(const std::vector<CloudDocument>& documents) { Post(documents); }

void CloudStorage::Post(std::vector<CloudDocument> documents)
{
    const std::vector<Listener> listeners = m_Listeners;
    for (const Listener& l : listeners)
        if (l.onUpdated)
            l.onUpdated(documents);
}

void CloudStorage::PostStoreUnavailable()
{
    // Set before the callbacks, so a listener that calls AddFile is already refused.
    m_Available = false;
    const std::vector<Listener> listeners = m_Listeners;
    for (const Listener& l : listeners)
        if (l.onUnavailable)
            l.onUnavailable();
}

std::vector<std::string> CloudStorage::ListNames(const std::string& folder, const char* side)
{
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        long writer = 0;
        // Kept apart from ec, which ends the loop: one entry that cannot be examined is skipped
        // and the listing goes on.
        std::error_code entryError;
        if (IsPartName(name, &writer) || !it->is_regular_file(entryError))
            continue;
        if (!ios::IsPlainFileName(name))
        {
            LogOnce(std::string("name:") + side + name, std::string("A document name in the ") + side +
                                                             " was refused: " + Printable(name));
            continue;
        }
        names.push_back(name);
    }
    if (ec)
        LogOnce(std::string("list:") + side + ec.message(),
                std::string("Listing the ") + side + " failed: " + folder + ": " + ec.message());
    // Step looks names up with std::binary_search, which needs this order.
    std::sort(names.begin(), names.end());
    return names;
}

bool CloudStorage::CopyDocument(const std::string& from, const std::string& to, Time time, std::string* error)
{
    if (m_FailTransfers)
    {
        *error = "the transfer failed";
        return false;
    }
    // The part file lies in the target's own folder, since a rename cannot cross file systems.
    const fs::path target(to);
    const std::string part = (target.parent_path() / PartName(target.filename().string())).string();
    // Opened without blocking and judged by the opened descriptor: a FIFO,
    // a device or a folder under a document's name is refused at once (a
    // blocking open of a FIFO waits for a writer for ever, a device reads
    // without end).
    const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
    {
        *error = ErrnoText("cannot open ", from);
        return false;
    }
    struct stat status = {};
    if (::fstat(in, &status) != 0 || !S_ISREG(status.st_mode))
    {
        ::close(in);
        const std::string kind = ios::NotARegularFileReason(from);
        *error = "cannot copy " + from + ": " + (kind.empty() ? std::string("not a file") : kind);
        return false;
    }
    ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
    // The copy is written whole under its part name, takes the document's
    // time and only then replaces the target.
    ios::AtomicWriteOptions options;
    options.temporaryPath = part;
    // The time has to be carried over: with its own write time, an uploaded copy would look newer
    // than the container's file, and Step would list it as a fresh document to download.
    options.beforeRename = [time](const std::string& temporary, std::string* reason)
    {
        std::error_code ec;
        fs::last_write_time(temporary, time, ec);
        if (ec)
            *reason = ec.message();
        return !ec;
    };
    auto copy = [&](int out, const std::string&, std::string* reason)
    {
        char buffer[65536];
        for (;;)
        {
            const ssize_t got = ::read(in, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
            {
                *reason = ErrnoText("cannot read ", from);
                return false;
            }
            if (got == 0)
                return true;
            // A write may take fewer bytes than offered: of 65536 bytes with 40000 written, the
            // next round offers 25536 from offset 40000. Zero counts as a failure, or the loop
            // might never end.
            for (ssize_t done = 0; done < got;)
            {
                const ssize_t put = ::write(out, buffer + done, size_t(got - done));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0)
                {
                    *reason = ErrnoText("cannot write ", part);
                    return false;
                }
                done += put;
            }
        }
    };
    const bool ok = ios::WriteFileAtomically(to, copy, options, error);
    ::close(in);
    return ok;
}

// Signal 0 sends nothing and just tests whether the writing process exists. Only ESRCH proves it
// gone, so a refusal for lack of rights keeps the file.
void CloudStorage::RemoveStrayCopies(const std::string& folder)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
    {
        long writer = 0;
        if (!IsPartName(it->path().filename().string(), &writer))
            continue;
        // Another running device may be copying into a shared root.
        if (writer != long(::getpid()) && (::kill(pid_t(writer), 0) == 0 || errno != ESRCH))
            continue;
        std::error_code removeError;
        fs::remove(it->path(), removeError);
    }
}

// The order matters: downloads run first so that the container listing already holds them, and the
// root is listed last, against the records that the transfers and deletions have brought up to
// date.
void CloudStorage::Step()
{
    if (m_Root.empty() || m_Held)
        return;
    bool changed = false;
    if (m_AvailabilityChange >= 0)
    {
        const bool available = m_AvailabilityChange == 1;
        // Cleared before the listeners run, so a change one of them asks for waits for the next
        // Step.
        m_AvailabilityChange = -1;
        if (!available && m_Available)
        {
            PostStoreUnavailable();
            return;
        }
        // Back again: the listeners hear of it through an update.
        changed = available && !m_Available;
        m_Available = available;
    }
    if (!m_Available)
        return;

    std::vector<CloudDocument> update;
    // One entry per name: a later report replaces the earlier one, so a document whose download
    // failed appears once although the loop at the end reports it again.
    auto report = [&](const std::string& name, bool downloaded, Time time) {
        for (CloudDocument& d : update)
            if (d.name == name)
            {
                d.downloaded = downloaded;
                d.changeTime = Seconds(time);
                return;
            }
        update.push_back({name, downloaded, Seconds(time)});
    };
    auto state = [](const std::string& path, FileState* out) {
        std::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        if (ec || !fs::is_regular_file(status))
            return false;
        out->time = fs::last_write_time(path, ec);
        out->size = ec ? 0 : fs::file_size(path, ec);
        return !ec;
    };

    // 1. The downloads asked for before this step. A copy that fails keeps
    // the container's old copy and is reported as not downloaded again.
    std::vector<std::string> requests;
    // The swap empties m_Requested first, so that Forget, which erases from it, does not disturb
    // the loop over the names.
    requests.swap(m_Requested);
    for (const std::string& name : requests)
    {
        Entry* entry = Find(name);
        if (entry == nullptr || entry->downloaded)
            continue;
        FileState root;
        if (!state(Join(m_Root, name), &root))
        {
            Forget(name);
            continue;
        }
        std::string error;
        if (!CopyDocument(Join(m_Root, name), Join(m_DocumentFolder, name), root.time, &error))
        {
            LogOnce("download:" + name + std::to_string(root.time.time_since_epoch().count()),
                    "The download of the document " + name + " failed: " + error);
            // With the listed time at this version, part 3 does not list it a second time. The
            // request is used up; the next IsDownloaded makes a new one.
            entry->listed = root.time;
            report(name, false, root.time);
            changed = true;
            continue;
        }
        FileState local;
        // Read back from the disk, because part 2 compares this record with a fresh reading and
        // takes a difference for a change made here.
        state(Join(m_DocumentFolder, name), &local);
        m_Synced[name] = {local, root.time};
        entry->downloaded = true;
        report(name, true, root.time);
        changed = true;
    }

    // 2. The container's changes go up: changed files, then deletions.
    const std::vector<std::string> local = ListNames(m_DocumentFolder, "documents container");
    for (const std::string& name : local)
    {
        FileState mine;
        if (!state(Join(m_DocumentFolder, name), &mine))
            continue;
        auto synced = m_Synced.find(name);
        if (synced != m_Synced.end() && synced->second.local == mine)
            continue;
        FileState root;
        const bool inRoot = state(Join(m_Root, name), &root);
        if (inRoot && root == mine)
        {
            // The same copy on both sides (an earlier run synced it).
            m_Synced[name] = {mine, root.time};
            if (Find(name) == nullptr)
                Track(name, true);
            continue;
        }
        // The root has moved when it holds a version this side has not seen. Synced at 10:00,
        // written by another device at 10:05 and here at 10:03: the root copy is newer and the
        // upload is left out. Written here at 10:07 instead, the container's copy replaces it. At
        // equal times the container wins too.
        const bool rootMoved = inRoot && (synced == m_Synced.end() || synced->second.rootTime != root.time);
        if (rootMoved && root.time > mine.time)
            continue; // another device's newer copy wins: listed below
        std::string error;
        if (!CopyDocument(Join(m_DocumentFolder, name), Join(m_Root, name), mine.time, &error))
        {
            LogOnce("upload:" + name + std::to_string(mine.time.time_since_epoch().count()),
                    "The upload of the document " + name + " failed: " + error);
            continue;
        }
        m_Synced[name] = {mine, mine.time};
        Track(name, true);
        report(name, true, mine.time);
        changed = true;
    }
    for (auto it = m_Synced.begin(); it != m_Synced.end();)
    {
        // A synced name missing from the container was deleted here. A root document never synced
        // has no record and so is not taken for a deletion.
        if (std::binary_search(local.begin(), local.end(), it->first))
        {
            ++it;
            continue;
        }
        // Deleted here: the root copy goes too, unless another device has
        // written it since.
        FileState root;
        if (state(Join(m_Root, it->first), &root) && root.time == it->second.rootTime)
        {
            std::error_code ec;
            fs::remove(Join(m_Root, it->first), ec);
            if (ec)
            {
                // The record stays so that the next Step tries again; without it, part 3 would
                // offer the document for download.
                LogOnce("delete:" + it->first, "Deleting the document " + it->first + " failed: " + ec.message());
                ++it;
                continue;
            }
        }
        // Forget reads the key, so it comes before the erase. If another device has rewritten the
        // root copy, dropping the record makes part 3 list it as new.
        Forget(it->first);
        it = m_Synced.erase(it);
        changed = true;
    }

    // 3. Root documents newer than the container's copy are not downloaded.
    for (const std::string& name : ListNames(m_Root, "cloud root"))
    {
        FileState root;
        if (!state(Join(m_Root, name), &root))
            continue;
        auto synced = m_Synced.find(name);
        if (synced != m_Synced.end() && synced->second.rootTime == root.time)
            continue;
        FileState mine;
        // With a container copy at least as new there is nothing to fetch. A copy that differs is
        // left to part 2 of a later Step.
        if (state(Join(m_DocumentFolder, name), &mine) && mine.time >= root.time)
        {
            if (mine == root)
            {
                m_Synced[name] = {mine, root.time};
                if (Find(name) == nullptr)
                    Track(name, true);
            }
            continue;
        }
        Entry* entry = Find(name);
        if (entry != nullptr && !entry->downloaded && entry->listed == root.time)
            continue; // listed already
        // This also clears the flag of a document downloaded before, so that IsDownloaded asks for
        // the newer version.
        Entry& listed = Track(name, false);
        listed.listed = root.time;
        report(name, false, root.time);
        changed = true;
    }

    if (!changed)
        return;
    // Every document still waiting for its download stays in the update.
    for (const Entry& e : m_Entries)
        if (!e.downloaded)
            report(e.name, false, e.listed);
    // Comes last, when the records are complete: a listener may call IsDownloaded here, and its
    // request waits for the next Step.
    Post(std::move(update));
}
} // namespace plugins
