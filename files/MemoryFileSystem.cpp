/*
 * Keeps a tree of files and directories as one flat, sorted map from path key to node. Calls that
 * name a path turn it into a key with KeyOf and look it up; what lies below a directory is the run
 * of keys sharing its prefix. Open gives the entry a MemoryFile with its own reference to the
 * node's contents, and later reads, writes and seeks go to that object without touching the map. A
 * node can therefore be deleted or given new contents while files are open on the old ones. Close
 * drops the file's reference and settles the node's state, which decides whether the next reader
 * or writer is admitted.
 */
#include "files/MemoryFileSystem.h"
#include "core/utility/PathNameUtility.h"
#include "files/FileEntry.h"
#include <cstring>
#include <vector>

namespace
{
// A text shorter than the prefix simply compares unequal.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Keys below the directory with the given key begin with this prefix; every
// key lies below the root (empty key).
std::string BelowPrefix(const std::string& key)
{
    // The slash keeps siblings apart: "data" gives "data/", which matches "data/a" but not
    // "database". Keys with a common prefix are adjacent in the sorted map, so scans start at
    // lower_bound and stop at the first mismatch.
    return key.empty() ? std::string() : key + "/";
}

// Gives up one reference only; open files may keep the contents alive.
void ReleaseContents(MemoryFileData* contents)
{
    if (contents != nullptr)
        contents->Release(contents->GetMemoryLabel());
}
}

MemoryFileSystem::MemoryFileSystem(const char* root, MemLabelIdentifier label)
    : m_Root(root != nullptr ? root : ""), m_Label(label)
{
    // A root of "mem:/" is kept as "mem:", so KeyOf can skip however many slashes follow it and
    // Enumerate can add exactly one.
    if (!m_Root.empty() && m_Root.back() == '/')
        m_Root.pop_back();
    // The root directory lives under the empty key from the start. IsEmpty counts on it, and
    // Delete and Move refuse to remove it.
    m_Nodes[std::string()] = NewNode(nullptr);
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (NodeMap::value_type& item : m_Nodes)
        FreeNode(item.second);
    m_Nodes.clear();
}

// Takes over the caller's reference to the contents even on failure, so a caller that gets null
// must not release them again. Null contents make a directory.
MemoryFileNode* MemoryFileSystem::NewNode(MemoryFileData* contents)
{
    MemoryFileNode* node = QuarnNew<MemoryFileNode>(m_Label);
    if (node == nullptr)
    {
        ReleaseContents(contents);
        return nullptr;
    }
    node->contents = contents;
    node->modificationTime = DateTime();
    node->state = MemoryFileNode::kIdle;
    return node;
}

void MemoryFileSystem::FreeNode(MemoryFileNode* node)
{
    if (node == nullptr)
        return;
    ReleaseContents(node->contents);
    QuarnDelete(node, m_Label);
}

MemoryFileData* MemoryFileSystem::NewBlockContents()
{
    // The first label is for allocating the object, the second goes to its constructor for the
    // blocks.
    return QuarnNew<MultiBlocksMemoryFileData>(m_Label, m_Label, uint64_t(MultiBlocksMemoryFileData::kDefaultBlockSize));
}

// With the root "mem:", both "mem:/Data/A.txt" and "data/a.txt" give "data/a.txt". The root itself
// is matched before lowering and so by exact case, and only the letters A to Z are folded. A
// trailing slash stays in the key.
std::string MemoryFileSystem::KeyOf(const char* path) const
{
    const char* rest = path;
    if (!m_Root.empty())
        if (const char* found = strstr(path, m_Root.c_str()))
            rest = found + m_Root.size();
    while (*rest == '/')
        ++rest;
    std::string key = rest;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return key;
}

MemoryFileNode* MemoryFileSystem::FindNode(const std::string& key)
{
    NodeMap::iterator found = m_Nodes.find(key);
    return found != m_Nodes.end() ? found->second : nullptr;
}

bool MemoryFileSystem::HasNodesBelow(const std::string& key)
{
    const std::string prefix = BelowPrefix(key);
    // For the root the prefix is empty and its own key matches too, so the key itself has to be
    // skipped.
    for (NodeMap::iterator it = m_Nodes.lower_bound(prefix); it != m_Nodes.end() && StartsWith(it->first, prefix); ++it)
        if (it->first != key)
            return true;
    return false;
}

