// The analytics configuration and store fuzz entry over fixed inputs (also
// the fuzzer's seeds): whole configurations and stores and damaged copies.
#include "AnalyticsConfigFuzzEntry.h"
#include "tests/support/FuzzSeeds.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(AnalyticsConfigFuzzRegression, FixedInputsRunClean)
{
    AnalyticsConfigFuzzInitialize();
    std::vector<std::string> inputs;
    // A whole configuration with a platform list that names IPhonePlayer, the platform the entry
    // applies it for.
    AppendWithDamagedCopies(inputs,
                            R"({"config":{"enabled":true,"events_url":"http://127.0.0.1/e","platforms":["IPhonePlayer"],)"
                            R"("limits":{"app_id_length":10,"event_name_length":20},"session":{"timeout_seconds":60,)"
                            R"("retry_delays":[1,2,3],"dispatch":{"events_per_block":5,"events_per_request":2,)"
                            R"("close_timeout":9}},"events":{"custom":{"per_hour":3,"max_parameters":4,)"
                            R"("max_parameter_text":50}}}})",
                            0, 11, 0, 0x20);
    // A whole store; last_activity does not fit in 32 bits.
    AppendWithDamagedCopies(inputs,
                            R"({"userid":"u","sessionid":123,"last_activity":1800000000000,"playtime":5,)"
                            R"("identity_flag":true,"config_etag":"\"e1\""})",
                            0, 7, 0, 0x08);
    // Numbers no integer type can hold, and a delay list mixing a fraction, a string, null and a
    // negative.
    inputs.push_back(R"({"config":{"session":{"timeout_seconds":1e300,"retry_delays":[1.5,"x",null,-4]}}})");
    // Wrong types for enabled and limits; the empty platform list skips the entry's platform rule.
    inputs.push_back(R"({"config":{"platforms":[],"enabled":"no","limits":[]}})");
    // 9007199254740993 is 2^53 + 1, which a double cannot hold; the string has a surrogate pair.
    inputs.push_back(R"({"config":null,"a":9007199254740993,"b":-0.0,"c":"\u00e9\ud83d\ude00","d":[1],"e":{}})");
    inputs.push_back("");
    inputs.push_back("[]");
    // Written before the runs, so the seeds exist even if an input aborts the process.
    WriteFuzzSeeds("analytics_config", inputs);
    // Nothing is expected here because a broken rule aborts inside the entry.
    for (const std::string& input : inputs)
        AnalyticsConfigFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}
