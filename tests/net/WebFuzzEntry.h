#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: a selector byte, then text. The low bit of the selector
// picks the reader of web data:
//   0  a response header text, searched for the charset of its Content-Type;
//   1  a URL, split into the URL without credentials, user and password.
// Answers 0.
int WebFuzzOne(const uint8_t* data, size_t size);
