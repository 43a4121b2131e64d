#pragma once
#include <cstdint>

class Object;

// The player's cursor: the current and the default cursor image with their
// hotspots, and whether the cursor changed since it was last applied.
struct CursorState
{
    struct Cursor
    {
        int32_t kind;
        int32_t textureInstanceID;
        float hotspotX;
        float hotspotY;
    };
    Cursor current;
    Cursor defaultCursor;
    uint8_t changed;
};

// The one record, created zeroed on first use.
CursorState& GetCursorState();
// A null texture changes nothing; otherwise the texture with the hotspot
// becomes both the current and the default cursor, and the changed flag is set.
void SetDefaultCursor(Object* texture, float hotspotX, float hotspotY);
// Frees the record; a later use creates it anew.
void CleanupCursorState();
