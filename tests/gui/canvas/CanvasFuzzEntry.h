#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// One fuzz input: the bytes of a scene file, loaded and awoken as a level is
// (the scene fuzz entry) with the canvas module running; every loaded canvas
// then goes through its consistency check, drives its rect transform, builds
// its batches and bounds and hands them to the global one-frame renderers,
// and the module's per-frame steps run; then messaged and destroyed.
int CanvasFuzzOne(const uint8_t* data, size_t size);
// The same for callers that made the scene fuzz set-up and started the
// canvas module themselves.
void CanvasFuzzRun(const uint8_t* data, size_t size);
// A scene written by the engine: an overlay canvas with a nested canvas, a
// camera-mode canvas naming a camera, and a world-space canvas; in the given
// byte order, with or without type trees.
std::vector<uint8_t> CanvasWriteScene(bool bigEndian, bool typeTrees);
