#pragma once
#include <string>

namespace ios
{
// The installed font file of a family, preferring the given traits. The
// family must match (case and blanks aside); an empty answer when no
// installed font has that family. The family name is passed to the font
// matcher as a value, never parsed as a pattern.
std::string FindFontFile(const std::string& family, bool bold, bool italic);
}
