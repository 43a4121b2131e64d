#pragma once
// System.Uri as far as the scripting API uses it: an absolute address made
// from a text (scheme, "//", authority, then path, query and fragment), and
// a relative reference resolved against a base address.
#include "platform/runtime/MrtCorlib.h"
#include "platform/runtime/MrtFormat.h"

namespace mrt::corlib
{
struct UriFormatException : FormatException {};

struct Uri : Object
{
    String* text; // the absolute address, resolved

    // Raises UriFormatException for a text that is not an absolute address.
    static Uri* New(String* address);
    // The reference resolved against the base: an absolute reference stands
    // alone, "//host/..." keeps the base's scheme, "/path" the base's
    // authority, any other path replaces the base's last segment; "." and
    // ".." segments are removed.
    static Uri* NewRelative(Uri* baseUri, String* relative);

    String* get_AbsoluteUri() { return text; }
    String* ToString() { return text; }
};
} // namespace mrt::corlib
