#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: a selector byte choosing the kind (0 iws.neo, 1 rsc.neo,
// 2 "taw", 3 rpc.neo, 4 "vis", 5 "rnt", 6 "ecm"; taken modulo 7), then the
// file's bytes. The bytes become a memory file that the kind's reader reads
// through QuarnGeoStream; whatever it gives is freed. Answers 0. Needs the
// file system; installs the kit's allocator when none is.
// A selector of 0xF8 or more is the scene mode instead (GIDataFuzzScene).
int GIDataFuzzOne(const uint8_t* data, size_t size);
// The scene mode: the bytes give a scene mapping of up to three systems in
// up to two atlases (offsets, sizes and atlas indices as they come, atlas
// sizes below 2048 in magnitude), the header fields and samples of their
// cores, and their normal textures and chart maps as fuzzed bytes; then,
// when the next byte is not 0, light probes listing up to three probe sets
// (probe count, offsets, sizes and the probe-set cores as they come). The GI
// folder is written to memory, the scene is loaded through the runtime
// manager's OnSceneLoaded and one update is run. Needs the class registry
// (the lightmap settings are made as an object).
int GIDataFuzzScene(const uint8_t* data, size_t size);
// Process set-up for the fuzzer: memory, file system, logging silenced, the
// class registry and the manager table.
void GIDataFuzzInitialize();
