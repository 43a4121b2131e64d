/*
 * Turns the path stored in a streamed reference into one that may be opened, or refuses it. The
 * source is first tested for the archive prefix; what follows the prefix, or else the whole
 * source, is broken into components and joined again under the archive root or the data folder.
 * The output is written only on success.
 */
#include "files/StreamedResource.h"
#include "core/utility/PathNameUtility.h"
#include "files/AssetBundleFileSystem.h"
#include "files/FileSystem.h"
#include "files/LocalFileSystem.h"
#include <vector>

bool StreamedResource::Equals(const StreamedResource& a, const StreamedResource& b)
{
    return a.m_Source == b.m_Source && a.m_Offset == b.m_Offset && a.m_Size == b.m_Size;
}

namespace
{
// The components of a relative name with "." and empty ones dropped; false
// for a name that could leave its folder or name another kind of path.
bool RelativeComponents(const std::string& name, std::string* joined)
{
    if (name.empty() || name.find('\0') != std::string::npos)
        return false;
    // Backslashes become slashes first, so the checks below see one separator: "sounds\.\a.res"
    // ends as "sounds/a.res".
    std::string text = name;
    for (char& c : text)
        if (c == '\\')
            c = '/';
    if (text[0] == '/' || text.find(':') != std::string::npos)
        return false;
    std::string result;
    for (const std::string& component : SplitPathComponents(text.c_str(), text.size(), '/'))
    {
        if (component == ".")
            continue;
        // Refused even where the result would stay inside, as in "a/../b".
        if (component == "..")
            return false;
        result = AppendPathName(result, component);
    }
    // Names such as "." leave nothing to open.
    if (result.empty())
        return false;
    *joined = result;
    return true;
}
}

bool StreamedResource::ResolveSourcePath(const std::string& source, const std::string& dataFolder, std::string* out)
{
    static const std::string kArchiveRoot = GetArchivePath("");
    std::string relative;
    if (source.compare(0, kArchiveRoot.size(), kArchiveRoot) == 0)
    {
        if (!RelativeComponents(source.substr(kArchiveRoot.size()), &relative))
            return false;
        *out = GetArchivePath(relative);
        return true;
    }
    // Without a data folder there is no base to resolve against.
    if (dataFolder.empty() || !RelativeComponents(source, &relative))
        return false;
    *out = AppendPathName(dataFolder, relative);
    return true;
}

bool StreamedResource::ResolveSourcePath(std::string* out) const
{
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
        return false;
    return ResolveSourcePath(m_Source, fileSystem->LocalHandler()->DataFolder(), out);
}
