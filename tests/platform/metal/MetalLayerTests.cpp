/*
 * Tests the Metal layer by looking straight into the bytes its textures and buffers store and the
 * calls its command buffers log. Objects come from a device and are held by counted references;
 * passes and blits are encoded into a command buffer from the queue. The tests read pixels right
 * after encoding, without a commit, while completion handlers and presentation do depend on it.
 * Switches on the device, queue and layer make creation, compilation, completion or drawables fail
 * on demand, and each affects later calls on that object.
 */
#include "platform/metal/Metal.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>

using namespace mtl;

namespace
{
// Builds the descriptor through the bundle's class lookup rather than directly. The result is null
// when the device refuses to create the texture.
Ref<Texture> MakeTexture(Device& device, PixelFormat format, int w, int h, int levels = 1, int samples = 1,
                         TextureType type = TextureType2D)
{
    Ref<TextureDescriptor> d = Bundle::Framework()->classNamed("MTLTextureDescriptor")->make<TextureDescriptor>();
    // More than one sample overrides the type passed in.
    d->textureType = samples > 1 ? TextureType2DMultisample : type;
    d->pixelFormat = format;
    d->width = w;
    d->height = h;
    d->mipmapLevelCount = levels;
    d->sampleCount = samples;
    return device.newTextureWithDescriptor(d.get());
}

// Each test gets its own device and queue, so an injected failure cannot leak into another test.
// The queue is declared after the device and is therefore destroyed before it.
struct MetalLayerTest : ::testing::Test
{
    Device device{"test"};
    Ref<CommandQueue> queue = device.newCommandQueue();
};
} // namespace

TEST(MetalBundle, AnswersTheDescriptorClassesOnly)
{
    const char* names[] = {"MTLDepthStencilDescriptor", "MTLStencilDescriptor", "MTLRenderPipelineDescriptor",
                           "MTLRenderPipelineColorAttachmentDescriptor", "MTLRenderPassDescriptor",
                           "MTLRenderPassAttachmentDescriptor", "MTLRenderPassColorAttachmentDescriptor",
                           "MTLRenderPassDepthAttachmentDescriptor", "MTLRenderPassStencilAttachmentDescriptor",
                           "MTLSamplerDescriptor", "MTLVertexDescriptor", "MTLVertexAttributeDescriptor",
                           "MTLVertexBufferLayoutDescriptor", "MTLTextureDescriptor"};
    for (const char* n : names)
    {
        const Class* c = Bundle::Framework()->classNamed(n);
        ASSERT_NE(c, nullptr) << n;
        EXPECT_TRUE(c->alloc_init()) << n;
    }
    EXPECT_EQ(Bundle::Framework()->classNamed("MTLDevice"), nullptr);
    // The slots of a new vertex descriptor are already filled, so callers can set a layout without
    // creating it first.
    EXPECT_TRUE(Bundle::Framework()->classNamed("MTLVertexDescriptor")->make<VertexDescriptor>()->layouts[3]);
}

TEST(MetalObjects, ReferencesCountAndErrorsDescribe)
{
    Ref<String> s = MakeRef<String>("label");
    {
        // The copy takes a second reference, and the end of the block gives it back.
        Ref<String> other = s;
        EXPECT_EQ(s->retainCount(), 2);
    }
    EXPECT_EQ(s->retainCount(), 1);
    // The description comes first and the reason second; the compile tests below look for the
    // injected message in the reason.
    Error e("what", "why");
    EXPECT_EQ(e.localizedDescription(), "what");
    EXPECT_EQ(e.localizedFailureReason(), "why");
}

TEST_F(MetalLayerTest, BufferContentsStayPut)
{
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    Ref<Buffer> b = device.newBufferWithBytes(bytes, 5, 0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->length(), 5u);
    void* p = b->contents();
    static_cast<uint8_t*>(p)[0] = 9;
    // Writing through the pointer and asking again must not move the storage, since callers may
    // keep the pointer.
    EXPECT_EQ(b->contents(), p);
    EXPECT_EQ(static_cast<uint8_t*>(b->contents())[4], 5);
    // The switch stays on: both the buffer and the texture after it are refused.
    device.SetFailCreation(true);
    EXPECT_FALSE(device.newBufferWithLength(16, 0));
    EXPECT_FALSE(MakeTexture(device, PixelFormatRGBA8Unorm, 4, 4));
}

