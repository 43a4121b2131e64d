// The scripting runtime layer over the managed runtime.
#include "ScriptingTestSupport.h"
#include "core/log/LogOutput.h"
#include "core/threads/ThreadID.h"
#include "scripting/ScriptingInvocation.h"
#include "tests/support/TempFolder.h"
#include <cstdio>
#include <fstream>

using namespace stt;

// A plain TEST without the fixture, because it has to see the runtime before anything has started
// it.
TEST(ScriptingStartup, FailsWithoutValidMetadataThenStarts)
{
    if (mrt::IsInitialized())
        GTEST_SKIP() << "the runtime was started by an earlier test of this process";
    SetMainThreadID(GetCurrentThreadID());
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string dir = folder.Path();
    const char* args[] = {""};
    // The folder is still empty, so there is no metadata file to find.
    EXPECT_FALSE(InitializeScriptingRuntime(dir.c_str(), dir.c_str(), 1, args));
    {
        // The inner scope closes the stream, so the text is on disk before the next attempt reads
        // it.
        std::ofstream junk(dir + "/global-metadata.dat", std::ios::binary);
        junk << "not metadata at all";
    }
    EXPECT_FALSE(InitializeScriptingRuntime(dir.c_str(), dir.c_str(), 1, args));
    // A failed start leaves neither a domain nor an attached thread behind.
    EXPECT_EQ(ScriptingDomainGet(), nullptr);
    EXPECT_EQ(ScriptingThreadCurrent(), nullptr);

    // Overwrites the junk with valid metadata. The same arguments now succeed, so the file was the
    // only obstacle and earlier failures do not block a later start.
    ASSERT_TRUE(mrt::WriteMetadataFile((dir + "/global-metadata.dat").c_str()));
    EXPECT_TRUE(InitializeScriptingRuntime(dir.c_str(), dir.c_str(), 1, args));
    EXPECT_STREQ(mrt::DomainGetName(ScriptingDomainGet()), "AOTRUN Root Domain");
    EXPECT_NE(ScriptingThreadCurrent(), nullptr);
}

namespace
{
using RuntimeLayer = ScriptingTest;
}

