#pragma once
// QuarnEngine.RectOffset: four edge offsets; its data is the engine offset record it points at.
// The address of the engine value is the first instance field, right after
// the object header (script-field serialization reads and writes the value
// through it). A handle made by its own constructors owns its record
// ("Init") and frees it in its finalizer ("Cleanup"); one obtained from a
// style points into the style (which it keeps alive) and frees nothing.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/frame/BindingFrame.h"
#include "scriptapi/math/Rect.h"
#include <cstddef>
#include <cstdint>

namespace QuarnEngine
{
struct GUIStyle;
struct RectOffset : mrt::Object
{
    void* m_Ptr;
    GUIStyle* m_SourceStyle; // the style whose offset this is; null when the handle owns its record

    void Constructor();
    void Constructor(int32_t left, int32_t right, int32_t top, int32_t bottom);
    // A handle over a record inside the style.
    void Constructor(GUIStyle* sourceStyle, void* source);
    void Finalize();

    int32_t get_left();
    void set_left(int32_t value);
    int32_t get_right();
    void set_right(int32_t value);
    int32_t get_top();
    void set_top(int32_t value);
    int32_t get_bottom();
    void set_bottom(int32_t value);
    int32_t get_horizontal();
    int32_t get_vertical();
    // (x + left, y + top, width - left - right, height - top - bottom).
    Rect Remove(Rect rect);
    mrt::String* ToString();
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(RectOffset, m_Ptr) == 16, "the engine value's address is the first instance field");
#pragma GCC diagnostic pop
} // namespace QuarnEngine

#define QUARN_RECTOFFSET_INTERNAL_CALLS(X)                                                                             \
    X(RectOffset_Init, "QuarnEngine.RectOffset::Init()")                                                               \
    X(RectOffset_Cleanup, "QuarnEngine.RectOffset::Cleanup()")                                                         \
    X(RectOffset_get_left, "QuarnEngine.RectOffset::get_left()")                                                       \
    X(RectOffset_set_left, "QuarnEngine.RectOffset::set_left(System.Int32)")                                           \
    X(RectOffset_get_right, "QuarnEngine.RectOffset::get_right()")                                                     \
    X(RectOffset_set_right, "QuarnEngine.RectOffset::set_right(System.Int32)")                                         \
    X(RectOffset_get_top, "QuarnEngine.RectOffset::get_top()")                                                         \
    X(RectOffset_set_top, "QuarnEngine.RectOffset::set_top(System.Int32)")                                             \
    X(RectOffset_get_bottom, "QuarnEngine.RectOffset::get_bottom()")                                                   \
    X(RectOffset_set_bottom, "QuarnEngine.RectOffset::set_bottom(System.Int32)")                                       \
    X(RectOffset_get_horizontal, "QuarnEngine.RectOffset::get_horizontal()")                                           \
    X(RectOffset_get_vertical, "QuarnEngine.RectOffset::get_vertical()")                                               \
    X(RectOffset_INTERNAL_CALL_Remove, "QuarnEngine.RectOffset::INTERNAL_CALL_Remove(QuarnEngine.RectOffset,QuarnEngine.Rect&)")

namespace icall
{
void RectOffset_Init(QuarnEngine::RectOffset* self);
// Frees an owned record; a handle over a style's record frees nothing.
void RectOffset_Cleanup(QuarnEngine::RectOffset* self);
// Every accessor raises NullReferenceException "GetRef" for a null handle
// or record.
int32_t RectOffset_get_left(QuarnEngine::RectOffset* self);
void RectOffset_set_left(QuarnEngine::RectOffset* self, int32_t value);
int32_t RectOffset_get_right(QuarnEngine::RectOffset* self);
void RectOffset_set_right(QuarnEngine::RectOffset* self, int32_t value);
int32_t RectOffset_get_top(QuarnEngine::RectOffset* self);
void RectOffset_set_top(QuarnEngine::RectOffset* self, int32_t value);
int32_t RectOffset_get_bottom(QuarnEngine::RectOffset* self);
void RectOffset_set_bottom(QuarnEngine::RectOffset* self, int32_t value);
int32_t RectOffset_get_horizontal(QuarnEngine::RectOffset* self);
int32_t RectOffset_get_vertical(QuarnEngine::RectOffset* self);
QuarnEngine::Rect RectOffset_INTERNAL_CALL_Remove(QuarnEngine::RectOffset* self, QuarnEngine::Rect* rect);
} // namespace icall

QUARN_RECTOFFSET_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// Registers every native of the list.
void RegisterRectOffsetInternalCalls();
