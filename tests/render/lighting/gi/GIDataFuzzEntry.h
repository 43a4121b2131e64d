#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: a selector byte choosing the kind (0 iws.neo, 1 rsc.neo,
// 2 "taw", 3 rpc.neo, 4 "vis", 5 "rnt", 6 "ecm"; taken modulo 7), then the
// file's bytes. The bytes become a memory file that the kind's reader reads
// through QuarnGeoStream; whatever it gives is freed. Answers 0. Needs the
// file system; installs the kit's allocator when none is.
int GIDataFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer: memory, file system, logging silenced.
void GIDataFuzzInitialize();
