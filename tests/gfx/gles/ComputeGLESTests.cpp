// Compute on the OpenGL ES device (Mesa gives OpenGL ES 3.2): buffers,
// kernels and their resources, random-write targets, memory barriers and
// procedural draws.
#include "TextureDrawTest.h"
#include "gfx/gles/TexturesGLES.h"
#include "render/camera/RenderTexture.h"
#include "render/shaders/FastPropertyName.h"
#include <cstring>
#include <vector>

namespace
{
// Each work group runs four invocations, so n groups write values[0] to values[4n - 1]. An element
// gets base plus its own index plus the sum of the offset components, so a wrongly set uniform
// shows in the numbers read back.
const char kFillKernel[] =
    "#version 310 es\n"
    "layout(local_size_x = 4) in;\n"
    "layout(std430, binding = 1) buffer Values { uint values[]; };\n"
    "uniform uint base;\n"
    "uniform vec3 offset;\n"
    "void main() {\n"
    "  uint i = gl_GlobalInvocationID.x;\n"
    "  values[i] = base + i + uint(offset.x + offset.y + offset.z);\n"
    "}\n";

// Writes white to texel (0, 0) alone. Binding 3 is fixed in the source, so a test has to bind its
// texture there.
const char kImageKernel[] =
    "#version 310 es\n"
    "layout(local_size_x = 1) in;\n"
    "layout(rgba8, binding = 3) writeonly uniform highp image2D target;\n"
    "void main() { imageStore(target, ivec2(0, 0), vec4(1.0)); }\n";

// Gives each test a device with compute and owns the kernels and buffers made through Kernel and
// Buffer. Objects created directly on m_Device are not tracked and stay with the test that made
// them.
class ComputeTest : public EngineObjectsOnGLESTest
{
protected:
    void SetUp() override
    {
        EngineObjectsOnGLESTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's function, so it has to
        // be checked here before a device is created.
        if (IsSkipped() || HasFatalFailure())
            return;
        CreateDevice(3);
        ASSERT_TRUE(GetGraphicsCaps().hasCompute);
    }
    // Kernels and buffers are destroyed through the device, so this comes before the base's
    // TearDown. m_Device can be null when SetUp returned before creating it.
    void TearDown() override
    {
        if (m_Device != nullptr)
            for (ComputeProgramHandle& program : m_Programs)
            m_Device->DestroyComputeProgram(program);
        if (m_Device != nullptr)
            for (ComputeBufferID id : m_Buffers)
                m_Device->DestroyComputeBuffer(id);
        EngineObjectsOnGLESTest::TearDown();
    }
    // The handle is recorded before anyone checks it, so m_Programs also holds the invalid handles
    // of kernels that failed to compile, and TearDown passes those on too.
    ComputeProgramHandle Kernel(const char* source)
    {
        m_Programs.push_back(m_Device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(source), strlen(source)));
        return m_Programs.back();
    }
    // Elements are 4 bytes, matching the uint values in the kernel and in Read. The tests pass
    // flags 2 for a buffer with a counter, 1 for indirect draw arguments and 0 for a plain one.
    ComputeBufferID Buffer(size_t count, uint32_t flags = 0)
    {
        const ComputeBufferID id = m_Device->CreateComputeBufferID();
        m_Device->CreateComputeBuffer(id, count, 4, flags);
        m_Buffers.push_back(id);
        return id;
    }
    // The fill value 0xDEAD tells a read that delivered nothing from one that delivered zeros: for
    // a missing buffer the result is still 0xDEAD.
    std::vector<uint32_t> Read(ComputeBufferID id, size_t count)
    {
        std::vector<uint32_t> values(count, 0xDEADu);
        m_Device->GetComputeBufferData(id, values.data(), count * 4);
        return values;
    }
    // Writes the buffer from the kernel on binding 1.
    void Run(ComputeProgramHandle kernel, ComputeBufferID buffer, int groups)
    {
        // bindings holds only a pointer to write, so write must outlive the calls that use it.
        ComputeResourceBindings::RandomWrite write;
        write.buffer = buffer;
        write.binding = 1;
        ComputeResourceBindings bindings;
        bindings.randomWrites = &write;
        bindings.randomWriteCount = 1;
        m_Device->BindComputeImages(bindings);
        m_Device->DispatchComputeProgram(kernel, groups, 1, 1);
    }
    // Returns a pointer into the list, valid until the list is next refilled or appended to. A
    // name that was never seen is registered on the spot; no entry has its index, so the result is
    // null.
    const ComputeUniform* FindUniform(const ComputeUniformList& list, const char* name)
    {
        const int id = FastPropertyName::GetOrRegisterIndex(name);
        for (const ComputeUniform& uniform : list.uniforms)
            if (uniform.nameID == id)
                return &uniform;
        return nullptr;
    }

