/*
 * Builds a small store of files from one fuzz input, runs a LocalFileStore over it and aborts the
 * process when an answer differs from what the chosen shapes imply. Two control bytes pick the
 * shapes, the place of the fall-back and the way of setting aside; what follows is file content.
 * Make puts each shape on disk and returns the bytes a read should give, and that expectation is
 * carried through the read, the listing, the setting aside and the later write. The order matters,
 * since the first read already moves an oversized local copy away and so changes what the listing
 * finds.
 */
#include "SaveStoreFilesFuzzEntry.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/services/FileStore.h"
#include "game/services/SaveStream.h"
#include "tests/support/FuzzProcess.h"
#include "tests/support/TempFolder.h"
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace storefilesfuzz
{
namespace fs = std::filesystem;
namespace L = GameLiterals;

// Calls abort instead of using assert, so the checks also run in builds that define NDEBUG.
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

mrt::String* S(const std::string& text) { return mrt::StringNewLen(text.data(), text.size()); }

enum Shape
{
    kNothing,
    kFile,
    kEmpty,
    kFolder,
    kTooLarge,
    kLink,
    kDangling,
    kFileToo
};

void WriteFile(const std::string& path, const std::string& bytes, off_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Require(fd >= 0);
    // The length is set before any data is written, so a size beyond the bytes leaves a tail that
    // reads as zeros without being written out.
    bool written = ::ftruncate(fd, size) == 0;
    if (!bytes.empty())
        written = written && ::pwrite(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size());
    Require(::close(fd) == 0 && written);
}

// Puts the shape under the path; answers the bytes a read of it gives, none
// when it is not a readable stored file.
std::optional<std::string> Make(int shape, const std::string& path, const std::string& bytes, const std::string& targets)
{
    // The counter runs on across inputs and advances for every shape, so two links made for one
    // input never share a target.
    static int s_Target = 0;
    const std::string target = targets + "/" + std::to_string(s_Target++);
    switch (shape)
    {
    case kNothing: return std::nullopt;
    case kEmpty: WriteFile(path, "", 0); return std::string();
    case kFolder: Require(::mkdir(path.c_str(), 0755) == 0); return std::nullopt;
    // The length is 16 * 1048576 + 1 = 16777217 bytes, of which only the given bytes are written.
    case kTooLarge: WriteFile(path, bytes, (off_t(16) << 20) + 1); return std::nullopt;
    case kLink:
        // A copy is never read through a link, which may lead out of the
        // data home.
        WriteFile(target, bytes, off_t(bytes.size()));
        Require(::symlink(target.c_str(), path.c_str()) == 0);
        return std::nullopt;
    // Nothing is written at the target, so the link itself exists but leads nowhere.
    case kDangling: Require(::symlink(target.c_str(), path.c_str()) == 0); return std::nullopt;
    // Reached by kFile and kFileToo; the callers mask the shape to three bits, so no other value
    // arrives here.
    default: WriteFile(path, bytes, off_t(bytes.size())); return bytes;
    }
}

// Counts an oversized file as regular too; the listing check leaves it out separately, because the
// read has moved it by then.
bool IsRegular(int shape) { return shape != kNothing && shape != kFolder && shape != kDangling && shape != kLink; }

std::optional<std::string> Read(Game::LocalFileStore* store)
{
    // Both outputs start at values the call must change, so the check after it shows that they
    // were really written and not just left alone.
    int64_t time = 1;
    bool flag = true;
    Game::Bytes* bytes = Game::FileStore::CallRead(store, S("a.sav"), true, &time, &flag);
    Require(time == 0 && !flag);
    // Null means no copy, while an empty stored file comes back as an array of length 0 and so as
    // an empty string.
    if (bytes == nullptr)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(bytes->Items()), size_t(bytes->Length()));
}

bool Exists(const std::string& path)
{
    struct stat st;
    // lstat looks at the name itself, so a dangling link counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

// The bytes of the regular file at the path (not through a link); none
// when there is no such file.
std::optional<std::string> ReadBytes(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // O_NOFOLLOW makes the open fail, and the process abort, if the name is a link after all.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    Require(fd >= 0);
    std::string bytes(size_t(st.st_size), '\0');
    const bool read = bytes.empty() || ::pread(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size());
    Require(::close(fd) == 0 && read);
    return bytes;
}
} // namespace storefilesfuzz

void SaveStoreFilesFuzzInitialize() { InitializeFuzzManagedRuntime(); }

