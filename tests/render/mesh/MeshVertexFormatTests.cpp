/*
 * Follows a mesh's vertex channels to the declaration and streams that a draw binds. A manager
 * interns each channel layout as one format, and the format caches declarations by wanted channels
 * and second format. Channels the device requires but the meshes lack come from a scratch stream
 * placed after the mesh streams. A draw has four streams at most: an additional mesh that does not
 * fit is left out, and a draw that still needs more is refused. The tests set the required
 * channels in the caps before they ask for formats.
 */
#include "MeshTestSupport.h"
#include "render/mesh/MeshVertexFormat.h"
#include "tests/gfx/device/GfxTestHelpers.h"

using namespace meshtest;
using scenetest::TakeLog;

namespace
{
class MeshVertexFormatTest : public MeshTest
{
protected:
    MeshVertexFormatTest() { device->recordBuffers = true; }
    // The meshes are gone (TearDown); the formats' declarations belong to
    // this test's device.
    ~MeshVertexFormatTest() override { DestroyMeshVertexFormatManager(); }

    // The cast holds because the recording device made the declaration; it is not valid for one
    // from another device.
    static const VertexChannelsLayout& LayoutOf(VertexDeclaration* declaration)
    {
        return static_cast<RecordingVertexDeclaration*>(declaration)->layout;
    }
    // Channels not named stay zeroed, and a dimension of 0 marks a channel as absent.
    static VertexLayoutKey Layout(std::initializer_list<std::pair<int, ChannelInfo>> channels)
    {
        VertexLayoutKey key = {};
        for (const auto& c : channels)
            key.channels[c.first] = c.second;
        return key;
    }

    // Members are destroyed after the destructor's body, so the device still exists while the
    // formats give up their declarations.
    ScopedRecordingDevice device;
    ScopedGraphicsCaps caps;
};

bool Same(const ChannelInfo& a, const ChannelInfo& b)
{
    return a.stream == b.stream && a.offset == b.offset && a.format == b.format && a.dimension == b.dimension;
}

TEST_F(MeshVertexFormatTest, MissingChannelsInTheDeclaration)
{
    caps->requiredVertexChannels = 1u << kShaderChannelColor;
    MeshVertexFormatManager manager;
    const ChannelInfo position = {0, 0, kChannelFormatFloat, 3}, uv0 = {0, 12, kChannelFormatFloat, 2};
    MeshVertexFormat* format = manager.GetMeshVertexFormat(
        Layout({{kShaderChannelVertex, position}, {kShaderChannelTexCoord0, uv0}}));
    ASSERT_NE(format, nullptr);
    // 0x9 is bit 0 for the position and bit 3 for the first texture coordinate.
    EXPECT_EQ(format->GetAvailableChannels(), 0x9u);

    const uint32_t wanted = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) |
                            (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTexCoord1);
    const VertexChannelsLayout& layout = LayoutOf(format->GetVertexDeclaration(wanted, nullptr));
    // A missing second texture coordinate reads the first one's data. The missing colour is
    // required, so it comes from stream 1, the first after the mesh's single stream. The normal
    // was not asked for and stays absent.
    EXPECT_TRUE(Same(layout.channels[kShaderChannelTexCoord1], uv0));
    EXPECT_TRUE(Same(layout.channels[kShaderChannelColor], ChannelInfo{1, 4, kChannelFormatColor, 4}));
    EXPECT_EQ(layout.channels[kShaderChannelNormal].dimension, 0);

    // A device without required channels leaves the colour unbound.
    caps->requiredVertexChannels = 0;
    MeshVertexFormatManager other;
    MeshVertexFormat* unbound = other.GetMeshVertexFormat(Layout({{kShaderChannelVertex, position}}));
    EXPECT_EQ(LayoutOf(unbound->GetVertexDeclaration(wanted, nullptr)).channels[kShaderChannelColor].dimension, 0);

