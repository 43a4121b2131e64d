// The managed Event over its native record: the internal calls by their full
// names, the master event, equality, hashing and the printable form.
#include "scriptapi/RegisterInternalCalls.h"
#include "tests/scriptapi/CoreApiTestSupport.h"
#include "tests/scene/SceneTestSupport.h"
#include "gui/GUIEventRecord.h"
#include "gui/GUIState.h"
#include "scriptapi/frame/InternalCallSlot.h"
#include "scriptapi/gui/Event.h"
#include "scriptapi/gui/GUIClip.h"
#include "scripting/ScriptingInvocation.h"
#include <bit>

namespace QE = QuarnEngine;

namespace
{
// A managed event is a small object over a native record reached through m_Ptr, and the tests
// write the record on one side and read it on the other. The GUI state points at a current record,
// which is either its own or that of the managed event made current, so several tests follow who
// owns it as events are set, finalized and released. get_rawType gives the record's type as it is,
// while get_type and GetTypeForControl filter it by the state's enabled flag, clips and hot
// control. TearDown releases the managed statics before the GUI state, since releasing the master
// event makes the state fall back on a record of its own.
class EventTest : public sat::CoreApiTest
{
protected:
    void TearDown() override
    {
        ReleaseInternalCallStatics();
        // MasterEventIsMadeCurrentByName starts by expecting no current event, so one set by an
        // earlier test must not remain.
        QE::GetEventStatics()->s_Current = nullptr;
        DestroyGUIState();
        CoreApiTest::TearDown();
    }

