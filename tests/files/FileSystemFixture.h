/*
 * Gives each file test a fresh temporary folder and a newly created engine file system. WriteText
 * and ReadText use standard streams, so they show the disk independently of the engine. Put and
 * Get go through the engine and therefore also reach "mem:/" paths once that handler is mounted.
 */
#pragma once
#include "core/memory/MemoryLabels.h"
#include "files/FileSystem.h"
#include "files/MemoryFileSystem.h"
#include "tests/support/TempFolder.h"
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

// A file system for the test and a fresh temporary folder.
class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeMemoryLabelIDs();
        CreateFileSystem();
        ASSERT_NE(GetFileSystem(), nullptr);
        ASSERT_FALSE(m_Folder.Path().empty());
    }
    void TearDown() override
    {
        DestroyFileSystem();
        // The current directory is static and would otherwise carry over into the next test.
        FileSystem::SetCurrentDirectory("");
    }

    std::string Path(const std::string& name) const { return m_Folder / name; }
    FileSystem& Files() { return *GetFileSystem(); }
    MemoryFileSystem& Memory() { return *GetFileSystem()->MemoryHandler(); }

    static void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Writes a file through the engine's file system (any handler).
    static bool Put(const std::string& path, const std::string& text)
    {
        return WriteBufferToFile(text.data(), text.size(), path);
    }
    static std::string Get(const std::string& path)
    {
        // Stays in place when the read fails, so a failure cannot be mistaken for an empty file.
        std::string text = "<unreadable>";
        ReadStringFromFile(&text, path);
        return text;
    }

    TempFolder m_Folder;
};
