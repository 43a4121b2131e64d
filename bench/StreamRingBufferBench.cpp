// Ring-buffer throughput: one producer and one consumer thread move blocks
// through a 1 MiB ring (blocks above half the ring are streamed in 4 KiB
// chunks); the baseline is memcpy of the same blocks on one thread.
#include "core/threads/StreamRingBuffer.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// The ring is an eighth of what one iteration moves, so the data wraps around it about eight times
// per iteration.
const size_t kRingSize = 1 << 20;
// Every iteration moves 8 MiB whatever the block size: 131072 blocks of 64 bytes, or 8 blocks of 1
// MiB.
const size_t kBytesPerIteration = 8 << 20;
// Sent in place of a block size to end the consumer, so no real block may have this size; the
// largest one registered is 1 << 20.
const uint32_t kStop = 0xffffffffu;

void BM_RingBufferTransfer(benchmark::State& state)
{
    const size_t blockSize = static_cast<size_t>(state.range(0));
    StreamRingBuffer ring(StreamRingBuffer::kModeThreaded, kRingSize);
    std::vector<char> source(blockSize, 'q');
    // The consumer must read in the order the producer writes: size first, then the data with the
    // same alignment (4) and chunk size (4096).
    std::thread consumer([&ring, blockSize] {
        std::vector<char> destination(blockSize);
        for (;;)
        {
            uint32_t size = ring.ReadValueType<uint32_t>();
            if (size == kStop)
                break;
            // Both threads make this comparison with the same size and the same ring, so they
            // agree on inline or streamed without sending a flag.
            if (size <= ring.GetMaxInlineSize())
                memcpy(destination.data(), ring.GetReadDataPointer(size, 4), size);
            else
                ring.ReadStreamingData(destination.data(), size, 4, 4096);
            benchmark::DoNotOptimize(destination.data());
            ring.ReadReleaseData();
        }
    });
    const size_t blocks = std::max<size_t>(1, kBytesPerIteration / blockSize);
    for (auto _ : state)
    {
        for (size_t i = 0; i < blocks; ++i)
        {
            ring.WriteValueType<uint32_t>(static_cast<uint32_t>(blockSize));
            if (blockSize <= ring.GetMaxInlineSize())
                memcpy(ring.GetWriteDataPointer(blockSize, 4), source.data(), blockSize);
            else
                ring.WriteStreamingData(source.data(), blockSize, 4, 4096);
            ring.WriteSubmitData();
        }
    }
    // The consumer loops until it reads the stop value; without this submitted message the join
    // below would never return.
    ring.WriteValueType<uint32_t>(kStop);
    ring.WriteSubmitData();
    consumer.join();
    state.SetBytesProcessed(state.iterations() * blocks * blockSize);
}
// Real time is used because part of the work runs on the consumer thread, which the main thread's
// CPU time does not include.
BENCHMARK(BM_RingBufferTransfer)->Arg(64)->Arg(1024)->Arg(16384)->Arg(1 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MemcpyBaseline(benchmark::State& state)
{
    const size_t blockSize = static_cast<size_t>(state.range(0));
    // The same amount of memory as the ring, walked block by block.
    std::vector<char> source(std::max(kRingSize, blockSize), 'q');
    std::vector<char> destination(blockSize);
    const size_t blocks = std::max<size_t>(1, kBytesPerIteration / blockSize);
    // The source offset wraps after this many blocks: 16384 slots for 64-byte blocks, a single
    // slot for 1 MiB blocks.
    const size_t slots = source.size() / blockSize;
    for (auto _ : state)
    {
        for (size_t i = 0; i < blocks; ++i)
        {
            memcpy(destination.data(), source.data() + (i % slots) * blockSize, blockSize);
            benchmark::DoNotOptimize(destination.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * blocks * blockSize);
}
BENCHMARK(BM_MemcpyBaseline)->Arg(64)->Arg(1024)->Arg(16384)->Arg(1 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
