/*
 * Turns Value trees into XML property lists and back. Writing recurses through the tree and
 * appends to one string. Reading is a recursive descent with a single cursor over the caller's
 * text, where failure travels up as false and the first error message is kept. Data and dates go
 * through the base64 and ISO 8601 helpers in both directions, so a change to one half has to be
 * matched in the other. The caller's output value is assigned after the whole document has been
 * accepted.
 */
#include "platform/ios/PropertyList.h"
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace ios
{
namespace
{
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Works on groups of three bytes, each giving four characters of six bits; the one or two bytes
// left over are padded with '=' to a full group. "Man" becomes "TWFu", "M" becomes "TQ==", and
// empty input gives empty output.
std::string EncodeBase64(const std::string& bytes)
{
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3)
    {
        // The uint8_t casts matter where char is signed: a byte from 0x80 up would otherwise be
        // sign-extended and overwrite the bits of its neighbours.
        uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += kBase64[(n >> 18) & 63]; out += kBase64[(n >> 12) & 63];
        out += kBase64[(n >> 6) & 63]; out += kBase64[n & 63];
    }
    if (i + 1 == bytes.size())
    {
        uint32_t n = uint8_t(bytes[i]) << 16;
        out += kBase64[(n >> 18) & 63]; out += kBase64[(n >> 12) & 63]; out += "==";
    }
    else if (i + 2 == bytes.size())
    {
        uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += kBase64[(n >> 18) & 63]; out += kBase64[(n >> 12) & 63]; out += kBase64[(n >> 6) & 63]; out += '=';
    }
    return out;
}

// Shifts six bits in per character and takes a byte out whenever eight are waiting. For "TWFu" the
// waiting count runs 6, 12 to 4, 10 to 2, 8 to 0, giving three bytes. Output is appended to *out,
// which may hold a partial result when false is returned.
bool DecodeBase64(const std::string& text, std::string* out)
{
    uint32_t acc = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text)
    {
        // Whitespace carries no bits, so data wrapped and indented over several lines decodes the
        // same.
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        if (c == '=') { padding = true; continue; }
        // Once a '=' was seen, nothing but whitespace and further '=' may follow.
        if (padding)
            return false;
        const char* p = std::strchr(kBase64, c);
        // strchr also finds the terminating zero of the table, so a zero byte in the text needs
        // its own test or it would count as index 64.
        if (p == nullptr || c == 0)
            return false;
        // Bits already taken out stay in the upper part of acc and are shifted off its top in
        // time; the 0xFF mask below keeps them out of the result.
        acc = (acc << 6) | uint32_t(p - kBase64);
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            out->push_back(char((acc >> bits) & 0xFF));
        }
    }
    return true;
}

