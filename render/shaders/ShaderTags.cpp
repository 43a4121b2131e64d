/*
 * Maps shader tag strings to dense integers and interprets two kinds of tag value: light modes and
 * render queues. The tag registry is a map behind s_Tags, created on demand and seeded with the
 * fixed names before any other name can take an identifier. Light modes and queues do not use that
 * registry; they are matched against constant tables in this code. All matching folds ASCII
 * letters only, so the result does not depend on the locale.
 */
#include "render/shaders/ShaderTags.h"
#include "core/memory/LabelledAllocator.h"
#include "core/memory/MemoryManager.h"
#include <climits>
#include <cstring>
#include <map>
#include <new>

namespace
{
char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

struct CaseInsensitiveLess
{
    // Compares the folded characters as unsigned values, then lets the shorter string come first,
    // so "Vertex" sorts before "VertexLM" while "vertex" and "VERTEX" count as the same key.
    bool operator()(const std::string& a, const std::string& b) const
    {
        const size_t n = a.size() < b.size() ? a.size() : b.size();
        for (size_t i = 0; i < n; ++i)
        {
            const unsigned char x = static_cast<unsigned char>(FoldCase(a[i]));
            const unsigned char y = static_cast<unsigned char>(FoldCase(b[i]));
            if (x != y)
                return x < y;
        }
        return a.size() < b.size();
    }
};

typedef std::map<std::string, int, CaseInsensitiveLess, LabelledAllocator<std::pair<const std::string, int>>> TagMap;

TagMap* s_Tags = nullptr;

// The order must match ShaderTagID, since each entry's identifier is the registry size at the time
// it is added: "true" comes seventh and gets 6, kShaderTagTrue.
const char* const kFixedTags[] = {
    "LIGHTMODE", "SHADOWCASTER", "SHADOWCOLLECTOR", "Vertex", "VertexLM", "VertexLMRGBM",
    "true", "QUEUE", "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR", "SHADOWSUPPORT",
};
} // namespace

void InitializeShaderTags()
{
    if (s_Tags != nullptr)
        return;
    void* storage = AllocateWithLabel(sizeof(TagMap), 16, kMemShader, 0, "", __LINE__);
    // Built by placement new in labelled memory, so clean-up has to run the destructor by hand and
    // free the block with the same label.
    s_Tags = new (storage) TagMap(CaseInsensitiveLess(), LabelledAllocator<std::pair<const std::string, int>>(kMemShader));
    for (const char* tag : kFixedTags)
        ShaderTagNameToID(tag);
}

void CleanupShaderTags()
{
    if (s_Tags == nullptr)
        return;
    s_Tags->~TagMap();
    FreeWithLabel(s_Tags, kMemShader);
    s_Tags = nullptr;
}

int ShaderTagNameToID(const char* name)
{
    if (s_Tags == nullptr)
        InitializeShaderTags();
    const std::string key = name != nullptr ? name : "";
    TagMap::const_iterator found = s_Tags->find(key);
    if (found != s_Tags->end())
        return found->second;
    // Entries are never removed one by one, so the current size is always the next unused
    // identifier.
    const int id = int(s_Tags->size());
    s_Tags->insert(std::make_pair(key, id));
    return id;
}

std::string ShaderTagIDToName(int id)
{
    // The map is ordered by name, so finding an identifier walks the entries; the cost grows with
    // the number of registered tags.
    if (s_Tags != nullptr)
        for (const auto& entry : *s_Tags)
            if (entry.second == id)
                return entry.first;
    return "<unknown tag>";
}

