#pragma once
// Date-times saved as text in one invariant round-trip form, UTC, ISO 8601
// ("2026-12-19T10:00:00.0000000Z"), so that a change of the device's
// language or region cannot misread a stored time.
#include "platform/runtime/MrtCorlib.h"

namespace Game
{
namespace UtcTimeText
{
// The text of a date-time, read as UTC whatever its kind.
mrt::String* Format(mrt::corlib::DateTime value);
// Reads a text of the form above back (a UTC date-time); false, and the
// result untouched, for a missing or malformed text.
bool TryParse(mrt::String* text, mrt::corlib::DateTime& result);
} // namespace UtcTimeText
} // namespace Game
