/*
 * Drives the Metal device through draws and checks what reaches the constant blocks, the command
 * buffer log, the pipeline descriptors, the statistics and the console. MetalDrawTest opens a
 * frame and supplies programs, streams, declarations and ranges; a test binds programs first,
 * which fills the stage constants, then draws and counts the logged calls. MetalFixedFunctionTest
 * builds on it but binds no programs, so the device makes its own from light, fog and combiner
 * state. What the helpers create is collected and released in TearDown, ahead of the base
 * fixture's own.
 */
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/metal/GpuProgramMetal.h"
#include "render/mesh/VertexData.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include "render/shaders/lumaform/ParsedShader.h"
#include "tests/gfx/metal/MetalDeviceFixture.h"
#include "tests/support/FreshProcess.h"
#include <cstring>
#include <filesystem>
#include <vector>

namespace
{
// The first line is a tag that picks the stage, and the Metal source follows it. The entry point
// has to be called xlatMtlMain or the program is unusable. The input struct has attributes 0 and
// 1, so a mesh without a colour still needs something bound for attribute 1.
const char kVertexSource[] = "metal_vs\n"
                             "struct A { float4 p [[attribute(0)]]; float4 c [[attribute(1)]]; };\n"
                             "vertex float4 xlatMtlMain(A in [[stage_in]]) { return in.p; }\n";
const char kFragmentSource[] = "metal_fs\nfragment half4 xlatMtlMain() { return half4(1); }\n";

// Row 0, column 3 holds the x offset. Matrices lie in the constant block column by column, so it
// shows up there as float 12 of 16.
Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = x;
    return m;
}

class MetalDrawTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        CreateDevice();
        m_Device->StartFrame(m_Color, m_Depth);
    }
    // Releases the helpers' objects before the base TearDown runs. Tests that create something
    // else, such as a render surface or textures, destroy it themselves.
    void TearDown() override
    {
        for (GpuProgram* p : m_Programs)
            m_Device->DestroyGpuProgram(p);
        for (VertexBuffer* b : m_Buffers)
            m_Device->DeleteVertexBuffer(b);
        if (m_Indices != nullptr)
            m_Device->DeleteIndexBuffer(m_Indices);
        MetalDeviceTest::TearDown();
    }

    // Null comes back when the current device is not Metal, and only real programs are recorded
    // for TearDown. A program that failed to build is not null: it is recorded too, and
    // IsSupported tells it apart.
    GpuProgram* Program(const char* text)
    {
        GpuProgramCreationOutput output;
        GpuProgram* p = GpuProgram::CreateFromSource(text, output);
        if (p != nullptr)
            m_Programs.push_back(p);
        return p;
    }
    // A vertex block of `size` bytes: the MVP matrix at 0 when asked, "_Color" (float4) at 64.
    static void VertexParams(GpuProgramParameters& params, int size, bool mvp, bool color)
    {
        // Parameters name their block by the index returned here, and MakeReady follows once the
        // last one is added. The matrix fills bytes 0 to 63 and the colour 64 to 79, so asking for
        // the colour needs a size of at least 80.
        const int cb = params.AddConstantBuffer(FastPropertyName::GetOrRegisterIndex("VGlobals"), size, 0);
        if (mvp)
            params.AddMatrixParam(0, 0, "glstate_matrix_mvp", 4, 4, cb, nullptr);
        if (color)
            params.AddVectorParam(64, 0, 4, "_Color", cb, nullptr);
        params.MakeReady();
    }
    // The two programs are made on the first call and reused by later ones. vertexValues holds the
    // values of the vector parameters packed as floats, and null supplies none. The fragment stage
    // gets an empty parameter set, so it adds no constant block to the section.
    void BindPrograms(const GpuProgramParameters& vp, const uint8_t* vertexValues = nullptr)
    {
        GpuProgram* programs[kShaderTypeCount] = {};
        const GpuProgramParameters* params[kShaderTypeCount] = {};
        const uint8_t* values[kShaderTypeCount] = {};
        programs[kShaderVertex] = m_Vertex != nullptr ? m_Vertex : (m_Vertex = Program(kVertexSource));
        programs[kShaderFragment] = m_Fragment != nullptr ? m_Fragment : (m_Fragment = Program(kFragmentSource));
        params[kShaderVertex] = &vp;
        params[kShaderFragment] = &m_EmptyParams;
        values[kShaderVertex] = vertexValues;
        m_Device->SetShadersThreadable(programs, params, values);
    }
    // A float3 position in stream 0 (stride 12); the colour channel as given.
    VertexDeclaration* Declaration(int colorFormat = 0, int colorDimension = 0)
    {
        // Offset 12 places the colour right behind the three position floats. With the default
        // dimension of 0 the channel is absent, and the draw has to feed attribute 1 from the
        // default attribute buffer.
        VertexChannelsLayout layout = {};
        layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        layout.channels[kShaderChannelColor] = {0, 12, uint8_t(colorFormat), uint8_t(colorDimension)};
        return m_Device->GetVertexDeclaration(layout);
    }
    // Every call makes a new zero-filled buffer of 1024 bytes, so a test that checks for repeated
    // stream bindings must keep one source and pass it again. The stride goes only into the
    // returned source, not into the buffer.
    VertexStreamSource Stream(int stride = 12)
    {
        VertexBuffer* b = m_Device->CreateVertexBuffer();
        std::vector<uint8_t> bytes(1024);
        m_Device->UpdateVertexBuffer(b, 0, 0, bytes.size(), bytes.data(), 0);
        m_Buffers.push_back(b);
        VertexStreamSource s;
        s.buffer = b;
        s.stride = uint32_t(stride);
        return s;
    }
    // Created on first use and shared afterwards: 64 zero indices of 16 bits, 128 bytes in total.
    IndexBuffer* Indices()
    {
        if (m_Indices == nullptr)
        {
            m_Indices = m_Device->CreateIndexBuffer();
            std::vector<uint16_t> data(64);
            m_Device->UpdateIndexBuffer(m_Indices, 0, 0, data.size() * 2, data.data(), 0);
        }
        return m_Indices;
    }
    // Targets 12 and 13 arrive at attributes 0 and 1 of kVertexSource. The fixed-function tests
    // bind targets 0 and 2 instead.
    static ChannelAssigns PositionAndColor()
    {
        ChannelAssigns c;
        c.Bind(kShaderChannelVertex, 12);
        c.Bind(kShaderChannelColor, 13);
        return c;
    }
    // Counts the calls of that name in the current command buffer. A given index is compared with
    // the call's last argument, which is the buffer slot for setVertexBuffer: arguments {24, 1}
    // mean offset 24 at slot 1. Calls with fewer than two arguments never match an index, and a
    // negative index accepts any call of the name.
    int Count(const std::string& call, int index = -1) const
    {
        int n = 0;
        for (const mtl::Command& c : m_Device->GetCurrentCommandBuffer()->log())
            if (c.call == call && (index < 0 || (c.args.size() >= 2 && int(c.args.back()) == index)))
                ++n;
        return n;
    }
    // Counts console entries that contain the text; an entry that repeats it still counts once.
    int ConsoleCount(const std::string& text) const
    {
        int n = 0;
        for (const std::string& line : m_Log->console)
            n += line.find(text) != std::string::npos;
        return n;
    }
    // An indexCount of 0 is for draws without an index buffer, where vertexCount gives the length.
    static DrawBuffersRange Range(int topology, int indexCount, int baseVertex, int vertexCount)
    {
        DrawBuffersRange r;
        r.topology = topology;
        r.indexCount = uint32_t(indexCount);
        r.baseVertex = uint32_t(baseVertex);
        r.vertexCount = uint32_t(vertexCount);
        return r;
    }

    // These two are not owned separately: Program has put them in m_Programs, and TearDown
    // destroys them from there.
    GpuProgram* m_Vertex = nullptr;
    GpuProgram* m_Fragment = nullptr;
    GpuProgramParameters m_EmptyParams;
    std::vector<GpuProgram*> m_Programs;
    std::vector<VertexBuffer*> m_Buffers;
    IndexBuffer* m_Indices = nullptr;
};

