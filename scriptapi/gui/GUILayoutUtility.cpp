/*
 * Drives the two-pass layout. BeginOwner or BeginWindowLayout selects a record by ID and points
 * the shared working record at its objects, and the Begin and GetRect calls that follow work on
 * that record. On a layout event they add items to the group in topLevel; LayoutAll or
 * LayoutToScreen then settles widths before heights. On later events the same calls must come in
 * the same order, since items are handed back by a cursor and not by name. A Begin call pushes a
 * group that EndLayoutGroup pops, so the two must pair up.
 */
#include "scriptapi/gui/GUILayoutUtility.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/device/Screen.h"
#include "scriptapi/frame/NewOrRaise.h"
#include "scriptapi/gui/GUIContent.h"
#include "scriptapi/gui/GUILayoutInternal.h"
#include "scriptapi/gui/GUIStyle.h"
#include "scriptapi/gui/GUIUtility.h"
#include "scriptapi/math/Mathf.h"
#include <algorithm>
#include <string>

namespace QuarnEngine
{
namespace
{
// NewOrRaise and the managed constructor are separate steps; the group is not ready for use until
// both have run.
GUILayoutGroup* NewGroup()
{
    GUILayoutGroup* group = NewOrRaise<GUILayoutGroup>();
    group->Constructor();
    return group;
}

mrt::corlib::Stack* NewStack()
{
    mrt::corlib::Stack* stack = NewOrRaise<mrt::corlib::Stack>();
    stack->Constructor();
    return stack;
}

// Checked cast: CastClass raises on an object of another class, whereas IsInstance in TakeGroup
// gives null and leaves the error to the caller.
GUILayoutGroup* AsGroup(mrt::Object* object)
{
    return static_cast<GUILayoutGroup*>(mrt::CastClass(object, mrt::GetClass<GUILayoutGroup>()));
}
} // namespace

// ---------------------------------------------------------------------------
// GUILayoutRecord

void GUILayoutRecord::Constructor()
{
    // The root group is both topLevel and the bottom of the stack, so that closing the last nested
    // group finds it again with Peek.
    topLevel = NewGroup();
    groupStack = NewStack();
    groupStack->Push(topLevel);
    windows = NewGroup();
}

MRT_CLASS(GUILayoutRecord, mrt::Object, kQuarnEngineImage, "QuarnEngine", "GUILayoutRecord")
{
    c.Field("topLevel", &GUILayoutRecord::topLevel);
    c.Field("groupStack", &GUILayoutRecord::groupStack);
    c.Field("windows", &GUILayoutRecord::windows);
    c.Method<&GUILayoutRecord::Constructor>(".ctor", kManagedSpecial);
}

// ---------------------------------------------------------------------------
// GUILayoutRecordTable

namespace
{
// Has to be a power of two, since HomeSlot and FindSlot use capacity - 1 as a bit mask; the
// doubling in Store keeps it so.
constexpr int32_t kInitialTableCapacity = 16;

// Multiplies in unsigned arithmetic, so negative IDs and overflow wrap in a defined way, and keeps
// the low bits. With capacity 16, IDs 1 and 17 both land in slot 1; with 32 they land in slots 17
// and 1.
int32_t HomeSlot(int32_t id, int32_t capacity)
{
    return static_cast<int32_t>((static_cast<uint32_t>(id) * 2654435761u) & static_cast<uint32_t>(capacity - 1));
}

// The slot holding id, or the free slot where it would go (the table is
// never more than half full, so a free slot exists).
int32_t FindSlot(GUILayoutRecordTable* table, int32_t id)
{
    const int32_t capacity = table->values->Length();
    // A slot counts as taken by its value and not by its key, because 0 is a valid ID and also
    // what an unused key holds. If ID 1 sits in slot 1 of 16, ID 17 moves on to slot 2; the mask
    // leads from slot 15 back to 0.
    int32_t i = HomeSlot(id, capacity);
    while (table->values->Items()[i] != nullptr && table->keys->Items()[i] != id)
        i = (i + 1) & (capacity - 1);
    return i;
}

// Replaces both arrays and resets the count, so a caller that still needs the old entries must
// hold on to the old arrays, as Store does. Relies on new managed arrays being zero-filled, which
// makes the slots free.
void AllocateSlots(GUILayoutRecordTable* table, int32_t capacity)
{
    table->keys = mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), capacity);
    table->values = mrt::ArrayNewOf<GUILayoutRecord*>(mrt::GetClass<GUILayoutRecord>(), capacity);
    table->count = 0;
}
} // namespace