// Quotes stay as they are because the result is placed in element text, never in an attribute.
// Each source character is looked at once, so the '&' of a reference just written is not escaped
// again.
void AppendEscaped(std::string& out, const std::string& text)
{
    for (char c : text)
    {
        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
}

// Appends one value as a complete element, indented by depth tabs, and calls itself with depth + 1
// for the children of arrays and dictionaries. Text inside leaf elements gets no added whitespace,
// because the reader would take it as part of a string.
void WriteValue(std::string& out, const Value& v, int depth)
{
    std::string indent(depth, '\t');
    char buf[64];
    switch (v.GetType())
    {
        case Value::Type::Null: return;
        case Value::Type::Boolean: out += indent + (v.BoolValue() ? "<true/>\n" : "<false/>\n"); return;
        case Value::Type::Integer:
            std::snprintf(buf, sizeof(buf), "%" PRId64, v.Int64Value());
            out += indent + "<integer>" + buf + "</integer>\n";
            return;
        case Value::Type::Real:
            // Seventeen significant digits are enough for any finite double to read back as the
            // same value; 0.1 is written as 0.10000000000000001.
            std::snprintf(buf, sizeof(buf), "%.17g", v.DoubleValue());
            out += indent + "<real>" + buf + "</real>\n";
            return;
        case Value::Type::String:
            out += indent + "<string>";
            AppendEscaped(out, v.StringValue());
            out += "</string>\n";
            return;
        case Value::Type::Data: out += indent + "<data>" + EncodeBase64(v.DataValue()) + "</data>\n"; return;
        case Value::Type::Date: out += indent + "<date>" + FormatISO8601(v.DateValue()) + "</date>\n"; return;
        case Value::Type::Array:
            out += indent + "<array>\n";
            for (const Value& item : v.Items())
                WriteValue(out, item, depth + 1);
            out += indent + "</array>\n";
            return;
        case Value::Type::Dictionary:
            out += indent + "<dict>\n";
            for (const auto& [key, item] : v.Entries())
            {
                // A null writes no element, so its key must be left out too: a key without a value
                // would make ReadElementValue fail on the whole dictionary.
                if (item.IsNull())
                    continue;
                out += indent + "\t<key>";
                AppendEscaped(out, key);
                out += "</key>\n";
                WriteValue(out, item, depth + 1);
            }
            out += indent + "</dict>\n";
            return;
    }
}

// A small XML reader for the property-list subset: elements, text, entity
// and character references, comments, the declaration and the doctype.
class Reader
{
public:
    // Keeps a reference, not a copy, so the text must outlive the reader.
    explicit Reader(const std::string& text) : m_Text(text) {}

    // Accepts one plist element holding at most one value. Both an empty plist tag and a plist
    // with nothing inside succeed and give a default-constructed Value. *out is written at the
    // very end, after the check for trailing text.
    bool ReadDocument(Value* out)
    {
        // Has to run before SkipMisc, which would pass over a garbled declaration as if it were
        // any processing instruction.
        if (!ReadDeclaration())
            return false;
        SkipMisc();
        std::string name;
        bool empty = false;
        if (!ReadStartTag(&name, &empty))
            return Fail("no root element");
        if (name != "plist")
            return Fail("root element is not plist");
        Value root;
        if (!empty)
        {
            SkipMisc();
            if (!LookingAtEndTag())
            {
                if (!ReadElementValue(&root, 0))
                    return false;
                SkipMisc();
            }
            if (!ReadEndTag("plist"))
                return false;
        }
        SkipMisc();
        if (m_Pos != m_Text.size())
            return Fail("text after the plist element");
        *out = std::move(root);
        return true;
    }

    const std::string& Error() const { return m_Error; }

private:
    // Bounds the recursion of ReadElementValue, and so the stack a deeply nested document can use.
    // The root value has depth 0, and depth 256 is still accepted.
    static constexpr int kMaxDepth = 256;

    // A document that opens with a processing instruction opens with the XML
    // declaration: version 1.0, and when named the encoding UTF-8 (the one
    // this reader reads), the standalone flag yes or no, nothing else. Any
    // other opening (a target or attribute garbled) is a damaged header,
    // not an instruction to pass over.
    bool ReadDeclaration()
    {
        if (!StartsWith("<?"))
            return true;
        const size_t end = m_Text.find("?>", m_Pos);
        if (end == std::string::npos)
            return Fail("the XML declaration is not closed");
        const std::string body = m_Text.substr(m_Pos + 2, end - m_Pos - 2);
        // The size test comes before body[3] is looked at; the blank after "xml" rules out longer
        // targets such as "xml-stylesheet".
        if (body.compare(0, 3, "xml") != 0 || body.size() < 4 || (body[3] != ' ' && body[3] != '\t'))
            return Fail("the XML declaration is damaged");
        static const struct
        {
            const char* name;
            const char* values[2];
        } kAttributes[] = {{"version", {"1.0", nullptr}}, {"encoding", {"UTF-8", "utf-8"}}, {"standalone", {"yes", "no"}}};
        size_t p = 3;
        size_t next = 0; // attributes come in this order, version first
        auto space = [&]() {
            while (p < body.size() && (body[p] == ' ' || body[p] == '\t' || body[p] == '\n' || body[p] == '\r'))
                ++p;
        };
        for (space(); p < body.size(); space())
        {
            const size_t eq = body.find('=', p);
            if (eq == std::string::npos || eq + 1 >= body.size() || (body[eq + 1] != '"' && body[eq + 1] != '\''))
                return Fail("the XML declaration is damaged");
            const std::string name = body.substr(p, eq - p);
            // The value ends at the same kind of quote that opened it, so the other kind may stand
            // inside.
            const size_t close = body.find(body[eq + 1], eq + 2);
            if (close == std::string::npos)
                return Fail("the XML declaration is damaged");
            const std::string value = body.substr(eq + 2, close - eq - 2);
            bool known = false;
            // next never goes back, which enforces the order and refuses repeats. After version it
            // is 1; standalone then steps over encoding and leaves 3, so an encoding after that
            // finds nothing to match. While next is 0 a name other than version stops the search
            // at once, which makes version mandatory.
            for (; next < std::size(kAttributes) && !known; ++next)
                if (name == kAttributes[next].name)
                    known = (kAttributes[next].values[0] != nullptr && value == kAttributes[next].values[0]) ||
                            (kAttributes[next].values[1] != nullptr && value == kAttributes[next].values[1]);
                else if (next == 0)
                    break;
            if (!known)
                return Fail("the XML declaration is damaged");
            p = close + 1;
        }
        // Reached with 0 when the declaration holds no attributes at all.
        if (next == 0)
            return Fail("the XML declaration is damaged");
        // The cursor moves just here, so the errors above report the offset where the declaration
        // starts.
        m_Pos = end + 2;
        return true;
    }

    // Keeps the first reason, which is the most specific one: callers further up may call this
    // again with a general message as the failure unwinds. The return value is always false, so
    // that a caller can fail in one statement.
    bool Fail(const char* reason)
    {
        if (m_Error.empty())
            m_Error = std::string(reason) + " at offset " + std::to_string(m_Pos);
        return false;
    }

    // Needs m_Pos to be at most the text's size, since compare throws beyond that. At the very end
    // it compares an empty range and gives false, so callers need no check of their own.
    bool StartsWith(const char* s) const { return m_Text.compare(m_Pos, std::strlen(s), s) == 0; }

    void SkipSpace()
    {
        while (m_Pos < m_Text.size() && (m_Text[m_Pos] == ' ' || m_Text[m_Pos] == '\t' || m_Text[m_Pos] == '\n' || m_Text[m_Pos] == '\r'))
            ++m_Pos;
    }

    // Whitespace, comments, processing instructions and the doctype.
    void SkipMisc()
    {
        for (;;)
        {
            SkipSpace();
            size_t end = std::string::npos;
            // The search starts after the four opening characters, so the dashes of the opening
            // cannot also serve as the closing ones.
            if (StartsWith("<!--"))
                end = m_Text.find("-->", m_Pos + 4), end = end == std::string::npos ? end : end + 3;
            else if (StartsWith("<?"))
                end = m_Text.find("?>", m_Pos + 2), end = end == std::string::npos ? end : end + 2;
            else if (StartsWith("<!DOCTYPE"))
                end = m_Text.find('>', m_Pos), end = end == std::string::npos ? end : end + 1;
            else
                return;
            // An unclosed construct swallows the rest of the text. The loop then ends, and a
            // caller still waiting for a tag fails there.
            m_Pos = end == std::string::npos ? m_Text.size() : end;
        }
    }

    bool LookingAtEndTag() const { return StartsWith("</"); }

    // Stops at whitespace, '/' or '>' and leaves that character for the caller. An empty name is a
    // failure, but the message is left to the caller.
    bool ReadName(std::string* name)
    {
        size_t start = m_Pos;
        while (m_Pos < m_Text.size())
        {
            char c = m_Text[m_Pos];
            if (c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r')
                break;
            ++m_Pos;
        }
        *name = m_Text.substr(start, m_Pos - start);
        return !name->empty();
    }

    bool ReadStartTag(std::string* name, bool* empty)
    {
        // Returns without a message of its own, since what was expected here depends on the
        // caller, which adds its own reason.
        if (m_Pos >= m_Text.size() || m_Text[m_Pos] != '<' || LookingAtEndTag())
            return false;
        ++m_Pos;
        if (!ReadName(name))
            return Fail("bad element name");
        // Attributes are skipped (only plist's version has any).
        char quote = 0;
        while (m_Pos < m_Text.size())
        {
            char c = m_Text[m_Pos];
            // Inside quotes '>' and "/>" are plain characters, so an attribute value holding them
            // does not end the tag.
            if (quote) { if (c == quote) quote = 0; ++m_Pos; continue; }
            if (c == '"' || c == '\'') { quote = c; ++m_Pos; continue; }
            if (c == '>') { ++m_Pos; *empty = false; return true; }
            if (c == '/' && m_Pos + 1 < m_Text.size() && m_Text[m_Pos + 1] == '>') { m_Pos += 2; *empty = true; return true; }
            ++m_Pos;
        }
        return Fail("unterminated tag");
    }

    // Consumes the end tag and requires its name to match the element being closed. Whitespace may
    // stand between the name and '>', as in "</dict >".
    bool ReadEndTag(const std::string& name)
    {
        if (!LookingAtEndTag())
            return Fail("expected an end tag");
        m_Pos += 2;
        std::string got;
        if (!ReadName(&got) || got != name)
            return Fail("mismatched end tag");
        SkipSpace();
        if (m_Pos >= m_Text.size() || m_Text[m_Pos] != '>')
            return Fail("bad end tag");
        ++m_Pos;
        return true;
    }

    // Writes one to four bytes depending on the size of the code point: the lead byte tells the
    // length, and each further byte carries six bits. 0x20AC falls in the three-byte range and
    // becomes E2 82 AC. The caller keeps cp at or below 0x10FFFF.
    static void AppendUTF8(std::string& out, uint32_t cp)
    {
        if (cp < 0x80) out += char(cp);
        else if (cp < 0x800) { out += char(0xC0 | (cp >> 6)); out += char(0x80 | (cp & 0x3F)); }
        else if (cp < 0x10000) { out += char(0xE0 | (cp >> 12)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F)); }
        else { out += char(0xF0 | (cp >> 18)); out += char(0x80 | ((cp >> 12) & 0x3F)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F)); }
    }

    // Character data up to the next tag, with references resolved. CDATA
    // sections are taken literally.
    bool ReadText(std::string* out)
    {
        // Reaching the end of the text is no error at this level; the ReadEndTag that follows
        // reports the missing tag.
        while (m_Pos < m_Text.size())
        {
            if (StartsWith("<![CDATA["))
            {
                size_t end = m_Text.find("]]>", m_Pos + 9);
                if (end == std::string::npos)
                    return Fail("unterminated CDATA");
                out->append(m_Text, m_Pos + 9, end - m_Pos - 9);
                m_Pos = end + 3;
                continue;
            }
            // A comment inside text is dropped and the text around it joined: "ab<!--x-->cd" reads
            // as "abcd".
            if (StartsWith("<!--"))
            {
                size_t end = m_Text.find("-->", m_Pos + 4);
                if (end == std::string::npos)
                    return Fail("unterminated comment");
                m_Pos = end + 3;
                continue;
            }
            char c = m_Text[m_Pos];
            if (c == '<')
                return true;
            if (c != '&') { out->push_back(c); ++m_Pos; continue; }
            // The limit stops a bare '&' from pairing with a semicolon far behind it. The longest
            // plain reference, "&#x10FFFF;", has its semicolon 9 characters on, which leaves room
            // for a few leading zeros.
            size_t semi = m_Text.find(';', m_Pos);
            if (semi == std::string::npos || semi - m_Pos > 12)
                return Fail("bad reference");
            std::string ref = m_Text.substr(m_Pos + 1, semi - m_Pos - 1);
            m_Pos = semi + 1;
            if (ref == "amp") out->push_back('&');
            else if (ref == "lt") out->push_back('<');
            else if (ref == "gt") out->push_back('>');
            else if (ref == "quot") out->push_back('"');
            else if (ref == "apos") out->push_back('\'');
            else if (ref.size() > 1 && ref[0] == '#')
            {
                char* end = nullptr;
                unsigned long cp = ref[1] == 'x' ? std::strtoul(ref.c_str() + 2, &end, 16) : std::strtoul(ref.c_str() + 1, &end, 10);
                // A reference without digits, such as "&#x;", converts to 0 and is refused by the
                // cp == 0 test; stray characters after the digits are caught by *end.
                if (end == nullptr || *end != 0 || cp == 0 || cp > 0x10FFFF)
                    return Fail("bad character reference");
                AppendUTF8(*out, uint32_t(cp));
            }
            else
                return Fail("unknown entity");
        }
        return true;
    }

    // Reads text and end tag of an element that holds no child elements. A child tag stops
    // ReadText and then fails as an end tag. The self-closing form succeeds and leaves *text as it
    // was, empty for both callers.
    bool ReadLeafText(const std::string& name, bool empty, std::string* text)
    {
        if (empty)
            return true;
        if (!ReadText(text))
            return false;
        return ReadEndTag(name);
    }

    // Reads one element with everything below it and leaves the cursor behind its end tag.
    // Containers call back here for each child with depth + 1. *out is assigned when the element
    // is complete, so a failure never leaves a half-filled container in it.
    bool ReadElementValue(Value* out, int depth)
    {
        if (depth > kMaxDepth)
            return Fail("nesting too deep");
        std::string name;
        bool empty = false;
        // This message takes effect when no start tag stands here; after a bad name or an
        // unterminated tag the more exact reason is already kept.
        if (!ReadStartTag(&name, &empty))
            return Fail("expected an element");
        if (name == "dict")
        {
            Value dict = Value::MakeDictionary();
            if (!empty)
            {
                for (;;)
                {
                    SkipMisc();
                    if (LookingAtEndTag())
                        break;
                    std::string keyName, key;
                    bool keyEmpty = false;
                    // Keys and values must alternate strictly. A failure here is about the
                    // dictionary itself, so no key of this level is added to the message.
                    if (!ReadStartTag(&keyName, &keyEmpty) || keyName != "key")
                        return Fail("expected key");
                    if (!ReadLeafText("key", keyEmpty, &key))
                        return false;
                    SkipMisc();
                    Value item;
                    // For a dictionary that ends right after the key "a", the message reads
                    // "expected an element at offset N (the value of the key 'a')".
                    if (!ReadElementValue(&item, depth + 1))
                    {
                        // The innermost key names the entry whose value is damaged.
                        if (!m_KeyNamed)
                            m_Error += " (the value of the key '" + key + "')";
                        // Stays set while the failure unwinds, so the dictionaries further out add
                        // nothing and the message names a single key.
                        m_KeyNamed = true;
                        return false;
                    }
                    dict.Set(key, std::move(item));
                }
                if (!ReadEndTag("dict"))
                    return false;
            }
            *out = std::move(dict);
            return true;
        }
        if (name == "array")
        {
            Value array = Value::MakeArray();
            if (!empty)
            {
                for (;;)
                {
                    SkipMisc();
                    if (LookingAtEndTag())
                        break;
                    Value item;
                    if (!ReadElementValue(&item, depth + 1))
                        return false;
                    array.Append(std::move(item));
                }
                if (!ReadEndTag("array"))
                    return false;
            }
            *out = std::move(array);
            return true;
        }
        if (name == "true" || name == "false")
        {
            // The long form has to close at once: even whitespace between the two tags is refused.
            if (!empty && !ReadEndTag(name))
                return false;
            *out = Value::Boolean(name == "true");
            return true;
        }
        std::string text;
        // Runs before the name is checked, so an unknown element with a child inside is reported
        // as a bad end tag and not as an unknown element.
        if (!ReadLeafText(name, empty, &text))
            return false;
        if (name == "string")
            *out = Value::String(std::move(text));
        else if (name == "integer")
        {
            char* end = nullptr;
            // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE
            // would fail a good number.
            errno = 0;
            long long n = std::strtoll(text.c_str(), &end, 10);
            // An empty text needs its own test because strtoll stops at its end and looks
            // finished. "12 " and "0x10" fail on *end, the second because base 10 stops at the
            // 'x'.
            if (text.empty() || *end != 0 || errno == ERANGE)
                return Fail("bad integer");
            *out = Value::Integer(n);
        }
        else if (name == "real")
        {
            char* end = nullptr;
            double d = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != 0)
                return Fail("bad real");
            *out = Value::Real(d);
        }
        else if (name == "data")
        {
            std::string bytes;
            if (!DecodeBase64(text, &bytes))
                return Fail("bad data");
            *out = Value::Data(std::move(bytes));
        }
        else if (name == "date")
        {
            double seconds = 0;
            if (!ParseISO8601(text, &seconds))
                return Fail("bad date");
            *out = Value::Date(seconds);
        }
        else
            return Fail("unknown element");
        return true;
    }

    const std::string& m_Text;
    size_t m_Pos = 0;
    std::string m_Error;
    bool m_KeyNamed = false;
};
}

