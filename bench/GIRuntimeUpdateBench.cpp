// The GI runtime manager's update for a loaded scene of 16 systems in one
// atlas with nothing changed: the repairs compare digests and return, no
// atlas texture is dirty, the kit gets one update call. As the baseline in
// the same run: comparing two 128-bit digests alone.
#include "BenchEngine.h"
#include "files/FileAccessor.h"
#include "files/FileSystem.h"
#include "platform/enlighten/EnlightenDataFiles.h"
#include "platform/enlighten/EnlightenTesting.h"
#include "platform/enlighten/GeoCore.h"
#include "render/lighting/LightmapSettings.h"
#include "render/lighting/gi/EnlightenRuntimeManager.h"
#include "render/lighting/gi/GIFiles.h"
#include "render/lighting/gi/HLRTManager.h"
#include "render/lighting/gi/QuarnGeoStream.h"
#include "scene/ManagerContext.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The systems fill the atlas exactly, as 4 x 4 tiles of 16 texels in an atlas of size 64. A
// seventeenth would get a y offset of 64, past the edge.
const int kBenchSystems = 16;
const char* const kBenchFolder = "mem:/bench/GI/Scene";

// The file goes into a subfolder named by the first two characters of its name, and the writer
// callback fills it through a geo stream. A failed open returns without a report, so the scene is
// then built without that file.
template<class Writer>
void WriteBenchFile(const Hash128& key, const char* extension, Writer writer)
{
    const std::string name = GetGIFileName(key, extension);
    GetFileSystem()->CreateDirectoryRecursive((std::string(kBenchFolder) + "/" + name.substr(0, 2)).c_str());
    FileAccessor file;
    if (!file.Open((std::string(kBenchFolder) + "/" + name).c_str(), kFileWrite, 0))
        return;
    {
        // The stream has its own scope so that it is destroyed while the file under it is still
        // open.
        QuarnGeoStream stream(&file);
        writer(stream);
    }
    file.Close();
}

struct GIRuntimeBenchScene
{
    GIRuntimeBenchScene()
    {
        StartBenchEngine();
        if (GetFileSystem() == nullptr)
            CreateFileSystem();
        GetFileSystem()->MountMemoryFileSystem();
        // The allocator is a member handed over by address, so it has to stay alive until the
        // destructor sets the pointer back to null.
        Geo::SetMemoryAllocator(&allocator);
        settings = static_cast<LightmapSettings*>(
            ProduceObject(ClassID::LightmapSettings, 0, kMemBaseObject, kCreateObjectDefault));
        settings->ResetToDefaults();
        SetManagerInTable(kLightmapSettingsSlot, settings);
        EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 64;
        atlas.atlasHash = Hash128(0xA7, 0);
        atlas.firstSystemId = 0;
        mapping.m_SystemAtlases.push_back(atlas);
        for (int i = 0; i < kBenchSystems; ++i)
        {
            EnlightenSystemInformation system;
            system.atlasIndex = 0;
            // Four tiles to a row: system 6 sits at x = 2 * 16 = 32 and y = 1 * 16 = 16.
            system.atlasOffsetX = (i % 4) * 16;
            system.atlasOffsetY = (i / 4) * 16;
            // Each system has its own pair of hashes, system 3 for example 0x103 and 0x203. The
            // radiosity hash names the system's files and the input hash goes into the core's
            // header.
            system.inputSystemHash = Hash128(0x100 + uint64_t(i), 1);
            system.radiositySystemHash = Hash128(0x200 + uint64_t(i), 1);
            mapping.m_Systems.push_back(system);
            WriteSystem(system.radiositySystemHash, system.inputSystemHash);
        }
        runtime = std::make_unique<EnlightenRuntimeManager>(4);
        SetEnlightenRuntimeManager(runtime.get());
        runtime->LoadSceneGIData(kBenchFolder, nullptr);
        // The first frames send the environment and take the first solutions.
        for (int i = 0; i < 8; ++i)
            runtime->Update();
    }
    // Both global entries are cleared before the objects they point to are destroyed, and the
    // allocator is taken away last, after the runtime and the settings are gone.
    ~GIRuntimeBenchScene()
    {
        SetEnlightenRuntimeManager(nullptr);
        runtime.reset();
        SetManagerInTable(kLightmapSettingsSlot, nullptr);
        DestroySingleObject(settings);
        Geo::SetMemoryAllocator(nullptr);
    }
    // A 16 x 16 system facing +y with its normal texture and chart map.
    static void WriteSystem(const Hash128& data, const Hash128& guid)
    {
        const int size = 16;
        Enlighten::RadSystemCore core;
        // Blocks that are not set below stay zero; they are still handed to the file writer, which
        // gets all kBlockCount of them.
        std::memset(static_cast<void*>(&core), 0, sizeof core);
        // The input hash takes the first 16 bytes of the header, the six 32-bit fields bytes 16 to
        // 39.
        std::memcpy(core.m_Header, guid.hashData.bytes, 16);
        const int32_t fields[6] = {8, int32_t(Enlighten::kCoreSignature), size, size, size, size};
        std::memcpy(core.m_Header + 16, fields, sizeof fields);
        std::vector<float> texels;
        for (int i = 0; i < size * size; ++i)
            texels.insert(texels.end(), {0, 0, 0, 0, 1, 0});
        // Six floats a texel make 256 * 6 * 4 = 6144 bytes. The block only points into texels, so
        // the vector has to live until the writer below has run.
        core.m_Blocks[0] = Enlighten::DataBlock{0, 0, int32_t(texels.size() * 4), texels.data()};
        WriteBenchFile(data, "rsc.neo", [&](Geo::IGeoStream& s) {
            Enlighten::WriteDataFile(s, Enlighten::kDataKindRadSystemCore, core.m_Header, core.kHeaderSize,
                                     core.m_Blocks, core.kBlockCount);
        });
        std::vector<int32_t> normals = {size, size};
        normals.resize(normals.size() + size_t(size * size), 0x7F7FFF00);
        WriteBenchFile(data, "rnt", [&](Geo::IGeoStream& s) { s.Write(normals.data(), 4, normals.size()); });
        // The chart map has twice the resolution on each side: two size words of 32, then 32 * 32
        // = 1024 entries.
        std::vector<int32_t> chart = {size * 2, size * 2};
        chart.resize(chart.size() + size_t(size * size * 4), 1);
        WriteBenchFile(data, "ecm", [&](Geo::IGeoStream& s) { s.Write(chart.data(), 4, chart.size()); });
    }

    Geo::AnsiAllocator allocator;
    LightmapSettings* settings = nullptr;
    std::unique_ptr<EnlightenRuntimeManager> runtime;
};

void BM_GIRuntimeUpdateUnchanged(benchmark::State& state)
{
    GIRuntimeBenchScene scene;
    for (auto _ : state)
        scene.runtime->Update();
    state.SetItemsProcessed(state.iterations() * kBenchSystems);
    // The systems the kit holds, to show the scene is loaded.
    state.counters["kitSystems"] =
        double(Enlighten::Testing::GetSystems(*scene.runtime->GetUpdateManager()->GetWorker()).size());
}
BENCHMARK(BM_GIRuntimeUpdateUnchanged)->UseRealTime();

void BM_CompareTwoDigests(benchmark::State& state)
{
    Hash128 a(0x1234, 0x5678), b(0x1234, 0x5678);
    for (auto _ : state)
    {
        // Passing the operands through DoNotOptimize keeps the compiler from working out the
        // comparison of two known values ahead of the loop.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(a == b);
    }
}
BENCHMARK(BM_CompareTwoDigests);
} // namespace
BENCHMARK_MAIN();
