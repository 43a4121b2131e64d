/*
 * Cuts paths to fit fixed buffers, builds and filters directory records, and gives handlers
 * default name and same-file tests. Records take their path through the same bounded copy, so a
 * stored path is terminated whatever its length. The same-file default relies on the derived
 * handler's own existence and absolute-path operations.
 */
#include "files/FileSystemHandler.h"
#include "files/FileEntry.h"
#include <cstring>

void CopyPathToBuffer(char (&buffer)[kFilePathBufferSize], const char* text)
{
    if (text == nullptr)
        text = "";
    const size_t length = strnlen(text, kFilePathBufferSize - 1);
    // The source may overlap the buffer, which memcpy would not allow.
    memmove(buffer, text, length);
    buffer[length] = '\0';
}

DirectoryEntry* AppendDirectoryEntry(DirectoryEntryList& list, const char* path, DateTime time, bool isDirectory,
                                     bool isSymLink, bool isHidden)
{
    const size_t before = list.size();
    if (!list.resize_uninitialized(before + 1))
        return nullptr;
    // The new record starts uninitialized, so a field added to DirectoryEntry must be assigned
    // here too.
    DirectoryEntry& entry = list[before];
    CopyPathToBuffer(entry.path, path);
    entry.modificationTime = time;
    entry.isDirectory = isDirectory;
    entry.isSymLink = isSymLink;
    entry.isHidden = isHidden;
    return &entry;
}

bool EnumerateFilterRejects(uint32_t filter, const DirectoryEntry& entry, const char* name)
{
    if (filter == 0)
        return false;
    // With filter 0x12, hidden files and visible directories are rejected, while visible files and
    // hidden directories stay.
    if (entry.isDirectory)
    {
        if ((filter & kSkipHiddenDirectories) && entry.isHidden)
            return true;
        if ((filter & kSkipVisibleDirectories) && !entry.isHidden)
            return true;
    }
    else
    {
        if ((filter & kSkipHiddenFiles) && entry.isHidden)
            return true;
        if ((filter & kSkipVisibleFiles) && !entry.isHidden)
            return true;
    }
    return (filter & kSkipDotNames) && name != nullptr && name[0] == '.';
}

const char* FileSystemHandler::FileName(const char* path)
{
    if (const char* slash = strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = strrchr(path, '\\'))
        return backslash + 1;
    return path;
}

bool FileSystemHandler::IsSameFile(const char* a, const char* b)
{
    // Testing existence first keeps two missing paths from counting as one file.
    return Exists(a) && Exists(b) && ToAbsolutePath(a) == ToAbsolutePath(b);
}