    // A new event whose record has the type (read unfiltered: drag, key and
    // used events pass the filters of an enabled state).
    QE::Event* NewEvent(int type, Vector2f position = Vector2f(0, 0), int modifiers = 0, int keyCode = 0)
    {
        QE::Event* event = QE::Event::New();
        GUIEventRecord& record = *event->GetRecord();
        record.type = type;
        record.mousePosition = position;
        record.modifiers = modifiers;
        // The record holds 16 bits, so a larger key code would lose its upper bits here.
        record.keyCode = uint16_t(keyCode);
        return event;
    }
};

TEST_F(EventTest, InternalCallsResolveByTheirFullNames)
{
    // The parameter types are part of a name, with & marking a value passed by reference, so a
    // changed signature needs a changed entry here.
    const char* const names[] = {
        "QuarnEngine.Event::Init()",
        "QuarnEngine.Event::Cleanup()",
        "QuarnEngine.Event::get_rawType()",
        "QuarnEngine.Event::get_type()",
        "QuarnEngine.Event::GetTypeForControl(System.Int32)",
        "QuarnEngine.Event::Internal_GetMousePosition(QuarnEngine.Vector2&)",
        "QuarnEngine.Event::Internal_GetMouseDelta(QuarnEngine.Vector2&)",
        "QuarnEngine.Event::get_modifiers()",
        "QuarnEngine.Event::get_character()",
        "QuarnEngine.Event::get_commandName()",
        "QuarnEngine.Event::get_keyCode()",
        "QuarnEngine.Event::Use()",
        "QuarnEngine.Event::Internal_SetNativeEvent(System.IntPtr)",
        "QuarnEngine.GUIClip::INTERNAL_CALL_Push(QuarnEngine.Rect&,QuarnEngine.Vector2&,QuarnEngine.Vector2&,System."
        "Boolean)",
        "QuarnEngine.GUIClip::Pop()",
    };
    for (const char* name : names)
    {
        InternalCallSlot slot(name);
        EXPECT_NE(ResolveInternalCallSlot(slot), nullptr) << name;
    }
}

TEST_F(EventTest, FreshEventReadsAsANewRecord)
{
    QE::Event* event = QE::Event::New();
    EXPECT_EQ(event->get_rawType(), kGUIIgnore);
    EXPECT_EQ(event->get_type(), kGUIIgnore);
    EXPECT_EQ(event->get_mousePosition(), QE::Vector2(0, 0));
    EXPECT_EQ(event->get_delta(), QE::Vector2(0, 0));
    EXPECT_EQ(event->get_modifiers(), 0);
    EXPECT_EQ(event->get_character(), 0);
    EXPECT_EQ(event->get_keyCode(), 0);
    EXPECT_EQ(sat::Text(event->get_commandName()), "");

    event->GetRecord()->SetCommandName("Copy");
    // Values with their top bit set must come back unsigned: 0xE9 and 0xFFFF, not a negative
    // character or a key code of -1.
    event->GetRecord()->character = 0xE9;
    event->GetRecord()->keyCode = 0xFFFF;
    EXPECT_EQ(sat::Text(event->get_commandName()), "Copy");
    EXPECT_EQ(event->get_character(), 0xE9);
    EXPECT_EQ(event->get_keyCode(), 0xFFFF);

    event->GetRecord()->type = kGUIMouseDrag;
    event->Use();
    EXPECT_EQ(event->get_rawType(), kGUIUsed);

    // After the finalizer every member raises "GetRef".
    event->Finalize();
    // The cleared pointer is what lets later calls raise an exception instead of reading a freed
    // record, and what makes a second Finalize harmless.
    EXPECT_EQ(event->m_Ptr, nullptr);
    const auto raised = sat::Raised([&] { event->get_rawType(); });
    EXPECT_EQ(raised.first, "NullReferenceException");
    EXPECT_EQ(raised.second, "GetRef");
    EXPECT_EQ(sat::Raised([&] { event->Use(); }).second, "GetRef");
    event->Finalize(); // a second clean-up frees nothing
}

TEST_F(EventTest, MasterEventIsMadeCurrentByName)
{
    // The method is taken from the scripting manager's table and run through an invocation, the
    // way native code starts a script method, and not called directly in C++.
    ScriptingMethodPtr method = m_Scripting->GetCommonClasses().makeMasterEventCurrent;
    ASSERT_TRUE(method);
    EXPECT_EQ(QE::Event::get_current(), nullptr);
    ScriptingInvocationNoArgs(method).Invoke();
    QE::Event* master = QE::Event::get_current();
    ASSERT_NE(master, nullptr);
    void* record = master->m_Ptr;
    EXPECT_EQ(GetGUIState().GetCurrentEventPtr(), record);
    // The state merely borrows the record here; it belongs to the master event.
    EXPECT_FALSE(GetGUIState().OwnsCurrentEvent());

    // Another event made current; the master comes back, the same object
    // with the same record.
    QE::Event* other = QE::Event::New();
    // Setting the managed current event also redirects the GUI state, so native and script code
    // read the same record.
    QE::Event::set_current(other);
    EXPECT_EQ(GetGUIState().GetCurrentEventPtr(), other->m_Ptr);
    ScriptingInvocationNoArgs(method).Invoke();
    EXPECT_EQ(QE::Event::get_current(), master);
    EXPECT_EQ(master->m_Ptr, record);
    EXPECT_EQ(GetGUIState().GetCurrentEventPtr(), record);

    // Types read through the GUI state's filters.
    GUIEventRecord& current = GetGUIState().GetCurrentEvent();
    // Written through the state and read through the master event: both reach the same record, so
    // nothing has to be copied across.
    current.type = kGUIMouseDown;
    EXPECT_EQ(master->get_rawType(), kGUIMouseDown);
    EXPECT_EQ(master->get_type(), kGUIIgnore); // the pointer is in no clip yet
    // This opens the base clip, and with it the pointer counts as inside a clip, so the type gets
    // through the filter.
    GetGUIState().m_ClipState.BeginOnGUI(current);
    EXPECT_EQ(master->get_type(), kGUIMouseDown);
    GetGUIState().enabled = 0;
    EXPECT_EQ(master->get_type(), kGUIIgnore);
    GetGUIState().enabled = 1;
    // Control 9 holds the pointer while the clip pushed next, a 1 x 1 area at (100, 100), does not
    // contain the pointer at (0, 0). The holder still receives the mouse event, as a drag that
    // leaves its control must; control 8 reads ignore.
    GetGUIState().m_ControlState->hotControl = 9;
    GetGUIState().m_ClipState.Push(current, Rectf(100, 100, 1, 1), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(master->GetTypeForControl(9), kGUIMouseDown);
    EXPECT_EQ(master->GetTypeForControl(8), kGUIIgnore);
}

TEST_F(EventTest, CleanupReleasesTheMasterEventAndItsRecord)
{
    QE::Event::Internal_MakeMasterEventCurrent();
    QE::Event* master = QE::Event::get_current();
    ASSERT_NE(master, nullptr);
    ASSERT_EQ(GetGUIState().GetCurrentEventPtr(), master->m_Ptr);

    ReleaseInternalCallStatics();
    EXPECT_EQ(QE::Event::get_current(), nullptr);
    // With the static cleared, the next request makes a new master event instead of returning one
    // whose record is gone.
    EXPECT_EQ(QE::GetEventStatics()->s_MasterEvent, nullptr);
    EXPECT_EQ(master->m_Ptr, nullptr) << "the record is freed, not left to a finalizer that never runs";
    EXPECT_TRUE(GetGUIState().OwnsCurrentEvent()) << "the GUI state no longer reads the freed record";
    ReleaseInternalCallStatics(); // nothing left to release

    // The next GUI event makes a new master event.
    QE::Event::Internal_MakeMasterEventCurrent();
    ASSERT_NE(QE::Event::get_current(), nullptr);
    EXPECT_NE(QE::Event::get_current()->m_Ptr, nullptr);
}

TEST_F(EventTest, FinalizingTheCurrentEventLeavesTheStateARecordOfItsOwn)
{
    QE::Event* event = QE::Event::New();
    QE::Event::set_current(event);
    ASSERT_EQ(GetGUIState().GetCurrentEventPtr(), event->m_Ptr);
    // The state points at this event's record, so freeing it must first give the state another
    // one; a read through the old pointer would touch freed memory.
    event->Finalize();
    EXPECT_TRUE(GetGUIState().OwnsCurrentEvent());
    EXPECT_EQ(GetGUIState().GetCurrentEvent().type, kGUIIgnore);
}

TEST_F(EventTest, EqualityAndHash)
{
    // Pointer events compare positions within 1e-5.
    QE::Event* a = NewEvent(kGUIMouseDrag, Vector2f(10.0f, 20.0f), kGUIModifierShift);
    // The difference of about 1e-6 is within the tolerance, while the 1e-4 of the next event is
    // outside it.
    QE::Event* near = NewEvent(kGUIMouseDrag, Vector2f(10.000001f, 20.0f), kGUIModifierShift);
    QE::Event* far = NewEvent(kGUIMouseDrag, Vector2f(10.0001f, 20.0f), kGUIModifierShift);
    EXPECT_TRUE(a->Equals(near));
    EXPECT_FALSE(a->Equals(far));
    EXPECT_TRUE(a->Equals(a));
    EXPECT_FALSE(a->Equals(nullptr));
    // An object of another class compares as unequal and raises nothing.
    EXPECT_FALSE(a->Equals(sat::Str("text")));
    EXPECT_FALSE(a->Equals(NewEvent(kGUIMouseDrag, Vector2f(10.0f, 20.0f), 0)));
    // The hash works on the bits of the floats: 10.0f is 0x41200000, and 20.0f, 0x41A00000,
    // becomes 0x06800000 when shifted left by 2 in 32 bits, so the XOR is 0x47A00000. The product
    // with 37 is taken unsigned so that it wraps, and the final 1 is the Shift modifier.
    const int32_t x = std::bit_cast<int32_t>(10.0f), y = std::bit_cast<int32_t>(20.0f);
    EXPECT_EQ(a->GetHashCode(), int32_t(uint32_t(x ^ (y << 2)) * 37u | 1u));

    // Key events: key codes; the caps-lock bit is ignored, yet hashed.
    QE::Event* key = NewEvent(kGUIKeyDown, Vector2f(1, 1), 0, 97);
    QE::Event* caps = NewEvent(kGUIKeyDown, Vector2f(5, 5), kGUIModifierCapsLock, 97);
    // The positions differ, (1, 1) against (5, 5), and play no part in comparing key events.
    EXPECT_TRUE(key->Equals(caps));
    EXPECT_FALSE(key->Equals(NewEvent(kGUIKeyDown, Vector2f(1, 1), 0, 98)));
    // 97 * 37 = 3589; no modifier is set, so nothing is added to it.
    EXPECT_EQ(key->GetHashCode(), 97 * 37);
    EXPECT_EQ(caps->GetHashCode(), 97 * 37 | kGUIModifierCapsLock);

    // A used event is neither: never equal to another, hash 37 | modifiers.
    QE::Event* used = NewEvent(kGUIUsed, Vector2f(0, 0), kGUIModifierAlt);
    EXPECT_FALSE(used->get_isKey());
    EXPECT_FALSE(used->get_isMouse());
    EXPECT_FALSE(used->Equals(NewEvent(kGUIUsed, Vector2f(0, 0), kGUIModifierAlt)));
    EXPECT_EQ(used->GetHashCode(), 37 | kGUIModifierAlt);
}

TEST_F(EventTest, PrintableForm)
{
    EXPECT_EQ(sat::Text(NewEvent(kGUIMouseDrag, Vector2f(1.5f, 2.0f), kGUIModifierShift)->ToString()),
              "Event MouseDrag: position (1.5, 2.0), modifiers Shift");
    // For a command the name takes the place of the position and modifiers.
    QE::Event* command = NewEvent(kGUICommandRun);
    command->GetRecord()->SetCommandName("Paste");
    EXPECT_EQ(sat::Text(command->ToString()), "Event CommandRun: command Paste");
    EXPECT_EQ(sat::Text(NewEvent(kGUIRepaint)->ToString()), "Repaint");
}

TEST_F(EventTest, ClipCallsWorkOnTheStatesCurrentEvent)
{
    // No managed event has been made current here, so the clip calls below act on the state's own
    // record.
    GUIState& state = GetGUIState();
    GUIEventRecord& event = state.GetCurrentEvent();
    event.type = kGUIMouseDown;
    event.mousePosition = Vector2f(30.0f, 40.0f);
    state.m_ClipState.BeginOnGUI(event);
    QE::GUIClip::Push(QE::Rect(10.0f, 10.0f, 50.0f, 50.0f), QE::Vector2(0, 0), QE::Vector2(0, 0), false);
    // The clip's origin is taken off the pointer: (30 - 10, 40 - 10) = (20, 30). The matching Pop
    // puts it back.
    EXPECT_EQ(event.mousePosition, Vector2f(20.0f, 30.0f));
    QE::GUIClip::Pop();
    EXPECT_EQ(event.mousePosition, Vector2f(30.0f, 40.0f));
    scenetest::ClearLog();
    // Just the base clip from BeginOnGUI is left, and a script may not pop that one: the call logs
    // an error instead.
    QE::GUIClip::Pop();
    EXPECT_EQ(scenetest::CountLog("Invalid GUIClip stack popping"), 1);
}
} // namespace