MemoryFile* MemoryFileSystem::FileOf(FileEntry& entry)
{
    // The cast is unchecked: the entry's open file must be one that this handler's Open has set.
    return static_cast<MemoryFile*>(entry.OpenFile());
}

bool MemoryFileSystem::Open(FileEntry& entry, FilePermission mode, uint32_t /*flags*/)
{
    MemoryFile* file = nullptr;
    {
        Mutex::AutoLock lock(m_Lock);
        const std::string key = KeyOf(entry.Path());
        MemoryFileNode* node = FindNode(key);
        if (mode == kFileRead)
        {
            // Opening for reading never creates a file, and it is refused while a writer has the
            // file open.
            if (node != nullptr && !(node->contents != nullptr && node->state == MemoryFileNode::kWriting))
            {
                node->state = MemoryFileNode::kReading;
                file = QuarnNew<MemoryFile>(m_Label, node->contents, kFileRead, m_Label);
            }
        }
        else if (mode >= kFileWrite && mode <= kFileAppend)
        {
            // Opening for writing creates a missing file. Its parent directories are neither
            // required nor created.
            if (node == nullptr)
            {
                MemoryFileData* contents = NewBlockContents();
                if (contents != nullptr && (node = NewNode(contents)) != nullptr)
                    m_Nodes[key] = node;
            }
            // One writer at a time; a directory is never opened for writing.
            if (node != nullptr && node->contents != nullptr && node->state != MemoryFileNode::kWriting)
            {
                // Remembered so that a failed open can withdraw its claim; a file with open
                // readers goes back to kReading and not to kIdle.
                const int32_t previous = node->state;
                node->state = MemoryFileNode::kWriting;
                file = QuarnNew<MemoryFile>(m_Label, node->contents, mode, m_Label);
                bool prepared = file != nullptr;
                // Truncation acts on the shared contents, so readers that are already open see the
                // length drop to 0 as well. Append keeps the bytes and starts at the end.
                if (prepared && mode == kFileWrite)
                    prepared = file->SetLength(0);
                else if (prepared && mode == kFileAppend)
                    prepared = file->Seek(0, kFileOriginEnd);
                if (!prepared)
                {
                    if (file != nullptr)
                        file->Close();
                    node->state = previous;
                }
            }
        }
    }
    // The entry is bound and given its file only on success; a failed open changes nothing in it
    // but the error code.
    if (file != nullptr && file->IsOpen())
    {
        entry.Bind(this);
        entry.SetOpenFile(file);
        return true;
    }
    QuarnDelete(file, m_Label);
    entry.SetLastError(-1);
    return false;
}

bool MemoryFileSystem::Close(FileEntry& entry)
{
    MemoryFile* file = FileOf(entry);
    if (file == nullptr)
        return false;
    // Mode and contents must be fetched before the file is deleted. Afterwards the pointer is only
    // compared, never followed.
    const bool wasWriter = file->Mode() != kFileRead;
    const MemoryFileData* contents = file->Contents();
    Mutex::AutoLock lock(m_Lock);
    // The file goes first because it holds a reference: with no other file open, the count falls
    // from 2 to 1 and the test below sees an idle node.
    QuarnDelete(file, m_Label);
    entry.SetLastError(0);
    entry.SetOpenFile(nullptr);
    MemoryFileNode* node = FindNode(KeyOf(entry.Path()));
    // The node may have been deleted while the file was open; closing still succeeds.
    if (node == nullptr)
        return true;
    // With a writer and a reader open the count is 3. The writer's close leaves 2 and sets
    // kReading, the reader's close leaves 1 and sets kIdle; if the reader closes first, the state
    // stays kWriting. Comparing the contents keeps a late close from clearing the claim of a new
    // writer when the path was deleted and created again.
    if (node->contents == nullptr || node->contents->GetRefCount() == 1)
        node->state = MemoryFileNode::kIdle;
    else if (wasWriter && node->contents == contents && node->state == MemoryFileNode::kWriting)
        node->state = MemoryFileNode::kReading; // the writer is gone; only readers hold the contents
    return true;
}

bool MemoryFileSystem::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    MemoryFile* file = FileOf(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, bytesRead);
}

bool MemoryFileSystem::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    MemoryFile* file = FileOf(entry);
    return file != nullptr && file->Read(size, buffer, bytesRead);
}

