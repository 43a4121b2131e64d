// Stack texts of scripts and exceptions, checked by hand against the
// formatting rules; the runtime's frame records they are built from.
#include "ScriptApiTestSupport.h"
#include "platform/runtime/MrtStackTrace.h"
#include "scriptapi/app/Debug.h"
#include "scriptapi/app/QuarnException.h"
#include "scriptapi/app/StackTraceUtility.h"
#include "scripting/ScriptingRuntime.h"

using QuarnEngine::StackTraceUtility;

namespace stacktest
{
// Managed class for the tests, registered below as Game.Walker. The C++ name Mover never appears
// in an expected text, which shows that frames are printed from the registered names. The
// parameters of Move cover a number, a string and an array, printed as Int32, String and Single[].
struct Mover : mrt::Object
{
    static void Move(int32_t, mrt::String*, mrt::ArrayOf<float>*) {}
    static void Tick() {}
    // Raises a real managed exception from inside a method that the tests start through
    // mrt::Invoke, so the runtime itself has to write the stack trace.
    static void Fail() { mrt::RaiseFromName(mrt::GetCorlib(), "System", "InvalidOperationException", "stuck"); }
};
// Registered with an empty namespace, so its frames must print as "Globals:Run()" with no leading
// dot.
struct Globals : mrt::Object
{
    static void Run() {}
};

MRT_CLASS(Mover, mrt::Object, "Game.dll", "Game", "Walker")
{
    c.Method<&Mover::Move>("Move");
    c.Method<&Mover::Tick>("Tick");
    c.Method<&Mover::Fail>("Fail");
}
MRT_CLASS(Globals, mrt::Object, "Game.dll", "", "Globals") { c.Method<&Globals::Run>("Run"); }
} // namespace stacktest

namespace
{
std::string Text(mrt::String* s) { return s != nullptr ? ScriptingStringToCpp(s) : "<null>"; }

// The count -1 lets the lookup match by name whatever the number of parameters: Move has three and
// Tick none, and both are found this way. EXPECT_NE only records a failure, so a missing method
// still returns null to the caller.
const mrt::MethodInfo* MethodOf(mrt::Class* k, const char* name)
{
    const mrt::MethodInfo* m = mrt::ClassFindMethod(k, name, -1, 0);
    EXPECT_NE(m, nullptr) << name;
    return m;
}

const mrt::MethodInfo* Move() { return MethodOf(mrt::GetClass<stacktest::Mover>(), "Move"); }
const mrt::MethodInfo* Tick() { return MethodOf(mrt::GetClass<stacktest::Mover>(), "Tick"); }

// Runs the tests with the project folder "/proj/". The folder is set through a static method and
// so outlives a single test; TearDown puts the empty folder back so that no later test has its
// paths shortened.
class StackTraceTest : public sat::ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        SetFolder("/proj/");
    }
    void TearDown() override { SetFolder(""); }
    static void SetFolder(const char* folder) { StackTraceUtility::SetProjectFolder(mrt::StringNew(folder)); }
};

// Builds an exception without raising it, so its trace holds exactly the text given here and no
// frames of the running test. A null trace or a null inner exception stays null on the object.
mrt::Exception* NewException(const char* ns, const char* name, const char* message, const char* trace,
                             mrt::Exception* inner)
{
    mrt::Exception* e = mrt::ExceptionFromName(mrt::GetCorlib(), ns, name, message);
    e->stackTrace = trace != nullptr ? mrt::StringNew(trace) : nullptr;
    e->innerException = inner;
    return e;
}
} // namespace

