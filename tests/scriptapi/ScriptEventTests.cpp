// Script events and the small API classes without engine state.
#include "ScriptApiTestSupport.h"
#include "scriptapi/events/ApiObjectStack.h"
#include "platform/runtime/MrtAsync.h"
#include "scriptapi/events/ScriptEvent.h"
#include "scripting/ScriptingRuntime.h"
#include <string>
#include <vector>

namespace QE = QuarnEngine;

namespace eventtest
{
using IntEvent = QE::ScriptEventOf<int32_t>;
using PairEvent = QE::ScriptEventOf<int32_t, float>;
using TripleEvent = QE::ScriptEventOf<int32_t, float, mrt::String*>;
using QuadEvent = QE::ScriptEventOf<int32_t, float, mrt::String*, bool>;

QUARN_SCRIPT_EVENT_INSTANCE(IntEvent)
QUARN_SCRIPT_EVENT_INSTANCE(PairEvent)
QUARN_SCRIPT_EVENT_INSTANCE(TripleEvent)
QUARN_SCRIPT_EVENT_INSTANCE(QuadEvent)

std::vector<std::string> g_Heard;
std::vector<std::string> g_Done; // what the AsyncCallback saw: its state's text

// Managed class whose methods serve as delegate targets. Both write to the global lists, which
// outlive a test, so a test clears them before it makes the calls it wants to check.
struct Listener : mrt::Object
{
    mrt::String* tag;
    void Hear(mrt::String* eventName, int32_t value)
    {
        // The entry is added before the exception below is raised, so a failing listener still
        // shows up: tag "a", event "bad" and -1 leave "a:bad=-1".
        g_Heard.push_back(ScriptingStringToCpp(tag) + ":" + ScriptingStringToCpp(eventName) + "=" + std::to_string(value));
        if (value < 0)
            mrt::RaiseFromName(mrt::GetCorlib(), "System", "ArgumentException", "negative");
    }
    // Being static, it is bound with a null target, and its single IAsyncResult parameter matches
    // what an AsyncCallback passes.
    static void Done(mrt::corlib::IAsyncResult* result)
    {
        // These casts hold only for results of the runtime's own AsyncResult type with a string as
        // state, which is what the asynchronous test passes to BeginInvoke.
        auto* r = reinterpret_cast<mrt::corlib::AsyncResult*>(result);
        g_Done.push_back(ScriptingStringToCpp(static_cast<mrt::String*>(r->get_AsyncState())) +
                         (r->get_IsCompleted() ? ":completed" : ":running"));
    }
};
MRT_CLASS(Listener, mrt::Object, "Game.dll", "EventTests", "Listener")
{
    // The tests look methods up by these names and a parameter count, so a renamed method must be
    // changed here and in the ClassFindMethod calls.
    c.Field("tag", &Listener::tag);
    c.Method<&Listener::Hear>("Hear");
    c.Method<&Listener::Done>("Done");
}
} // namespace eventtest

