#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// One fuzz input: the bytes of a scene file of sounding and labelled game
// objects, loaded and awoken as a level is (the scene fuzz entry) with an
// audio manager and its kit in place; every loaded source is checked and
// played (main channel, delayed, one-shot), the clips measured, the text
// meshes set up, the kit's clock moved on; then messaged and destroyed.
int AudioTextFuzzOne(const uint8_t* data, size_t size);
// The same for callers that made the scene fuzz set-up themselves.
void AudioTextFuzzRun(const uint8_t* data, size_t size);
// A scene written by the engine: a clip, a source playing it on a game object
// with a listener, and a label (text mesh, mesh renderer, font); in the given
// byte order, with or without type trees.
std::vector<uint8_t> AudioTextWriteScene(bool bigEndian, bool typeTrees);
