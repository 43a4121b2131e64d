/*
 * Joins, splits and cleans path names as plain text; the file system is never consulted, so links
 * and existence play no part. Most functions treat only '/' as a separator, so text with
 * backslashes has to be converted first. NormalizePathName does the fullest cleaning: it calls
 * StripPlatformPathPrefix to convert backslashes and cut device, share and drive prefixes, then
 * SplitPathComponents, and rebuilds the path from the pieces it keeps. The functions taking string
 * views return new strings, while the two taking only char pointers work on the caller's buffer.
 */
#include "core/utility/PathNameUtility.h"
#include <cstring>

std::string AppendPathName(std::string_view path, std::string_view component)
{
    std::string result;
    result.reserve(path.size() + component.size() + 1);
    // An empty side adds no slash, so "" with "/b" stays "/b" and "a" with "" stays "a".
    if (path.empty())
        return result.append(component);
    if (component.empty())
        return result.append(path);
    result.append(path);
    // One slash ends up at the joint: "a" with "b", "a/" with "b" and "a/" with "/b" all give
    // "a/b". Only one slash is dropped, so "a/" with "//b" gives "a//b".
    bool pathSlash = path.back() == '/';
    bool componentSlash = component.front() == '/';
    if (pathSlash && componentSlash)
        component.remove_prefix(1);
    else if (!pathSlash && !componentSlash)
        result += '/';
    result.append(component);
    return result;
}

std::string AppendPathNameExtension(std::string_view path, std::string_view extension)
{
    std::string result(path);
    // The dot is added here, so the extension is passed without one. An empty extension adds no
    // trailing dot.
    if (!extension.empty())
    {
        result += '.';
        result.append(extension);
    }
    return result;
}

// Position of the '.' of the extension, or npos.
static size_t FindExtensionDot(std::string_view path)
{
    size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return dot;
    // A dot before the last slash belongs to a directory: in "dir.v1/file" the dot is at 3 and the
    // slash at 6, so there is no extension. A name such as ".profile" counts as all extension.
    size_t slash = path.rfind('/');
    if (slash != std::string_view::npos && slash > dot)
        return std::string_view::npos;
    return dot;
}

