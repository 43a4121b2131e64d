#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: the text of a comma-separated file, split into lines,
// fields and lists as the reader splits them, every field trimmed and read as
// a number and an enumeration name. A number that reads is written again and
// must read back the same. Answers 0.
int CsvFuzzOne(const uint8_t* data, size_t size);
