#pragma once
// QuarnEngine.GUILayoutUtility: automatic layout of the immediate-mode GUI.
// Each GUI owner (a behaviour's GUI pass, by instance ID) and each window (by
// window ID) keeps a layout record: its top-level group, the stack of open
// groups and the container of free areas. On the layout event controls
// register items; at its end the tree is measured and arranged; on the event
// that follows the controls take their items back in the same order.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/gui/GUILayoutGroup.h"
#include "scriptapi/gui/GUILayoutOption.h"
#include "scriptapi/math/Rect.h"
#include <cstdint>

namespace QuarnEngine
{
struct GUIStyle;
struct GUIContent;

// QuarnEngine.GUILayoutRecord: the layout state of one owner or window.
struct GUILayoutRecord : mrt::Object
{
    GUILayoutGroup* topLevel;          // the innermost open group: new items go here
    mrt::corlib::Stack* groupStack;    // open groups, outermost at the bottom
    GUILayoutGroup* windows;           // the top-level groups of free areas

    // A new group as topLevel, a stack holding it, a new group as windows.
    void Constructor();
};

// QuarnEngine.GUILayoutRecordTable: records by 32-bit ID (open addressing over
// two managed arrays, so the collector sees the records through them).
struct GUILayoutRecordTable : mrt::Object
{
    mrt::ArrayOf<int32_t>* keys;
    mrt::ArrayOf<GUILayoutRecord*>* values; // null marks a free slot
    int32_t count;

    void Constructor();
    // The record under id, or null.
    GUILayoutRecord* Find(int32_t id);
    // Stores the record under id (replacing any other).
    void Store(int32_t id, GUILayoutRecord* record);
    int32_t get_Count() const { return count; }
};

struct GUILayoutUtilityStatics
{
    GUILayoutRecordTable* ownerRecords;
    GUILayoutRecordTable* windowRecords;
    GUILayoutRecord* current;  // re-pointed at the selected record, never replaced
    Rect placeholderRect;      // (0, 0, 1, 1)
    GUIStyle* s_SpaceStyle;    // made on first use
};

struct GUILayoutUtility : mrt::Object
{
    static GUILayoutUtilityStatics* Statics();
    static void StaticConstructor();
    static GUILayoutRecord* get_current() { return Statics()->current; }

    // Selects (creating on first use) the record of the owner or window and
    // points `current` at its objects.
    static GUILayoutRecord* SelectRecord(int32_t id, bool isWindow);
    static void BeginOwner(int32_t id);
    static void BeginWindowLayout(int32_t windowID, GUIStyle* style, GUILayoutOptionArray* options);

    // Opens a group of the type (GUILayoutGroup or derived) in the innermost
    // open group; on events after layout takes it back from the tree.
    static GUILayoutGroup* BeginLayoutGroup(GUIStyle* style, GUILayoutOptionArray* options, mrt::SystemType* layoutType);
    static void EndLayoutGroup();
    // Opens a free area (its group lives in the record's windows container).
    static GUILayoutGroup* BeginLayoutArea(GUIStyle* style, mrt::SystemType* layoutType);
    static GUILayoutGroup* CreateLayoutGroup(mrt::SystemType* layoutType);

    // The registrations: on the layout event an item is added and the
    // placeholder returned; on the used event the placeholder; on any other
    // event the next item's rectangle.
    static Rect GetRect(GUIContent* content, GUIStyle* style, GUILayoutOptionArray* options);
    static Rect GetRect(float width, float height, GUIStyle* style, GUILayoutOptionArray* options);
    static Rect DoGetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style,
                          GUILayoutOptionArray* options);

    // The measuring and arranging drivers.
    static void LayoutAll();
    static void LayoutToScreen();
    static void LayoutWindows(GUILayoutGroup* container);
    static void LayoutOne(GUILayoutGroup* group);

    // Marks the items of spaces; a style whose stretch-width flag is cleared.
    static GUIStyle* get_spaceStyle();

    // The stored rectangle of a window, and moving it (natives of the GUI state).
    static Rect Internal_GetWindowRect(int32_t windowID);
    static void Internal_MoveWindow(int32_t windowID, Rect r);

    // Typed forms for engine code.
    template<class G>
    static G* BeginLayoutGroup(GUIStyle* style, GUILayoutOptionArray* options)
    {
        return static_cast<G*>(BeginLayoutGroup(style, options, mrt::ClassGetTypeObject(mrt::GetClass<G>())));
    }
};
} // namespace QuarnEngine
