/*
 * Looks up a font file through fontconfig. The first lookup with a family name loads the
 * configuration and registers its teardown at exit; each lookup then builds a pattern, asks for
 * the best match and returns its file only if SameFamily accepts one of the match's names.
 * g_FontLock covers both matching and teardown.
 */
#include "platform/ios/Fonts.h"
#include <fontconfig/fontconfig.h>
#include <cstdlib>
#include <mutex>

namespace ios
{
namespace
{
std::once_flag g_FontInit;
std::mutex g_FontLock;
FcConfig* g_Config = nullptr;

// Family names compare as the font matcher compares them: blanks and ASCII
// case do not count.
bool SameFamily(const char* a, const char* b)
{
    for (;;)
    {
        while (*a == ' ') ++a;
        while (*b == ' ') ++b;
        // Blanks are skipped before the terminator is read, so trailing ones do not count either:
        // "DejaVu Sans " equals "dejavusans".
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = char(x + 32);
        if (y >= 'A' && y <= 'Z') y = char(y + 32);
        if (x != y)
            return false;
        if (x == 0)
            return true;
        ++a;
        ++b;
    }
}
}

std::string FindFontFile(const std::string& family, bool bold, bool italic)
{
    if (family.empty())
        return std::string();
    std::call_once(g_FontInit, [] {
        g_Config = FcInitLoadConfigAndFonts();
        // The configuration lives until the process ends.
        std::atexit([] {
            // Waits for a lookup in progress; a later one finds g_Config null and returns an empty
            // path.
            std::lock_guard<std::mutex> lock(g_FontLock);
            if (g_Config != nullptr)
                FcConfigDestroy(g_Config);
            g_Config = nullptr;
            FcFini();
        });
    });
    std::lock_guard<std::mutex> lock(g_FontLock);
    if (g_Config == nullptr)
        return std::string();
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return std::string();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Substitution may add fallback families to the pattern, so the check below compares with the
    // requested name, not with the pattern.
    FcConfigSubstitute(g_Config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    std::string path;
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(g_Config, pattern, &result);
    if (match != nullptr && result == FcResultMatch)
    {
        // The matcher always offers some font; only take it when one of its
        // family names is the one asked for.
        bool familyMatches = false;
        FcChar8* name = nullptr;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        {
            if (SameFamily(reinterpret_cast<const char*>(name), family.c_str()))
            {
                familyMatches = true;
                break;
            }
        }
        FcChar8* file = nullptr;
        // The string belongs to match, so it is copied into path before match is destroyed.
        if (familyMatches && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
            path = reinterpret_cast<const char*>(file);
    }
    if (match != nullptr)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return path;
}
}
