// The scripts' JSON reader: objects as dictionaries of strings, numbers,
// Booleans, lists and nested objects; anything else refused with a warning.
#include "CoreApiTestSupport.h"
#include "scriptapi/json/SimpleJson.h"
#include "tests/scene/SceneTestSupport.h"

using QuarnEngine::JsonArray;
using QuarnEngine::JsonObject;
using QuarnEngine::SimpleJson;
using sat::Str;
using sat::Text;

namespace
{
using SimpleJsonTest = sat::CoreApiTest;

// The check on the return value tells a missing member from one whose JSON value is null, since
// the object handed back may be null in both cases.
mrt::Object* Member(JsonObject* object, const char* name)
{
    mrt::Object* value = nullptr;
    EXPECT_TRUE(object->TryGetValue(Str(name), value)) << name;
    return value;
}
// The class must match exactly because the cast reads the raw boxed bytes: a boxed integer read as
// a double would give a meaningless number, not a converted one.
template<class T>
T Unboxed(mrt::Object* value)
{
    EXPECT_NE(value, nullptr);
    EXPECT_EQ(value->klass, mrt::GetClass<T>());
    return *static_cast<T*>(mrt::Unbox(value));
}

TEST_F(SimpleJsonTest, AnObjectReadsAsADictionaryOfItsMembers)
{
    mrt::Object* result = nullptr;
    ASSERT_TRUE(SimpleJson::TryDeserializeObject(
        Str("{\"name\": \"sl\\u00f6pe\", \"count\": 3, \"ratio\": 0.25, \"on\": false, \"none\": null, "
            "\"list\": [1, \"two\", [3]], \"inner\": {\"deep\": {\"x\": -7}}, \"count\": 4}"),
        &result));
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->klass, mrt::GetClass<JsonObject>());
    auto* object = static_cast<JsonObject*>(result);
    // Eight members are written, but "count" appears twice and takes one entry, which leaves
    // seven.
    EXPECT_EQ(object->get_Count(), 7);
    EXPECT_EQ(Text(static_cast<mrt::String*>(Member(object, "name"))), "sl\xC3\xB6pe");
    // Whole numbers are boxed as 64-bit integers and 0.25 as a double, so scripts must unbox by
    // the form of the number.
    EXPECT_EQ(Unboxed<int64_t>(Member(object, "count")), 4) << "a repeated member keeps its last value";
    EXPECT_EQ(Unboxed<double>(Member(object, "ratio")), 0.25);
    EXPECT_FALSE(Unboxed<bool>(Member(object, "on")));
    EXPECT_EQ(Member(object, "none"), nullptr);
    auto* list = static_cast<JsonArray*>(Member(object, "list"));
    ASSERT_EQ(list->klass, mrt::GetClass<JsonArray>());
    ASSERT_EQ(list->size, 3);
    EXPECT_EQ(Unboxed<int64_t>(list->items->Items()[0]), 1);
    EXPECT_EQ(Text(static_cast<mrt::String*>(list->items->Items()[1])), "two");
    EXPECT_EQ(static_cast<JsonArray*>(list->items->Items()[2])->size, 1);
    auto* inner = static_cast<JsonObject*>(Member(object, "inner"));
    auto* deep = static_cast<JsonObject*>(Member(inner, "deep"));
    EXPECT_EQ(Unboxed<int64_t>(Member(deep, "x")), -7);
}

TEST_F(SimpleJsonTest, OtherValuesAndBadTextsAreRefusedWithAWarning)
{
    // The first four are valid JSON but not objects. The rest are a text cut off after the colon,
    // a member without a colon and 200 nested arrays that never close.
    for (const std::string& text : {std::string("[1, 2]"), std::string("\"text\""), std::string("12"),
                                    std::string("null"), std::string("{\"a\": "), std::string("{\"a\" 1}"),
                                    std::string(200, '[')})
    {
        // Cut to 16 characters to keep the trace of the long bracket text short.
        SCOPED_TRACE(text.substr(0, 16));
        scenetest::ClearLog();
        // Starts as a non-null object, so the null expected below proves that a refusal overwrites
        // the result.
        mrt::Object* result = Str("left over");
        EXPECT_FALSE(SimpleJson::TryDeserializeObject(Str(text.c_str()), &result));
        EXPECT_EQ(result, nullptr);
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        ASSERT_EQ(log.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the reason after it open.
        EXPECT_EQ(log[0].message.rfind("JSON text refused: ", 0), 0u) << log[0].message;
    }
    mrt::Object* result = nullptr;
    // A null text is refused with a plain false, not with an exception.
    EXPECT_FALSE(SimpleJson::TryDeserializeObject(nullptr, &result));
}
} // namespace
