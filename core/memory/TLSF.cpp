/*
 * Serves allocations by carving up one memory pool, with the bookkeeping stored in the pool
 * itself. An allocation maps its size to a list, takes a block off it, returns the excess to the
 * lists and marks the block used; a release marks it free, merges it with free neighbours and
 * lists the result. Flag bits in the size words and a back pointer in a free block's tail let
 * neighbours be found without a search. Between public calls no two free blocks touch, and a
 * listed block sits in the list its size maps to, so it must be unlinked before its size changes.
 */
#include "core/memory/TLSF.h"
#include "core/log/LogOutput.h"
#include <cstdint>
#include <cstring>

namespace
{
enum
{
    kSLIndexCountLog2 = 5,
    kAlignSizeLog2 = 3,
    kFLIndexMax = 32,
    kSLIndexCount = 1 << kSLIndexCountLog2,
    kFLIndexShift = kSLIndexCountLog2 + kAlignSizeLog2,
    kFLIndexCount = kFLIndexMax - kFLIndexShift + 1,
    kSmallBlockSize = 1 << kFLIndexShift,
};

// Block sizes are multiples of 8, which leaves the low bits of the size word to hold these two
// flags.
const size_t kFreeBit = 1;
const size_t kPrevFreeBit = 2;
// A used block costs only its size word, because the prevPhys field in front of it overlaps the
// last 8 bytes of the preceding block.
const size_t kBlockHeaderOverhead = sizeof(size_t);
const size_t kBlockStartOffset = 16; // previous-block pointer and size word
// The smallest payload that can hold both list links (16 bytes) and, in its last 8 bytes, the next
// block's prevPhys.
const size_t kBlockSizeMin = 24;
const size_t kBlockSizeMax = size_t(1) << kFLIndexMax;

// A block header. prevPhys is valid only while the previous physical block is
// free (it lies in that block's last 8 bytes); nextFree/prevFree only while
// this block is free.
struct BlockHeader
{
    BlockHeader* prevPhys;
    size_t size;
    BlockHeader* nextFree;
    BlockHeader* prevFree;
};

struct Control
{
    // Ends each free list in place of a null pointer, so that linking and unlinking can write
    // through both neighbours without testing them.
    BlockHeader blockNull;
    // Bit i is set while slBitmap[i] is non-zero; bit j of slBitmap[i] is set while blocks[i][j]
    // holds a block.
    uint32_t flBitmap;
    uint32_t slBitmap[kFLIndexCount];
    BlockHeader* blocks[kFLIndexCount][kSLIndexCount];
};

static_assert(sizeof(BlockHeader) == 32, "block header layout");
static_assert(sizeof(Control) == kTlsfControlSize, "control layout");
static_assert(kTlsfMinimumPoolSize == kTlsfControlSize + 2 * kBlockHeaderOverhead + kBlockSizeMin, "pool minimum");
static_assert(kFLIndexCount == 25 && kSmallBlockSize == 256, "level parameters");

// The built-in has no defined result for zero, so zero answers -1 here and in FlsSize.
int Ffs(uint32_t word) { return word ? __builtin_ctz(word) : -1; }
int FlsSize(size_t size) { return size ? 63 - __builtin_clzll(size) : -1; }

size_t BlockSize(const BlockHeader* b) { return b->size & ~(kFreeBit | kPrevFreeBit); }
// Keeps the two flags already in the word, so a header made from raw memory must have its size
// word cleared first.
void BlockSetSize(BlockHeader* b, size_t size) { b->size = size | (b->size & (kFreeBit | kPrevFreeBit)); }
bool BlockIsLast(const BlockHeader* b) { return BlockSize(b) == 0; }
bool BlockIsFree(const BlockHeader* b) { return (b->size & kFreeBit) != 0; }
void BlockSetFree(BlockHeader* b) { b->size |= kFreeBit; }
void BlockSetUsed(BlockHeader* b) { b->size &= ~kFreeBit; }
bool BlockIsPrevFree(const BlockHeader* b) { return (b->size & kPrevFreeBit) != 0; }
void BlockSetPrevFree(BlockHeader* b) { b->size |= kPrevFreeBit; }
void BlockSetPrevUsed(BlockHeader* b) { b->size &= ~kPrevFreeBit; }

BlockHeader* BlockFromPtr(const void* ptr)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(ptr)) - kBlockStartOffset);
}
void* BlockToPtr(const BlockHeader* b)
{
    return const_cast<char*>(reinterpret_cast<const char*>(b)) + kBlockStartOffset;
}
BlockHeader* OffsetToBlock(const void* ptr, ptrdiff_t offset)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(ptr)) + offset);
}
// The next header begins 8 bytes before this payload ends. The sentinel has no successor: with
// size 0 the result would lie inside the sentinel itself.
BlockHeader* BlockNext(const BlockHeader* b)
{
    return OffsetToBlock(BlockToPtr(b), ptrdiff_t(BlockSize(b) - kBlockHeaderOverhead));
}
BlockHeader* BlockLinkNext(BlockHeader* b)
{
    BlockHeader* next = BlockNext(b);
    next->prevPhys = b;
    return next;
}
// Both sides of the boundary must agree: the successor gets its back pointer and its previous-free
// bit, and the block its own free bit.
void BlockMarkAsFree(BlockHeader* b)
{
    BlockHeader* next = BlockLinkNext(b);
    BlockSetPrevFree(next);
    BlockSetFree(b);
}
// Uses BlockNext rather than BlockLinkNext, because the successor's prevPhys now belongs to this
// block's payload and must not be written.
void BlockMarkAsUsed(BlockHeader* b)
{
    BlockHeader* next = BlockNext(b);
    BlockSetPrevUsed(next);
    BlockSetUsed(b);
}