TEST(MetalConstants, WriteConstantValueConvertsTheFiveDataTypes)
{
    // The values tell the conversions apart: as integers 2.7 and -3.9 are cut towards zero to 2
    // and -3, while 0.5 becomes 0 as an integer but true as a bool.
    const float values[3] = {2.7f, 0.5f, -3.9f};
    struct Case
    {
        int type;
        size_t bytes;
        std::vector<uint8_t> expected;
    };
    int32_t i[3] = {2, 0, -3};
    int16_t s[3] = {2, 0, -3};
    std::vector<uint8_t> ints(12), shorts(6);
    std::memcpy(ints.data(), i, 12);
    std::memcpy(shorts.data(), s, 6);
    std::vector<uint8_t> floats(12);
    std::memcpy(floats.data(), values, 12);
    // Types 0 to 4 are float, 32-bit integer, one-byte bool, half and 16-bit integer. Halves are
    // stored low byte first, so 2.7 is 0x4166 and appears as 66 41. Their mantissa is cut, not
    // rounded: -3.9 is -1.95 x 2, and 0.95 x 1024 = 972.8 becomes 972 (0x3CC), giving 0xC3CC.
    const Case cases[] = {
        {0, 12, floats},
        {1, 12, ints},
        {2, 3, {1, 1, 1}},
        {3, 6, {0x66, 0x41, 0x00, 0x38, 0xCC, 0xC3}},
        {4, 6, shorts},
    };
    for (const Case& c : cases)
    {
        // The longest result is 12 bytes, so the byte just after a value still lies inside these
        // 16 and keeps 0xEE unless the write runs over.
        std::vector<uint8_t> out(16, 0xEE);
        EXPECT_EQ(WriteConstantValue(out.data(), c.type, values, 3), c.bytes) << c.type;
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + long(c.bytes)), c.expected) << c.type;
        EXPECT_EQ(out[c.bytes], 0xEE) << "nothing past the value, type " << c.type;
    }
    // Starts at 7 so that the check fails if false is skipped instead of being written as 0.
    uint8_t zero = 7;
    const float z = 0.0f;
    WriteConstantValue(&zero, 2, &z, 1);
    EXPECT_EQ(zero, 0);
}

