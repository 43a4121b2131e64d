/*
 * Runs the resource image fuzz entry over hand-built inputs and damaged copies of them, expecting
 * 0 from each run. Input packs the selector, image and stored bytes in the entry's layout, and
 * CountAndOffset builds the stored form of an array that lies in the image. The fixture supplies
 * the file system that the entry mounts its memory files on. The undamaged seeds are also handed
 * to WriteFuzzSeeds.
 */
#include "ResourceImageFuzzEntry.h"
#include "SerializeTestSupport.h"
#include "core/math/AnimationCurve.h"
#include "files/FileSystem.h"
#include "files/StreamedResource.h"
#include "tests/support/FuzzSeeds.h"
#include <cstring>

using namespace serializetest;

namespace
{
class ResourceImageFuzzRegression : public SerializeTest
{
protected:
    void SetUp() override
    {
        SerializeTest::SetUp();
        CreateFileSystem();
    }
    void TearDown() override
    {
        DestroyFileSystem();
        SerializeTest::TearDown();
    }
};

std::string Input(uint8_t selector, const std::vector<uint8_t>& image, const std::vector<uint8_t>& stored)
{
    std::string input(1, char(selector));
    // The image size goes in as two bytes, low byte first, so an image may hold at most 65535
    // bytes.
    input += char(image.size() & 0xFF);
    input += char(image.size() >> 8);
    input.append(image.begin(), image.end());
    input.append(stored.begin(), stored.end());
    return input;
}

std::vector<uint8_t> CountAndOffset(uint32_t count, uint32_t offset)
{
    std::vector<uint8_t> stored;
    PutLittle(stored, count);
    PutLittle(stored, offset);
    return stored;
}
} // namespace

// The resource image fuzz entry over fixed inputs: curve keys, byte and float
// arrays and streamed resources, pointing inside, across and outside the
// image and at unaligned offsets, read natively and byte-swapped, with and
// without the image, and damaged copies of each.
TEST_F(ResourceImageFuzzRegression, FixedInputsRunClean)
{
    Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 5.0f)};
    // Sixteen filler bytes come first, so the two keyframes start at offset 16 and end with the
    // image.
    std::vector<uint8_t> image(16 + sizeof(keys), 7);
    std::memcpy(image.data() + 16, keys, sizeof(keys));
    std::vector<uint8_t> curveKeys = CountAndOffset(2, 16);
    PutLittle(curveKeys, int32_t(2));
    PutLittle(curveKeys, int32_t(1));
    AnimationCurve storedCurve;
    storedCurve.AddKey(Keyframe(0.0f, 2.0f));
    storedCurve.AddKey(Keyframe(3.0f, 4.0f));
    const Bytes inlineCurve = WriteValue(storedCurve);
    StreamedResource resource;
    resource.m_Source = "archive:/CAB-1/CAB-1.resS";
    resource.m_Offset = 4;
    resource.m_Size = 8;
    const Bytes inside = WriteValue(resource);
    resource.m_Source = "../outside.resS";
    const Bytes outside = WriteValue(resource);

    std::vector<std::string> seeds;
    // The stored bytes stay little-endian in both passes, so the swapped visitor sees a count of 2
    // as 0x02000000.
    for (uint8_t swap : {0, 1})
    {
        seeds.push_back(Input(0 | swap, image, curveKeys));
        // Three keys from offset 16 run one key past the end of the image.
        seeds.push_back(Input(0 | swap, image, CountAndOffset(3, 16)));
        seeds.push_back(Input(8 | swap, image, std::vector<uint8_t>(inlineCurve.begin(), inlineCurve.end())));
        seeds.push_back(Input(2 | swap, image, CountAndOffset(16, 8)));
        seeds.push_back(Input(2 | swap, image, CountAndOffset(1, 0xFFFFFFF0u)));
        seeds.push_back(Input(4 | swap, image, CountAndOffset(3, 16)));
        // Offset 2 is not a multiple of 4, so the floats lie unaligned.
        seeds.push_back(Input(4 | swap, image, CountAndOffset(2, 2)));
        seeds.push_back(Input(6 | swap, image, std::vector<uint8_t>(inside.begin(), inside.end())));
        seeds.push_back(Input(6 | swap, image, std::vector<uint8_t>(outside.begin(), outside.end())));
    }
    // The explicit length is needed because the literal begins with a zero byte. This input claims
    // 65535 image bytes and holds none.
    std::vector<std::string> inputs = {"", std::string("\x00\xFF\xFF", 3)};
    for (const std::string& seed : seeds)
        AppendWithDamagedCopies(inputs, seed, 1, 1, 0, static_cast<char>(0x80));
    for (const std::string& input : inputs)
        EXPECT_EQ(ResourceImageFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
    WriteFuzzSeeds("resource-image", seeds);
}
