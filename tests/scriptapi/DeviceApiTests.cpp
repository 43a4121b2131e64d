/*
 * Runs the managed scripting classes for preferences, system facts, layers, displays, the screen
 * and notifications against a device host started inside the test process, then compares what
 * scripts see with what the host holds. The fixture brings up the scripting runtime first, then
 * the host and the tag manager, and takes them down in the reverse sense. Small helpers build the
 * managed arrays and delegates that scripts or the engine would pass. Host data sits in one
 * temporary folder per test, so a test can stop the host, start it again and see what was kept.
 * Managed statics and event counters outlive a single test, so they are saved, restored or zeroed
 * explicitly.
 */
#include "CoreApiTestSupport.h"
#include "tests/support/TestHost.h"
#include "tests/support/TempFolder.h"
#include "core/utility/PlayerPrefs.h"
#include "platform/ios/Application.h"
#include "platform/ios/Device.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/Host.h"
#include "scene/ManagerContext.h"
#include "scene/TagManager.h"
#include "render/textures/Texture2D.h"
#include "scriptapi/device/DeviceBindings.h"
#include "scriptapi/device/TextureFactory.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "input/PlatformEvents.h"
#include "input/ScreenManager.h"
#include "scripting/ScriptingInvocation.h"
#include "playerservices/NotificationServices.h"
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>

namespace QE = QuarnEngine;
using QE::Display;
using QE::LayerMask;
using Prefs = QE::PlayerPrefs;
using QE::SystemInfo;
using QE::iOS::LocalNotification;
using QE::iOS::NotificationServices;
using sat::Raised;
using sat::Str;
using sat::Text;

namespace devicetest
{
// Counts the display-list announcements it hears.
struct DisplayListener : mrt::Object
{
    // The counters are static because the handlers are static methods with no listener instance
    // behind them. They last for the whole process, so a test zeroes them before it counts.
    static inline int first = 0;
    static inline int second = 0;
    static void OnFirst() { ++first; }
    static void OnSecond() { ++second; }
    // Ends the announcement with a managed exception, to show where a handler's failure surfaces.
    static void OnFailing() { mrt::RaiseNullReference(); }
};
// Makes the class known to the runtime. The strings given to Method are the names that Handler()
// looks up, so a new handler has to be registered here as well as declared.
MRT_CLASS(DisplayListener, mrt::Object, "Game.dll", "Game", "DisplayListener")
{
    c.Method<&DisplayListener::OnFirst>("OnFirst");
    c.Method<&DisplayListener::OnSecond>("OnSecond");
    c.Method<&DisplayListener::OnFailing>("OnFailing");
}
} // namespace devicetest