TEST_F(MetalDrawTest, RingSectionsMoveToTheNextSlotOnlyWhenTheyDoNotFit)
{
    mtl::Device* device = m_Device->GetMetalDevice();
    ConstantBufferRing ring;
    ring.Init(device, 5, 5);
    const int slot = ring.CurrentIndex();
    ring.BeginSection();
    // The first section takes 524224 of the slot's 524288 bytes. The second asks for the remaining
    // 64 and ends exactly at the limit, so it stays in the slot and starts at offset 524224.
    ring.AddStage(1, 524288 - 64);
    ring.EndSection(device, 5, 5);
    ring.BeginSection();
    ring.AddStage(1, 64);
    ring.EndSection(device, 5, 5);
    EXPECT_EQ(ring.CurrentIndex(), slot) << "a section ending at byte 524288 fits";
    EXPECT_EQ(ring.SectionOffset(), 524288u - 64);

    ring.Init(device, 5, 5);
    // The slot is read again after the second Init, so the checks below hold whichever slot the
    // ring starts from.
    const int next = ring.CurrentIndex();
    mtl::Buffer* reused = ring.CurrentBuffer();
    ring.BeginSection();
    ring.AddStage(1, 524288 - 64);
    ring.EndSection(device, 5, 5);
    ring.BeginSection();
    // 524224 + 65 = 524289 is one byte past the end, so the whole section goes to the next slot at
    // offset 0. A section is never split between two buffers.
    ring.AddStage(1, 65);
    ring.EndSection(device, 5, 5);
    EXPECT_EQ(ring.CurrentIndex(), (next + 1) % 4) << "one byte more moves on";
    EXPECT_EQ(ring.SectionOffset(), 0u);

    // Every frame completed: the slot's buffer is reused; a newer stamp makes a new one.
    for (int k = 0; k < 3; ++k)
        ring.NextBuffer(device, 6, 6);
    // The oversized section had already moved the ring one slot on, so three more steps complete
    // the round of four.
    EXPECT_EQ(ring.CurrentIndex(), next);
    EXPECT_EQ(ring.CurrentBuffer(), reused);
    for (int k = 0; k < 4; ++k)
        ring.NextBuffer(device, 7, 6);
    // NextBuffer takes the new stamp and then the last completed one. The slot was stamped 6 in
    // the round before and 6 has completed, so its buffer is kept and stamped 7.
    EXPECT_EQ(ring.CurrentBuffer(), reused) << "stamped 7 now";
    for (int k = 0; k < 4; ++k)
        ring.NextBuffer(device, 8, 6);
    // Stamp 7 is newer than the completed 6, so a frame still in flight may be reading the buffer.
    // The slot gets a new one, labelled with the new stamp 8.
    EXPECT_NE(ring.CurrentBuffer(), reused);
    EXPECT_EQ(ring.CurrentBuffer()->label, "ConstBuffer_8");
}

TEST_F(MetalDrawTest, TwoDrawsCopyTheSectionAndRewriteOnlyTheMatrices)
{
    GpuProgramParameters vp;
    VertexParams(vp, 128, true, true);
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    BindPrograms(vp, reinterpret_cast<const uint8_t*>(color));
    // Vector values are in the block as soon as the programs are bound; the matrices follow in
    // BeforeDrawCall, which uses the world matrix set by then.
    EXPECT_EQ(std::memcmp(m_Device->GetStageConstants(kShaderVertex) + 64, color, 16), 0);

    m_Device->SetWorldMatrix(Translation(1));
    m_Device->BeforeDrawCall();
    std::vector<uint8_t> first(m_Device->GetStageConstants(kShaderVertex), m_Device->GetStageConstants(kShaderVertex) + 128);
    // A marker in the block's unused bytes: a program that reads only the
    // MVP matrix gets only those 64 bytes written.
    m_Device->GetStageConstants(kShaderVertex)[100] = 0x5A;
    m_Device->SetWorldMatrix(Translation(2));
    m_Device->BeforeDrawCall();
    // The pointer has to be fetched again because each draw can place its constants in a new
    // section. The colour and the 0x5A marker are found there because the previous section is
    // copied before the matrix is written over it.
    const uint8_t* second = m_Device->GetStageConstants(kShaderVertex);
    EXPECT_NE(std::memcmp(first.data(), second, 64), 0) << "the MVP matrix is rewritten";
    // These 32 bytes are the colour and 16 unused ones; the marker at byte 100 lies beyond them
    // and is checked by itself.
    EXPECT_EQ(std::memcmp(first.data() + 64, second + 64, 32), 0);
    EXPECT_EQ(second[100], 0x5A);
    float mvp[16];
    std::memcpy(mvp, second, 64);
    EXPECT_FLOAT_EQ(mvp[12], 2.0f) << "identity view and projection: the world translation";
    EXPECT_EQ(m_Device->GetConstantBufferRing().SectionSize(), 128u) << "the fragment stage has no block";

    // A view matrix resets the model matrix.
    m_Device->SetViewMatrix(Translation(3));
    EXPECT_FLOAT_EQ(m_Device->GetWorldMatrix().Get(0, 3), 0.0f);
    EXPECT_FLOAT_EQ(m_Device->GetWorldMatrix().Get(0, 0), 1.0f);
    // With the world matrix back at identity, the product has only the view's offset: 3, not 3 + 2
    // = 5.
    EXPECT_FLOAT_EQ(m_Device->GetWorldViewMatrix().Get(0, 3), 3.0f);
}

TEST_F(MetalDrawTest, PropertyVectorsOfOtherWidthsWriteTheirFirstComponent)
{
    GpuProgramParameters vp;
    const int cb = vp.AddConstantBuffer(FastPropertyName::GetOrRegisterIndex("VGlobals"), 64, 0);
    // _Vec is three floats at byte 0, and _Half is four halves at byte 16.
    vp.AddVectorParam(0, 0, 3, "_Vec", cb, nullptr);
    vp.AddVectorParam(16, 3, 4, "_Half", cb, nullptr);
    vp.MakeReady();
    // Two packed values of four floats each, one per parameter, make 32 bytes. The temporary
    // vector lives only until this call ends.
    BindPrograms(vp, std::vector<uint8_t>(32, 0).data());
    uint8_t* block = m_Device->GetStageConstants(kShaderVertex);
    std::memset(block, 0xEE, 64);
    const float two[4] = {5, 6, 7, 8};
    const GfxDeviceMetal::PropertyEntry entries[] = {
        {FastPropertyName::GetOrRegisterIndex("_Vec"), 1, 2, 0, two},
        {FastPropertyName::GetOrRegisterIndex("_Half"), 1, 4, 0, two},
    };
    m_Device->ApplyPropertyEntries(entries, 2);
    // The entry for _Vec has two components but the parameter has three, so only the 5 is used and
    // the other two floats become 0. They are written and not skipped, or they would still hold
    // the 0xEE pattern.
    const float expected[3] = {5, 0, 0};
    EXPECT_EQ(std::memcmp(block, expected, 12), 0);
    EXPECT_EQ(block[12], 0xEE);
    EXPECT_EQ(block[16 + 8], 0xEE) << "four halves take 8 bytes";

    // A material property block reaches the same constants.
    std::memset(block, 0xEE, 64);
    MaterialPropertyBlock properties;
    const float vec[4] = {9, 8, 7, 6};
    properties.AddPropertyVector(FastPropertyName(FastPropertyName::GetOrRegisterIndex("_Vec")), vec);
    m_Device->ApplyShaderProperties(properties);
    // Here the source has four components, and the three floats of _Vec are filled from the first
    // three, unlike with the two-component entry above.
    const float fromBlock[3] = {9, 8, 7};
    EXPECT_EQ(std::memcmp(block, fromBlock, 12), 0);
    EXPECT_TRUE(m_Log->reports.empty());
}

