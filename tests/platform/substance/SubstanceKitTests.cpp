#include "platform/substance/Substance.h"
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

namespace
{
std::vector<SubstancePackageGraph> TwoGraphs()
{
    SubstancePackageGraph a;
    a.name = "a";
    a.inputs = {{1, 0, "size"}, {2, 4, "seed"}};
    a.outputs = {{10, "diffuse"}, {11, "normal"}};
    SubstancePackageGraph b;
    b.name = "b";
    b.inputs = {{3, 0, "y"}};
    b.outputs = {{12, "mask"}};
    return {a, b};
}

std::vector<std::tuple<unsigned, unsigned, unsigned>> g_Collisions;
void RecordCollision(SubstanceLinkerHandle*, unsigned kind, unsigned oldUID, unsigned newUID)
{
    g_Collisions.emplace_back(kind, oldUID, newUID);
}

// A linker context and handle for one test, released at the end.
struct Linker
{
    Linker()
    {
        EXPECT_EQ(substanceLinkerContextInit(&context, Substance_Linker_API_Version, 19), 0);
        EXPECT_EQ(substanceLinkerContextSetCallback(context, Substance_Linker_Callback_UIDCollision,
                                                    reinterpret_cast<void*>(&RecordCollision)),
                  0);
        EXPECT_EQ(substanceLinkerHandleInit(&handle, context), 0);
        g_Collisions.clear();
    }
    ~Linker()
    {
        substanceLinkerHandleRelease(handle);
        substanceLinkerContextRelease(context);
    }
    std::vector<SubstanceInputDesc> LinkAndDescribe(std::vector<uint8_t>* kept = nullptr)
    {
        const void* data = nullptr;
        size_t size = 0;
        EXPECT_EQ(substanceLinkerHandleLink(handle, &data, &size), 0);
        if (kept != nullptr)
            kept->assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        SubstanceHandle* rendering = nullptr;
        EXPECT_EQ(substanceHandleInit(&rendering, nullptr, data, size, nullptr), 0);
        std::vector<SubstanceInputDesc> inputs;
        SubstanceInputDesc desc{};
        for (unsigned i = 0; substanceHandleGetInputDesc(rendering, i, &desc) == 0; ++i)
            inputs.push_back(desc);
        substanceHandleRelease(rendering);
        return inputs;
    }
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* handle = nullptr;
};

std::vector<unsigned> UIDs(const std::vector<SubstanceInputDesc>& inputs)
{
    std::vector<unsigned> uids;
    for (const SubstanceInputDesc& input : inputs)
        uids.push_back(input.inputId);
    return uids;
}

// The package format reads back what it wrote; damaged packages are refused.
TEST(SubstanceKit, PackageRoundTripAndDamagedPackages)
{
    const std::vector<uint8_t> bytes = substanceWritePackage(TwoGraphs());
    std::vector<SubstancePackageGraph> graphs;
    ASSERT_TRUE(substanceReadPackage(bytes.data(), bytes.size(), graphs));
    ASSERT_EQ(graphs.size(), 2u);
    EXPECT_EQ(graphs[0].inputs[1].name, "seed");
    EXPECT_EQ(graphs[0].inputs[1].kind, 4u);
    EXPECT_EQ(graphs[1].outputs[0].uid, 12u);

    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(substanceReadPackage(bytes.data(), cut, graphs)) << cut;
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(substanceReadPackage(longer.data(), longer.size(), graphs));
    std::vector<uint8_t> huge = bytes;
    std::memset(huge.data() + 8, 0xFF, 4); // graph count
    EXPECT_FALSE(substanceReadPackage(huge.data(), huge.size(), graphs));

    Linker linker;
    EXPECT_NE(substanceLinkerHandlePushAssemblyMemory(linker.handle, bytes.data(), bytes.size() - 1), 0);
    SubstancePackageGraph twice;
    twice.name = "twice";
    twice.inputs = {{5, 0, "a"}};
    twice.outputs = {{5, "b"}};
    const std::vector<uint8_t> repeated = substanceWritePackage({twice});
    EXPECT_NE(substanceLinkerHandlePushAssemblyMemory(linker.handle, repeated.data(), repeated.size()), 0);
    const void* data = nullptr;
    size_t size = 0;
    EXPECT_EQ(substanceLinkerHandleLink(linker.handle, &data, &size), Substance_Error_NothingToLink);
}

// A package pushed again is a second instance: every UID the first holds is
// renamed and reported, and the linked data lists both instances' inputs.
TEST(SubstanceKit, SecondPushRenamesEveryTakenUID)
{
    const std::vector<uint8_t> bytes = substanceWritePackage(TwoGraphs());
    Linker linker;
    ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(linker.handle, bytes.data(), bytes.size()), 0);
    EXPECT_TRUE(g_Collisions.empty());
    ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(linker.handle, bytes.data(), bytes.size()), 0);
    ASSERT_EQ(g_Collisions.size(), 6u);
    std::vector<unsigned> renamedInputs;
    std::set<unsigned> taken = {1, 2, 3, 10, 11, 12};
    for (const auto& [kind, oldUID, newUID] : g_Collisions)
    {
        EXPECT_TRUE(taken.insert(newUID).second) << newUID;
        if (kind == Substance_Linker_UIDCollision_Input)
            renamedInputs.push_back(newUID);
    }
    EXPECT_EQ(std::get<0>(g_Collisions[0]), unsigned(Substance_Linker_UIDCollision_Output));
    EXPECT_EQ(std::get<1>(g_Collisions[0]), 10u);
    const std::vector<unsigned> uids = UIDs(linker.LinkAndDescribe());
    std::vector<unsigned> expected = {1, 2, 3};
    expected.insert(expected.end(), renamedInputs.begin(), renamedInputs.end());
    EXPECT_EQ(uids, expected);
}

