// Natives of the managed Event over the GUI core's event records, the
// managed members of Event, and their registration.
#include "scriptapi/gui/Event.h"
#include "gui/GUIEventRecord.h"
#include "gui/GUIState.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/frame/NewOrRaise.h"
#include "scriptapi/frame/OwnedNativeValue.h"
#include "input/InputManager.h"
#include <bit>
#include <cstdio>
#include <string>

namespace
{
GUIEventRecord& RecordOrRaise(QuarnEngine::Event* self)
{
    if (self == nullptr || self->m_Ptr == nullptr)
        RaiseNullReferenceException("GetRef");
    return *self->GetRecord();
}

const char* const kEventTypeNames[] = {
    "MouseDown", "MouseUp", "MouseMove", "MouseDrag", "KeyDown", "KeyUp", "ScrollWheel", "Repaint", "Layout",
    "DropUpdate", "DropApply", "Ignore", "Used", "CommandCheck", "CommandRun", "DropEnd", "PointerMenu",
};

std::string EventTypeText(int type)
{
    if (type >= 0 && type < int(sizeof(kEventTypeNames) / sizeof(kEventTypeNames[0])))
        return kEventTypeNames[type];
    return std::to_string(type);
}

// The flags' names joined by ", "; "None" for no bit; the number when a bit
// has no name.
std::string ModifiersText(int modifiers)
{
    static const char* const kNames[] = {"Shift", "Control", "Alt", "Command", "Numeric", "CapsLock", "FunctionKey"};
    if (modifiers == 0)
        return "None";
    if ((unsigned(modifiers) >> 7) != 0)
        return std::to_string(modifiers);
    std::string text;
    for (int bit = 0; bit < 7; ++bit)
    {
        if ((modifiers & (1 << bit)) == 0)
            continue;
        if (!text.empty())
            text += ", ";
        text += kNames[bit];
    }
    return text;
}

std::string KeyCodeText(int keyCode)
{
    std::string name = KeyCodeToString(keyCode);
    return name.empty() ? std::to_string(keyCode) : name;
}
} // namespace

namespace icall
{
void Event_Init(QuarnEngine::Event* self)
{
    if (self == nullptr)
        RaiseNullReferenceException("GetRef");
    self->m_Ptr = NewGUIEventRecord();
}

void Event_Cleanup(QuarnEngine::Event* self)
{
    if (self == nullptr || self->m_Ptr == nullptr)
        return;
    GUIEventRecord* record = self->GetRecord();
    self->m_Ptr = nullptr;
    // The GUI state must not keep reading a record that is gone.
    if (GUIState* state = GetGUIStatePtr())
        state->ForgetEvent(record);
    DeleteGUIEventRecord(record);
}

int32_t Event_get_rawType(QuarnEngine::Event* self) { return RecordOrRaise(self).type; }

int32_t Event_get_type(QuarnEngine::Event* self) { return GetGUIState().GetEventType(RecordOrRaise(self)); }

int32_t Event_GetTypeForControl(QuarnEngine::Event* self, int32_t controlID)
{
    return GetGUIState().GetEventTypeForControl(RecordOrRaise(self), controlID);
}

void Event_Internal_GetMousePosition(QuarnEngine::Event* self, QuarnEngine::Vector2* value)
{
    const GUIEventRecord& record = RecordOrRaise(self);
    *CheckNotNullOrRaise(value) = QuarnEngine::Vector2(record.mousePosition.x, record.mousePosition.y);
}

void Event_Internal_GetMouseDelta(QuarnEngine::Event* self, QuarnEngine::Vector2* value)
{
    const GUIEventRecord& record = RecordOrRaise(self);
    *CheckNotNullOrRaise(value) = QuarnEngine::Vector2(record.delta.x, record.delta.y);
}

int32_t Event_get_modifiers(QuarnEngine::Event* self) { return RecordOrRaise(self).modifiers; }

uint16_t Event_get_character(QuarnEngine::Event* self) { return RecordOrRaise(self).character; }

mrt::String* Event_get_commandName(QuarnEngine::Event* self)
{
    const GUIEventRecord& record = RecordOrRaise(self);
    return mrt::StringNew(record.commandName != nullptr ? record.commandName : "");
}

int32_t Event_get_keyCode(QuarnEngine::Event* self) { return RecordOrRaise(self).keyCode; }

void Event_Use(QuarnEngine::Event* self) { RecordOrRaise(self).type = kGUIUsed; }

void Event_Internal_SetNativeEvent(void* record)
{
    GetGUIState().SetCurrentEvent(static_cast<GUIEventRecord*>(record));
}
} // namespace icall