TEST_F(MetalDrawTest, ASectionLargerThanTheRingIsReportedAndNotDrawn)
{
    GpuProgramParameters vp;
    // 600000 bytes exceed the 524288 of one ring buffer, so moving to the next slot cannot help.
    // The error is reported when the programs are bound, before any draw.
    VertexParams(vp, 600000, true, false);
    BindPrograms(vp);
    ASSERT_EQ(m_Log->reports.size(), 1u);
    EXPECT_NE(m_Log->reports[0].message.find("does not fit the constant buffer"), std::string::npos);
    VertexStreamSource stream = Stream();
    const DrawBuffersRange range = Range(0, 0, 0, 3);
    m_Device->DrawBuffers(nullptr, &stream, 1, &range, 1, Declaration(), PositionAndColor());
    EXPECT_EQ(Count("drawPrimitives"), 0);
}

TEST_F(MetalDrawTest, ProgramsOfBothStagesCompileWarnAndFail)
{
    GpuProgram* fs = Program(kFragmentSource);
    GpuProgram* vs = Program(kVertexSource);
    ASSERT_NE(fs, nullptr);
    ASSERT_NE(vs, nullptr);
    EXPECT_EQ(static_cast<GpuProgramMetal*>(fs)->GetStage(), kShaderFragment);
    EXPECT_EQ(vs->GetImplementedStage(), kShaderVertex);
    EXPECT_TRUE(vs->IsSupported());

    // The warning is planted before the next compile. It must not make the program unsupported;
    // the console gets the warning text as well as the source it belongs to.
    m_Device->GetMetalDevice()->InjectCompileWarning("unused variable");
    GpuProgram* warned = Program(kFragmentSource);
    ASSERT_NE(warned, nullptr);
    EXPECT_TRUE(warned->IsSupported());
    EXPECT_FALSE(warned->DidNotBuild());
    EXPECT_TRUE(ConsoleContains("Compilation succeeded with warnings\nunused variable\n\n"));
    EXPECT_TRUE(ConsoleContains("fragment half4 xlatMtlMain() { return half4(1); }"));

    // The source has a function, but not under the expected name. The caller still gets an object,
    // so a null check alone does not reveal the failure.
    GpuProgram* missing = Program("metal_vs\nvertex float4 other() { return 0; }\n");
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->IsSupported());
    EXPECT_TRUE(missing->DidNotBuild());
    EXPECT_TRUE(ConsoleContains("Metal: Failed to get shader entry point 'xlatMtlMain'\n"));
    GpuProgram* shortText = Program("metal_fs");
    ASSERT_NE(shortText, nullptr);
    EXPECT_FALSE(shortText->IsSupported()) << "no source after the tag";
    EXPECT_TRUE(shortText->DidNotBuild());

    // Another renderer makes no Metal program.
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    EXPECT_EQ(Program(kFragmentSource), nullptr);
    // Both the current and the real device are put back, so that TearDown works with the same
    // globals as SetUp left.
    SetGfxDevice(m_Device);
    SetRealGfxDevice(m_Device);
}

TEST_F(MetalDrawTest, BoolAndHalfUniformsFromPackedValues)
{
    GpuProgramParameters vp;
    const int cb = vp.AddConstantBuffer(FastPropertyName::GetOrRegisterIndex("VGlobals"), 32, 0);
    vp.AddVectorParam(0, 2, 1, "_Flag", cb, nullptr);
    vp.AddVectorParam(8, 3, 3, "_Tint", cb, nullptr);
    vp.MakeReady();
    // Each parameter takes four floats here whatever its width, so _Flag reads packed[0] and _Tint
    // starts at packed[4]. Any value other than zero is true, so 0.5 gives 1. _Tint becomes the
    // halves 0x3C00, 0x4000 and 0xC000, and the 9 is left out because the parameter has three
    // components.
    const float packed[8] = {0.5f, 0, 0, 0, 1.0f, 2.0f, -2.0f, 9.0f};
    BindPrograms(vp, reinterpret_cast<const uint8_t*>(packed));
    const uint8_t* block = m_Device->GetStageConstants(kShaderVertex);
    EXPECT_EQ(block[0], 1);
    const uint8_t halves[6] = {0x00, 0x3C, 0x00, 0x40, 0x00, 0xC0};
    EXPECT_EQ(std::memcmp(block + 8, halves, 6), 0);
    EXPECT_EQ(block[14], 0) << "three halves take 6 bytes";
}