// Shuffled outputs need known sources; fixed inputs leave the linked data;
// selection needs known outputs; kept linked data opens without its size.
TEST(SubstanceKit, OutputsInputsAndKeptData)
{
    const std::vector<uint8_t> bytes = substanceWritePackage(TwoGraphs());
    Linker linker;
    ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(linker.handle, bytes.data(), bytes.size()), 0);
    SubstanceOutputShuffle shuffle;
    std::memset(&shuffle, 0, sizeof(shuffle));
    for (int c = 0; c < 4; ++c)
        shuffle.channels[c] = {11, unsigned(c), 0.0f, 1.0f};
    unsigned created = 0;
    ASSERT_EQ(substanceLinkerHandleCreateOutput(linker.handle, &created, 0, 1, 2, &shuffle), 0);
    EXPECT_NE(created, 0u);
    shuffle.channels[2].sourceUID = 99;
    unsigned rejected = 0;
    EXPECT_EQ(substanceLinkerHandleCreateOutput(linker.handle, &rejected, 0, 1, 2, &shuffle), Substance_Error_UnknownUID);
    EXPECT_EQ(substanceLinkerHandleSelectOutputs(linker.handle, Substance_Linker_Select_UnselectAll, 0), 0);
    EXPECT_EQ(substanceLinkerHandleSelectOutputs(linker.handle, Substance_Linker_Select_Select, 10), 0);
    EXPECT_EQ(substanceLinkerHandleSelectOutputs(linker.handle, Substance_Linker_Select_Select, 77), Substance_Error_UnknownUID);
    const int constant[4] = {9, 0, 0, 0};
    EXPECT_EQ(substanceLinkerHandleFixInput(linker.handle, 2, constant), 0);
    EXPECT_NE(substanceLinkerHandleFixInput(linker.handle, 2, constant), 0);
    std::vector<uint8_t> kept;
    EXPECT_EQ(UIDs(linker.LinkAndDescribe(&kept)), (std::vector<unsigned>{1, 3}));

    SubstanceHandle* reopened = nullptr;
    ASSERT_EQ(substanceHandleInit(&reopened, nullptr, kept.data(), 0, nullptr), 0);
    SubstanceInputDesc desc{};
    EXPECT_EQ(substanceHandleGetInputDesc(reopened, 1, &desc), 0);
    EXPECT_EQ(desc.inputId, 3u);
    EXPECT_NE(substanceHandleGetInputDesc(reopened, 2, &desc), 0);
    substanceHandleRelease(reopened);

    for (size_t cut = 0; cut < kept.size(); ++cut)
    {
        SubstanceHandle* damaged = nullptr;
        EXPECT_NE(substanceHandleInit(&damaged, nullptr, kept.data(), cut == 0 ? 1 : cut, nullptr), 0) << cut;
        EXPECT_EQ(damaged, nullptr);
    }
}

// The context takes only the engine's API version and identifier.
TEST(SubstanceKit, ContextChecksVersionAndEngine)
{
    SubstanceLinkerContext* context = nullptr;
    EXPECT_NE(substanceLinkerContextInit(&context, 65536, 19), 0);
    EXPECT_EQ(context, nullptr);
    EXPECT_NE(substanceLinkerContextInit(&context, Substance_Linker_API_Version, 18), 0);
    ASSERT_EQ(substanceLinkerContextInit(&context, Substance_Linker_API_Version, 19), 0);
    EXPECT_NE(substanceLinkerContextSetCallback(context, 3, nullptr), 0);
    EXPECT_EQ(substanceLinkerContextRelease(context), 0);
}
} // namespace