// The masks here and in the two functions below are right only when align is a power of two.
size_t AlignUp(size_t x, size_t align) { return (x + (align - 1)) & ~(align - 1); }
size_t AlignDown(size_t x, size_t align) { return x - (x & (align - 1)); }
char* AlignPtr(const void* ptr, size_t align)
{
    uintptr_t p = reinterpret_cast<uintptr_t>(ptr);
    return reinterpret_cast<char*>((p + (align - 1)) & ~uintptr_t(align - 1));
}

// Request size: aligned up, at least the minimum block; 0 when it cannot be served.
size_t AdjustRequestSize(size_t size, size_t align)
{
    if (size == 0 || size >= kBlockSizeMax)
        return 0;
    size_t aligned = AlignUp(size, align);
    if (aligned >= kBlockSizeMax)
        return 0;
    return aligned < kBlockSizeMin ? kBlockSizeMin : aligned;
}

// Gives the list that a block of exactly this size belongs to. Below 256 the lists are 8 bytes
// apart; above, each power of two is cut into 32 steps. Size 1000 has its top bit at 9, so sl =
// (1000 >> 4) ^ 32 = 30 and fl = 9 - 7 = 2, a list covering 992 to 1007.
void MappingInsert(size_t size, int* fli, int* sli)
{
    int fl, sl;
    if (size < kSmallBlockSize)
    {
        fl = 0;
        sl = int(size) / (kSmallBlockSize / kSLIndexCount);
    }
    else
    {
        fl = FlsSize(size);
        sl = int(size >> (fl - kSLIndexCountLog2)) ^ (1 << kSLIndexCountLog2);
        fl -= (kFLIndexShift - 1);
    }
    *fli = fl;
    *sli = sl;
}

// Rounds the size up to the next list boundary so that any block of the list
// found is large enough.
void MappingSearch(size_t size, int* fli, int* sli)
{
    if (size >= (size_t(1) << kSLIndexCountLog2))
    {
        // For 1000 this adds 15, and 1015 maps to second-level index 31, whose blocks start at
        // 1008. Without it the search could return a 992-byte block from list 30.
        size_t round = (size_t(1) << (FlsSize(size) - kSLIndexCountLog2)) - 1;
        size += round;
    }
    MappingInsert(size, fli, sli);
}

// Looks for a non-empty list at or above the given indices and writes back the one it found, which
// the caller needs for unlinking the block.
BlockHeader* SearchSuitableBlock(Control* control, int* fli, int* sli)
{
    int fl = *fli;
    int sl = *sli;
    uint32_t slMap = control->slBitmap[fl] & (~0u << sl);
    if (!slMap)
    {
        // Nothing is left in this power of two, so take the lowest non-empty larger one; any list
        // in it will do, as its blocks are all bigger.
        uint32_t flMap = fl + 1 < 32 ? control->flBitmap & (~0u << (fl + 1)) : 0;
        if (!flMap)
            return nullptr;
        fl = Ffs(flMap);
        *fli = fl;
        slMap = control->slBitmap[fl];
    }
    sl = Ffs(slMap);
    *sli = sl;
    return control->blocks[fl][sl];
}