namespace
{
using namespace eventtest;

// A null string gets its own text, so a failed comparison tells null from empty.
std::string Text(mrt::String* s) { return s != nullptr ? ScriptingStringToCpp(s) : "<null>"; }

class ScriptEventTest : public ScriptApiTest
{
};

TEST_F(ScriptEventTest, EachFormHoldsAnArgumentArrayOfItsLengthAndAFreshCallState)
{
    // The argument array is kept beside the base pointer because it is read through each concrete
    // event type. A null typeName skips the check of the name, as for the four-argument form.
    struct Case
    {
        QE::ScriptEventBase* event;
        mrt::ArrayOf<mrt::Object*>* arguments;
        uintptr_t length;
        const char* typeName;
    };
    QE::ScriptEvent* none = QE::ScriptEvent::New();
    IntEvent* one = IntEvent::New();
    PairEvent* two = PairEvent::New();
    TripleEvent* three = TripleEvent::New();
    QuadEvent* four = QuadEvent::New();
    const Case cases[] = {
        {none, none->m_Arguments, 0, "QuarnEngine.Events.ScriptEvent, QuarnEngine"},
        {one, one->m_Arguments, 1, "QuarnEngine.Events.ScriptEvent`1[System.Int32], QuarnEngine"},
        {two, two->m_Arguments, 2, "QuarnEngine.Events.ScriptEvent`2[System.Int32,System.Single], QuarnEngine"},
        {three, three->m_Arguments, 3, "QuarnEngine.Events.ScriptEvent`3[System.Int32,System.Single,System.String], QuarnEngine"},
        {four, four->m_Arguments, 4, nullptr},
    };
    for (const Case& c : cases)
    {
        // Fatal, because the next lines read through the pointer.
        ASSERT_NE(c.arguments, nullptr) << c.length;
        EXPECT_EQ(c.arguments->maxLength, c.length);
        // The element class is Object for each form, so an integer or float argument has to be
        // boxed before it can be stored here.
        EXPECT_EQ(c.arguments->klass->elementClass, mrt::GetClass<mrt::Object>());
        EXPECT_TRUE(c.event->m_CallsDirty);
        ASSERT_NE(c.event->m_Calls, nullptr);
        // Three lists belong to the call list and the fourth to the persistent group. A new event
        // must have all four in place, with no entries.
        for (QE::ObjectList* list : {c.event->m_Calls->m_PersistentCalls, c.event->m_Calls->m_RuntimeCalls,
                                     c.event->m_Calls->m_ExecutingCalls, c.event->m_PersistentCalls->m_Calls})
        {
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->size, 0);
        }
        if (c.typeName != nullptr)
        {
            EXPECT_EQ(Text(c.event->m_TypeName), c.typeName);
        }
    }
    EXPECT_NE(one->m_Calls, two->m_Calls) << "every event owns its call list";
    // The instance with concrete arguments must lead back to the open class, whose registered name
    // carries the number of type parameters after the backtick: three here.
    EXPECT_EQ(mrt::GetClass<TripleEvent>()->genericDefinition,
              mrt::ClassFromName(mrt::ImageFromName("QuarnEngine.dll"), "QuarnEngine.Events", "ScriptEvent`3"));
}

TEST_F(ScriptEventTest, AfterDeserialisationThePersistentCallsAreDirty)
{
    TripleEvent* event = TripleEvent::New();
    QE::ObjectList* persistent = event->m_Calls->m_PersistentCalls;
    QE::ObjectList* runtime = event->m_Calls->m_RuntimeCalls;
    // As a deserialised event: stale persistent and runtime calls, a clean
    // flag and a type name from elsewhere.
    mrt::Object* call = mrt::ObjectNew(mrt::GetClass<mrt::Object>());
    for (QE::ObjectList* list : {persistent, runtime})
    {
        // There is room for four with one slot in use, so the checks can tell a cleared slot from
        // a size that was merely set to zero.
        list->items = mrt::ArrayNewOf<mrt::Object*>(mrt::GetClass<mrt::Object>(), 4);
        list->items->Items()[0] = call;
        list->size = 1;
    }
    // Set to false so that the true expected later can only come from OnAfterDeserialize.
    event->m_CallsDirty = false;
    event->m_TypeName = mrt::StringNew("Old.Name, Old");
    // Only a change of the version is checked below, not by how much it moves.
    const int32_t version = persistent->version;

    event->OnAfterDeserialize();
    EXPECT_TRUE(event->m_CallsDirty);
    EXPECT_EQ(persistent->size, 0);
    EXPECT_EQ(persistent->items->Items()[0], nullptr) << "a cleared call is no longer referenced";
    EXPECT_NE(persistent->version, version);
    EXPECT_EQ(runtime->size, 1) << "calls added by scripts stay";
    EXPECT_EQ(Text(event->m_TypeName),
              "QuarnEngine.Events.ScriptEvent`3[System.Int32,System.Single,System.String], QuarnEngine");
    // The text is the type name twice with a space between. It leaves out the ", QuarnEngine"
    // assembly part that m_TypeName carries.
    EXPECT_EQ(Text(event->ToString()), "QuarnEngine.Events.ScriptEvent`3[System.Int32,System.Single,System.String] "
                                       "QuarnEngine.Events.ScriptEvent`3[System.Int32,System.Single,System.String]");
}

