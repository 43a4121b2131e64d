#include "core/utility/JsonWriter.h"
// As in the reader: no C++ exception leaves the library. The writer only
// uses the serializer's forms that cannot fail (text with bad UTF-8 is
// replaced, not refused), and checks the document's shape itself.
#define JSON_NOEXCEPTION
#include <nlohmann/json.hpp>
#include <cmath>

std::string JsonQuote(const std::string& value)
{
    return nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string JsonNumberText(double value)
{
    if (!std::isfinite(value))
        return "null";
    // The serializer writes the shortest digits that read back to the same
    // double, with its own formatting (no locale), and keeps a fraction or
    // exponent so that the text reads back as a double, not a whole number.
    return nlohmann::json(value).dump();
}

void JsonWriter::Clear()
{
    m_Text.clear();
    m_Open.clear();
    m_Done = false;
}

bool JsonWriter::BeginValue()
{
    if (m_Open.empty())
        return !m_Done;
    Level& level = m_Open.back();
    if (level.isObject)
    {
        if (!level.keyWritten)
            return false;
        level.keyWritten = false;
        return true;
    }
    if (!level.empty)
        m_Text += ',';
    level.empty = false;
    return true;
}

bool JsonWriter::Raw(const std::string& text)
{
    if (!BeginValue())
        return false;
    m_Text += text;
    if (m_Open.empty())
        m_Done = true;
    return true;
}

bool JsonWriter::BeginObject()
{
    if (!BeginValue())
        return false;
    m_Text += '{';
    m_Open.push_back({true, true, false});
    return true;
}

bool JsonWriter::Key(const std::string& name)
{
    if (m_Open.empty() || !m_Open.back().isObject || m_Open.back().keyWritten)
        return false;
    Level& level = m_Open.back();
    if (!level.empty)
        m_Text += ',';
    level.empty = false;
    level.keyWritten = true;
    m_Text += JsonQuote(name);
    m_Text += ':';
    return true;
}

bool JsonWriter::EndObject()
{
    if (m_Open.empty() || !m_Open.back().isObject || m_Open.back().keyWritten)
        return false;
    m_Open.pop_back();
    m_Text += '}';
    if (m_Open.empty())
        m_Done = true;
    return true;
}

bool JsonWriter::BeginArray()
{
    if (!BeginValue())
        return false;
    m_Text += '[';
    m_Open.push_back({false, true, false});
    return true;
}

bool JsonWriter::EndArray()
{
    if (m_Open.empty() || m_Open.back().isObject)
        return false;
    m_Open.pop_back();
    m_Text += ']';
    if (m_Open.empty())
        m_Done = true;
    return true;
}

bool JsonWriter::String(const std::string& value) { return Raw(JsonQuote(value)); }
bool JsonWriter::Integer(int64_t value) { return Raw(std::to_string(value)); }
bool JsonWriter::Number(double value) { return Raw(JsonNumberText(value)); }
bool JsonWriter::Boolean(bool value) { return Raw(value ? "true" : "false"); }
bool JsonWriter::Null() { return Raw("null"); }
