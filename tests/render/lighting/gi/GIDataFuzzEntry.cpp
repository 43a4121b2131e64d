/*
 * Turns one string of bytes into GI data and runs the loading code on it. The first byte chooses
 * the route: most values put the remaining bytes in a memory file for a single reader, whose
 * result is freed at once, and the highest ones build a whole scene. The scene route takes bytes
 * in a fixed order through FuzzReader, fills the lightmap settings' mapping and writes the
 * matching files, then loads, updates and clears a temporary runtime manager. File keys come from
 * loop indices and not from the input, so mapping entries and files match whatever the bytes are.
 * The global manager slot and the current runtime manager are set only for the run.
 */
#include "GIDataFuzzEntry.h"
#include "GIFileTestSupport.h"
#include "files/FileAccessor.h"
#include "files/FileSystem.h"
#include "platform/enlighten/EnlightenDataFiles.h"
#include "render/lighting/gi/GIDataStore.h"
#include "render/lighting/gi/QuarnGeoStream.h"
#include "render/lighting/LightProbes.h"
#include "render/lighting/LightmapSettings.h"
#include "render/lighting/gi/EnlightenRuntimeManager.h"
#include "render/lighting/gi/GIFiles.h"
#include "scene/ClassRegistry.h"
#include "scene/ManagerContext.h"
#include "scene/ObjectRegistry.h"
#include "tests/support/FuzzProcess.h"
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const char* const kFuzzFile = "mem:/gi_fuzz_input";
}

void GIDataFuzzInitialize()
{
    // The scene mode makes the lightmap settings and the light probes as
    // objects and puts the settings in the manager table.
    InitializeFuzzSceneProcess();
}

int GIDataFuzzOne(const uint8_t* data, size_t size)
{
    // The selector is read from data[0], so an empty input has to stop here.
    if (size < 1 || GetFileSystem() == nullptr)
        return 0;
    // Tested before the modulo below, which would otherwise send 0xF8 (248) to kind 3.
    if (data[0] >= 0xF8)
        return GIDataFuzzScene(data + 1, size - 1);
    // Static because the Geo library keeps the pointer after this call returns. An allocator that
    // a caller has already installed stays in use.
    static Geo::AnsiAllocator allocator;
    if (Geo::GetMemoryAllocator() == nullptr)
        Geo::SetMemoryAllocator(&allocator);
    GetFileSystem()->MountMemoryFileSystem();
    {
        // The inner scope ends the writer's life before the same path is opened for reading.
        FileAccessor out;
        if (!out.Open(kFuzzFile, kFileWrite, 0))
            return 0;
        uint64_t written = 0;
        // An input of just the selector still leaves an empty file, so the readers also meet a
        // length of 0.
        if (size > 1)
            out.Write(size - 1, data + 1, &written);
        out.Close();
    }
    FileAccessor file;
    if (!file.Open(kFuzzFile, kFileRead, 3))
        return 0;
    // Three of the readers take the file's length besides the stream: visibility, normal texture
    // and chart map.
    const uint64_t fileSize = file.Length();
    QuarnGeoStream stream(&file);
    // Selector 9 gives kind 2, for example, and 6 falls to the default. Each result goes straight
    // into its free function, which therefore has to accept what a failed read returns.
    switch (data[0] % 7)
    {
    case 0: Enlighten::FreeInputWorkspace(Enlighten::ReadInputWorkspace(stream, 4)); break;
    case 1: Enlighten::FreeRadSystemCore(Enlighten::ReadRadSystemCore(stream, 0)); break;
    case 2: Enlighten::FreeTextureAlbedoWorkspace(Enlighten::ReadTextureAlbedoWorkspace(stream, 1)); break;
    case 3: Enlighten::FreeRadProbeSetCore(Enlighten::ReadRadProbeSetCore(stream, 0xFFFFFFFFu)); break;
    case 4: Geo::Free(ReadVisibilityData(stream, fileSize)); break;
    case 5: Geo::Free(ReadRadiosityNormalTexture(stream, fileSize)); break;
    default: GIChartMap::Destroy(ReadGIChartMap(stream, fileSize)); break;
    }
    return 0;
}