TEST(MetalPixelFormats, ImageSizes)
{
    struct Case
    {
        PixelFormat format;
        int w, h;
        size_t bytes;
    } cases[] = {
        {PixelFormatA8Unorm, 3, 5, 15},
        {PixelFormatR16Float, 3, 5, 30},
        {PixelFormatB5G6R5Unorm, 2, 2, 8},
        {PixelFormatABGR4Unorm, 2, 2, 8},
        {PixelFormatBGRA8Unorm, 3, 2, 24},
        {PixelFormatRGBA8Unorm_sRGB, 1, 1, 4},
        {PixelFormatRGBA16Float, 2, 2, 32},
        {PixelFormatRGBA32Float, 2, 2, 64},
        {PixelFormatDepth32Float, 10, 10, 400},
        {PixelFormatStencil8, 10, 10, 100},
        {PixelFormatPVRTC_RGB_4BPP, 32, 32, 512},
        {PixelFormatPVRTC_RGBA_4BPP, 4, 4, 32},  // at least 8 x 8
        {PixelFormatPVRTC_RGB_2BPP, 1, 1, 32},   // at least 16 x 8
        {PixelFormatPVRTC_RGBA_2BPP_sRGB, 32, 16, 128},
        {PixelFormatETC2_RGB8, 5, 5, 32},        // 2 x 2 blocks of 8
        {PixelFormatEAC_RGBA8, 1, 1, 16},
        {PixelFormatEAC_R11Unorm, 8, 4, 16},
        {PixelFormatInvalid, 4, 4, 0},
    };
    // Plain formats multiply pixels by bytes, as 3 x 5 x 2 = 30 for R16Float. Block formats round
    // up to whole blocks: 5 x 5 in ETC2 takes 2 x 2 blocks. PVRTC first raises the size to its
    // minimum, so 1 x 1 at 2 bits becomes 16 x 8 x 2 / 8 = 32 bytes. An invalid format gives 0.
    for (const Case& c : cases)
        EXPECT_EQ(GetImageBytes(c.format, c.w, c.h), c.bytes) << int(c.format);
}

TEST_F(MetalLayerTest, RegionRoundTrips)
{
    // A plain format: a 2 x 2 region inside a 4 x 4 level, with padded source rows.
    Ref<Texture> t = MakeTexture(device, PixelFormatRGBA8Unorm, 4, 4, 3);
    ASSERT_TRUE(t);
    // Level 2 of a 4 x 4 texture is a single pixel of 4 bytes.
    EXPECT_EQ(t->storage(2)->size(), 4u);
    // Each source row is 12 bytes long: 8 for the two pixels and 4 of padding that must not reach
    // the texture.
    uint8_t src[2 * 12] = {};
    for (int i = 0; i < 8; ++i)
        src[i] = uint8_t(i + 1), src[12 + i] = uint8_t(i + 11);
    ASSERT_TRUE(t->replaceRegion(Region::Make2D(1, 2, 2, 2), 0, src, 12));
    // Read back with 8 bytes a row, so the second row begins at byte 8 here but at byte 12 in the
    // source.
    uint8_t back[16] = {};
    ASSERT_TRUE(t->getBytes(back, 8, Region::Make2D(1, 2, 2, 2), 0));
    EXPECT_EQ(std::memcmp(back, src, 8), 0);
    EXPECT_EQ(std::memcmp(back + 8, src + 12, 8), 0);
    // Row 2 of the level, pixel 1: rows are stored top-left first.
    EXPECT_EQ((*t->storage(0))[(2 * 4 + 1) * 4], 1);
    EXPECT_FALSE(t->replaceRegion(Region::Make2D(3, 3, 2, 2), 0, src, 12)); // past the edge
    EXPECT_FALSE(t->replaceRegion(Region::Make2D(0, 0, 1, 1), 3, src, 12)); // no such level

    // A block format: whole blocks only, a block row at a time.
    Ref<Texture> e = MakeTexture(device, PixelFormatETC2_RGB8, 8, 8);
    // An 8 x 8 level holds 2 x 2 blocks of 8 bytes, so one row of blocks takes 16 bytes.
    uint8_t blocks[32];
    for (int i = 0; i < 32; ++i)
        blocks[i] = uint8_t(i);
    ASSERT_TRUE(e->replaceRegion(Region::Make2D(0, 0, 8, 8), 0, blocks, 16));
    uint8_t one[8];
    ASSERT_TRUE(e->getBytes(one, 8, Region::Make2D(4, 4, 4, 4), 0));
    // The block at (4, 4) is the second of the second row and starts at byte 16 + 8 = 24.
    EXPECT_EQ(one[0], 24);
    // Column 2 lies inside a block, and a region has to start on a block edge.
    EXPECT_FALSE(e->replaceRegion(Region::Make2D(2, 0, 4, 4), 0, blocks, 8));

    // PVRTC: the whole level, its minimum size included, with zero row bytes.
    Ref<Texture> p = MakeTexture(device, PixelFormatPVRTC_RGBA_4BPP, 32, 32, 3);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->storage(2)->size(), 32u); // 8 x 8
    std::vector<uint8_t> level2(32, 7);
    EXPECT_TRUE(p->replaceRegion(Region::Make2D(0, 0, 8, 8), 2, 0, level2.data(), 0, 0));
    EXPECT_EQ(*p->storage(2), level2);
    // A part of a PVRTC level is refused, even though 4 x 4 would be a whole block in ETC2.
    EXPECT_FALSE(p->replaceRegion(Region::Make2D(0, 0, 4, 4), 2, 0, level2.data(), 0, 0));
}

