#pragma once
#include <cstddef>
#include <cstdint>

#include <string>

// One fuzz input: JSON text, read by the engine's JSON reader into a tree
// whose shape is checked (every object and list closed, no deeper than the
// limit, every member named); text that reads is written back by the JSON
// writer, and that text must read again and write back the same. Answers 0.
int JsonFuzzOne(const uint8_t* data, size_t size);

// Reads the text and writes what was read with the JSON writer; false with
// the reader's reason when the text does not read.
bool JsonRewrite(const std::string& text, std::string* written, std::string* error);