    std::vector<ComputeProgramHandle> m_Programs;
    std::vector<ComputeBufferID> m_Buffers;
};

TEST_F(ComputeTest, AKernelFillsABufferThatIsReadBackWithItsUniformsSet)
{
    ComputeProgramHandle kernel = Kernel(kFillKernel);
    ASSERT_TRUE(kernel.IsValid());
    ComputeKernelDescription description;
    ComputeConstantBufferList constantBuffers;
    ComputeUniformList uniforms;
    m_Device->ResolveComputeProgramResources(kernel, description, constantBuffers, uniforms, false);
    const ComputeUniform* base = FindUniform(uniforms, "base");
    const ComputeUniform* offset = FindUniform(uniforms, "offset");
    ASSERT_NE(base, nullptr);
    ASSERT_NE(offset, nullptr);
    // In these lists a uint has base type 2 and a float 0; a vec3 counts as three rows of one
    // column.
    EXPECT_EQ(base->baseType, 2);
    EXPECT_EQ(offset->baseType, 0);
    EXPECT_EQ(offset->rows, 3);
    EXPECT_EQ(offset->columns, 1);

    const uint32_t baseValue = 100;
    m_Device->UpdateComputeConstantBuffers(kernel, *base, &baseValue, 4);
    // Four floats for three: the first three are set, with a warning.
    const float four[4] = {1, 2, 3, 50};
    m_Device->UpdateComputeConstantBuffers(kernel, *offset, four, sizeof(four));
    EXPECT_TRUE(ReportContains("ComputeShader: Trying to set uniform with 4 elements whereas only 3 were expected. The excess "
                               "data is being discarded."));
    // Two are too few: not set, and reported.
    const float two[2] = {7, 7};
    // Had these two values been written, offset would be 7, 7, 3 and the first element below 117
    // instead of 106.
    m_Device->UpdateComputeConstantBuffers(kernel, *offset, two, sizeof(two));
    EXPECT_TRUE(ReportContains(
        "ComputeShader: Trying to set uniform with 2 elements whereas 3 were expected. Could not set uniform."));

    const ComputeBufferID buffer = Buffer(8);
    EXPECT_EQ(Read(buffer, 8), std::vector<uint32_t>(8, 0u)) << "a new buffer is zero";
    // Two groups of four invocations cover the eight elements. With base 100 and offset 1 + 2 + 3
    // = 6, element 0 becomes 106 and element 7 becomes 113.
    Run(kernel, buffer, 2);
    EXPECT_EQ(Read(buffer, 8), (std::vector<uint32_t>{106, 107, 108, 109, 110, 111, 112, 113}));
    EXPECT_EQ(m_Device->GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ComputeTest, AFloatUniformOfOneRowAndSeveralColumnsIsReportedAndNotSet)
{
    ComputeProgramHandle kernel = Kernel(kFillKernel);
    // Built by hand, since reflection gives this kernel's offset as 3 rows and 1 column, a shape
    // that can be set.
    ComputeUniform rowVector;
    rowVector.nameID = FastPropertyName::GetOrRegisterIndex("offset");
    rowVector.location = 0;
    rowVector.rows = 1;
    rowVector.columns = 3;
    const float values[3] = {1, 2, 3};
    // Counting starts after the kernel is built, so the total covers the update alone. Zero means
    // the uniform is refused before any GL call.
    CountingEntryPoints counts(m_Device->GetApi());
    m_Device->UpdateComputeConstantBuffers(kernel, rowVector, values, sizeof(values));
    EXPECT_EQ(counts.Total(), 0) << counts.Called();
    EXPECT_TRUE(ReportContains("ComputeShader: a float uniform of 1 rows and 3 columns cannot be set"));
}

TEST_F(ComputeTest, ReflectionFillsTheListsAndAnUpdateRebindsByName)
{
    ComputeProgramHandle kernel = Kernel(kFillKernel);
    ComputeKernelDescription description;
    ComputeConstantBufferList constantBuffers;
    ComputeUniformList uniforms;
    m_Device->ResolveComputeProgramResources(kernel, description, constantBuffers, uniforms, false);
    const int values = FastPropertyName::GetOrRegisterIndex("Values");
    ASSERT_EQ(description.buffers.size(), 1u);
    EXPECT_EQ(description.buffers[0].nameID, values);
    EXPECT_EQ(description.buffers[0].binding, 1);
    ASSERT_EQ(description.bufferExtras.size(), 1u);
    EXPECT_EQ(description.bufferExtras[0].kind, 4);
    const size_t uniformCount = uniforms.uniforms.size();

    // Updating keeps the lists: the high half of a buffer's binding word
    // stays, the low half and the parallel entry take the reflected binding;
    // an entry the program does not declare goes.
    description.buffers[0].binding = int32_t(0x00050007);
    // buffers and bufferExtras run in parallel, so the made-up entry goes into both, and the
    // update has to drop it from both.
    description.buffers.push_back({FastPropertyName::GetOrRegisterIndex("Gone"), 9});
    description.bufferExtras.push_back({4, 9});
    m_Device->ResolveComputeProgramResources(kernel, description, constantBuffers, uniforms, true);
    ASSERT_EQ(description.buffers.size(), 1u);
    EXPECT_EQ(description.buffers[0].binding, int32_t(0x00050001));
    ASSERT_EQ(description.bufferExtras.size(), 1u);
    EXPECT_EQ(description.bufferExtras[0].binding, 1);
    EXPECT_EQ(uniforms.uniforms.size(), 2 * uniformCount) << "an update appends the value uniforms again";

    // Without the flag the lists start empty.
    m_Device->ResolveComputeProgramResources(kernel, description, constantBuffers, uniforms, false);
    EXPECT_EQ(description.buffers.size(), 1u);
    EXPECT_EQ(uniforms.uniforms.size(), uniformCount);

    ComputeProgramHandle imageKernel = Kernel(kImageKernel);
    ComputeKernelDescription imageDescription;
    m_Device->ResolveComputeProgramResources(imageKernel, imageDescription, constantBuffers, uniforms, false);
    ASSERT_EQ(imageDescription.images.size(), 1u);
    EXPECT_EQ(imageDescription.images[0].nameID, FastPropertyName::GetOrRegisterIndex("target"));
    EXPECT_EQ(imageDescription.images[0].binding, 3);
}

TEST_F(ComputeTest, RandomWriteSlotsKeepATextureOrABuffer)
{
    DeviceStateGLES& state = m_Device->GetState();
    // Slot 8 is out of range for both setters, and a refused call must leave highestRandomWrite at
    // -1, which stands for no slot in use.
    m_Device->SetRandomWriteTargetTexture(8, TextureID(5));
    m_Device->SetRandomWriteTargetBuffer(8, ComputeBufferID(5));
    EXPECT_TRUE(ReportContains("Random write target index out of bounds"));
    EXPECT_EQ(state.highestRandomWrite, -1);

    // No texture or buffer with these IDs is created here. The buffer, set second, takes slot 2
    // over, so the texture entry turns invalid while the highest slot stays 2.
    m_Device->SetRandomWriteTargetTexture(2, TextureID(5));
    m_Device->SetRandomWriteTargetBuffer(2, ComputeBufferID(6));
    EXPECT_EQ(state.highestRandomWrite, 2);
    EXPECT_FALSE(state.randomWriteTextures[2].IsValid());
    EXPECT_EQ(state.randomWriteBuffers[2], ComputeBufferID(6));
    m_Device->ClearRandomWriteTargets();
    EXPECT_EQ(state.highestRandomWrite, -1);
    EXPECT_FALSE(state.randomWriteBuffers[2].IsValid());
}

TEST_F(ComputeTest, CountersStartAtZeroAndOnlyBuffersWithACounterCopyIt)
{
    const ComputeBufferID counted = Buffer(4, 2);
    const ComputeBufferID plain = Buffer(4);
    const ComputeBufferID destination = Buffer(4);
    // All bits set, so a copied counter of zero can be told from a destination left alone.
    const uint32_t ones[4] = {~0u, ~0u, ~0u, ~0u};
    m_Device->SetComputeBufferData(destination, ones, sizeof(ones));
    m_Device->CopyComputeBufferCount(plain, destination, 0);
    EXPECT_EQ(Read(destination, 4), std::vector<uint32_t>(4, ~0u)) << "no counter: nothing copied";
    // The offset is in bytes: 8 lands on element 2, and just that one word changes.
    m_Device->CopyComputeBufferCount(counted, destination, 8);
    EXPECT_EQ(Read(destination, 4), (std::vector<uint32_t>{~0u, ~0u, 0u, ~0u}));
    // A missing buffer is nothing.
    m_Device->CopyComputeBufferCount(ComputeBufferID(99999), destination, 0);
    m_Device->DestroyComputeBuffer(ComputeBufferID(99999));
    EXPECT_EQ(Read(ComputeBufferID(99999), 1), std::vector<uint32_t>(1, 0xDEADu));
}

TEST_F(ComputeTest, ADispatchAfterADrawThatWroteAnImageIssuesOneImageBarrier)
{
    // The texture-ID map that finds the texture object of an ID.
    Texture::InitializeClass();
    RenderTexture* texture = Produce<RenderTexture>();
    ASSERT_NE(texture, nullptr);
    texture->SetWidth(4);
    texture->SetHeight(4);
    texture->SetColorFormat(0);
    ASSERT_TRUE(texture->Create());
    const TextureID id = texture->GetTextureID();
    ComputeProgramHandle kernel = Kernel(kImageKernel);

    RenderSurfaceHandle color, depth;
    BindSmallTarget(*m_Device, color, depth);
    // The draw counts as a write to the texture because it sits in a random-write slot while
    // drawing. Clearing the targets afterwards does not undo that mark, and the bind below reacts
    // to it.
    m_Device->SetRandomWriteTargetTexture(3, id);
    m_Device->DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    m_Device->ClearRandomWriteTargets();
    DeviceStateGLES& state = m_Device->GetState();
    EXPECT_EQ(state.pendingBarriers, 0u) << "nothing written before the draw";

    ComputeResourceBindings::RandomWrite write;
    write.texture = id;
    write.binding = int32_t(0x80000003u);
    ComputeResourceBindings bindings;
    bindings.randomWrites = &write;
    bindings.randomWriteCount = 1;
    {
        CountingEntryPoints counts(m_Device->GetApi());
        m_Device->BindComputeImages(bindings);
        // Binding finds the earlier write and only notes the barrier that is needed. The dispatch
        // then issues it, once, and clears the pending bits.
        EXPECT_EQ(state.pendingBarriers, uint32_t(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT));
        m_Device->DispatchComputeProgram(kernel, 1, 1, 1);
        EXPECT_EQ(counts.Count("glMemoryBarrier"), 1);
        EXPECT_EQ(counts.Count("glBindImageTexture"), 1);
        EXPECT_EQ(state.pendingBarriers, 0u);
        // Stamp 4 belongs to the image-access barrier just issued. Stamp 3 is of another kind and
        // stays zero, as that kind was not asked for.
        EXPECT_GT(state.barrierStamps[4], 0u);
        EXPECT_EQ(state.barrierStamps[3], 0u);
    }
    {
        // Without a new bind nothing is pending, so no barrier is issued although the first
        // dispatch wrote the image: the need for one is worked out when resources are bound.
        CountingEntryPoints counts(m_Device->GetApi());
        m_Device->DispatchComputeProgram(kernel, 1, 1, 1);
        EXPECT_EQ(counts.Count("glMemoryBarrier"), 0);
        EXPECT_EQ(counts.Count("glDispatchCompute"), 1);
    }
    EXPECT_EQ(m_Device->GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);

    // An ID without a texture object of a random-write format is not bound.
    write.texture = TextureID(77777);
    CountingEntryPoints counts(m_Device->GetApi());
    m_Device->BindComputeImages(bindings);
    EXPECT_EQ(counts.Count("glBindImageTexture"), 0);
    EXPECT_TRUE(ReportContains("Bad render texture format for random writes: Not supported as GL image unit format."));
}

TEST_F(ComputeTest, AnIndirectProceduralDrawReadsItsArgumentsFromABuffer)
{
    const ComputeBufferID arguments = Buffer(4, 1);
    // The layout glDrawArraysIndirect reads: vertex count 3, instance count 1, first vertex 0 and
    // a reserved zero.
    const uint32_t draw[4] = {3, 1, 0, 0};
    m_Device->SetComputeBufferData(arguments, draw, sizeof(draw));
    RenderSurfaceHandle color, depth;
    BindSmallTarget(*m_Device, color, depth);
    CountingEntryPoints counts(m_Device->GetApi());
    m_Device->DrawNullGeometryIndirect(kPrimitiveTriangles, arguments, 0);
    EXPECT_EQ(counts.Count("glDrawArraysIndirect"), 1);
    // The upload is pending as a buffer update, which a draw cannot observe.
    EXPECT_EQ(counts.Count("glMemoryBarrier"), 0);
    // The bit from the upload stays pending because kBarrierMaskDraw, the mask the draw leaves in
    // allowedBarriers, does not contain it.
    EXPECT_EQ(m_Device->GetState().pendingBarriers, uint32_t(GL_BUFFER_UPDATE_BARRIER_BIT));
    EXPECT_EQ(m_Device->GetState().allowedBarriers, uint32_t(kBarrierMaskDraw));
    m_Device->DrawNullGeometryIndirect(kPrimitiveTriangles, ComputeBufferID(99999), 0);
    EXPECT_EQ(counts.Count("glDrawArraysIndirect"), 1) << "a missing buffer draws nothing";
    EXPECT_EQ(m_Device->GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
}

TEST_F(ComputeTest, AKernelThatFailsToLinkIsReportedAndNeverMadeCurrent)
{
    // No work-group size: compiles, but a compute program needs one to link.
    const char noGroupSize[] = "#version 310 es\nvoid main() {}\n";
    ComputeProgramHandle kernel = Kernel(noGroupSize);
    if (!kernel.IsValid())
        GTEST_SKIP() << "the driver rejects the kernel when compiling";
    EXPECT_TRUE(ReportContains("ERROR: Unable to link compute shader!"));
    // A link failure leaves a valid handle whose object has no GL program, whereas the compile
    // failure below gives an invalid handle. IsValid alone therefore does not show that a kernel
    // can run.
    EXPECT_EQ(static_cast<ComputeProgramGLES*>(kernel.object)->program, kGLESNoName);
    CountingEntryPoints counts(m_Device->GetApi());
    m_Device->DispatchComputeProgram(kernel, 1, 1, 1);
    EXPECT_EQ(counts.Total(), 0) << counts.Called();

    const char broken[] = "#version 310 es\nthis is not a kernel\n";
    EXPECT_FALSE(Kernel(broken).IsValid());
}

TEST_F(ComputeTest, WithoutComputeEverySlotDoesNothing)
{
    CreateDevice(2);
    ASSERT_FALSE(GetGraphicsCaps().hasCompute);
    EXPECT_FALSE(Kernel(kFillKernel).IsValid());
    // An ID is still handed out, but no buffer comes to exist behind it.
    const ComputeBufferID id = m_Device->CreateComputeBufferID();
    m_Device->CreateComputeBuffer(id, 4, 4, 0);
    EXPECT_EQ(m_Device->FindComputeBuffer(id), nullptr);
    ConstantBufferHandle handle;
    // Any non-null value would do: it shows that the call itself resets the handle to null.
    handle.object = &handle;
    const uint32_t size = 16;
    m_Device->CreateComputeConstantBuffers(1, &size, &handle);
    EXPECT_EQ(handle.object, nullptr);
}
}  // namespace

namespace
{
TEST_F(ComputeTest, AGrabIntoATextureTheGPUWroteWaitsForTheWrite)
{
    RenderSurfaceHandle color, depth;
    BindSmallTarget(*m_Device, color, depth);
    const TextureID written(4242), untouched(4243);
    RenderSurfaceHandle grabbed[2] = {m_Device->CreateRenderColorSurface(written, 8, 8, 1, 1, 2, 0, 0),
                                      m_Device->CreateRenderColorSurface(untouched, 8, 8, 1, 1, 2, 0, 0)};
    TextureRecordGLES* record = GetOrCreateTextureRecordGLES(written);
    ASSERT_NE(record, nullptr);
    DeviceStateGLES& state = m_Device->GetState();
    // As a kernel writing it as image leaves it.
    record->writeStamp = state.writeCounter + 1;
    // The untouched target goes first, while no barrier has been issued for the other, so its
    // count of 0 can't be owed to the barrier that the written one causes.
    for (int i : {1, 0})
    {
        CountingEntryPoints counts(m_Device->GetApi());
        m_Device->GrabIntoRenderTexture(grabbed[i], RenderSurfaceHandle(), 0, 0, 8, 8);
        EXPECT_EQ(counts.Count("glCopyTexSubImage2D"), 1);
        EXPECT_EQ(counts.Count("glMemoryBarrier"), i == 0 ? 1 : 0) << "grab " << i;
    }
    EXPECT_GT(state.barrierStamps[7], 0u) << "the texture-update barrier was issued";
    EXPECT_EQ(state.barrierStamps[9], 0u) << "a single-sampled target needs no framebuffer barrier";
    EXPECT_EQ(m_Device->GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
    for (RenderSurfaceHandle& surface : grabbed)
        m_Device->DestroyRenderSurface(surface);
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
}
}  // namespace
