/*
 * Builds Uri objects by cutting an address into scheme, authority and rest and joining the pieces
 * into the text that the object keeps. The work is done on UTF-8 strings, and the result becomes a
 * runtime string at the end. A relative reference takes what it lacks from the base address, and
 * its path is then cleaned of dot segments. Text without a scheme, "//" and a non-empty authority
 * raises UriFormatException, so a stored text can be split again when its Uri serves as a base.
 */
#include "platform/runtime/MrtUri.h"
#include "platform/runtime/MrtRegistry.h"
#include <cctype>
#include <string>
#include <vector>

namespace mrt::corlib
{
namespace
{
std::string Utf8(String* text)
{
    // Three bytes per unit is the most Utf16ToUtf8 writes; the string is then cut to the real
    // length.
    std::string bytes(size_t(text->length) * 3, '\0');
    bytes.resize(Utf16ToUtf8(text->chars, size_t(text->length), bytes.data()));
    return bytes;
}

// The length of the scheme and its colon at the start, or 0 for none.
size_t SchemeLength(const std::string& text)
{
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])))
        return 0;
    for (size_t i = 1; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ':')
            return i + 1;
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return 0;
    }
    return 0;
}

// The path without "." and ".." segments.
std::string RemoveDotSegments(const std::string& path)
{
    std::vector<std::string> out;
    // A leading slash is skipped here and put back when the result is built, so it doesn't count
    // as an empty first segment.
    size_t start = path.empty() || path[0] != '/' ? 0 : 1;
    bool trailing = false;
    // The bound is inclusive so that a path ending in a slash yields a last empty segment: "/a/"
    // becomes "a" and "", which join to "/a/" again.
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        trailing = segment == "." || segment == "..";
        // "/a/b/../c" drops "b" and gives "/a/c". At the root there is nothing to drop, so "/../a"
        // gives "/a".
        if (segment == "..")
        {
            if (!out.empty())
                out.pop_back();
        }
        else if (segment != ".")
            out.push_back(segment);
        start = end + 1;
    }
    std::string result = path.empty() || path[0] != '/' ? "" : "/";
    for (size_t i = 0; i < out.size(); ++i)
        result += (i > 0 ? "/" : "") + out[i];
    // A final dot segment names a directory, so "/a/." becomes "/a/"; the check on the last
    // character keeps "/.." from becoming "//".
    if (trailing && (result.empty() || result.back() != '/'))
        result += '/';
    return result;
}

struct Parts
{
    std::string scheme;    // with its colon
    std::string authority; // with the leading "//"
    std::string rest;      // path, query and fragment
};

bool Split(const std::string& text, Parts* parts)
{
    const size_t scheme = SchemeLength(text);
    if (scheme == 0 || text.compare(scheme, 2, "//") != 0)
        return false;
    const size_t end = text.find_first_of("/?#", scheme + 2);
    parts->scheme = text.substr(0, scheme);
    parts->authority = text.substr(scheme, (end == std::string::npos ? text.size() : end) - scheme);
    parts->rest = end == std::string::npos ? "/" : text.substr(end);
    return parts->authority.size() > 2;
}

Uri* Make(const std::string& text)
{
    auto* uri = static_cast<Uri*>(ObjectNew(GetClass<Uri>()));
    uri->text = StringNewLen(text.data(), text.size());
    return uri;
}

[[noreturn]] void RaiseBadAddress()
{
    RaiseFromName(GetCorlib(), "System", "UriFormatException",
                  "Invalid URI: The format of the URI could not be determined.");
}
} // namespace

Uri* Uri::New(String* address)
{
    if (address == nullptr)
        RaiseFromName(GetCorlib(), "System", "ArgumentNullException", "uriString");
    Parts parts;
    if (!Split(Utf8(address), &parts))
        RaiseBadAddress();
    return Make(parts.scheme + parts.authority + parts.rest);
}

Uri* Uri::NewRelative(Uri* baseUri, String* relative)
{
    if (baseUri == nullptr)
        RaiseFromName(GetCorlib(), "System", "ArgumentNullException", "baseUri");
    if (relative == nullptr)
        RaiseFromName(GetCorlib(), "System", "ArgumentNullException", "relativeUri");
    Parts base;
    if (!Split(Utf8(baseUri->text), &base))
        RaiseBadAddress();
    const std::string reference = Utf8(relative);
    Parts absolute;
    // A reference with its own scheme takes nothing from the base, but it must be a full address
    // with an authority.
    if (SchemeLength(reference) != 0)
    {
        if (!Split(reference, &absolute))
            RaiseBadAddress();
        return Make(absolute.scheme + absolute.authority + RemoveDotSegments(absolute.rest));
    }
    if (reference.compare(0, 2, "//") == 0)
        return New(StringNew((base.scheme + reference).c_str()));
    // The base's path, without its query and fragment.
    const std::string basePath = base.rest.substr(0, base.rest.find_first_of("?#"));
    // With the base path "/a/b", "c" replaces the last segment and gives "/a/c", "/c" replaces the
    // whole path, and "?q" keeps it and gives "/a/b?q".
    std::string path;
    if (reference.empty())
        path = base.rest;
    else if (reference[0] == '/')
        path = reference;
    else if (reference[0] == '?' || reference[0] == '#')
        path = basePath + reference;
    else
        path = basePath.substr(0, basePath.rfind('/') + 1) + reference;
    // Dot segments are removed before the first '?' or '#' only; dots and slashes in a query or
    // fragment are data and must stay.
    const size_t tail = path.find_first_of("?#");
    const std::string cleaned =
        RemoveDotSegments(path.substr(0, tail)) + (tail == std::string::npos ? "" : path.substr(tail));
    return Make(base.scheme + base.authority + cleaned);
}

MRT_CLASS(Uri, Object, kCorlibImage, "System", "Uri")
{
    c.Field("text", &Uri::text, kFieldPrivate);
    c.Method<&Uri::get_AbsoluteUri>("get_AbsoluteUri", kMethodPublic | kMethodHideBySig | kMethodSpecialName);
    c.Method<&Uri::ToString>("ToString", kMethodPublic | kMethodVirtual | kMethodHideBySig);
}
MRT_CLASS(UriFormatException, FormatException, kCorlibImage, "System", "UriFormatException") {}
} // namespace mrt::corlib
