#pragma once
#include "core/math/Quaternion.h"
#include "core/memory/DynamicArray.h"
#include <cstdint>

// Items of a fixed number of bits packed back to back into one byte array,
// least significant bit first: bit p is bit p mod 8 of byte p / 8, and item j
// of b bits takes bits j*b to (j+1)*b - 1, its lowest bit first. All three
// forms are stored as type "PackedBitVector".

// Bytes of count items of bitSize bits (rounded up), in 64 bits.
inline uint64_t PackedBitBytes(uint64_t count, uint32_t bitSize) { return (count * bitSize + 7) / 8; }

// Floats quantised between a start and a range: a code q of b bits stands
// for m_Start + q * m_Range / (2^b - 1).
class PackedBitVectorFloat
{
public:
    explicit PackedBitVectorFloat(MemLabelIdentifier label = kMemVertexData) : m_Data(label) {}

    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    dynamic_array<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }

    // Packs floatsPerRecord floats of each of the records (stride bytes
    // apart) with bitSize bits. With widen set and a range above 0 the bit
    // count grows by ceil(log2(range)) and stays within 1-32; equal values
    // store no bits and no bytes.
    void PackFloats(const float* data, int floatsPerRecord, int stride, int records, int bitSize, bool widen);
    // Unpacks records (all of them for -1) of floatsPerRecord floats each,
    // starting at item firstItem; never reads past the stored items.
    void UnpackFloats(float* out, int floatsPerRecord, int stride, int firstItem, int records) const;
    // Bit size at most 32 and enough bytes for every item.
    bool IsConsistent() const { return m_BitSize <= 32 && m_Data.size() >= PackedBitBytes(m_NumItems, m_BitSize); }
    void Clear();
};

// Unsigned integers of the bit length of the largest one.
class PackedBitVectorInt
{
public:
    explicit PackedBitVectorInt(MemLabelIdentifier label = kMemVertexData) : m_Data(label) {}

    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }

    void PackInts(const uint32_t* data, int count);
    void PackInts(const uint16_t* data, int count);
    // Every stored item, masked to the bit size; out holds m_NumItems values.
    // Items the byte array does not reach read as 0.
    void UnpackInts(uint32_t* out) const;
    void UnpackInts(uint16_t* out) const;
    // Item index (no check; the caller stays below ReadableItems).
    uint32_t GetItem(uint32_t index) const;
    // The items the byte array holds whole, at most m_NumItems.
    uint32_t ReadableItems() const;
    bool IsConsistent() const { return m_BitSize <= 32 && m_Data.size() >= PackedBitBytes(m_NumItems, m_BitSize); }
    void Clear();
};

// Unit quaternions in 32 bits each: the index of the largest component (plus
// 4 when it is negative), then the other three in 9 or 10 bits.
class PackedBitVectorQuat
{
public:
    explicit PackedBitVectorQuat(MemLabelIdentifier label = kMemVertexData) : m_Data(label) {}

    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Align();
    }

    void PackQuats(const Quaternionf* data, int count);
    // Unpacks up to maxCount quaternions, never more than the stored items
    // the bytes hold whole; answers how many.
    uint32_t UnpackQuats(Quaternionf* out, uint32_t maxCount) const;
    uint32_t ReadableItems() const;
};