TEST_F(MetalLayerTest, LoadAndStoreActionsAndResolve)
{
    Ref<Texture> color = MakeTexture(device, PixelFormatBGRA8Unorm, 2, 2);
    Ref<Texture> depth = MakeTexture(device, PixelFormatDepth32Float, 2, 2);
    Ref<Texture> aa = MakeTexture(device, PixelFormatRGBA8Unorm, 2, 2, 1, 4);
    Ref<Texture> resolved = MakeTexture(device, PixelFormatRGBA8Unorm, 2, 2);
    ASSERT_TRUE(color && depth && aa && resolved);
    EXPECT_EQ(aa->textureType(), TextureType2DMultisample);
    // Sample s of every pixel gets the value s * 40, which gives the resolve below four different
    // values to average.
    for (int s = 0; s < 4; ++s)
        std::fill(aa->storage(0, 0, s)->begin(), aa->storage(0, 0, s)->end(), uint8_t(s * 40));

    Ref<CommandBuffer> cb = queue->commandBuffer();
    Ref<RenderPassDescriptor> pass = MakeRef<RenderPassDescriptor>();
    pass->colorAttachments[0] = MakeRef<RenderPassColorAttachmentDescriptor>();
    pass->colorAttachments[0]->texture = color;
    pass->colorAttachments[0]->loadAction = LoadActionClear;
    pass->colorAttachments[0]->storeAction = StoreActionStore;
    pass->colorAttachments[0]->clearColor = {1.0, 0.5, 0.0, 1.0};
    pass->colorAttachments[1] = MakeRef<RenderPassColorAttachmentDescriptor>();
    pass->colorAttachments[1]->texture = aa;
    pass->colorAttachments[1]->loadAction = LoadActionLoad;
    pass->colorAttachments[1]->storeAction = StoreActionMultisampleResolve;
    pass->colorAttachments[1]->resolveTexture = resolved;
    pass->depthAttachment = MakeRef<RenderPassDepthAttachmentDescriptor>();
    pass->depthAttachment->texture = depth;
    pass->depthAttachment->loadAction = LoadActionClear;
    pass->depthAttachment->clearDepth = 0.25;
    pass->depthAttachment->storeAction = StoreActionDontCare;

    // Creating the encoder already carries out the load actions, so the clears can be seen before
    // anything is drawn.
    Ref<RenderCommandEncoder> enc = cb->renderCommandEncoderWithDescriptor(pass.get());
    // The clear colour is given as red, green, blue, alpha but stored in BGRA order; 0.5 becomes
    // 128.
    const std::vector<uint8_t> bgra = {0, 128, 255, 255};
    EXPECT_TRUE(std::equal(bgra.begin(), bgra.end(), color->storage(0)->begin()));
    float d;
    // The depth has to be read before endEncoding, which discards it.
    std::memcpy(&d, depth->storage(0)->data(), 4);
    EXPECT_EQ(d, 0.25f);
    enc->drawPrimitives(PrimitiveTypeTriangle, 0, 3);
    // The store actions take effect here: contents that are not kept are overwritten with 0xCD, so
    // code that relies on them reads a recognisable value.
    enc->endEncoding();
    EXPECT_EQ((*depth->storage(0))[0], 0xCD);   // not stored
    EXPECT_EQ((*color->storage(0))[1], 128);     // stored
    EXPECT_EQ((*resolved->storage(0))[5], 60);   // (0 + 40 + 80 + 120) / 4
    EXPECT_EQ((*aa->storage(0, 0, 2))[0], 0xCD); // multisampled contents not kept

    // A second pass that does not care about the old contents sees the marker.
    pass->colorAttachments[0]->loadAction = LoadActionDontCare;
    pass->colorAttachments[1].reset();
    pass->depthAttachment.reset();
    cb->renderCommandEncoderWithDescriptor(pass.get())->endEncoding();
    EXPECT_EQ((*color->storage(0))[3], 0xCD);

    std::vector<std::string> calls;
    // The log belongs to the command buffer and covers both of its encoders in call order.
    for (const Command& c : cb->log())
        calls.push_back(c.call);
    EXPECT_EQ(calls, (std::vector<std::string>{"renderCommandEncoder", "drawPrimitives", "endEncoding",
                                                "renderCommandEncoder", "endEncoding"}));
}