TEST_F(MetalDrawTest, PipelinesDefaultAttributesAndStreamBindings)
{
    GpuProgramParameters vp;
    VertexParams(vp, 64, true, false);
    BindPrograms(vp);
    VertexStreamSource stream = Stream(12);
    // The first two ranges share base vertex 2 and the third uses 5. The base vertex is applied as
    // a byte offset of the stream, 12 x 2 = 24 and 12 x 5 = 60, so the stream is bound again only
    // when the base vertex changes.
    const DrawBuffersRange ranges[3] = {Range(0, 0, 2, 3), Range(0, 0, 2, 3), Range(0, 0, 5, 3)};
    m_Device->DrawBuffers(nullptr, &stream, 1, ranges, 3, Declaration(), PositionAndColor());
    ASSERT_EQ(m_Device->GetPipelineCount(), 1u);
    EXPECT_EQ(Count("setVertexBuffer", 1), 2) << "bound for base vertex 2, again for 5";
    EXPECT_EQ(Count("setVertexBuffer", 5), 3) << "the default attribute buffer for every range";
    EXPECT_EQ(Count("drawPrimitives"), 3);
    const mtl::RenderPipelineState* pipeline = nullptr;
    std::vector<double> offsets;
    for (const mtl::Command& c : m_Device->GetCurrentCommandBuffer()->log())
    {
        if (c.call == "setRenderPipelineState")
            pipeline = static_cast<mtl::RenderPipelineState*>(c.objects[0].get());
        // For this call the first argument is the byte offset and the last is the slot; slot 1
        // carries stream 0.
        if (c.call == "setVertexBuffer" && int(c.args.back()) == 1)
            offsets.push_back(c.args[0]);
    }
    EXPECT_EQ(offsets, (std::vector<double>{24, 60})) << "stride x base vertex";
    ASSERT_NE(pipeline, nullptr);
    const mtl::VertexDescriptor& vd = *pipeline->descriptor.vertexDescriptor;
    EXPECT_EQ(vd.attributes[0]->format, mtl::VertexFormatFloat3);
    EXPECT_EQ(vd.attributes[0]->bufferIndex, 1);
    EXPECT_EQ(vd.attributes[1]->format, mtl::VertexFormatFloat4) << "the default record";
    EXPECT_EQ(vd.attributes[1]->bufferIndex, 5);
    // One float4 record of 16 bytes serves all vertices: the constant step function keeps the
    // fetch from advancing, so the buffer needs no data per vertex.
    EXPECT_EQ(vd.layouts[5]->stride, 16);
    EXPECT_EQ(vd.layouts[5]->stepFunction, mtl::VertexStepFunctionConstant);
    EXPECT_EQ(vd.layouts[1]->stride, 12);

    // Another sample count makes a second pipeline.
    RenderSurfaceHandle msaa = m_Device->CreateRenderColorSurface(TextureID(), 8, 4, 4, 1, 2, 0, 0);
    // The sample count is part of what a pipeline is built for, so the same programs, layout and
    // blend state cannot share the pipeline made for the back buffer.
    RenderTargetSetup setup;
    setup.color[0] = msaa;
    setup.depth = m_Device->GetBackBufferDepthSurface();
    setup.colorCount = 1;
    m_Device->SetRenderTargets(setup);
    m_Device->DrawBuffers(nullptr, &stream, 1, ranges, 1, Declaration(), PositionAndColor());
    EXPECT_EQ(m_Device->GetPipelineCount(), 2u);
    // The default targets return before the surface is destroyed, so the device is not left
    // rendering to it.
    m_Device->SetRenderTargets(RenderTargetSetup{});
    m_Device->DestroyRenderSurface(msaa);
}

TEST_F(MetalDrawTest, PartialWriteMaskEnablesBlending)
{
    GpuProgramParameters vp;
    VertexParams(vp, 64, true, false);
    BindPrograms(vp);
    GfxBlendState b;
    // A mask of 7 has one of the four channel bits clear, and the pipeline is expected to have
    // blending on. The source factor 1 appears in the descriptor as One.
    b.renderTargetWriteMask = 7;
    b.srcBlend = b.srcBlendAlpha = 1;
    m_Device->SetBlendState(m_Device->CreateBlendState(b), 0.0f);
    VertexStreamSource stream = Stream();
    const DrawBuffersRange range = Range(0, 0, 0, 3);
    m_Device->DrawBuffers(nullptr, &stream, 1, &range, 1, Declaration(kChannelFormatColor, 4), PositionAndColor());
    PipelineStateKey key;
    std::memset(static_cast<void*>(&key), 0, sizeof(key));
    for (const mtl::Command& c : m_Device->GetCurrentCommandBuffer()->log())
        if (c.call == "setRenderPipelineState")
        {
            const auto& a = *static_cast<mtl::RenderPipelineState*>(c.objects[0].get())->descriptor.colorAttachments[0];
            EXPECT_TRUE(a.blendingEnabled);
            EXPECT_EQ(a.writeMask, 7u);
            EXPECT_EQ(a.sourceRGBBlendFactor, mtl::BlendFactorOne);
        }
    EXPECT_EQ(Count("setVertexBuffer", 5), 0) << "every input is fed";
}

TEST_F(MetalDrawTest, ByteChannelsAreSignedNormalised)
{
    GpuProgramParameters vp;
    VertexParams(vp, 64, true, false);
    BindPrograms(vp);
    // 16 bytes hold the 12-byte position and up to four colour bytes.
    VertexStreamSource stream = Stream(16);
    const DrawBuffersRange range = Range(0, 0, 0, 3);
    const struct
    {
        int dimension;
        mtl::VertexFormat format;
    } cases[] = {{2, mtl::VertexFormatChar2Normalized}, {3, mtl::VertexFormatChar3Normalized},
                 {4, mtl::VertexFormatChar4Normalized}};
    for (const auto& c : cases)
    {
        m_Device->DrawBuffers(nullptr, &stream, 1, &range, 1, Declaration(kChannelFormatByte, c.dimension),
                              PositionAndColor());
        const mtl::RenderPipelineState* pipeline = nullptr;
        // The log keeps growing over the cases, so the loop runs to the end and keeps the last
        // pipeline set, the one of the draw just made.
        for (const mtl::Command& command : m_Device->GetCurrentCommandBuffer()->log())
            if (command.call == "setRenderPipelineState")
                pipeline = static_cast<mtl::RenderPipelineState*>(command.objects[0].get());
        ASSERT_NE(pipeline, nullptr) << c.dimension;
        EXPECT_EQ(pipeline->descriptor.vertexDescriptor->attributes[1]->format, c.format) << c.dimension;
    }
    // One byte has no vertex format: the layer refuses the pipeline.
    m_Device->DrawBuffers(nullptr, &stream, 1, &range, 1, Declaration(kChannelFormatByte, 1), PositionAndColor());
    EXPECT_EQ(ConsoleCount("Metal: Error creating pipeline state: "), 1);
}

