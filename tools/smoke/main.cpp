/*
 * Makes a handful of live allocations under different memory labels, plus a plain new array and a
 * growing float array, then prints the allocator overview twice: once while they are held and once
 * after they are released. Comparing the two printouts shows what each release gave back.
 */
#include "core/log/LogOutput.h"
#include "core/memory/DynamicArray.h"
#include "core/memory/MemoryManager.h"
#include <cstring>

// Brings the memory manager up on the main thread, makes a few labelled
// allocations and prints the manager's overview of its allocators.
int main()
{
    PrintConsole("Quarn smoke program\n");
    MemoryManager& manager = GetMemoryManager();
    manager.ThreadInitialize(0);

    void* object = QUARN_MALLOC(kMemBaseObject, 4096);
    void* texture = QUARN_MALLOC_ALIGNED(kMemTexture, 65536, 64);
    void* profiler = QUARN_MALLOC(kMemProfiler, 1024);
    void* temp = QUARN_MALLOC(kMemTempAlloc, 2048);
    void* job = QUARN_MALLOC(kMemTempJobAlloc, 8192);
    int* numbers = new int[256];
    dynamic_array<float> samples(kMemAudio);
    for (int i = 0; i < 1000; ++i)
        samples.push_back(float(i));

    char text[4096] = "";
    manager.PrintOverview(text, sizeof(text));
    PrintConsole("%s", text);

    delete[] numbers;
    QUARN_FREE(kMemTempJobAlloc, job);
    QUARN_FREE(kMemTempAlloc, temp);
    QUARN_FREE(kMemProfiler, profiler);
    QUARN_FREE(kMemTexture, texture);
    QUARN_FREE(kMemBaseObject, object);
    // Released by hand because the array's destructor runs only when main returns, after the
    // second overview and the thread cleanup.
    samples.clear_dealloc();

    // Emptied so the first overview's text cannot show up again in the second printout.
    text[0] = '\0';
    manager.PrintOverview(text, sizeof(text));
    PrintConsole("After freeing:\n%s", text);

    manager.FrameMaintenance(true);
    manager.ThreadCleanup();
    return 0;
}
