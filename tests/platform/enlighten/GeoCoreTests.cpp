/*
 * Tests the basic helpers of the Enlighten support code: the global allocator hook, the text form
 * and order of GUIDs, the albedo size in a core's header, and the writing of one instance's colour
 * into an emission texture. The data tests build their input byte by byte, so their offsets must
 * match the layout the functions read. Tests that set the allocator put it back to null at the
 * end, because the hook is global and the allocators live on the stack.
 */
#include "platform/enlighten/EnlightenData.h"
#include "platform/enlighten/GeoCore.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>

namespace
{
class FailingAllocator : public Geo::MemoryAllocator
{
public:
    // Acts as memory that has run out. Nothing is ever handed out, so Free has nothing to do.
    void* Allocate(size_t, size_t, const char*) override { return nullptr; }
    void Free(void*) override {}
};

TEST(GeoAllocator, AnswersNullWithoutAnAllocatorOrWhenItFails)
{
    Geo::SetMemoryAllocator(nullptr);
    EXPECT_EQ(Geo::AllocAligned(16, 16, "t"), nullptr);
    // Freeing null has to do nothing both here, without an allocator, and further down with one
    // set.
    Geo::Free(nullptr);

    FailingAllocator failing;
    Geo::SetMemoryAllocator(&failing);
    EXPECT_EQ(Geo::AllocAligned(16, 16, "t"), nullptr);

    Geo::AnsiAllocator ansi;
    Geo::SetMemoryAllocator(&ansi);
    void* p = Geo::AllocAligned(100, 64, "t");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    // A size of zero gives null, unlike malloc, which may return a pointer.
    EXPECT_EQ(Geo::AllocAligned(0, 16, "t"), nullptr);
    EXPECT_EQ(Geo::AllocAligned(16, 24, "t"), nullptr) << "not a power of two";
    // Given back while the allocator it came from is still set.
    Geo::Free(p);
    Geo::Free(nullptr);
    Geo::SetMemoryAllocator(nullptr);
}

TEST(GeoGuid, TextFormAndOrder)
{
    char text[Geo::kGeoGuidTextSize];
    Geo::GeoGuid guid{0x1, 0xABCDEF01u, 0, 0xFFFFFFFFu};
    EXPECT_STREQ(Geo::GeoGuidToString(guid, text, sizeof text), "00000001-abcdef01-00000000-ffffffff");
    char small[5];
    // Five chars hold four digits and the terminator: the text is cut to fit and still ends in a
    // zero.
    EXPECT_STREQ(Geo::GeoGuidToString(guid, small, sizeof small), "0000");
    // Earlier words weigh more: here the third word decides before the fourth is looked at, and
    // below the first word outweighs the three fives.
    EXPECT_TRUE((Geo::GeoGuid{0, 0, 0, 1} < Geo::GeoGuid{0, 0, 1, 0}));
    EXPECT_FALSE((Geo::GeoGuid{1, 0, 0, 0} < Geo::GeoGuid{0, 5, 5, 5}));
}

TEST(KitData, AlbedoSizeNeedsOurSignature)
{
    Enlighten::RadSystemCore core;
    std::memset(&core, 0, sizeof core);
    int32_t w = 0, h = 0;
    EXPECT_FALSE(Enlighten::GetTextureAlbedoSize(nullptr, w, h));
    // Both were 0 before the call, so -1 shows that a failure overwrites the outputs.
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    EXPECT_FALSE(Enlighten::GetTextureAlbedoSize(&core, w, h)) << "data of another kit";
    uint32_t signature = Enlighten::kCoreSignature;
    int32_t aw = 64, ah = 32;
    // The header is a plain byte array, so the values are copied in: the signature at byte 20, the
    // width at 32, the height at 36.
    std::memcpy(core.m_Header + 20, &signature, 4);
    std::memcpy(core.m_Header + 32, &aw, 4);
    std::memcpy(core.m_Header + 36, &ah, 4);
    EXPECT_TRUE(Enlighten::GetTextureAlbedoSize(&core, w, h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
}

TEST(KitData, UpdateMaterialWritesTheInstancesTexels)
{
    Geo::AnsiAllocator ansi;
    Geo::SetMemoryAllocator(&ansi);
    // Two instances over a 2 x 2 albedo texture: texels 0 and 3 belong to A,
    // texel 1 to B, texel 2 to none.
    Geo::GeoGuid a{1, 0, 0, 0}, b{2, 0, 0, 0};
    // The instance table: a 32-bit count, then 16 bytes per GUID, so 4 + 2 * 16 bytes.
    uint8_t table[4 + 32];
    int32_t count = 2;
    std::memcpy(table, &count, 4);
    std::memcpy(table + 4, &a, 16);
    std::memcpy(table + 20, &b, 16);
    // The texel map: width and height, then a 16-bit index into the table for each of the four
    // texels, with 0xFFFF for none.
    uint8_t map[8 + 8];
    int32_t size = 2;
    std::memcpy(map, &size, 4);
    std::memcpy(map + 4, &size, 4);
    const uint16_t indices[4] = {0, 1, 0xFFFF, 0};
    std::memcpy(map + 8, indices, 8);
    Enlighten::TextureAlbedoWorkspaceMaterialData workspace{};
    workspace.m_Blocks[0] = Enlighten::DataBlock{0, 0, sizeof table, table};
    workspace.m_Blocks[1] = Enlighten::DataBlock{0, 0, sizeof map, map};

    // Has to hold before going on, because scratch below is given just these 2 bytes.
    ASSERT_EQ(Enlighten::CalcMaterialGuidsLookupWorkspaceSize(&workspace), 2u);
    EXPECT_EQ(Enlighten::CalcMaterialGuidsLookupWorkspaceSize(nullptr), 0u);
    uint8_t scratch[2];
    uint8_t emission[16] = {};
    const float scale[4] = {97, 97, 97, 97};
    const float colour[4] = {97.0f, 48.5f, 0.0f, 1.0f};
    const Geo::GeoGuid any = Geo::GeoGuid::Invalid();
    ASSERT_TRUE(Enlighten::UpdateMaterialInAlbedoTextures(&workspace, nullptr, emission, 2, 2, a, any, any, scale,
                                                          colour, scratch));
    // Red is 97 / 97 = 1, which gives 255; green is 48.5 / 97 = 0.5, which gives 127.5 and rounds
    // to 128. Alpha is 255 for an input of 1, so it is not divided by the scale.
    const uint8_t lit[4] = {255, 128, 0, 255}, dark[4] = {0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(emission + 0, lit, 4), 0);
    EXPECT_EQ(std::memcmp(emission + 4, dark, 4), 0);
    EXPECT_EQ(std::memcmp(emission + 8, dark, 4), 0);
    EXPECT_EQ(std::memcmp(emission + 12, lit, 4), 0);

    // Unknown instance, wrong size, missing scratch: nothing is written.
    uint8_t untouched[16] = {};
    EXPECT_FALSE(Enlighten::UpdateMaterialInAlbedoTextures(&workspace, nullptr, untouched, 2, 2, Geo::GeoGuid{9, 0, 0, 0},
                                                           any, any, scale, colour, scratch));
    // 4 x 1 has as many texels as 2 x 2, so comparing the totals would not be enough to refuse it.
    EXPECT_FALSE(Enlighten::UpdateMaterialInAlbedoTextures(&workspace, nullptr, untouched, 4, 1, a, any, any, scale,
                                                           colour, scratch));
    EXPECT_FALSE(Enlighten::UpdateMaterialInAlbedoTextures(&workspace, nullptr, untouched, 2, 2, a, any, any, scale,
                                                           colour, nullptr));
    for (uint8_t byte : untouched)
        EXPECT_EQ(byte, 0);
    Geo::SetMemoryAllocator(nullptr);
}
} // namespace
