// The class library's string-keyed dictionary and its text encodings.
#include "RuntimeTestSupport.h"
#include "platform/runtime/MrtDictionary.h"
#include "platform/runtime/MrtEncoding.h"
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using mrt::corlib::Encoding;
using mrt::corlib::StringDictionary;

MRT_DICTIONARY_INSTANCE(StringDictionary)

namespace
{
mrt::String* S(const std::string& text) { return mrt::StringNewLen(text.data(), text.size()); }

std::string RaisedName(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const mrt::ManagedException& e)
    {
        return e.Get()->klass->name;
    }
    return "";
}

std::string Bytes(mrt::ArrayOf<uint8_t>* bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes->Items()), size_t(bytes->Length()));
}

class TextAndDictionaryTest : public rtt::RuntimeTest
{
};

// Enough keys to grow the tables several times: every key is found with its
// latest value and the entries keep the order they were added in.
TEST_F(TextAndDictionaryTest, ADictionaryFindsEveryKeyAndKeepsItsOrder)
{
    auto* d = static_cast<StringDictionary*>(mrt::ObjectNew(mrt::GetClass<StringDictionary>()));
    d->Constructor();
    for (int i = 0; i < 100; ++i)
        d->Add(S("k" + std::to_string(i * 7 % 100)), S(std::to_string(i)));
    d->set_Item(S("k14"), S("new"));
    d->set_Item(S("extra"), S("e"));
    ASSERT_EQ(d->get_Count(), 101);
    for (int i = 0; i < 100; ++i)
    {
        mrt::String* value = nullptr;
        ASSERT_TRUE(d->TryGetValue(S("k" + std::to_string(i * 7 % 100)), value));
        EXPECT_EQ(rtt::Utf8(value), i * 7 % 100 == 14 ? "new" : std::to_string(i));
        EXPECT_EQ(rtt::Utf8(d->KeyAt(i)), "k" + std::to_string(i * 7 % 100));
    }
    EXPECT_EQ(rtt::Utf8(d->KeyAt(100)), "extra");
    mrt::String* value = S("left");
    EXPECT_FALSE(d->TryGetValue(S("K14"), value)) << "keys compare ordinally";
    EXPECT_EQ(value, nullptr);

    EXPECT_EQ(RaisedName([&] { d->Add(S("k3"), S("again")); }), "ArgumentException");
    EXPECT_EQ(RaisedName([&] { d->Add(nullptr, S("x")); }), "ArgumentNullException");
    EXPECT_EQ(RaisedName([&] { d->TryGetValue(nullptr, value); }), "ArgumentNullException");
    EXPECT_EQ(d->get_Count(), 101);
}

// Removing keys closes the gaps: the others are still found and keep their
// order; a cleared dictionary takes new keys again.
TEST_F(TextAndDictionaryTest, RemovingKeysKeepsTheOthersInOrder)
{
    auto* d = static_cast<StringDictionary*>(mrt::ObjectNew(mrt::GetClass<StringDictionary>()));
    d->Constructor();
    for (int i = 0; i < 20; ++i)
        d->Add(S("k" + std::to_string(i)), S(std::to_string(i)));
    EXPECT_TRUE(d->Remove(S("k0")));
    EXPECT_TRUE(d->Remove(S("k7")));
    EXPECT_FALSE(d->Remove(S("k7")));
    ASSERT_EQ(d->get_Count(), 18);
    std::vector<std::string> keys;
    for (int i = 0; i < d->get_Count(); ++i)
        keys.push_back(rtt::Utf8(d->KeyAt(i)));
    EXPECT_EQ(keys.front(), "k1");
    EXPECT_EQ(keys[6], "k8");
    for (int i = 1; i < 20; ++i)
        EXPECT_EQ(d->ContainsKey(S("k" + std::to_string(i))), i != 7) << i;
    d->Clear();
    EXPECT_EQ(d->get_Count(), 0);
    EXPECT_FALSE(d->ContainsKey(S("k3")));
    d->Add(S("k3"), S("again"));
    mrt::String* value = nullptr;
    ASSERT_TRUE(d->TryGetValue(S("k3"), value));
    EXPECT_EQ(rtt::Utf8(value), "again");
}

TEST_F(TextAndDictionaryTest, EncodingsTurnTextIntoTheirBytesAndBack)
{
    Encoding* utf8 = Encoding::get_UTF8();
    Encoding* ascii = Encoding::get_ASCII();
    Encoding* latin1 = Encoding::GetEncoding(S("ISO-8859-1"));
    const std::string text = "a\xc3\xa9\xe2\x82\xac"; // a, e acute, euro sign
    EXPECT_EQ(Bytes(utf8->GetBytes(S(text))), text);
    EXPECT_EQ(Bytes(latin1->GetBytes(S(text))), "a\xe9?");
    EXPECT_EQ(Bytes(ascii->GetBytes(S(text))), "a??");

    auto* raw = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), 3);
    std::memcpy(raw->Items(), "a\xe9\xff", 3);
    EXPECT_EQ(rtt::Utf8(latin1->GetString(raw)), "a\xc3\xa9\xc3\xbf");
    EXPECT_EQ(rtt::Utf8(ascii->GetString(raw)), "a??");
    EXPECT_EQ(rtt::Utf8(utf8->GetString(raw)), "a\xef\xbf\xbd\xef\xbf\xbd") << "bad sequences become U+FFFD";

    EXPECT_EQ(Encoding::GetEncoding(S("UTF8")), utf8);
    EXPECT_EQ(Encoding::GetEncoding(S("us-ASCII")), ascii);
    EXPECT_EQ(Encoding::GetEncoding(S("Latin1")), latin1);
    EXPECT_EQ(latin1->get_CodePage(), 28591);
    EXPECT_EQ(std::string(latin1->klass->name), "Latin1Encoding");
    EXPECT_EQ(RaisedName([&] { Encoding::GetEncoding(S("koi8-r")); }), "ArgumentException");
    EXPECT_EQ(RaisedName([&] { Encoding::GetEncoding(nullptr); }), "ArgumentNullException");
    EXPECT_EQ(RaisedName([&] { utf8->GetString(nullptr); }), "ArgumentNullException");
}
} // namespace
