#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// Appends an input and damaged copies of it, for the fixed-input runs: from
// byte first on, at positions step + i / spread apart (denser near the start;
// spread 0 keeps the step), one copy with that byte changed by mask and one
// cut off before it. The prefix (a selector byte) stands undamaged in front
// of each.
inline void AppendWithDamagedCopies(std::vector<std::string>& inputs, const std::string& bytes, size_t first,
                                    size_t step, size_t spread, char mask, const std::string& prefix = std::string())
{
    inputs.push_back(prefix + bytes);
    for (size_t i = first; i < bytes.size(); i += step + (spread != 0 ? i / spread : 0))
    {
        std::string damaged = bytes;
        damaged[i] = char(damaged[i] ^ mask);
        inputs.push_back(prefix + damaged);
        inputs.push_back(prefix + bytes.substr(0, i));
    }
}
