#pragma once
#include <string>

// File-system conveniences over the engine's file system.

// True when the path already is a directory or was created as one; false
// when a file is there.
bool CreateDirectoryAt(const std::string& path);
// True when the path already is a file or an empty file was created; false
// when a directory is there (nothing changes).
bool CreateFileAt(const std::string& path);
// False when nothing exists there, else the result of the delete.
bool DeleteFileOrDirectory(const std::string& path, bool recursive = true);
// Moves a file or directory; false when the destination's parent is not an
// existing directory or the destination is an existing directory. A change
// of letter case only (both names the same file) always moves; when the names
// differ only in case but are two files, the other one is never replaced.
bool MoveFileOrDirectory(const std::string& source, const std::string& destination);
// True when the path has no parent part or its parent is an existing directory.
bool ParentDirectoryExists(const std::string& path);
