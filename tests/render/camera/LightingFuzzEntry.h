#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// One fuzz input, read three ways:
// - as a scene file, loaded and awoken as a level is (the scene fuzz entry):
//   every loaded render settings rebuilds its ambient probe, applies its fog
//   and answers its queries; every loaded lightmap settings binds its
//   lightmaps by index and answers the scene-mapping queries over the
//   records it read;
// - as the streamed image of a light, read into a light that then sets
//   itself up;
// - as a probe mesh (probe, cell and hull-ray counts, positions, cells with
//   their indices and matrices), walked from every cell at positions of the
//   input, with probe sets looked up by the input's hashes.
int LightingFuzzOne(const uint8_t* data, size_t size);
// The same for callers that made the scene fuzz set-up themselves.
void LightingFuzzRun(const uint8_t* data, size_t size);
// A scene written by the engine: render settings with fog and flat ambient,
// lightmap settings with two lightmaps and a scene mapping of renderers,
// systems, an atlas and a terrain; in the given byte order, with or without
// type trees.
std::vector<uint8_t> LightingWriteScene(bool bigEndian, bool typeTrees);
// The streamed image of a spot light with every stored field set.
std::vector<uint8_t> LightingWriteLight();
