#include "platform/ios/FileManager.h"
#include "platform/ios/Host.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace ios
{
namespace
{
std::string AttributeName(const std::string& name)
{
    return "user." + name;
}
}

std::string SystemErrorText(int error)
{
    char buf[256];
    return std::string(strerror_r(error, buf, sizeof(buf)));
}

std::vector<std::string> SearchPathForDirectoriesInUserDomain(SearchPathDirectory directory)
{
    Host* host = Host::Current();
    if (host == nullptr)
        return {};
    switch (directory)
    {
        case SearchPathDirectory::Documents: return {host->DocumentsFolder()};
        case SearchPathDirectory::Library: return {host->LibraryFolder()};
        case SearchPathDirectory::Caches: return {host->CachesFolder()};
    }
    return {};
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDirectory(const std::string& path, bool intermediate, std::string* error)
{
    if (path.empty())
    {
        if (error) *error = "empty path";
        return false;
    }
    if (intermediate)
    {
        for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        {
            std::string part = path.substr(0, slash);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            {
                if (error) *error = part + ": " + SystemErrorText(errno);
                return false;
            }
        }
    }
    if (mkdir(path.c_str(), 0755) != 0)
    {
        int e = errno;
        if (e == EEXIST && (intermediate && IsDirectory(path)))
            return true;
        if (error) *error = path + ": " + SystemErrorText(e);
        return false;
    }
    return true;
}

bool ReadFile(const std::string& path, std::string* contents, std::string* error)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        if (error) *error = path + ": " + SystemErrorText(errno);
        return false;
    }
    std::string data;
    char buf[65536];
    for (;;)
    {
        ssize_t n = read(fd, buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            if (error) *error = path + ": " + SystemErrorText(errno);
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        data.append(buf, size_t(n));
    }
    close(fd);
    *contents = std::move(data);
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string* error)
{
    std::string temp = path + ".tmp." + std::to_string(getpid());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        if (error) *error = temp + ": " + SystemErrorText(errno);
        return false;
    }
    size_t done = 0;
    while (done < contents.size())
    {
        ssize_t n = write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            if (error) *error = temp + ": " + SystemErrorText(errno);
            close(fd);
            unlink(temp.c_str());
            return false;
        }
        done += size_t(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0)
    {
        if (error) *error = temp + ": " + SystemErrorText(errno);
        unlink(temp.c_str());
        return false;
    }
    if (rename(temp.c_str(), path.c_str()) != 0)
    {
        if (error) *error = path + ": " + SystemErrorText(errno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

bool RemoveFile(const std::string& path, std::string* error)
{
    if (unlink(path.c_str()) != 0)
    {
        if (error) *error = path + ": " + SystemErrorText(errno);
        return false;
    }
    return true;
}

bool SetExtendedAttribute(const std::string& path, const std::string& name, const void* value, size_t size)
{
    return setxattr(path.c_str(), AttributeName(name).c_str(), value, size, 0) == 0;
}

bool RemoveExtendedAttribute(const std::string& path, const std::string& name)
{
    return removexattr(path.c_str(), AttributeName(name).c_str()) == 0;
}

bool GetExtendedAttribute(const std::string& path, const std::string& name, std::string* value)
{
    std::string attr = AttributeName(name);
    ssize_t size = getxattr(path.c_str(), attr.c_str(), nullptr, 0);
    if (size < 0)
        return false;
    std::string data(size_t(size), '\0');
    size = getxattr(path.c_str(), attr.c_str(), data.data(), data.size());
    if (size < 0)
        return false;
    data.resize(size_t(size));
    *value = std::move(data);
    return true;
}
}