TEST_F(ScriptEventTest, ObjectStackIsLastInFirstOutAndGrows)
{
    QE::ApiObjectStack* stack = QE::ApiObjectStack::New();
    EXPECT_EQ(stack->get_Count(), 0);
    // An empty stack raises instead of returning null. Null could not signal emptiness, since it
    // may itself be pushed, as shown further down.
    EXPECT_EQ(sat::RaisedClass([&] { stack->Pop(); }), "InvalidOperationException");
    EXPECT_EQ(sat::RaisedClass([&] { stack->Peek(); }), "InvalidOperationException");
    std::vector<mrt::Object*> pushed;
    for (int i = 0; i < 25; ++i) // past the initial room, twice
    {
        pushed.push_back(mrt::ObjectNew(mrt::GetClass<mrt::Object>()));
        stack->Push(pushed.back());
    }
    // Null counts as an ordinary entry: the count goes from 25 to 26, and the next Pop gives the
    // null back and leaves 25.
    stack->Push(nullptr);
    EXPECT_EQ(stack->get_Count(), 26);
    EXPECT_EQ(stack->Pop(), nullptr);
    // Peek must leave the entry in place, because the loop below expects to pop this same object
    // first, at index 24.
    EXPECT_EQ(stack->Peek(), pushed.back());
    // Fatal, since one wrong entry would put each later comparison out of step as well.
    for (int i = 24; i >= 0; --i)
        ASSERT_EQ(stack->Pop(), pushed[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(stack->get_Count(), 0);
    EXPECT_TRUE(mrt::ClassIsSubclassOf(stack->klass, mrt::ClassFromName(mrt::GetCorlib(), "System.Collections", "Stack")));
}

TEST_F(ScriptEventTest, AnalyticsDelegateCallsItsListInOrder)
{
    // Binds Hear to a new listener with its own tag, so the recorded text shows which target ran.
    // The lookup asks for two parameters, the name and the value.
    auto makeListener = [](const char* tag) {
        auto* listener = static_cast<Listener*>(mrt::ObjectNew(mrt::GetClass<Listener>()));
        listener->tag = mrt::StringNew(tag);
        return mrt::DelegateNew(mrt::GetClass<QE::AnalyticsEventHandler>(), listener,
                                mrt::ClassFindMethod(mrt::GetClass<Listener>(), "Hear", 2, 0));
    };
    // The inner combine gives a then b, and the outer one appends c, so the invocation list is a,
    // b, c.
    auto* handler = static_cast<QE::AnalyticsEventHandler*>(
        mrt::DelegateCombine(mrt::DelegateCombine(makeListener("a"), makeListener("b")), makeListener("c")));
    g_Heard.clear();
    handler->Invoke(mrt::StringNew("level"), 3);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"a:level=3", "b:level=3", "c:level=3"}));
    // The first exception stops the list and reaches the caller.
    g_Heard.clear();
    // The value -1 makes Hear raise after it has recorded its entry. So a is heard, while b and c
    // are never reached.
    EXPECT_EQ(sat::RaisedClass([&] { handler->Invoke(mrt::StringNew("bad"), -1); }), "ArgumentException");
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"a:bad=-1"}));

    // A static can be used in the lambda without a capture, and only a lambda without captures
    // converts to a plain function pointer. It keeps its content between runs, hence the clear.
    static std::vector<std::string> native;
    native.clear();
    auto callback = [](const char* name, int32_t value) {
        native.push_back((name != nullptr ? std::string(name) : "<null>") + "=" + std::to_string(value));
    };
    // The name holds two-byte UTF-8 characters, which must come out of the managed string as the
    // same bytes. In the next call a null name must reach the callback as a null pointer, not as
    // an empty string.
    QE::AnalyticsEventHandler::InvokeNative(callback, mrt::StringNew("d\xc3\xa9j\xc3\xa0"), 2);
    QE::AnalyticsEventHandler::InvokeNative(callback, nullptr, 5);
    EXPECT_EQ(native, (std::vector<std::string>{"d\xc3\xa9j\xc3\xa0=2", "<null>=5"}));
}

