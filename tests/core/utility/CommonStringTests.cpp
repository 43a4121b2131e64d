/*
 * Checks a block of zero-terminated common texts, the hash table that finds them and the reference
 * type built on both. A lookup turns a text into a pointer into the block, so equal common texts
 * share one address. A text outside the table gets a counted heap copy, whose header the helpers
 * read directly. The fixture runs the initialise callbacks first, because the tests use the table
 * they leave ready.
 */
#include "core/utility/CommonString.h"
#include "core/utility/InitializeAndCleanup.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The table's texts in their fixed order.
const char* const kExpectedNames[] = {
    "AABB", "AnimationClip", "AnimationCurve", "AnimationState", "Array", "Base", "BitField", "bitset", "bool",
    "char", "ColorRGBA", "Component", "data", "deque", "double", "dynamic_array", "FastPropertyName", "first",
    "float", "Font", "GameObject", "Generic Mono", "GradientNEW", "GUID", "GUIStyle", "int", "list", "long long",
    "map", "Matrix4x4f", "MdFour", "MonoBehaviour", "MonoScript", "m_ByteSize", "m_Curve",
    "m_EditorClassIdentifier", "m_EditorHideFlags", "m_Enabled", "m_ExtensionPtr", "m_GameObject", "m_Index",
    "m_IsArray", "m_IsStatic", "m_MetaFlag", "m_Name", "m_ObjectHideFlags", "m_PrefabInternal",
    "m_PrefabParentObject", "m_Script", "m_StaticEditorFlags", "m_Type", "m_Version", "Object", "pair",
    "PPtr<Component>", "PPtr<GameObject>", "PPtr<Material>", "PPtr<MonoBehaviour>", "PPtr<MonoScript>",
    "PPtr<Object>", "PPtr<Prefab>", "PPtr<Sprite>", "PPtr<TextAsset>", "PPtr<Texture>", "PPtr<Texture2D>",
    "PPtr<Transform>", "Prefab", "Quaternionf", "Rectf", "RectInt", "RectOffset", "second", "set", "short", "size",
    "SInt16", "SInt32", "SInt64", "SInt8", "staticvector", "string", "TextAsset", "TextMesh", "Texture", "Texture2D",
    "Transform", "TypelessData", "UInt16", "UInt32", "UInt64", "UInt8", "unsigned int", "unsigned long long",
    "unsigned short", "vector", "Vector2f", "Vector3f", "Vector4f", "m_ScriptingClassIdentifier", ""};

// The four bytes before a heap text hold its header, with the holder count in the low 16 bits. Use
// it on heap copies alone: before a common text lie other bytes of the block.
uint32_t HeapCount(const CommonStringRef& ref)
{
    uint32_t header;
    // memcpy reads the header without an aliasing problem, as the pointer is to characters and not
    // to an integer.
    memcpy(&header, ref.c_str() - 4, 4);
    return header & 0xFFFF;
}

uint32_t HeapLabel(const CommonStringRef& ref)
{
    uint32_t header;
    memcpy(&header, ref.c_str() - 4, 4);
    // The memory label sits in the high 16 bits, directly above the count, which is why the count
    // must not overflow.
    return header >> 16;
}

class CommonStringTest : public ::testing::Test
{
protected:
    // Runs before each test, so the callbacks have to bear being called several times in one
    // process.
    void SetUp() override { ExecuteInitializeCallbacks(); }
};
}

