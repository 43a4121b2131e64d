/*
 * Interns shader keyword names as small indexes and turns blank-separated keyword strings into bit
 * sets. Names live in one map behind s_Keywords, which is built on first use and seeded with the
 * built-in names, so these take the lowest indexes. Parsing cuts a string into pieces and passes
 * each one to the registry, so an unknown keyword is registered as a side effect of being parsed.
 * Clean-up frees the names and the map, and a later registration starts again from the built-in
 * list.
 */
#include "render/shaders/ShaderKeywords.h"
#include "core/log/LogOutput.h"
#include "core/memory/LabelledAllocator.h"
#include "core/memory/MemoryMacros.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include <cstring>
#include <map>
#include <string>

namespace
{
// Orders keys by their characters. Without it the map would compare pointer values, and a caller's
// buffer would never match the stored copy.
struct NameLess
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};

typedef std::map<const char*, int, NameLess, LabelledAllocator<std::pair<const char* const, int>>> KeywordMap;

KeywordMap* s_Keywords = nullptr;

// Position here becomes the index, so the order must match BuiltinShaderKeyword: "FOG_LINEAR" is
// the 21st entry and gets 20, the value of kKeywordFogLinear.
const char* const kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_OFF", "SHADOWS_DEPTH",
    "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE",
    "SHADOWS_SINGLE_CASCADE", "LIGHTMAP_OFF", "LIGHTMAP_ON", "DIRLIGHTMAP_OFF", "DIRLIGHTMAP_COMBINED",
    "DIRLIGHTMAP_SEPARATE", "DYNAMICLIGHTMAP_OFF", "DYNAMICLIGHTMAP_ON", "FOG_LINEAR", "FOG_EXP", "FOG_EXP2",
    "_EMISSION", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON", "HDR_LIGHT_PREPASS_ON", "ENABLE_LOD_FADE", "QUARN_HDR_ON",
    "LOD_FADE_PERCENTAGE", "LOD_FADE_CROSSFADE",
};

void ReportTooManyKeywords(const char* name)
{
    char head[512];
    snprintf(head, sizeof(head),
             "Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\n"
             "You will have to delete some shaders or make them use less keywords.\n"
             "Keywords used in project now:",
             int(ShaderKeywordSet::kMaxKeywords), name);
    std::string text(head);
    for (const auto& entry : *s_Keywords)
    {
        text += ' ';
        text += entry.first;
    }
    LogOutputOnce(text.c_str(), LogModeError, 0);
}
}  // namespace

void InitializeShaderKeywords()
{
    if (s_Keywords != nullptr)
        return;
    // The pointer must be set before the loop, because Create calls back into this function while
    // it is null.
    s_Keywords = QuarnNew<KeywordMap>(kMemShader, NameLess(), LabelledAllocator<std::pair<const char* const, int>>(kMemShader));
    for (const char* name : kBuiltinKeywords)
        ShaderKeywordMap::Create(name);
}

void CleanupShaderKeywords()
{
    if (s_Keywords == nullptr)
        return;
    // The map stores bare pointers and does not free them itself, so each name is released before
    // the map goes.
    for (auto& entry : *s_Keywords)
        QUARN_FREE(kMemShader, const_cast<char*>(entry.first));
    QuarnDelete(s_Keywords, kMemShader);
    s_Keywords = nullptr;
}

int ShaderKeywordMap::Create(const char* name)
{
    if (s_Keywords == nullptr)
        InitializeShaderKeywords();
    if (name == nullptr)
        name = "";
    KeywordMap::const_iterator found = s_Keywords->find(name);
    if (found != s_Keywords->end())
        return found->second;
    if (s_Keywords->size() >= ShaderKeywordSet::kMaxKeywords)
    {
        ReportTooManyKeywords(name);
        return ShaderKeywordSet::kMaxKeywords - 1;
    }
    const size_t length = strlen(name) + 1;
    char* copy = static_cast<char*>(QUARN_MALLOC(kMemShader, length));
    memcpy(copy, name, length);
    const int index = int(s_Keywords->size());
    s_Keywords->emplace(copy, index);
    // The newest index is the highest, so it gives the number of 64-bit words in use: index 63
    // gives 1, index 64 gives 2.
    GetGlobalShaderProperties().keywordWordCount = index / 64 + 1;
    return index;
}

void ParseShaderKeywordString(const char* keywords, ShaderKeywordSet& out)
{
    out.Reset();
    if (keywords == nullptr)
        return;
    // One piece buffer for the whole string: on the stack when it is small.
    enum { kStackLimit = 1999 };
    // The 16 spare bytes leave room for the terminator even when the string is a single piece.
    // Strings of up to 1983 characters stay on the stack.
    const size_t size = strlen(keywords) + 16;
    char stackBuffer[kStackLimit];
    char* buffer = size <= kStackLimit ? stackBuffer : static_cast<char*>(QUARN_MALLOC(kMemTempAlloc, size));

    const char* p = keywords;
    while (*p != 0)
    {
        while (*p == ' ')
            ++p;
        const char* start = p;
        while (*p != 0 && *p != ' ')
            ++p;
        // Trailing blanks leave an empty piece at the terminator, which must not be registered as
        // a keyword.
        if (p == start)
            continue;
        const size_t length = size_t(p - start);
        memcpy(buffer, start, length);
        buffer[length] = 0;
        // The buffer can be reused for the next piece because Create keeps its own copy of a new
        // name.
        out.Enable(ShaderKeywordMap::Create(buffer));
    }
    if (buffer != stackBuffer)
        QUARN_FREE(kMemTempAlloc, buffer);
}
