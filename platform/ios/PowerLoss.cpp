#include "platform/ios/PowerLoss.h"
#include "platform/ios/DataHomeFiles.h"
#include "platform/ios/ShownText.h"
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace ios
{
namespace
{
namespace fs = std::filesystem;

// A file or a folder, by its device and inode: what it is called changes
// with every rename.
struct NodeKey
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator<(const NodeKey& other) const
    {
        return std::tie(device, inode) < std::tie(other.device, other.inode);
    }
};
NodeKey KeyOf(const struct stat& status)
{
    return NodeKey{status.st_dev, status.st_ino};
}

// A file's data as the disk last made it durable.
struct SyncedData
{
    bool synced = false;  // never synced: nothing of it lasts
    std::string bytes;
};

// What an entry of a folder was at the folder's last sync.
struct EntryWas
{
    enum Kind { Absent, File, Folder, Other } kind = Absent;
    NodeKey file;  // a file's
};

// The entries of a folder changed since its last sync.
struct FolderChanges
{
    std::string path;
    std::map<std::string, EntryWas> entries;
};

std::atomic<bool> g_Tracking{false};
std::mutex g_Lock;
std::map<NodeKey, SyncedData> g_Files;
std::map<NodeKey, FolderChanges> g_Folders;

std::string FolderOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool ReadAll(const std::string& path, std::string* bytes)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bytes->clear();
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            close(fd);
            return n == 0;
        }
        bytes->append(buffer, size_t(n));
    }
}

// Writes the bytes as the file at path (made anew), with plain calls: the
// loss itself is no operation of the layer.
void WritePlain(const std::string& path, const std::string& bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    for (size_t done = 0; done < bytes.size();)
    {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    close(fd);
}

void RemovePlain(const std::string& path)
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// What lasts of a file's data.
std::string LastingBytes(const NodeKey& key)
{
    const auto found = g_Files.find(key);
    return found != g_Files.end() && found->second.synced ? found->second.bytes : std::string();
}
} // namespace

void StartPowerLossTracking()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Files.clear();
    g_Folders.clear();
    g_Tracking = true;
}

bool PowerLossTracking()
{
    return g_Tracking.load(std::memory_order_relaxed);
}

std::recursive_mutex& PowerLossStepLock()
{
    static std::recursive_mutex s_Lock;
    return s_Lock;
}

void NoteEntryChange(const std::string& path)
{
    if (!PowerLossTracking())
        return;
    const std::string folder = FolderOfPath(path);
    // The home's own entry lies in a folder outside it: the system's.
    if (!IsInDataHome(folder))
        return;
    struct stat status;
    if (stat(folder.c_str(), &status) != 0)
        return;
    std::lock_guard<std::mutex> lock(g_Lock);
    FolderChanges& changes = g_Folders[KeyOf(status)];
    if (changes.path.empty())
        changes.path = folder;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (changes.entries.count(name) > 0)
        return;
    EntryWas was;
    if (lstat(path.c_str(), &status) == 0)
    {
        if (S_ISREG(status.st_mode))
        {
            was.kind = EntryWas::File;
            was.file = KeyOf(status);
            // A file this process has not written yet lasts as it is.
            if (g_Files.count(was.file) == 0)
            {
                SyncedData data;
                data.synced = ReadAll(path, &data.bytes);
                g_Files[was.file] = std::move(data);
            }
        }
        else
            was.kind = S_ISDIR(status.st_mode) ? EntryWas::Folder : EntryWas::Other;
    }
    changes.entries[name] = was;
}

void NoteOpenedForWriting(int fd)
{
    struct stat status;
    if (!PowerLossTracking() || fstat(fd, &status) != 0)
        return;
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Files.emplace(KeyOf(status), SyncedData());
}

void NoteSynced(int fd, const std::string& path)
{
    struct stat status;
    if (!PowerLossTracking() || fstat(fd, &status) != 0)
        return;
    const bool folder = S_ISDIR(status.st_mode);
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        if (folder)
            g_Folders.erase(KeyOf(status));
        else
        {
            SyncedData data;
            data.synced = ReadAll("/proc/self/fd/" + std::to_string(fd), &data.bytes);
            g_Files[KeyOf(status)] = std::move(data);
        }
    }
    // The order of what lasted, for the campaign that reads it beside the
    // program's own lines.
    std::fprintf(stderr, "File synced: %s %s\n", folder ? "folder" : "file", ShownPath(path).c_str());
}

void LosePower(long operation, const char* what, const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    const std::string home = DataHomeOfFiles();
    // Every file's data goes back to its last synced bytes.
    std::vector<std::pair<std::string, NodeKey>> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec))
    {
        struct stat status;
        if (lstat(it->path().c_str(), &status) == 0 && S_ISREG(status.st_mode) && g_Files.count(KeyOf(status)) > 0)
            files.emplace_back(it->path().string(), KeyOf(status));
    }
    for (const auto& [file, key] : files)
    {
        std::string now;
        const std::string lasting = LastingBytes(key);
        if (!ReadAll(file, &now) || now != lasting)
            WritePlain(file, lasting);
    }
    // Every entry changed since its folder's last sync goes back.
    for (const auto& [key, changes] : g_Folders)
    {
        struct stat status;
        if (stat(changes.path.c_str(), &status) != 0 || KeyOf(status) < key || key < KeyOf(status))
            continue; // gone with a folder above it
        for (const auto& [name, was] : changes.entries)
        {
            const std::string entry = changes.path + "/" + name;
            const bool present = lstat(entry.c_str(), &status) == 0;
            switch (was.kind)
            {
                case EntryWas::Absent:
                    if (present)
                        RemovePlain(entry);
                    break;
                case EntryWas::File:
                    if (present)
                        RemovePlain(entry);
                    WritePlain(entry, LastingBytes(was.file));
                    break;
                case EntryWas::Folder:
                    if (present && !S_ISDIR(status.st_mode))
                        RemovePlain(entry);
                    if (!present || !S_ISDIR(status.st_mode))
                        mkdir(entry.c_str(), 0755);
                    break;
                case EntryWas::Other:
                    break;
            }
        }
    }
    std::fprintf(stderr, "Power lost at operation %ld, %s of %s\n", operation, what, ShownPath(path).c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    kill(getpid(), SIGKILL);
    _exit(128 + SIGKILL);
}
} // namespace ios
