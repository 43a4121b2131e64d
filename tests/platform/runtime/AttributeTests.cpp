// Attribute instances built with constructor arguments on classes, fields and
// methods.
#include "RuntimeTestSupport.h"

using namespace rtt;

namespace tags
{
// Checks that attribute arguments recorded at registration reach the matching constructor when
// attributes are queried. The registrations below attach Tag and SpecialTag to Tagged, to its
// field value and to its method Run; the tests ask the runtime for instances and read back what
// the constructors stored. A Tag constructor writes just the fields it has values for, so the
// contents show which overload ran. BadlyTagged carries an argument its constructor refuses, for
// the exception test. The tests index results by registration order, so an attribute added to
// Tagged shifts their expectations.
struct Tag : mrt::corlib::Attribute
{
    mrt::SystemType* first;
    mrt::SystemType* second;
    mrt::String* label;
    int32_t count;
    bool flag;
    float weight;
    Color color;

    void WithTypes(mrt::SystemType* a, mrt::SystemType* b)
    {
        first = a;
        second = b;
    }
    void WithValues(mrt::String* text, int32_t n, bool f, float w)
    {
        label = text;
        count = n;
        flag = f;
        weight = w;
    }
    // Negative counts raise before anything is stored: Run's 3 is accepted, BadlyTagged's -1 is
    // refused.
    void WithCount(int32_t n)
    {
        if (n < 0)
            mrt::RaiseFromName(mrt::GetCorlib(), "System", "ArgumentException", "negative count");
        count = n;
    }
    // Stores -1, a value WithCount refuses and the zeroed default would not give, so a test can
    // tell that this constructor ran.
    void Parameterless() { count = -1; }
};

// Deriving from Tag makes a query for Tag return these instances too, while a query for SpecialTag
// leaves plain tags out.
struct SpecialTag : Tag
{
    void WithColor(Color c) { color = c; }
};

struct Tagged : mrt::Object
{
    int32_t value;
    int32_t other;
    void Run() {}
};
// Carries no attribute of its own, so a tag found here would have to come from Tagged.
struct TaggedChild : Tagged {};
struct BadlyTagged : mrt::Object {};

MRT_CLASS(Tag, mrt::corlib::Attribute, "Tests.dll", "Tags", "TagAttribute")
{
    c.Field("first", &Tag::first);
    c.Field("second", &Tag::second);
    c.Field("label", &Tag::label);
    c.Field("count", &Tag::count);
    c.Field("flag", &Tag::flag);
    c.Field("weight", &Tag::weight);
    c.Field("color", &Tag::color);
    // The four constructors share one name, so the choice between them rests on the arguments: two
    // types, four mixed values, one int or none.
    c.Method<&Tag::WithTypes>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&Tag::WithValues>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&Tag::WithCount>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&Tag::Parameterless>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}
MRT_CLASS(SpecialTag, Tag, "Tests.dll", "Tags", "SpecialTagAttribute")
{
    c.Method<&SpecialTag::WithColor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}
MRT_CLASS(Tagged, mrt::Object, "Tests.dll", "Tags", "Tagged")
{
    // Order matters here: a query for Tag skips the Marker and yields this entry as 0, the text as
    // 1, the SpecialTag as 2 and the one without arguments as 3.
    c.AttributeWith<Tag>({mrt::AttrType<Point>(), mrt::AttrNullType()});
    c.Attribute<Marker>();
    c.AttributeWith<Tag>({mrt::AttrString("text"), mrt::AttrInt(7), mrt::AttrBool(true), mrt::AttrFloat(2.5f)});
    c.AttributeWith<SpecialTag>({mrt::AttrEnum(Color::Green)});
    c.Attribute<Tag>();
    c.Field("value", &Tagged::value);
    c.Field("other", &Tagged::other, mrt::kFieldPublic, {mrt::Attr<Marker>()});
    // The null string still has to match the String parameter of WithValues; label then stays null
    // while count becomes 1.
    c.FieldAttributeWith<Tag>("value", {mrt::AttrString(nullptr), mrt::AttrInt(1), mrt::AttrBool(false), mrt::AttrFloat(0)});
    c.Method<&Tagged::Run>("Run");
    c.MethodAttributeWith<Tag>("Run", {mrt::AttrInt(3)});
}
MRT_CLASS(TaggedChild, Tagged, "Tests.dll", "Tags", "TaggedChild") {}
MRT_CLASS(BadlyTagged, mrt::Object, "Tests.dll", "Tags", "BadlyTagged") { c.AttributeWith<Tag>({mrt::AttrInt(-1)}); }
} // namespace tags

