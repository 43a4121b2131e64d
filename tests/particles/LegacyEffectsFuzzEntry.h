#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// One fuzz input: the bytes of a scene file, loaded and awoken as a level is
// (the scene fuzz entry), then given frames of the legacy particle walk on a
// virtual clock and a script burst on every loaded emitter, then messaged and
// destroyed. The loaded settings drive the emitters, shapes and animators.
int LegacyEffectsFuzzOne(const uint8_t* data, size_t size);
// The same for callers that made the scene fuzz set-up, a time manager in
// its slot and a delayed-call manager themselves.
void LegacyEffectsFuzzRun(const uint8_t* data, size_t size);
// A scene of two effects written by the engine: an ellipsoid emitter with an
// animator (autodestruct on) and a rigid body, and a mesh emitter on a mesh
// of the file; in the given byte order, with or without type trees.
std::vector<uint8_t> LegacyEffectsWriteScene(bool bigEndian, bool typeTrees);