TEST_F(CommonStringTest, BlockContentsAndOffsets)
{
    std::string expected;
    // Each text is added with its terminator, so AABB takes bytes 0 to 4 and AnimationClip starts
    // at 5. The last entry is a lone terminator at 1042, which makes the size 1043.
    for (const char* name : kExpectedNames)
        expected.append(name, strlen(name) + 1);
    ASSERT_EQ(expected.size(), 1043u);
    ASSERT_EQ(kCommonStringBlockSize, 1043u);
    // Compared by length and not as C strings, since the block is full of zero bytes.
    EXPECT_EQ(std::string(kCommonStringBlock, kCommonStringBlockSize), expected);
    EXPECT_EQ(std::size(kExpectedNames), 100u);

    struct Check
    {
        const char* text;
        int offset;
    } checks[] = {
        {"AABB", 0}, {"AnimationClip", 5}, {"Array", 49}, {"Base", 55}, {"data", 106}, {"first", 155},
        {"float", 161}, {"int", 222}, {"m_GameObject", 374}, {"m_Name", 427}, {"PPtr<Object>", 633},
        {"second", 778}, {"size", 795}, {"string", 840}, {"vector", 981}, {"Vector3f", 997},
        {"m_ScriptingClassIdentifier", 1015}, {"", 1042},
    };
    for (const Check& c : checks)
    {
        EXPECT_EQ(CommonStringOffset(c.text), c.offset) << c.text;
        std::string copy(c.text); // a buffer outside the block
        // The search goes by content: the argument is a separate buffer, yet the result points to
        // the entry in the block.
        EXPECT_EQ(FindCommonString(copy.c_str()), kCommonStringBlock + c.offset) << c.text;
    }
    EXPECT_EQ(CommonString::kInt, kCommonStringBlock + 222);
    EXPECT_EQ(CommonString::kEmpty, kCommonStringBlock + 1042);
    EXPECT_STREQ(CommonString::kPPtrMaterial, "PPtr<Material>");
    EXPECT_STREQ(CommonString::kUnsignedInt, "unsigned int");
}

TEST_F(CommonStringTest, LookupTable)
{
    const CommonStringTable* table = GetCommonStringTable();
    ASSERT_NE(table, nullptr);

    // Every text once, in the bucket of its hash, in block order; exact sizes.
    size_t total = 0;
    for (int b = 0; b < CommonStringTable::kBucketCount; ++b)
    {
        const CommonStringTable::Bucket& bucket = table->GetBucket(b);
        // Buckets are allocated to the exact number of entries, with no spare room.
        EXPECT_EQ(bucket.size, bucket.capacity);
        EXPECT_EQ(bucket.label, 59);
        for (size_t i = 0; i < bucket.size; ++i)
        {
            // The bucket index is the hash modulo 19, and the stored hash must match a fresh one.
            EXPECT_EQ(bucket.data[i].hash % 19, (uint32_t)b);
            EXPECT_EQ(bucket.data[i].hash, CommonStringHash(bucket.data[i].text));
            if (i > 0)
            {
                // Entries are compared by address. Rising addresses mean that they were added in
                // block order and that none appears twice in a bucket.
                EXPECT_LT(bucket.data[i - 1].text, bucket.data[i].text);
            }
        }
        total += bucket.size;
    }
    // With strictly rising addresses in each bucket and every entry in the bucket of its hash, a
    // total of 100 means that no text is missing or doubled.
    EXPECT_EQ(total, 100u);
    const CommonStringTable::Bucket& first = table->GetBucket(0);
    EXPECT_EQ(first.data[first.size - 1].text, CommonString::kEmpty); // entered last, hash 0

    // ELF hash over signed characters.
    EXPECT_EQ(CommonStringHash(""), 0u);
    // Each step shifts by four bits and adds the character: 0x69, then 0x690 + 0x6E = 0x6FE, then
    // 0x6FE0 + 0x74 = 0x7054.
    EXPECT_EQ(CommonStringHash("int"), 0x7054u);
    // The byte is widened to 0xFFFFFF80. The top four bits are folded in as 0xF0, giving
    // 0xFFFFFF70, and then cleared, which leaves 0x0FFFFF70. An unsigned byte would give 0x80.
    EXPECT_EQ(CommonStringHash("\x80"), 0x0FFFFF70u);

    EXPECT_EQ(table->Find("Int"), nullptr); // case-sensitive
    EXPECT_EQ(table->Find("m_Nam"), nullptr);
    EXPECT_EQ(table->Find(nullptr), nullptr);
    const char* inside = kCommonStringBlock + 1; // not an entry, but inside the block
    // A pointer that already lies in the block comes back unchanged, without a search, even from
    // the middle of an entry.
    EXPECT_EQ(table->Find(inside), inside);
}

