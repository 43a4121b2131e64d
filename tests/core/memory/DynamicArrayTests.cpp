/*
 * Checks the growable array through its public calls: how capacity grows, how a borrowed buffer
 * turns into owned storage, how ranges are inserted and erased, and what copying and moving leave
 * behind. The tests build their own arrays and need no order among themselves. OwnerName asks the
 * global memory manager who owns a storage pointer, which ties an array's label to the allocator
 * that served it.
 */
#include "core/memory/BaseAllocator.h"
#include "core/memory/DynamicArray.h"
#include "core/memory/MemoryManager.h"
#include <gtest/gtest.h>
#include <string>

namespace
{
std::string OwnerName(const void* ptr)
{
    BaseAllocator* owner = GetMemoryManager().FindAllocator(ptr);
    return owner ? owner->GetName() : "(none)";
}
}

TEST(DynamicArray, GrowthDoublesAndUsesTheArrayLabel)
{
    dynamic_array<int> values(kMemTexture);
    EXPECT_EQ(kMemTexture, values.get_memory_label());
    // Growth starts at 1 and doubles only when full: the fifth push finds 4 slots taken and gives
    // 8, the ninth gives 16.
    const size_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i)
    {
        values.push_back(i);
        EXPECT_EQ(expected[i], values.capacity());
    }
    EXPECT_EQ("ALLOC_GFX", OwnerName(values.data()));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(i, values[size_t(i)]);

    // Adding an element of the array itself while it grows.
    for (int i = 0; i < 7; ++i)
        values.push_back(values[0]);
    // The array now holds 9 + 7 = 16 elements in 16 slots, so this push replaces the storage that
    // back() refers into. The value must be read before the old block goes.
    values.push_back(values.back());
    EXPECT_EQ(17u, values.size());
    EXPECT_EQ(0, values.back());

    // reserve takes the exact count, without doubling, and a smaller request never shrinks the
    // storage.
    values.reserve(100);
    EXPECT_EQ(100u, values.capacity());
    values.reserve(10);
    EXPECT_EQ(100u, values.capacity());
    values.clear_dealloc();
    EXPECT_EQ(nullptr, values.data());
    EXPECT_EQ(0u, values.capacity());
}

TEST(DynamicArray, WrappedBufferIsCopiedOnGrowthAndNeverFreed)
{
    int buffer[4] = {1, 2, 3, 4};
    {
        dynamic_array<int> values(buffer, 4, kMemDefault);
        EXPECT_FALSE(values.owns_data());
        EXPECT_EQ(4u, values.capacity());
        values[0] = 10;
        EXPECT_EQ(10, buffer[0]);
        values.push_back(5);
        EXPECT_TRUE(values.owns_data());
        EXPECT_NE(buffer, values.data());
        EXPECT_EQ(8u, values.capacity());
        EXPECT_EQ("ALLOC_DEFAULT", OwnerName(values.data()));
        const int expected[] = {10, 2, 3, 4, 5};
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(expected[i], values[i]);
    }
    {
        dynamic_array<int> wrapped(kMemDefault);
        wrapped.assign_external(buffer, buffer + 4);
        // The storage is still the stack buffer here, so it must be let go without being freed.
        wrapped.clear_dealloc();
        EXPECT_EQ(0u, wrapped.size());
    }
    EXPECT_EQ(2, buffer[1]);
}

TEST(DynamicArray, InsertAndErase)
{
    dynamic_array<int> values(kMemDefault);
    const int start[] = {1, 2, 3};
    values.insert(values.end(), start, start + 3);
    EXPECT_EQ(3u, values.capacity());
    const int middle[] = {7, 8};
    int* at = values.insert(values.begin() + 1, middle, middle + 2);
    EXPECT_EQ(values.begin() + 1, at);
    // Five elements do not fit in 3 slots, so the capacity doubles to 6.
    EXPECT_EQ(6u, values.capacity());
    // Inserting a range of the array into itself.
    values.insert(values.begin(), values.begin() + 1, values.begin() + 3);
    // From {1, 7, 8, 2, 3}, elements 1 and 2 go to the front. Seven elements exceed the 6 slots,
    // so the source range lies in storage that is being replaced.
    const int expected[] = {7, 8, 1, 7, 8, 2, 3};
    ASSERT_EQ(7u, values.size());
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(expected[i], values[i]);
    // Two nines at index 2 give {7, 8, 9, 9, 1, 7, 8, 2, 3}; the erase then drops the leading 7
    // and 8.
    values.insert(values.begin() + 2, 2, 9);
    values.erase(values.begin(), values.begin() + 2);
    const int after[] = {9, 9, 1, 7, 8, 2, 3};
    ASSERT_EQ(7u, values.size());
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(after[i], values[i]);

    // An empty erase on an array that never had storage is a no-op (the
    // undefined-behaviour sanitizer checks that memmove never sees null).
    dynamic_array<int> empty(kMemDefault);
    EXPECT_EQ(empty.erase(empty.begin(), empty.end()), empty.begin());
    EXPECT_EQ(0u, empty.size());
}

TEST(DynamicArray, CopiesMovesAndAlignment)
{
    dynamic_array<float, 64> aligned(kMemGeometry);
    aligned.resize_initialized(33, 1.5f);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(aligned.data()) % 64);
    EXPECT_EQ("ALLOC_GFX", OwnerName(aligned.data()));

    dynamic_array<float, 64> copy(aligned);
    EXPECT_EQ(kMemGeometry, copy.get_memory_label());
    EXPECT_NE(aligned.data(), copy.data());
    EXPECT_EQ(33u, copy.size());
    EXPECT_EQ(1.5f, copy[32]);

    dynamic_array<float, 64> moved(std::move(copy));
    EXPECT_EQ(0u, copy.size());
    EXPECT_EQ(33u, moved.size());
    // The moved-from array must remain usable as the target of an assignment.
    copy = moved;
    EXPECT_EQ(33u, copy.size());

    dynamic_array<int> defaults;
    EXPECT_EQ(kMemDynamicArray, defaults.get_memory_label());
    defaults.emplace_back(3);
    EXPECT_EQ("ALLOC_DEFAULT", OwnerName(defaults.data()));
}
