#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

// Seeds for a fuzzer: with QUARN_FUZZ_SEED_DIR=<dir> set, the fixed-input
// regression tests write their inputs (byte strings or vectors) there as
// <dir>/<prefix><n>.
template<class Inputs>
void WriteFuzzSeeds(const char* prefix, const Inputs& inputs)
{
    const char* dir = std::getenv("QUARN_FUZZ_SEED_DIR");
    if (dir == nullptr)
        return;
    for (size_t i = 0; i < inputs.size(); ++i)
        if (FILE* file = std::fopen((std::string(dir) + "/" + prefix + std::to_string(i)).c_str(), "wb"))
        {
            std::fwrite(inputs[i].data(), 1, inputs[i].size(), file);
            std::fclose(file);
        }
}