namespace
{
using devicetest::DisplayListener;

// A tick is 100 nanoseconds, so a second holds ten million.
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kReferenceTicks = 631139040000000000; // 2001-01-01 00:00:00
// A DateTime packs its kind into the top two bits of the 64-bit value and its ticks into the lower
// 62. Neither bit set means an unspecified kind.
constexpr uint64_t kKindUtc = 0x4000000000000000ull;
constexpr uint64_t kKindLocal = 0x8000000000000000ull;

// ORing is enough to combine the two, because tick counts of this size stay below the kind bits. A
// kind of 0 gives an unspecified date.
mrt::corlib::DateTime Date(int64_t ticks, uint64_t kind) { return mrt::corlib::DateTime{uint64_t(ticks) | kind}; }

// The display list lives in the managed class's statics for the whole
// process; tests that replace it (directly or through the engine's frame)
// put the list and its handlers back as they found them. Held through
// handles, so the collector keeps them.
class DisplayStaticsRestorer
{
public:
    // Has to run before the test touches the display list, since it saves whatever the statics
    // hold at that moment.
    DisplayStaticsRestorer()
    {
        QE::DisplayStatics* s = Statics();
        m_Displays = Hold(s->displays);
        m_Main = Hold(s->_mainDisplay);
        m_Handlers = Hold(s->onDisplaysUpdated);
    }
    // Writes into managed statics, so the scripting runtime must still be up when this runs.
    ~DisplayStaticsRestorer()
    {
        QE::DisplayStatics* s = Statics();
        s->displays = static_cast<mrt::ArrayOf<Display*>*>(Release(m_Displays));
        s->_mainDisplay = static_cast<Display*>(Release(m_Main));
        s->onDisplaysUpdated = static_cast<Display::DisplaysUpdatedDelegate*>(Release(m_Handlers));
    }
    // A copy would free the same three handles a second time.
    DisplayStaticsRestorer(const DisplayStaticsRestorer&) = delete;
    DisplayStaticsRestorer& operator=(const DisplayStaticsRestorer&) = delete;

private:
    static QE::DisplayStatics* Statics() { return mrt::StaticFields<QE::DisplayStatics>(mrt::GetClass<Display>()); }
    // Null is kept as handle 0, so a static that was unset, such as an empty handler list, is
    // restored as null.
    static mrt::GCHandle Hold(mrt::Object* o) { return o != nullptr ? mrt::GCHandleNew(o, false) : 0; }
    // Reads the target before freeing the handle, because a freed handle no longer leads to its
    // object. The caller stores the result in a static straight away, which keeps it reachable
    // again.
    static mrt::Object* Release(mrt::GCHandle h)
    {
        mrt::Object* o = h != 0 ? mrt::GCHandleGetTarget(h) : nullptr;
        if (h != 0)
            mrt::GCHandleFree(h);
        return o;
    }
    mrt::GCHandle m_Displays = 0;
    mrt::GCHandle m_Main = 0;
    mrt::GCHandle m_Handlers = 0;
};

// The scripting API over a running device host (default profile, virtual
// time) with a tag manager in the manager table.
class DeviceApiTest : public sat::CoreApiTest
{
protected:
    // The order matters: the runtime must exist before managed objects are made, and the display
    // statics are saved only once it does. The log is cleared last so that messages from the setup
    // don't count in a test.
    void SetUp() override
    {
        CoreApiTest::SetUp();
        // A fatal failure here leaves SetUp early, but TearDown still runs. TearDown therefore has
        // to cope with no host and an empty m_Displays.
        ASSERT_NE(StartHost(), nullptr) << m_Error;
        m_Tags = Produce<TagManager>();
        m_Tags->ResetTagsAndLayers();
        // Layer 8 corresponds to bit 0x100 in the mask cases below.
        m_Tags->RegisterLayer(8, "Snow");
        SetManagerInTable(kTagManagerSlot, m_Tags);
        m_Displays.emplace();
        scenetest::ClearLog();
    }
    void TearDown() override
    {
        // Goes first because restoring the statics needs the runtime that the base class takes
        // down at the end. Resetting an empty optional does nothing.
        m_Displays.reset();
        // A test may stop the host itself and then fail before starting it again, so there may be
        // nothing to shut down.
        if (ios::Host::Current() != nullptr)
            ios::Host::Shutdown();
        CoreApiTest::TearDown();
    }

    // Takes profile settings as text, for example "system.version = 3.2\n"; an empty string keeps
    // the default profile. Returns null on failure, with the reason in m_Error for the caller to
    // print.
    ios::Host* StartHost(const std::string& profile = std::string())
    {
        return ios::Host::Start(VirtualTimeHostOptions(m_Folder, profile), &m_Error);
    }
    // Replaces only the host; the scripting runtime and its managed objects carry on. Host
    // pointers fetched earlier must be fetched again afterwards.
    ios::Host* Restart(const std::string& profile = std::string())
    {
        ios::Host::Shutdown();
        return StartHost(profile);
    }

    // Each host start within a test uses this same folder, which is what lets stored preferences
    // reach the next host.
    TempFolder m_Folder;
    std::string m_Error;
    TagManager* m_Tags = nullptr;
    // Optional so that saving happens inside SetUp and restoring inside TearDown, rather than with
    // the fixture's own construction and destruction, when the runtime is not up.
    std::optional<DisplayStaticsRestorer> m_Displays;
};

// An empty list gives a managed array of length zero, not null. GetMask treats the two
// differently: 0 for the first, an exception for the second.
mrt::ArrayOf<mrt::String*>* Names(std::initializer_list<const char*> names)
{
    auto* array = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), int64_t(names.size()));
    int i = 0;
    for (const char* name : names)
        array->Items()[i++] = Str(name);
    return array;
}

// Stores plain integers as native pointers. Values such as 0x10 point at nothing and serve only to
// tell the entries apart.
mrt::ArrayOf<void*>* Handles(std::initializer_list<uintptr_t> handles)
{
    auto* array = mrt::ArrayNewOf<void*>(mrt::GetClass<void*>(), int64_t(handles.size()));
    int i = 0;
    for (uintptr_t handle : handles)
        array->Items()[i++] = reinterpret_cast<void*>(handle);
    return array;
}

