#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: a selector byte, then text. The selector's low two bits
// pick the reader of web data:
//   0  a response header text, searched for the charset of its Content-Type;
//   1  a URL, split into the URL without credentials, user and password;
//   2  a response header text as the scripts read it
//      (WWW.ParseHTTPHeaderString, in the managed runtime).
// Answers 0.
int WebFuzzOne(const uint8_t* data, size_t size);
