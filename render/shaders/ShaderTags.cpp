#include "render/shaders/ShaderTags.h"
#include "core/memory/LabelledAllocator.h"
#include "core/memory/MemoryManager.h"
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
    const int id = int(s_Tags->size());
    s_Tags->insert(std::make_pair(key, id));
    return id;
}

std::string ShaderTagIDToName(int id)
{
    if (s_Tags != nullptr)
        for (const auto& entry : *s_Tags)
            if (entry.second == id)
                return entry.first;
    return "<unknown tag>";
}
