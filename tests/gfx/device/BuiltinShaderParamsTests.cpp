/*
 * Checks that built-in shader parameters are found by the same index in both directions, from
 * index to name and from name to index, and that the handles and matrix slots built on that lookup
 * address the right values. The lookup lists are shared by the whole process; two tests free them
 * with CleanupBuiltinShaderParamMaps and expect the next search to work again. The later tests
 * cover the table that binds mesh channels to shader inputs and the cache that keeps one vertex
 * declaration per layout. The cache is tested through a subclass that counts creations and
 * destructions, so no graphics device is needed.
 */
#include "GfxTestHelpers.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/device/VertexDeclarationCache.h"
#include <cstring>

TEST(BuiltinShaderParams, NameTablesByIndex)
{
    // Table sizes are written out as numbers, not taken from the header constants, so a table that
    // grows or shrinks fails here. With 17 matrix names, for example, index 16 must be the last
    // name and index 17 must give null.
    const struct { const char* (*get)(int); int count; int index; const char* name; } cases[] = {
        {&GetBuiltinPerObjectMatrixName, 7, 0, "glstate_matrix_mvp"},
        {&GetBuiltinPerObjectMatrixName, 7, 6, "_glesNormalMatrix"},
        {&GetBuiltinMatrixParamName, 17, 0, "quarn_MatrixV"},
        {&GetBuiltinMatrixParamName, 17, 1, "glstate_matrix_projection"},
        {&GetBuiltinMatrixParamName, 17, 9, "quarn_LightmapMatrix"},
        {&GetBuiltinMatrixParamName, 17, 16, "quarn_CameraInvProjection"},
        {&GetBuiltinVectorParamName, 180, 0, "quarn_LightColor0"},
        {&GetBuiltinVectorParamName, 180, 36, "_ProjectionParams"},
        {&GetBuiltinVectorParamName, 180, 58, "quarn_LODFade"},
        {&GetBuiltinVectorParamName, 180, 59, "quarn_LightmapST"},
        {&GetBuiltinVectorParamName, 180, 119, "quarn_DynamicLightmapDirectionality_TexelSize"},
        {&GetBuiltinVectorParamName, 180, 164, "_glesFrontMaterial.emission"},
        {&GetBuiltinVectorParamName, 180, 179, "_glesLightColor7"},
        {&GetBuiltinTextureName, 24, 0, "white"},
        {&GetBuiltinTextureName, 24, 13, "quarn_DynamicDirectionality"},
        {&GetBuiltinTextureName, 24, 23, "_PlanarReflectionTex2"},
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ(c.get(c.index), c.name);
        // The first index past the end and -1 both give null instead of reading outside the table.
        EXPECT_EQ(c.get(c.count), nullptr);
        EXPECT_EQ(c.get(-1), nullptr);
    }
}

TEST(BuiltinShaderParams, LookupsFindNamesAndAliases)
{
    CleanupBuiltinShaderParamMaps();   // found again on first use
    int index = -1;
    // This name begins with the whole of the next one, quarn_World2Shadow, so a lookup that
    // compared only the beginning could mix up 7 and 5.
    EXPECT_TRUE(FindBuiltinMatrixParam("quarn_World2Shadow2", &index));
    EXPECT_EQ(index, 7);
    EXPECT_TRUE(FindBuiltinMatrixParam("quarn_World2Shadow", &index));
    EXPECT_EQ(index, 5);
    // The light aliases resolve into groups of eight entries, one entry per light: position 8 + 2
    // = 10, spot direction 16 + 3 = 19, attenuation 24 + 0 = 24.
    EXPECT_TRUE(FindBuiltinVectorParam("glstate_light2_position", &index));
    EXPECT_EQ(index, 10);
    EXPECT_TRUE(FindBuiltinVectorParam("glstate_light3_spotDirection", &index));
    EXPECT_EQ(index, 19);
    EXPECT_TRUE(FindBuiltinVectorParam("glstate_light0_attenuation", &index));
    EXPECT_EQ(index, 24);
    EXPECT_TRUE(FindBuiltinTexture("grey", &index));
    EXPECT_EQ(index, 4);
    EXPECT_TRUE(FindBuiltinPerObjectMatrix("_World2Object", &index));
    EXPECT_EQ(index, 3);
    // A caller that only wants to know whether a name exists may pass null for the index.
    EXPECT_TRUE(FindBuiltinVectorParam("_Time", nullptr));

    // A marker value. A failed lookup must leave the caller's index alone, which is checked once
    // after the four misses below.
    index = 123;
    EXPECT_FALSE(FindBuiltinVectorParam("_time", &index));             // case matters
    EXPECT_FALSE(FindBuiltinMatrixParam("glstate_light2_position", &index));
    EXPECT_FALSE(FindBuiltinTexture("quarn_DynamicLightmap_HDR", &index));
    EXPECT_FALSE(FindBuiltinPerObjectMatrix("quarn_MatrixV", &index));
    EXPECT_EQ(index, 123);

    // Every name of every table finds its own index.
    for (int i = 0; i < kBuiltinVectorParamCount; ++i)
        EXPECT_TRUE(FindBuiltinVectorParam(GetBuiltinVectorParamName(i), &index) && index == i) << i;
    // Comparing with i also shows that a table has no name twice, since a repeated name could give
    // back only one of its two indices.
    for (int i = 0; i < kBuiltinMatrixParamCount; ++i)
        EXPECT_TRUE(FindBuiltinMatrixParam(GetBuiltinMatrixParamName(i), &index) && index == i) << i;
    for (int i = 0; i < kBuiltinTextureCount; ++i)
        EXPECT_TRUE(FindBuiltinTexture(GetBuiltinTextureName(i), &index) && index == i) << i;
}