namespace
{
// The scene path whose GI folder (GetSceneGIFolder) is kFuzzSceneFolder.
const char* const kFuzzScenePath = "mem:/fuzz/Scene.scene";
const char* const kFuzzSceneFolder = "mem:/fuzz/GI/Scene";

// Reads fuzz bytes in order; zeros once they run out.
struct FuzzReader
{
    const uint8_t* data;
    size_t size;
    // Shared by all the read methods and never moved past size, so the order of the calls decides
    // which bytes a field gets.
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // The cast through int16_t brings in the sign: two 0xFF bytes give -1. Results lie between
    // -32768 and 32767.
    int32_t Short() { return int32_t(int16_t(uint16_t(Byte()) | uint16_t(Byte()) << 8)); }
    std::vector<uint8_t> Rest(size_t count)
    {
        // May give fewer bytes than asked: with 10 bytes, 8 of them used, a count of 96 returns 2.
        // The inner min keeps the unsigned subtraction from wrapping.
        const size_t n = std::min(count, size - std::min(size, at));
        std::vector<uint8_t> out(data + at, data + at + n);
        at += n;
        return out;
    }
};

void WriteFuzzFile(const Hash128& key, const char* extension, const void* bytes, size_t size)
{
    const std::string name = GetGIFileName(key, extension);
    // The folder named by the first two characters of the file name has to exist before the file
    // is opened.
    GetFileSystem()->CreateDirectoryRecursive((std::string(kFuzzSceneFolder) + "/" + name.substr(0, 2)).c_str());
    FileAccessor file;
    if (!file.Open((std::string(kFuzzSceneFolder) + "/" + name).c_str(), kFileWrite, 0))
        return;
    uint64_t written = 0;
    // With no bytes the file is still created, so the loader meets an empty file and not an absent
    // one.
    if (size > 0)
        file.Write(size, bytes, &written);
    file.Close();
}

template<class Writer>
void WriteFuzzStream(const Hash128& key, const char* extension, Writer writer)
{
    gitest::WriteGIFile(kFuzzSceneFolder, key, extension, writer);
}
} // namespace

