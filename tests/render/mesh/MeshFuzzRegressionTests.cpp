#include "MeshFuzzEntry.h"
#include "MeshTestSupport.h"
#include "serialize/ObjectImage.h"
#include "tests/support/FuzzSeeds.h"

using namespace meshtest;

namespace
{
class MeshFuzzRegression : public MeshTest
{
};

// The mesh fuzz entry over fixed inputs: a mesh with every channel, skin,
// two sub-meshes and a blend shape, stored raw and compressed, native and
// swapped, read streamed and through the type tree, and damaged copies of
// each.
TEST_F(MeshFuzzRegression, FixedInputsRunClean)
{
    Mesh* mesh = MakeFullMesh(5, ChannelFormat{kChannelFormatFloat, 4});
    MeshTestAccess::Skin(*mesh).resize_initialized(5, BoneInfluence{{0.5f, 0.25f, 0.125f, 0.125f}, {0, 1, 2, 3}});
    const uint32_t second[] = {4, 3, 2};
    mesh->SetSubMeshCount(2, false);
    mesh->SetTriangles(second, 3, 1);
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    shapes.vertices.push_back(BlendShapeVertex{Vector3f(1, 2, 3), Vector3f(0, 1, 0), Vector3f(1, 0, 0), 2});
    shapes.shapes.push_back(MeshBlendShape{0, 1, true, true});
    MeshBlendShapeChannel channel;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    shapes.fullWeights.push_back(100.0f);
    std::vector<std::string> inputs;
    for (int level : {0, 2})
    {
        mesh->SetMeshCompression(level);
        for (bool swapped : {false, true})
        {
            dynamic_array<uint8_t> image(kMemTempAlloc);
            WriteObjectToMemory(*mesh, image, swapped ? uint32_t(kTransferSwapEndianess) : 0);
            const std::string bytes(image.begin(), image.end());
            for (char typeTree : {char(0), char(2)})
                AppendWithDamagedCopies(inputs, bytes, 4, 5, 40, char(0x81), std::string(1, char(typeTree | (swapped ? 1 : 0))));
        }
    }
    WriteFuzzSeeds("mesh", inputs);
    for (const std::string& input : inputs)
        MeshFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    scenetest::ClearLog();
}
} // namespace
