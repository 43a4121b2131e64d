#pragma once
#include <string>
#include <vector>

// A container of named files that an asset bundle can hold instead of a web
// stream or a cache folder. The file systems rely only on its path and its
// table of file names, in table order; reading the container belongs to the
// asset bundles.
class ArchiveStorage
{
public:
    ArchiveStorage(const std::string& path, const std::vector<std::string>& fileNames)
        : m_Path(path), m_FileNames(fileNames) {}

    const std::string& GetPath() const { return m_Path; }
    size_t GetFileCount() const { return m_FileNames.size(); }
    const std::string& GetFileName(size_t index) const { return m_FileNames[index]; }

private:
    std::string m_Path;
    std::vector<std::string> m_FileNames;
};
