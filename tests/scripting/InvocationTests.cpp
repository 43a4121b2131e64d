// Invocation objects, argument lists and the invocation helpers.
#include "ScriptingTestSupport.h"
#include "core/log/LogOutput.h"
#include "scripting/ScriptingInvocation.h"
#include "scripting/ScriptingUtility.h"

using namespace stt;

namespace
{
using Invocation = ScriptingTest;

// The assembly name can stay empty, because the class is found by its namespace and name.
ScriptingClassPtr ScriptClass() { return ScriptingFindClass("", "Game", "Script"); }
} // namespace

TEST_F(Invocation, ArgumentListRecordsKindsAndPointsIntoItself)
{
    ScriptingArguments args;
    args.AddBoolean(true);
    args.AddInt(-3);
    args.AddFloat(1.5f);
    ScriptingStringPtr s = args.AddString("text");
    args.AddEngineString(std::string("engine"));
    int32_t value = 9;
    args.AddStruct(&value);
    args.AddObject(nullptr);
    ScriptingArrayPtr array = ScriptingArrayNew(mrt::GetClass<int32_t>(), 4, 1);
    args.AddArray(array);
    EXPECT_EQ(args.GetCount(), 8);
    // Managed and engine strings end up as the same kind, and a null object still takes up a slot
    // of its own.
    const int kinds[] = {0, 1, 2, 3, 3, 5, 4, 6};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(args.kinds[i], kinds[i]) << i;
    // The boolean is held as a 32-bit 1. The integer at position 1 is kept in scalar slot 1 and
    // its argument entry points there, so such an entry is good only as long as the list itself
    // stays in place.
    EXPECT_EQ(*static_cast<int32_t*>(args.arguments[0]), 1);
    EXPECT_EQ(args.arguments[1], &args.scalars[1]);
    EXPECT_EQ(args.arguments[3], s);
    EXPECT_EQ(Utf8(static_cast<ScriptingStringPtr>(args.arguments[4])), "engine");
    // A struct is passed by the caller's own address, so the value has to outlive every use of the
    // list.
    EXPECT_EQ(args.arguments[5], &value);
    EXPECT_EQ(args.arguments[7], array);
    args.Clear();
    EXPECT_EQ(args.GetCount(), 0);
    EXPECT_EQ(args.arguments[0], nullptr);
}

TEST_F(Invocation, CheckTrimAndLookupConstructors)
{
    ScriptingInvocation invocation(ScriptClass(), "OneArgument");
    // OneArgument takes a single integer. With two in the list Check() refuses and the guarded
    // invoke gives null, until the trim cuts the list down to the method's parameter count.
    invocation.arguments.AddInt(2);
    invocation.arguments.AddInt(3);
    EXPECT_FALSE(invocation.Check());
    EXPECT_EQ(invocation.InvokeIfArgumentsMatch(), nullptr);
    invocation.TrimArgumentsToMethod();
    EXPECT_TRUE(invocation.Check());
    ScriptingObjectPtr result = invocation.InvokeIfArgumentsMatch();
    ASSERT_NE(result, nullptr);
    // The boxed result keeps its value behind a 16-byte object header. The method returns ten
    // times its input, so 20 shows that the trim kept the first argument, 2, and dropped the 3.
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(result) + 16), 20);

    ScriptingInvocationNoArgs noArgs(ScriptingClassFindMethod(ScriptClass(), "ReturnsTrue", 0, 0));
    EXPECT_TRUE(noArgs.Check());
    EXPECT_TRUE(noArgs.InvokeReturningBool());

    ScriptingObjectPtr obj = ScriptingObjectNew(ScriptClass());
    ScriptingInvocation byObject(obj, "GetHashCode"); // found in a parent class
    EXPECT_TRUE(byObject.method);
    EXPECT_EQ(byObject.object, obj);
    // A failed lookup still builds an invocation: its method is empty and the other fields hold
    // their defaults.
    ScriptingInvocation missing(obj, "NoSuchMethod");
    EXPECT_FALSE(missing.method);
    EXPECT_EQ(missing.contextInstanceID, 0);
    EXPECT_TRUE(missing.logsException);
    ScriptingInvocation byName("any.dll", "Game", "Script", "ReturnsTrue");
    EXPECT_TRUE(byName.method);
    EXPECT_FALSE(FindScriptMethod("", "Game", "NoClass", "ReturnsTrue"));
    EXPECT_FALSE(FindScriptMethod("", "Game", "Script", "NoMethod"));

    // A missing method makes the call fail as an exception, never a crash.
    ScriptingExceptionPtr exception = nullptr;
    // Whatever the failing call prints is captured and dropped; the checks rest on the result and
    // the exception slot.
    testing::internal::CaptureStdout();
    EXPECT_EQ(missing.Invoke(&exception), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(exception, nullptr);
}

TEST_F(Invocation, InvokeWithArgsHandsBackResultAndExceptionWithoutLogging)
{
    ScriptingArguments empty;
    ScriptingExceptionPtr slot = reinterpret_cast<ScriptingExceptionPtr>(0x1); // cleared by the call
    EXPECT_EQ(ScriptingMethodInvokeWithArgs(ScriptingClassFindMethod(ScriptClass(), "ReturnsNothing", 0, 0), nullptr, empty, &slot),
              nullptr);
    // A null result is normal for a method that returns nothing, so only the slot tells success
    // from failure.
    EXPECT_EQ(slot, nullptr);

    ScriptingObjectPtr boxed =
        ScriptingMethodInvokeWithArgs(ScriptingClassFindMethod(ScriptClass(), "ReturnsTrue", 0, 0), nullptr, empty, &slot);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(boxed->klass, mrt::GetClass<bool>());
    EXPECT_EQ(reinterpret_cast<uint8_t*>(boxed)[16], 1);

    EXPECT_EQ(ScriptingMethodInvokeWithArgs(ScriptingClassFindMethod(ScriptClass(), "ThrowArgument", 0, 0), nullptr, empty, &slot),
              nullptr);
    ASSERT_NE(slot, nullptr);
    EXPECT_STREQ(slot->klass->name, "ArgumentException");
    // An exception handed back through the slot is not logged as well, so reporting it is up to
    // the caller.
    EXPECT_TRUE(g_Log.empty());

    // Too few arguments: refused before the call.
    EXPECT_EQ(ScriptingMethodInvokeWithArgs(ScriptingClassFindMethod(ScriptClass(), "OneArgument", 1, 0), nullptr, empty, &slot),
              nullptr);
    // The slot still held the ArgumentException of the previous call, so it is the message below
    // that proves it was replaced.
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(Utf8(slot->message), "Parameter count mismatch.");
}

TEST_F(Invocation, EngineClassLookupReportsMissesUnlessOptional)
{
    EXPECT_EQ(GetEngineScriptingClass("Texture", false), mrt::GetClass<Texture>());
    testing::internal::CaptureStdout();
    EXPECT_EQ(GetEngineScriptingClass("Script", false), nullptr);  // a game class
    EXPECT_EQ(GetEngineScriptingClass("Hidden", false), nullptr);  // another namespace
    EXPECT_EQ(GetEngineScriptingClass("Hidden", true), nullptr);
    const std::string console = testing::internal::GetCapturedStdout();
    // Three lookups missed but only two were logged: the one marked optional returns null in
    // silence.
    ASSERT_EQ(g_Log.size(), 2u);
    EXPECT_EQ(g_Log[1].message, "Mono Class Hidden couldn't be found! This might lead to random crashes later on!");
    EXPECT_EQ(g_Log[1].type, LogType_Error);
    EXPECT_NE(console.find("Line: 117"), std::string::npos);
}
