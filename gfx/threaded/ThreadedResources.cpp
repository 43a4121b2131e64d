#include "gfx/threaded/ThreadedResources.h"
#include "core/memory/MemoryMacros.h"

VertexDeclaration* ThreadedVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelsLayout&)
{
    return QuarnNew<ThreadedVertexDeclaration>(kMemGfxThread);
}

void ThreadedVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    QuarnDelete(static_cast<ThreadedVertexDeclaration*>(declaration), kMemGfxThread);
}
