// The camera render callbacks and the font texture-rebuilt notification the
// engine calls by name.
#include "ScriptApiTestSupport.h"
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/text/FontBindings.h"

using namespace QuarnEngine;

namespace hooks
{
std::vector<std::string> g_Calls;

// Accepts null so that a callback fired with no object can still be recorded.
std::string Tag(mrt::Object* o) { return o == nullptr ? "null" : o->klass->name; }

// Script methods the tests subscribe.
struct Listener : mrt::Object
{
    static void First(Camera* cam) { g_Calls.push_back("first " + Tag(cam)); }
    static void Second(Camera* cam) { g_Calls.push_back("second " + Tag(cam)); }
    // Records before raising, so the list shows that it was reached.
    static void Throws(Camera*)
    {
        g_Calls.push_back("throws");
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "InvalidOperationException", "listener failed");
    }
    // The static event passes the font along, while the font's own callback takes no argument. The
    // two texts therefore tell which path ran.
    static void FontEvent(Font* font) { g_Calls.push_back("event " + Tag(font)); }
    static void FontOwn() { g_Calls.push_back("own"); }
};

MRT_CLASS(Listener, mrt::Object, "Tests.dll", "ScriptApiTests", "RenderListener")
{
    c.Method<&Listener::First>("First");
    c.Method<&Listener::Second>("Second");
    c.Method<&Listener::Throws>("Throws");
    c.Method<&Listener::FontEvent>("FontEvent");
    c.Method<&Listener::FontOwn>("FontOwn");
}

// Makes a delegate of type D for the named listener. The target is null because the listeners are
// static.
template<class D>
D* Bind(const char* name)
{
    const mrt::MethodInfo* m = mrt::ClassFindMethod(mrt::GetClass<Listener>(), name, -1, 0);
    return static_cast<D*>(mrt::DelegateNew(mrt::GetClass<D>(), nullptr, m));
}

// Joins listeners in the order given. The chain starts as null, so the first combine yields the
// first delegate, and an empty list would give null.
template<class D>
D* Chain(std::initializer_list<const char*> names)
{
    mrt::Delegate* d = nullptr;
    for (const char* name : names)
        d = mrt::DelegateCombine(d, Bind<D>(name));
    return static_cast<D*>(d);
}
} // namespace hooks

using namespace hooks;

class RenderHookTest : public sat::ScriptApiTest
{
protected:
    void SetUp() override
    {
        sat::ScriptApiTest::SetUp();
        *GetCameraStatics() = CameraStatics{};
        *GetFontStatics() = FontStatics{};
        g_Calls.clear();
    }
    void TearDown() override
    {
        *GetCameraStatics() = CameraStatics{};
        *GetFontStatics() = FontStatics{};
    }

    // Calls the named static method of the class the way the engine does.
    static std::string CallByName(mrt::Class* klass, const char* name, mrt::Object* argument)
    {
        // The result has three forms: "missing" when the class has no such method, an empty string
        // on success, otherwise the class name of the exception. A misspelt name thus can't pass
        // for success.
        const mrt::MethodInfo* m = mrt::ClassFindMethod(klass, name, -1, 0);
        if (m == nullptr)
            return "missing";
        // Arguments go in as an array of pointers; the instance is null because the methods called
        // are static.
        void* args[] = {argument};
        mrt::Exception* exc = nullptr;
        // An exception comes back through the last argument instead of being thrown through the
        // test.
        mrt::Invoke(m, nullptr, args, &exc);
        return exc == nullptr ? "" : std::string(exc->klass->name);
    }
};