void RemoveFreeBlock(Control* control, BlockHeader* block, int fl, int sl)
{
    BlockHeader* prev = block->prevFree;
    BlockHeader* next = block->nextFree;
    // Either neighbour may be blockNull, whose links are then overwritten without harm, since list
    // walks stop at its address.
    next->prevFree = prev;
    prev->nextFree = next;
    if (control->blocks[fl][sl] == block)
    {
        control->blocks[fl][sl] = next;
        // The list just became empty, so its bit must go, and the first-level bit with it if that
        // was the last list of the level; a stale bit would send a search to blockNull.
        if (next == &control->blockNull)
        {
            control->slBitmap[fl] &= ~(1u << sl);
            if (!control->slBitmap[fl])
                control->flBitmap &= ~(1u << fl);
        }
    }
}

// Pushes at the head, so the block freed last in a list is handed out first.
void InsertFreeBlock(Control* control, BlockHeader* block, int fl, int sl)
{
    BlockHeader* current = control->blocks[fl][sl];
    block->nextFree = current;
    block->prevFree = &control->blockNull;
    current->prevFree = block;
    control->blocks[fl][sl] = block;
    control->flBitmap |= (1u << fl);
    control->slBitmap[fl] |= (1u << sl);
}

void BlockRemove(Control* control, BlockHeader* block)
{
    int fl, sl;
    MappingInsert(BlockSize(block), &fl, &sl);
    RemoveFreeBlock(control, block, fl, sl);
}

void BlockInsert(Control* control, BlockHeader* block)
{
    int fl, sl;
    MappingInsert(BlockSize(block), &fl, &sl);
    InsertFreeBlock(control, block, fl, sl);
}

// The remainder loses 8 bytes to its size word, so asking for 32 spare bytes leaves it at least
// the minimum payload of 24.
bool BlockCanSplit(const BlockHeader* block, size_t size)
{
    return BlockSize(block) >= sizeof(BlockHeader) + size;
}

// Splits a block at size; the remainder becomes a free block (not yet listed).
BlockHeader* BlockSplit(BlockHeader* block, size_t size)
{
    BlockHeader* remaining = OffsetToBlock(BlockToPtr(block), ptrdiff_t(size - kBlockHeaderOverhead));
    // Must be taken before the block's own size is overwritten below. Splitting 200 at 64 leaves
    // 200 - 72 = 128.
    size_t remainSize = BlockSize(block) - (size + kBlockHeaderOverhead);
    // These bytes were payload until now; clearing them keeps BlockSetSize from preserving stray
    // flag bits.
    remaining->size = 0;
    BlockSetSize(remaining, remainSize);
    BlockSetSize(block, size);
    BlockMarkAsFree(remaining);
    return remaining;
}

BlockHeader* BlockAbsorb(BlockHeader* prev, BlockHeader* block)
{
    // Adds to the raw word: the sum is a multiple of 8, so prev keeps its flags. The absorbed
    // block's size word becomes payload.
    prev->size += BlockSize(block) + kBlockHeaderOverhead;
    BlockLinkNext(prev);
    return prev;
}

BlockHeader* BlockMergePrev(Control* control, BlockHeader* block)
{
    if (BlockIsPrevFree(block))
    {
        BlockHeader* prev = block->prevPhys;
        // Unlink before absorbing, because BlockRemove finds the list from the current size.
        BlockRemove(control, prev);
        block = BlockAbsorb(prev, block);
    }
    return block;
}

// The sentinel is marked used, so merging stops at the end of the pool.
BlockHeader* BlockMergeNext(Control* control, BlockHeader* block)
{
    BlockHeader* next = BlockNext(block);
    if (BlockIsFree(next))
    {
        BlockRemove(control, next);
        block = BlockAbsorb(block, next);
    }
    return block;
}