TEST_F(RuntimeLayer, ClassesFieldsAndTypes)
{
    MonoManager* manager = GetMonoManager();
    ScriptingClassPtr script = ScriptingFindClass("ignored.dll", "Game", "Script");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(ScriptingClassFromName(manager->GetAssembly(1), "Game", "Script"), script);
    EXPECT_STREQ(ScriptingClassGetName(script), "Script");
    EXPECT_STREQ(ScriptingClassGetNamespace(script), "Game");
    EXPECT_STREQ(ScriptingClassGetAssemblyName(script), "Game.dll");
    // The second step up already ends in null: Script derives directly from the root class.
    EXPECT_EQ(ScriptingClassGetParent(ScriptingClassGetParent(script)), nullptr);
    EXPECT_EQ(ScriptingFindClass("", "System", "String"), mrt::GetClass<mrt::String>()); // core library first
    // Both kinds of bad entry give null but keep their place in the list, so indices still match
    // the stored names.
    EXPECT_EQ(manager->GetAssembly(2), nullptr); // empty name
    EXPECT_EQ(manager->GetAssembly(3), nullptr); // cannot be opened
    EXPECT_EQ(manager->GetAssemblyIndex(manager->GetAssembly(1)), 1);

    ScriptingFieldPtr value = ScriptingClassGetFieldFromName(script, "value");
    ASSERT_NE(value, nullptr);
    // The first field comes right after the 16-byte object header.
    EXPECT_EQ(ScriptingFieldGetOffset(value), 16);
    EXPECT_TRUE(ScriptingFieldIsPublic(ScriptingFieldGetFlags(value)));
    EXPECT_EQ(ScriptingTypeGetKind(ScriptingFieldGetType(value)), 0x08);
    std::vector<ScriptingFieldPtr> fields;
    ScriptingClassGetFields(script, fields);
    // This count and the method count below are tied to the Script test class; a field or method
    // added there changes them.
    EXPECT_EQ(fields.size(), 1u);
    std::vector<ScriptingMethodPtr> methods;
    ScriptingClassGetMethods(script, methods);
    EXPECT_EQ(methods.size(), 6u);
    EXPECT_FALSE(methods[0].flag);

    // Class and type object convert back and forth without loss, and null goes through as null
    // both ways.
    EXPECT_EQ(ScriptingClassFromSystemType(ScriptingClassGetTypeObject(script)), script);
    EXPECT_EQ(ScriptingClassGetTypeObject(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassFromSystemType(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassFromType(ScriptingClassGetType(script)), script);
    ScriptingClassPtr floats = ScriptingArrayClassGet(mrt::GetClass<float>(), 1);
    // For an array type this gives the element class, here float and not float[], which is also
    // why the element size below is 4.
    EXPECT_EQ(ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(floats)), mrt::GetClass<float>());
    EXPECT_EQ(ScriptingClassElementSize(floats), 4);
}

TEST_F(RuntimeLayer, MethodSearchAndInvocation)
{
    ScriptingClassPtr script = ScriptingFindClass("", "Game", "Script");
    EXPECT_FALSE(ScriptingClassFindMethodInHierarchy(nullptr, "ToString", 0));
    ScriptingMethodPtr toString = ScriptingClassFindMethodInHierarchy(script, "ToString", 0);
    ASSERT_TRUE(toString);
    // The flag limits the search to Script itself, so ToString, which the search through the
    // hierarchy found on the root class, is missed.
    EXPECT_FALSE(ScriptingClassFindMethod(script, "ToString", -1, kScriptingMethodNoParents));
    EXPECT_EQ(ScriptingMethodGetClass(toString), mrt::GetClass<mrt::Object>());
    ScriptingMethodPtr one = ScriptingClassFindMethodAnyFlags(script, "OneArgument", 1);
    ASSERT_TRUE(one);
    EXPECT_FALSE(ScriptingMethodIsInstance(one));
    EXPECT_EQ(ScriptingMethodGetParamCount(one), 1);
    EXPECT_EQ(ScriptingTypeGetKind(ScriptingMethodGetParam(one, 0)), 0x08);
    // The method has one parameter, so index 1 is past the end and gives null instead of failing.
    EXPECT_EQ(ScriptingMethodGetParam(one, 1), nullptr);
    EXPECT_EQ(ScriptingTypeGetKind(ScriptingMethodGetReturnType(one)), 0x08);
    // The method handle can be rebuilt from the bare runtime record and compares equal to the one
    // found by name.
    EXPECT_EQ(ScriptingMethodFromRecord(one.method), one);

    ScriptingObjectPtr obj = ScriptingObjectNew(script);
    // ToString was found on the root class, so it is resolved against the object before the call.
    // The text that comes back is the full name of the object's own class.
    ScriptingMethodPtr resolved = ScriptingObjectGetVirtualMethod(obj, toString);
    ScriptingArguments none;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr text = ScriptingMethodInvoke(resolved, obj, none, &exception);
    EXPECT_EQ(Utf8(static_cast<ScriptingStringPtr>(text)), "Game.Script");
    ScriptingArguments args;
    args.AddInt(4);
    // This entry point takes the bare record and the raw argument pointers. The method is static,
    // so the object is null, and 4 gives 40.
    ScriptingObjectPtr forty = RuntimeApiInvoke(one.method, nullptr, args.GetArguments(), &exception);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(forty) + 16), 40);
}

TEST_F(RuntimeLayer, StringsConvertToUtf8Leniently)
{
    EXPECT_EQ(ScriptingStringToCpp(nullptr), "");
    ScriptingStringPtr null = nullptr;
    EXPECT_EQ(ScriptingStringToCppWrap(&null), "");
    // A high surrogate without its partner is not replaced: 0xD83D is encoded on its own as the
    // three bytes ED A0 BD.
    const char16_t loneHigh[] = {u'z', 0xD83D};
    EXPECT_EQ(ScriptingStringToCpp(mrt::StringNewUtf16(loneHigh, 2)), "z\xED\xA0\xBD");
    // A full pair is joined first: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes four
    // bytes in UTF-8.
    const char16_t pair[] = {0xD83D, 0xDE00};
    EXPECT_EQ(ScriptingStringToCpp(mrt::StringNewUtf16(pair, 2)), "\xF0\x9F\x98\x80");
    ScriptingStringPtr s = ScriptingStringNew("Zürich €");
    EXPECT_EQ(ScriptingStringToCppWrap(&s), "Zürich €");
    // The length counts UTF-16 units and not bytes: these 8 units take 11 bytes in UTF-8, two for
    // ü and three for €.
    EXPECT_EQ(RuntimeApiStringLength(s), 8);
    EXPECT_EQ(RuntimeApiStringChars(s)[1], u'ü');
    // In the other direction bad input is replaced: the stray byte FF becomes U+FFFD, which reads
    // back as EF BF BD. The length passed in is in bytes.
    EXPECT_EQ(ScriptingStringToCpp(ScriptingStringNewLen("abc\xFF", 4)), "abc\xEF\xBF\xBD");
}

