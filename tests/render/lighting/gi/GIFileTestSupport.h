#pragma once
// Writing one GI file of a data hash into a folder of the engine's file
// system, through the kit's stream, as the GI loaders will read it.
#include "core/utility/Hash128.h"
#include "files/FileAccessor.h"
#include "files/FileSystem.h"
#include "render/lighting/gi/GIFiles.h"
#include "render/lighting/gi/QuarnGeoStream.h"
#include <string>

namespace gitest
{
// The key's file of the extension under the folder, its bytes from the writer
// (which writes to a Geo::IGeoStream); true when the file opened and the
// stream took every write.
template<class Writer>
bool WriteGIFile(const std::string& folder, const Hash128& key, const std::string& extension, Writer writer)
{
    const std::string name = GetGIFileName(key, extension);
    GetFileSystem()->CreateDirectoryRecursive((folder + "/" + name.substr(0, 2)).c_str());
    FileAccessor file;
    if (!file.Open((folder + "/" + name).c_str(), kFileWrite, 0))
        return false;
    bool written = false;
    {
        QuarnGeoStream stream(&file);
        writer(stream);
        written = stream.IsOk();
    }
    file.Close();
    return written;
}
} // namespace gitest
