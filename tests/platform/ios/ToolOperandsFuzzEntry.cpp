/*
 * Splits one fuzz input into a selector byte, a bounds byte and text, and hands the text to one of
 * two parsers. What a parser accepts is checked against rules worked out again from the input, and
 * a broken rule goes to Require. Refused input ends the check early, since the rules on content
 * concern accepted results. Nothing is kept from one input to the next.
 */
#include "ToolOperandsFuzzEntry.h"
#include "FuzzWords.h"
#include "platform/ios/LaunchArguments.h"
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace tooloperandsfuzz
{
using fuzzwords::Require;
using fuzzwords::Words;

void ReadOperands(uint8_t bounds, const std::string& text)
{
    const int minimum = bounds & 3;
    // Bounds 0x0d gives a minimum of 1 and a maximum of 1 + 3 = 4, so the range is never empty.
    const int maximum = minimum + ((bounds >> 2) & 3);
    std::vector<std::string> words = Words(text);
    words.insert(words.begin(), "/usr/bin/tool");
    // The pointers lead into the strings of words, which must not change until the parser returns.
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    argv.push_back(nullptr);
    // The marker lets the comparison below catch a success that never wrote the operands.
    std::vector<std::string> operands = {"untouched"};
    const int status = ios::ParseOperands(int(words.size()), argv.data(), minimum, maximum, "<file>\n", &operands);
    Require(status == -1 || status == 0 || status == 2);
    if (status != -1)
        return;
    Require(int(operands.size()) >= minimum && int(operands.size()) <= maximum);
    // Every word is an operand, in order, except the first "--"; a word that
    // looks like an option is one only after it.
    bool ended = false;
    size_t next = 0;
    for (size_t i = 1; i < words.size(); ++i)
    {
        if (!ended && words[i] == "--")
        {
            ended = true;
            continue;
        }
        Require(ended || words[i].size() <= 1 || words[i][0] != '-');
        // The bound is tested first, so next never indexes past the end.
        Require(next < operands.size() && operands[next++] == words[i]);
    }
    Require(next == operands.size());
}

void ReadWholeNumber(uint8_t selector, uint8_t bounds, const std::string& text)
{
    static const long long kBounds[] = {0, 1, 100, 1000000000, UINT32_MAX, LLONG_MAX};
    const long long minimum = kBounds[(bounds & 7) % 6] / 2;
    // Indexes 6 and 7 wrap to 0 and 1. The maximum may lie below the minimum, and then any
    // accepted value aborts.
    const long long maximum = kBounds[((bounds >> 3) & 7) % 6];
    long long value = -1;
    if (!ios::ParseWholeNumber(text, (selector & 2) != 0 ? 0 : 10, minimum, maximum, &value))
        return;
    Require(value >= minimum && value <= maximum && !text.empty() && text[0] >= '0' && text[0] <= '9');
    // C notation admits letters, as in 0x1f, so only base 10 demands digits throughout; a zero
    // byte fails this too.
    if ((selector & 2) == 0)
        Require(text.find_first_not_of("0123456789") == std::string::npos);
}
} // namespace tooloperandsfuzz

int ToolOperandsFuzzOne(const uint8_t* data, size_t size)
{
    using namespace tooloperandsfuzz;
    if (size < 2)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    if ((data[0] & 1) == 0)
        ReadOperands(data[1], text);
    else
        ReadWholeNumber(data[0], data[1], text);
    return 0;
}