void GUILayoutRecordTable::Constructor() { AllocateSlots(this, kInitialTableCapacity); }

// A miss needs no test of its own: FindSlot then stops at a free slot, whose value is null.
GUILayoutRecord* GUILayoutRecordTable::Find(int32_t id) { return values->Items()[FindSlot(this, id)]; }

void GUILayoutRecordTable::Store(int32_t id, GUILayoutRecord* record)
{
    // A null record would leave its slot looking free while the count had grown, so it is refused
    // before anything changes.
    if (record == nullptr)
        mrt::RaiseNullReference();
    int32_t slot = FindSlot(this, id);
    if (values->Items()[slot] == nullptr)
    {
        // Grows before the table would pass half full: with 16 slots, the ninth new ID gives 9 * 2
        // = 18 > 16 and the table goes to 32. Replacing the record of a known ID skips this and
        // leaves the count alone.
        if ((count + 1) * 2 > values->Length())
        {
            // AllocateSlots overwrites both fields and sets count to 0. The nested Store calls
            // count the entries again and cannot trigger more growth: 8 old entries need just 16
            // of the 32 slots.
            mrt::ArrayOf<int32_t>* oldKeys = keys;
            mrt::ArrayOf<GUILayoutRecord*>* oldValues = values;
            AllocateSlots(this, oldValues->Length() * 2);
            for (int32_t i = 0; i < oldValues->Length(); ++i)
                if (oldValues->Items()[i] != nullptr)
                    Store(oldKeys->Items()[i], oldValues->Items()[i]);
            // The slot found earlier belonged to the old arrays; with the new mask the ID can have
            // another home.
            slot = FindSlot(this, id);
        }
        ++count;
        keys->Items()[slot] = id;
    }
    values->Items()[slot] = record;
}

MRT_CLASS(GUILayoutRecordTable, mrt::Object, kQuarnEngineImage, "QuarnEngine", "GUILayoutRecordTable")
{
    c.Field("keys", &GUILayoutRecordTable::keys, mrt::kFieldPrivate);
    c.Field("values", &GUILayoutRecordTable::values, mrt::kFieldPrivate);
    c.Field("count", &GUILayoutRecordTable::count, mrt::kFieldPrivate);
    c.Method<&GUILayoutRecordTable::Constructor>(".ctor", kManagedSpecial);
    c.Method<&GUILayoutRecordTable::Find>("Find");
    c.Method<&GUILayoutRecordTable::Store>("Store");
    c.Method<&GUILayoutRecordTable::get_Count>("get_Count", kManagedSpecial);
}

// ---------------------------------------------------------------------------
// GUILayoutUtility

namespace
{
GUILayoutRecordTable* NewTable()
{
    GUILayoutRecordTable* table = NewOrRaise<GUILayoutRecordTable>();
    table->Constructor();
    return table;
}

// Which owner or window this record stands for depends on the last SelectRecord.
GUILayoutRecord* Current() { return GUILayoutUtility::Statics()->current; }

// Points the working record at the record's three objects.
void TakeRecord(GUILayoutRecord* record)
{
    // Copies references, not contents. Pushed groups and added items reach the stored record
    // through the shared objects, but a later change of current->topLevel does not, so the stored
    // topLevel stays the root while OpenGroup moves the working one inward.
    GUILayoutRecord* current = Current();
    current->topLevel = record->topLevel;
    current->groupStack = record->groupStack;
    current->windows = record->windows;
}

// On the layout event: a fresh top-level group (already set up by the
// caller), the stack holding only it, and a fresh container of areas.
void StartFreshTree(GUILayoutRecord* record, GUILayoutGroup* topLevel)
{
    // SelectRecord must have run first, because the stack cleared here is whichever one current
    // points at. Clearing it in place changes the stored record too, so just topLevel and windows
    // have to be written to both.
    GUILayoutRecord* current = Current();
    record->topLevel = current->topLevel = topLevel;
    current->groupStack->Clear();
    current->groupStack->Push(topLevel);
    record->windows = current->windows = NewGroup();
}

// Opening a group treats a used event like layout: a new group keeps begin and end calls paired
// without moving the tree's cursor.
bool IsLayoutOrUsed(int32_t type) { return type == kGUILayout || type == layout::kUsedEvent; }

void AddToTopLevel(GUILayoutItem* item) { Current()->topLevel->Add(item); }

void OpenGroup(GUILayoutGroup* group)
{
    // The stack and topLevel change together, so that the top of the stack is the group new items
    // go to; EndLayoutGroup restores the same rule.
    GUILayoutRecord* current = Current();
    current->groupStack->Push(group);
    current->topLevel = group;
}

// The group taken back from the tree on an event after layout.
GUILayoutGroup* TakeGroup(GUILayoutGroup* from, int32_t type)
{
    mrt::Object* item = from->NextItem();
    GUILayoutGroup* group =
        static_cast<GUILayoutGroup*>(mrt::IsInstance(item, mrt::GetClass<GUILayoutGroup>()));
    // Null when the item is a plain control, for example when BeginLayoutGroup now meets the item
    // that GetRect added at this place on the layout event.
    if (group == nullptr)
    {
        const std::string message =
            "A layout group was expected but a control was found during event type " + std::to_string(type) +
            "; every begin of a group must be called on the layout event and on the events after it alike.";
        layout::RaiseArgument(message.c_str());
    }
    // Starts the group's children from the first again, ready for the GetRect and Begin calls made
    // inside it.
    group->RewindCursor();
    return group;
}

float ScreenWidth() { return static_cast<float>(Screen::get_width()); }
float ScreenHeight() { return static_cast<float>(Screen::get_height()); }
} // namespace