// Keeps the list order, so one comparison checks the length, the handles and which display comes
// first.
std::vector<uintptr_t> ListedHandles()
{
    std::vector<uintptr_t> handles;
    mrt::ArrayOf<Display*>* displays = Display::get_displays();
    for (int32_t i = 0; i < displays->Length(); ++i)
        handles.push_back(reinterpret_cast<uintptr_t>(displays->Items()[i]->nativeDisplay));
    return handles;
}

// The delegate has a null target because the listener methods are static. Each call makes a new
// delegate, so the tests keep the pointer and pass the same one to add and remove.
QE::Display::DisplaysUpdatedDelegate* Handler(const char* method)
{
    const mrt::MethodInfo* info = mrt::ClassFindMethod(mrt::GetClass<DisplayListener>(), method, 0, 0);
    return static_cast<Display::DisplaysUpdatedDelegate*>(
        mrt::DelegateNew(mrt::GetClass<Display::DisplaysUpdatedDelegate>(), nullptr, info));
}
} // namespace

TEST_F(DeviceApiTest, EveryInternalCallAndEngineHookResolvesByName)
{
// Applied to each entry of the binding list, so a binding added there is covered here without
// further edits. It compares the address found by name with the native function itself, which also
// catches a name bound to the wrong function.
#define CHECK_ICALL(native, name)                                                                                      \
    {                                                                                                                  \
        InternalCallSlot slot(name);                                                                                   \
        EXPECT_EQ(ResolveInternalCallSlot(slot), reinterpret_cast<void*>(&icall::native)) << name;                     \
    }
    QUARN_DEVICE_API_INTERNAL_CALLS(CHECK_ICALL)
#undef CHECK_ICALL
    const CommonScriptingClasses& common = m_Scripting->GetCommonClasses();
    EXPECT_TRUE(common.recreateDisplayList);
    EXPECT_TRUE(common.fireDisplaysUpdated);
    EXPECT_EQ(common.display, mrt::GetClass<Display>());
    EXPECT_EQ(common.layerMask, mrt::GetClass<LayerMask>());
    EXPECT_EQ(common.localNotification, mrt::GetClass<LocalNotification>());
}

// ---------------------------------------------------------------------------
// Player preferences

TEST_F(DeviceApiTest, PreferencesKeepTheirKindsAndAtSignsNameTheUnderscoreKey)
{
    // Each key is written as one kind and then read as all three. Reading it as another kind gives
    // the caller's default: "i" holds the int 5, so GetFloat with 1.5f returns 1.5f.
    Prefs::SetInt(Str("i"), 5);
    Prefs::SetFloat(Str("f"), 2.5f);
    Prefs::SetString(Str("s"), Str("x"));
    // Storing null still creates the key. It reads back as an empty string rather than the default
    // "d", and HasKey finds it.
    Prefs::SetString(Str("null"), nullptr);
    // Each '@' turns into '_' on writing and on reading alike, so "a@b@", "a_b_" and "a@b_" all
    // reach this one entry.
    Prefs::SetInt(Str("a@b@"), 9);
    // key, int default -> expected, float default -> expected, string read
    struct Case
    {
        const char* key;
        // Where the default and the expected value are equal, the key is missing or holds another
        // kind. String reads use "d" as their default throughout.
        int32_t intDefault, asInt;
        float floatDefault, asFloat;
        const char* asString;
        bool has;
    };
    const Case cases[] = {
        {"i", 7, 5, 1.5f, 1.5f, "d", true},
        {"f", 7, 7, 1.5f, 2.5f, "d", true},
        {"s", 3, 3, 1.5f, 1.5f, "x", true},
        {"null", 3, 3, 1.5f, 1.5f, "", true},
        {"a_b_", 0, 9, 0.0f, 0.0f, "d", true},
        {"a@b_", 0, 9, 0.0f, 0.0f, "d", true},
        {"missing", 4, 4, 0.5f, 0.5f, "d", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Prefs::GetInt(Str(c.key), c.intDefault), c.asInt) << c.key;
        EXPECT_EQ(Prefs::GetFloat(Str(c.key), c.floatDefault), c.asFloat) << c.key;
        EXPECT_EQ(Text(Prefs::GetString(Str(c.key), Str("d"))), c.asString) << c.key;
        EXPECT_EQ(Prefs::HasKey(Str(c.key)), c.has) << c.key;
    }
    EXPECT_EQ(Prefs::GetInt(Str("i")), 5);
    EXPECT_EQ(Prefs::GetFloat(Str("i")), 0.0f);
    // Without a default a missing string is empty; a null default stays null.
    EXPECT_EQ(Text(Prefs::GetString(Str("missing"))), "");
    EXPECT_EQ(Prefs::GetString(Str("missing"), nullptr), nullptr);
    // The key exists but holds an int, so a string read treats it like a missing one and hands
    // back the null default.
    EXPECT_EQ(Prefs::GetString(Str("i"), nullptr), nullptr);
    // A null key is the empty key.
    Prefs::SetInt(nullptr, 1);
    EXPECT_EQ(Prefs::GetInt(Str(""), 0), 1);

    // Deletes through one spelling and checks through the other, since both name the same entry.
    Prefs::DeleteKey(Str("a@b@"));
    EXPECT_FALSE(Prefs::HasKey(Str("a_b_")));
    Prefs::DeleteAll();
    for (const Case& c : cases)
        EXPECT_FALSE(Prefs::HasKey(Str(c.key))) << c.key;
}