    // A required normal and tangent share one scratch stream after the
    // second format's streams.
    caps->requiredVertexChannels = (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent);
    MeshVertexFormat* second = other.GetMeshVertexFormat(Layout({{kShaderChannelTexCoord0, {0, 0, kChannelFormatFloat, 2}}}));
    const VertexChannelsLayout& both =
        LayoutOf(unbound->GetVertexDeclaration(0x83 | (1u << kShaderChannelTexCoord0), second));
    // The first format has stream 0, the second format's stream 0 becomes 1, and the scratch
    // stream is 2. In its 8-byte vertex the tangent lies at 0 and the normal at 4.
    EXPECT_TRUE(Same(both.channels[kShaderChannelTexCoord0], ChannelInfo{1, 0, kChannelFormatFloat, 2}));
    EXPECT_TRUE(Same(both.channels[kShaderChannelNormal], ChannelInfo{2, 4, kChannelFormatColor, 4}));
    EXPECT_TRUE(Same(both.channels[kShaderChannelTangent], ChannelInfo{2, 0, kChannelFormatColor, 4}));
}

TEST_F(MeshVertexFormatTest, InterningAndTheDeclarationCache)
{
    caps->requiredVertexChannels = 1u << kShaderChannelColor;
    Mesh* a = MakeMesh(Line(3), {0, 1, 2});
    Mesh* b = MakeMesh(Line(4), {0, 1, 3});
    a->UploadMeshData();
    b->UploadMeshData();
    ASSERT_NE(a->GetVertexFormat(), nullptr);
    // The meshes differ in vertex count but share a layout, so they must share the format object.
    EXPECT_EQ(a->GetVertexFormat(), b->GetVertexFormat());

    MeshVertexFormat& format = *a->GetVertexFormat();
    // The format belongs to the shared manager and may have declarations cached already, so the
    // test compares growth and not totals.
    const size_t cached = format.GetCachedDeclarationCount();
    // The position's channel index is 0, so adding 1 gives the mask 1u used below.
    VertexDeclaration* plain = format.GetVertexDeclaration(kShaderChannelVertex + 1, nullptr);
    // The normal is neither available nor required: masked away, same key.
    EXPECT_EQ(format.GetVertexDeclaration(1u | (1u << kShaderChannelNormal), nullptr), plain);
    EXPECT_EQ(format.GetCachedDeclarationCount(), cached + 1);
    // Another second format is another key.
    MeshVertexFormat* second = GetMeshVertexFormatManager().GetMeshVertexFormatForChannels(1u << kShaderChannelTexCoord0);
    format.GetVertexDeclaration(1u, second);
    EXPECT_EQ(format.GetCachedDeclarationCount(), cached + 2);

    MeshVertexFormatManager manager;
    MeshVertexFormat* empty = manager.GetMeshVertexFormat(VertexLayoutKey{});
    EXPECT_EQ(empty->GetStreamCount(), 1);
    // IDs start at 1. The repeated request below finds the same format and uses up no ID, so the
    // next layout gets 2.
    EXPECT_EQ(empty->GetID(), 1);
    EXPECT_EQ(manager.GetMeshVertexFormat(VertexLayoutKey{}), empty);
    EXPECT_EQ(manager.GetMeshVertexFormatForChannels(0x9)->GetID(), 2);
    EXPECT_EQ(manager.GetFormatCount(), 2u);
}

