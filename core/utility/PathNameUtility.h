#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Path-name arithmetic on '/'-separated paths.

// Joins with exactly one '/' at the joint; an empty side gives the other.
std::string AppendPathName(std::string_view path, std::string_view component);
// path + "." + extension; the path unchanged when the extension is empty.
std::string AppendPathNameExtension(std::string_view path, std::string_view extension);
// Text after the last '.' that follows the last '/', else empty.
std::string GetPathNameExtension(std::string_view path);
// The path without its extension and the '.'.
std::string DeletePathNameExtension(std::string_view path);
// Text before the last '/'; empty when there is none.
std::string DeleteLastPathNameComponent(std::string_view path);
// Text after the last '/'; the whole path when there is none.
std::string GetLastPathNameComponent(std::string_view path);
// The non-empty pieces between separators.
std::vector<std::string> SplitPathComponents(const char* text, size_t length, char separator);
// Drops the first character when the path starts with exactly one '/' and is
// longer than one character.
std::string StripLeadingSlash(std::string_view path);
// Every '\' becomes '/', in place.
void ConvertBackslashesToSlashes(char* text);
// Pointer into text after the prefix (at its start when anchored, anywhere
// otherwise) and after any '/' that follow it; text itself when not found.
const char* SkipPathPrefix(const char* text, const char* prefix, size_t prefixLength, bool anchored);
// Plain '/' path without drive letters and network prefixes.
std::string StripPlatformPathPrefix(std::string_view path);
// Resolves "." and "..". With dropLeadingUp the result is always relative and
// never climbs above its start: a ".." with nothing before it is dropped and
// a leading '/' is removed. This is the guard for names that come from
// outside (archive entries).
std::string NormalizePathName(std::string_view path, bool dropLeadingUp);