// BeginInvoke and EndInvoke as managed code calls them: through the
// registered methods.
TEST_F(ScriptEventTest, AnalyticsDelegateCallsAsynchronously)
{
    mrt::Class* handlerClass = mrt::GetClass<QE::AnalyticsEventHandler>();
    auto makeListener = [handlerClass](const char* tag) {
        auto* listener = static_cast<Listener*>(mrt::ObjectNew(mrt::GetClass<Listener>()));
        listener->tag = mrt::StringNew(tag);
        return mrt::DelegateNew(handlerClass, listener, mrt::ClassFindMethod(mrt::GetClass<Listener>(), "Hear", 2, 0));
    };
    mrt::Delegate* handler = mrt::DelegateCombine(makeListener("a"), makeListener("b"));
    mrt::Delegate* other = makeListener("c");
    // Done is static, so the delegate has no target object.
    mrt::Delegate* done = mrt::DelegateNew(mrt::GetClass<mrt::corlib::AsyncCallback>(), nullptr,
                                           mrt::ClassFindMethod(mrt::GetClass<Listener>(), "Done", 1, 0));
    // BeginInvoke takes the handler's two parameters plus the callback and the state, four in all.
    // EndInvoke takes just the result that BeginInvoke returned.
    const mrt::MethodInfo* begin = mrt::ClassFindMethod(handlerClass, "BeginInvoke", 4, 0);
    const mrt::MethodInfo* end = mrt::ClassFindMethod(handlerClass, "EndInvoke", 1, 0);
    ASSERT_NE(begin, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_STREQ(mrt::ClassFromType(begin->returnType)->fullName, "System.IAsyncResult");
    EXPECT_EQ(begin->parameters[1]->kind, mrt::kTypeI4); // the integer goes in boxed

    // Starts a call through the registered BeginInvoke. No exception may surface here, not even
    // for a negative value: a listener's exception is held until EndInvoke.
    auto call = [&](mrt::Delegate* d, int32_t value, mrt::Delegate* callback, const char* state) {
        // The integer is passed by address because it is a value type, while strings and delegates
        // are passed as the references themselves.
        void* args[] = {mrt::StringNew("level"), &value, callback, mrt::StringNew(state)};
        mrt::Exception* exc = nullptr;
        mrt::Object* result = mrt::Invoke(begin, d, args, &exc);
        EXPECT_EQ(exc, nullptr);
        return result;
    };
    // Ends a call and gives the class name of the exception that EndInvoke raised, or an empty
    // string when there was none.
    auto finish = [&](mrt::Delegate* d, mrt::Object* result) {
        void* args[] = {result};
        mrt::Exception* exc = nullptr;
        mrt::Invoke(end, d, args, &exc);
        return exc != nullptr ? std::string(exc->klass->name) : std::string();
    };

    g_Heard.clear();
    g_Done.clear();
    mrt::Object* result = call(handler, 4, done, "s1");
    // EndInvoke comes before the look at g_Heard, because until it returns the listeners may still
    // be running and adding to the list.
    EXPECT_EQ(finish(handler, result), "");
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"a:level=4", "b:level=4"}));
    EXPECT_EQ(finish(handler, result), "InvalidOperationException"); // only once
    // A listener's exception comes back from EndInvoke and stops the list.
    g_Heard.clear();
    // No callback is given this time, so g_Done gets an entry from the first call only.
    result = call(handler, -2, nullptr, "s2");
    // The refused attempt must not use up the result: the right delegate can still end the call on
    // the next line and gets the listener's exception.
    EXPECT_EQ(finish(other, result), "InvalidOperationException"); // not this delegate's call
    EXPECT_EQ(finish(handler, result), "ArgumentException");
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"a:level=-2"}));
    // The callback may run later than EndInvoke returns, so g_Done is read only after the
    // asynchronous work has gone idle.
    mrt::DelegateAsyncWaitIdle();
    EXPECT_EQ(g_Done, (std::vector<std::string>{"s1:completed"}));
}

