/*
 * Lets tests drive the update manager without precomputed files or a real thread pool. The core
 * makers write header fields at fixed byte offsets and hang at most one data block on a core,
 * taking both from Geo::AllocAligned, so they belong between KitFixture's SetUp and TearDown.
 * Properties asks for RGBM output, and DecodeRgbm with RgbmTolerance turns the resulting bytes
 * back into floats a test can compare. TestThreadGroup runs each phase on fresh threads and
 * records what was asked of it.
 */
#pragma once
#include "platform/enlighten/EnlightenData.h"
#include "platform/enlighten/EnlightenTesting.h"
#include "platform/enlighten/EnlightenUpdateManager.h"
#include <gtest/gtest.h>
#include <array>
#include <atomic>
#include <cmath>
#include <string>
#include <cstring>
#include <thread>
#include <vector>

// Precomputed objects built in memory, and a fixture with the kit's
// allocator installed.
namespace KitTest
{
inline Geo::GeoGuid Guid(uint32_t n) { return Geo::GeoGuid{n, 0, 0, 0}; }

// Bytes 0-15 hold the GUID, 16-19 the environment resolution and 20-23 the signature; the fields
// of each core type start at 24. memcpy is used because a byte array promises no alignment for
// wider types.
inline void WriteCoreHeader(uint8_t* header, const Geo::GeoGuid& guid, int32_t environmentResolution,
                            uint32_t signature = Enlighten::kCoreSignature)
{
    std::memcpy(header, &guid, 16);
    std::memcpy(header + 16, &environmentResolution, 4);
    std::memcpy(header + 20, &signature, 4);
}

inline void WriteInt(uint8_t* header, size_t offset, int32_t value) { std::memcpy(header + offset, &value, 4); }

// Copies the data, so the callers' local vectors may die on return.
inline Enlighten::DataBlock MakeBlock(const void* data, size_t bytes)
{
    Enlighten::DataBlock block{0, 0, static_cast<int32_t>(bytes), nullptr};
    block.m_Data = Geo::AllocAligned(bytes, 16, "test block");
    std::memcpy(block.m_Data, data, bytes);
    return block;
}

// A system core of width x height texels, all with the normal n (texels in
// `empty` get a zero normal), at the origin.
inline Enlighten::RadSystemCore* MakeSystemCore(const Geo::GeoGuid& guid, int32_t width, int32_t height,
                                                std::vector<std::array<float, 3>> normals, int32_t albedoWidth = 2,
                                                int32_t albedoHeight = 2, uint32_t signature = Enlighten::kCoreSignature)
{
    auto* core = static_cast<Enlighten::RadSystemCore*>(Geo::AllocAligned(sizeof(Enlighten::RadSystemCore), 16, "test core"));
    std::memset(core, 0, sizeof *core);
    WriteCoreHeader(core->m_Header, guid, 8, signature);
    WriteInt(core->m_Header, 24, width);
    WriteInt(core->m_Header, 28, height);
    WriteInt(core->m_Header, 32, albedoWidth);
    WriteInt(core->m_Header, 36, albedoHeight);
    std::vector<float> samples;
    for (int32_t t = 0; t < width * height; ++t)
    {
        // The list repeats over the texels: with 4 normals and 8 texels, texel 5 takes normals[1].
        // It must not be empty, as the remainder would divide by zero.
        const std::array<float, 3>& n = normals[t % normals.size()];
        samples.insert(samples.end(), {0.0f, 0.0f, 0.0f, n[0], n[1], n[2]});
    }
    core->m_Blocks[0] = MakeBlock(samples.data(), samples.size() * sizeof(float));
    return core;
}

inline Enlighten::RadProbeSetCore* MakeProbeSetCore(const Geo::GeoGuid& guid, int32_t count)
{
    auto* core = static_cast<Enlighten::RadProbeSetCore*>(Geo::AllocAligned(sizeof(Enlighten::RadProbeSetCore), 16, "test probes"));
    std::memset(core, 0, sizeof *core);
    WriteCoreHeader(core->m_Header, guid, 8);
    WriteInt(core->m_Header, 24, count);
    std::vector<float> positions(static_cast<size_t>(count) * 3, 0.0f);
    for (int32_t i = 0; i < count; ++i)
        positions[3 * i] = static_cast<float>(i);
    core->m_Blocks[0] = MakeBlock(positions.data(), positions.size() * sizeof(float));
    return core;
}

inline Enlighten::RadCubeMapCore* MakeCubeMapCore(const Geo::GeoGuid& guid, int32_t resolution)
{
    auto* core = static_cast<Enlighten::RadCubeMapCore*>(Geo::AllocAligned(sizeof(Enlighten::RadCubeMapCore), 16, "test cube"));
    std::memset(core, 0, sizeof *core);
    WriteCoreHeader(core->m_Header, guid, 8);
    WriteInt(core->m_Header, 24, resolution);
    return core;
}

// An environment of resolution 8 whose every texel is c.
inline std::vector<float> ConstantEnvironment(float r, float g, float b, int32_t resolution = 8)
{
    // Six faces of RGBA floats: resolution 8 gives 6 x 8 x 8 = 384 texels, or 1536 floats.
    std::vector<float> buffer;
    for (int32_t i = 0; i < 6 * resolution * resolution; ++i)
        buffer.insert(buffer.end(), {r, g, b, 1.0f});
    return buffer;
}

// Colour byte times the shared multiplier in the fourth byte times the range 5: bytes (255, 0, 0,
// 51) give 1 x 0.2 x 5 = 1.0 in red, and a multiplier of 0 gives black.
inline void DecodeRgbm(const uint8_t* texel, float out[3])
{
    for (int c = 0; c < 3; ++c)
        out[c] = texel[c] / 255.0f * (texel[3] / 255.0f) * 5.0f;
}

// The largest error RGBM of range 5 makes on a value up to `largest`.
inline float RgbmTolerance(float largest) { return 5.0f * (std::ceil(largest / 5.0f * 255.0f) / 255.0f) / 255.0f + 1e-3f; }

// A thread group of plain threads, started and stopped by the kit's update thread.
class TestThreadGroup : public Enlighten::IThreadGroup
{
public:
    explicit TestThreadGroup(int threads) : m_Count(threads) {}
    // Deletes the object, so a group must come from plain new, and no pointer to it may be used
    // after its release.
    void Release() override { delete this; }
    void StartThreads(void*) override { ++m_Starts; }
    void StopThreads() override { ++m_Stops; }
    int32_t GetNumThreads() const override { return m_Count; }
    void ProcessTasks(WorkItem* items, const wchar_t* phase) override
    {
        m_Phases.push_back(phase);
        std::vector<std::thread> threads;
        // One work item per thread, so items needs at least m_Count entries. Capturing it by
        // reference holds because the joins below end the threads before this call returns; i is
        // copied since the loop changes it.
        for (int i = 0; i < m_Count; ++i)
            threads.emplace_back([&items, i] { Enlighten::RunWorkItem(items[i]); });
        for (std::thread& t : threads)
            t.join();
    }

    int m_Count;
    std::atomic<int> m_Starts{0};
    std::atomic<int> m_Stops{0};
    std::vector<std::wstring> m_Phases; // written by the update thread only
};

inline Enlighten::UpdateManagerProperties Properties(Enlighten::IThreadGroup* group,
                                                     Enlighten::IGpuTextureAllocator* textures = nullptr)
{
    Enlighten::UpdateManagerProperties p{};
    p.m_GpuTextureAllocator = textures;
    p.m_IrradianceOutputFormat = Enlighten::kTextureFormatRgbm8;
    p.m_CubemapOutputFormat = Enlighten::kTextureFormatRgbm8;
    p.m_OutputFormatByteOrder = 1;
    p.m_SolveType = 1;
    p.m_ThreadGroup = group;
    p.m_WorkerThreadAffinity = ~0ull;
    return p;
}

// gtest makes a new fixture, and so a new allocator, for each test. A derived fixture calls this
// SetUp first and this TearDown last.
class KitFixture : public testing::Test
{
protected:
    void SetUp() override { Geo::SetMemoryAllocator(&m_Allocator); }
    void TearDown() override { Geo::SetMemoryAllocator(nullptr); }
    Geo::AnsiAllocator m_Allocator;
};
} // namespace KitTest