TEST_F(StackTraceTest, PostprocessingFollowsTheLineRules)
{
    // One row is an input text, the strip flag and the full expected result. Several inputs appear
    // twice, once per flag value, to separate the rules that depend on stripping from those that
    // hold in both modes.
    struct Case
    {
        const char* input;
        bool strip;
        const char* expected;
    };
    const Case cases[] = {
        // Runtime frames: "at " removed, the location rewritten, the project folder removed.
        {"  at Game.Player.Update() in: /proj/src/Player.cpp:12\n", true, "Game.Player.Update() (at src/Player.cpp:12)\n"},
        {"  at Game.Player.Update()", false, "Game.Player.Update()\n"},
        // Empty lines and runtime wrapper lines go.
        {"\n   \n(wrapper native)\nGame.A:B()\n\n", true, "Game.A:B()\n"},
        // The stop prefix ends the text only when stripping.
        {"Game.A:B()\nQuarnEngine.SetupCoroutine:InvokeMember(Object)\nGame.C:D()", true, "Game.A:B()\n"},
        {"Game.A:B()\nQuarnEngine.SetupCoroutine:InvokeMember(Object)\nGame.C:D()", false,
         "Game.A:B()\nQuarnEngine.SetupCoroutine:InvokeMember(Object)\nGame.C:D()\n"},
        // Runtime library frames: a run of them keeps its last line, cut before its parameters.
        {"System.Array:Sort(Int32[])\nSystem.Linq:Run(Object)\nGame.A:B()", true, "System.Linq:Run\nGame.A:B()\n"},
        {"System.Array:Sort(Int32[])\nSystem.Linq:Run(Object)\nGame.A:B()", false,
         "System.Array:Sort(Int32[])\nSystem.Linq:Run(Object)\nGame.A:B()\n"},
        // The last line is never cut.
        {"Game.A:B()\nSystem.X:Y(Int32)", true, "Game.A:B()\nSystem.X:Y(Int32)\n"},
        // The formatter's and the exception catcher's own frames always go.
        {"QuarnEngine.StackTraceUtility:ExtractStackTrace()\nQuarnEngine.UnhandledExceptionHandler:PrintException(String, "
         "Exception)\nGame.A:B()",
         false, "Game.A:B()\n"},
        // Generated frames go when stripping; a code offset is removed.
        {"<Module>\nGame.A:B()", true, "Game.A:B()\n"},
        {"<Module>\nGame.A:B()", false, "<Module>\nGame.A:B()\n"},
        {"Game.A:B() <0x0001f> in: /proj/a.cpp:3", true, "Game.A:B() (at a.cpp:3)\n"},
        // File scheme, project folder and backslashes.
        {"at Game.A.B() in: file:///proj/src\\sub\\a.cpp:4", true, "Game.A.B() (at src/sub/a.cpp:4)\n"},
        // Only the last location marker is rewritten.
        {"at Game.A.B() in: x in: /proj/a.cpp:5", true, "Game.A.B() in: x (at a.cpp:5)\n"},
        // The location appended to engine reports stays.
        {"Game.A:B()\n[ line 12]", true, "Game.A:B()\n[ line 12]\n"},
    };
    // Example for the run rule: with stripping, the Array:Sort line is dropped because another
    // System line follows it, and "System.Linq:Run(Object)" loses its parameters because a Game
    // line follows. Each line kept ends with a newline, even if the input had none at its end.
    for (const Case& c : cases)
        EXPECT_EQ(Text(StackTraceUtility::PostprocessStacktrace(mrt::StringNew(c.input), c.strip)), c.expected)
            << c.input << " strip " << c.strip;
    // Null input gives an empty string, not null: Text would show a null result as "<null>".
    EXPECT_EQ(Text(StackTraceUtility::PostprocessStacktrace(nullptr, true)), "");
}

TEST_F(StackTraceTest, AnEmptyProjectFolderRemovesNothingInsteadOfFailing)
{
    // Replaces the folder set by SetUp. With nothing to remove, "/proj/a.cpp" keeps its full path,
    // while the "at " prefix and the location marker are still rewritten.
    SetFolder("");
    EXPECT_EQ(Text(StackTraceUtility::PostprocessStacktrace(mrt::StringNew("at Game.A.B() in: /proj/a.cpp:1"), true)),
              "Game.A.B() (at /proj/a.cpp:1)\n");
    // A null folder must be accepted as well, and formatting must go on working after it.
    StackTraceUtility::SetProjectFolder(nullptr);
    EXPECT_EQ(Text(StackTraceUtility::PostprocessStacktrace(mrt::StringNew("Game.A:B()"), true)), "Game.A:B()\n");
}