GUILayoutUtilityStatics* GUILayoutUtility::Statics()
{
    return mrt::StaticFields<GUILayoutUtilityStatics>(mrt::GetClass<GUILayoutUtility>());
}

// Both tables and the working record have to exist before the first SelectRecord, which uses them
// without a test. s_SpaceStyle is left for get_spaceStyle to fill.
void GUILayoutUtility::StaticConstructor()
{
    GUILayoutUtilityStatics* s = static_cast<GUILayoutUtilityStatics*>(mrt::GetClass<GUILayoutUtility>()->staticFields);
    s->ownerRecords = NewTable();
    s->windowRecords = NewTable();
    GUILayoutRecord* current = NewOrRaise<GUILayoutRecord>();
    current->Constructor();
    s->current = current;
    s->placeholderRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
}

GUILayoutRecord* GUILayoutUtility::SelectRecord(int32_t id, bool isWindow)
{
    GUILayoutUtilityStatics* s = Statics();
    // Two tables keep the ID ranges apart: owner 3 and window 3 have separate records.
    GUILayoutRecordTable* table = isWindow ? s->windowRecords : s->ownerRecords;
    GUILayoutRecord* record = table->Find(id);
    // If the first use of an ID falls outside the layout event, the new record has an empty root,
    // with no items to take back.
    if (record == nullptr)
    {
        record = NewOrRaise<GUILayoutRecord>();
        record->Constructor();
        table->Store(id, record);
    }
    TakeRecord(record);
    return record;
}

// On the layout event the tree of the previous pass is dropped and built anew; on other events it
// stays, so that the rectangles worked out for it can be read.
void GUILayoutUtility::BeginOwner(int32_t id)
{
    GUILayoutRecord* record = SelectRecord(id, false);
    if (layout::CurrentEventType() == kGUILayout)
        StartFreshTree(record, NewGroup());
    else
        TakeRecord(record);
}

void GUILayoutUtility::BeginWindowLayout(int32_t windowID, GUIStyle* style, GUILayoutOptionArray* options)
{
    GUILayoutRecord* record = SelectRecord(windowID, true);
    if (layout::CurrentEventType() == kGUILayout)
    {
        // Style, ID and options go on the root before it is installed. An ID other than -1 makes
        // LayoutAll hand this root to LayoutOne instead of fitting it to the screen.
        GUILayoutGroup* topLevel = NewGroup();
        topLevel->set_style(style);
        topLevel->windowID = windowID;
        if (options != nullptr)
            GUILayoutItem::CallApplyOptions(topLevel, options);
        StartFreshTree(record, topLevel);
    }
    else
        TakeRecord(record);
}

GUILayoutGroup* GUILayoutUtility::BeginLayoutGroup(GUIStyle* style, GUILayoutOptionArray* options,
                                                   mrt::SystemType* layoutType)
{
    // Outside layout and used events the style, options and type arguments are not looked at; the
    // group comes back from the tree as it was made.
    const int32_t type = layout::CurrentEventType();
    GUILayoutGroup* group;
    if (IsLayoutOrUsed(type))
    {
        group = CreateLayoutGroup(layoutType);
        group->set_style(style);
        if (options != nullptr)
            GUILayoutItem::CallApplyOptions(group, options);
        // Must come before OpenGroup, which makes this group the new topLevel; in the other order
        // the group would be added to itself.
        AddToTopLevel(group);
    }
    else
        group = TakeGroup(Current()->topLevel, type);
    OpenGroup(group);
    return group;
}