TEST_F(MetalLayerTest, BlitCopiesAndMipmaps)
{
    Ref<Texture> src = MakeTexture(device, PixelFormatRGBA8Unorm, 4, 4, 3);
    Ref<Texture> dst = MakeTexture(device, PixelFormatRGBA8Unorm, 2, 2);
    // Pixel i holds i * 10 in all four channels, so pixel (2, 2), index 2 * 4 + 2 = 10, reads 100.
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 4; ++c)
            (*src->storage(0))[i * 4 + c] = uint8_t(i * 10);
    Ref<CommandBuffer> cb = queue->commandBuffer();
    Ref<BlitCommandEncoder> blit = cb->blitCommandEncoder();
    // Copies the lower right 2 x 2 quarter of the source to the origin of the smaller texture.
    blit->copyFromTexture(src.get(), 0, 0, {2, 2, 0}, {2, 2, 1}, dst.get(), 0, 0, {0, 0, 0});
    // Each level is averaged from the one above it, down to the single pixel of level 2: (25 + 45
    // + 105 + 125) / 4 = 75.
    blit->generateMipmapsForTexture(src.get());
    blit->endEncoding();
    EXPECT_EQ((*dst->storage(0))[0], 100);       // pixel (2, 2)
    EXPECT_EQ((*dst->storage(0))[3 * 4], 150);   // pixel (3, 3)
    EXPECT_EQ((*src->storage(1))[0], 25);        // (0 + 10 + 40 + 50) / 4
    EXPECT_EQ((*src->storage(2))[0], 75);        // average of level 1: 25, 45, 105, 125
}

TEST_F(MetalLayerTest, CompletionHandlersRunAfterCommitOrWhenReleased)
{
    // Atomic, so the test holds even if a handler runs on another thread. The handlers capture it
    // by reference, so it has to outlive them.
    std::atomic<int> completed{0};
    Ref<CommandBuffer> cb = queue->commandBuffer();
    cb->addCompletedHandler([&](CommandBuffer*) { completed = 1; });
    EXPECT_EQ(cb->status(), CommandBufferStatusNotEnqueued);
    cb->commit();
    // The wait returns only after the handler has run, so the count can be checked at once.
    cb->waitUntilCompleted();
    EXPECT_EQ(completed.load(), 1);
    EXPECT_EQ(cb->status(), CommandBufferStatusCompleted);

    // While completions are held, commit and waitUntilCompleted both return but the handler stays
    // pending, which lets a test look at the time in between.
    queue->SetHoldCompletions(true);
    Ref<CommandBuffer> held = queue->commandBuffer();
    held->addCompletedHandler([&](CommandBuffer*) { completed = 2; });
    held->commit();
    held->waitUntilCompleted();
    EXPECT_EQ(completed.load(), 1);
    // Runs the pending handlers before returning and answers how many command buffers it released.
    EXPECT_EQ(queue->ReleaseCompletions(), 1);
    EXPECT_EQ(completed.load(), 2);
    EXPECT_TRUE(held->handlersRan());
}

