/*
 * Binds a path to the file system handler that claims it and routes file operations there. SetPath
 * picks the handler from the text, while CopyFrom takes over another entry's binding without its
 * open file. Copy and Move work on two entries that may belong to different handlers: they let one
 * handler do the work where it serves both, and otherwise stream the bytes through FileAccessor.
 */
#include "files/FileEntry.h"
#include "core/utility/PathNameUtility.h"
#include "files/FileAccessor.h"
#include "files/FileSystem.h"
#include "files/MemoryFileSystem.h"
#include "platform/ios/FileManager.h"
#include <cstring>
#include <string>

FileEntry::FileEntry()
{
    Reset();
}

FileEntry::FileEntry(const char* path)
{
    Reset();
    SetPath(path);
}

FileEntry::~FileEntry()
{
    // The handler gets to drop what it holds for this entry before the memory goes away.
    if (m_Handler != nullptr)
        m_Handler->Detach(*this);
}

void FileEntry::Reset()
{
    memset(m_Path, 0, sizeof(m_Path));
    m_Handler = nullptr;
    m_AccessorHandler = nullptr;
    m_OpenFile = nullptr;
    m_LastError = 0;
}

void FileEntry::SetPath(const char* path)
{
    if (path == nullptr)
        path = "";
    // The caller may pass this entry's own path: route a copy of it.
    char own[kFilePathBufferSize];
    if (path >= m_Path && path < m_Path + kFilePathBufferSize)
    {
        // Reset below zeroes m_Path, which would wipe the text the caller passed in.
        CopyPathToBuffer(own, path);
        path = own;
    }
    Reset();
    CopyPathToBuffer(m_Path, path);
    for (char* c = m_Path; *c; ++c)
        if (*c == '\\')
            *c = '/';
    FileSystem* fileSystem = GetFileSystem();
    // Without a file system the entry keeps its path but stays unbound.
    if (fileSystem == nullptr)
        return;
    // The handler is chosen from the text as the caller wrote it.
    FileSystemHandler* handler = fileSystem->FindHandlerForPath(path);
    handler->Attach(*this);
}

void FileEntry::SetPathText(const char* path)
{
    CopyPathToBuffer(m_Path, path);
}

void FileEntry::CopyFrom(const FileEntry& other)
{
    // Going on with itself would clear this entry's own open file.
    if (&other == this)
        return;
    CopyPathToBuffer(m_Path, other.m_Path);
    m_Handler = other.m_Handler;
    m_AccessorHandler = other.m_AccessorHandler;
    // The open file belongs to the other entry; sharing it would let two entries close the same
    // one.
    m_OpenFile = nullptr;
    m_LastError = 0;
    if (m_Handler != nullptr)
        m_Handler->Attach(*this);
}

const char* FileEntry::FileName() const
{
    // For "a/b.txt" this gives "b.txt"; for a path ending in a slash it gives an empty string.
    if (const char* slash = strrchr(m_Path, '/'))
        return slash + 1;
    if (const char* backslash = strrchr(m_Path, '\\'))
        return backslash + 1;
    return m_Path;
}

bool FileEntry::Exists()
{
    return m_Handler != nullptr && m_Handler->Exists(m_Path);
}

bool FileEntry::IsDirectory()
{
    return m_Handler != nullptr && m_Handler->IsDirectory(m_Path);
}

bool FileEntry::IsExistingDirectory()
{
    return IsDirectory() && Exists();
}

bool FileEntry::IsLocked()
{
    return m_Handler != nullptr && m_Handler->IsLocked(m_Path);
}

bool FileEntry::CreateAsFile()
{
    return m_Handler != nullptr && m_Handler->CreateAsFile(m_Path);
}

bool FileEntry::CreateAsDirectory()
{
    return m_Handler != nullptr && m_Handler->CreateAsDirectory(m_Path);
}

bool FileEntry::SetFileFlags(uint32_t mask, uint32_t value)
{
    return m_Handler != nullptr && m_Handler->SetFileFlags(m_Path, mask, value);
}

uint64_t FileEntry::Length()
{
    return m_AccessorHandler != nullptr ? m_AccessorHandler->Length(*this) : 0;
}

bool FileEntry::Delete(bool recursive)
{
    if (m_Handler == nullptr)
        return false;
    const bool deleted = m_Handler->Delete(m_Path, recursive);
    FileSystem* fileSystem = GetFileSystem();
    // Checked even if the deletion failed.
    if (fileSystem != nullptr && m_Handler == fileSystem->MemoryHandler())
        fileSystem->UnmountMemoryFileSystemIfEmpty();
    return deleted;
}