TEST_F(DeviceApiTest, PreferencesSurviveARestartOfTheHost)
{
    // The values are synced to the store before the restart, and the new host must read them from
    // the folder.
    Prefs::SetInt(Str("best"), 1234);
    Prefs::SetFloat(Str("volume"), 0.25f);
    // Ends in a two-byte UTF-8 character, so the text has to survive conversion to and from a
    // managed string as well as storage.
    Prefs::SetString(Str("name"), Str("Sk\xC3\xAF"));
    ::PlayerPrefs::Sync();
    ASSERT_NE(Restart(), nullptr) << m_Error;
    EXPECT_EQ(Prefs::GetInt(Str("best")), 1234);
    EXPECT_EQ(Prefs::GetFloat(Str("volume")), 0.25f);
    EXPECT_EQ(Text(Prefs::GetString(Str("name"))), "Sk\xC3\xAF");
    // The kind is kept too: the float is still not readable as an int after the restart.
    EXPECT_EQ(Prefs::GetInt(Str("volume"), -1), -1);
}

TEST_F(DeviceApiTest, WritesWithoutAStoreFailAndRaiseLeavingTheValueAsItWas)
{
    // Synced while the store is still there, so that the last check can tell the old value 10 from
    // the rejected 11.
    Prefs::SetInt(Str("coins"), 10);
    ::PlayerPrefs::Sync();
    ios::Host::Shutdown();

    // The Try forms report failure by returning false, while the plain setters below raise an
    // exception for the same condition.
    EXPECT_FALSE(Prefs::TrySetInt(Str("coins"), 11));
    EXPECT_FALSE(Prefs::TrySetFloat(Str("coins"), 1.0f));
    EXPECT_FALSE(Prefs::TrySetSetString(Str("coins"), Str("x")));
    const std::function<void()> setters[] = {
        [] { Prefs::SetInt(Str("coins"), 11); },
        [] { Prefs::SetFloat(Str("coins"), 1.0f); },
        [] { Prefs::SetString(Str("coins"), Str("x")); },
    };
    for (const auto& set : setters)
    {
        // Raised gives the exception's class name and its message, with an empty class name when
        // nothing was thrown.
        auto raised = Raised(set);
        EXPECT_EQ(raised.first, "PlayerPrefsException");
        EXPECT_FALSE(raised.second.empty());
    }
    // Reads without a store give the defaults.
    EXPECT_EQ(Prefs::GetInt(Str("coins"), -1), -1);
    EXPECT_FALSE(Prefs::HasKey(Str("coins")));

    ASSERT_NE(StartHost(), nullptr) << m_Error;
    // Reading 10 shows that none of the rejected writes was held back and applied once a store was
    // available.
    EXPECT_EQ(Prefs::GetInt(Str("coins"), -1), 10);
}

// ---------------------------------------------------------------------------
// Device facts and layers