TEST_F(CommonStringTest, RefSharesCommonEntries)
{
    CommonStringRef empty;
    EXPECT_EQ(empty.c_str(), CommonString::kEmpty);

    // The text is copied to a local buffer so that its address differs from both the block and the
    // literal used for the second handle.
    char buffer[16];
    strcpy(buffer, "m_Name");
    CommonStringRef a, b;
    a.Assign(buffer, kMemBaseObject);
    b.Assign("m_Name", kMemBaseObject);
    EXPECT_EQ(a.c_str(), kCommonStringBlock + 427);
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_TRUE(a.IsCommonString());

    a.Assign("", kMemBaseObject);
    EXPECT_EQ(a.c_str(), CommonString::kEmpty);

    CommonStringRef copy(b);
    EXPECT_EQ(copy.c_str(), b.c_str());
}

TEST_F(CommonStringTest, RefHeapCopiesAreCounted)
{
    CommonStringRef a, b;
    a.Assign("NotACommonName", kMemBaseObject);
    b.Assign("NotACommonName", kMemBaseObject);
    // Two assignments of the same uncommon text make two copies; sharing comes from copying a
    // handle, not from equal content.
    EXPECT_NE(a.c_str(), b.c_str());
    EXPECT_STREQ(a.c_str(), "NotACommonName");
    EXPECT_FALSE(a.IsCommonString());
    EXPECT_EQ(HeapCount(a), 1u);
    EXPECT_EQ(HeapCount(b), 1u);
    EXPECT_EQ(HeapLabel(a), (uint32_t)kMemBaseObject);
    // The allocation itself is 16-byte aligned and starts with the header, so the text begins four
    // bytes after an aligned address.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.c_str() - 4) % 16, 0u);

    {
        // The inner scope ends the life of this handle: the count goes from 1 to 2 on assignment
        // and back to 1 on destruction.
        CommonStringRef c;
        c = a;
        EXPECT_EQ(c.c_str(), a.c_str());
        EXPECT_EQ(HeapCount(a), 2u);
    }
    EXPECT_EQ(HeapCount(a), 1u);

    // Assigning a handle its own text, and copying it onto itself, keep it intact.
    a.Assign(a.c_str(), kMemBaseObject);
    // Releasing the old text before reading the new one would break here, since both are the same
    // memory.
    EXPECT_STREQ(a.c_str(), "NotACommonName");
    const CommonStringRef& alias = a;
    a = alias;
    EXPECT_STREQ(a.c_str(), "NotACommonName");
}

TEST_F(CommonStringTest, RefCountNeverCarriesIntoTheLabel)
{
    CommonStringRef original;
    original.Assign("ManyHolders", kMemString);
    // These copies plus the original fill the count to 0xFFFF, the most that 16 bits can hold.
    std::vector<CommonStringRef> holders(CommonStringRef::kMaxHolders - 1, original);
    EXPECT_EQ(HeapCount(original), 0xFFFFu);
    EXPECT_EQ(HeapLabel(original), (uint32_t)kMemString);

    // The 65536th holder gets a fresh copy under the same label.
    CommonStringRef extra(original);
    // One more increment would turn 0xFFFF into 0x10000, resetting the count to 0 and adding one
    // to the label. A separate copy avoids that.
    EXPECT_NE(extra.c_str(), original.c_str());
    EXPECT_STREQ(extra.c_str(), "ManyHolders");
    EXPECT_EQ(HeapCount(extra), 1u);
    EXPECT_EQ(HeapLabel(extra), (uint32_t)kMemString);
    EXPECT_EQ(HeapCount(original), 0xFFFFu);
    EXPECT_EQ(HeapLabel(original), (uint32_t)kMemString);

    holders.clear();
    // Every destroyed holder gives back one count, leaving the original's own.
    EXPECT_EQ(HeapCount(original), 1u);
}
