/*
 * Checks that equality and hashing of a ValueHolderAttribute are delegated to the value it holds.
 * Token supplies an Equals and a GetHashCode based on its id, Holding wraps a new Token in an
 * attribute, and the test compares attributes with equal, different and absent values. The fixture
 * adds nothing to ScriptApiTest.
 */
#include "ScriptApiTestSupport.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/core/ValueHolderAttribute.h"

using QuarnEngine::ValueHolderAttribute;

namespace valueholder
{
// A value class with its own equality and hash.
struct Token : mrt::Object
{
    int32_t id;
    bool Equals(mrt::Object* other)
    {
        return other != nullptr && other->klass == klass && static_cast<Token*>(other)->id == id;
    }
    int32_t GetHashCode() { return id * 7; }
};
MRT_CLASS(Token, mrt::Object, "Game.dll", "ValueHolder", "Token")
{
    c.Field("id", &Token::id);
    c.Method<&Token::Equals>("Equals", kManagedOverride);
    c.Method<&Token::GetHashCode>("GetHashCode", kManagedOverride);
}
} // namespace valueholder

namespace
{
ValueHolderAttribute* Holding(int32_t id)
{
    ValueHolderAttribute* attribute = ValueHolderAttribute::New(nullptr);
    auto* token = static_cast<valueholder::Token*>(mrt::ObjectNew(mrt::GetClass<valueholder::Token>()));
    token->id = id;
    attribute->m_Value = token;
    return attribute;
}

class ValueHolderAttributeTest : public ScriptApiTest
{
};

TEST_F(ValueHolderAttributeTest, EqualityAndHashFollowTheValuesOwnOverrides)
{
    ValueHolderAttribute* a = Holding(3);
    ValueHolderAttribute* b = Holding(3);
    ValueHolderAttribute* c = Holding(4);
    ValueHolderAttribute* none = ValueHolderAttribute::New(nullptr);
    ValueHolderAttribute* none2 = ValueHolderAttribute::New(nullptr);

    // Two calls of Holding give two distinct tokens, so the equality below has to come from
    // Token::Equals and not from comparing pointers.
    EXPECT_NE(a->get_value(), b->get_value());
    EXPECT_TRUE(a->Equals(b));
    EXPECT_EQ(a->GetHashCode(), 21);
    EXPECT_FALSE(a->Equals(c));
    EXPECT_TRUE(none->Equals(none2));
    EXPECT_FALSE(none->Equals(a));
    EXPECT_FALSE(a->Equals(none));
    EXPECT_FALSE(a->Equals(nullptr));
    // Never equal to an object of another class, even the value itself.
    EXPECT_FALSE(a->Equals(a->get_value()));
    // With no value to ask, the hash is the one the attribute has as a plain object.
    EXPECT_EQ(none->GetHashCode(), none->mrt::Object::GetHashCode());

    mrt::String* text = mrt::StringNew("speed");
    EXPECT_EQ(ValueHolderAttribute::New(text)->get_value(), text);
}
} // namespace
