#pragma once
// One event of the immediate-mode GUI: an input event from the queue, or the
// layout and repaint events the GUI manager makes. Copied by value; the
// command name is owned by the record (copies duplicate it).
#include "core/math/Vector2.h"
#include <cstdint>

// The event types the GUI code tests.
enum GUIEventType
{
    kGUIMouseDown = 0,   // pointer button pressed
    kGUIMouseUp = 1,     // pointer button released
    kGUIMouseMove = 2,   // pointer moved with no button held (never dispatched from the queue)
    kGUIMouseDrag = 3,   // pointer moved with a button held
    kGUIKeyDown = 4,     // key pressed (character and key code)
    kGUIKeyUp = 5,       // the other key event; filtered like a key press
    kGUIScrollWheel = 6, // scroll; the delta is the scroll amount
    kGUIRepaint = 7,
    kGUILayout = 8,
    kGUIDropUpdate = 9,  // pointer events that need the pointer inside the current clip
    kGUIDropApply = 10,
    kGUIIgnore = 11,     // a new record; what filtered events read as
    kGUIUsed = 12,       // a control consumed the event
    kGUICommandCheck = 13, // command events: carry a command name
    kGUICommandRun = 14,
    kGUIDropEnd = 15,
    kGUIPointerMenu = 16, // never queued; needs the pointer inside the current clip
};

// Modifier bits of an event.
enum GUIEventModifiers
{
    kGUIModifierShift = 1 << 0,
    kGUIModifierControl = 1 << 1,
    kGUIModifierAlt = 1 << 2,
    kGUIModifierCommand = 1 << 3,
    kGUIModifierNumeric = 1 << 4,
    kGUIModifierCapsLock = 1 << 5,
    kGUIModifierFunctionKey = 1 << 6,
};

struct GUIEventRecord
{
    int32_t type;            // a GUIEventType
    Vector2f mousePosition;  // GUI coordinates: origin top left, y downwards
    Vector2f delta;          // pointer movement since the last event (scroll amount for kGUIScrollWheel)
    int32_t button;          // button or touch index
    int32_t modifiers;       // GUIEventModifiers bits
    float pressure;
    int32_t clickCount;
    uint16_t character;      // UTF-16 unit of a key event
    uint16_t keyCode;
    char* commandName;       // owned NUL-terminated UTF-8, or null

    // Type kGUIIgnore, every other field zero, no command name.
    GUIEventRecord();
    GUIEventRecord(const GUIEventRecord& other);
    GUIEventRecord& operator=(const GUIEventRecord& other);
    ~GUIEventRecord();

    // Replaces the command name with a copy of the text (null clears it).
    void SetCommandName(const char* name);
    // Every field back to a new record's, the command name freed.
    void Reset();
};

// A new record on the heap, under the GUI event label, and its release
// (null is allowed). Records the managed Event owns live this way.
GUIEventRecord* NewGUIEventRecord();
void DeleteGUIEventRecord(GUIEventRecord* record);