int GIDataFuzzScene(const uint8_t* data, size_t size)
{
    if (GetFileSystem() == nullptr)
        return 0;
    static Geo::AnsiAllocator allocator;
    if (Geo::GetMemoryAllocator() == nullptr)
        Geo::SetMemoryAllocator(&allocator);
    GetFileSystem()->MountMemoryFileSystem();
    LightmapSettings* settings =
        static_cast<LightmapSettings*>(ProduceObject(LightmapSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (settings == nullptr)
        return 0;
    settings->ResetToDefaults();
    // Must be in the slot before the runtime manager loads the scene.
    SetManagerInTable(kLightmapSettingsSlot, settings);

    // The order of reads from here on is the input format. FixedScenesRunClean builds its bytes by
    // hand in this order and patches them by offset, so a moved read changes what those inputs
    // mean.
    FuzzReader in{data, size};
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    // One to three systems; an exhausted reader gives 0 and so one system.
    const int systems = 1 + in.Byte() % 3;
    for (int atlas = 0; atlas < 2; ++atlas)
    {
        // The remainder keeps the sign of the short: -30000 % 2048 gives an atlas size of -1328.
        EnlightenSystemAtlasInformation record;
        // Sizes below 2048 (negative ones too): a valid atlas of the largest
        // size would only spend the fuzzer's memory on its textures.
        record.atlasSize = in.Short() % 2048;
        record.atlasHash = Hash128(0xA0, uint64_t(atlas));
        // Read as a signed byte, so the id can be negative or far above the number of systems.
        record.firstSystemId = int(int8_t(in.Byte()));
        mapping.m_SystemAtlases.push_back(record);
    }
    for (int i = 0; i < systems; ++i)
    {
        EnlightenSystemInformation system;
        // Ranges from -128 to 127 although just atlases 0 and 1 exist, so out-of-range indices
        // reach the loader.
        system.atlasIndex = int(int8_t(in.Byte()));
        system.atlasOffsetX = in.Short();
        system.atlasOffsetY = in.Short();
        system.inputSystemHash = Hash128(0x10 + uint64_t(i), 1);
        system.radiositySystemHash = Hash128(0x20 + uint64_t(i), 1);
        mapping.m_Systems.push_back(system);

        Enlighten::RadSystemCore core;
        std::memset(static_cast<void*>(&core), 0, sizeof core);
        // The core's header starts with the same input system hash that the mapping holds; the six
        // integers follow from byte 16.
        std::memcpy(core.m_Header, system.inputSystemHash.hashData.bytes, 16);
        // A braced list is evaluated from left to right, so the fields take their bytes in this
        // order. The signature is the real constant and uses no input.
        const int32_t fields[6] = {int32_t(in.Byte()), int32_t(Enlighten::kCoreSignature), in.Short(), in.Short(),
                                   in.Short(), in.Short()};
        std::memcpy(core.m_Header + 16, fields, sizeof fields);
        const std::vector<uint8_t> texels = in.Rest(in.Byte());
        // The block points into texels and owns nothing, so the vector has to live until the file
        // is written.
        core.m_Blocks[0] = Enlighten::DataBlock{0, 0, int32_t(texels.size()), const_cast<uint8_t*>(texels.data())};
        WriteFuzzStream(system.radiositySystemHash, "rsc.neo", [&](Geo::IGeoStream& s) {
            Enlighten::WriteDataFile(s, Enlighten::kDataKindRadSystemCore, core.m_Header, core.kHeaderSize, core.m_Blocks,
                                     core.kBlockCount);
        });
        // The length byte counts 32-bit values: 6 asks for 24 bytes, and the largest request is
        // 1020.
        const std::vector<uint8_t> normals = in.Rest(size_t(in.Byte()) * 4);
        WriteFuzzFile(system.radiositySystemHash, "rnt", normals.data(), normals.size());
        const std::vector<uint8_t> chart = in.Rest(size_t(in.Byte()) * 4);
        WriteFuzzFile(system.radiositySystemHash, "ecm", chart.data(), chart.size());
    }
    // Light probes when the next byte asks for them: a probe count and up to
    // three probe sets (offsets, sizes and the cores' probe counts as they
    // come); a set's core is written unless its byte's bit 7 says otherwise.
    LightProbes* probes = nullptr;
    if (const uint8_t wanted = in.Byte())
    {
        probes = LightProbes::Create();
        // A negative count becomes 0 before the cast; -5 as a size_t would ask for an enormous
        // array.
        probes->m_Positions.resize(size_t(std::max(0, in.Short())));
        // The byte that switched the probes on also gives the number of sets: 3 gives one, 1 gives
        // two and 2 gives three.
        const int sets = 1 + wanted % 3;
        for (int i = 0; i < sets; ++i)
        {
            ProbeSetIndex set;
            set.hash = Hash128(0x30 + uint64_t(i), 1);
            set.offset = in.Short();
            set.size = in.Short();
            probes->m_ProbeSets.push_back(set);
            const uint8_t mode = in.Byte();
            Enlighten::RadProbeSetCore core;
            std::memset(static_cast<void*>(&core), 0, sizeof core);
            // The guid in the header differs from the set's hash, which is the key the file is
            // written under.
            const Hash128 guid(0x40 + uint64_t(i), 1);
            std::memcpy(core.m_Header, guid.hashData.bytes, 16);
            // The low seven bits of the mode go into the header while bit 7 controls the write:
            // 0x88 means a field of 8 and no file.
            const int32_t fields[3] = {int32_t(mode & 0x7F), int32_t(Enlighten::kCoreSignature), in.Short()};
            std::memcpy(core.m_Header + 16, fields, sizeof fields);
            const std::vector<uint8_t> positions = in.Rest(in.Byte());
            core.m_Blocks[0] =
                Enlighten::DataBlock{0, 0, int32_t(positions.size()), const_cast<uint8_t*>(positions.data())};
            // Only the write is skipped. The core's bytes have been read by now, so the next set
            // starts at the same place in the input either way.
            if ((mode & 0x80) == 0)
                WriteFuzzStream(set.hash, "rpc.neo", [&](Geo::IGeoStream& s) { Enlighten::WriteRadProbeSetCore(s, core); });
        }
        settings->m_LightProbes = PPtr<Object>(probes->GetInstanceID());
    }
    {
        // The scope destroys the manager before the settings and the probes it was loaded from.
        EnlightenRuntimeManager manager(2);
        // The module's own manager, when there is one, is put back after.
        EnlightenRuntimeManager* previous = GetEnlightenRuntimeManager();
        SetEnlightenRuntimeManager(&manager);
        manager.OnSceneLoaded(kFuzzScenePath);
        manager.Update();
        // Cleared while it is still the current manager; the previous one is put back afterwards.
        manager.Clear();
        SetEnlightenRuntimeManager(previous);
    }
    // The slot is emptied first so that the table never points at a destroyed object. The probes
    // go after the settings that refer to them.
    SetManagerInTable(kLightmapSettingsSlot, nullptr);
    DestroySingleObject(settings);
    if (probes != nullptr)
        DestroySingleObject(probes);
    return 0;
}