TEST_F(MetalDrawTest, ARefusedPipelineIsReportedOnceAndNeverDrawn)
{
    GpuProgramParameters vp;
    VertexParams(vp, 64, true, false);
    BindPrograms(vp);
    VertexStreamSource stream = Stream();
    const DrawBuffersRange range = Range(0, 0, 0, 3);
    // A four-component UInt32 colour does not suit the float4 attribute of the vertex source, so
    // creating the pipeline fails.
    VertexDeclaration* uintColor = Declaration(kChannelFormatUInt32, 4);
    m_Device->DrawBuffers(nullptr, &stream, 1, &range, 1, uintColor, PositionAndColor());
    m_Device->DrawBuffers(nullptr, &stream, 1, &range, 1, uintColor, PositionAndColor());
    EXPECT_EQ(ConsoleCount("Metal: Error creating pipeline state: "), 1);
    // The failure is kept under its key like a working pipeline. The second draw finds that entry
    // and does not try again, which is why there is one error message and a count of 1 although
    // nothing can be drawn.
    EXPECT_EQ(m_Device->GetPipelineCount(), 1u);
    EXPECT_EQ(Count("setRenderPipelineState"), 0) << "no nil pipeline reaches the encoder";
    EXPECT_EQ(Count("drawPrimitives"), 0);
}

TEST_F(MetalDrawTest, StatisticsAndInvalidation)
{
    GpuProgramParameters vp;
    VertexParams(vp, 64, true, false);
    BindPrograms(vp);
    // Raster and depth states are set explicitly, so the first draw has a cull mode and a depth
    // state to send and the counts below have something to compare.
    m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState()));
    m_Device->SetDepthState(m_Device->CreateDepthState(GfxDepthState()));
    VertexStreamSource stream = Stream();
    // stats is a reference to the live counters and before is a copy, so each difference covers
    // the draws made since this point.
    GfxDeviceStats::DrawStats& stats = m_Device->GetFrameStats().GetDrawStats();
    const GfxDeviceStats::DrawStats before = stats;
    const DrawBuffersRange indexed[2] = {Range(kPrimitiveTriangles, 6, 0, 4), Range(kPrimitiveTriangles, 6, 0, 4)};
    m_Device->DrawBuffers(Indices(), &stream, 1, indexed, 2, Declaration(), PositionAndColor());
    // Six indices make 6 / 3 = 2 triangles, and two ranges make 4. The vertices add up in the same
    // way, 4 + 4 = 8, but both ranges belong to one call.
    EXPECT_EQ(stats.rangePrimitives - before.rangePrimitives, 4);
    EXPECT_EQ(stats.rangePrimitivesAlt - before.rangePrimitivesAlt, 4);
    EXPECT_EQ(stats.ranges - before.ranges, 2);
    EXPECT_EQ(stats.calls - before.calls, 1) << "one batch per DrawBuffers";
    EXPECT_EQ(stats.rangeVertices - before.rangeVertices, 8);
    const DrawBuffersRange strip = Range(kPrimitiveTriangleStrip, 0, 0, 5);
    m_Device->DrawBuffers(nullptr, &stream, 1, &strip, 1, Declaration(), PositionAndColor());
    // A strip of 5 vertices has 5 - 2 = 3 triangles, which brings the total to 4 + 3 = 7.
    EXPECT_EQ(stats.rangePrimitives - before.rangePrimitives, 7);
    EXPECT_EQ(stats.calls - before.calls, 2);

    const char* const kResent[] = {"setRenderPipelineState", "setDepthStencilState", "setCullMode"};
    int counts[3];
    for (int i = 0; i < 3; ++i)
        counts[i] = Count(kResent[i]);
    // The counts are taken after one strip draw, so the next draw repeats exactly the same state
    // and must add no state calls.
    const int streams = Count("setVertexBuffer", 1);
    m_Device->DrawBuffers(nullptr, &stream, 1, &strip, 1, Declaration(), PositionAndColor());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Count(kResent[i]), counts[i]) << kResent[i] << " is not sent again unchanged";
    EXPECT_EQ(Count("setVertexBuffer", 1), streams);
    // Makes the device forget what it has already sent. The next draw must send each state once
    // more, even though the values are the same.
    m_Device->InvalidateState();
    m_Device->DrawBuffers(nullptr, &stream, 1, &strip, 1, Declaration(), PositionAndColor());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Count(kResent[i]), counts[i] + 1) << kResent[i];
    EXPECT_EQ(Count("setVertexBuffer", 1), streams + 1);
}