std::string GetPathNameExtension(std::string_view path)
{
    size_t dot = FindExtensionDot(path);
    // "a." and "a" both give an empty string, so the result does not tell a trailing dot from no
    // dot.
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

std::string DeletePathNameExtension(std::string_view path)
{
    size_t dot = FindExtensionDot(path);
    return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

std::string DeleteLastPathNameComponent(std::string_view path)
{
    size_t slash = path.rfind('/');
    // The slash goes too: "a/b" gives "a", while "/a" and "a" both give an empty string. "a/b/"
    // loses only its final slash.
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string GetLastPathNameComponent(std::string_view path)
{
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::vector<std::string> SplitPathComponents(const char* text, size_t length, char separator)
{
    std::vector<std::string> pieces;
    size_t i = 0;
    while (i < length)
    {
        // Skipping whole runs of separators means no empty pieces: "//a//b/" gives "a" and "b".
        // Leading and trailing separators therefore leave no trace in the result.
        while (i < length && text[i] == separator)
            ++i;
        size_t start = i;
        while (i < length && text[i] != separator)
            ++i;
        if (i > start)
            pieces.emplace_back(text + start, i - start);
    }
    return pieces;
}

std::string StripLeadingSlash(std::string_view path)
{
    // "/a" becomes "a", but a lone "/" and a double slash as in "//server" are kept.
    if (path.size() > 1 && path[0] == '/' && path[1] != '/')
        path.remove_prefix(1);
    return std::string(path);
}

void ConvertBackslashesToSlashes(char* text)
{
    for (; *text != '\0'; ++text)
        if (*text == '\\')
            *text = '/';
}

const char* SkipPathPrefix(const char* text, const char* prefix, size_t prefixLength, bool anchored)
{
    const char* p = text;
    if (anchored)
    {
        if (strncmp(text, prefix, prefixLength) == 0)
            p = text + prefixLength;
    }
    else
    {
        // Unanchored, the first match anywhere counts and the text before it is skipped as well:
        // "x/Data/a" with prefix "Data" gives "a".
        std::string_view haystack(text);
        size_t found = haystack.find(std::string_view(prefix, prefixLength));
        if (found != std::string_view::npos)
            p = text + found + prefixLength;
    }
    // Without a match the text comes back with its leading slashes; they are skipped only after a
    // prefix. The result points into text and lives no longer than it.
    if (p == text)
        return text;
    while (*p == '/')
        ++p;
    return p;
}

// Removes everything before the k-th '/' found from position start on (the
// first at or after start, then each next one); when none is found,
// everything before start - 1.
static void CutAtSlash(std::string& path, size_t start, int k)
{
    size_t last = std::string::npos;
    size_t position = start;
    for (int found = 0; found < k; ++found)
    {
        size_t slash = position < path.size() ? path.find('/', position) : std::string::npos;
        if (slash == std::string::npos)
            break;
        last = slash;
        position = slash + 1;
    }
    // The slash found stays as the new first character. For "//server/share/a" with start 3 and k
    // 2 the slashes are at 8 and 14, leaving "/a". With fewer than k slashes the last one found is
    // used, so "//server/share" leaves "/share".
    if (last != std::string::npos)
        path.erase(0, last);
    else
        path.erase(0, start - 1 < path.size() ? start - 1 : path.size());
}

std::string StripPlatformPathPrefix(std::string_view input)
{
    std::string path(input);
    for (char& c : path)
        if (c == '\\')
            c = '/';

    // The two longer prefixes are tested before the plain "//", which they also begin with;
    // otherwise they would be cut as server and share names.
    if (path.compare(0, 4, "//?/") == 0)
    {
        // "//?/C:/x" has a colon, so one slash is sought and "/x" remains.
        // "//?/UNC/server/share/a" has none, so the search starts inside the server name and
        // passes two slashes, leaving "/a".
        size_t start = path.compare(4, 4, "UNC/") == 0 ? 9 : 5;
        int k = path.find(':', 4) != std::string::npos ? 1 : 2;
        CutAtSlash(path, start, k);
    }
    if (path.compare(0, 4, "//./") == 0)
        CutAtSlash(path, 5, 1);
    if (path.compare(0, 2, "//") == 0)
        CutAtSlash(path, 3, 2);

    // Everything through the first colon goes, wherever it stands: "C:/a" gives "/a" and "C:a"
    // gives "a".
    size_t colon = path.find(':');
    if (colon != std::string::npos)
        path.erase(0, colon + 1);
    return path;
}

std::string NormalizePathName(std::string_view input, bool dropLeadingUp)
{
    std::string path = StripPlatformPathPrefix(input);
    // Each pass removes one slash and searches again from the front, so "///" shrinks to "//" and
    // then "/".
    for (size_t at = path.find("//"); at != std::string::npos; at = path.find("//"))
        path.erase(at, 1);
    if (path.empty())
        return path;

    // Noted now because splitting discards the outer slashes.
    bool startsWithSlash = path.front() == '/';
    bool endsWithSlash = path.back() == '/';
    std::vector<std::string> pieces = SplitPathComponents(path.c_str(), path.size(), '/');

    std::vector<std::string> kept;
    kept.reserve(pieces.size());
    for (std::string& piece : pieces)
    {
        if (piece == ".")
            continue;
        if (piece == "..")
        {
            // A ".." cancels the piece before it, but not another "..": "a/../b" gives "b", while
            // "../../a" keeps both unless dropLeadingUp is set, which gives "a".
            if (!kept.empty() && kept.back() != "..")
                kept.pop_back();
            else if (!dropLeadingUp)
                kept.push_back(piece);
            // With dropLeadingUp a ".." with nothing before it is dropped: the
            // result never climbs above its start.
            continue;
        }
        kept.push_back(std::move(piece));
    }

    std::string result;
    // When nothing is kept, as for "/" or "a/..", the result is empty, without a slash.
    if (kept.empty())
        return result;
    // dropLeadingUp also makes the result relative: "/a/./b/../c/" gives "a/c/" with it and
    // "/a/c/" without.
    if (startsWithSlash && !dropLeadingUp)
        result += '/';
    for (size_t i = 0; i < kept.size(); ++i)
    {
        if (i > 0)
            result += '/';
        result += kept[i];
    }
    if (endsWithSlash)
        result += '/';
    return result;
}
