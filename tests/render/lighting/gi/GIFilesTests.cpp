/*
 * Checks how a scene path becomes its GI folder, how a data hash becomes a file name, and how
 * opening a GI file falls back or fails. The opening tests share a fixture that mounts two memory
 * file systems under different prefixes, because the fallback depends on which one holds the
 * folder. Log messages go through a callback into a file-wide list that SetUp empties, so a test
 * sees just its own messages.
 */
#include "core/log/LogOutput.h"
#include "files/FileAccessor.h"
#include "files/FileSystem.h"
#include "files/MemoryFileSystem.h"
#include "render/lighting/gi/GIFiles.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_Logged;
void RecordLog(const char* message, const char*, LogType) { s_Logged.push_back(message); }

TEST(GIFiles, SceneFolderAndFileName)
{
    EXPECT_EQ(GetSceneGIFolder("Assets/Levels/Mountain.scene"), "Assets/Levels/GI/Mountain");
    EXPECT_EQ(GetSceneGIFolder("mainData"), "GI/mainData");
    EXPECT_EQ(GetSceneGIFolder("Mountain.scene"), "GI/Mountain");
    Hash128 hash;
    hash.hashData.bytes[0] = 0x0a;
    hash.hashData.bytes[1] = 0x3f;
    const std::string digits = Hash128ToString(hash);
    // Byte 0 comes first, as two lowercase digits: 0x0a and 0x3f give "0a3f", so the file lands in
    // subfolder "0a".
    ASSERT_EQ(digits.substr(0, 4), "0a3f");
    EXPECT_EQ(GetGIFileName(hash, "rsc.neo"), "0a/" + digits + ".rsc.neo");
}

class GIOpenTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeMemoryLabelIDs();
        CreateFileSystem();
        GetFileSystem()->Mount(&m_Archive);
        GetFileSystem()->Mount(&m_Other);
        SetLogMessageCallback(&RecordLog, false);
        s_Logged.clear();
    }
    void TearDown() override
    {
        SetLogMessageCallback(nullptr, false);
        // The mounted file systems are members of the fixture, so they are unmounted while both
        // they and the file system still exist.
        GetFileSystem()->Unmount(&m_Other);
        GetFileSystem()->Unmount(&m_Archive);
        DestroyFileSystem();
    }
    static void Put(const std::string& path)
    {
        FileAccessor file;
        ASSERT_TRUE(file.Open(path.c_str(), kFileWrite, 0));
        uint64_t written = 0;
        ASSERT_TRUE(file.Write(4, "data", &written));
    }
    MemoryFileSystem m_Archive{"archive:/"};
    MemoryFileSystem m_Other{"other:/"};
};

TEST_F(GIOpenTest, ArchiveFoldersFallBackToTheBundlesLightmaps)
{
    ASSERT_TRUE(m_Archive.CreateAsDirectory("archive:/Bundle"));
    ASSERT_TRUE(m_Archive.CreateAsDirectory("archive:/Bundle/Lightmaps"));
    ASSERT_TRUE(m_Archive.CreateAsDirectory("archive:/Bundle/Lightmaps/0a"));
    Put("archive:/Bundle/Lightmaps/0a/x.vis");
    FileAccessor file;
    // The folder Bundle/GI/Scene was not created, so the file can only come from Bundle/Lightmaps,
    // with its "0a" subfolder kept.
    EXPECT_TRUE(OpenGIFile(file, "archive:/Bundle/GI/Scene", "0a/x.vis"));
    EXPECT_TRUE(s_Logged.empty());
    EXPECT_EQ(file.Length(), 4u);
}

TEST_F(GIOpenTest, OtherFoldersHaveNoFallbackAndReportTheFileName)
{
    ASSERT_TRUE(m_Other.CreateAsDirectory("other:/Bundle"));
    ASSERT_TRUE(m_Other.CreateAsDirectory("other:/Bundle/Lightmaps"));
    Put("other:/Bundle/Lightmaps/y.vis");
    FileAccessor file;
    EXPECT_FALSE(OpenGIFile(file, "other:/Bundle/GI/Scene", "y.vis"));
    ASSERT_EQ(s_Logged.size(), 1u);
    // The message names the relative file, without the folder that was tried.
    EXPECT_EQ(s_Logged[0], "Failed opening GI file: 'y.vis'.\n");

    ASSERT_TRUE(m_Other.CreateAsDirectory("other:/Bundle/GI"));
    ASSERT_TRUE(m_Other.CreateAsDirectory("other:/Bundle/GI/Scene"));
    Put("other:/Bundle/GI/Scene/y.vis");
    FileAccessor direct;
    EXPECT_TRUE(OpenGIFile(direct, "other:/Bundle/GI/Scene", "y.vis"));
    EXPECT_EQ(JoinGIPath("other:/Bundle/GI/Scene", "y.vis"), "other:/Bundle/GI/Scene/y.vis");
}
} // namespace