namespace QuarnEngine
{
using mrt::kFieldPrivate;

EventStatics* GetEventStatics() { return mrt::StaticFields<EventStatics>(mrt::GetClass<Event>()); }

void Event::Constructor() { QUARN_ICALL(Event_Init)(this); }

void Event::Finalize()
{
    FinalizeAfterCleanup(this, [this] { QUARN_ICALL(Event_Cleanup)(this); });
}

Event* Event::New()
{
    Event* created = NewOrRaise<Event>();
    created->Constructor();
    return created;
}

Event* Event::get_current() { return GetEventStatics()->s_Current; }

void Event::set_current(Event* value)
{
    GetEventStatics()->s_Current = value;
    if (value != nullptr)
        Internal_SetNativeEvent(value->m_Ptr);
}

void Event::Internal_MakeMasterEventCurrent()
{
    EventStatics* statics = GetEventStatics();
    if (statics->s_MasterEvent == nullptr)
        statics->s_MasterEvent = New();
    statics->s_Current = statics->s_MasterEvent;
    Internal_SetNativeEvent(statics->s_MasterEvent->m_Ptr);
}

Event* Event::CurrentOrRaise() { return NotNull(get_current()); }

void Event::ReleaseMasterEvent()
{
    EventStatics* statics = GetEventStatics();
    Event* master = statics->s_MasterEvent;
    if (statics->s_Current == master)
        statics->s_Current = nullptr;
    statics->s_MasterEvent = nullptr;
    if (master != nullptr)
        QUARN_ICALL(Event_Cleanup)(master);
}

void Event::Internal_SetNativeEvent(void* record) { QUARN_ICALL(Event_Internal_SetNativeEvent)(record); }

int32_t Event::get_rawType() { return QUARN_ICALL(Event_get_rawType)(this); }
int32_t Event::get_type() { return QUARN_ICALL(Event_get_type)(this); }
int32_t Event::GetTypeForControl(int32_t controlID) { return QUARN_ICALL(Event_GetTypeForControl)(this, controlID); }

void Event::Internal_GetMousePosition(Vector2* value) { QUARN_ICALL(Event_Internal_GetMousePosition)(this, value); }
void Event::Internal_GetMouseDelta(Vector2* value) { QUARN_ICALL(Event_Internal_GetMouseDelta)(this, value); }

Vector2 Event::get_mousePosition()
{
    Vector2 value(0.0f, 0.0f);
    Internal_GetMousePosition(&value);
    return value;
}

Vector2 Event::get_delta()
{
    Vector2 value(0.0f, 0.0f);
    Internal_GetMouseDelta(&value);
    return value;
}

int32_t Event::get_modifiers() { return QUARN_ICALL(Event_get_modifiers)(this); }
uint16_t Event::get_character() { return QUARN_ICALL(Event_get_character)(this); }
mrt::String* Event::get_commandName() { return QUARN_ICALL(Event_get_commandName)(this); }
int32_t Event::get_keyCode() { return QUARN_ICALL(Event_get_keyCode)(this); }
void Event::Use() { QUARN_ICALL(Event_Use)(this); }

bool Event::get_isKey()
{
    const int32_t type = get_type();
    return type == kGUIKeyDown || type == kGUIKeyUp;
}

bool Event::get_isMouse()
{
    const int32_t type = get_type();
    return type >= kGUIMouseDown && type <= kGUIMouseDrag;
}

int32_t Event::GetHashCode()
{
    uint32_t hash = 1;
    if (get_isKey())
        hash = uint32_t(get_keyCode()) & 0xFFFFu;
    if (get_isMouse())
    {
        const Vector2 position = get_mousePosition();
        hash = std::bit_cast<uint32_t>(position.x) ^ (std::bit_cast<uint32_t>(position.y) << 2);
    }
    return int32_t((hash * 37u) | uint32_t(get_modifiers()));
}

bool Event::Equals(mrt::Object* other)
{
    if (other == nullptr)
        return false;
    if (other == this)
        return true;
    if (other->klass != klass)
        return false;
    Event* event = static_cast<Event*>(other);
    if (get_type() != event->get_type())
        return false;
    if (((get_modifiers() ^ event->get_modifiers()) & ~kGUIModifierCapsLock) != 0)
        return false;
    if (get_isKey())
        return get_keyCode() == event->get_keyCode();
    if (get_isMouse())
        return Vector2::op_Equality(get_mousePosition(), event->get_mousePosition());
    return false;
}

mrt::String* Event::ToString()
{
    const int32_t type = get_type();
    std::string text;
    if (get_isKey())
    {
        const uint16_t character = get_character();
        if (character != 0)
            text = "Event " + EventTypeText(type) + ": character " + std::to_string(character) + ", modifiers " +
                   ModifiersText(get_modifiers()) + ", key code " + KeyCodeText(get_keyCode());
        else
            text = "Event " + EventTypeText(type) + ": modifiers " + ModifiersText(get_modifiers()) + ", key code " +
                   KeyCodeText(get_keyCode());
    }
    else if (get_isMouse())
    {
        const Vector2 position = get_mousePosition();
        char buffer[96];
        std::snprintf(buffer, sizeof(buffer), "(%.1f, %.1f)", double(position.x), double(position.y));
        text = "Event " + EventTypeText(type) + ": position " + buffer + ", modifiers " +
               ModifiersText(get_modifiers());
    }
    else if (type == kGUICommandCheck || type == kGUICommandRun)
    {
        mrt::String* name = get_commandName();
        std::string utf8;
        for (int32_t i = 0; name != nullptr && i < name->length; ++i)
            utf8 += char(name->chars[i] < 0x80 ? name->chars[i] : '?');
        text = "Event " + EventTypeText(type) + ": command " + utf8;
    }
    else
        text = EventTypeText(type);
    return mrt::StringNew(text.c_str());
}

MRT_CLASS(Event, mrt::Object, kQuarnEngineImage, "QuarnEngine", "Event")
{
    c.Field("m_Ptr", &Event::m_Ptr, kFieldPrivate);
    c.StaticField("s_Current", &EventStatics::s_Current, kFieldPrivate);
    c.StaticField("s_MasterEvent", &EventStatics::s_MasterEvent, kFieldPrivate);
    c.Method<&Event::Constructor>(".ctor", kManagedSpecial);
    c.Method<&Event::Finalize>("Finalize", mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig);
    c.Method<&Event::get_current>("get_current", kManagedSpecial | mrt::kMethodStatic);
    c.Method<&Event::set_current>("set_current", kManagedSpecial | mrt::kMethodStatic);
    c.Method<&Event::Internal_MakeMasterEventCurrent>("Internal_MakeMasterEventCurrent",
                                                      kManagedPrivate | mrt::kMethodStatic);
    c.Method<&Event::Internal_SetNativeEvent>("Internal_SetNativeEvent", kManagedPrivate | mrt::kMethodStatic);
    c.Method<&Event::get_rawType>("get_rawType", kManagedSpecial);
    c.Method<&Event::get_type>("get_type", kManagedSpecial);
    c.Method<&Event::GetTypeForControl>("GetTypeForControl");
    c.Method<&Event::get_mousePosition>("get_mousePosition", kManagedSpecial);
    c.Method<&Event::get_delta>("get_delta", kManagedSpecial);
    c.Method<&Event::Internal_GetMousePosition>("Internal_GetMousePosition", kManagedPrivate);
    c.Method<&Event::Internal_GetMouseDelta>("Internal_GetMouseDelta", kManagedPrivate);
    c.Method<&Event::get_modifiers>("get_modifiers", kManagedSpecial);
    c.Method<&Event::get_character>("get_character", kManagedSpecial);
    c.Method<&Event::get_commandName>("get_commandName", kManagedSpecial);
    c.Method<&Event::get_keyCode>("get_keyCode", kManagedSpecial);
    c.Method<&Event::Use>("Use");
    c.Method<&Event::get_isKey>("get_isKey", kManagedSpecial);
    c.Method<&Event::get_isMouse>("get_isMouse", kManagedSpecial);
    c.Method<&Event::GetHashCode>("GetHashCode", kManagedOverride);
    c.Method<&Event::Equals>("Equals", kManagedOverride);
    c.Method<&Event::ToString>("ToString", kManagedOverride);
}

MRT_ENUM(EventType, kQuarnEngineImage, "QuarnEngine", "EventType") {}
MRT_ENUM(EventModifiers, kQuarnEngineImage, "QuarnEngine", "EventModifiers") {}
} // namespace QuarnEngine

void RegisterEventInternalCalls() { QUARN_EVENT_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