TEST_F(DeviceApiTest, SystemFactsComeFromTheDeviceProfile)
{
    EXPECT_EQ(Text(SystemInfo::get_operatingSystem()), "iPhone OS 9.0");
    EXPECT_EQ(Text(SystemInfo::get_deviceModel()), "iPhone7,2");
    EXPECT_EQ(QE::iOS::Device::get_generation(), 21);
    // The identifier is read again after the clean form, so the checks also show that it stays the
    // same between calls.
    const std::string id = Text(SystemInfo::get_deviceUniqueIdentifier());
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(Text(SystemInfo::get_cleanDeviceUniqueIdentifier()), id);
    EXPECT_EQ(Text(SystemInfo::get_deviceUniqueIdentifier()), id);
    EXPECT_GT(SystemInfo::get_systemMemorySize(), 0);
    EXPECT_FALSE(Text(SystemInfo::get_processorType()).empty());
}

TEST_F(DeviceApiTest, LayerNamesAndMasks)
{
    struct NameCase
    {
        int32_t layer;
        const char* name;
        int errors;
    };
    // Valid indices run from 0 to 31. Layer 31 is valid but unnamed, so it gives an empty name
    // without an error; 32 and -1 lie just outside and give the same empty name plus one logged
    // error each.
    const NameCase names[] = {{0, "Default", 0}, {8, "Snow", 0}, {31, "", 0}, {32, "", 1}, {-1, "", 1}};
    for (const NameCase& c : names)
    {
        // Cleared for each case, so the count below belongs to one layer only.
        scenetest::ClearLog();
        EXPECT_EQ(Text(LayerMask::LayerToName(c.layer)), c.name) << c.layer;
        EXPECT_EQ(scenetest::CountLog("Layer index out of bounds"), c.errors) << c.layer;
    }
    EXPECT_EQ(LayerMask::NameToLayer(Str("Snow")), 8);
    // Lookup is case-sensitive, and an unknown name gives -1.
    EXPECT_EQ(LayerMask::NameToLayer(Str("snow")), -1);

    struct MaskCase
    {
        // Refers to a temporary array whose lifetime is tied to the masks array below. A case
        // copied out of it must not be used after masks is gone.
        std::initializer_list<const char*> names;
        int32_t mask;
    };
    // Each known name sets bit 1 << layer: "Snow" gives 0x100 and "Default" gives 1, together
    // 0x101. Unknown names add nothing, and a repeated name sets the same bit again, so two "Snow"
    // entries stay 0x100 instead of adding up to 0x200.
    const MaskCase masks[] = {
        {{}, 0},
        {{"Default"}, 1},
        {{"Snow", "Nowhere", "Default"}, 0x101},
        {{"Nowhere"}, 0},
        {{"Snow", "Snow"}, 0x100},
    };
    for (const MaskCase& c : masks)
        EXPECT_EQ(LayerMask::GetMask(Names(c.names)), c.mask);
    EXPECT_EQ(Raised([] { LayerMask::GetMask(nullptr); }).first, "NullReferenceException");

    // The two conversions are overloads, int to mask and mask to int. The value passes through
    // unchanged, including -1, which has all 32 bits set.
    LayerMask mask = LayerMask::op_Implicit(0x101);
    EXPECT_EQ(LayerMask::op_Implicit(mask), 0x101);
    mask.set_value(-1);
    EXPECT_EQ(mask.get_value(), -1);
}

// ---------------------------------------------------------------------------
// Displays