TEST_F(MeshVertexFormatTest, ScratchStreamsFollowTheMeshStreams)
{
    caps->requiredVertexChannels = 1u << kShaderChannelColor;
    Mesh* mesh = MakeMesh(Line(5), {0, 1, 2});
    MeshDrawBuffers buffers;
    // 0x5 asks for position and colour. The mesh has positions alone, so the required colour adds
    // a second stream.
    ASSERT_TRUE(mesh->GetDrawBuffers(buffers, 0x5, nullptr));
    ASSERT_EQ(buffers.streamCount, 2u);
    EXPECT_EQ(buffers.streams[1].buffer, device->GetChunkVertexBuffer(0, 5).buffer);
    EXPECT_EQ(buffers.streams[1].stride, 8u);
    EXPECT_TRUE(Same(LayoutOf(buffers.declaration).channels[kShaderChannelColor], ChannelInfo{1, 4, kChannelFormatColor, 4}));

    // The range form sizes for base + first + count vertices.
    MeshDrawBuffers ranged;
    DrawBuffersRange range;
    range.baseVertex = 10;
    range.firstVertex = 20;
    range.vertexCount = 100;
    ASSERT_TRUE(AddDefaultVertexStreams(ranged, range, 0x4, 0x1));
    // 10 + 20 + 100 is 130 vertices of 8 bytes each, 1040 bytes. A buffer sized by the count alone
    // would be read past its end.
    EXPECT_GE(ranged.streams[0].buffer->GetBufferSize(), 130u * 8u);
}

TEST_F(MeshVertexFormatTest, StreamsBeyondFourAreRefusedAndReportedOnce)
{
    caps->requiredVertexChannels = (1u << kShaderChannelColor) | (1u << kShaderChannelNormal);
    // Three streams of its own: vertex, colour and uv in separate streams.
    Mesh* mesh = MakeMesh(Line(3), {0, 1, 2});
    // Each entry is the channel mask of one stream: position, colour and texture coordinate apart,
    // with the fourth left empty.
    const uint32_t streams[kMaxVertexStreams] = {0x1, 0x4, 0x8, 0};
    ChannelFormat formats[kShaderChannelCount];
    memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    mesh->ResizeVertexData(3, 0xD, 0, formats, streams);
    mesh->SetChannelsDirty(0xD, false);
    Mesh* extra = MakeMesh(Line(3));
    const uint32_t extraStreams[kMaxVertexStreams] = {0x1, 0x10, 0, 0};
    extra->ResizeVertexData(3, 0x11, 0, formats, extraStreams);
    extra->SetChannelsDirty(0x11, false);
    extra->UploadMeshData();
    TakeLog();

    // The additional mesh's two streams do not fit: it is not used.
    MeshDrawBuffers buffers;
    ASSERT_TRUE(mesh->GetDrawBuffers(buffers, 0xD, extra));
    // 3 + 2 streams exceed four, so the additional mesh is dropped while the draw goes on with the
    // mesh's own three. The second call does the same without a message.
    EXPECT_EQ(buffers.streamCount, 3u);
    EXPECT_EQ(TakeLog().size(), 1u);
    ASSERT_TRUE(mesh->GetDrawBuffers(buffers, 0xD, extra));
    EXPECT_TRUE(TakeLog().empty());

    // A normal from a scratch stream fits; normal and a missing second slot
    // would not: with a fourth stream taken by the additional mesh the draw
    // is skipped.
    ASSERT_TRUE(mesh->GetDrawBuffers(buffers, 0xF, nullptr));
    // The required normal is missing, so a scratch stream joins the mesh's three and fills the
    // last slot.
    EXPECT_EQ(buffers.streamCount, 4u);
    Mesh* single = MakeMesh(Line(3));
    single->ResizeVertexData(3, 0x21, 0, formats, kSingleStreamMasks);
    single->SetChannelsDirty(0x21, false);
    single->UploadMeshData();
    // One additional stream does fit, 3 + 1, but then none is left for the scratch normal and the
    // draw is refused.
    EXPECT_FALSE(mesh->GetDrawBuffers(buffers, 0xF, single));
    // The struct still held four streams from the call before; a refusal must clear them so that
    // no stale buffer is bound.
    EXPECT_EQ(buffers.streamCount, 0u);
    EXPECT_EQ(buffers.declaration, nullptr);
    // This refusal is reported apart from the dropped mesh above, so it logs once although that
    // message has been given.
    EXPECT_EQ(TakeLog().size(), 1u);
    EXPECT_FALSE(mesh->GetDrawBuffers(buffers, 0xF, single));
    EXPECT_TRUE(TakeLog().empty());
}
} // namespace