// Expects a block already taken off its list but still flagged free. The remainder needs no merge,
// since the block after a free one is in use.
void BlockTrimFree(Control* control, BlockHeader* block, size_t size)
{
    if (BlockCanSplit(block, size))
    {
        BlockHeader* remaining = BlockSplit(block, size);
        BlockLinkNext(block);
        // The front part still counts as free here; BlockMarkAsUsed clears this bit again in
        // BlockPrepareUsed.
        BlockSetPrevFree(remaining);
        BlockInsert(control, remaining);
    }
}

void BlockTrimUsed(Control* control, BlockHeader* block, size_t size)
{
    if (BlockCanSplit(block, size))
    {
        BlockHeader* remaining = BlockSplit(block, size);
        BlockSetPrevUsed(remaining);
        // Unlike in BlockTrimFree, the block behind a used one may be free, and two free blocks
        // must not touch.
        remaining = BlockMergeNext(control, remaining);
        BlockInsert(control, remaining);
    }
}

BlockHeader* BlockTrimFreeLeading(Control* control, BlockHeader* block, size_t size)
{
    BlockHeader* remaining = block;
    if (BlockCanSplit(block, size))
    {
        // The front part gets size - 8 bytes of payload and the new size word takes the other 8,
        // so the returned block's payload starts exactly size bytes after the old one.
        remaining = BlockSplit(block, size - kBlockHeaderOverhead);
        BlockSetPrevFree(remaining);
        BlockLinkNext(block);
        BlockInsert(control, block);
    }
    return remaining;
}

BlockHeader* BlockLocateFree(Control* control, size_t size)
{
    if (size == 0)
        return nullptr;
    int fl = 0, sl = 0;
    MappingSearch(size, &fl, &sl);
    // Rounding up a request close to the maximum can carry it past the last first-level index,
    // which would read outside the bitmaps.
    if (fl >= kFLIndexCount)
        return nullptr;
    BlockHeader* block = SearchSuitableBlock(control, &fl, &sl);
    if (block == nullptr || block == &control->blockNull)
        return nullptr;
    // The block leaves its list but keeps its free flag, which the trimming steps rely on.
    RemoveFreeBlock(control, block, fl, sl);
    return block;
}

void* BlockPrepareUsed(Control* control, BlockHeader* block, size_t size)
{
    BlockTrimFree(control, block, size);
    BlockMarkAsUsed(block);
    return BlockToPtr(block);
}

void ControlConstruct(Control* control)
{
    control->blockNull.nextFree = &control->blockNull;
    control->blockNull.prevFree = &control->blockNull;
    control->blockNull.prevPhys = nullptr;
    control->blockNull.size = 0;
    control->flBitmap = 0;
    for (int i = 0; i < kFLIndexCount; ++i)
    {
        control->slBitmap[i] = 0;
        for (int j = 0; j < kSLIndexCount; ++j)
            control->blocks[i][j] = &control->blockNull;
    }
}
}

tlsf_t tlsf_create(void* mem, size_t bytes)
{
    const size_t poolOverhead = 2 * kBlockHeaderOverhead;
    // The two words of overhead are the first block's size word and the sentinel's. The first
    // payload lies 6544 bytes into mem, so its 8-byte alignment depends on that of mem.
    size_t poolBytes = bytes > kTlsfControlSize + poolOverhead
        ? AlignDown(bytes - kTlsfControlSize - poolOverhead, kTlsfAlignSize) : 0;
    if (mem == nullptr || poolBytes < kBlockSizeMin || poolBytes > kBlockSizeMax)
    {
        PrintConsole("tlsf_create: Pool size must be at least %d bytes.\n", int(kTlsfMinimumPoolSize));
        return nullptr;
    }
    Control* control = static_cast<Control*>(mem);
    ControlConstruct(control);

    // The first block's header starts 8 bytes before the end of the control:
    // its previous-block field is never used.
    char* poolStart = static_cast<char*>(mem) + kTlsfControlSize;
    BlockHeader* block = OffsetToBlock(poolStart, -ptrdiff_t(kBlockHeaderOverhead));
    block->size = poolBytes;
    BlockSetFree(block);
    // Keeps a release from following the first block's prevPhys, which overlaps the end of the
    // control.
    BlockSetPrevUsed(block);
    BlockInsert(control, block);

    // Zero-sized sentinel that ends the pool.
    BlockHeader* next = BlockLinkNext(block);
    // The raw word must be cleared before its flags are set.
    next->size = 0;
    BlockSetUsed(next);
    BlockSetPrevFree(next);
    return control;
}

