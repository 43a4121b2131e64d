// The comma-separated text fuzz entry over fixed inputs (also the fuzzer's
// seeds).
#include "CsvFuzzEntry.h"
#include "tests/support/FuzzSeeds.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(CsvFuzzRegression, FixedInputsRunClean)
{
    std::vector<std::string> inputs;
    AppendWithDamagedCopies(inputs,
                            "\xEF\xBB\xBFname,score,ratio,tags\r\n \"abc\" ,12,1.5,a+b+c\n,-3,+2e3,\rlast,2147483647,"
                            "-1.17549435E-38,FAST\n",
                            0, 3, 0, 0x20);
    // 9999999999 does not fit an int32 and 1e39 does not fit a finite float, so this line reaches
    // the range handling.
    inputs.push_back("h\n9999999999,1e39,-1e39,nan,Infinity,-Infinity,0x1p3,1.5e,--1,+-1,++1");
    // The explicit length keeps the zero byte; without it the string would end after "a,".
    inputs.push_back(std::string("a,\0,b\n", 6));
    WriteFuzzSeeds("csv", inputs);
    // Nothing is expected here because a broken rule aborts the whole test program.
    for (const std::string& input : inputs)
        CsvFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}
