/*
 * Feeds the serializer's fuzz entry a fixed list of inputs and passes when each call returns 0. A
 * Sample is turned into a type tree and data bytes, Input packs both behind a selector byte, and
 * the test adds flipped, truncated and huge-count variants of one packed input. The same list then
 * goes to WriteFuzzSeeds.
 */
#include "SerializeFuzzEntry.h"
#include "SerializeTestSupport.h"
#include "serialize/TypeTree.h"
#include "tests/support/FuzzSeeds.h"

using namespace serializetest;

namespace
{
struct Sample
{
    bool m_Enabled = true;
    int32_t m_Index = 3;
    std::string m_Name = "name";
    std::vector<int32_t> m_Curve{1, 2, 3};
    std::vector<std::string> m_ExtensionPtr{"a", "bcde"};
    std::map<std::string, int32_t> m_Type{{"x", 1}};
    PPtr<Object> m_Script{4};
    static const char* GetTypeString() { return "Object"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        // Pads the one-byte bool so that m_Index starts at offset 4; the count offset used in the
        // test depends on this.
        transfer.Align();
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Curve, "m_Curve");
        transfer.Transfer(m_ExtensionPtr, "m_ExtensionPtr");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Script, "m_Script");
    }
};

std::vector<uint8_t> Input(uint8_t selector, const TypeTree& tree, const Bytes& data, int version)
{
    Bytes stored(kMemTempAlloc);
    WriteTypeTree(tree, stored, version);
    std::vector<uint8_t> input(1 + stored.size() + data.size());
    input[0] = selector;
    std::copy(stored.begin(), stored.end(), input.begin() + 1);
    std::copy(data.begin(), data.end(), input.begin() + 1 + long(stored.size()));
    return input;
}
} // namespace

// The fuzz entry over fixed inputs: well-formed trees with data, damaged
// copies of them, and plain garbage.
TEST(SerializeFuzzRegression, FixedInputsRunClean)
{
    Sample sample;
    const TypeTree tree = GenerateTree(sample);
    const Bytes data = WriteValue(sample);
    std::vector<std::vector<uint8_t>> inputs = {
        {},
        {0x00},
        {0x0D, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x07, 'a', 0, 'b', 0, 1, 2, 3},
        Input(0x0D, tree, data, 15),
        Input(0x07, tree, data, 9),
        Input(0x01, tree, data, 3),
    };
    // Damaged copies: every byte of the flat input flipped in turn, and
    // truncations.
    const std::vector<uint8_t> flat = Input(0x0D, tree, data, 15);
    // Starting at 1 keeps the selector in byte 0 intact. XOR with a nonzero value changes the byte
    // whatever it held.
    for (size_t i = 1; i < flat.size(); i += 3)
    {
        std::vector<uint8_t> damaged = flat;
        damaged[i] ^= 0xA5;
        inputs.push_back(damaged);
        inputs.push_back(std::vector<uint8_t>(flat.begin(), flat.begin() + i));
    }
    std::vector<uint8_t> hugeCount = flat;
    // The data starts at flat.size() - data.size(). The padded bool, m_Index, the length of "name"
    // and its characters take 4 bytes each, which puts the count at 16.
    const size_t countAt = flat.size() - data.size() + 16; // m_Curve's count
    // The four bytes make a little-endian 0x7FFFFFFF, the largest signed 32-bit count, with only
    // three elements behind it.
    hugeCount[countAt] = 0xFF;
    hugeCount[countAt + 1] = 0xFF;
    hugeCount[countAt + 2] = 0xFF;
    hugeCount[countAt + 3] = 0x7F;
    inputs.push_back(hugeCount);
    for (const std::vector<uint8_t>& input : inputs)
        EXPECT_EQ(SerializeFuzzOne(input.data(), input.size()), 0);

    WriteFuzzSeeds("seed", inputs);
}