void GUILayoutUtility::EndLayoutGroup()
{
    layout::CurrentEventType();
    GUILayoutRecord* current = Current();
    // Pop drops the group being closed and Peek yields its parent, so a group must remain below
    // it. For the outermost pair that is the root pushed by StartFreshTree.
    current->groupStack->Pop();
    current->topLevel = AsGroup(current->groupStack->Peek());
}

// An area goes into windows and not into the open group, so it takes no room there and
// LayoutWindows places it separately. It still goes on the common stack, so EndLayoutGroup closes
// it and returns to the group that was open before.
GUILayoutGroup* GUILayoutUtility::BeginLayoutArea(GUIStyle* style, mrt::SystemType* layoutType)
{
    const int32_t type = layout::CurrentEventType();
    GUILayoutGroup* group;
    if (IsLayoutOrUsed(type))
    {
        group = CreateLayoutGroup(layoutType);
        group->set_style(style);
        Current()->windows->Add(group);
    }
    else
        group = TakeGroup(Current()->windows, type);
    OpenGroup(group);
    return group;
}

GUILayoutGroup* GUILayoutUtility::CreateLayoutGroup(mrt::SystemType* layoutType)
{
    // A null type object ends in the same error as a class outside the GUILayoutGroup family.
    mrt::Class* klass = layoutType != nullptr ? mrt::ClassFromTypeObject(layoutType) : nullptr;
    if (klass == nullptr || !mrt::ClassIsSubclassOf(klass, mrt::GetClass<GUILayoutGroup>(), false))
        layout::RaiseArgument("CreateLayoutGroup: the type is not a layout group (GUILayoutGroup or a class derived from it).");
    // Looks for a constructor without parameters. ObjectNew just allocates, so the constructor has
    // to be invoked below before the group is used.
    const mrt::MethodInfo* constructor = mrt::ClassFindMethod(klass, ".ctor", 0, 1 | 8);
    mrt::Object* group = mrt::ObjectNew(klass);
    if (group == nullptr || constructor == nullptr)
        layout::RaiseArgument("CreateLayoutGroup: the layout group type has no parameterless constructor.");
    // Invoke reports a managed exception through this variable; raising it again keeps a
    // half-built group from reaching the caller.
    mrt::Exception* exception = nullptr;
    mrt::Invoke(constructor, group, nullptr, &exception);
    if (exception != nullptr)
        mrt::Raise(exception);
    return static_cast<GUILayoutGroup*>(group);
}

Rect GUILayoutUtility::GetRect(GUIContent* content, GUIStyle* style, GUILayoutOptionArray* options)
{
    GUIUtility::CheckOnGUI();
    const int32_t type = layout::CurrentEventType();
    if (type == kGUILayout)
    {
        if (style == nullptr)
            mrt::RaiseNullReference();
        // Wrapped text has no fixed height until its width is known, so this item gets the content
        // itself instead of a size calculated now.
        if (style->get_heightDependsOnWidth())
        {
            GUIWrappedTextItem* item = NewOrRaise<GUIWrappedTextItem>();
            item->Constructor(style, content, options);
            AddToTopLevel(item);
        }
        else
        {
            // The calculated size goes in as both minimum and maximum: 80 by 20 gives widths 80 to
            // 80 and heights 20 to 20.
            const Vector2 size = style->CalcSize(content);
            GUILayoutItem* item = NewOrRaise<GUILayoutItem>();
            item->ConstructorWithOptions(size.x, size.x, size.y, size.y, style, options);
            AddToTopLevel(item);
        }
        return Statics()->placeholderRect;
    }
    // Returns before NextItem, so a used event leaves the cursor where it is.
    if (type == layout::kUsedEvent)
        return Statics()->placeholderRect;
    // A control left out or added since the layout event shifts the rectangles of the controls
    // after it in the same group.
    return Current()->topLevel->NextItem()->rect;
}

Rect GUILayoutUtility::GetRect(float width, float height, GUIStyle* style, GUILayoutOptionArray* options)
{
    return DoGetRect(width, width, height, height, style, options);
}

