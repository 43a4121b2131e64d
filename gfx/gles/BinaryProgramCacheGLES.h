#pragma once
#include <string>

// The folder of the binary program cache: "/QuarnShaderCache/" under the
// application's caches folder, one file per program.

// Decides whether the cache can be used on this context and, when it can,
// sets its folder and creates it. False when the renderer is known to
// mishandle program binaries, when the context has no program-binary entry
// points or formats, or when the caches folder is not known or the cache
// folder cannot be made.
bool InitBinaryProgramCache();
// The folder set by the last successful InitBinaryProgramCache; empty before.
const std::string& GetBinaryProgramCacheFolder();
