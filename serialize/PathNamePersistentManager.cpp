// The persistent manager that names its files by path, compared without
// regard to case.
#include "serialize/PersistentManager.h"
#include "core/utility/StringUtility.h"
#include <map>
#include <string>

PathNamePersistentManager::~PathNamePersistentManager()
{
    m_PathToIndex.clear();
    m_Paths.clear();
}

int PathNamePersistentManager::InsertFileIdentifier(const FileIdentifier& identifier, bool create)
{
    return InsertPathName(identifier.pathName.c_str(), create);
}

int PathNamePersistentManager::InsertPathName(const char* path, bool create)
{
    // The lowered path is the lookup key alone; m_Paths keeps the first spelling. After "Level0",
    // a request for "level0" gets the same index, and GetPathName still answers "Level0".
    const std::string key = ToLower(path);
    std::map<std::string, int>::const_iterator found = m_PathToIndex.find(key);
    if (found != m_PathToIndex.end())
        return found->second;
    if (!create)
        return -1;
    // The index is the length of m_Paths before the push. AddStreamEntry must follow each push, so
    // that the per-file tables have an element at this index.
    const int index = int(m_Paths.size());
    m_PathToIndex[key] = index;
    m_Paths.push_back(path);
    AddStreamEntry();
    return index;
}

std::string PathNamePersistentManager::GetPathName(int fileIndex)
{
    // An index outside the table answers an empty path, which GetSerializedFileEntry takes as
    // nothing to open.
    return fileIndex >= 0 && size_t(fileIndex) < m_Paths.size() ? m_Paths[size_t(fileIndex)] : std::string();
}

FileIdentifier PathNamePersistentManager::GetFileIdentifier(int fileIndex)
{
    FileIdentifier identifier;
    identifier.pathName = GetPathName(fileIndex);
    return identifier;
}
