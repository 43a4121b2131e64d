#include "GIDataFuzzEntry.h"
#include "files/FileSystem.h"
#include "platform/enlighten/EnlightenDataFiles.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/FuzzSeeds.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Collects what a writer writes.
class StringStream : public Geo::IGeoStream
{
public:
    std::string m_Bytes;
    size_t Write(const void* source, size_t size, size_t count) override
    {
        m_Bytes.append(static_cast<const char*>(source), size * count);
        return count;
    }
    size_t Read(void*, size_t, size_t) override { return 0; }
    uint64_t GetPosition() const override { return m_Bytes.size(); }
    bool SetPosition(uint64_t) override { return false; }
    bool IsEof() const override { return false; }
    bool IsOk() const override { return true; }
};

template<class T>
std::string KitFile(bool (*write)(Geo::IGeoStream&, const T&))
{
    T object;
    std::memset(static_cast<void*>(&object), 0, sizeof object);
    std::vector<std::vector<uint8_t>> data;
    for (int b = 0; b < T::kBlockCount; ++b)
        data.push_back(std::vector<uint8_t>(static_cast<size_t>(4 * (b + 1)), static_cast<uint8_t>(b)));
    for (int b = 0; b < T::kBlockCount; ++b)
        object.m_Blocks[b] = Enlighten::DataBlock{1, 2, static_cast<int32_t>(data[b].size()), data[b].data()};
    StringStream stream;
    write(stream, object);
    return stream.m_Bytes;
}

std::string Ints(std::vector<int32_t> values)
{
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * 4);
}

// The GI data fuzz entry over fixed inputs: a good file of every kind and
// damaged and cut copies of each.
TEST(GIDataFuzzRegression, FixedInputsRunClean)
{
    InitializeMemoryLabelIDs();
    CreateFileSystem();
    Geo::AnsiAllocator allocator;
    Geo::SetMemoryAllocator(&allocator);
    const std::string files[7] = {
        KitFile<Enlighten::InputWorkspace>(&Enlighten::WriteInputWorkspace),
        KitFile<Enlighten::RadSystemCore>(&Enlighten::WriteRadSystemCore),
        KitFile<Enlighten::TextureAlbedoWorkspaceMaterialData>(&Enlighten::WriteTextureAlbedoWorkspace),
        KitFile<Enlighten::RadProbeSetCore>(&Enlighten::WriteRadProbeSetCore),
        Ints({8, 1, 2}),
        Ints({2, 2, 1, 2, 3, 4}),
        Ints({3, 1, 7, 7, 8}),
    };
    std::vector<std::string> inputs;
    for (int kind = 0; kind < 7; ++kind)
        AppendWithDamagedCopies(inputs, files[kind], 0, 3, 40, char(0xC3), std::string(1, char(kind)));
    WriteFuzzSeeds("gi_data", inputs);
    for (const std::string& input : inputs)
        GIDataFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    Geo::SetMemoryAllocator(nullptr);
    DestroyFileSystem();
}

class GIDataFuzzSceneRegression : public scenetest::SceneTest
{
};

// The scene mode over fixed inputs: a well-formed scene (a system inside its
// atlas) and copies whose offsets, sizes and indices run out of range; the
// same with light probes listing probe sets.
TEST_F(GIDataFuzzSceneRegression, FixedScenesRunClean)
{
    CreateFileSystem();
    auto shortBytes = [](int value) { return std::string{char(value & 0xFF), char((value >> 8) & 0xFF)}; };
    std::string good;
    good += char(0);                                      // one system
    good += shortBytes(16) + char(0);                     // atlas 0: 16, first system 0
    good += shortBytes(8) + char(1);                      // atlas 1
    good += char(0) + shortBytes(4) + shortBytes(8);      // system in atlas 0 at (4, 8)
    good += char(8) + shortBytes(2) + shortBytes(2) + shortBytes(2) + shortBytes(2);
    good += char(96);
    for (int i = 0; i < 4; ++i)
    {
        const float texel[6] = {0, 0, 0, 0, 1, 0};
        good += std::string(reinterpret_cast<const char*>(texel), sizeof texel);
    }
    good += char(6) + Ints({2, 2, 1, 2, 3, 4});
    good += char(18) + Ints({4, 4}) + std::string(64, char(1));
    std::vector<std::string> inputs;
    AppendWithDamagedCopies(inputs, good, 0, 1, 40, char(0xFF), std::string(1, char(0xF8)));
    inputs.push_back(std::string(1, char(0xF8)) + std::string(good).replace(1, 2, shortBytes(-30000)));
    inputs.push_back(std::string(1, char(0xF8)) + std::string(good).replace(8, 2, shortBytes(-3)));
    // The same scene with light probes of four probes listing one probe set
    // of two probes at offset 1, and copies whose probe count, offset, core
    // and probe-set count run out of range or go missing.
    const std::string probes = char(3) + shortBytes(4) + shortBytes(1) + shortBytes(2) + char(8) + shortBytes(2) +
                               char(24) + std::string(24, char(0));
    AppendWithDamagedCopies(inputs, good + probes, 0, 1, 40, char(0xFF), std::string(1, char(0xF8)));
    struct Change
    {
        size_t at;
        std::string bytes;
    };
    const Change changes[] = {
        {1, shortBytes(-5)},   // a negative probe count
        {1, shortBytes(0)},    // no probes
        {3, shortBytes(3)},    // the set runs past the output
        {3, shortBytes(-1)},   // a negative offset
        {7, std::string(1, char(0x88))},  // the set's core is missing
        {7, std::string(1, char(16))},    // a core of another environment resolution
        {8, shortBytes(9)},    // more probes than the core has positions
        {8, shortBytes(0)},    // a core without probes
        {0, std::string(1, char(2))},     // three sets, the other two without data
    };
    for (const Change& change : changes)
        inputs.push_back(std::string(1, char(0xF8)) + good + std::string(probes).replace(change.at, change.bytes.size(), change.bytes));
    // A core without probes for a set at the end of the output.
    inputs.push_back(std::string(1, char(0xF8)) + good +
                     std::string(probes).replace(3, 2, shortBytes(4)).replace(8, 2, shortBytes(0)));
    for (const std::string& input : inputs)
        GIDataFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    WriteFuzzSeeds("gi_data_scene", inputs);
    Geo::SetMemoryAllocator(nullptr);
    DestroyFileSystem();
}
} // namespace
