#include "JsonFuzzEntry.h"
#include "core/utility/JsonReader.h"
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
        if (!condition)
            std::abort();
    }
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

    std::vector<bool> m_Open;
    bool m_KeyWaiting = false;
    int m_Values = 0;
};
} // namespace

int JsonFuzzOne(const uint8_t* data, size_t size)
{
    ShapeChecker checker;
    std::string error;
    const bool read = ReadJson(reinterpret_cast<const char*>(data), size, checker, &error);
    if (read && !checker.Balanced())
        std::abort();
    if (!read && error.empty())
        std::abort();
    return 0;
}