TEST_F(StackTraceTest, FormattedFramesFollowTheFrameRules)
{
    // The parameter count 1 picks the overload that takes only the object, which is why the
    // expected line reads "Log(Object)".
    const mrt::MethodInfo* log = mrt::ClassFindMethod(mrt::GetClass<QuarnEngine::Debug>(), "Log", 1, 0);
    const mrt::MethodInfo* run = MethodOf(mrt::GetClass<stacktest::Globals>(), "Run");
    // A copy of the method record, so clearing its class leaves the registered Tick intact for the
    // frames further down and for the other tests.
    mrt::MethodInfo orphan = *Tick();
    orphan.klass = nullptr;
    // Seven frames give five lines: the one without a method and the one without a class print
    // nothing at all. Of the others, Debug:Log loses its location although it has a file and a
    // line number, and Tick has none because its file is null.
    const mrt::StackFrame frames[] = {
        {log, "Debug.cpp", 80},                // the logging class: never a location
        {nullptr, "x.cpp", 1},                 // no method: no line
        {&orphan, "x.cpp", 2},                 // no declaring class: no line
        {Move(), "/proj/Assets/Mover.cpp", 5}, // under the project folder: relative
        {Move(), "/elsewhere/Mover.cpp", 6},   // elsewhere: as it is
        {Tick(), nullptr, 0},                  // no file: no location
        {run, "g.cpp", 9},                     // no namespace
    };
    EXPECT_EQ(Text(StackTraceUtility::ExtractFormattedStackTrace(frames, 7)),
              "QuarnEngine.Debug:Log(Object)\n"
              "Game.Walker:Move(Int32, String, Single[]) (at Assets/Mover.cpp:5)\n"
              "Game.Walker:Move(Int32, String, Single[]) (at /elsewhere/Mover.cpp:6)\n"
              "Game.Walker:Tick()\n"
              "Globals:Run() (at g.cpp:9)\n");
    // The count decides, not the array: with zero frames the result is an empty string, not null.
    EXPECT_EQ(Text(StackTraceUtility::ExtractFormattedStackTrace(frames, 0)), "");
}

TEST_F(StackTraceTest, ExtractStackTraceSkipsOnlyItsOwnFrame)
{
    // Each scope puts one frame on the runtime's stack until the end of the test. The one opened
    // last is the innermost and prints first, so Move stands above Tick in the expected text.
    mrt::FrameScope outer(Tick(), "/proj/Tick.cpp", 3);
    mrt::FrameScope inner(Move(), "/proj/Move.cpp", 8);
    const char* expected = "Game.Walker:Move(Int32, String, Single[]) (at Move.cpp:8)\nGame.Walker:Tick() (at Tick.cpp:3)\n";
    // Called directly from compiled code, and by name as the engine does.
    EXPECT_EQ(Text(StackTraceUtility::ExtractStackTrace()), expected);
    const mrt::MethodInfo* extract = mrt::ClassFindMethod(mrt::GetClass<StackTraceUtility>(), "ExtractStackTrace", 0, 0);
    mrt::Exception* thrown = nullptr;
    // The method is static and takes no parameters, hence the null instance and null arguments.
    // The text must equal that of the direct call, so going through the runtime may not add a line
    // for ExtractStackTrace itself.
    mrt::Object* result = mrt::Invoke(extract, nullptr, nullptr, &thrown);
    ASSERT_EQ(thrown, nullptr);
    EXPECT_EQ(Text(static_cast<mrt::String*>(result)), expected);
    // Only the two scopes above are left, so the invoked call has taken its own frame off again.
    EXPECT_EQ(mrt::StackDepth(), 2);
}