// The value is written at depth 0, so its element stands unindented inside plist. The header has
// to keep to what ReadDeclaration accepts: version first, then the encoding.
std::string WritePropertyList(const Value& root)
{
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<plist version=\"1.0\">\n";
    WriteValue(out, root, 0);
    out += "</plist>\n";
    return out;
}

// On failure *out keeps its former value, since parsing fills a local one first. error may be null
// when the caller does not want the message; on success it is not written.
bool ReadPropertyList(const std::string& text, Value* out, std::string* error)
{
    Reader reader(text);
    Value value;
    if (!reader.ReadDocument(&value))
    {
        if (error) *error = reader.Error();
        return false;
    }
    *out = std::move(value);
    return true;
}

std::string FormatISO8601(double secondsSinceReferenceDate)
{
    // Rounds down, not towards zero, which matters before 1970: a sum of -0.5 becomes -1 and
    // prints 23:59:59 of the day before, where a plain cast would give midnight. Fractions of a
    // second are lost in the text.
    time_t t = static_cast<time_t>(std::floor(secondsSinceReferenceDate + kReferenceDateSince1970));
    struct tm tm;
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof(buf), "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

bool ParseISO8601(const std::string& text, double* secondsSinceReferenceDate)
{
    struct tm tm = {};
    int consumed = 0;
    // %n does not count towards the six fields and is reached only when the 'Z' matched. Without
    // the 'Z' consumed stays 0, and with trailing text it is less than the size, so both are
    // refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                    &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &consumed) != 6 || consumed != int(text.size()))
        return false;
    // Checked while the month still counts from 1, as written. Second 60 is let through for leap
    // seconds, and timegm carries it into the next minute.
    if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 60)
        return false;
    // struct tm counts years from 1900 and months from 0, so 2001-01 is stored as 101 and 0.
    // timegm then reads the fields as UTC, matching gmtime_r in FormatISO8601; mktime would apply
    // the local time zone.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    *secondsSinceReferenceDate = double(timegm(&tm)) - kReferenceDateSince1970;
    return true;
}
}
