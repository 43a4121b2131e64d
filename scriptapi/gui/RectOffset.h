#pragma once
// QuarnEngine.RectOffset: four edge offsets; its data is the engine offset record it points at.
// The address of the engine value is the first instance field, right after
// the object header (script-field serialization reads and writes the value
// through it). The parameterless constructor creates the engine value
// ("Init"); the finalizer frees it ("Cleanup").
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/frame/BindingFrame.h"
#include <cstddef>

namespace QuarnEngine
{
struct GUIStyle;
struct RectOffset : mrt::Object
{
    void* m_Ptr;
    GUIStyle* m_SourceStyle; // the style whose offset this is; null when the handle owns its record

    void Constructor();
    void Finalize();
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(RectOffset, m_Ptr) == 16, "the engine value's address is the first instance field");
#pragma GCC diagnostic pop
} // namespace QuarnEngine

#define QUARN_RECTOFFSET_INTERNAL_CALLS(X)                                                                             \
    X(RectOffset_Init, "QuarnEngine.RectOffset::Init()")                                                                                     \
    X(RectOffset_Cleanup, "QuarnEngine.RectOffset::Cleanup()")

namespace icall
{
void RectOffset_Init(QuarnEngine::RectOffset* self);
void RectOffset_Cleanup(QuarnEngine::RectOffset* self);
} // namespace icall

QUARN_RECTOFFSET_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// Registers every native of the list.
void RegisterRectOffsetInternalCalls();
