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
    bool written = ::ftruncate(fd, size) == 0;
    if (!bytes.empty())
        written = written && ::pwrite(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size());
    Require(::close(fd) == 0 && written);
}

// Puts the shape under the path; answers the bytes a read of it gives, none
// when it is not a readable stored file.
std::optional<std::string> Make(int shape, const std::string& path, const std::string& bytes, const std::string& targets)
{
    static int s_Target = 0;
    const std::string target = targets + "/" + std::to_string(s_Target++);
    switch (shape)
    {
    case kNothing: return std::nullopt;
    case kEmpty: WriteFile(path, "", 0); return std::string();
    case kFolder: Require(::mkdir(path.c_str(), 0755) == 0); return std::nullopt;
    case kTooLarge: WriteFile(path, bytes, (off_t(16) << 20) + 1); return std::nullopt;
    case kLink:
        // A copy is never read through a link, which may lead out of the
        // data home.
        WriteFile(target, bytes, off_t(bytes.size()));
        Require(::symlink(target.c_str(), path.c_str()) == 0);
        return std::nullopt;
    case kDangling: Require(::symlink(target.c_str(), path.c_str()) == 0); return std::nullopt;
    default: WriteFile(path, bytes, off_t(bytes.size())); return bytes;
    }
}

bool IsRegular(int shape) { return shape != kNothing && shape != kFolder && shape != kDangling && shape != kLink; }

std::optional<std::string> Read(Game::LocalFileStore* store)
{
    int64_t time = 1;
    bool flag = true;
    Game::Bytes* bytes = Game::FileStore::CallRead(store, S("a.sav"), true, &time, &flag);
    Require(time == 0 && !flag);
    if (bytes == nullptr)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(bytes->Items()), size_t(bytes->Length()));
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}
} // namespace storefilesfuzz

void SaveStoreFilesFuzzInitialize() { InitializeFuzzManagedRuntime(); }

int SaveStoreFilesFuzzOne(const uint8_t* data, size_t size)
{
    using namespace storefilesfuzz;
    using namespace Game;
    SaveStoreFilesFuzzInitialize();
    if (size < 2)
        return 0;
    static TempFolder s_Folder;
    const std::string root = s_Folder / "store";
    const std::string local = root + "/local", backup = root + "/backup", targets = root + "/targets";
    for (const std::string& folder : {local, backup, targets})
        fs::create_directories(folder);
    const int localShape = data[0] & 7;
    const int otherShape = (data[0] >> 3) & 7;
    const bool withBackup = (data[0] & 0x40) != 0;
    const bool setAside = (data[0] & 0x80) != 0;
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const size_t split = std::min(size_t(data[1]), rest.size());

    const std::string localPath = local + "/a.sav";
    const std::string otherPath = withBackup ? backup + "/a.sav" : localPath + L::kPreviousCopySuffix;
    const std::optional<std::string> localBytes = Make(localShape, localPath, rest.substr(0, split), targets);
    const std::optional<std::string> otherBytes = Make(otherShape, otherPath, rest.substr(split), targets);

    auto* store = static_cast<LocalFileStore*>(mrt::ObjectNew(mrt::GetClass<LocalFileStore>()));
    store->set_LocalPath(S(local));
    if (withBackup)
        store->set_BackupPath(S(backup));

    const std::optional<std::string> read = Read(store);
    Require(read == (localBytes ? localBytes : otherBytes));

    StoredFileList* list = FileStore::CallListLocalFiles(store, S(L::kSaveFilePattern));
    Require(list != nullptr && ListCount(list) == (IsRegular(localShape) ? 1 : 0));
    if (ListCount(list) == 1)
        Require(ToUtf8(ListAt(list, 0)->Path) == localPath);

    if (setAside)
    {
        mrt::String* path = nullptr;
        mrt::String* asidePath = nullptr;
        mrt::String* error = nullptr;
        const bool moved = FileStore::CallSetAside(store, S("a.sav"), &path, &asidePath, &error);
        Require(moved == read.has_value());
        if (moved)
        {
            const std::string readPath = ToUtf8(path);
            Require((readPath == localPath) == localBytes.has_value() && (readPath == otherPath) != localBytes.has_value());
            Require(ToUtf8(asidePath) == readPath + L::kSetAsideSuffix && !Exists(readPath) && Exists(ToUtf8(asidePath)));
            Require(Read(store) == (localBytes ? otherBytes : std::nullopt));
        }
        else
            Require(error != nullptr && ToUtf8(error) == L::kNoCopyRead);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
