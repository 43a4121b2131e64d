/*
 * Runs one input through the JSON reader and writer and aborts the process when a result
 * contradicts the rules they must keep. The input is first read into a ShapeChecker, which tests
 * the sequence of reports. Only an input that reads goes on to JsonRewrite, where a Copier passes
 * the reports straight to a JsonWriter. A refused input is a normal outcome, as long as it comes
 * with a reason.
 */
#include "JsonFuzzEntry.h"
#include "core/utility/JsonReader.h"
#include "core/utility/JsonWriter.h"
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Follows the reported structure and stops the program on a report that
// could not come from well-formed JSON.
class ShapeChecker final : public JsonVisitor
{
public:
    bool Null() override { return Value(); }
    bool Boolean(bool) override { return Value(); }
    bool Integer(int64_t) override { return Value(); }
    bool Number(double) override { return Value(); }
    bool String(const std::string&) override { return Value(); }
    bool BeginObject() override { return Open(true); }
    bool Key(const std::string&) override
    {
        // A name is valid only directly inside an object and not while an earlier name still lacks
        // its value.
        Require(!m_Open.empty() && m_Open.back() && !m_KeyWaiting);
        m_KeyWaiting = true;
        return true;
    }
    bool EndObject() override { return Close(true); }
    bool BeginArray() override { return Open(false); }
    bool EndArray() override { return Close(false); }

    bool Balanced() const { return m_Open.empty() && m_Values == 1; }

private:
    static void Require(bool condition)
    {
        // Unlike assert, this check stays in builds that define NDEBUG.
        if (!condition)
            std::abort();
    }
    // Counts a value at the top level, or uses up the waiting name inside an object; inside a list
    // there is nothing to track.
    bool Value()
    {
        if (m_Open.empty())
            ++m_Values;
        else if (m_Open.back())
        {
            Require(m_KeyWaiting);
            m_KeyWaiting = false;
        }
        return true;
    }
    bool Open(bool isObject)
    {
        // The container is itself a value of its parent, so this must come before the push. In
        // {"a":[1]} the list uses up the name a here; after the push, the list would be taken for
        // the parent.
        Value();
        m_Open.push_back(isObject);
        Require(int(m_Open.size()) <= kJsonMaxDepth);
        return true;
    }
    bool Close(bool isObject)
    {
        Require(!m_Open.empty() && m_Open.back() == isObject && !m_KeyWaiting);
        m_Open.pop_back();
        return true;
    }

    // One entry per open container, innermost last: true for an object, false for a list.
    std::vector<bool> m_Open;
    // One flag serves every depth, because opening a container clears it before going deeper.
    bool m_KeyWaiting = false;
    int m_Values = 0;
};

// Hands every value read to the writer; a refused call stops the read.
class Copier final : public JsonVisitor
{
public:
    bool Null() override { return writer.Null(); }
    bool Boolean(bool value) override { return writer.Boolean(value); }
    bool Integer(int64_t value) override { return writer.Integer(value); }
    bool Number(double value) override { return writer.Number(value); }
    bool String(const std::string& value) override { return writer.String(value); }
    bool BeginObject() override { return writer.BeginObject(); }
    bool Key(const std::string& name) override { return writer.Key(name); }
    bool EndObject() override { return writer.EndObject(); }
    bool BeginArray() override { return writer.BeginArray(); }
    bool EndArray() override { return writer.EndArray(); }

    JsonWriter writer;
};
} // namespace

bool JsonRewrite(const std::string& text, std::string* written, std::string* error)
{
    Copier copier;
    if (!ReadJson(text.data(), text.size(), copier, error))
        return false;
    // What the reader took whole, the writer must have taken whole.
    if (!copier.writer.Complete())
        std::abort();
    *written = copier.writer.Text();
    return true;
}

int JsonFuzzOne(const uint8_t* data, size_t size)
{
    ShapeChecker checker;
    std::string error;
    const bool read = ReadJson(reinterpret_cast<const char*>(data), size, checker, &error);
    if (read && !checker.Balanced())
        std::abort();
    if (!read && error.empty())
        std::abort();
    if (!read)
        return 0;
    // The round trip: the written text reads again and writes the same.
    std::string once, twice;
    if (!JsonRewrite(std::string(reinterpret_cast<const char*>(data), size), &once, &error))
        std::abort();
    // Compares the second writing with the first, not with the input, whose spacing and number
    // forms may differ: 1.5e300 is written as 1.5e+300.
    if (!JsonRewrite(once, &twice, &error) || twice != once)
        std::abort();
    return 0;
}
