/*
 * Checks the reference to a byte range in a resource file: equality over source, offset and size,
 * and the rules that turn a source string into a path. Resolving is tested first as a pure
 * function with a given data folder, then through the overload that takes the folder from the
 * local file system.
 */
#include "FileSystemFixture.h"
#include "files/LocalFileSystem.h"
#include "files/StreamedResource.h"

TEST(StreamedResource, EqualityComparesAllThreeFields)
{
    StreamedResource a{"sharedassets0.resource", 16, 1024};
    StreamedResource b = a;
    EXPECT_TRUE(StreamedResource::Equals(a, b));
    b.m_Size = 1023;
    EXPECT_FALSE(StreamedResource::Equals(a, b));
    b = a;
    b.m_Offset = 0;
    EXPECT_FALSE(StreamedResource::Equals(a, b));
    b = a;
    b.m_Source = "sharedassets0.resourcf";
    EXPECT_FALSE(StreamedResource::Equals(a, b));
    // The name has 22 characters, so a length of 23 adds a trailing NUL. A comparison that stopped
    // at the NUL would call the two equal.
    b.m_Source = std::string("sharedassets0.resource\0", 23);
    EXPECT_FALSE(StreamedResource::Equals(a, b)) << "lengths differ";
}

TEST(StreamedResource, SourcesResolveOnlyInsideTheDataFolderOrABundle)
{
    struct Case { std::string source; bool resolved; const char* path; } cases[] = {
        {"sharedassets0.resource", true, "/app/Data/sharedassets0.resource"},
        {"./sub//clip.resource", true, "/app/Data/sub/clip.resource"},
        {"sub\\clip.resource", true, "/app/Data/sub/clip.resource"},
        {"archive:/CAB-1a2b/CAB-1a2b.resource", true, "archive:/CAB-1a2b/CAB-1a2b.resource"},
        {"/etc/passwd", false, ""},
        {"\\etc\\passwd", false, ""},
        {"../secret", false, ""},
        {"sub/../../secret", false, ""},
        {"sub/..", false, ""},
        {"archive:/../escape", false, ""},
        {"archive:/", false, ""},
        {"mem:/x", false, ""},
        {"x/mem:/y", false, ""},
        {"C:/windows", false, ""},
        {std::string("ok\0/../../x", 11), false, ""},
        {"", false, ""},
        {".", false, ""},
    };
    for (const Case& c : cases)
    {
        // A refused source must leave the output as it was, so it starts with a known value. The
        // row with an embedded NUL passes its length, 11, since otherwise the string would end at
        // "ok" and resolve.
        std::string out = "unchanged";
        EXPECT_EQ(StreamedResource::ResolveSourcePath(c.source, "/app/Data", &out), c.resolved) << c.source;
        EXPECT_EQ(out, c.resolved ? c.path : "unchanged") << c.source;
    }
}

using StreamedResourceFileSystemTest = FileSystemTest;

TEST_F(StreamedResourceFileSystemTest, TheDataFolderIsTheLocalFileSystems)
{
    SetDataFolder(Path("Data"));
    StreamedResource resource{"level0.resource", 0, 4};
    std::string path;
    ASSERT_TRUE(resource.ResolveSourcePath(&path));
    EXPECT_EQ(path, Path("Data/level0.resource"));
    SetDataFolder("");
}
