/*
 * Sends integer, float, text and list messages through SendMessageValueToScripting and checks the
 * managed objects that come back. The fixture adds three common classes to the running manager,
 * and the boxed numbers are compared against two of them. One test covers single values, the other
 * the depth at which nested lists are cut off.
 */
#include "ScriptingTestSupport.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingRuntime.h"
#include "shell/player/SendMessageQueue.h"

namespace
{
// The runtime with the boxed integer, boxed float and object classes the
// scripting manager resolves when it loads its assemblies.
class SendMessageValueTest : public stt::ScriptingTest
{
protected:
    void SetUp() override
    {
        // The base start-up goes first, because it creates the manager whose common classes are
        // filled in below.
        ScriptingTest::SetUp();
        CommonScriptingClasses& common = GetScriptingManager()->GetCommonClasses();
        common.int32 = mrt::GetClass<int32_t>();
        common.single = mrt::GetClass<float>();
        common.systemObject = mrt::GetClass<mrt::Object>();
    }
};

SendMessageValue Text(const char* text)
{
    SendMessageValue value;
    value.kind = SendMessageValue::kText;
    value.text = text;
    return value;
}

TEST_F(SendMessageValueTest, MessageValuesConvertToManagedValues)
{
    const CommonScriptingClasses& common = GetScriptingManager()->GetCommonClasses();

    SendMessageValue integer;
    integer.kind = SendMessageValue::kInteger;
    integer.integer = -7;
    ScriptingObjectPtr boxed = SendMessageValueToScripting(integer);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(boxed), common.int32);
    EXPECT_EQ(*static_cast<int32_t*>(mrt::Unbox(boxed)), -7);

    SendMessageValue real;
    real.kind = SendMessageValue::kFloat;
    real.floatValue = 2.5f;
    boxed = SendMessageValueToScripting(real);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(boxed), common.single);
    EXPECT_EQ(*static_cast<float*>(mrt::Unbox(boxed)), 2.5f);

    // An empty text is a string of length 0, never null.
    ScriptingStringPtr empty = static_cast<ScriptingStringPtr>(SendMessageValueToScripting(Text("")));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->length, 0);
    // The last letter is two bytes in UTF-8, C3 A9, and both must survive the way into a managed
    // string and back.
    EXPECT_EQ(stt::Utf8(static_cast<ScriptingStringPtr>(SendMessageValueToScripting(Text("caf\xC3\xA9")))),
              "caf\xC3\xA9");

    // A value whose kind was never set converts to null, not to an empty object.
    SendMessageValue none;
    EXPECT_EQ(SendMessageValueToScripting(none), nullptr);
}

TEST_F(SendMessageValueTest, MessageListsNestedElevenDeepEndInNull)
{
    // Level 1 is the outermost list; level 11 sits inside level 10.
    SendMessageValue value = Text("deepest");
    // Builds from the inside out: level 11 wraps the text, level 10 wraps that list, and so on up
    // to level 1.
    for (int level = 11; level >= 1; --level)
    {
        SendMessageValue list;
        list.kind = SendMessageValue::kList;
        list.list.push_back(value);
        // The second element comes after the branch that is cut off, and shows that conversion
        // carries on with the rest of the list.
        if (level == 1)
            list.list.push_back(Text("sibling"));
        value = list;
    }
    ScriptingArrayPtr array = static_cast<ScriptingArrayPtr>(SendMessageValueToScripting(value));
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(ScriptingArrayGetLength(array), 2u);
    EXPECT_EQ(stt::Utf8(static_cast<ScriptingStringPtr>(ScriptingArrayGetRef(array, 1))), "sibling");
    // Steps into levels 2 to 10, each a list of one element, so ten levels in all arrive as
    // arrays.
    for (int level = 2; level <= 10; ++level)
    {
        array = static_cast<ScriptingArrayPtr>(ScriptingArrayGetRef(array, 0));
        ASSERT_NE(array, nullptr) << "level " << level;
        ASSERT_EQ(ScriptingArrayGetLength(array), 1u);
    }
    // This element would be the level 11 list. It is null, so the text "deepest" is never reached.
    EXPECT_EQ(ScriptingArrayGetRef(array, 0), nullptr);
    // The depth count is back at zero: the same value converts the same again.
    EXPECT_NE(SendMessageValueToScripting(Text("again")), nullptr);
}
} // namespace