void tlsf_dispose(tlsf_t)
{
}

// Alignment must be a power of two; values below 8 still give 8-byte alignment.
void* tlsf_alloc_aligned(tlsf_t tlsf, size_t alignment, size_t size)
{
    Control* control = static_cast<Control*>(tlsf);
    if (alignment == 0 || (alignment & (alignment - 1)) != 0)
        return nullptr;
    const size_t adjust = AdjustRequestSize(size, kTlsfAlignSize);
    if (adjust == 0)
        return nullptr;

    // With a larger alignment, search for room to cut a free block off the front.
    const size_t gapMinimum = sizeof(BlockHeader);
    size_t searchSize = adjust;
    if (alignment > kTlsfAlignSize)
    {
        if (adjust > kBlockSizeMax - alignment - gapMinimum)
            return nullptr;
        // For 100 bytes at alignment 64: adjust is 104, plus 64 and 32 makes 200, rounded up to
        // 256. That covers the worst gap that can be needed in front of the aligned address.
        searchSize = AdjustRequestSize(adjust + alignment + gapMinimum, alignment);
        if (searchSize == 0)
            return nullptr;
    }

    BlockHeader* block = BlockLocateFree(control, searchSize);
    if (block == nullptr)
        return nullptr;

    if (alignment > kTlsfAlignSize)
    {
        char* ptr = static_cast<char*>(BlockToPtr(block));
        char* aligned = AlignPtr(ptr, alignment);
        size_t gap = size_t(aligned - ptr);
        // With alignment 64 and a payload at 0x1030 the first gap is 16, too short for a block
        // header, so the address moves on to 0x1080 and the gap becomes 80.
        if (gap && gap < gapMinimum)
        {
            // Too small to become a free block of its own: move on.
            size_t gapRemain = gapMinimum - gap;
            size_t offset = gapRemain > alignment ? gapRemain : alignment;
            aligned = AlignPtr(aligned + offset, alignment);
            gap = size_t(aligned - ptr);
        }
        if (gap)
            block = BlockTrimFreeLeading(control, block, gap);
    }
    return BlockPrepareUsed(control, block, adjust);
}

// Merges first and lists once at the end, because the final size decides the list.
void tlsf_release(tlsf_t tlsf, void* ptr)
{
    if (ptr == nullptr)
        return;
    Control* control = static_cast<Control*>(tlsf);
    BlockHeader* block = BlockFromPtr(ptr);
    BlockMarkAsFree(block);
    block = BlockMergePrev(control, block);
    block = BlockMergeNext(control, block);
    BlockInsert(control, block);
}

void* tlsf_resize(tlsf_t tlsf, void* ptr, size_t alignment, size_t size)
{
    Control* control = static_cast<Control*>(tlsf);
    if (ptr && size == 0)
    {
        tlsf_release(tlsf, ptr);
        return nullptr;
    }
    if (ptr == nullptr)
        return tlsf_alloc_aligned(tlsf, alignment, size);
    if (alignment == 0 || (alignment & (alignment - 1)) != 0)
        return nullptr;

    BlockHeader* block = BlockFromPtr(ptr);
    BlockHeader* next = BlockNext(block);
    const size_t cursize = BlockSize(block);
    // Taking over the next block also gains its 8-byte size word: 64 followed by a free 128 gives
    // 200.
    const size_t combined = cursize + BlockSize(next) + kBlockHeaderOverhead;
    const size_t adjust = AdjustRequestSize(size, kTlsfAlignSize);
    if (adjust == 0)
        return nullptr;

    const bool misaligned = (reinterpret_cast<uintptr_t>(ptr) & (alignment - 1)) != 0;
    if (misaligned || (adjust > cursize && (!BlockIsFree(next) || adjust > combined)))
    {
        void* moved = tlsf_alloc_aligned(tlsf, alignment, size);
        if (moved)
        {
            // The old block is still allocated here, so the two ranges cannot overlap; it is
            // released only after the copy.
            memcpy(moved, ptr, cursize < size ? cursize : size);
            tlsf_release(tlsf, ptr);
        }
        return moved;
    }

    if (adjust > cursize)
    {
        // The block keeps its address, so the result can be dropped. The absorbed neighbour had
        // set the previous-free bit in its successor, and BlockMarkAsUsed clears it.
        BlockMergeNext(control, block);
        BlockMarkAsUsed(block);
    }
    // Runs for growing and shrinking alike. After growing to 200 for a request of 152, a free
    // block of 40 is cut off again.
    BlockTrimUsed(control, block, adjust);
    return ptr;
}

