#pragma once
#include <cstddef>

// Two-level segregated fit allocator over one contiguous pool. Free blocks sit
// in size classes (a power-of-two first level split into 32 linear second-level
// lists); two bit scans find a suitable list, so every operation is O(1).
// The control structure lives at the start of the pool memory itself.
// Nothing here locks: the caller serialises access to one control.
typedef void* tlsf_t;

enum
{
    kTlsfAlignSize = 8,
    kTlsfControlSize = 6536,
    kTlsfMinimumPoolSize = 6576,
    kTlsfBlockSizeMin = 24,
};

// Places a control and one pool over the given memory; null (with a console
// line) when the memory cannot hold the smallest pool or exceeds the largest block.
tlsf_t tlsf_create(void* mem, size_t bytes);
// The control owns no memory of its own: nothing to release.
void tlsf_dispose(tlsf_t tlsf);

void* tlsf_alloc_aligned(tlsf_t tlsf, size_t alignment, size_t size);
void tlsf_release(tlsf_t tlsf, void* ptr);
// Resizes in place when possible, else moves the data within the pool. Null
// (with the old block untouched) when no block of the new size is free; size 0
// frees the block and answers null.
void* tlsf_resize(tlsf_t tlsf, void* ptr, size_t alignment, size_t size);
// Usable bytes of a block (0 for null).
size_t tlsf_usable_size(const void* ptr);

// 0 when every list, bitmap and physical block is consistent, else the
// negative number of faults found.
int tlsf_verify(tlsf_t tlsf);

typedef void (*tlsf_walker)(void* ptr, size_t size, int used, void* user);
// Visits every physical block of the pool; without a walker prints one line per block.
void tlsf_walk_blocks(tlsf_t tlsf, tlsf_walker walker, void* user);
