#pragma once
#include <cstddef>
#include <cstdint>

// The dump's own reading of a file's bytes: the header checks of a file the
// reader refused (HeaderSizesFit, OtherFileKind) and, for a file the reader
// opens, the walk of every object's bytes along its stored type tree
// (DumpSerializedFile).
int SerializedDumpFuzzOne(const uint8_t* data, size_t size);