TEST_F(RuntimeLayer, ArraysAndLists)
{
    EXPECT_EQ(GetScriptingArraySizeSafe(nullptr), 0);
    ScriptingArrayPtr strings = ScriptingArrayNew(mrt::GetClass<mrt::String>(), 8, 3);
    EXPECT_EQ(GetScriptingArraySizeSafe(strings), 3);
    EXPECT_EQ(ScriptingArrayGetLength(strings), 3u);
    ScriptingStringPtr s = ScriptingStringNew("x");
    ScriptingArraySetRef(strings, 1, s);
    EXPECT_EQ(ScriptingArrayGetRef(strings, 1), s);
    // Elements start 32 bytes into the array, so index 2 with 8-byte elements is at 32 + 2 * 8 =
    // 48.
    EXPECT_EQ(ScriptingArrayElementAddress(strings, 2, 8), reinterpret_cast<char*>(strings) + 48);
    EXPECT_EQ(ScriptingArrayFromObject(strings), strings);
    EXPECT_TRUE(ScriptingObjectIsNull(static_cast<const ScriptingObjectPtr&>(ScriptingNullObject())));
    // A negative length surfaces as a C++ exception that carries the managed one; ADD_FAILURE is
    // reached only if nothing is thrown.
    try
    {
        ScriptingArrayNew(mrt::GetClass<int32_t>(), 4, -1);
        ADD_FAILURE();
    }
    catch (const mrt::ManagedException& e)
    {
        EXPECT_EQ(Utf8(e.Get()->message), "Arithmetic operation resulted in an overflow.");
    }

    ScriptingClassPtr list = mrt::GetClass<mrt::corlib::List<float>>();
    EXPECT_TRUE(IsGenericListClass(list));
    ASSERT_NE(GetListBackingArrayField(list), nullptr);
    EXPECT_STREQ(ScriptingFieldGetName(GetListBackingArrayField(list)), "_items");
    // The name alone does not make a class the generic list: this one is also called List`1 but
    // lives in the Game namespace.
    ScriptingClassPtr gameList = ScriptingFindClass("", "Game", "List`1");
    ASSERT_NE(gameList, nullptr);
    EXPECT_FALSE(IsGenericListClass(gameList));
    EXPECT_EQ(GetListBackingArrayField(gameList), nullptr);
    EXPECT_EQ(GetListBackingArrayField(ScriptingFindClass("", "Game", "Script")), nullptr);
}

TEST_F(RuntimeLayer, DefaultConstructorsAndMessages)
{
    ScriptingClassPtr script = ScriptingFindClass("", "Game", "Script");
    auto* ok = static_cast<Script*>(RuntimeApiObjectNew(script));
    ScriptingInvokeDefaultConstructor(ok);
    EXPECT_EQ(ok->value, 5);
    auto* failing = static_cast<Script*>(ScriptingObjectNew(script));
    // Allocation does not run the constructor, so the field can be set beforehand. The -1 is what
    // sets this object apart from the first one and makes its constructor throw.
    failing->value = -1;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectRunDefaultCtor(failing, &exception);
    ASSERT_NE(exception, nullptr);
    // With a slot to put the exception in, nothing is logged; the call below has none and logs the
    // same failure instead.
    EXPECT_TRUE(g_Log.empty());
    ScriptingInvokeDefaultConstructor(failing); // logged, not passed on
    ASSERT_EQ(g_Log.size(), 1u);
    EXPECT_EQ(g_Log[0].message, "InvalidOperationException: constructor failed");
    EXPECT_EQ(g_Log[0].type, LogType_Exception);
    ScriptingInvokeDefaultConstructor(nullptr);

    // The message gives the field's type with its namespace but the declaring class without one.
    EXPECT_EQ(FormatUnsupportedEnumTypeMessage(ScriptingClassGetFieldFromName(script, "value")),
              "Unsupported enum type 'System.Int32' used for field 'value' in class 'Script'");
    EXPECT_GT(ScriptingGCGetHeapSize(), 0u);
}
