#pragma once
#include "core/threads/Mutex.h"
#include "files/FileSystemHandler.h"
#include "files/MemoryFile.h"
#include <map>
#include <string>

// A file or directory in memory. A directory has no contents.
struct MemoryFileNode
{
    enum State : int32_t
    {
        kReading = 1,
        kWriting = 2,
        kIdle = 8,
    };

    MemoryFileData* contents; // one reference; null for a directory
    DateTime modificationTime;
    int32_t state;
};

// Files and directories kept in memory under a root ("mem:/"). Paths are
// case-insensitive: a node's key is the text after the first occurrence of
// the root, without leading '/' and in lower case. One writer at a time per
// file; readers that are open do not stop a writer.
//
// The handler's lock guards the node map and every node record; it is always
// taken before a contents lock, never after.
class MemoryFileSystem : public FileSystemHandler
{
public:
    explicit MemoryFileSystem(const char* root, MemLabelIdentifier label = kMemFile);
    ~MemoryFileSystem() override;

    // Copy puts a file's bytes into new contents at the destination (replacing
    // a file there; a directory or a file open for writing is not replaced).
    // Move renames a file or a directory with everything below it. An existing
    // destination file is replaced unless it is open for writing; a directory
    // is never replaced, nor moved below itself.
    QUARN_DECLARE_FILE_SYSTEM_HANDLER_OVERRIDES

    // True when the map holds only the root node.
    bool IsEmpty();
    // Finds or creates the path's node and gives it new single-block contents
    // (see SingleBlockMemoryFileData). True.
    bool CreateFileFromBuffer(const char* path, void* data, uint64_t size, bool takeOwnership);

    // The node key of a path; the root text without its trailing '/'.
    std::string KeyOf(const char* path) const;
    const std::string& Root() const { return m_Root; }

private:
    typedef std::map<std::string, MemoryFileNode*> NodeMap;

    MemoryFileNode* FindNode(const std::string& key);
    MemoryFileNode* NewNode(MemoryFileData* contents);
    void FreeNode(MemoryFileNode* node);
    MemoryFileData* NewBlockContents();
    bool HasNodesBelow(const std::string& key);
    MemoryFile* FileOf(FileEntry& entry);

    NodeMap m_Nodes;
    Mutex m_Lock;
    std::string m_Root;
    MemLabelIdentifier m_Label;
};
