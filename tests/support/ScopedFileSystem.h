#pragma once
#include "files/FileSystem.h"

// The engine's file system for the length of a test, when the process has
// none yet (the application's folders, such as the persistent data path,
// exist only with one).
struct ScopedFileSystem
{
    bool made = GetFileSystem() == nullptr;
    ScopedFileSystem()
    {
        if (made)
            CreateFileSystem();
    }
    ~ScopedFileSystem()
    {
        if (made)
            DestroyFileSystem();
    }
    ScopedFileSystem(const ScopedFileSystem&) = delete;
    ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;
};
