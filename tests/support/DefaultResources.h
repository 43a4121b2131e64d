#pragma once
// The default Data folder as the data builder writes it, with the built-in
// resource table pointed at its "quarn default resources" (a persistent
// manager must exist).
#include "files/BuiltinResources.h"
#include "serialize/PersistentManager.h"
#include "tests/support/RunProgram.h"
#include <string>

// Runs the data builder (the program at builderPath) into dataFolder and
// builds the resource table over the file it wrote. The builder's run is
// returned; on failure nothing else is done.
inline ProgramRun UseDefaultResourcesOf(const std::string& builderPath, const std::string& dataFolder)
{
    const ProgramRun made = RunProgram(ShellQuote(builderPath) + " " + ShellQuote(dataFolder));
    if (made.status != 0)
        return made;
    GetPersistentManager()->SetPathRemap("Library/quarn default resources",
                                         (dataFolder + "/quarn default resources").c_str());
    InitializeBuiltinResources();
    return made;
}
