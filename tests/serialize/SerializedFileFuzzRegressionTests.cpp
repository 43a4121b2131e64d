#include "SerializedFileFuzzEntry.h"
#include "SerializedFileTestSupport.h"
#include "scene/GameObject.h"
#include "scene/Transform.h"
#include "tests/support/FuzzSeeds.h"

using namespace serializetest;

class SerializedFileFuzzRegressionTest : public SerializedFileTestBase
{
};

// The serialized file fuzz entry over fixed inputs: written files of every
// version, byte order and type-tree choice, damaged copies of them (bytes
// flipped, cut short) and garbage. Each must open or be refused without
// fault, and every producible object read.
TEST_F(SerializedFileFuzzRegressionTest, WrittenAndDamagedFilesRunClean)
{
    Quarn::GameObject* root = Produce<Quarn::GameObject>();
    root->SetName("Root");
    Transform* transform = Produce<Transform>();
    transform->ResetToDefaults();
    transform->SetLocalPosition(Vector3f(1, 2, 3));
    root->AttachComponent(*transform);
    Quarn::GameObject* child = Produce<Quarn::GameObject>();
    child->SetName("Child");
    Transform* childTransform = Produce<Transform>();
    childTransform->ResetToDefaults();
    child->AttachComponent(*childTransform);
    childTransform->SetParent(transform);

    std::vector<std::vector<uint8_t>> inputs = {{}, {0x00}, std::vector<uint8_t>(19, 0xFF), std::vector<uint8_t>(64, 0x00)};
    for (int version = 9; version <= 15; ++version)
        for (bool big : {false, true})
            for (bool trees : {false, true})
            {
                SerializedFileWriterOptions options;
                options.version = version;
                options.bigEndian = big;
                options.typeTrees = trees;
                SerializedFileWriter writer(options);
                writer.AddObject(*root, 1);
                writer.AddObject(*transform, 2);
                writer.AddObject(*child, 3);
                writer.AddObject(*childTransform, 4);
                Bytes bytes(kMemTempAlloc);
                ASSERT_TRUE(writer.WriteToMemory(bytes));
                const std::vector<uint8_t> file(bytes.begin(), bytes.end());
                inputs.push_back(file);
                // Damage: flipped bytes across the file (denser in the
                // header and metadata), and cuts.
                for (size_t i = 0; i < file.size(); i += (i < 256 ? 3 : 17))
                {
                    std::vector<uint8_t> damaged = file;
                    damaged[i] ^= uint8_t(0x5A + i);
                    inputs.push_back(damaged);
                }
                for (size_t cut = 0; cut < file.size(); cut += 61)
                    inputs.push_back(std::vector<uint8_t>(file.begin(), file.begin() + long(cut)));
            }
    // Garbage from a fixed generator.
    uint32_t state = 12345;
    for (int i = 0; i < 50; ++i)
    {
        std::vector<uint8_t> garbage(size_t(20 + i * 13));
        for (uint8_t& byte : garbage)
        {
            state = state * 1664525u + 1013904223u;
            byte = uint8_t(state >> 24);
        }
        garbage[8] = 0, garbage[9] = 0, garbage[10] = 0, garbage[11] = uint8_t(2 + i % 14);
        inputs.push_back(garbage);
    }

    for (const std::vector<uint8_t>& input : inputs)
        SerializedFileFuzzRead(input.data(), input.size());
    // The reader never asks its byte source for bytes past the file.
    EXPECT_EQ(scenetest::CountLog("m_FileSize - position < size"), 0);
    scenetest::ClearLog();

    WriteFuzzSeeds("serialized-file-seed", inputs);
}