TEST_F(StackTraceTest, RaisedExceptionsCarryTheFramesTheyWereRaisedIn)
{
    // Gives the raised exception a caller with a file and a line. Fail gets its frame from the
    // invocation and has no location, so both forms of a runtime frame line are covered.
    mrt::FrameScope outer(Move(), "/proj/Move.cpp", 5);
    const mrt::MethodInfo* fail = MethodOf(mrt::GetClass<stacktest::Mover>(), "Fail");
    mrt::Exception* thrown = nullptr;
    mrt::Invoke(fail, nullptr, nullptr, &thrown);
    ASSERT_NE(thrown, nullptr);
    // This is the runtime's own format, before any postprocessing: two spaces and "at ", a dot
    // before the method name, the full path after " in: ", and no newline at the end. It is the
    // kind of text PostprocessStacktrace takes as input.
    EXPECT_EQ(Text(thrown->stackTrace),
              "  at Game.Walker.Fail()\n  at Game.Walker.Move(Int32, String, Single[]) in: /proj/Move.cpp:5");
    // ToString is looked up on System.Object and called virtually, so the exception's override
    // answers. It joins the class name with its namespace, the message and the trace.
    EXPECT_EQ(Text(mrt::CallVirtual<mrt::String*>(mrt::ClassFindMethod(mrt::GetClass<mrt::Object>(), "ToString", 0, 0),
                                                  thrown)),
              "System.InvalidOperationException: stuck\n  at Game.Walker.Fail()\n"
              "  at Game.Walker.Move(Int32, String, Single[]) in: /proj/Move.cpp:5");
    // A trace already present is kept when the exception is raised again.
    thrown->stackTrace = mrt::StringNew("  at Earlier()");
    // Raise leaves as a C++ exception of type ManagedException that wraps the managed object. Here
    // it is caught directly, not turned into an out parameter as Invoke does.
    try
    {
        mrt::Raise(thrown);
    }
    catch (const mrt::ManagedException& e)
    {
        EXPECT_EQ(Text(e.Get()->stackTrace), "  at Earlier()");
    }
    // Only the outer scope's frame remains: neither the failed invocation nor the second raise
    // leaves one behind.
    EXPECT_EQ(mrt::StackDepth(), 1);
}

TEST_F(StackTraceTest, ExceptionTextsNameTheInnermostAndChainTheOuterTraces)
{
    // The chain is built from the inside out, since each exception takes its inner one on
    // creation. Every level has its own message and a one-line trace, so the order of the parts
    // can be read off the result.
    mrt::Exception* innermost = NewException("System", "InvalidOperationException", "inner", "  at I()", nullptr);
    mrt::Exception* middle = NewException("System", "ArgumentException", "middle", "  at M()", innermost);
    mrt::Exception* outer = NewException("System", "Exception", "outer", "  at O()", middle);
    mrt::String* message = nullptr;
    mrt::String* trace = nullptr;
    // Both strings are passed by reference and filled by the call. The message comes from the
    // innermost exception alone; the traces run from the innermost outwards, each outer one
    // introduced by a "Rethrown as" line with its class and message.
    StackTraceUtility::ExtractStringFromExceptionInternal(outer, message, trace);
    EXPECT_EQ(Text(message), "InvalidOperationException: inner");
    EXPECT_EQ(Text(trace), "  at I()\nRethrown as ArgumentException: middle\n  at M()\nRethrown as Exception: outer\n  at O()\n");

    struct Case
    {
        const char* message;
        const char* trace;
        const char* expectedMessage;
        const char* expectedTrace;
    };
    // All rows have no inner exception, so no "Rethrown as" line appears. With a null trace the
    // result is still the single newline that ends a trace.
    const Case cases[] = {
        {"plain", "  at A()", "ArgumentException: plain", "  at A()\n"},
        {"  \t", "  at A()", "ArgumentException", "  at A()\n"}, // a blank message is left out
        {nullptr, nullptr, "ArgumentException", "\n"},
    };
    for (const Case& c : cases)
    {
        mrt::Exception* e = NewException("System", "ArgumentException", c.message, c.trace, nullptr);
        StackTraceUtility::ExtractStringFromExceptionInternal(e, message, trace);
        EXPECT_EQ(Text(message), c.expectedMessage);
        EXPECT_EQ(Text(trace), c.expectedTrace);
    }

    // The current stack follows; the one-argument form joins both parts.
    mrt::FrameScope frame(Tick(), "/proj/Tick.cpp", 2);
    EXPECT_EQ(Text(StackTraceUtility::ExtractStringFromException(innermost)),
              "InvalidOperationException: inner\n  at I()\nGame.Walker:Tick() (at Tick.cpp:2)\n");

    // Null and an object that is not an exception, here a string, are refused in the same way,
    // with an ArgumentException.
    EXPECT_EQ(sat::RaisedClass([&] { StackTraceUtility::ExtractStringFromExceptionInternal(nullptr, message, trace); }),
              "ArgumentException");
    EXPECT_EQ(sat::RaisedClass([&] {
                  StackTraceUtility::ExtractStringFromExceptionInternal(mrt::StringNew("x"), message, trace);
              }),
              "ArgumentException");
}