int SaveStoreFilesFuzzOne(const uint8_t* data, size_t size)
{
    using namespace storefilesfuzz;
    using namespace Game;
    SaveStoreFilesFuzzInitialize();
    // Both control bytes are needed; a shorter input ends here before any folder is made.
    if (size < 2)
        return 0;
    static TempFolder s_Folder;
    const std::string root = s_Folder / "store";
    const std::string local = root + "/local", backup = root + "/backup", targets = root + "/targets";
    for (const std::string& folder : {local, backup, targets})
        fs::create_directories(folder);
    // For a first byte of 0xC9 (binary 11 001 001) both shapes are 1, the fall-back lies in the
    // backup folder and the copy read is set aside.
    const int localShape = data[0] & 7;
    const int otherShape = (data[0] >> 3) & 7;
    const bool withBackup = (data[0] & 0x40) != 0;
    const bool setAside = (data[0] & 0x80) != 0;
    // A copy that was read (damaged, what it holds kept) is kept aside in
    // place instead of moved.
    const bool keepInPlace = (data[1] & 0x80) != 0;
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    // With a second byte of 0x85 the split is 5 and bit 7 asks for keeping in place, so
    // "localprevious copy" becomes "local" and "previous copy". The minimum keeps substr within
    // range when fewer bytes follow.
    const size_t split = std::min(size_t(data[1] & 0x7f), rest.size());

    const std::string localPath = local + "/a.sav";
    const std::string otherPath = withBackup ? backup + "/a.sav" : localPath + L::kPreviousCopySuffix;
    const std::optional<std::string> localBytes = Make(localShape, localPath, rest.substr(0, split), targets);
    const std::optional<std::string> otherBytes = Make(otherShape, otherPath, rest.substr(split), targets);

    auto* store = static_cast<LocalFileStore*>(mrt::ObjectNew(mrt::GetClass<LocalFileStore>()));
    store->set_LocalPath(S(local));
    if (withBackup)
        store->set_BackupPath(S(backup));

    const std::optional<std::string> read = Read(store);
    // An empty local file holds a value here, so it wins over the fall-back; only a missing value
    // passes the read on.
    Require(read == (localBytes ? localBytes : otherBytes));

    // A copy too large to be a stored file that the read met is set aside,
    // its bytes kept (the other copy is met only without a local one).
    const bool localAside = localShape == kTooLarge;
    // When both copies are too large, only the local one's move is checked.
    const bool otherAside = otherShape == kTooLarge && !localBytes && !localAside;
    if (localAside)
        Require(!Exists(localPath) && Exists(localPath + L::kSetAsideSuffix));
    if (otherAside)
        Require(!Exists(otherPath) && Exists(otherPath + L::kSetAsideSuffix));
    StoredFileList* list = FileStore::CallListLocalFiles(store, S(L::kSaveFilePattern));
    // Neither the fall-back nor a copy set aside may show up in the listing, so it holds one entry
    // at most.
    Require(list != nullptr && ListCount(list) == (IsRegular(localShape) && !localAside ? 1 : 0));
    if (ListCount(list) == 1)
        Require(ToUtf8(ListAt(list, 0)->Path) == localPath);

    if (setAside)
    {
        mrt::String* path = nullptr;
        mrt::String* asidePath = nullptr;
        mrt::String* error = nullptr;
        const bool moved = keepInPlace ? FileStore::CallKeepAside(store, S("a.sav"), &path, &asidePath, &error)
                                       : FileStore::CallSetAside(store, S("a.sav"), &path, &asidePath, &error);
        Require(moved == read.has_value());
        if (moved)
        {
            const std::string readPath = ToUtf8(path);
            // The two paths always differ, so exactly one of these matches: the local path when it
            // had bytes, else the fall-back's.
            Require((readPath == localPath) == localBytes.has_value() && (readPath == otherPath) != localBytes.has_value());
            Require(ToUtf8(asidePath) == readPath + L::kSetAsideSuffix && Exists(ToUtf8(asidePath)));
            // Moved, or copied and still where it was read.
            Require(Exists(readPath) == keepInPlace);
            if (keepInPlace)
                Require(ReadBytes(readPath) == read && ReadBytes(ToUtf8(asidePath)) == read);
            // A copy kept in place is still on disk, yet the read must pass over it just as if it
            // had been moved.
            Require(Read(store) == (localBytes ? otherBytes : std::nullopt));
            if (keepInPlace)
            {
                // The next save replaces the kept copy without rotating it
                // over the older one, and is what the store reads from then.
                int64_t time = 0;
                bool wroteCloud = false;
                Bytes* whole = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), 5);
                std::memcpy(whole->Items(), "whole", 5);
                const bool written = FileStore::CallWrite(store, S("a.sav"), whole, false, &time, &wroteCloud);
                // A write that reports failure is accepted; only a reported success must be
                // readable.
                Require(!written || Read(store) == std::string("whole"));
                // Without a backup folder the fall-back lies where a rotation would put the old
                // local copy, so its bytes show whether one took place.
                if (!withBackup && readPath == localPath && otherBytes)
                    Require(ReadBytes(otherPath) == otherBytes);
                Require(ReadBytes(ToUtf8(asidePath)) == read);
            }
        }
        else
            Require(error != nullptr && ToUtf8(error) == L::kNoCopyRead);
    }
    std::error_code ignored;
    // The next input needs the names free again: mkdir and symlink in Make fail on an existing
    // path, which would abort the run.
    fs::remove_all(root, ignored);
    return 0;
}
