#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input: a datagram fed to the kit's datagram reader as if it came
// from a system connected to the peer (a data datagram whose token field is
// zero carries that connection's live token), then the packets it made are
// taken; the input is also read as a bit stream of every field kind.
// Answers 0.
int RakNetDatagramFuzzOne(const uint8_t* data, size_t size);
