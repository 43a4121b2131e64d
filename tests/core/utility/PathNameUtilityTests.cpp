/*
 * Checks path helpers that work on text alone: joining, extensions, splitting, prefix removal and
 * normalising. Most cases are tables of inputs with their expected results, and a failed table row
 * prints its path. The inputs use made-up paths in both slash styles.
 */
#include "core/utility/PathNameUtility.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

TEST(PathNameUtility, AppendAndExtensions)
{
    // A join has exactly one slash between two non-empty sides, whether neither, one or both bring
    // their own. An empty side adds no slash.
    struct Pair
    {
        const char* path;
        const char* component;
        const char* joined;
    } joins[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"a", "/b", "a/b"}, {"a/", "b", "a/b"},
        {"", "b", "b"}, {"a", "", "a"}, {"", "", ""},
    };
    for (const Pair& p : joins)
        EXPECT_EQ(AppendPathName(p.path, p.component), p.joined) << p.path << " + " << p.component;

    EXPECT_EQ(AppendPathNameExtension("file", "txt"), "file.txt");
    EXPECT_EQ(AppendPathNameExtension("file", ""), "file");

    // Only the last dot after the last slash counts, so the dot in dir.x is ignored and tar stays
    // in a/b.tar. A trailing dot gives an empty extension but is still removed, and .hidden is all
    // extension.
    struct ExtensionCase
    {
        const char* path;
        const char* extension;
        const char* without;
    } extensions[] = {
        {"dir.x/file", "", "dir.x/file"},
        {"a/b.tar.gz", "gz", "a/b.tar"},
        {"name.", "", "name"},
        {"plain", "", "plain"},
        {".hidden", "hidden", ""},
    };
    for (const ExtensionCase& c : extensions)
    {
        EXPECT_EQ(GetPathNameExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(DeletePathNameExtension(c.path), c.without) << c.path;
    }
}

TEST(PathNameUtility, ComponentsAndPrefixes)
{
    EXPECT_EQ(DeleteLastPathNameComponent("name"), "");
    EXPECT_EQ(DeleteLastPathNameComponent("a/b/c"), "a/b");
    // A trailing slash means the last component is empty, not b.
    EXPECT_EQ(GetLastPathNameComponent("a/b/"), "");
    EXPECT_EQ(GetLastPathNameComponent("a/b/c"), "c");
    EXPECT_EQ(GetLastPathNameComponent("name"), "name");

    const char* text = "//a///b/c//";
    // Empty pieces from leading, doubled and trailing slashes are left out.
    EXPECT_EQ(SplitPathComponents(text, strlen(text), '/'), (std::vector<std::string>{"a", "b", "c"}));
    // Only the first five characters, //a//, are split, so b is not reached.
    EXPECT_EQ(SplitPathComponents(text, 5, '/'), (std::vector<std::string>{"a"}));

    EXPECT_EQ(StripLeadingSlash("/a"), "a");
    // A slash is removed only when it stands alone in front of something; a double slash or a bare
    // one stays.
    EXPECT_EQ(StripLeadingSlash("//a"), "//a");
    EXPECT_EQ(StripLeadingSlash("/"), "/");
    EXPECT_EQ(StripLeadingSlash("a"), "a");

    // A writable array, because the text is changed in place. Slashes are replaced one for one, so
    // a doubled backslash gives a doubled slash.
    char backslashes[] = "a\\b\\\\c";
    ConvertBackslashesToSlashes(backslashes);
    EXPECT_STREQ(backslashes, "a/b//c");

    const char* full = "/data/app/Raw//file.txt";
    // The prefix is 13 characters long, and both slashes that follow it are skipped as well.
    EXPECT_STREQ(SkipPathPrefix(full, "/data/app/Raw", 13, true), "file.txt");
    // With true the prefix must stand at the start, so /app is not matched and the input comes
    // back unchanged. With false it is found further in.
    EXPECT_STREQ(SkipPathPrefix(full, "/app", 4, true), full);
    EXPECT_STREQ(SkipPathPrefix(full, "/app", 4, false), "Raw//file.txt");
    EXPECT_STREQ(SkipPathPrefix(full, "/nothere", 8, false), full);
}

TEST(PathNameUtility, PlatformPrefixes)
{
    // Drive letters and server and share names are removed with their prefix, but the slash in
    // front of the remaining path stays. A path without such a prefix is unchanged.
    struct Case
    {
        const char* path;
        const char* stripped;
    } cases[] = {
        {"C:\\dir\\f", "/dir/f"},
        {"C:/dir/f", "/dir/f"},
        {"//?/UNC/srv/share/dir", "/dir"},
        {"//?/C:/dir/f", "/dir/f"},
        {"//./C:/x", "/x"},
        {"\\\\server\\share\\dir\\f", "/dir/f"},
        {"/usr/lib", "/usr/lib"},
        {"relative/path", "relative/path"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripPlatformPathPrefix(c.path), c.stripped) << c.path;
}

TEST(PathNameUtility, NormalizePathName)
{
    // Each ".." removes the component before it. In a/b/../../../x/ the first two remove b and a,
    // and the third has nothing left to remove: it is kept as ../x/ or dropped to give x/. A final
    // slash survives.
    struct Case
    {
        const char* path;
        const char* keepLeadingUp;
        // This mode also removes the leading slash, so the result is relative: /etc/x becomes
        // etc/x.
        const char* dropLeadingUp;
    } cases[] = {
        {"/a/./b/../c/", "/a/c/", "a/c/"},
        {"../x", "../x", "x"},
        {"a/..", "", ""},
        {"C:\\dir\\f", "/dir/f", "dir/f"},
        {"//?/UNC/srv/share/dir", "/dir", "dir"},
        {"", "", ""},
        {"a//b///c", "a/b/c", "a/b/c"},
        {"./a/.", "a", "a"},
        // Escapes above the start: kept as ".." when asked, else dropped.
        {"a/../../etc/x", "../etc/x", "etc/x"},
        {"/etc/x", "/etc/x", "etc/x"},
        {"../../x", "../../x", "x"},
        {"a/b/../../../x/", "../x/", "x/"},
        {"..\\..\\etc\\passwd", "../../etc/passwd", "etc/passwd"},
        {"/..", "/..", ""},
        {"x/../../..", "../..", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(NormalizePathName(c.path, false), c.keepLeadingUp) << c.path;
        EXPECT_EQ(NormalizePathName(c.path, true), c.dropLeadingUp) << c.path;
    }
}
