/*
 * Turns JSON text into a stream of visitor calls without building a tree. ReadJson runs the
 * nlohmann parser with a SaxAdapter, which hands each parser event to the visitor. A false answer
 * from the visitor, a nesting limit or a syntax error goes through Refuse, which notes the reason
 * and returns false to end the parse. The reason travels back to the caller through a string local
 * to ReadJson.
 */
#include "core/utility/JsonReader.h"
// Engine code raises no C++ exceptions; the event-driven read reports
// errors through parse_error and never throws.
#define JSON_NOEXCEPTION
#include <nlohmann/json.hpp>

namespace
{
// Forwards the parser's events to the visitor, counting the nesting depth.
class SaxAdapter : public nlohmann::json_sax<nlohmann::json>
{
public:
    SaxAdapter(JsonVisitor& visitor, int maxDepth, std::string* error)
        : m_Visitor(visitor), m_MaxDepth(maxDepth), m_Error(error)
    {
    }

    bool null() override { return Take(m_Visitor.Null()); }
    bool boolean(bool value) override { return Take(m_Visitor.Boolean(value)); }
    bool number_integer(number_integer_t value) override { return Take(m_Visitor.Integer(value)); }
    bool number_unsigned(number_unsigned_t value) override
    {
        // The parser reports whole numbers without a minus sign here, so 5 goes on as Integer.
        // 9223372036854775807 still fits; 9223372036854775808 goes to Number as a double and may
        // lose low digits.
        if (value <= uint64_t(INT64_MAX))
            return Take(m_Visitor.Integer(int64_t(value)));
        return Take(m_Visitor.Number(double(value)));
    }
    bool number_float(number_float_t value, const string_t&) override { return Take(m_Visitor.Number(value)); }
    bool string(string_t& value) override { return Take(m_Visitor.String(value)); }
    bool binary(binary_t&) override { return Refuse("binary values are not JSON text"); }
    bool start_object(std::size_t) override { return Enter() && Take(m_Visitor.BeginObject()); }
    bool key(string_t& name) override { return Take(m_Visitor.Key(name)); }
    bool end_object() override
    {
        --m_Depth;
        return Take(m_Visitor.EndObject());
    }
    bool start_array(std::size_t) override { return Enter() && Take(m_Visitor.BeginArray()); }
    bool end_array() override
    {
        --m_Depth;
        return Take(m_Visitor.EndArray());
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override
    {
        return Refuse(ex.what());
    }

private:
    bool Enter()
    {
        // Counted before the visitor hears of the container: with a limit of 64, the 65th open
        // level is refused and its Begin call is never made.
        if (++m_Depth > m_MaxDepth)
            return Refuse("nesting deeper than " + std::to_string(m_MaxDepth) + " levels");
        return true;
    }
    bool Take(bool accepted) { return accepted || Refuse("the reader stopped at a value it does not take"); }
    bool Refuse(const std::string& reason)
    {
        // The first reason wins; a later one does not overwrite it.
        if (m_Error != nullptr && m_Error->empty())
            *m_Error = reason;
        return false;
    }

    JsonVisitor& m_Visitor;
    int m_MaxDepth;
    int m_Depth = 0;
    std::string* m_Error;
};
} // namespace

bool ReadJson(const char* text, size_t length, JsonVisitor& visitor, std::string* error, int maxDepth)
{
    // Starts empty whatever the caller's string holds, because Refuse writes only into an empty
    // string.
    std::string reason;
    SaxAdapter adapter(visitor, maxDepth, &reason);
    const char* begin = text != nullptr ? text : "";
    // Null text is read as an empty range, which is a syntax error. The last two arguments refuse
    // text after the value and refuse comments.
    const bool read = nlohmann::json::sax_parse(begin, begin + (text != nullptr ? length : 0), &adapter,
                                                nlohmann::json::input_format_t::json, true, false);
    if (!read && error != nullptr)
        *error = reason.empty() ? "malformed JSON text" : reason;
    return read;
}
