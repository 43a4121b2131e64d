#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class Object;

// One fuzz input: the bytes of a scene file of fonts and the labels that draw
// with them, loaded and awoken as a level is (the scene fuzz entry) on a
// device that checks every texel upload of the glyph textures: each loaded
// font's stored fields are checked as its load does, its glyphs cached for a
// text with rich-text sizes (and looked up), each label's text laid out again;
// then messaged and destroyed. Answers 0.
int FontSceneFuzzOne(const uint8_t* data, size_t size);
// The same for callers that made the scene fuzz set-up themselves.
void FontSceneFuzzRun(const uint8_t* data, size_t size);
