#include "SplineFileFuzzEntry.h"
#include "tests/support/FuzzSeeds.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace splinefilefuzz
{
std::string PathBytes(std::initializer_list<float> coordinates)
{
    std::string bytes;
    for (float c : coordinates)
        bytes.append(reinterpret_cast<const char*>(&c), sizeof c);
    return bytes;
}

// Path files of every solver's node count, repeated and far-away nodes, and
// coordinates that are not finite; damaged copies (bytes changed and cuts
// that leave a part of a node).
TEST(SplineFileFuzzRegression, PathFilesAndDamagedCopiesRunClean)
{
    SplineFileFuzzInitialize();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::string> paths = {
        PathBytes({0, 0, 0, 10, 0, 5}),
        PathBytes({0, 0, 0, 1, 2, 0, 2, 0, 0}),
        PathBytes({0, 0, 0, 3, 0, 0, 1, 1, 0, 2, 1, 0}),
        PathBytes({-1, 0, 0, 0, 0, 0, 1, 1, 0, 2, 0, 0, 3, 1, 0, 4, 0, 0}),
        PathBytes({1, 1, 1, 1, 1, 1, 1, 1, 1}),
        PathBytes({0, 0, 0, 3e38f, -3e38f, 3e38f, 1e-45f, 0, 0}),
        PathBytes({0, 0, 0, inf, 0, 0, 1, nan, 0, 2, 0, -inf}),
    };
    std::vector<std::string> inputs;
    for (const std::string& path : paths)
        for (char selector : {'\1', '\3', '\5', '\7'})
            AppendWithDamagedCopies(inputs, path, 0, 5, 0, '\x40', std::string(1, selector));
    inputs.push_back(std::string(1, '\1'));
    inputs.push_back(std::string(1, '\0') + std::string(25, 'x'));
    WriteFuzzSeeds("path", inputs);
    for (const std::string& input : inputs)
        EXPECT_EQ(SplineFileFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
}
} // namespace splinefilefuzz
