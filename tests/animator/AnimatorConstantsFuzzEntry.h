#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// One fuzz input: a selector byte, then the stored bytes of a constant. Bit
// 0 picks the constant (0 AvatarConstant, 1 ControllerConstant), bits 1-2
// the reader (0 streamed, 1 byte-swapped streamed, 2 and 3 the type-tree
// read, native and swapped, against the constant's own tree), bit 3 the
// partner of a read avatar or controller (the test builder's generic or
// humanoid ones). What the read and its checks accept is bound with its
// partner and the builder's clips and evaluated for a few frames, output
// stages included. Answers 0.
int AnimatorConstantsFuzzOne(const uint8_t* data, size_t size);
void AnimatorConstantsFuzzInitialize();
// The stored bytes of the builder's full avatar or controller in the
// reader's byte order; for seeds.
std::string AnimatorConstantsFuzzWriteSeed(bool controller, bool swapped);
