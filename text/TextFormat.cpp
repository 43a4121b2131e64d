/*
 * Scans a text once for tags and turns them into a list of opening and closing changes, which a
 * format stack plays back to give the style, colour, size and material in force. ParseRichText
 * recognises tags and their values through the local helpers, and a quad adds its own closing
 * change. ValidateFormatChanges then judges the list as a whole, so ParseRichText leaves it either
 * properly nested or empty. That lets the changes be applied in order, with each pop meeting the
 * push it belongs to.
 */
#include "text/TextFormat.h"
#include "core/utility/StringUtility.h"
#include "text/TextMeshGenerator.h"
#include <cstdio>
#include <string>

// Each opening change pushes a full copy, quads included, so one pop restores everything the tag
// altered. From a first style of 0, bold then italic gives styles 1 and 3, and the next pop
// returns to 1.
void TextFormatStack::Apply(const FormatChange& change)
{
    if (change.flags & kFormatPop)
    {
        // A pop with nothing pushed is dropped, so Top() still has the first format to return.
        if (!m_Pushed.empty())
            m_Pushed.pop_back();
        return;
    }
    TextFormat format = Top();
    format.style |= change.flags & (kFormatBold | kFormatItalic);
    if (change.flags & kFormatColor)
        format.color = change.color;
    if (change.flags & kFormatSize)
        format.size = change.size;
    if (change.flags & kFormatMaterial)
        format.material = change.material;
    m_Pushed.push_back(format);
}

namespace
{
struct NamedColor
{
    const char* name;
    ColorRGBA32 color;
};

// Names must be lower case, since MatchLetters folds only the letters of the text.
const NamedColor kNamedColors[] = {
    {"red", ColorRGBA32(255, 0, 0, 255)},        {"cyan", ColorRGBA32(0, 255, 255, 255)},
    {"blue", ColorRGBA32(0, 0, 255, 255)},       {"darkblue", ColorRGBA32(0, 0, 160, 255)},
    {"lightblue", ColorRGBA32(173, 216, 230, 255)}, {"purple", ColorRGBA32(128, 0, 128, 255)},
    {"yellow", ColorRGBA32(255, 255, 0, 255)},   {"lime", ColorRGBA32(0, 255, 0, 255)},
    {"fuchsia", ColorRGBA32(255, 0, 255, 255)},  {"white", ColorRGBA32(255, 255, 255, 255)},
    {"silver", ColorRGBA32(192, 192, 192, 255)}, {"grey", ColorRGBA32(128, 128, 128, 255)},
    {"black", ColorRGBA32(0, 0, 0, 255)},        {"orange", ColorRGBA32(255, 165, 0, 255)},
    {"brown", ColorRGBA32(165, 42, 42, 255)},    {"maroon", ColorRGBA32(128, 0, 0, 255)},
    {"green", ColorRGBA32(0, 128, 0, 255)},      {"olive", ColorRGBA32(128, 128, 0, 255)},
    {"navy", ColorRGBA32(0, 0, 128, 255)},       {"teal", ColorRGBA32(0, 128, 128, 255)},
    {"aqua", ColorRGBA32(0, 255, 255, 255)},     {"magenta", ColorRGBA32(255, 0, 255, 255)},
};

const ColorRGBA32 kWhite(255, 255, 255, 255);

int HexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Negative, because 0 is a valid digit; ParseRichTextColor tests for it.
    return -1;
}

// The low 8 bits of a code unit with A-Z folded to a-z.
inline char FoldLow(char16_t c)
{
    char b = char(c & 0xFF);
    return (b >= 'A' && b <= 'Z') ? char(b + ('a' - 'A')) : b;
}

// Tag names in matching order; the last four are quad attributes only.
const char* const kTagNames[] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};
// kTagNames and kTagFlags are indexed by this order, and SetValue finds a quad's rectangle field
// by the distance from kTagX, so the last four tags must stay consecutive.
enum
{
    kTagB, kTagI, kTagColor, kTagSize, kTagMaterial, kTagQuad, kTagX, kTagY, kTagWidth, kTagHeight, kTagCount
};
const int kTagFlags[kTagCount] = {kFormatBold, kFormatItalic, kFormatColor, kFormatSize, kFormatMaterial, kFormatQuad,
                                  0, 0, 0, 0};

// Whether the letters of name stand at text[p].
bool MatchLetters(const char16_t* text, int length, int p, const char* name)
{
    // The bound is tested before the read, so a text that ends inside the name is no match. This
    // is a prefix test only; callers check what follows the name.
    for (; *name != '\0'; ++name, ++p)
        if (p >= length || FoldLow(text[p]) != *name)
            return false;
    return true;
}