namespace
{
struct LightModeEntry
{
    const char* name;
    int category;
};

// Indexed directly by PassLightMode, so rows must keep the order of that enum. The rows with a
// category other than kRenderPathCategoryNone are 1 to 7 and 10, which are the bits of
// kPassLightModesWithCategory (0x4FE); change both together.
const LightModeEntry kLightModes[kPassLightModeCount] = {
    {"ALWAYS", kRenderPathCategoryNone},
    {"VERTEX", kRenderPathCategoryVertex},
    {"VERTEXLM", kRenderPathCategoryVertexLightmaps},
    {"VERTEXLMRGBM", kRenderPathCategoryVertexLightmaps},
    {"FORWARDBASE", kRenderPathCategoryForward},
    {"FORWARDADD", kRenderPathCategoryForward},
    {"PREPASSBASE", kRenderPathCategoryLightPrePass},
    {"PREPASSFINAL", kRenderPathCategoryLightPrePass},
    {"SHADOWCASTER", kRenderPathCategoryNone},
    {"SHADOWCOLLECTOR", kRenderPathCategoryNone},
    {"DEFERRED", kRenderPathCategoryDeferred},
    {"META", kRenderPathCategoryNone},
};

bool EqualsIgnoringCase(const char* a, const char* b)
{
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (FoldCase(*a) != FoldCase(*b))
            return false;
    // The loop stops when either string ends, so they are equal only if both ended: "VERTEX"
    // against "VERTEXLM" compares the terminator with 'L' and fails.
    return *a == *b;
}

struct QueueName
{
    const char* name;
    int value;
};

const QueueName kQueueNames[] = {
    {"BACKGROUND", kBackgroundRenderQueue},
    {"GEOMETRY", kGeometryRenderQueue},
    {"ALPHATEST", kAlphaTestRenderQueue},
    {"TRANSPARENT", kTransparentRenderQueue},
    {"OVERLAY", kOverlayRenderQueue},
};

// Base-10 signed integer after optional blanks and a sign; trailing
// characters are ignored. False when no digit follows or the number does
// not fit in 32 bits.
bool ParseQueueOffset(const char* text, long long& out)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    if (*text < '0' || *text > '9')
        return false;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        value = value * 10 + (*text - '0');
        // Checked after each digit, which also keeps the 64-bit value from overflowing on long
        // input. The limit is one above INT_MAX so that -2147483648 can pass; the check after
        // negation rejects +2147483648.
        if (value > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    value = negative ? -value : value;
    if (value > INT_MAX)
        return false;
    out = value;
    return true;
}
}  // namespace

const char* GetPassLightModeName(int mode)
{
    return mode >= 0 && mode < kPassLightModeCount ? kLightModes[mode].name : nullptr;
}

int FindPassLightMode(const char* name)
{
    if (name != nullptr)
        for (int mode = 0; mode < kPassLightModeCount; ++mode)
            if (EqualsIgnoringCase(name, kLightModes[mode].name))
                return mode;
    return -1;
}

int GetPassLightModeCategory(int mode)
{
    return mode >= 0 && mode < kPassLightModeCount ? kLightModes[mode].category : kRenderPathCategoryNone;
}

bool ParseRenderQueueName(const char* value, int& outQueue)
{
    if (value == nullptr)
        return false;
    std::string upper(value);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    for (const QueueName& queue : kQueueNames)
    {
        const size_t length = strlen(queue.name);
        // Only the start of the value has to match, and the rest is read as the offset.
        // "Overlay-10" matches OVERLAY, leaves "-10" and gives 4000 - 10 = 3990. The sign may be
        // left out, so "Geometry5" gives 2005.
        if (upper.compare(0, length, queue.name) != 0)
            continue;
        if (upper.size() == length)
        {
            outQueue = queue.value;
            return true;
        }
        long long offset = 0;
        // Text that is not a number, as in "GeometryX", rejects this queue. No queue name is the
        // start of another, so the remaining rows cannot match and the function ends with false.
        if (!ParseQueueOffset(upper.c_str() + length, offset))
            continue;
        // Added in 64 bits, so a sum outside the int range can be detected before the cast.
        const long long sum = offset + queue.value;
        if (sum < INT_MIN || sum > INT_MAX)
            continue;
        outQueue = static_cast<int>(sum);
        return true;
    }
    return false;
}
