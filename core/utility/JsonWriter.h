#pragma once
// Writes JSON text from calls in document order, the counterpart of the JSON
// reader: objects (members in the order they are written), lists, texts,
// 64-bit whole numbers, doubles, booleans and null. Texts are escaped (every
// control character, so no raw line feed) and bad UTF-8 in them is written as
// U+FFFD; doubles take the shortest form that reads back to the same value,
// with a decimal point whatever the process locale. A call out of place (a
// key outside an object, a value where a key is due, a close that does not
// match) is refused and leaves the text as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class JsonWriter
{
public:
    bool BeginObject();
    bool Key(const std::string& name);
    bool EndObject();
    bool BeginArray();
    bool EndArray();

    bool String(const std::string& value);
    bool Integer(int64_t value);
    // Infinities and not-a-number have no JSON form: they are written as null.
    bool Number(double value);
    bool Boolean(bool value);
    bool Null();

    // True once exactly one whole value has been written.
    bool Complete() const { return m_Open.empty() && m_Done; }
    const std::string& Text() const { return m_Text; }
    // Starts again with no text.
    void Clear();

private:
    // Before a value: false when none may come here; writes the separator.
    bool BeginValue();
    bool Raw(const std::string& text);

    std::string m_Text;
    struct Level
    {
        bool isObject;
        bool empty;
        bool keyWritten;
    };
    std::vector<Level> m_Open;
    bool m_Done = false;
};

// The JSON text of one string value, quoted and escaped as the writer does.
std::string JsonQuote(const std::string& value);
// The JSON text of a double as the writer writes it.
std::string JsonNumberText(double value);
