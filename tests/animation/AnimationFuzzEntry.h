#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// One fuzz input: a selector byte, then the stored bytes of an object. Bit 0
// of the selector picks the class (0 AnimationClip, 1 Animation), bits 1-2
// the reader: 0 streamed, 1 byte-swapped streamed, 2 and 3 the type-tree
// read (native, swapped) against the class's own type tree; bit 4 picks the
// Animator (class 95) instead. The object read is then prepared as after a
// load (a clip computes its range; a component builds its states from the
// clips that exist; an Animator on a game object loads and binds once with
// the default avatar constant). Answers 0.
int AnimationFuzzOne(const uint8_t* data, size_t size);
// Process set-up for the fuzzer (see InitializeFuzzReadingProcess) and the
// animation classes' hooks.
void AnimationFuzzInitialize();
// The stored bytes of a clip with every kind of field, or of a component
// with two clip references, in the reader's byte order; for seeds. A
// compressed clip stores its rotation curves packed.
std::string AnimationFuzzWriteSeed(bool component, bool swapped, bool compressed = false);
// The stored bytes of an Animator with every field set.
std::string AnimationFuzzWriteAnimatorSeed(bool swapped);
