#pragma once
// QuarnEngine.Event: the managed view of one GUI event. It owns a native
// event record (its first instance field) and reads every property through
// internal calls; the managed side adds the current event, the master event
// the engine fills before each GUI pass, the key/pointer classification,
// hashing, equality and a printable form.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/frame/BindingFrame.h"
#include "scriptapi/math/Vector2.h"
#include <cstddef>
#include <cstdint>

struct GUIEventRecord;

namespace QuarnEngine
{
struct Event : mrt::Object
{
    void* m_Ptr; // the GUIEventRecord (System.IntPtr)

    GUIEventRecord* GetRecord() const { return static_cast<GUIEventRecord*>(m_Ptr); }

    // A new record of type ignore ("Init"); the finalizer frees it ("Cleanup").
    void Constructor();
    void Finalize();
    // A new Event with its own record (the constructor run).
    static Event* New();

    // The current event: none until the engine first makes the master event
    // current. Setting an event also makes its record the native current
    // event.
    static Event* get_current();
    static void set_current(Event* value);
    // The engine's one reused event becomes current (created on first need).
    static void Internal_MakeMasterEventCurrent();
    // The current event; none raises NullReferenceException, as reading a
    // member of a null current event would.
    static Event* CurrentOrRaise();
    // Clean-up: drops the master event from the statics and frees its record
    // (static fields keep it alive, so its finalizer would never run).
    static void ReleaseMasterEvent();
    static void Internal_SetNativeEvent(void* record);

    int32_t get_rawType();
    int32_t get_type();
    int32_t GetTypeForControl(int32_t controlID);
    Vector2 get_mousePosition();
    Vector2 get_delta();
    void Internal_GetMousePosition(Vector2* value);
    void Internal_GetMouseDelta(Vector2* value);
    int32_t get_modifiers();
    uint16_t get_character();
    mrt::String* get_commandName();
    int32_t get_keyCode();
    void Use();
    bool get_isKey();
    bool get_isMouse();

    int32_t GetHashCode();
    bool Equals(mrt::Object* other);
    mrt::String* ToString();
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(Event, m_Ptr) == 16, "the record's address is the first instance field");
#pragma GCC diagnostic pop

struct EventStatics
{
    Event* s_Current;
    Event* s_MasterEvent;
};
EventStatics* GetEventStatics();

// The managed enums of event types and modifier bits (32-bit).
enum class EventType : int32_t
{
};
enum class EventModifiers : int32_t
{
};
} // namespace QuarnEngine

#define QUARN_EVENT_INTERNAL_CALLS(X)                                                                                  \
    X(Event_Init, "QuarnEngine.Event::Init()")                                                                         \
    X(Event_Cleanup, "QuarnEngine.Event::Cleanup()")                                                                   \
    X(Event_get_rawType, "QuarnEngine.Event::get_rawType()")                                                           \
    X(Event_get_type, "QuarnEngine.Event::get_type()")                                                                 \
    X(Event_GetTypeForControl, "QuarnEngine.Event::GetTypeForControl(System.Int32)")                                   \
    X(Event_Internal_GetMousePosition, "QuarnEngine.Event::Internal_GetMousePosition(QuarnEngine.Vector2&)")           \
    X(Event_Internal_GetMouseDelta, "QuarnEngine.Event::Internal_GetMouseDelta(QuarnEngine.Vector2&)")                 \
    X(Event_get_modifiers, "QuarnEngine.Event::get_modifiers()")                                                       \
    X(Event_get_character, "QuarnEngine.Event::get_character()")                                                       \
    X(Event_get_commandName, "QuarnEngine.Event::get_commandName()")                                                   \
    X(Event_get_keyCode, "QuarnEngine.Event::get_keyCode()")                                                           \
    X(Event_Use, "QuarnEngine.Event::Use()")                                                                           \
    X(Event_Internal_SetNativeEvent, "QuarnEngine.Event::Internal_SetNativeEvent(System.IntPtr)")

namespace icall
{
// Every call on an instance raises NullReferenceException "GetRef" for a
// null object or a null record pointer (Init and Cleanup excepted).
void Event_Init(QuarnEngine::Event* self);
void Event_Cleanup(QuarnEngine::Event* self);
int32_t Event_get_rawType(QuarnEngine::Event* self);
int32_t Event_get_type(QuarnEngine::Event* self);
int32_t Event_GetTypeForControl(QuarnEngine::Event* self, int32_t controlID);
void Event_Internal_GetMousePosition(QuarnEngine::Event* self, QuarnEngine::Vector2* value);
void Event_Internal_GetMouseDelta(QuarnEngine::Event* self, QuarnEngine::Vector2* value);
int32_t Event_get_modifiers(QuarnEngine::Event* self);
uint16_t Event_get_character(QuarnEngine::Event* self);
mrt::String* Event_get_commandName(QuarnEngine::Event* self);
int32_t Event_get_keyCode(QuarnEngine::Event* self);
void Event_Use(QuarnEngine::Event* self);
void Event_Internal_SetNativeEvent(void* record);
} // namespace icall

QUARN_EVENT_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// Registers every native of the list.
void RegisterEventInternalCalls();