TEST_F(RenderHookTest, CameraFiresEachCallbackWithTheCamera)
{
    mrt::Object* cam = mrt::ObjectNew(mrt::GetClass<Camera>());
    mrt::Class* camera = mrt::GetClass<Camera>();
    // Nothing subscribed: nothing happens.
    for (const char* name : {"FireOnPreCull", "FireOnPreRender", "FireOnPostRender"})
        EXPECT_EQ(CallByName(camera, name, cam), "") << name;
    EXPECT_TRUE(g_Calls.empty());

    struct Case
    {
        const char* method;
        // A pointer to member, so the same loop can fill a different static field for each case.
        CameraCallback* CameraStatics::*field;
    };
    const Case cases[] = {
        {"FireOnPreCull", &CameraStatics::onPreCull},
        {"FireOnPreRender", &CameraStatics::onPreRender},
        {"FireOnPostRender", &CameraStatics::onPostRender},
    };
    // Each round subscribes to one callback but fires all three methods. A method wired to the
    // wrong field would add entries to the list or leave it empty.
    for (const Case& c : cases)
    {
        *GetCameraStatics() = CameraStatics{};
        GetCameraStatics()->*c.field = Chain<CameraCallback>({"First", "Second"});
        g_Calls.clear();
        for (const Case& other : cases)
            EXPECT_EQ(CallByName(camera, other.method, cam), "");
        // Only the matching callback runs, its entries in subscription order.
        EXPECT_EQ(g_Calls, (std::vector<std::string>{"first Camera", "second Camera"})) << c.method;
    }
    // The static fields are the class's, found by name.
    EXPECT_NE(mrt::ClassGetFieldFromName(camera, "onPreCull"), nullptr);
    EXPECT_NE(mrt::ClassGetFieldFromName(camera, "onPostRender"), nullptr);
}

TEST_F(RenderHookTest, ACallbackExceptionStopsTheChainAndReachesTheCaller)
{
    // The raising listener sits in the middle: the entry before it must have run, and the one
    // after it must not.
    GetCameraStatics()->onPreRender = Chain<CameraCallback>({"First", "Throws", "Second"});
    EXPECT_EQ(CallByName(mrt::GetClass<Camera>(), "FireOnPreRender", mrt::ObjectNew(mrt::GetClass<Camera>())),
              "InvalidOperationException");
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"first Camera", "throws"}));
}

TEST_F(RenderHookTest, FontRaisesTheStaticEventThenItsOwnCallback)
{
    auto* font = static_cast<Font*>(mrt::ObjectNew(mrt::GetClass<Font>()));
    mrt::Class* fontClass = mrt::GetClass<Font>();
    EXPECT_EQ(CallByName(fontClass, "InvokeTextureRebuilt_Internal", font), "");
    EXPECT_TRUE(g_Calls.empty());

    // States which of the two receivers is set and the calls that must follow, in order.
    struct Case
    {
        bool event;
        bool own;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {true, false, {"event Font"}},
        {false, true, {"own"}},
        {true, true, {"event Font", "own"}},
    };
    for (const Case& c : cases)
    {
        *GetFontStatics() = FontStatics{};
        // The event is static and was reset just above, so it holds one handler at most in each
        // round.
        if (c.event)
            Font::add_textureRebuilt(Bind<mrt::corlib::Action1<Font*>>("FontEvent"));
        // The callback belongs to the font object, which is reused between rounds. Resetting the
        // statics doesn't touch it, so null is passed explicitly to clear it.
        font->set_textureRebuildCallback(c.own ? Bind<FontTextureRebuildCallback>("FontOwn") : nullptr);
        g_Calls.clear();
        EXPECT_EQ(CallByName(fontClass, "InvokeTextureRebuilt_Internal", font), "");
        EXPECT_EQ(g_Calls, c.calls);
    }

    // Unsubscribing empties the event; a null font still reaches the event
    // first, then raises.
    auto* handler = Bind<mrt::corlib::Action1<Font*>>("FontEvent");
    *GetFontStatics() = FontStatics{};
    Font::add_textureRebuilt(handler);
    g_Calls.clear();
    // The event can pass null on, but the font's own callback has to be read from the font, and
    // that step raises.
    EXPECT_EQ(CallByName(fontClass, "InvokeTextureRebuilt_Internal", nullptr), "NullReferenceException");
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"event null"}));
    // Taking out the last handler leaves the field null, not an empty delegate.
    Font::remove_textureRebuilt(handler);
    EXPECT_EQ(GetFontStatics()->textureRebuilt, nullptr);
}
