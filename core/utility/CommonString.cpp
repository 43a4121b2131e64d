/*
 * Maps texts to shared entries of the constant block and counts the holders of texts that aren't
 * in it. StaticInitialize builds a hash table whose entries point into the block; FindCommonString
 * uses it while s_Table is set and scans the block otherwise. CommonStringRef::Assign goes through
 * that lookup and makes a heap copy only when it finds nothing. Copying a handle then shares the
 * heap copy, and the last release frees it. Both kinds of pointer sit in m_String, told apart by
 * whether the address lies inside the block.
 */
#include "core/utility/CommonString.h"
#include "core/utility/InitializeAndCleanup.h"
#include <atomic>
#include <cstring>

namespace
{
CommonStringTable* s_Table = nullptr;

InitializeAndCleanupRegistration s_TableRegistration(&CommonStringTable::StaticInitialize,
                                                     &CommonStringTable::StaticCleanup, 0, nullptr);

void AppendEntry(CommonStringTable::Bucket& bucket, uint32_t hash, const char* text)
{
    if (bucket.size == bucket.capacity)
    {
        // Capacity grows 1, 2, 4, 8, so a bucket with five entries has room for eight until
        // ShrinkToFit trims it.
        size_t capacity = bucket.capacity == 0 ? 1 : bucket.capacity * 2;
        size_t bytes = capacity * sizeof(CommonStringTable::Entry);
        void* data = bucket.data == nullptr
            ? AllocateWithLabel(bytes, 16, bucket.label, kAllocateOptionNone, "", __LINE__)
            : ReallocateWithLabel(bucket.data, bytes, 16, bucket.label, kAllocateOptionNone, "", __LINE__);
        bucket.data = static_cast<CommonStringTable::Entry*>(data);
        bucket.capacity = capacity;
    }
    bucket.data[bucket.size++] = {hash, text};
}

void ShrinkToFit(CommonStringTable::Bucket& bucket)
{
    if (bucket.size == bucket.capacity || bucket.size == 0)
        return;
    bucket.data = static_cast<CommonStringTable::Entry*>(ReallocateWithLabel(
        bucket.data, bucket.size * sizeof(CommonStringTable::Entry), 16, bucket.label, kAllocateOptionNone, "", __LINE__));
    bucket.capacity = bucket.size;
}

// The header of a heap copy sits 4 bytes before its characters.
inline std::atomic<uint32_t>& HeapHeader(const char* text)
{
    // MakeHeapCopy writes the header as four plain bytes that are read here as an atomic, so the
    // two sizes must match.
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "plain 32-bit header");
    return *reinterpret_cast<std::atomic<uint32_t>*>(const_cast<char*>(text) - 4);
}
}

// Each step moves the hash up 4 bits and folds the top 4 bits back into bits 4-7, so the result
// fits in 28 bits. For "int": 105, then 105 * 16 + 110 = 1790, then 1790 * 16 + 116 = 28756, which
// lands in bucket 28756 % 19 = 9.
uint32_t CommonStringHash(const char* text)
{
    uint32_t h = 0;
    for (const char* p = text; *p != '\0'; ++p)
    {
        uint32_t t = h * 16 + (uint32_t)(int32_t)(signed char)*p;
        uint32_t g = t & 0xF0000000u;
        h = t ^ g ^ (g >> 24);
    }
    return h;
}

void CommonStringTable::StaticInitialize(void*)
{
    if (s_Table != nullptr)
        return;
    void* storage = AllocateWithLabel(sizeof(CommonStringTable), 16, kMemString, kAllocateOptionNone, "", __LINE__);
    if (storage == nullptr)
        return;
    CommonStringTable* table = static_cast<CommonStringTable*>(storage);
    // The storage is raw memory with no constructor run, so the fields must be set before
    // AppendEntry reads them.
    for (Bucket& bucket : table->m_Buckets)
        bucket = {nullptr, kMemString, 0, 0};

    const char* end = kCommonStringBlock + kCommonStringBlockSize;
    // The last round starts on the block's final NUL, so the empty text gets an entry too, with
    // hash 0 in bucket 0.
    for (const char* text = kCommonStringBlock; text < end; text += strlen(text) + 1)
    {
        uint32_t hash = CommonStringHash(text);
        AppendEntry(table->m_Buckets[hash % kBucketCount], hash, text);
    }
    for (Bucket& bucket : table->m_Buckets)
        ShrinkToFit(bucket);
    // Set only once the buckets are complete, since a non-null pointer switches lookups over to
    // the table.
    s_Table = table;
}

