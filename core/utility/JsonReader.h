#pragma once
// Reads JSON text and reports its values in document order to a visitor, so
// that callers build whatever representation they need without an
// intermediate tree. Malformed or truncated text and nesting deeper than the
// limit are refused with a message; the visitor may stop the read by
// answering false.
#include <cstddef>
#include <cstdint>
#include <string>

class JsonVisitor
{
public:
    virtual bool Null() = 0;
    virtual bool Boolean(bool value) = 0;
    // Whole numbers that fit a signed 64-bit value; other numbers as doubles.
    virtual bool Integer(int64_t value) = 0;
    virtual bool Number(double value) = 0;
    virtual bool String(const std::string& value) = 0;
    virtual bool BeginObject() = 0;
    virtual bool Key(const std::string& name) = 0;
    virtual bool EndObject() = 0;
    virtual bool BeginArray() = 0;
    virtual bool EndArray() = 0;

protected:
    ~JsonVisitor() = default;
};

// Objects and arrays nested deeper than this are refused.
inline constexpr int kJsonMaxDepth = 64;

// True when the whole text is one JSON value (surrounding blanks allowed)
// and the visitor took every part of it; else false with the reason.
bool ReadJson(const char* text, size_t length, JsonVisitor& visitor, std::string* error, int maxDepth = kJsonMaxDepth);
