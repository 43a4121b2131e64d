#pragma once
// Small helpers shared by the layout code: the current event's type, edge
// offsets read as plain values and the managed exceptions the layout raises.
#include "gui/RectOffset.h"
#include "gui/GUIEventRecord.h"
#include "platform/runtime/MrtCorlib.h"
#include <cstdint>

namespace QuarnEngine
{
struct RectOffset;
struct GUIStyle;

namespace layout
{
// Event type codes the layout acts on.
inline constexpr int32_t kUsedEvent = 12;

// Event.current.type; no current event raises NullReferenceException.
int32_t CurrentEventType();
// Event.current.rawType, the same way.
int32_t CurrentRawEventType();

// The four values of an offset handle; a null handle (or one without its
// record) raises NullReferenceException "GetRef", as its accessors do.
::RectOffset Offsets(QuarnEngine::RectOffset* offset);
void SetOffsets(QuarnEngine::RectOffset* offset, const ::RectOffset& values);
// A new offset handle that owns a zero record.
QuarnEngine::RectOffset* NewOffset();

// The style's padding and margin as values; a null style raises
// NullReferenceException.
::RectOffset Padding(GUIStyle* style);
::RectOffset Margin(GUIStyle* style);

[[noreturn]] void RaiseArgument(const char* message);
[[noreturn]] void RaiseInvalidCast();
} // namespace layout
} // namespace QuarnEngine