namespace
{
using namespace tags;

class Attributes : public RuntimeTest
{
protected:
    // Copies the array into a vector in the same order. A null array gives an empty vector just as
    // an empty array does, so a caller that must tell them apart checks the array itself.
    static std::vector<Tag*> Tags(mrt::Array* array)
    {
        std::vector<Tag*> tags;
        if (array == nullptr)
            return tags;
        auto* items = static_cast<mrt::ArrayOf<Tag*>*>(array);
        for (uintptr_t i = 0; i < array->maxLength; ++i)
            tags.push_back(items->Items()[i]);
        return tags;
    }
};

TEST_F(Attributes, ClassAttributesAreBuiltWithTheirArgumentsInDeclarationOrder)
{
    mrt::Array* array = mrt::ClassGetAttributeInstances(mrt::GetClass<Tagged>(), mrt::GetClass<Tag>());
    ASSERT_NE(array, nullptr);
    // The element class is the one asked for, even though entry 2 is an instance of the derived
    // SpecialTag.
    EXPECT_EQ(array->klass->elementClass, mrt::GetClass<Tag>());
    const std::vector<Tag*> tags = Tags(array);
    ASSERT_EQ(tags.size(), 4u) << "derived attribute classes count, the marker does not";

    EXPECT_EQ(tags[0]->klass, mrt::GetClass<Tag>());
    // A pointer comparison is enough, because a class has one type object that is handed out again
    // on each request.
    EXPECT_EQ(tags[0]->first, mrt::ClassGetTypeObject(mrt::GetClass<Point>()));
    EXPECT_EQ(tags[0]->second, nullptr);
    EXPECT_EQ(Utf8(tags[1]->label), "text");
    EXPECT_EQ(tags[1]->count, 7);
    EXPECT_TRUE(tags[1]->flag);
    EXPECT_EQ(tags[1]->weight, 2.5f);
    EXPECT_EQ(tags[2]->klass, mrt::GetClass<SpecialTag>());
    EXPECT_EQ(tags[2]->color, Color::Green);
    EXPECT_EQ(tags[3]->count, -1) << "no arguments: the parameterless constructor";

    // Every query builds new instances.
    EXPECT_NE(Tags(mrt::ClassGetAttributeInstances(mrt::GetClass<Tagged>(), mrt::GetClass<Tag>()))[0], tags[0]);
    // The presence query sees attributes with arguments too.
    EXPECT_TRUE(mrt::ClassHasAttribute(mrt::GetClass<Tagged>(), mrt::GetClass<SpecialTag>()));
}

TEST_F(Attributes, QueriesReadOneMemberOnly)
{
    struct Case
    {
        const char* what;
        mrt::Array* array;
        size_t count;
    };
    mrt::Class* tagged = mrt::GetClass<Tagged>();
    // Rows 3 and 5 are read again by index after the loop, so new rows belong at the end.
    const Case cases[] = {
        {"the class's markers", mrt::ClassGetAttributeInstances(tagged, mrt::GetClass<Marker>()), 1},
        {"only special tags", mrt::ClassGetAttributeInstances(tagged, mrt::GetClass<SpecialTag>()), 1},
        {"not inherited", mrt::ClassGetAttributeInstances(mrt::GetClass<TaggedChild>(), mrt::GetClass<Tag>()), 0},
        {"field with a tag", mrt::FieldGetAttributeInstances(mrt::ClassGetFieldFromName(tagged, "value"), mrt::GetClass<Tag>()), 1},
        {"field with a marker", mrt::FieldGetAttributeInstances(mrt::ClassGetFieldFromName(tagged, "other"), mrt::GetClass<Tag>()), 0},
        {"method", mrt::MethodGetAttributeInstances(mrt::ClassFindMethod(tagged, "Run", 0, 0), mrt::GetClass<Tag>()), 1},
    };
    for (const Case& c : cases)
    {
        // No match is an array of length 0, not null; null is the answer to a null class or
        // attribute argument, as checked at the end.
        ASSERT_NE(c.array, nullptr) << c.what;
        EXPECT_EQ(c.array->maxLength, c.count) << c.what;
    }
    Tag* field = Tags(cases[3].array)[0];
    EXPECT_EQ(field->label, nullptr);
    // The class's own text tag has count 7, so 1 proves that the field's attribute was read.
    EXPECT_EQ(field->count, 1);
    EXPECT_FALSE(field->flag);
    EXPECT_EQ(Tags(cases[5].array)[0]->count, 3);
    EXPECT_TRUE(mrt::FieldHasAttribute(mrt::ClassGetFieldFromName(tagged, "value"), mrt::GetClass<Tag>()));

    EXPECT_EQ(mrt::ClassGetAttributeInstances(nullptr, mrt::GetClass<Tag>()), nullptr);
    EXPECT_EQ(mrt::ClassGetAttributeInstances(tagged, nullptr), nullptr);
}

TEST_F(Attributes, AConstructorsExceptionReachesTheCaller)
{
    try
    {
        // The constructor runs during the query, so its exception leaves the query call instead of
        // yielding a partly filled array.
        mrt::ClassGetAttributeInstances(mrt::GetClass<BadlyTagged>(), mrt::GetClass<Tag>());
        ADD_FAILURE() << "no exception";
    }
    catch (const mrt::ManagedException& e)
    {
        EXPECT_EQ(Utf8(mrt::ExceptionGetMessage(e.Get())), "negative count");
    }
}
} // namespace