// The narrow form of a value (code units above 0x7F become '?', which no
// number or colour contains).
std::string Narrow(const char16_t* text, int length)
{
    std::string out;
    out.reserve(size_t(length));
    for (int i = 0; i < length; ++i)
        out.push_back(text[i] < 0x80 ? char(text[i]) : '?');
    return out;
}

// A value's characters without a pair of matching quotes around it.
void StripQuotes(const char16_t* text, int& begin, int& end)
{
    // At least one character must stand between the quotes: a quoted 5 becomes 5, while a bare
    // pair of quotes stays as it is.
    if (end - begin > 2 && text[begin] == text[end - 1] && (text[begin] == '\'' || text[begin] == '"'))
    {
        ++begin;
        --end;
    }
}

// Stores the value text[begin, end) of attribute tag into the change.
void SetValue(FormatChange& change, int tag, const char16_t* text, int begin, int end)
{
    StripQuotes(text, begin, end);
    // Must follow StripQuotes, which moves begin and end.
    const std::string value = Narrow(text + begin, end - begin);
    switch (tag)
    {
        case kTagColor:
            change.color = ParseRichTextColor(text + begin, end - begin);
            change.flags |= kFormatColor;
            break;
        case kTagSize:
            change.size = int(StringToInt(value.c_str()));
            change.flags |= kFormatSize;
            break;
        case kTagMaterial:
            change.material = int(StringToInt(value.c_str()));
            change.flags |= kFormatMaterial;
            break;
        case kTagX:
        case kTagY:
        case kTagWidth:
        case kTagHeight:
        {
            float v = 0.0f;
            // A number followed by other characters is read up to them; a value that does not
            // start with a number gives 0.
            if (sscanf(value.c_str(), "%f", &v) != 1)
                v = 0.0f;
            // Listed in tag order: kTagWidth - kTagX is 2, which picks the width.
            float* fields[] = {&change.x, &change.y, &change.width, &change.height};
            *fields[tag - kTagX] = v;
            break;
        }
        default:
            break;
    }
}
} // namespace

ColorRGBA32 ParseRichTextColor(const char16_t* value, int length)
{
    if (length > 0 && value[0] == '#')
    {
        char16_t digits[8];
        int count = 0;
        // The length counts the '#'. Short forms double each digit: #f80 becomes ff8800, which is
        // 255, 136, 0 with alpha 255.
        if (length == 4 || length == 5)
        {
            for (int i = 1; i < length; ++i)
            {
                digits[count++] = value[i];
                digits[count++] = value[i];
            }
        }
        else if (length == 7 || length == 9)
        {
            for (int i = 1; i < length; ++i)
                digits[count++] = value[i];
        }
        else
            return kWhite;

        // With six digits the loop fills three bytes and alpha keeps its 255.
        uint8_t bytes[4] = {255, 255, 255, 255};
        for (int i = 0; i < count / 2; ++i)
        {
            const int high = HexValue(digits[2 * i]);
            const int low = HexValue(digits[2 * i + 1]);
            if (high < 0 || low < 0)
                return kWhite;
            bytes[i] = uint8_t(high * 16 + low);
        }
        return ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
    }

    for (const NamedColor& named : kNamedColors)
    {
        // Lengths must be equal because MatchLetters alone would accept red at the start of a
        // longer word.
        const int nameLength = int(std::char_traits<char>::length(named.name));
        if (nameLength == length && MatchLetters(value, length, 0, named.name))
            return named.color;
    }
    return kWhite;
}

