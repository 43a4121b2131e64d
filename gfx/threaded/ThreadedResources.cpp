/*
 * Makes and frees the client-side records for vertex declarations and texture combiners. Each
 * create function pairs with a delete function that uses the same memory label. A combiner record
 * owns its copy of the stages, and its stage count drives both the clean-up and the number of
 * combiners streamed.
 */
#include "gfx/threaded/ThreadedResources.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/threaded/GfxCommandStream.h"
#include "render/shaders/lumaform/ParsedShader.h"
#include <algorithm>
#include <memory>

VertexDeclaration* ThreadedVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelsLayout&)
{
    return QuarnNew<ThreadedVertexDeclaration>(kMemGfxThread);
}

void ThreadedVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    QuarnDelete(static_cast<ThreadedVertexDeclaration*>(declaration), kMemGfxThread);
}

ThreadedTextureCombiners* NewThreadedTextureCombiners(const ParsedTextureStage* stages, int stageCount)
{
    ThreadedTextureCombiners* record = QuarnNew<ThreadedTextureCombiners>(kMemGfxThread);
    record->stageCount = stageCount;
    record->stages = nullptr;
    if (stageCount > 0)
    {
        record->stages = static_cast<ParsedTextureStage*>(
            QUARN_MALLOC_ALIGNED(kMemGfxThread, sizeof(ParsedTextureStage) * size_t(stageCount), alignof(ParsedTextureStage)));
        // The block is raw memory, so the stages are copy-constructed in it; the delete function
        // has to destroy them before freeing the block.
        std::uninitialized_copy(stages, stages + stageCount, record->stages);
    }
    return record;
}

void DeleteThreadedTextureCombiners(ThreadedTextureCombiners* record)
{
    if (record == nullptr)
        return;
    if (record->stages != nullptr)
    {
        std::destroy(record->stages, record->stages + record->stageCount);
        QUARN_FREE(kMemGfxThread, record->stages);
    }
    QuarnDelete(record, kMemGfxThread);
}

int GetStreamedCombinerCount(const ThreadedTextureCombiners& record)
{
    // A negative count gives 0 and a count above the limit gives the limit; the record keeps its
    // full number for the clean-up.
    return std::clamp(record.stageCount, 0, int(kGfxMaxStreamedCombiners));
}