Rect GUILayoutUtility::DoGetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style,
                                 GUILayoutOptionArray* options)
{
    // Follows the same three cases as the content form, but the caller states the limits, so
    // nothing is measured from the style here.
    const int32_t type = layout::CurrentEventType();
    if (type == kGUILayout)
    {
        GUILayoutItem* item = NewOrRaise<GUILayoutItem>();
        item->ConstructorWithOptions(minWidth, maxWidth, minHeight, maxHeight, style, options);
        AddToTopLevel(item);
        return Statics()->placeholderRect;
    }
    if (type == layout::kUsedEvent)
        return Statics()->placeholderRect;
    return Current()->topLevel->NextItem()->rect;
}

void GUILayoutUtility::LayoutAll()
{
    GUILayoutRecord* current = Current();
    GUILayoutGroup* topLevel = current->topLevel;
    // A root without a window ID starts at the origin and gets its own maximum width, up to the
    // screen's: on a screen 800 wide, a maximum of 300 gives 300 and one of 2000 gives 800.
    if (topLevel->windowID == -1)
    {
        GUILayoutItem::CallMeasureWidth(topLevel);
        GUILayoutItem::CallArrangeHorizontal(topLevel, 0.0f, std::min(ScreenWidth(), topLevel->maxWidth));
        // Heights are measured after the widths are arranged, because wrapped text needs its final
        // width first.
        GUILayoutItem::CallMeasureHeight(topLevel);
        GUILayoutItem::CallArrangeVertical(topLevel, 0.0f, std::min(ScreenHeight(), topLevel->maxHeight));
    }
    else
        LayoutOne(topLevel);
    LayoutWindows(current->windows);
}

void GUILayoutUtility::LayoutToScreen()
{
    // Unlike LayoutAll, gives the root the full screen whatever its maximum size, and does not
    // look at its window ID.
    GUILayoutRecord* current = Current();
    GUILayoutGroup* topLevel = current->topLevel;
    GUILayoutItem::CallMeasureWidth(topLevel);
    GUILayoutItem::CallArrangeHorizontal(topLevel, 0.0f, ScreenWidth());
    GUILayoutItem::CallMeasureHeight(topLevel);
    GUILayoutItem::CallArrangeVertical(topLevel, 0.0f, ScreenHeight());
    LayoutWindows(current->windows);
}

void GUILayoutUtility::LayoutWindows(GUILayoutGroup* container)
{
    if (container == nullptr)
        mrt::RaiseNullReference();
    for (int32_t i = 0; i < container->Count(); ++i)
        LayoutOne(AsGroup(container->At(i)));
    // Puts the container back at its first area, so that the BeginLayoutArea calls of the
    // following event take the areas from the start.
    container->RewindCursor();
}

void GUILayoutUtility::LayoutOne(GUILayoutGroup* group)
{
    if (group == nullptr)
        mrt::RaiseNullReference();
    if (!group->isWindow)
    {
        // The limits an area set from its screen rectangle keep its size.
        const float keptMinWidth = group->minWidth;
        const float keptMaxWidth = group->maxWidth;
        // Measuring can overwrite the limits, hence the saved copies. With both set to 200 and a
        // measured maximum of 350, the clamp keeps the area 200 wide.
        GUILayoutItem::CallMeasureWidth(group);
        GUILayoutItem::CallArrangeHorizontal(group, group->rect.m_X,
                                             Mathf::Clamp(group->maxWidth, keptMinWidth, keptMaxWidth));
        const float keptMinHeight = group->minHeight;
        const float keptMaxHeight = group->maxHeight;
        GUILayoutItem::CallMeasureHeight(group);
        GUILayoutItem::CallArrangeVertical(group, group->rect.m_Y,
                                           Mathf::Clamp(group->maxHeight, keptMinHeight, keptMaxHeight));
    }
    else
    {
        GUILayoutItem::CallMeasureWidth(group);
        // A window starts from its stored size and is forced into the measured limits: a stored
        // width of 120 with limits 150 to 400 becomes 150.
        const Rect windowRect = Internal_GetWindowRect(group->windowID);
        GUILayoutItem::CallArrangeHorizontal(group, windowRect.m_X,
                                             Mathf::Clamp(windowRect.m_Width, group->minWidth, group->maxWidth));
        GUILayoutItem::CallMeasureHeight(group);
        GUILayoutItem::CallArrangeVertical(group, windowRect.m_Y,
                                           Mathf::Clamp(windowRect.m_Height, group->minHeight, group->maxHeight));
        // Hands the arranged rectangle back, so that the stored one follows a size changed by the
        // limits.
        Internal_MoveWindow(group->windowID, group->rect);
    }
}

