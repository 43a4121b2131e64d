#pragma once
// QuarnEngine.GUIStyle: the look of a GUI control; its data is the engine style it points at.
// The address of the engine value is the first instance field, right after
// the object header (script-field serialization reads and writes the value
// through it). The parameterless constructor creates the engine value
// ("Init"); the finalizer frees it ("Cleanup").
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/frame/BindingFrame.h"
#include <cstddef>

namespace QuarnEngine
{
struct GUIStyle : mrt::Object
{
    void* m_Ptr;

    void Constructor();
    void Finalize();
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(GUIStyle, m_Ptr) == 16, "the engine value's address is the first instance field");
#pragma GCC diagnostic pop
} // namespace QuarnEngine

#define QUARN_GUISTYLE_INTERNAL_CALLS(X)                                                                             \
    X(GUIStyle_Init, "QuarnEngine.GUIStyle::Init()")                                                                                     \
    X(GUIStyle_Cleanup, "QuarnEngine.GUIStyle::Cleanup()")

namespace icall
{
void GUIStyle_Init(QuarnEngine::GUIStyle* self);
void GUIStyle_Cleanup(QuarnEngine::GUIStyle* self);
} // namespace icall

QUARN_GUISTYLE_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// Registers every native of the list.
void RegisterGUIStyleInternalCalls();
