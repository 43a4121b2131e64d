/*
 * Finds the running host's bundle and looks up its identifier and resource files, answering null
 * or empty text when there is nothing to give.
 */
#include "platform/ios/Bundle.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/Host.h"

namespace ios
{
const Bundle* Bundle::Main()
{
    Host* host = Host::Current();
    return host ? &host->MainBundle() : nullptr;
}

std::string Bundle::BundleIdentifier() const
{
    const Value* id = m_Info.Find("CFBundleIdentifier");
    return id ? id->StringValue() : std::string();
}

std::string Bundle::PathForResource(const std::string& name, const std::string& type) const
{
    if (name.empty() || name.find('/') != std::string::npos || type.find('/') != std::string::npos)
        return std::string();
    // An empty type adds no dot: "icon" with "png" gives "icon.png", with "" just "icon".
    std::string path = m_Path + "/" + name + (type.empty() ? "" : "." + type);
    return FileExists(path) && !IsDirectory(path) ? path : std::string();
}
}