// May exceed the requested size: 100 is rounded to 104, and a 128-byte block serving it stays
// whole because the rest is too small to split.
size_t tlsf_usable_size(const void* ptr)
{
    return ptr ? BlockSize(BlockFromPtr(ptr)) : 0;
}

int tlsf_verify(tlsf_t tlsf)
{
    Control* control = static_cast<Control*>(tlsf);
    int status = 0;
#define TLSF_INSIST(x) do { if (!(x)) --status; } while (0)

    for (int i = 0; i < kFLIndexCount; ++i)
    {
        for (int j = 0; j < kSLIndexCount; ++j)
        {
            const uint32_t flMap = control->flBitmap & (1u << i);
            const uint32_t slList = control->slBitmap[i];
            const uint32_t slMap = slList & (1u << j);
            const BlockHeader* block = control->blocks[i][j];

            if (!flMap)
                TLSF_INSIST(!slMap);
            if (!slMap)
            {
                TLSF_INSIST(block == &control->blockNull);
                continue;
            }
            TLSF_INSIST(slList);
            TLSF_INSIST(block != &control->blockNull);

            // Bounds the walk, so that a damaged list that loops back on itself still ends.
            int guard = 0;
            while (block != &control->blockNull && guard++ < (1 << 26))
            {
                TLSF_INSIST(BlockIsFree(block));
                TLSF_INSIST(!BlockIsPrevFree(block));
                const BlockHeader* next = BlockNext(block);
                TLSF_INSIST(!BlockIsFree(next));
                TLSF_INSIST(BlockIsPrevFree(next));
                TLSF_INSIST(next->prevPhys == block);
                TLSF_INSIST(BlockSize(block) >= kBlockSizeMin);
                int fli, sli;
                MappingInsert(BlockSize(block), &fli, &sli);
                TLSF_INSIST(fli == i && sli == j);
                block = block->nextFree;
            }
        }
    }

    // Every physical block: the previous-free bit matches the previous block and
    // no two free blocks touch.
    BlockHeader* block = OffsetToBlock(reinterpret_cast<char*>(control) + kTlsfControlSize,
                                       -ptrdiff_t(kBlockHeaderOverhead));
    bool prevFree = false;
    bool first = true;
    while (block && !BlockIsLast(block))
    {
        const bool thisFree = BlockIsFree(block);
        // The first block has no predecessor to compare with.
        if (!first)
            TLSF_INSIST(BlockIsPrevFree(block) == prevFree);
        TLSF_INSIST(!(thisFree && prevFree));
        prevFree = thisFree;
        first = false;
        block = BlockNext(block);
    }
    if (block)
        TLSF_INSIST(BlockIsPrevFree(block) == prevFree);
#undef TLSF_INSIST
    return status;
}

void tlsf_walk_blocks(tlsf_t tlsf, tlsf_walker walker, void* user)
{
    BlockHeader* block = OffsetToBlock(static_cast<char*>(tlsf) + kTlsfControlSize,
                                       -ptrdiff_t(kBlockHeaderOverhead));
    // The shift drops the two flag bits, so this stops at the sentinel even when its previous-free
    // bit is set.
    while (block && (block->size >> 2) != 0)
    {
        void* ptr = BlockToPtr(block);
        if (walker)
            walker(ptr, BlockSize(block), !BlockIsFree(block), user);
        else
            PrintConsole("\t%p %s size: %x (%p)\n", ptr, BlockIsFree(block) ? "free" : "used",
                         unsigned(BlockSize(block)), static_cast<void*>(block));
        // The size is read after the callback, so the block boundaries must still hold when the
        // walker returns.
        block = BlockNext(block);
    }
}