// The other API delegate types offer the same pair, after their own parameters.
TEST_F(ScriptEventTest, ApiDelegatesOfferBeginAndEndInvoke)
{
    // Each count is the delegate's own parameters plus two for callback and state: the camera
    // callback has 1 + 2 = 3, the display delegate 0 + 2 = 2 and the log callback 3 + 2 = 5.
    const struct
    {
        const char* ns;
        const char* name;
        int beginParameters;
    } types[] = {{"QuarnEngine", "Camera/CameraCallback", 3},
                 {"QuarnEngine", "Display/DisplaysUpdatedDelegate", 2},
                 {"QuarnEngine", "Application/LogCallback", 5}};
    for (const auto& t : types)
    {
        // The slash joins a nested type to its outer class. The image is taken from a class known
        // to be in the same library.
        mrt::Class* k = mrt::ClassFromName(mrt::GetClass<QE::AnalyticsEventHandler>()->image, t.ns, t.name);
        ASSERT_NE(k, nullptr) << t.name;
        EXPECT_NE(mrt::ClassFindMethod(k, "BeginInvoke", t.beginParameters, 0), nullptr) << t.name;
        EXPECT_NE(mrt::ClassFindMethod(k, "EndInvoke", 1, 0), nullptr) << t.name;
    }
}

TEST_F(ScriptEventTest, SmallClassesKeepWhatTheirConstructorsGet)
{
    QE::GUIDrawArguments* args =
        static_cast<QE::GUIDrawArguments*>(mrt::ObjectNew(mrt::GetClass<QE::GUIDrawArguments>()));
    mrt::Object* first = mrt::StringNew("content");
    mrt::Object* second = mrt::ObjectNew(mrt::GetClass<mrt::Object>());
    // The numeric arguments all differ, so a constructor that swaps two of them shows up in the
    // checks below.
    args->Constructor(QE::Rect{1, 2, 3, 4}, 5, 6, 7, 8, first, second, 9, 10);
    // Offsets count from the start of the object. The rectangle begins at 16 and takes 16 bytes,
    // the floats fill 32 to 47, two 8-byte references fill 48 to 63, and the integers sit at 64
    // and 68. The numbers therefore hold for 64-bit pointers only.
    struct Field
    {
        const char* name;
        int32_t offset;
    };
    // Field order: the rectangle, four floats, two references, two integers.
    const Field layout[] = {{"m_Rect", 16}, {"m_Float0", 32}, {"m_Float3", 44}, {"m_Object0", 48},
                            {"m_Object1", 56}, {"m_Int0", 64}, {"m_Int1", 68}};
    for (const Field& f : layout)
    {
        mrt::FieldInfo* info = mrt::ClassGetFieldFromName(mrt::GetClass<QE::GUIDrawArguments>(), f.name);
        ASSERT_NE(info, nullptr) << f.name;
        EXPECT_EQ(info->offset, f.offset) << f.name;
    }
    EXPECT_EQ(args->m_Rect.m_Height, 4.0f);
    EXPECT_EQ(args->m_Float3, 8.0f);
    EXPECT_EQ(args->m_Object0, first);
    EXPECT_EQ(args->m_Object1, second);
    EXPECT_EQ(args->m_Int1, 10);

    auto* value = static_cast<QE::ApiIntegerValue*>(mrt::ObjectNew(mrt::GetClass<QE::ApiIntegerValue>()));
    value->Constructor(-7);
    EXPECT_EQ(value->get_value(), -7);

    QE::ScriptApiException* exception = QE::ScriptApiException::New(mrt::StringNew("went wrong"));
    EXPECT_EQ(Text(mrt::ExceptionGetMessage(exception)), "went wrong");
    EXPECT_TRUE(mrt::ClassIsSubclassOf(mrt::GetClass<QE::EmptyBehaviour>(), mrt::GetClass<QE::MonoBehaviour>()));
}
} // namespace