// The lighting and camera code write built-in vectors through handles made
// once: the index found when the handle is made still addresses the same value
// after the lookup lists are freed and rebuilt, and an unknown name writes nothing.
TEST(BuiltinShaderParams, VectorHandleKeepsItsIndexAndIgnoresUnknownNames)
{
    // The handles are made before the lists are freed below. The unknown name differs from the
    // first one only in the case of one letter.
    const BuiltinVectorHandle position("_WorldSpaceLightPos0");
    const BuiltinVectorHandle alias("glstate_light2_position");
    const BuiltinVectorHandle unknown("_worldSpaceLightPos0");
    ASSERT_TRUE(position.IsValid());
    EXPECT_EQ(alias.GetIndex(), 10);
    EXPECT_FALSE(unknown.IsValid());
    EXPECT_EQ(unknown.GetIndex(), -1);

    // After this the handle must still give its index, so it can't depend on memory that belongs
    // to the lists.
    CleanupBuiltinShaderParamMaps();
    int found = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_WorldSpaceLightPos0", &found));
    EXPECT_EQ(position.GetIndex(), found);

    BuiltinShaderParamValues values;
    const BuiltinShaderParamValues before = values;
    unknown.Set(values, Vector4f(9, 9, 9, 9));
    // Comparing the whole block, not a single entry, catches a write that lands in any slot.
    EXPECT_EQ(0, memcmp(&values, &before, sizeof(values)));
    position.Set(values, Vector4f(1, 2, 3, 4));
    EXPECT_EQ(values.GetVectorParam(found), Vector4f(1, 2, 3, 4));
}

TEST(BuiltinShaderParams, MatrixSlotsOnlyForPerObjectNames)
{
    // The slots are only default constructed, and the loop at the end relies on that leaving every
    // location at -1.
    BuiltinMatrixParamSlot slots[kBuiltinPerObjectMatrixCount];
    // The four numbers all differ, so a mix-up between location, rows, columns and constant buffer
    // word would show.
    EXPECT_TRUE(SetBuiltinMatrixSlot(slots, "_Object2World", 8, 4, 3, 77));
    EXPECT_EQ(slots[2].location, 8);
    EXPECT_EQ(slots[2].rows, 4);
    EXPECT_EQ(slots[2].columns, 3);
    EXPECT_EQ(slots[2].constantBufferWord, 77);
    // A known matrix name, but from the other matrix table, so it has no slot here and is refused.
    EXPECT_FALSE(SetBuiltinMatrixSlot(slots, "quarn_MatrixV", 1, 4, 4, 0));
    for (int i = 0; i < kBuiltinPerObjectMatrixCount; ++i)
    {
        if (i != 2)
        {
            EXPECT_EQ(slots[i].location, -1);
        }
    }
}

