#include "gfx/device/VertexDeclarationCache.h"
#include <cstring>

bool VertexChannelsLayoutLess::operator()(const VertexChannelsLayout& a, const VertexChannelsLayout& b) const
{
    return memcmp(&a, &b, sizeof(VertexChannelsLayout)) < 0;
}

VertexDeclarationCache::VertexDeclarationCache()
    : m_Declarations(VertexChannelsLayoutLess(), LabelledAllocator<std::pair<const VertexChannelsLayout, VertexDeclaration*>>(kMemGfxDevice))
{
}

VertexDeclarationCache::~VertexDeclarationCache()
{
    // The derived cache's destroy operation is gone by now: whatever is still
    // mapped must have been released through Clear by the owner.
}

VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    auto it = m_Declarations.find(layout);
    if (it != m_Declarations.end())
        return it->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(layout);
    m_Declarations.emplace(layout, declaration);
    return declaration;
}

void VertexDeclarationCache::Clear()
{
    for (auto& entry : m_Declarations)
        DestroyVertexDeclaration(entry.second);
    m_Declarations.clear();
}