namespace
{
// True when one of the paths names the other or a directory above it, for
// one handler. Deleting the destination would then take the source with it,
// or a directory would be copied into itself without end.
bool PathsOverlap(FileSystemHandler* handler, const char* source, const char* destination)
{
    // Climbs from the destination itself, so equal paths match at once. With source "/a/b" and
    // destination "/a/b/c" the second step reaches "/a/b" and matches. The handler compares, so
    // differently spelled paths can still be found equal.
    for (std::string above = destination; !above.empty(); above = DeleteLastPathNameComponent(above))
        if (handler->IsSameFile(above.c_str(), source))
            return true;
    // The other direction starts at the source's parent: source "/a/b/c" and destination "/a/b"
    // match on the first step.
    for (std::string above = DeleteLastPathNameComponent(source); !above.empty(); above = DeleteLastPathNameComponent(above))
        if (handler->IsSameFile(above.c_str(), destination))
            return true;
    return false;
}

// Needs a handler on both entries: Copy checks this for the outermost pair and the loop below for
// each child. Directories recurse one call per level.
bool CopyEntry(FileEntry& source, FileEntry& destination)
{
    FileSystemHandler* handler = source.Handler();
    FileSystemHandler* destinationHandler = destination.Handler();

    const bool sourceIsDirectory = handler->IsDirectory(source.Path());
    // What is at the destination is replaced. A local file copied onto a
    // local file replaces it whole only once the copy is complete (below), so
    // the file stays until then; anything else there goes first.
    std::string localDestination;
    bool replacesLocalFile = !sourceIsDirectory && ResolveLocalFilePath(destination.Path(), &localDestination);
    if (replacesLocalFile)
    {
        const std::string standing = ios::NotARegularFileReason(localDestination);
        // An empty reason means a regular file is there, and "missing" means nothing is. In both
        // cases the atomic write can do the replacing; a directory or other object at the path has
        // to be deleted first.
        replacesLocalFile = standing.empty() || standing == "missing";
    }
    if (!replacesLocalFile)
        destinationHandler->Delete(destination.Path(), true);

    if (sourceIsDirectory)
    {
        destinationHandler->CreateAsDirectory(destination.Path());
        DirectoryEntryList list(kMemFile);
        uint32_t opaque = 0;
        handler->Enumerate(source.Path(), list, false, &opaque, 0);
        for (const DirectoryEntry& listed : list)
        {
            FileEntry child(listed.path);
            // Copying "/a" to "/b", a listed "/a/x.txt" gets the target "/b/x.txt". Each child is
            // bound afresh from its path.
            const std::string target = std::string(destination.Path()) + "/" + child.FileName();
            FileEntry childDestination(target.c_str());
            if (child.Handler() == nullptr || childDestination.Handler() == nullptr)
                return false;
            // The first failing child ends the copy, and siblings copied before it stay at the
            // destination.
            if (!CopyEntry(child, childDestination))
                return false;
        }
        return true;
    }

    // One handler serving both sides copies by itself; the accessors below are for pairs that
    // differ, such as memory to disk.
    if (handler == destinationHandler && source.AccessorHandler() == destination.AccessorHandler())
        return handler->Copy(source, destination);

    FileAccessor from;
    if (!from.Open(source, kFileRead, 0))
        return false;
    if (replacesLocalFile)
        return CopyOpenFileBytesReplacing(from, localDestination);
    FileAccessor to;
    if (!to.Open(destination, kFileWrite, 0))
        return false;
    return CopyOpenFileBytes(from, to);
}
}

bool FileEntry::Copy(FileEntry& destination)
{
    if (m_Handler == nullptr || destination.m_Handler == nullptr)
        return false;
    // Never replace a file with itself, nor a tree with a copy of itself.
    if (m_Handler == destination.m_Handler && PathsOverlap(m_Handler, m_Path, destination.m_Path))
        return false;
    return CopyEntry(*this, destination);
}

bool FileEntry::Move(FileEntry& destination)
{
    if (m_Handler == nullptr || destination.m_Handler == nullptr)
        return false;
    // A rename that fails is no final answer: the code falls through to copying.
    if (m_Handler == destination.m_Handler && m_AccessorHandler == destination.m_AccessorHandler
        && m_Handler->Move(*this, destination))
        return true;
    if (!Copy(destination))
        return false;
    // The source goes only after a complete copy. Copy has refused overlapping paths, so this
    // recursive delete cannot take the new copy along. If the delete fails, the result is false
    // although the copy stands.
    return Delete(true);
}