TEST(ChannelAssigns, BindUnbindAndNames)
{
    ChannelAssigns channels;
    EXPECT_EQ(channels.GetTargetMap(), 0u);
    EXPECT_EQ(channels.GetSourceMap(), 0u);
    for (int t = 0; t < kShaderInputCount; ++t)
        EXPECT_EQ(channels.GetSourceForTarget(t), ChannelAssigns::kUnbound);

    // Binding to target -1 sets only the bit of the source channel; no shader input is tied to it
    // and the target map stays empty.
    channels.Bind(kShaderChannelNormal, -1);
    EXPECT_EQ(channels.GetTargetMap(), 0u);
    EXPECT_EQ(channels.GetSourceMap(), 1u << kShaderChannelNormal);

    channels.Bind(kShaderChannelTexCoord0, 4);
    EXPECT_EQ(channels.GetTargetMap(), 1u << 4);
    EXPECT_EQ(channels.GetSourceForTarget(4), kShaderChannelTexCoord0);
    // Unbind clears the target but not the source bit. The source map can therefore name channels
    // that no target uses any more.
    channels.Unbind(4);
    EXPECT_EQ(channels.GetTargetMap(), 0u);
    EXPECT_EQ(channels.GetSourceForTarget(4), ChannelAssigns::kUnbound);
    EXPECT_EQ(channels.GetSourceMap(), (1u << kShaderChannelNormal) | (1u << kShaderChannelTexCoord0));

    // Names match without regard to case. Plain TEXCOORD is the first set, channel 3, and numbered
    // names count on from 1, so TEXCOORD1 is 3 + 1 = 4 while TEXCOORD0 is not a name at all.
    const struct { const char* name; int channel; } names[] = {
        {"VERTEX", 0}, {"NORMAL", 1}, {"COLOR", 2}, {"TEXCOORD", 3}, {"TEXCOORD0", -1}, {"TEXCOORD1", 4},
        {"TEXCOORD3", 6}, {"TANGENT", 7}, {"tangent", 7}, {"Color", 2}, {"", -1}, {"POSITION", -1},
    };
    for (const auto& n : names)
        EXPECT_EQ(GetShaderChannelFromName(n.name), n.channel) << n.name;
    EXPECT_EQ(GetShaderChannelFromName(nullptr), -1);
}

namespace
{
class CountingDeclaration : public VertexDeclaration {};

// Overrides the two hooks through which the cache makes and frees declarations, and leaves the
// lookup itself to the base class.
class CountingDeclarationCache : public VertexDeclarationCache
{
public:
    int created = 0;
    std::vector<VertexDeclaration*> destroyed;

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override
    {
        // Counted before the layout is looked at, so attempts that end in null are included.
        ++created;
        // A layout without a position gets no declaration.
        return layout.channels[0].dimension == 0 ? nullptr : new CountingDeclaration();
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        // The cache hands over null entries too. They are recorded like the others, and delete
        // does nothing with them.
        destroyed.push_back(declaration);
        delete declaration;
    }
};
}  // namespace

TEST(VertexDeclarationCache, OneDeclarationPerLayoutAndClearDestroysAll)
{
    InitializeMemoryLabelIDs();
    CountingDeclarationCache cache;
    VertexChannelsLayout a = {};
    a.channels[0] = ChannelInfo{0, 0, 0, 3};
    // Equal content at another address: the cache has to compare layouts by value to return the
    // same declaration.
    VertexChannelsLayout a2 = a;
    VertexChannelsLayout b = a;
    b.channels[2] = ChannelInfo{0, 12, 2, 4};
    VertexChannelsLayout none = {};

    VertexDeclaration* first = cache.GetVertexDeclaration(a);
    EXPECT_EQ(cache.GetVertexDeclaration(a2), first);
    VertexDeclaration* second = cache.GetVertexDeclaration(b);
    EXPECT_NE(second, first);
    // A null result is remembered like any other, so asking twice creates once. Together with a
    // and b that makes three creations for five requests.
    EXPECT_EQ(cache.GetVertexDeclaration(none), nullptr);
    EXPECT_EQ(cache.GetVertexDeclaration(none), nullptr);
    EXPECT_EQ(cache.created, 3);
    EXPECT_EQ(cache.GetCount(), 3u);

    cache.Clear();
    EXPECT_EQ(cache.destroyed.size(), 3u);
    EXPECT_EQ(cache.GetCount(), 0u);
    cache.GetVertexDeclaration(a);
    EXPECT_EQ(cache.created, 4);
    // Cleared by hand while the object is still a complete CountingDeclarationCache; a virtual
    // call made from a base class destructor would not reach the overrides above.
    cache.Clear();
}
