#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// One fuzz input: the bytes of a scene file, loaded and awoken as a level is
// (the scene fuzz entry), then given frames of the particle systems' frame
// update on a virtual clock (slots 24 and 25, with the jobs), a restart and a
// simulation of every loaded system, then messaged and destroyed.
int ParticleSystemFuzzOne(const uint8_t* data, size_t size);
// The same for callers that made the scene fuzz set-up, the particle class
// hooks, a time manager in its slot and a job scheduler themselves.
void ParticleSystemFuzzRun(const uint8_t* data, size_t size);
// A scene written by the engine: a system with every module enabled and off
// its defaults, emitting from a mesh of the file, with two collision planes
// and sub-emitter references to a second system (in every slot), and that
// second system; in the given byte order, with or without type trees.
std::vector<uint8_t> ParticleSystemWriteScene(bool bigEndian, bool typeTrees);
