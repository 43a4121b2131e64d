#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// One fuzz input: the bytes of a scene file, loaded and awoken as a level is
// (the scene fuzz entry); every loaded renderer then computes its bounds, the
// mesh renderers with the sub-meshes their stored subset indices name, and the
// lines build their bands and are edited through their setters; every loaded
// material answers its accessors and is written again; the input's leading
// bytes are parsed as curve paths by the renderer animation bindings; then
// messaged and destroyed.
int RenderersFuzzOne(const uint8_t* data, size_t size);
// The same for callers that made the scene fuzz set-up themselves.
void RenderersFuzzRun(const uint8_t* data, size_t size);
// A scene written by the engine: a mesh of three sub-meshes drawn by a mesh
// renderer with subset indices (0, 2) through its mesh filter and a material
// with saved values, keywords and a tag override, a line of three
// points and a trail; in the given byte order, with or without type trees.
std::vector<uint8_t> RenderersWriteScene(bool bigEndian, bool typeTrees);
