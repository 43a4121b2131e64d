#pragma once
// The managed runtime for benchmarks of game code: started once per program
// from metadata written to a temporary folder (removed again at once).
#include "platform/runtime/Mrt.h"
#include "scripting/ScriptingRuntime.h"
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

inline void StartBenchScripting()
{
    if (mrt::IsInitialized())
        return;
    char pattern[] = "/tmp/quarn-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        std::abort();
    const std::string file = std::string(pattern) + "/global-metadata.dat";
    const char* args[] = {""};
    if (!mrt::WriteMetadataFile(file.c_str()) || !InitializeScriptingRuntime(pattern, pattern, 1, args))
        std::abort();
    std::remove(file.c_str());
    rmdir(pattern);
}
