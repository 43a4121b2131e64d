// The match-making reply fuzz entry over fixed inputs (also the fuzzer's
// seeds): whole replies of each kind and damaged copies of them.
#include "MatchReplyFuzzEntry.h"
#include "tests/support/FuzzSeeds.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The loop asserts nothing itself: a failed condition in the entry aborts the whole test process.
TEST(MatchReplyFuzzRegression, FixedInputsRunClean)
{
    MatchReplyFuzzInitialize();
    std::vector<std::string> inputs;
    AppendWithDamagedCopies(inputs,
                            R"({"success":true,"detail":"","address":"10.0.0.2","port":9000,"network":77,)"
                            R"("token":"t","node":3,"flag":true})",
                            0, 7, 0, 0x20);
    AppendWithDamagedCopies(inputs,
                            R"({"success":true,"detail":"","matches":[{"network":1,"name":"one","first":1,)"
                            R"("second":2,"private":false,"connections":[{"node":1,"address_a":"a","address_b":""}]}]})",
                            0, 9, 0, 0x08);
    inputs.push_back(R"({"success":false,"detail":"full"})");
    // Wrong types and ranges: strings stand where a flag and a number belong, and 70000 is above
    // the 16-bit maximum of 65535.
    inputs.push_back(R"({"success":"True","port":"12","network":-1,"node":70000})");
    inputs.push_back(R"({"success":1.5,"detail":null,"matches":[1,"x",{}]})");
    // 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer can hold.
    inputs.push_back(R"({"port":1e300,"network":18446744073709551616,"flag":[]})");
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly; the last two escapes are a
    // surrogate pair for one character.
    inputs.push_back(R"({"a":2.0,"b":-0.0,"c":1E2,"d":9007199254740993,"e":"\u00e9\ud83d\ude00"})");
    // Written before the loop, so an input that aborts the run does not stop the seeds from being
    // written.
    WriteFuzzSeeds("match_reply", inputs);
    for (const std::string& input : inputs)
        MatchReplyFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}