GUIStyle* GUILayoutUtility::get_spaceStyle()
{
    GUILayoutUtilityStatics* s = Statics();
    // Made once and then shared, so that an item's style can be matched against it by pointer.
    if (s->s_SpaceStyle == nullptr)
    {
        GUIStyle* style = GUIStyle::New();
        style->set_stretchWidth(false);
        s->s_SpaceStyle = style;
    }
    return s->s_SpaceStyle;
}

Rect GUILayoutUtility::Internal_GetWindowRect(int32_t windowID)
{
    return QUARN_ICALL(GUILayoutUtility_Internal_GetWindowRect)(windowID);
}

void GUILayoutUtility::Internal_MoveWindow(int32_t windowID, Rect r)
{
    QUARN_ICALL(GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow)(windowID, &r);
}

namespace
{
// GetRect is overloaded and registration takes a function address as a template argument; these
// two wrappers give each overload a name of its own.
Rect GetRectForContent(GUIContent* content, GUIStyle* style, GUILayoutOptionArray* options)
{
    return GUILayoutUtility::GetRect(content, style, options);
}

Rect GetRectOfSize(float width, float height, GUIStyle* style, GUILayoutOptionArray* options)
{
    return GUILayoutUtility::GetRect(width, height, style, options);
}

constexpr uint16_t kStaticMethod = mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodHideBySig;
constexpr uint16_t kStaticInternal = mrt::kMethodPrivate | mrt::kMethodStatic | mrt::kMethodHideBySig;
} // namespace

MRT_CLASS(GUILayoutUtility, mrt::Object, kQuarnEngineImage, "QuarnEngine", "GUILayoutUtility")
{
    c.StaticField("ownerRecords", &GUILayoutUtilityStatics::ownerRecords, mrt::kFieldPrivate);
    c.StaticField("windowRecords", &GUILayoutUtilityStatics::windowRecords, mrt::kFieldPrivate);
    c.StaticField("current", &GUILayoutUtilityStatics::current, mrt::kFieldPublic);
    c.StaticField("placeholderRect", &GUILayoutUtilityStatics::placeholderRect, mrt::kFieldPrivate);
    c.StaticField("s_SpaceStyle", &GUILayoutUtilityStatics::s_SpaceStyle, mrt::kFieldPrivate);
    c.StaticConstructor<&GUILayoutUtility::StaticConstructor>();
    c.Method<&GUILayoutUtility::SelectRecord>("SelectRecord", kStaticMethod);
    c.Method<&GUILayoutUtility::BeginOwner>("BeginOwner", kStaticMethod);
    c.Method<&GUILayoutUtility::BeginWindowLayout>("BeginWindowLayout", kStaticMethod);
    // The cast picks the plain function, since the class also declares a template of this name.
    c.Method<static_cast<GUILayoutGroup* (*)(GUIStyle*, GUILayoutOptionArray*, mrt::SystemType*)>(
        &GUILayoutUtility::BeginLayoutGroup)>("BeginLayoutGroup", kStaticMethod);
    c.Method<&GUILayoutUtility::EndLayoutGroup>("EndLayoutGroup", kStaticMethod);
    c.Method<&GUILayoutUtility::BeginLayoutArea>("BeginLayoutArea", kStaticMethod);
    c.Method<&GUILayoutUtility::CreateLayoutGroup>("CreateLayoutGroup", kStaticMethod);
    c.Method<&GetRectForContent>("GetRect", kStaticMethod);
    c.Method<&GetRectOfSize>("GetRect", kStaticMethod);
    c.Method<&GUILayoutUtility::DoGetRect>("DoGetRect", kStaticMethod);
    c.Method<&GUILayoutUtility::LayoutAll>("LayoutAll", kStaticMethod);
    c.Method<&GUILayoutUtility::LayoutToScreen>("LayoutToScreen", kStaticMethod);
    c.Method<&GUILayoutUtility::LayoutWindows>("LayoutWindows", kStaticMethod);
    c.Method<&GUILayoutUtility::LayoutOne>("LayoutOne", kStaticMethod);
    c.Method<&GUILayoutUtility::get_spaceStyle>("get_spaceStyle", kStaticMethod | mrt::kMethodSpecialName);
    c.Method<&GUILayoutUtility::Internal_GetWindowRect>("Internal_GetWindowRect", kStaticInternal);
    c.Method<&GUILayoutUtility::Internal_MoveWindow>("Internal_MoveWindow", kStaticInternal);
}
} // namespace QuarnEngine