// With no programs bound, the device picks them by a key built from its fixed-function state and
// fills its own constant blocks. The helpers read both back: Key rebuilds the key on request,
// while VertexBlock shows the constants as of the last draw.
class MetalFixedFunctionTest : public MetalDrawTest
{
protected:
    // A pass without programs, then one draw.
    void Draw()
    {
        GpuProgram* programs[kShaderTypeCount] = {};
        const GpuProgramParameters* params[kShaderTypeCount] = {};
        const uint8_t* values[kShaderTypeCount] = {};
        m_Device->SetShadersThreadable(programs, params, values);
        VertexStreamSource stream = Stream();
        const DrawBuffersRange range = Range(0, 0, 0, 3);
        // Vertex and normal go to targets 0 and 2 here. Binding the normal is what sets the flag
        // for normals in the key.
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, 0);
        channels.Bind(kShaderChannelNormal, 2);
        m_Device->DrawBuffers(nullptr, &stream, 1, &range, 1, FixedDeclaration(), channels);
    }
    VertexDeclaration* FixedDeclaration()
    {
        VertexChannelsLayout layout = {};
        layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        layout.channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
        return m_Device->GetVertexDeclaration(layout);
    }
    // Returns a copy of the 912-byte vertex block, because the next draw can put its constants
    // elsewhere and a kept pointer would not show the old values.
    std::vector<uint8_t> VertexBlock() const
    {
        const uint8_t* b = m_Device->GetStageConstants(kShaderVertex);
        return std::vector<uint8_t>(b, b + 912);
    }
    // Reads a float at a byte offset; memcpy avoids a cast of the byte pointer.
    static float At(const std::vector<uint8_t>& block, int offset)
    {
        float v;
        std::memcpy(&v, block.data() + offset, 4);
        return v;
    }
    // Binds the normal as Draw does, so keys taken before and after a state change differ only
    // through that state.
    FixedFunctionKey Key() const
    {
        ChannelAssigns channels;
        channels.Bind(kShaderChannelNormal, 2);
        return m_Device->BuildFixedFunctionKey(channels);
    }
    // A directional light along z: the w of 0 marks a direction and not a point. The same r in all
    // three colour channels lets a test check one of them.
    static GfxVertexLight Light(float r)
    {
        GfxVertexLight light;
        light.type = kGfxLightDirectional;
        light.color = Vector4f(r, r, r, 1);
        light.position = Vector4f(0, 0, 1, 0);
        return light;
    }
};

// The program caches are the process's: the checks run in a fresh run of
// this program, where no earlier test or repeat has filled them.
TEST_F(MetalFixedFunctionTest, EqualStateCompilesOneProgramPairAndFogAloneANewOne)
{
    // The compile count is taken after fog is enabled. Two equal draws add one compile and leave
    // two cached programs, one per stage; changing only the fog mode from 2 to 3 adds one more.
    // That makes 2 + 1 = 3 draws, and the last call must leave the count at 3.
    QUARN_EXPECT_IN_A_FRESH_PROCESS({
        mtl::Device* metal = m_Device->GetMetalDevice();
        GfxFogParams fog;
        fog.mode = 2;
        fog.density = 0.125f;
        fog.color = Vector4f(1, 0, 0, 1);
        m_Device->EnableFog(fog);
        const int compiles = metal->compileCount();
        EXPECT_EQ(GfxDeviceMetal::GetFixedFunctionProgramCount(), 0u);
        Draw();
        Draw();
        EXPECT_EQ(metal->compileCount(), compiles + 1) << "one library for both stages";
        EXPECT_EQ(GfxDeviceMetal::GetFixedFunctionProgramCount(), 2u);
        EXPECT_EQ(Count("drawPrimitives"), 2);
        EXPECT_TRUE(Key().flags & kFFKeyHasNormals);
        fog.mode = 3;
        m_Device->EnableFog(fog);
        Draw();
        EXPECT_EQ(metal->compileCount(), compiles + 2);

        // A draw without a declaration prepares the programs but draws nothing.
        VertexStreamSource stream = Stream();
        const DrawBuffersRange range = Range(0, 0, 0, 3);
        m_Device->DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr, ChannelAssigns());
        EXPECT_EQ(Count("drawPrimitives"), 3);
        // The fresh run ends without tearing the fixture down: its folder goes here.
        std::error_code ec;
        std::filesystem::remove_all(m_Folder.Path(), ec);
    });
}

TEST_F(MetalFixedFunctionTest, LightingOffIgnoresLightsAndMaterial)
{
    // The first flag is lighting. The draw that follows records a key and a block to compare with.
    m_Device->SetStateFlags(false, false, 0);
    Draw();
    const FixedFunctionKey before = Key();
    const std::vector<uint8_t> block = VertexBlock();
    GfxMaterialParams material = {};
    material.diffuse = Vector4f(1, 0, 0, 1);
    material.shininess = 0.5f;
    m_Device->SetMaterial(material);
    m_Device->SetLight(0, Light(1));
    m_Device->DisableLights(1);
    Draw();
    const FixedFunctionKey after = Key();
    // Keys are compared as raw bytes. If a light or material change reached the key while lighting
    // is off, it would select other programs for the same picture.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(FixedFunctionKey)), 0);
    const std::vector<uint8_t> values = VertexBlock();
    // Material colours and the light colours (320 to 528) stay as they were.
    EXPECT_TRUE(std::equal(block.begin() + 320, block.begin() + 528, values.begin() + 320));
}