void TextMeshGenerator::ParseRichText(const char16_t* text, int length, FormatChanges& changes)
{
    changes.clear();
    int p = 0;
    while (p < length)
    {
        if (text[p] != '<')
        {
            ++p;
            continue;
        }
        const int start = p;
        int q = p + 1;
        const bool closing = q < length && text[q] == '/';
        if (closing)
            ++q;

        int tag = -1;
        int afterName = 0;
        // A name counts only with the right character after it: for the word black, b matches but
        // is followed by l, so the search goes on with the later names. A closing tag accepts '>'
        // alone, and a space may follow only an opening quad.
        for (int t = 0; t < kTagCount && tag < 0; ++t)
        {
            if (!MatchLetters(text, length, q, kTagNames[t]))
                continue;
            const int next = q + int(std::char_traits<char>::length(kTagNames[t]));
            if (next >= length)
                continue;
            const char16_t c = text[next];
            if (c == '>' || (c == '=' && !closing) || (c == ' ' && t == kTagQuad && !closing))
            {
                tag = t;
                afterName = next;
            }
        }
        // An unknown tag stays plain text. Only its '<' is skipped, so a tag that begins inside it
        // is still found.
        if (tag < 0)
        {
            ++p;
            continue;
        }

        FormatChange change;
        change.position = start;
        // A closing tag keeps its own bit beside kFormatPop, so that validation can match it to
        // the opening one. An attribute name used as a tag, such as x, gets kFormatPop alone,
        // which makes ValidateFormatChanges reject the whole list.
        change.flags = closing ? (kFormatPop | kTagFlags[tag]) : (kTagFlags[tag] != 0 ? kTagFlags[tag] : kFormatPop);

        int end = afterName; // index of the closing '>' once found
        if (!closing && tag == kTagQuad)
        {
            // Attributes may come in any order; whatever is not a usable attribute is stepped over
            // one character at a time.
            while (end < length && text[end] != '>')
            {
                int attribute = -1;
                int valueStart = 0;
                for (int t = 0; t < kTagCount && attribute < 0; ++t)
                {
                    if (!MatchLetters(text, length, end, kTagNames[t]))
                        continue;
                    const int next = end + int(std::char_traits<char>::length(kTagNames[t]));
                    if (next < length && text[next] == '=')
                    {
                        attribute = t;
                        valueStart = next + 1;
                    }
                }
                if (attribute < 0 || attribute == kTagB || attribute == kTagI || attribute == kTagQuad)
                {
                    ++end;
                    continue;
                }
                int valueEnd = valueStart;
                while (valueEnd < length && text[valueEnd] != '>' && text[valueEnd] != ' ')
                    ++valueEnd;
                // The value ends at a space or '>', even within quotes, and the scan resumes
                // there. The attribute's flag joins kFormatQuad, so a quad with a size has flags
                // 32 + 8 = 40.
                SetValue(change, attribute, text, valueStart, valueEnd);
                end = valueEnd;
            }
        }
        else if (!closing && text[afterName] == '=')
        {
            // Outside a quad the value runs to the '>', spaces included. Bold and italic accept a
            // value but ignore it.
            int valueEnd = afterName + 1;
            while (valueEnd < length && text[valueEnd] != '>')
                ++valueEnd;
            if (tag == kTagColor || tag == kTagSize || tag == kTagMaterial)
                SetValue(change, tag, text, afterName + 1, valueEnd);
            end = valueEnd;
        }
        else if (!closing && (tag == kTagColor || tag == kTagSize || tag == kTagMaterial))
        {
            // "<color>", "<size>", "<material>": an empty value.
            SetValue(change, tag, text, afterName, afterName);
        }

        // A tag runs to its '>'; without one the '<' is plain text.
        if (end >= length || text[end] != '>')
        {
            ++p;
            continue;
        }
        // For a bold tag at index 0, start is 0 and end is 2, so the length is 3.
        change.length = end - start + 1;
        changes.push_back(change);
        if (!closing && tag == kTagQuad)
        {
            // A quad closes itself at the same position. A closing quad tag written in the text
            // therefore finds no open quad and fails validation.
            FormatChange close;
            close.position = start;
            close.length = 0;
            close.flags = kFormatQuad | kFormatPop;
            changes.push_back(close);
        }
        p = end + 1;
    }

    // All or nothing: one stray, crossed or unclosed tag empties the list, including the
    // well-formed tags before it.
    if (!ValidateFormatChanges(changes))
        changes.clear();
}

bool TextMeshGenerator::ValidateFormatChanges(const FormatChanges& changes)
{
    // The kind of an opening change is its tag bit; a quad's attribute bits
    // do not change its kind.
    std::vector<int> open;
    for (const FormatChange& change : changes)
    {
        if (change.flags & kFormatPop)
        {
            // Closing bold has flags 0x8001, which without the pop bit is 1, the kind its opening
            // tag pushed. Only the innermost open tag may close, so bold, italic, closing bold is
            // refused.
            const int kind = change.flags & ~kFormatPop;
            if (kind == 0 || open.empty() || open.back() != kind)
                return false;
            open.pop_back();
        }
        else
            open.push_back((change.flags & kFormatQuad) ? int(kFormatQuad) : change.flags);
    }
    // Tags still open at the end of the text fail too.
    return open.empty();
}
