// The JSON fuzz entry over fixed inputs (also the fuzzer's seeds).
#include "JsonFuzzEntry.h"
#include "tests/support/FuzzSeeds.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

// There are no expectations: JsonFuzzOne aborts the process on a broken rule, and an input that is
// merely refused passes.
TEST(JsonFuzzRegression, FixedInputsRunClean)
{
    std::vector<std::string> inputs;
    AppendWithDamagedCopies(inputs,
                            "{\"name\": \"a\\u00e9\\\"b\", \"n\": -12, \"f\": 1.5e3, \"ok\": true, \"none\": null, "
                            "\"list\": [1, [2, {\"x\": false}], \"s\"], \"big\": 18446744073709551615}",
                            0, 3, 0, 0x20);
    // Opens 201 lists, well past the depth limit, though the brackets balance.
    inputs.push_back("[" + std::string(200, '[') + std::string(200, ']') + "]");
    inputs.push_back(std::string(100, '{'));
    // Half of a surrogate pair, which names no character alone.
    inputs.push_back("\"\\ud800\"");
    inputs.push_back("{\"a\":1}{\"b\":2}");
    // Numbers and texts whose written form differs from the read one.
    inputs.push_back("[9007199254740993, 1.5e300, 1e400, -0.0, 0.1, 18446744073709551615, -9223372036854775808]");
    inputs.push_back("{\"\\ud83d\\ude00\": \"a\\nb\\u0000\", \"z\": {}, \"a\": []}");
    // The length is given because the text holds a raw zero byte, where a plain C string would
    // end.
    inputs.push_back(std::string("{\"a\0b\": 1}", 10));
    WriteFuzzSeeds("json", inputs);
    for (const std::string& input : inputs)
        JsonFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}