TEST_F(DeviceApiTest, DisplayListIsReplacedByTheEngineAndCheckedFirst)
{
    // Before the engine's first update: one placeholder, which is the main display.
    ASSERT_EQ(ListedHandles(), std::vector<uintptr_t>{0});
    Display* placeholder = Display::get_main();
    EXPECT_EQ(placeholder, Display::get_displays()->Items()[0]);

    // The engine finds the method by name and hands the handles over.
    ScriptingInvocation recreate(m_Scripting->GetCommonClasses().recreateDisplayList);
    // The whole handle array is a single argument of the managed method.
    recreate.arguments.AddArray(Handles({0x10, 0x20}));
    recreate.Invoke();
    EXPECT_EQ(recreate.lastException, nullptr);
    ASSERT_EQ(ListedHandles(), (std::vector<uintptr_t>{0x10, 0x20}));
    // The first handle supplies the main display, so the placeholder no longer plays that part.
    EXPECT_EQ(Display::get_main(), Display::get_displays()->Items()[0]);

    // An empty or missing list is refused; the list and its main display stay.
    Display* main = Display::get_main();
    EXPECT_EQ(Raised([] { Display::RecreateDisplayList(Handles({})); }).first, "IndexOutOfRangeException");
    EXPECT_EQ(Raised([] { Display::RecreateDisplayList(nullptr); }).first, "NullReferenceException");
    // Checked after both refusals, because a call that failed halfway could have left a shortened
    // list or a different main display.
    ASSERT_EQ(ListedHandles(), (std::vector<uintptr_t>{0x10, 0x20}));
    EXPECT_EQ(Display::get_main(), main);

    // Handles without a display connection answer zero sizes and no buffers.
    Display* second = Display::get_displays()->Items()[1];
    EXPECT_EQ(second->get_systemWidth(), 0);
    EXPECT_EQ(second->get_renderingWidth(), second->get_systemWidth());
    EXPECT_EQ(second->get_renderingHeight(), second->get_systemHeight());
    EXPECT_EQ(second->get_colorBuffer().m_BufferPtr, nullptr);
    EXPECT_EQ(second->get_depthBuffer().m_BufferPtr, nullptr);
    // These three have no result to compare; it is enough that they return normally for a handle
    // with no display behind it.
    second->Activate();
    second->SetParams(1, 2, 3, 4);
    second->SetRenderingResolution(8, 6);
    // With no display to answer for the point, all three components come back as 0, including z,
    // which went in as 1.
    const QE::Vector3 relative = Display::RelativeMouseAt(QE::Vector3(12.7f, 5.2f, 1.0f));
    EXPECT_EQ(relative.x, 0.0f);
    EXPECT_EQ(relative.y, 0.0f);
    EXPECT_EQ(relative.z, 0.0f);

    // Handlers hear the per-frame announcement until removed.
    DisplayListener::first = DisplayListener::second = 0;
    ScriptingInvocation fire(m_Scripting->GetCommonClasses().fireDisplaysUpdated);
    fire.Invoke(); // no handlers: nothing
    Display::DisplaysUpdatedDelegate* first = Handler("OnFirst");
    Display::DisplaysUpdatedDelegate* secondHandler = Handler("OnSecond");
    Display::add_onDisplaysUpdated(first);
    Display::add_onDisplaysUpdated(secondHandler);
    // Both handlers hear this call, giving 1 and 1. Once the first is removed, the next call
    // reaches only the second, giving 1 and 2.
    fire.Invoke();
    Display::remove_onDisplaysUpdated(first);
    fire.Invoke();
    EXPECT_EQ(DisplayListener::first, 1);
    EXPECT_EQ(DisplayListener::second, 2);
    // A failing handler's exception reaches the engine's invocation, which logs it.
    Display::DisplaysUpdatedDelegate* failing = Handler("OnFailing");
    Display::add_onDisplaysUpdated(failing);
    // The exception does not escape from Invoke; it is left in lastException for the caller to
    // look at.
    fire.Invoke();
    EXPECT_NE(fire.lastException, nullptr);
    Display::remove_onDisplaysUpdated(failing);
    Display::remove_onDisplaysUpdated(secondHandler);
}

TEST_F(DeviceApiTest, ScreenSizeIsTheScreenManagersCurrentSize)
{
    // The zero sizes below depend on no screen manager existing yet, so that is established first.
    ASSERT_EQ(GetScreenManagerPtr(), nullptr);
    EXPECT_EQ(QE::Screen::get_width(), 0);
    EXPECT_EQ(QE::Screen::get_height(), 0);
    CreateScreenManager();
    // A copy of the process-wide record, which is written back before the manager is released so
    // that later tests don't see 750 by 1334.
    IPhoneScreenRecord saved = GetIPhoneScreenRecord();
    GetIPhoneScreenRecord().screenWidth = 750;
    GetIPhoneScreenRecord().screenHeight = 1334;
    EXPECT_EQ(QE::Screen::get_width(), 750);
    EXPECT_EQ(QE::Screen::get_height(), 1334);
    GetIPhoneScreenRecord() = saved;
    ReleaseScreenManager();
}

// The player loop announces a changed display list once per frame through
// the method the scripting manager found.
TEST_F(DeviceApiTest, TheFrameDeliversTheDisplaysUpdatedAnnouncementToScripts)
{
    // The event code keeps its own copy of the method references, so it must be given them before
    // anything is delivered.
    CachePlatformEventMethods(m_Scripting->GetCommonClasses());
    DisplayListener::first = 0;
    Display::DisplaysUpdatedDelegate* handler = Handler("OnFirst");
    Display::add_onDisplaysUpdated(handler);
    // Two marks before a delivery merge into one announcement, and the second delivery finds
    // nothing pending. The count therefore ends at 1, not 2.
    MarkDisplaysUpdated();
    MarkDisplaysUpdated();
    DeliverPlatformEvents();
    DeliverPlatformEvents();
    EXPECT_EQ(DisplayListener::first, 1);
    Display::remove_onDisplaysUpdated(handler);
    // Caching an empty set drops the references, so event delivery in later tests does not use
    // methods found by this test's scripting manager.
    CachePlatformEventMethods(CommonScriptingClasses());
}

