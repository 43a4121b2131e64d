#pragma once
#include <string>
#include <vector>

namespace ios
{
// The application's standard folders in the user domain.
enum class SearchPathDirectory { Documents, Library, Caches };

// Folders of the running host's data home for the given kind (one entry; an
// empty list when no host runs).
std::vector<std::string> SearchPathForDirectoriesInUserDomain(SearchPathDirectory directory);

bool FileExists(const std::string& path);
bool IsDirectory(const std::string& path);
// Creates the folder, with its missing parents when intermediate is set.
bool CreateDirectory(const std::string& path, bool intermediate, std::string* error);
bool ReadFile(const std::string& path, std::string* contents, std::string* error);
// Writes a temporary file beside the target, syncs it and renames it over the
// target: readers see the old or the new contents, never a mix.
bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string* error);
bool RemoveFile(const std::string& path, std::string* error);

// Extended file attributes. Names are the platform's ("com.apple.MobileBackup");
// on this system they live in the user attribute namespace.
bool SetExtendedAttribute(const std::string& path, const std::string& name, const void* value, size_t size);
bool RemoveExtendedAttribute(const std::string& path, const std::string& name);
bool GetExtendedAttribute(const std::string& path, const std::string& name, std::string* value);

// Text of the last system error (strerror of errno).
std::string SystemErrorText(int error);
}
