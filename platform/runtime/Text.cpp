// The core library's text encodings.
#include "platform/runtime/MrtEncoding.h"
#include <cstring>
#include <string>
#include <vector>

namespace mrt
{
namespace corlib
{
namespace
{
// Each instance carries one of these numbers in codePage, and GetBytes and GetString choose their
// conversion by that number, not by the object's class.
constexpr int32_t kCodePageUTF8 = 65001;
constexpr int32_t kCodePageASCII = 20127;
constexpr int32_t kCodePageLatin1 = 28591;

// The shared instances, made by the static constructor.
struct EncodingStatics
{
    // The members are registered below as static fields of Encoding, so this struct is the layout
    // of that class's static block and must change together with the registrations.
    Encoding* utf8;
    Encoding* ascii;
    Encoding* latin1;
};

// E decides just the managed type of the object. The caller must pass the code page that belongs
// to it, since nothing here checks that the two agree.
template<class E>
Encoding* NewEncoding(int32_t codePage)
{
    Encoding* encoding = static_cast<Encoding*>(ObjectNew(GetClass<E>()));
    if (encoding == nullptr)
        RaiseNullReference();
    encoding->codePage = codePage;
    return encoding;
}

void EncodingStaticConstructor()
{
    EncodingStatics* statics = static_cast<EncodingStatics*>(GetClass<Encoding>()->staticFields);
    statics->utf8 = NewEncoding<UTF8Encoding>(kCodePageUTF8);
    statics->ascii = NewEncoding<ASCIIEncoding>(kCodePageASCII);
    statics->latin1 = NewEncoding<Latin1Encoding>(kCodePageLatin1);
}

EncodingStatics* Statics() { return StaticFields<EncodingStatics>(GetClass<Encoding>()); }

// Copies data into a new managed array. An empty result skips memcpy, because the data pointer of
// an empty vector may be null and memcpy must not be given null even for zero bytes.
ArrayOf<uint8_t>* NewBytes(const void* data, size_t length)
{
    ArrayOf<uint8_t>* bytes = ArrayNewOf<uint8_t>(GetClass<uint8_t>(), int64_t(length));
    if (length != 0)
        std::memcpy(bytes->Items(), data, length);
    return bytes;
}

// Folds A to Z by hand, so the result doesn't depend on the C locale. A unit above 0x7F becomes
// the byte 0x80, which occurs in no alias, so a name holding one can't match by accident.
std::string LowerASCII(String* s)
{
    std::string text;
    for (int32_t i = 0; i < s->length; ++i)
    {
        const char16_t unit = s->chars[i];
        text.push_back(unit >= u'A' && unit <= u'Z' ? char(unit - u'A' + 'a') : unit < 0x80 ? char(unit) : '\x80');
    }
    return text;
}
} // namespace

ArrayOf<uint8_t>* Encoding::GetBytes(String* s)
{
    if (s == nullptr)
        RaiseFromName(GetCorlib(), "System", "ArgumentNullException", "Value cannot be null.\nParameter name: s");
    const size_t count = size_t(s->length);
    if (codePage == kCodePageUTF8)
    {
        // Utf16ToUtf8 doesn't check the room in its output. A lone unit needs at most 3 bytes and
        // a surrogate pair 4 for two units, so 4 per unit is enough; NewBytes then copies just the
        // bytes written.
        std::vector<char> bytes(4 * count);
        return NewBytes(bytes.data(), Utf16ToUtf8(s->chars, count, bytes.data()));
    }
    // Single-byte code pages give one byte per UTF-16 unit. U+00E9 becomes '?' in ASCII and 0xE9
    // in Latin-1, and a surrogate pair becomes two '?' in both.
    const char16_t highest = codePage == kCodePageASCII ? 0x7F : 0xFF;
    ArrayOf<uint8_t>* bytes = ArrayNewOf<uint8_t>(GetClass<uint8_t>(), int64_t(count));
    for (size_t i = 0; i < count; ++i)
        bytes->Items()[i] = s->chars[i] <= highest ? uint8_t(s->chars[i]) : uint8_t('?');
    return bytes;
}

String* Encoding::GetString(ArrayOf<uint8_t>* bytes)
{
    if (bytes == nullptr)
        RaiseFromName(GetCorlib(), "System", "ArgumentNullException", "Value cannot be null.\nParameter name: bytes");
    const size_t count = size_t(bytes->Length());
    // One unit per byte is enough for UTF-8 too: a 4-byte sequence gives 2 units, and a malformed
    // byte gives at most one replacement character. The length is then cut to what the decoder
    // wrote.
    std::u16string units(count, u'\0');
    size_t length = count;
    if (codePage == kCodePageUTF8)
        length = Utf8ToUtf16(reinterpret_cast<const char*>(bytes->Items()), count, units.data());
    else
        for (size_t i = 0; i < count; ++i)
        {
            // Latin-1 bytes equal the code points of the same number, so 0xE9 widens to U+00E9
            // unchanged. ASCII has nothing above 0x7F and yields '?' there.
            const uint8_t byte = bytes->Items()[i];
            units[i] = codePage == kCodePageASCII && byte > 0x7F ? u'?' : char16_t(byte);
        }
    return StringNewUtf16(units.data(), int32_t(length));
}

Encoding* Encoding::get_UTF8() { return Statics()->utf8; }

Encoding* Encoding::get_ASCII() { return Statics()->ascii; }

Encoding* Encoding::GetEncoding(String* name)
{
    if (name == nullptr)
        RaiseFromName(GetCorlib(), "System", "ArgumentNullException", "Value cannot be null.\nParameter name: name");
    // Names match without regard to ASCII case but otherwise exactly: "UTF-8" finds the UTF-8
    // instance, while " utf-8" with a leading space is refused.
    const std::string key = LowerASCII(name);
    static const char* const kUTF8[] = {"utf-8", "utf8", "unicode-1-1-utf-8", "unicode-2-0-utf-8"};
    static const char* const kASCII[] = {"us-ascii", "ascii", "us", "ansi_x3.4-1968", "iso646-us", "cp367"};
    static const char* const kLatin1[] = {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "l1", "cp819"};
    for (const char* alias : kUTF8)
        if (key == alias)
            return Statics()->utf8;
    for (const char* alias : kASCII)
        if (key == alias)
            return Statics()->ascii;
    for (const char* alias : kLatin1)
        if (key == alias)
            return Statics()->latin1;
    // The message quotes the lowered key, so "UTF-99" is reported as 'utf-99'.
    const std::string message = "'" + key + "' is not a supported encoding name.\nParameter name: name";
    RaiseFromName(GetCorlib(), "System", "ArgumentException", message.c_str());
}
} // namespace corlib

namespace
{
constexpr uint16_t kPublic = kMethodPublic | kMethodHideBySig;
constexpr uint16_t kPublicStatic = kPublic | kMethodStatic;
} // namespace

MRT_CLASS(corlib::Encoding, Object, kCorlibImage, "System.Text", "Encoding")
{
    c.Abstract();
    // The member pointers tie the managed field names to the struct that the static constructor
    // fills. Latin-1 gets a field but no getter among these registrations; GetEncoding hands it
    // out.
    c.StaticField("utf8Encoding", &corlib::EncodingStatics::utf8, kFieldPrivate);
    c.StaticField("asciiEncoding", &corlib::EncodingStatics::ascii, kFieldPrivate);
    c.StaticField("latin1Encoding", &corlib::EncodingStatics::latin1, kFieldPrivate);
    c.Field("codePage", &corlib::Encoding::codePage, kFieldPrivate);
    c.StaticConstructor<&corlib::EncodingStaticConstructor>();
    c.Method<&corlib::Encoding::GetBytes>("GetBytes", kPublic);
    c.Method<&corlib::Encoding::GetString>("GetString", kPublic);
    c.Method<&corlib::Encoding::get_CodePage>("get_CodePage", kPublic | kMethodSpecialName);
    c.Method<&corlib::Encoding::get_UTF8>("get_UTF8", kPublicStatic | kMethodSpecialName);
    c.Method<&corlib::Encoding::get_ASCII>("get_ASCII", kPublicStatic | kMethodSpecialName);
    c.Method<&corlib::Encoding::GetEncoding>("GetEncoding", kPublicStatic);
}
// The subclasses register no methods of their own, as the base class does the work from codePage.
MRT_CLASS(corlib::UTF8Encoding, corlib::Encoding, kCorlibImage, "System.Text", "UTF8Encoding") {}
MRT_CLASS(corlib::ASCIIEncoding, corlib::Encoding, kCorlibImage, "System.Text", "ASCIIEncoding") {}
MRT_CLASS(corlib::Latin1Encoding, corlib::Encoding, kCorlibImage, "System.Text", "Latin1Encoding") {}

void TextLinkAnchor() {}
} // namespace mrt