TEST_F(StackTraceTest, SystemLinesStartWithARuntimeLibraryPrefix)
{
    const int32_t kSeven = 7;
    struct Case
    {
        mrt::Object* line;
        bool system;
    };
    // The prefix has to stand at the start of the line: "Game.Systems:Run()" contains "System" but
    // does not count. Of the engine's own classes StackTraceUtility counts and Debug does not. A
    // boxed number and null are no strings and give false without raising.
    const Case cases[] = {
        {mrt::StringNew("System.Array:Sort()"), true},
        {mrt::StringNew("mscorlib.Thing:Run()"), true},
        {mrt::StringNew("QuarnEngine.StackTraceUtility:ExtractStackTrace()"), true},
        {mrt::StringNew("QuarnEngine.Debug:Log(Object)"), false},
        {mrt::StringNew("Game.Systems:Run()"), false},
        {mrt::Box(mrt::GetClass<int32_t>(), &kSeven), false},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StackTraceUtility::IsSystemStacktraceType(c.line), c.system) << Text(static_cast<mrt::String*>(c.line));
}

TEST_F(StackTraceTest, QuarnExceptionConstructorsSetTheResultCode)
{
    mrt::Class* k = mrt::GetClass<QuarnEngine::QuarnException>();
    mrt::Exception* inner = NewException("System", "ArgumentException", "cause", nullptr, nullptr);
    struct Case
    {
        int parameters;
        const char* expectedMessage;
        mrt::Exception* expectedInner;
    };
    // The three constructors are told apart by their parameter count: none, a message, or a
    // message with an inner exception. Without a message the default text is used.
    const Case cases[] = {
        {0, QuarnEngine::kQuarnExceptionDefaultMessage, nullptr},
        {1, "given", nullptr},
        {2, "given", inner},
    };
    for (const Case& c : cases)
    {
        // Allocation and construction are separate steps here: the object is created first and the
        // constructor is then invoked on it like any other method.
        auto* e = static_cast<mrt::Exception*>(mrt::ObjectNew(k));
        const mrt::MethodInfo* ctor = mrt::ClassFindMethod(k, ".ctor", c.parameters, 1);
        ASSERT_NE(ctor, nullptr);
        // Both arguments are supplied on every pass, and a constructor with fewer parameters must
        // ignore the rest. With no parameters, "given" may not show up in the message.
        void* args[2] = {mrt::StringNew("given"), inner};
        mrt::Exception* thrown = nullptr;
        mrt::Invoke(ctor, e, args, &thrown);
        ASSERT_EQ(thrown, nullptr);
        EXPECT_EQ(Text(e->message), c.expectedMessage);
        EXPECT_EQ(e->innerException, c.expectedInner);
        // Compared as unsigned because the code has its top bit set and would be negative as a
        // signed 32-bit number.
        EXPECT_EQ(static_cast<uint32_t>(e->hresult), 0x80004003u);
    }
}