bool MemoryFileSystem::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    MemoryFile* file = FileOf(entry);
    return file != nullptr && file->WriteAt(position, size, data, bytesWritten);
}

bool MemoryFileSystem::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    MemoryFile* file = FileOf(entry);
    return file != nullptr && file->Write(size, data, bytesWritten);
}

bool MemoryFileSystem::Seek(FileEntry& entry, int64_t offset, FileOrigin origin)
{
    MemoryFile* file = FileOf(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t MemoryFileSystem::Position(FileEntry& entry)
{
    MemoryFile* file = FileOf(entry);
    return file != nullptr ? file->Position() : 0;
}

bool MemoryFileSystem::SetLength(FileEntry& entry, uint64_t length)
{
    MemoryFile* file = FileOf(entry);
    return file != nullptr && file->SetLength(length);
}

uint64_t MemoryFileSystem::Length(FileEntry& entry)
{
    // An open file answers from its own contents, even if its node is gone. Otherwise the path is
    // looked up, and 0 stands for an empty file, a directory or a missing node alike.
    if (MemoryFile* file = FileOf(entry))
        return file->Length();
    Mutex::AutoLock lock(m_Lock);
    MemoryFileNode* node = FindNode(KeyOf(entry.Path()));
    return node != nullptr && node->contents != nullptr ? node->contents->Length() : 0;
}

bool MemoryFileSystem::ClaimsPath(const char* path)
{
    // Accepts the root anywhere in the path, as KeyOf does, while IsAbsolutePath wants it at the
    // start.
    return strstr(path, m_Root.c_str()) != nullptr;
}

std::string MemoryFileSystem::ToAbsolutePath(const char* path)
{
    return AppendPathName(m_Root, path);
}

bool MemoryFileSystem::IsAbsolutePath(const char* path)
{
    return strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

void MemoryFileSystem::Attach(FileEntry& entry)
{
    entry.Bind(this);
}

void MemoryFileSystem::Detach(FileEntry&)
{
}

const char* MemoryFileSystem::HandlerName()
{
    return "Memory";
}

bool MemoryFileSystem::ParentPath(const char* path, std::string& parent)
{
    // The parent is filled in even when the result is false, which only says that no such node
    // exists.
    parent = DeleteLastPathNameComponent(path);
    Mutex::AutoLock lock(m_Lock);
    return FindNode(KeyOf(parent.c_str())) != nullptr;
}

bool MemoryFileSystem::IsDirectory(const char* path)
{
    Mutex::AutoLock lock(m_Lock);
    MemoryFileNode* node = FindNode(KeyOf(path));
    return node != nullptr && node->contents == nullptr;
}

bool MemoryFileSystem::IsSymLink(const char*)
{
    return false;
}

DateTime MemoryFileSystem::ModificationTime(const char* path)
{
    Mutex::AutoLock lock(m_Lock);
    MemoryFileNode* node = FindNode(KeyOf(path));
    return node != nullptr ? node->modificationTime : DateTime();
}

bool MemoryFileSystem::IsLocked(const char* path)
{
    Mutex::AutoLock lock(m_Lock);
    MemoryFileNode* node = FindNode(KeyOf(path));
    return node != nullptr && node->contents != nullptr && node->state == MemoryFileNode::kWriting;
}

bool MemoryFileSystem::SetFileFlags(const char*, uint32_t, uint32_t)
{
    return false;
}

bool MemoryFileSystem::CreateAsFile(const char* path)
{
    Mutex::AutoLock lock(m_Lock);
    const std::string key = KeyOf(path);
    // An existing node of either kind makes creation fail, so nothing is replaced here.
    if (FindNode(key) != nullptr)
        return false;
    MemoryFileData* contents = NewBlockContents();
    if (contents == nullptr)
        return false;
    MemoryFileNode* node = NewNode(contents);
    // NewNode has already released the contents.
    if (node == nullptr)
        return false;
    m_Nodes[key] = node;
    return true;
}

bool MemoryFileSystem::CreateAsDirectory(const char* path)
{
    Mutex::AutoLock lock(m_Lock);
    const std::string key = KeyOf(path);
    if (FindNode(key) != nullptr)
        return false;
    MemoryFileNode* node = NewNode(nullptr);
    if (node == nullptr)
        return false;
    m_Nodes[key] = node;
    return true;
}

bool MemoryFileSystem::Delete(const char* path, bool recursive)
{
    const std::string key = KeyOf(path);
    if (key.empty())
        return false;
    Mutex::AutoLock lock(m_Lock);
    NodeMap::iterator found = m_Nodes.find(key);
    if (found == m_Nodes.end())
        return false;
    if (found->second->contents == nullptr)
    {
        // Without recursive, a directory that still has something below it is left untouched.
        if (!recursive && HasNodesBelow(key))
            return false;
        const std::string prefix = BelowPrefix(key);
        NodeMap::iterator it = m_Nodes.lower_bound(prefix);
        while (it != m_Nodes.end() && StartsWith(it->first, prefix))
        {
            // Open files below the directory keep their contents through their own references. The
            // directory's own key lacks the trailing slash, so its node survives this loop and is
            // freed after it.
            FreeNode(it->second);
            it = m_Nodes.erase(it);
        }
        found = m_Nodes.find(key);
    }
    FreeNode(found->second);
    m_Nodes.erase(found);
    return true;
}

bool MemoryFileSystem::DeleteTree(const char*)
{
    return false;
}

bool MemoryFileSystem::ResolveSymLink(FileEntry&, FileEntry&)
{
    return false;
}

bool MemoryFileSystem::Copy(FileEntry& source, FileEntry& destination)
{
    // Held through the whole copy, so neither node can vanish. A writer already open on the source
    // can still write between two chunks, because writing takes just the contents lock.
    Mutex::AutoLock lock(m_Lock);
    const std::string sourceKey = KeyOf(source.Path());
    const std::string destinationKey = KeyOf(destination.Path());
    MemoryFileNode* from = FindNode(sourceKey);
    if (from == nullptr || from->contents == nullptr || destinationKey.empty() || destinationKey == sourceKey)
        return false;
    MemoryFileNode* to = FindNode(destinationKey);
    if (to != nullptr && (to->contents == nullptr || to->state == MemoryFileNode::kWriting))
        return false;

    MemoryFileData* copy = NewBlockContents();
    if (copy == nullptr)
        return false;
    const uint64_t length = from->contents->Length();
    // A file of 150000 bytes is copied in chunks of 65536, 65536 and 18928; an empty one needs no
    // buffer.
    const uint64_t bufferSize = length < 65536 ? length : 65536;
    void* buffer = bufferSize != 0 ? AllocateWithLabel(size_t(bufferSize), 16, m_Label, 0, "", __LINE__) : nullptr;
    bool ok = bufferSize == 0 || buffer != nullptr;
    for (uint64_t done = 0; ok && done < length;)
    {
        const uint64_t count = from->contents->Read(done, bufferSize, buffer);
        // A read of 0 bytes means the source became shorter than the length taken above; the copy
        // then fails instead of looping forever.
        ok = count != 0 && copy->Write(done, count, buffer) == count;
        done += count;
    }
    if (buffer != nullptr)
        FreeWithLabel(buffer, m_Label);
    if (!ok)
    {
        ReleaseContents(copy);
        return false;
    }
    if (to != nullptr)
    {
        // The old contents are released only after the copy is complete, so a failed copy leaves
        // the destination as it was. Readers of the old contents keep them, and the node becomes
        // idle because nothing else refers to the new ones yet.
        ReleaseContents(to->contents);
        to->contents = copy;
        to->state = MemoryFileNode::kIdle;
        return true;
    }
    MemoryFileNode* node = NewNode(copy);
    if (node == nullptr)
        return false;
    m_Nodes[destinationKey] = node;
    return true;
}

bool MemoryFileSystem::Move(FileEntry& source, FileEntry& destination)
{
    Mutex::AutoLock lock(m_Lock);
    const std::string sourceKey = KeyOf(source.Path());
    const std::string destinationKey = KeyOf(destination.Path());
    if (sourceKey.empty() || destinationKey.empty())
        return false;
    MemoryFileNode* from = FindNode(sourceKey);
    if (from == nullptr)
        return false;
    if (destinationKey == sourceKey)
        return true;
    // Moving "a" to "a/b" would put a directory inside itself. The slash in the prefix still lets
    // "a" become "ab".
    if (StartsWith(destinationKey, BelowPrefix(sourceKey)))
        return false;
    if (MemoryFileNode* to = FindNode(destinationKey))
    {
        // Only a file can replace a file.
        if (to->contents == nullptr || from->contents == nullptr || to->state == MemoryFileNode::kWriting)
            return false;
        FreeNode(to);
        m_Nodes.erase(destinationKey);
    }
    // Nodes below a destination that has no node of its own would collide.
    if (HasNodesBelow(destinationKey))
        return false;

    // The nodes are gathered before the map is touched: a key cannot be changed in place, and the
    // scan must not walk a map that is being altered.
    std::vector<std::pair<std::string, MemoryFileNode*>> moving;
    moving.emplace_back(sourceKey, from);
    if (from->contents == nullptr)
    {
        const std::string prefix = BelowPrefix(sourceKey);
        for (NodeMap::iterator it = m_Nodes.lower_bound(prefix); it != m_Nodes.end() && StartsWith(it->first, prefix); ++it)
            moving.emplace_back(it->first, it->second);
    }
    for (const auto& item : moving)
        m_Nodes.erase(item.first);
    // Only the front of the key changes: moving "a" to "b" turns "a/x.txt" into "b" + "/x.txt".
    // The node records are kept, and with them their contents, state and time.
    for (const auto& item : moving)
        m_Nodes[destinationKey + item.first.substr(sourceKey.size())] = item.second;
    return true;
}

bool MemoryFileSystem::Enumerate(const char* path, DirectoryEntryList& list, bool recursive, void*, uint32_t filter)
{
    const bool absolute = IsAbsolutePath(path);
    std::string key = KeyOf(path);
    // KeyOf keeps a trailing slash, so "mem:/data/" gives "data/", which would not match the
    // stored key "data".
    if (!key.empty() && key.back() == '/')
        key.pop_back();
    Mutex::AutoLock lock(m_Lock);
    if (!key.empty() && FindNode(key) == nullptr)
        return false;
    const std::string prefix = BelowPrefix(key);
    for (NodeMap::iterator it = m_Nodes.lower_bound(prefix); it != m_Nodes.end() && StartsWith(it->first, prefix); ++it)
    {
        if (it->first == key)
            continue;
        // A further slash after the prefix marks a deeper level: listing "data" yields "data/sub"
        // but skips "data/sub/x".
        if (!recursive && it->first.find('/', prefix.size()) != std::string::npos)
            continue;
        // Results follow the form of the query, with the root in front if the path had it there.
        // They are built from keys and so come out in lower case.
        const std::string recordPath = absolute ? m_Root + "/" + it->first : it->first;
        DirectoryEntry* record = AppendDirectoryEntry(list, recordPath.c_str(), it->second->modificationTime,
                                                      it->second->contents == nullptr, false, false);
        if (record == nullptr)
            continue;
        // The filter needs a finished record, so the entry is appended first and taken off the end
        // again if rejected.
        if (filter != 0 && EnumerateFilterRejects(filter, *record, GetLastPathNameComponent(record->path).c_str()))
            list.pop_back();
    }
    return true;
}

bool MemoryFileSystem::Exists(const char* path)
{
    Mutex::AutoLock lock(m_Lock);
    return FindNode(KeyOf(path)) != nullptr;
}

bool MemoryFileSystem::IsSameFile(const char* a, const char* b)
{
    const std::string key = KeyOf(a);
    // Paths that differ only in case or in the root prefix count as the same, but the result is
    // true only if a node exists there.
    if (key != KeyOf(b))
        return false;
    Mutex::AutoLock lock(m_Lock);
    return FindNode(key) != nullptr;
}

bool MemoryFileSystem::IsEmpty()
{
    Mutex::AutoLock lock(m_Lock);
    return m_Nodes.size() == 1;
}

bool MemoryFileSystem::CreateFileFromBuffer(const char* path, void* data, uint64_t size, bool takeOwnership)
{
    Mutex::AutoLock lock(m_Lock);
    const std::string key = KeyOf(path);
    MemoryFileNode* node = FindNode(key);
    if (node == nullptr)
    {
        // A missing path first gets a node without contents, which the code below fills.
        node = NewNode(nullptr);
        if (node == nullptr)
            return false;
        m_Nodes[key] = node;
    }
    // Files open on the former contents keep them through their own references and do not see the
    // new ones.
    ReleaseContents(node->contents);
    // Without takeOwnership the buffer is used in place, so the caller must keep it alive for as
    // long as these contents use it.
    node->contents = QuarnNew<SingleBlockMemoryFileData>(m_Label, m_Label, data, size, takeOwnership);
    return node->contents != nullptr;
}