TEST_F(DeviceApiTest, TheDisplayManagerHandsItsConnectedScreensToTheList)
{
    // The display manager is not handed a scripting manager by this test, so the manager is put
    // into the table before the first update.
    SetManagerInTable(kScriptingManagerSlot, m_Scripting);
    ios::Host* host = ios::Host::Current();
    DisplayManager::Instance()->updateDisplayListInQuarn();
    // The native handle of a listed display is the address of the host's screen object, which lets
    // the two sides be compared directly.
    const uintptr_t main = reinterpret_cast<uintptr_t>(ios::Screen::Main());
    EXPECT_EQ(ListedHandles(), std::vector<uintptr_t>{main});
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Display::get_main()->nativeDisplay), main);

    const ios::Screen* external = host->ConnectScreen(32, 20, 1);
    // Connecting a screen changes the script's list without another update call from here. The
    // main screen stays first and so remains the main display.
    EXPECT_EQ(ListedHandles(), (std::vector<uintptr_t>{main, reinterpret_cast<uintptr_t>(external)}));
    host->DisconnectScreen(external);
    EXPECT_EQ(ListedHandles(), std::vector<uintptr_t>{main});
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Display::get_main()->nativeDisplay), main);
    // The instance is shared, so it is removed here instead of carrying over into the next test.
    DisplayManager::Destroy();
}

TEST_F(DeviceApiTest, TexturesMadeFromCodeAreFreshRegisteredObjects)
{
    // Two textures are made with the same arguments, to show that each call gives a new object
    // with its own instance ID.
    Texture2D* a = CreateTexture2DFromCode(0, kMemTexture);
    Texture2D* b = CreateTexture2DFromCode(0, kMemTexture);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Track(a);
    Track(b);
    EXPECT_NE(a->GetInstanceID(), 0);
    EXPECT_NE(a->GetInstanceID(), b->GetInstanceID());
    EXPECT_EQ(a->GetClassID(), int(ClassID::Texture2D));
    // No size or pixels have been set yet, so the width is 0.
    EXPECT_EQ(a->GetDataWidth(), 0);
}

// ---------------------------------------------------------------------------
// Local notifications

