/*
 * Keeps a single cursor record on the heap, made by GetCursorState on demand and freed by
 * CleanupCursorState. A reference obtained before the cleanup dangles afterwards, so fetch the
 * record anew for each use.
 */
#include "files/CursorState.h"
#include "core/memory/MemoryManager.h"
#include "scene/Object.h"
#include <cstring>

namespace
{
CursorState* g_CursorState = nullptr;
}

CursorState& GetCursorState()
{
    if (g_CursorState == nullptr)
    {
        g_CursorState = static_cast<CursorState*>(QUARN_MALLOC(kMemDefault, sizeof(CursorState)));
        std::memset(g_CursorState, 0, sizeof(CursorState));
    }
    return *g_CursorState;
}

void SetDefaultCursor(Object* texture, float hotspotX, float hotspotY)
{
    CursorState& state = GetCursorState();
    if (texture == nullptr)
        return;
    // The texture is kept by instance ID, not by pointer.
    const CursorState::Cursor cursor = {0, texture->GetInstanceID(), hotspotX, hotspotY};
    state.current = cursor;
    state.defaultCursor = cursor;
    state.changed = 1;
}

void CleanupCursorState()
{
    if (g_CursorState == nullptr)
        return;
    QUARN_FREE(kMemDefault, g_CursorState);
    g_CursorState = nullptr;
}
