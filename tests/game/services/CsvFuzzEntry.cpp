/*
 * Runs arbitrary bytes through the CSV text helpers and aborts the process when a result breaks
 * one of their rules, so a fuzzer sees a wrong answer as a crash. The bytes are cut into lines and
 * each line into comma fields; each field is then trimmed before the number and enumeration
 * readers try it. No state is carried from one input to the next.
 */
#include "CsvFuzzEntry.h"
#include "game/services/CsvText.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Aborts instead of using assert, so the checks still run when NDEBUG is defined.
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

const std::pair<const char*, int32_t> kMembers[] = {{"Slow", 1}, {"Fast", 2}, {"Faster", 5}};
} // namespace

int CsvFuzzOne(const uint8_t* data, size_t size)
{
    using namespace Game;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const std::string& line : SplitCsvLines(text))
    {
        Require(line.find_first_of("\r\n") == std::string::npos);
        const std::vector<std::string> fields = SplitCsvText(line, ',');
        size_t commas = 0;
        for (char c : line)
            commas += c == ',' ? 1 : 0;
        // Quotes do not protect a comma: "a,b" in quotes still counts as two fields.
        Require(fields.size() == commas + 1);
        for (const std::string& raw : fields)
        {
            const std::string field = TrimCsvField(raw);
            Require(field.empty() || (field.front() != ' ' && field.front() != '"' && field.back() != ' ' &&
                                      field.back() != '"'));
            int32_t whole = 0;
            if (ParseInvariantInt(field, whole))
            {
                int32_t again = 0;
                Require(ParseInvariantInt(std::to_string(whole), again) && again == whole);
            }
            float number = 0.0f;
            if (ParseInvariantFloat(field, number))
            {
                float again = 0.0f;
                Require(ParseInvariantFloat(FormatInvariantFloat(number), again));
                // Comparing the bytes tells -0 from 0, which == would not; NaN needs its own test
                // because its bits may differ.
                Require(std::isnan(number) ? std::isnan(again) : std::memcmp(&again, &number, sizeof(float)) == 0);
            }
            int32_t member = 0;
            if (FindEnumMember(field, kMembers, std::size(kMembers), member))
                Require(member == 1 || member == 2 || member == 5);
            SplitCsvText(field, '+');
        }
    }
    return 0;
}
