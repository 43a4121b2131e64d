#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace ios
{
// The most bytes of an outside text (an argument, a word of a file, a
// stored name) that a log line or a refusal echoes whole.
inline constexpr size_t kShownTextLength = 80;
// The same for a path the user gave (a file of the command line): a path is
// only of use whole, so it is cut far later, where no system takes it.
inline constexpr size_t kShownPathLength = 1024;

// An outside text as a log line or a refusal may echo it: every byte
// outside printable ASCII shows as \xNN (a control byte or a NUL would
// break or end the line, and the text need not be text at all), and a text
// longer than the limit is cut there and followed by "... (N bytes)" with
// its whole length. With utf8, for a text known to be
// UTF-8 (a decoded name), bytes above 0x7F pass as they are and a cut never
// splits a character. Every echo of outside text goes through this one
// form.
std::string ShownText(std::string_view text, bool utf8 = false, size_t limit = kShownTextLength);

// Whether the bytes are UTF-8 text throughout (no stray continuation byte,
// no sequence cut short, overlong, of a surrogate or beyond U+10FFFF): the
// texts that convert to the engine's UTF-16 strings and back unchanged.
bool IsUtf8Text(std::string_view text);

// A path the user gave, as a log line or a refusal echoes it.
inline std::string ShownPath(std::string_view path) { return ShownText(path, false, kShownPathLength); }
}