TEST_F(MetalLayerTest, LibrariesFindEntryPointsAndTakeInjectedErrors)
{
    // The helper has neither a vertex nor a fragment qualifier, so it must not be listed or found
    // as an entry point.
    const char* src = "struct A { float4 p [[attribute(0)]]; float2 uv [[attribute(2)]]; };\n"
                      "vertex VOut vprog(A input [[stage_in]]) {}\n"
                      "fragment FOut fshader(VOut input [[stage_in]], texture2d<half> tex [[texture(0)]]) {}\n"
                      "float helper(float x) { return x; }\n";
    Ref<Error> error;
    Ref<Library> lib = device.newLibraryWithSource(src, &error);
    ASSERT_TRUE(lib);
    EXPECT_FALSE(error);
    EXPECT_EQ(lib->functionNames(), (std::vector<std::string>{"vprog", "fshader"}));
    EXPECT_EQ(lib->newFunctionWithName("vprog")->functionType(), FunctionTypeVertex);
    EXPECT_FALSE(lib->newFunctionWithName("helper"));

    // An injected message serves one compilation only; the compilation after it does not see it
    // again.
    device.InjectCompileError("syntax error");
    EXPECT_FALSE(device.newLibraryWithSource(src, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedFailureReason(), "syntax error");
    // A warning fills the error while the library is still returned, so success has to be judged
    // by the library and not by the error.
    device.InjectCompileWarning("unused variable");
    EXPECT_TRUE(device.newLibraryWithSource(src, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedFailureReason(), "unused variable");
    // The variable still holds the warning from the call before, and a compilation without
    // messages has to clear it.
    EXPECT_TRUE(device.newLibraryWithSource(src, &error));
    EXPECT_FALSE(error);
}

TEST_F(MetalLayerTest, PipelineRefusals)
{
    Ref<Library> lib = device.newLibraryWithSource(
        "struct A { float4 p [[attribute(0)]]; };\nvertex V vs(A i [[stage_in]]) {}\nfragment F fs(V i) {}\n", nullptr);
    // Builds a new descriptor that the device accepts, so that each refusal below comes from the
    // one thing changed in it.
    auto make = [&]() {
        Ref<RenderPipelineDescriptor> d = MakeRef<RenderPipelineDescriptor>();
        d->vertexFunction = lib->newFunctionWithName("vs");
        d->fragmentFunction = lib->newFunctionWithName("fs");
        d->vertexDescriptor = MakeRef<VertexDescriptor>();
        d->vertexDescriptor->attributes[0]->format = VertexFormatFloat4;
        d->vertexDescriptor->layouts[0]->stride = 16;
        d->label = "p";
        return d;
    };
    Ref<Error> error;
    Ref<RenderPipelineDescriptor> good = make();
    Ref<RenderPipelineState> state = device.newRenderPipelineStateWithDescriptor(good.get(), &error);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->label(), "p");
    // The pipeline state gives access to the descriptor's contents after creation.
    EXPECT_EQ(state->descriptor.vertexDescriptor->layouts[0]->stride, 16);

    Ref<RenderPipelineDescriptor> noFunction = make();
    noFunction->vertexFunction.reset();
    Ref<RenderPipelineDescriptor> badFormat = make();
    badFormat->vertexDescriptor->attributes[0]->format = VertexFormatInvalid;
    Ref<RenderPipelineDescriptor> noLayout = make();
    // Only layout 0 has a stride, so an attribute that reads from buffer 3 has no usable layout.
    noLayout->vertexDescriptor->attributes[0]->bufferIndex = 3;
    for (RenderPipelineDescriptor* d : {noFunction.get(), badFormat.get(), noLayout.get()})
    {
        // Cleared each time so that a reason left by the previous refusal cannot satisfy the
        // checks.
        error.reset();
        EXPECT_FALSE(device.newRenderPipelineStateWithDescriptor(d, &error));
        ASSERT_TRUE(error);
        EXPECT_FALSE(error->localizedFailureReason().empty());
    }
}

TEST_F(MetalLayerTest, DrawablesAndPresentation)
{
    Ref<MetalLayer> layer = MakeRef<MetalLayer>();
    layer->device = Ref<Device>(&device);
    layer->pixelFormat = PixelFormatBGRA8Unorm_sRGB;
    layer->drawableWidth = 30;
    layer->drawableHeight = 20;
    // The drawable's texture takes its size and format from the layer's settings, so these have to
    // be set beforehand.
    Ref<Drawable> d = layer->nextDrawable();
    ASSERT_TRUE(d && d->texture());
    EXPECT_EQ(d->texture()->width(), 30);
    EXPECT_EQ(d->texture()->height(), 20);
    EXPECT_EQ(d->texture()->pixelFormat(), PixelFormatBGRA8Unorm_sRGB);
    Ref<CommandBuffer> cb = queue->commandBuffer();
    // Presenting is only scheduled here; the drawable counts as presented once the command buffer
    // is committed.
    cb->presentDrawable(d.get());
    EXPECT_FALSE(d->presented());
    cb->commit();
    EXPECT_TRUE(d->presented());

    // A drawable can exist without a texture, so having one does not prove that there is anything
    // to render into.
    layer->SetDrawableWithoutTexture(true);
    Ref<Drawable> bare = layer->nextDrawable();
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->texture(), nullptr);
    // With both switches on, the missing drawable wins over the missing texture.
    layer->SetNoDrawable(true);
    EXPECT_FALSE(layer->nextDrawable());
    // The device belongs to the fixture, so the layer gives its reference back before the fixture
    // destroys it.
    layer->device.reset();
}