TEST_F(MetalFixedFunctionTest, StoredStateAndTheValuesOfTheConstantBlocks)
{
    GfxMaterialParams material = {};
    material.ambient = Vector4f(0.1f, 0.2f, 0.3f, 0.0f);
    material.diffuse = Vector4f(0.4f, 0.5f, 0.6f, 0.25f);
    // Shininess is limited to the range 0 to 1 and stored times 128: 2 gives 128, and the -1 set
    // below gives 0. The ambient alpha is replaced by 1, while the diffuse alpha is kept as given.
    material.shininess = 2.0f;
    m_Device->SetMaterial(material);
    EXPECT_FLOAT_EQ(m_Device->GetMaterial().shininess, 128.0f);
    EXPECT_FLOAT_EQ(m_Device->GetMaterial().ambient.w, 1.0f);
    EXPECT_FLOAT_EQ(m_Device->GetMaterial().diffuse.w, 0.25f);
    material.shininess = -1.0f;
    m_Device->SetMaterial(material);
    EXPECT_FLOAT_EQ(m_Device->GetMaterial().shininess, 0.0f);

    m_Device->SetStateFlags(true, false, 0);
    m_Device->SetLight(0, Light(0.8f));
    m_Device->DisableLights(1);
    GfxFogParams fog;
    fog.mode = 1;
    fog.start = 10;
    fog.end = 30;
    fog.density = 2;
    fog.color = Vector4f(0.5f, 0.5f, 0.5f, 1);
    m_Device->EnableFog(fog);
    const size_t offset = m_Device->GetConstantBufferRing().SectionOffset();
    Draw();
    // The two blocks are added before rounding: 912 + 80 = 992 goes up to 1024. Rounding each one
    // alone would give 960 + 128 = 1088.
    EXPECT_EQ(m_Device->GetConstantBufferRing().SectionSize(), 1024u) << "912 + 80 rounded to 64";
    EXPECT_GE(m_Device->GetConstantBufferRing().SectionOffset(), offset + 1024u);
    const std::vector<uint8_t> v = VertexBlock();
    // The fog factors are worked out in advance: density / sqrt(ln 2), density / ln 2, -1 / (end -
    // start) and end / (end - start). With start 10 and end 30, linear fog is 1.5 - z / 20, which
    // is 1 at distance 10 and 0 at distance 30.
    EXPECT_FLOAT_EQ(At(v, 272), 2 * 1.2011224f);
    EXPECT_FLOAT_EQ(At(v, 276), 2 * 1.442695f);
    EXPECT_FLOAT_EQ(At(v, 280), -1.0f / 20);
    EXPECT_FLOAT_EQ(At(v, 284), 30.0f / 20);
    EXPECT_FLOAT_EQ(At(v, 256), 0.5f) << "fog colour";
    // Ambient starts at 320 and diffuse at 336; adding 12 reaches the fourth float, the alpha.
    EXPECT_FLOAT_EQ(At(v, 320 + 12), 1.0f) << "ambient alpha";
    EXPECT_FLOAT_EQ(At(v, 336 + 12), 0.25f) << "diffuse keeps its alpha";
    EXPECT_FLOAT_EQ(At(v, 368), 0.0f) << "shininess in all four";
    EXPECT_FLOAT_EQ(At(v, 400), 0.4f) << "light colour halved";

    GfxBlendState blend;
    // Function 8 passes every pixel, so the key stores 0 and shares programs with state that has
    // no alpha test. Function 5 does test, and is stored as it is.
    blend.alphaTest = 8;
    m_Device->SetBlendState(m_Device->CreateBlendState(blend), 0.5f);
    EXPECT_EQ(Key().alphaTestFunc, 0) << "always is no alpha test";
    blend.alphaTest = 5;
    m_Device->SetBlendState(m_Device->CreateBlendState(blend), 0.5f);
    EXPECT_EQ(Key().alphaTestFunc, 5);
    Draw();
    float reference[4];
    // The reference sits in the last 16 bytes of the 80-byte fragment block; the fourth float, at
    // byte 76, is the one checked.
    std::memcpy(reference, m_Device->GetStageConstants(kShaderFragment) + 64, 16);
    EXPECT_FLOAT_EQ(reference[3], 0.5f) << "the alpha-test reference of the fragment block";
}

TEST_F(MetalFixedFunctionTest, OnlyTheFirstFourCombinerStagesAreBoundRecordedAndKeyed)
{
    // Each stage gets a different combiner value, so the key entry 0x01010003 can only have come
    // from stage 3.
    ParsedTextureStage stages[6];
    for (int i = 0; i < 6; ++i)
        stages[i].colorCombiner = 0x01010000u + uint32_t(i);
    TextureCombinersHandle combiners = m_Device->CreateTextureCombiners(6, stages, nullptr, false, false);
    Lumaform::TextureBinding bindings[6];
    TextureID ids[6];
    for (int i = 0; i < 6; ++i)
    {
        ids[i] = m_Device->CreateTextureID();
        std::vector<uint8_t> texels(4 * 4 * 4, 0xFF);
        m_Device->UploadTexture2D(ids[i], 2, texels.data(), texels.size(), 4, 4, 4, 1, 0, 0, 0);
        bindings[i].textureID = ids[i].m_ID;
        // Only stage 1 has dimension 4, a cube texture, so the cube mask is 1 << 1 = 2.
        bindings[i].dimension = i == 1 ? 4 : 2;
    }
    Vector4f scaleOffsets[6], colors[6];
    m_Device->SetTextureCombinersThreadable(combiners, bindings, scaleOffsets, colors);
    EXPECT_EQ(m_Device->GetFixedFunctionStageCount(), 4);
    const FixedFunctionKey key = Key();
    EXPECT_EQ(key.textureCount, 4);
    EXPECT_EQ(key.colorCombiner[3], 0x01010003u);
    EXPECT_EQ(key.cubeTexCoordMask, 2);
    EXPECT_EQ(m_Device->GetBoundTexture(kShaderFragment, 3).m_ID, ids[3].m_ID);
    // Stage 4 was given a real texture, so an ID of 0 shows that the binding was dropped and not
    // just left out of the key.
    EXPECT_EQ(m_Device->GetBoundTexture(kShaderFragment, 4).m_ID, 0);
    m_Device->DeleteTextureCombiners(combiners);
    // Deleting also clears the caller's handle, so it cannot be used again by mistake.
    EXPECT_EQ(combiners.object, nullptr);
    for (TextureID id : ids)
        m_Device->DeleteTexture(id);
}
} // namespace