namespace
{
// The rule annotation keeps the text of its rule (a value without a name as
// its number); the three markers construct through the runtime; the
// empty behaviour's four life-cycle methods are there for scripts to
// override and do nothing.
TEST_F(ScriptEventTest, TheRuleAttributeMarkersAndEmptyBehaviourMethods)
{
    // One API class is enough to reach the image in which the others are looked up by name.
    const mrt::Image* image = mrt::GetClass<QE::ApiObjectStack>()->image;
    struct RuleCase
    {
        QE::ApiTypeRule rule;
        const char* text;
    } rules[] = {
        {QE::ApiTypeRule::TypeNamedByFirstArgument, "TypeNamedByFirstArgument"},
        {QE::ApiTypeRule::TypeNamedBySecondArgument, "TypeNamedBySecondArgument"},
        {QE::ApiTypeRule::ArrayOfTypeNamedByFirstArgument, "ArrayOfTypeNamedByFirstArgument"},
        {QE::ApiTypeRule::TypeOfFirstArgument, "TypeOfFirstArgument"},
        {static_cast<QE::ApiTypeRule>(7), "7"},
    };
    mrt::Class* ruleClass = mrt::ClassFromName(image, "QuarnEngine", "ApiTypeRuleAttribute");
    // The lookup by name and the C++ type must give the same class, because the objects below are
    // created from the first and cast to the second.
    ASSERT_EQ(ruleClass, mrt::GetClass<QE::ApiTypeRuleAttribute>());
    EXPECT_TRUE(mrt::ClassIsEnum(mrt::ClassFromName(image, "QuarnEngine", "ApiTypeRule")));
    const mrt::MethodInfo* ruleConstructor = mrt::ClassFindMethod(ruleClass, ".ctor", 1, 0);
    ASSERT_NE(ruleConstructor, nullptr);
    for (const RuleCase& c : rules)
    {
        auto* attribute = static_cast<QE::ApiTypeRuleAttribute*>(mrt::ObjectNew(ruleClass));
        // The enum goes in as its 32-bit integer, and Invoke gets the address of that value, as
        // for any value type.
        int32_t value = static_cast<int32_t>(c.rule);
        void* args[] = {&value};
        mrt::Exception* thrown = nullptr;
        mrt::Invoke(ruleConstructor, attribute, args, &thrown);
        EXPECT_EQ(thrown, nullptr) << c.text;
        EXPECT_EQ(Text(attribute->m_Rule), c.text);
    }

    for (const char* name : {"ApiMarkerAttribute", "ApiUndocumentedAttribute", "ApiNativeUseAttribute"})
    {
        mrt::Class* marker = mrt::ClassFromName(image, "QuarnEngine", name);
        ASSERT_NE(marker, nullptr) << name;
        EXPECT_TRUE(mrt::ClassIsSubclassOf(marker, mrt::GetClass<mrt::corlib::Attribute>())) << name;
        // A marker carries no data, so its constructor takes no parameters and Invoke gets a null
        // argument array.
        const mrt::MethodInfo* constructor = mrt::ClassFindMethod(marker, ".ctor", 0, 0);
        ASSERT_NE(constructor, nullptr) << name;
        mrt::Exception* thrown = nullptr;
        mrt::Invoke(constructor, mrt::ObjectNew(marker), nullptr, &thrown);
        EXPECT_EQ(thrown, nullptr) << name;
    }

    mrt::Object* behaviour = mrt::ObjectNew(mrt::GetClass<QE::EmptyBehaviour>());
    for (const char* name : {"Awake", "OnEnable", "OnDisable", "OnDestroy"})
    {
        const mrt::MethodInfo* method = mrt::ClassFindMethod(mrt::GetClass<QE::EmptyBehaviour>(), name, 0, 0);
        ASSERT_NE(method, nullptr) << name;
        mrt::Exception* thrown = nullptr;
        // These methods return nothing, which Invoke reports as null. The exception is checked
        // apart from that, because a failed call could give null as well.
        EXPECT_EQ(mrt::Invoke(method, behaviour, nullptr, &thrown), nullptr) << name;
        EXPECT_EQ(thrown, nullptr) << name;
    }
}
} // namespace
