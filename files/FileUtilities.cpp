/*
 * Creates, deletes and moves files by path, binding each path to an entry and letting its handler
 * do the work. What already stands at the path is tested first, and that decides between an early
 * answer and the operation. Failure shows only as false, with no reason given.
 */
#include "files/FileUtilities.h"
#include "core/utility/StringUtility.h"
#include "files/FileEntry.h"
#include "files/FileSystem.h"

bool CreateDirectoryAt(const std::string& path)
{
    FileEntry entry(path);
    if (entry.Exists())
        return entry.IsDirectory();
    return entry.CreateAsDirectory();
}

bool CreateFileAt(const std::string& path)
{
    FileEntry entry(path);
    if (entry.Exists())
        return !entry.IsDirectory();
    return entry.CreateAsFile();
}

bool DeleteFileOrDirectory(const std::string& path, bool recursive)
{
    FileEntry entry(path);
    if (!entry.Exists())
        return false;
    return entry.Delete(recursive);
}

bool ParentDirectoryExists(const std::string& path)
{
    std::string text = path;
    // Trailing slashes go first: "/a/b/" becomes "/a/b", whose parent is "/a/". The root "/"
    // becomes empty and counts as having no parent.
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return true;
    // The slash is kept so that the parent of "/a" is "/", not an empty path.
    return DirectoryExists(text.substr(0, slash + 1));
}

bool MoveFileOrDirectory(const std::string& source, const std::string& destination)
{
    if (!ParentDirectoryExists(destination))
        return false;
    FileEntry from(source);
    FileEntry to(destination);
    if (from.Handler() == nullptr || to.Handler() == nullptr)
        return false;
    if (StrICmp(source.c_str(), destination.c_str()) == 0)
    {
        // Only a change of letter case when both names are one file (a
        // case-insensitive store); otherwise they are two files, and the
        // other one is never replaced.
        const bool sameFile = from.Handler() == to.Handler() && from.Handler()->IsSameFile(from.Path(), to.Path());
        // This must precede the existence test: on a case-insensitive store the new name already
        // exists as the source itself, and the rename would be refused.
        if (sameFile)
            return from.Move(to);
        if (to.Exists())
            return false;
        return from.Move(to);
    }
    // Only a directory is refused here; an existing file is left to Move.
    if (to.IsExistingDirectory())
        return false;
    return from.Move(to);
}
