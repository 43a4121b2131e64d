// The dump fuzzer's entry over a Data folder's file and damaged copies of it,
// and the web stream and header cases of its header checks: each is read
// without a fault (the sanitizer builds tell), and the inputs seed the fuzzer.
#include "SerializedDumpFuzzEntry.h"
#include "tests/support/FuzzSeeds.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

TEST(SerializedDumpFuzzRegression, DataFileAndDamagedCopies)
{
    TempFolder folder;
    const ProgramRun made = RunProgram(ShellQuote(QUARN_MAKE_DATA_PROGRAM) + " " + ShellQuote(folder / "Data"));
    ASSERT_EQ(made.status, 0) << made.output;
    std::ifstream file(folder / "Data/sharedassets0.assets", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 20u);
    std::vector<std::string> inputs;
    // About 200 damaged places over the whole file (its first byte, 0,
    // keeps the base offset at 0).
    AppendWithDamagedCopies(inputs, bytes, 1, bytes.size() / 200 + 1, 0, '\x5a');
    inputs.push_back(std::string("QuarnRaw") + std::string(40, '\0'));
    inputs.push_back(std::string("QuarnWeb"));
    inputs.push_back(std::string());
    for (const std::string& input : inputs)
        SerializedDumpFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    WriteFuzzSeeds("dump", inputs);
}