void CommonStringTable::StaticCleanup(void*)
{
    CommonStringTable* table = s_Table;
    if (table == nullptr)
        return;
    // From here on lookups fall back to the scan. Pointers already handed out stay valid because
    // they refer to the block, not to the memory freed below.
    s_Table = nullptr;
    for (int i = kBucketCount - 1; i >= 0; --i)
    {
        if (table->m_Buckets[i].data != nullptr)
            FreeWithLabel(table->m_Buckets[i].data, table->m_Buckets[i].label);
    }
    FreeWithLabel(table, kMemString);
}

const char* CommonStringTable::Find(const char* text) const
{
    if (text == nullptr)
        return nullptr;
    if (IsCommonStringPointer(text))
        return text;
    uint32_t hash = CommonStringHash(text);
    const Bucket& bucket = m_Buckets[hash % kBucketCount];
    for (size_t i = 0; i < bucket.size; ++i)
    {
        // Different texts can share a bucket or even a hash, so strcmp decides.
        if (bucket.data[i].hash == hash && strcmp(bucket.data[i].text, text) == 0)
            return bucket.data[i].text;
    }
    return nullptr;
}

const CommonStringTable* GetCommonStringTable()
{
    return s_Table;
}

const char* FindCommonString(const char* text)
{
    if (const CommonStringTable* table = s_Table)
        return table->Find(text);
    // Before the initialise step: the same answer by a scan of the block.
    if (text == nullptr)
        return nullptr;
    if (IsCommonStringPointer(text))
        return text;
    const char* end = kCommonStringBlock + kCommonStringBlockSize;
    for (const char* entry = kCommonStringBlock; entry < end; entry += strlen(entry) + 1)
    {
        if (strcmp(entry, text) == 0)
            return entry;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------

CommonStringRef::CommonStringRef()
    : m_String(CommonString::kEmpty)
{
}

CommonStringRef::CommonStringRef(const CommonStringRef& other)
    : m_String(nullptr)
{
    CopyFrom(other);
}

CommonStringRef& CommonStringRef::operator=(const CommonStringRef& other)
{
    CopyFrom(other);
    return *this;
}

CommonStringRef::~CommonStringRef()
{
    Release();
}

void CommonStringRef::Release()
{
    const char* text = m_String;
    m_String = nullptr;
    if (text == nullptr || IsCommonStringPointer(text))
        return;
    std::atomic<uint32_t>& header = HeapHeader(text);
    // The count fills the low 16 bits, so taking 1 off a count of at least 1 leaves the label
    // alone: 0x00030001 becomes 0x00030000, meaning no holders are left and the block is freed
    // under label 3.
    uint32_t result = header.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if ((result & 0xFFFF) == 0)
        FreeWithLabel(const_cast<char*>(text) - 4, (MemLabelIdentifier)(result >> 16));
}

void CommonStringRef::MakeHeapCopy(const char* text, MemLabelIdentifier label)
{
    size_t length = strlen(text);
    // Room for the 4-byte header, the characters and the NUL: "abc" takes 8 bytes.
    char* block = static_cast<char*>(AllocateWithLabel(length + 5, 16, label, kAllocateOptionNone, "", __LINE__));
    if (block == nullptr)
    {
        m_String = CommonString::kEmpty;
        return;
    }
    uint32_t header = 1u | ((uint32_t)(label & 0xFFFF) << 16);
    memcpy(block, &header, 4);
    memcpy(block + 4, text, length + 1);
    m_String = block + 4;
}

void CommonStringRef::Assign(const char* text, MemLabelIdentifier label)
{
    // The new value is made before the old one is released: text may point
    // into the copy this handle holds.
    CommonStringRef previous;
    // The common empty text that previous starts with is never freed, so it can simply be
    // overwritten.
    previous.m_String = m_String;
    m_String = nullptr;
    if (text == nullptr)
        text = "";
    if (const char* common = FindCommonString(text))
        m_String = common;
    else
        MakeHeapCopy(text, label);
    // previous releases the old value here.
}

void CommonStringRef::CopyFrom(const CommonStringRef& other)
{
    if (&other == this)
        return;
    const char* text = other.m_String;
    CommonStringRef previous;
    previous.m_String = m_String;
    m_String = nullptr;
    if (text == nullptr || IsCommonStringPointer(text))
    {
        m_String = text;
        return;
    }
    std::atomic<uint32_t>& header = HeapHeader(text);
    uint32_t value = header.load(std::memory_order_relaxed);
    // A failed exchange reloads value, so the limit is tested again on the current count; an
    // unconditional add could step past it.
    for (;;)
    {
        if ((value & 0xFFFF) == kMaxHolders)
        {
            // One more holder would carry into the label bits: make a new
            // copy under the same label instead.
            MakeHeapCopy(text, (MemLabelIdentifier)(value >> 16));
            return;
        }
        if (header.compare_exchange_weak(value, value + 1, std::memory_order_acq_rel, std::memory_order_relaxed))
            break;
    }
    m_String = text;
}
