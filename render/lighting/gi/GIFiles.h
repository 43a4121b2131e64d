#pragma once
#include "core/utility/Hash128.h"
#include <string>

class FileAccessor;

// The GI data folder of a scene: the scene's directory, then "GI", then the
// scene's file name without its extension ("mainData" uses GI/mainData).
std::string GetSceneGIFolder(const std::string& scenePath);

// The file name of an object's data of one kind: the first two of the hash's
// 32 hex digits, "/", the 32 digits, "." and the extension.
std::string GetGIFileName(const Hash128& hash, const std::string& extension);

// The folder joined with the file name: as it is when a mounted file system
// claims the folder, else resolved against the current directory.
std::string JoinGIPath(const std::string& folder, const std::string& fileName);

// Opens a GI file for reading. A folder under "archive:/" falls back to the
// bundle's Lightmaps folder (archive:/A/GI/Scene -> archive:/A/Lightmaps).
// Otherwise reports "Failed opening GI file: '%s'.\n" with the file name.
bool OpenGIFile(FileAccessor& file, const std::string& folder, const std::string& fileName);
