#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: a selector byte, then the content of a downloaded asset
// bundle (the big-endian file directory and the files' bytes, as a web
// stream carries it). The content goes through a plain web stream into
// memory and the bundle is extracted from it (bit 0 of the selector: with
// the runtime compatibility check); an extracted bundle finds its assets by
// path, loads and preloads them and reads its files through "archive:/",
// then is unloaded with everything it loaded. Answers 0.
int AssetBundleFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer (see InitializeFuzzSceneProcess).
void AssetBundleFuzzInitialize();