TEST_F(DeviceApiTest, FireDatesCountSecondsFromTheReferenceDateInUtc)
{
    const char* savedZone = std::getenv("TZ");
    // Copied because the text getenv returns may change once setenv runs. After that, savedZone
    // only tells whether the variable was set at all.
    const std::string saved = savedZone != nullptr ? savedZone : "";
    // The sign in a POSIX zone string is what is added to local time to reach UTC, so -5 means a
    // zone ahead of it.
    setenv("TZ", "QRN-5", 1); // five hours ahead of UTC, no daylight saving
    tzset();
    const int64_t day = 86400 * kTicksPerSecond;
    const int64_t fiveHours = 5 * 3600 * kTicksPerSecond;
    struct Case
    {
        mrt::corlib::DateTime date;
        double seconds;
    };
    // Local dates lose the five-hour offset on the way to UTC: reference + 1 day + 5 hours becomes
    // reference + 1 day, or 86400 seconds. Dates before the reference come out negative, so half a
    // day earlier gives -43200. The last row has 5 hours and half a second, leaving 0.5, which
    // shows that fractions of a second are kept.
    const Case cases[] = {
        {Date(kReferenceTicks, kKindUtc), 0.0},
        {Date(kReferenceTicks + day, kKindUtc), 86400.0},
        {Date(kReferenceTicks - day / 2, kKindUtc), -43200.0},
        {Date(kReferenceTicks + day + fiveHours, kKindLocal), 86400.0}, // the same instant, local form
        {Date(kReferenceTicks + fiveHours + kTicksPerSecond / 2, 0), 0.5}, // unspecified is taken as local
    };
    for (const Case& c : cases)
    {
        LocalNotification* n = LocalNotification::New();
        n->set_fireDate(c.date);
        NotificationServices::ScheduleLocalNotification(n);
        const auto& scheduled = ios::Application::Shared()->ScheduledLocalNotifications();
        ASSERT_FALSE(scheduled.empty());
        // Nothing is cancelled between the cases, so the list grows and the latest entry is at the
        // back. Exact comparison works because each expected value has an exact double form.
        EXPECT_EQ(scheduled.back().fireDate, c.seconds);
        n->Destroy();
    }
    // A variable that was not set before is removed again, not left behind as an empty string.
    if (savedZone != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // The C library keeps the zone it last read, so it has to be told about the restored value.
    tzset();
}

TEST_F(DeviceApiTest, NotificationsAreScheduledCancelledAndClearedThroughTheHost)
{
    ios::Application* app = ios::Application::Shared();
    LocalNotification* reminder = LocalNotification::New();
    ASSERT_NE(reminder->notificationWrapper, nullptr);
    reminder->SetFireDate(1000.0);
    reminder->set_alertBody(Str("Fresh snow!"));
    NotificationServices::ScheduleLocalNotification(reminder);
    LocalNotification* silent = LocalNotification::New();
    silent->set_alertBody(Str("gone"));
    // Setting null clears the earlier text. The scheduled copy then has no body at all, which is
    // different from an empty one.
    silent->set_alertBody(nullptr);
    NotificationServices::ScheduleLocalNotification(silent);

    // Scheduled copies outlive their wrappers.
    reminder->Finalize();
    // Finalize clears the wrapper's pointer, and the null is what makes the Destroy call after it
    // harmless.
    EXPECT_EQ(reminder->notificationWrapper, nullptr);
    reminder->Destroy(); // already destroyed: nothing
    ASSERT_EQ(app->ScheduledLocalNotifications().size(), 2u);
    EXPECT_EQ(app->ScheduledLocalNotifications()[0].fireDate, 1000.0);
    EXPECT_EQ(app->ScheduledLocalNotifications()[0].alertBody, "Fresh snow!");
    EXPECT_FALSE(app->ScheduledLocalNotifications()[1].alertBody.has_value());

    // A wrapper without a platform notification is skipped silently; null raises.
    NotificationServices::ScheduleLocalNotification(reminder);
    reminder->SetFireDate(1.0);
    reminder->set_alertBody(Str("x"));
    // Still the two scheduled earlier: the emptied wrapper added nothing, and its setters returned
    // without an exception.
    EXPECT_EQ(app->ScheduledLocalNotifications().size(), 2u);
    auto raised = Raised([] { NotificationServices::ScheduleLocalNotification(nullptr); });
    EXPECT_EQ(raised, (std::pair<std::string, std::string>{"NullReferenceException", "(null)"}));

    NotificationServices::CancelAllLocalNotifications();
    EXPECT_TRUE(app->ScheduledLocalNotifications().empty());

    // Received notifications are held apart from scheduled ones, so one is appended directly and
    // cleared by its own call.
    ios::LocalNotification received;
    received.alertBody = "hi";
    AppendLocalNotification(received);
    EXPECT_EQ(GetReceivedLocalNotificationCount(), 1u);
    NotificationServices::ClearLocalNotifications();
    EXPECT_EQ(GetReceivedLocalNotificationCount(), 0u);
    // The other wrapper was already released by Finalize above.
    silent->Destroy();
}

TEST_F(DeviceApiTest, WithoutPlatformNotificationsTheWrapperHasAnEmptyHolder)
{
    // With the system version set to 3.2 the host offers no local notifications. The wrapper still
    // gets a holder, but the optional inside it stays empty.
    ASSERT_NE(Restart("system.version = 3.2\n"), nullptr) << m_Error;
    LocalNotification* n = LocalNotification::New();
    auto* holder = static_cast<LocalNotificationHandle*>(n->notificationWrapper);
    ASSERT_NE(holder, nullptr);
    EXPECT_FALSE(holder->notification.has_value());
    // The setters have nothing to write to here and must return without failing.
    n->SetFireDate(5.0);
    n->set_alertBody(Str("x"));
    // An empty class name means that nothing was raised: scheduling an empty holder is skipped,
    // unlike scheduling null.
    EXPECT_EQ(Raised([&] { NotificationServices::ScheduleLocalNotification(n); }).first, "");
    EXPECT_TRUE(ios::Application::Shared()->ScheduledLocalNotifications().empty());
    n->Destroy();
}
