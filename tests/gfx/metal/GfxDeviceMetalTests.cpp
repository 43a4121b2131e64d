/*
 * Checks the Metal graphics device against a Metal layer that records calls, so assertions read
 * pass descriptors, command logs and texel storage instead of pictures. The device tests take a
 * fixture's back-buffer surfaces, queue and log capture, create the device, and call StartFrame
 * before work that needs targets or a command buffer. Control then follows a frame: targets are
 * bound, a clear or BeforeDrawCall opens an encoder, ending it completes the pass, and presenting
 * unbinds the targets. Further tests cover state caches, textures and samplers, buffers that
 * rotate by frame, the texture record pool and the final blit. Objects created through the device
 * are handed back to it, and encoders are ended before the surfaces they draw to are destroyed.
 */
#include "core/device/ApplicationQueries.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/TextureIdMap.h"
#include "gfx/metal/GfxDeviceMetal.h"
#include "platform/ios/Host.h"
#include "render/camera/RenderManager.h"
#include "render/textures/Image.h"
#include "render/textures/TextureFormat.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include "shell/player/ShellGlue.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include <gtest/gtest.h>
#include <fstream>
#include <memory>

#include "tests/gfx/metal/MetalDeviceFixture.h"

namespace
{
// Creation has to fail with null instead of returning a half-built device. The single console line
// shows that the screen size is printed before the device check and that the caps step is not
// reached.
TEST_F(MetalDeviceTest, WithoutAMetalDeviceCreationPrintsOnlyTheScreenSize)
{
    StartHost(false);
    EXPECT_EQ(GetMetalBundle(), nullptr);
    EXPECT_EQ(GetMetalDevice(), nullptr);
    EXPECT_EQ(GfxDeviceMetal::Create(), nullptr);
    ASSERT_EQ(m_Log->console.size(), 1u);
    EXPECT_NE(m_Log->console[0].find("Init: screen size "), std::string::npos);
}

// Compares the caps with fixed expected values; only the renderer name and the video memory are
// derived from the host, so those two are computed here instead of written as constants.
TEST_F(MetalDeviceTest, CreationFillsTheCapsAndTheFixedTable)
{
    CreateDevice();
    EXPECT_TRUE(ConsoleContains("Initializing Metal device caps\n"));
    // The main screen's size in pixels, known before the display surface is sized.
    EXPECT_FALSE(ConsoleContains("Init: screen size 0x0"));
    EXPECT_EQ(m_Device->GetRenderer(), kGfxRendererMetal);
    EXPECT_FALSE(m_Device->UsesOpenGLClipSpace());
    EXPECT_EQ(m_Device->GetDeviceIntParam(), -1);
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.rendererString, static_cast<mtl::Device*>(GetMetalDevice())->name());
    EXPECT_EQ(caps.vendorString, "Apple");
    EXPECT_EQ(caps.shaderCapsLevel, 30);
    EXPECT_EQ(caps.maxTextureSize, 4096);
    EXPECT_EQ(caps.maxCubeMapSize, 4096);
    EXPECT_EQ(caps.maxRenderTextureSize, 4096);
    EXPECT_EQ(caps.maxTexUnits, 16);
    EXPECT_EQ(caps.maxLights, 8);
    EXPECT_EQ(caps.maxMRTs, 4);
    EXPECT_EQ(caps.maxAnisoLevel, 16);
    EXPECT_EQ(caps.npotTextures, 2);
    EXPECT_FALSE(caps.isDesktopGL);
    EXPECT_FALSE(caps.hasTimerQuery);
    for (int f : {14, 17, 20, 30, 33, 41, 47})
        EXPECT_TRUE(caps.supportsTextureFormat[f]) << f;
    EXPECT_FALSE(caps.supportsTextureFormat[9]);
    for (int f : {0, 6, 8, 11, 19})
        EXPECT_TRUE(caps.supportsRenderTextureFormat[f]) << f;
    // Rounds physical memory up to a power of two and expects a quarter of it. With 3000 MB the
    // loop stops at 4096 and the cap must be 1024; with exactly 2048 MB it stops at 2048 and the
    // cap is 512.
    uint32_t memory = 1;
    while (int64_t(memory) < GetPhysicalMemoryMB())
        memory <<= 1;
    EXPECT_EQ(caps.videoMemoryMB, float(memory / 4));

    // The ring's first buffer exists before the first frame.
    ASSERT_NE(m_Device->GetConstantBufferRing().CurrentBuffer(), nullptr);
    // 524288 bytes is 512 KB. The label carries the buffer's index in the ring, so the first one
    // ends in 0.
    EXPECT_EQ(m_Device->GetConstantBufferRing().CurrentBuffer()->length(), 524288u);
    EXPECT_EQ(m_Device->GetConstantBufferRing().CurrentBuffer()->label, "ConstBuffer_0");

    EXPECT_TRUE(m_Device->IsValidState());
    EXPECT_TRUE(m_Device->IsDeviceReady());
    EXPECT_FALSE(m_Device->GetSRGBWrite());
    EXPECT_EQ(m_Device->GetTotalVRAM(), 0u);
    EXPECT_EQ(m_Device->SetCameraFlags(5), 0u);
    EXPECT_TRUE(m_Device->IsThreadableReady(0));
    EXPECT_EQ(m_Device->GetNativeGfxDevice(), GetMetalDevice());
    EXPECT_EQ(m_Device->CreateGPUSkinPoseBuffer(), nullptr);
}

// Follows one command buffer from StartFrame through present, hand-over, commit and completion,
// then starts a second frame to show that nothing of the first is still bound.
TEST_F(MetalDeviceTest, FramesRunInOrderAndTheHandlerRecordsTheFrame)
{
    CreateDevice();
    m_Device->StartFrame(m_Color, m_Depth);
    EXPECT_EQ(m_Device->GetFrameCounter(), 1);
    // A counted reference keeps the first buffer alive after the device lets go of it. Without it,
    // the later comparison with the second frame's buffer could meet a reused address.
    mtl::Ref<mtl::CommandBuffer> first = m_Device->GetCurrentCommandBuffer();
    ASSERT_TRUE(first);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0).object, m_Device->GetBackBufferColorSurface().object);
    EXPECT_EQ(m_Device->GetCurrentTargetWidth(), 8);
    // StartFrame binds the targets and makes the command buffer, but only the BeginFrame and
    // EndFrame pair changes the inside-frame flag.
    EXPECT_FALSE(m_Device->IsInsideFrame());
    m_Device->BeginFrame();
    EXPECT_TRUE(m_Device->IsInsideFrame());
    m_Device->EndFrame();
    EXPECT_FALSE(m_Device->IsInsideFrame());
    m_Device->PresentFrame();
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0).object, nullptr) << "colour target 0 is null after present";
    // Ending the frame's command buffer passes it to the caller, who must commit it; the device's
    // own current buffer is null from here until the next StartFrame.
    mtl::Ref<mtl::CommandBuffer> ended = m_Device->EndFrameCommandBuffer();
    EXPECT_EQ(ended, first);
    EXPECT_EQ(m_Device->GetCurrentCommandBuffer(), nullptr);
    ended->commit();
    EXPECT_EQ(m_Device->GetLastCompletedFrame(), 0) << "held until the GPU finishes";
    // The queue holds completion handlers back until told to release them. One buffer was
    // committed, so one handler runs, and it moves the last completed frame from 0 to 1.
    EXPECT_EQ(m_Queue->ReleaseCompletions(), 1);
    EXPECT_EQ(m_Device->GetLastCompletedFrame(), 1);

    // Between the present and the next frame's targets nothing is drawn.
    m_Device->Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    // With no colour target bound the width is 0, and the clear leaves pass state 2 instead of the
    // 1 seen while an encoder is open.
    EXPECT_EQ(m_Device->GetCurrentTargetWidth(), 0);
    EXPECT_EQ(m_Device->GetPassState(), 2);

    // The next frame's binding of the back buffer is a change.
    const int changes = m_Device->GetFrameStats().GetDrawStats().renderTargetChanges;
    // The surfaces are the same as in the first frame, yet the change is counted, because
    // presenting had set colour target 0 to null.
    m_Device->StartFrame(m_Color, m_Depth);
    EXPECT_EQ(m_Device->GetFrameStats().GetDrawStats().renderTargetChanges, changes + 1);
    EXPECT_NE(m_Device->GetCurrentCommandBuffer(), first.get());
}

// A clear issued while no encoder is open costs no draw: its values go into the descriptor of the
// pass that it opens.
TEST_F(MetalDeviceTest, ClearBeforeDrawingBecomesTheLoadActions)
{
    CreateDevice();
    m_Device->StartFrame(m_Color, m_Depth);
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 1, 0, 1), 0.5f, 3);
    EXPECT_EQ(m_Device->GetPassState(), 1);
    // The descriptor is read after the clear because the clear itself opened the encoder, as pass
    // state 1 shows. Colour, depth and stencil each get a clear action since all of them were
    // requested.
    mtl::RenderPassDescriptor* pass = Pass(0);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->colorAttachments[0]->loadAction, mtl::LoadActionClear);
    EXPECT_EQ(pass->depthAttachment->loadAction, mtl::LoadActionClear);
    EXPECT_EQ(pass->stencilAttachment->loadAction, mtl::LoadActionClear);
    EXPECT_EQ(pass->stencilAttachment->clearStencil, 3u);
    // Zero draws proves that the clear was done by load actions and not by drawing a quad.
    EXPECT_EQ(m_Device->GetFrameStats().GetDrawStats().draws, 0);
    // The cleared texels: BGRA (0, 255, 0, 255).
    EXPECT_EQ((*m_Color->texture->storage(0))[1], 255);
    EXPECT_EQ((*m_Color->texture->storage(0))[2], 0);

    // The screenshot of the cleared back buffer is the clear colour.
    std::vector<uint8_t> rgba(8 * 4 * 4, 0);
    // The capture returns RGBA whatever the surface's own order. The back buffer stores blue
    // first, so red and blue change places on the way; green stays at index 1.
    ASSERT_TRUE(m_Device->CaptureScreenshot(0, 0, 8, 4, rgba.data()));
    EXPECT_EQ(rgba[0], 0);
    EXPECT_EQ(rgba[1], 255);
    EXPECT_EQ(rgba[2], 0);
    EXPECT_EQ(rgba[3], 255);
    // Reading texels back needs the pass to be finished, so the capture ends the open encoder and
    // the state returns to 0.
    EXPECT_EQ(m_Device->GetPassState(), 0);
    // A rectangle outside the surface reads nothing.
    EXPECT_FALSE(m_Device->CaptureScreenshot(0, 2, 8, 4, rgba.data()));
}

// An encoder is tied to its attachments, so rebinding equal targets must not break the pass, while
// a different target must end it. Needless passes would cost a store and a load of the whole
// surface.
TEST_F(MetalDeviceTest, SameTargetsKeepTheEncoderAndOthersEndIt)
{
    CreateDevice();
    m_Device->StartFrame(m_Color, m_Depth);
    // Opens the encoder without drawing; StartFrame alone only binds the targets.
    m_Device->BeforeDrawCall();
    ASSERT_EQ(m_Device->GetPassState(), 1);
    // Kept as a raw pointer purely for comparison: the same address after the second
    // SetRenderTargets means that the pass went on.
    mtl::RenderCommandEncoder* encoder = m_Device->GetEncoder();

    // Same leading fields: the encoder stays, the new load flag is not taken.
    RenderSurfaceHandle color = m_Device->GetActiveRenderColorSurface(0);
    m_Device->DiscardContents(color);
    RenderTargetSetup same;
    same.color[0] = color;
    same.depth = m_Device->GetActiveRenderDepthSurface();
    same.colorCount = 1;
    m_Device->SetRenderTargets(same);
    EXPECT_EQ(m_Device->GetEncoder(), encoder);
    EXPECT_EQ(m_Device->GetActiveSetup().colorLoad[0], 1);

    // A new target ends the encoder; the next pass loads.
    RenderSurfaceHandle other = m_Device->CreateRenderColorSurface(TextureID(), 4, 4, 1, 1, 2, 7, 0);
    RenderTargetSetup changed = same;
    changed.color[0] = other;
    m_Device->SetRenderTargets(changed);
    // Binding the new target closes the old encoder but opens none. The next encoder appears only
    // at BeforeDrawCall, which is why the state is 0 here and the second pass is looked up after
    // that call.
    EXPECT_EQ(m_Device->GetEncoder(), nullptr);
    EXPECT_EQ(m_Device->GetPassState(), 0);
    m_Device->BeforeDrawCall();
    EXPECT_EQ(Pass(1)->colorAttachments[0]->loadAction, mtl::LoadActionLoad);
    EXPECT_EQ(Pass(1)->colorAttachments[0]->texture.get(), Surface(other)->texture.get());
    // The pass still refers to the surface's texture, so it is ended before the surface is
    // destroyed.
    m_Device->EndCurrentEncoder();
    m_Device->DestroyRenderSurface(other);
}

// A multisampled colour surface has two textures: one with 4 samples that is drawn to, and one
// with a single sample that receives the resolved result and is the one read later.
TEST_F(MetalDeviceTest, MultisampledSurfacesResolveAndAreNotStored)
{
    CreateDevice();
    m_Device->StartFrame(m_Color, m_Depth);
    RenderSurfaceHandle aa = m_Device->CreateRenderColorSurface(TextureID(), 4, 4, 8, 1, 2, 7, 0);
    RenderSurfaceHandle aaDepth = m_Device->CreateRenderDepthSurface(TextureID(), 4, 4, 4, 2, 2, 0);
    ASSERT_EQ(Surface(aa)->samples, 4) << "8 samples become 4";
    ASSERT_TRUE(Surface(aa)->texture && Surface(aa)->secondTexture);
    EXPECT_EQ(Surface(aa)->texture->sampleCount(), 4);
    EXPECT_EQ(Surface(aa)->secondTexture->sampleCount(), 1);
    RenderTargetSetup setup;
    setup.color[0] = aa;
    setup.depth = aaDepth;
    setup.colorCount = 1;
    // Face -1 means that no cube face is chosen. It must not reach the attachment as a slice
    // number, since slices start at 0.
    setup.cubemapFace = -1;
    m_Device->SetRenderTargets(setup);
    m_Device->Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    mtl::RenderPassDescriptor* pass = Pass(0);
    ASSERT_NE(pass, nullptr);
    // Resolving replaces storing: the averaged texels go to the second texture and the samples are
    // dropped. Depth has no later reader here, so its store action is DontCare.
    EXPECT_EQ(pass->colorAttachments[0]->storeAction, mtl::StoreActionMultisampleResolve);
    EXPECT_EQ(pass->colorAttachments[0]->resolveTexture.get(), Surface(aa)->secondTexture.get());
    EXPECT_EQ(pass->depthAttachment->storeAction, mtl::StoreActionDontCare);
    EXPECT_EQ(pass->colorAttachments[0]->slice, 0) << "face -1 selects slice 0";
    // Store actions take effect when the pass ends, so the resolve texture is inspected only after
    // this call.
    m_Device->EndCurrentEncoder();
    // The resolve texture holds the clear colour (RGBA8).
    EXPECT_EQ((*Surface(aa)->secondTexture->storage(0))[0], 255);

    // Its read-back reads the resolve texture.
    std::vector<uint8_t> pixels(4 * 4 * 4);
    Image image(4, 4, 4);
    RenderTargetSetup again = setup;
    m_Device->SetRenderTargets(again);
    // The source rectangle is the whole 4 x 4 surface. Red at 255 and green at 0 match the clear
    // colour, so the pixels came through the resolve.
    EXPECT_TRUE(m_Device->ReadbackImage(image, 0, 0, 4, 4, 0, 0));
    EXPECT_EQ(image.GetImageData()[0], 255);
    EXPECT_EQ(image.GetImageData()[1], 0);
    m_Device->DestroyRenderSurface(aa);
    m_Device->DestroyRenderSurface(aaDepth);
}

// Engine rows start at the bottom and Metal rows at the top, so a read-back has to mirror y. A
// tall surface with a different value in each row makes a mistake of one row visible.
TEST_F(MetalDeviceTest, ReadBackRowsCountFromTheBottom)
{
    CreateDevice();
    m_Device->StartFrame(m_Color, m_Depth);
    // One texel wide and 100 high: the first byte of each texel is set to its Metal row number, 0
    // to 99, with 4 bytes per row.
    RenderSurfaceHandle tall = m_Device->CreateRenderColorSurface(TextureID(), 1, 100, 1, 1, 2, 7, 0);
    std::vector<uint8_t> rows(100 * 4);
    for (int y = 0; y < 100; ++y)
        rows[y * 4] = uint8_t(y);
    ASSERT_TRUE(Surface(tall)->texture->replaceRegion(mtl::Region::Make2D(0, 0, 1, 100), 0, rows.data(), 4));
    RenderTargetSetup setup;
    setup.color[0] = tall;
    setup.colorCount = 1;
    m_Device->SetRenderTargets(setup);
    Image image(1, 10, 4);
    ASSERT_TRUE(m_Device->ReadbackImage(image, 0, 0, 1, 10, 0, 0));
    // Engine rows 0-9 (counted from the bottom) are Metal rows 99 down to 90.
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(image.GetRowPtr(y)[0], 99 - y) << y;
    m_Device->SetRenderTargets(setup);
    // Rows 95 to 104 would be needed but the surface ends at row 99. The whole request is refused;
    // it is not cut down to the 5 rows that exist.
    EXPECT_FALSE(m_Device->ReadbackImage(image, 0, 95, 1, 10, 0, 0)) << "past the top edge";
    m_Device->DestroyRenderSurface(tall);
}

// Covers two special kinds of surface record: a depth surface that has no texture behind it, and a
// back-buffer record, which the device does not destroy on request.
TEST_F(MetalDeviceTest, SurfacesWithoutStorageAndBackBuffers)
{
    CreateDevice();
    m_Device->StartFrame(m_Color, m_Depth);
    RenderSurfaceHandle noStorage =
        m_Device->CreateRenderDepthSurface(TextureID(), 4, 4, 1, 2, 2, RenderSurfaceMetal::kFlagNoStorage);
    // The handle is valid and can be bound as depth, but there is no texture to attach.
    EXPECT_FALSE(Surface(noStorage)->texture);
    RenderTargetSetup setup;
    setup.color[0] = m_Device->GetActiveRenderColorSurface(0);
    setup.depth = noStorage;
    setup.colorCount = 1;
    m_Device->SetRenderTargets(setup);
    // The pass must still open with colour alone; a depth attachment without a texture would be
    // pointless.
    m_Device->BeforeDrawCall();
    EXPECT_FALSE(Pass(0)->depthAttachment) << "never attached";
    m_Device->EndCurrentEncoder();

    RenderSurfaceHandle backBuffer = m_Device->GetBackBufferColorSurface();
    m_Device->DestroyRenderSurface(backBuffer);
    EXPECT_TRUE(backBuffer.IsValid()) << "destroying a back-buffer record does nothing";
    // An ordinary surface is really destroyed, and the caller's handle is cleared through the
    // reference, so it cannot be used again by accident.
    m_Device->DestroyRenderSurface(noStorage);
    EXPECT_FALSE(noStorage.IsValid());
}

TEST_F(MetalDeviceTest, ScissorViewportAndAutomaticMipmaps)
{
    CreateDevice();
    m_Device->StartFrame(m_Color, m_Depth);
    // The rectangle and the enable flag are separate: setting the rectangle does not switch
    // scissoring on, and disabling it does not forget the rectangle.
    m_Device->SetScissorRect(RectInt(1, 1, 2, 2));
    EXPECT_FALSE(m_Device->IsScissorEnabled());
    EXPECT_EQ(m_Device->GetScissorRect(), RectInt(1, 1, 2, 2));
    m_Device->DisableScissor();
    EXPECT_EQ(m_Device->GetScissorRect(), RectInt(1, 1, 2, 2));

    RenderSurfaceHandle mipped = m_Device->CreateRenderColorSurface(
        TextureID(), 8, 8, 1, 1, 2, 7, RenderSurfaceMetal::kFlagMipmapped | RenderSurfaceMetal::kFlagAutoMipmaps);
    // An 8 x 8 surface has levels of 8, 4, 2 and 1, hence 4 levels, the last with index 3.
    EXPECT_EQ(Surface(mipped)->texture->mipmapLevelCount(), 4);
    RenderTargetSetup setup;
    setup.color[0] = mipped;
    setup.colorCount = 1;
    m_Device->SetRenderTargets(setup);
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    m_Device->SetViewport(RectInt(0, 0, 4, 4));
    // Ending the encoder is what triggers the automatic mipmaps, because level 0 is complete only
    // then. The log therefore has to be taken after this call.
    m_Device->EndCurrentEncoder();
    const std::vector<std::string> calls = Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "setViewport"), calls.end());
    // The mipmap generation is logged before this last endEncoding, so no encoder is left open
    // behind it.
    EXPECT_EQ(calls.back(), "endEncoding");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "generateMipmapsForTexture"), calls.end());
    EXPECT_EQ((*Surface(mipped)->texture->storage(3))[2], 255) << "the 1 x 1 level is blue";
    m_Device->DestroyRenderSurface(mipped);
}

// Equal descriptions must return the same state object. That lets the setters detect a repeated
// state by its pointer and leave the dirty flags alone.
TEST_F(MetalDeviceTest, RenderStateCachesAndDirtyFlags)
{
    CreateDevice();
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    const DeviceStencilState* a = m_Device->CreateStencilState(stencil);
    // Compared by content: the second call passes equal fields and gets the first object back,
    // while one changed field gives another object.
    EXPECT_EQ(m_Device->CreateStencilState(stencil), a);
    GfxStencilState other = stencil;
    other.stencilFuncFront = 1;
    EXPECT_NE(m_Device->CreateStencilState(other), a);

    GfxRasterState raster;
    const DeviceRasterState* r = m_Device->CreateRasterState(raster);
    m_Device->SetRasterState(r);
    m_Device->SetStencilState(a, 1);
    // Clears the flags raised by the first binding, so a flag seen below can come only from the
    // repeated calls.
    m_Device->ClearDirtyFlags();
    m_Device->SetRasterState(r);
    m_Device->SetStencilState(a, 1);
    EXPECT_FALSE(m_Device->IsRasterDirty());
    EXPECT_FALSE(m_Device->IsDepthStencilDirty());
    // The state object is unchanged, but the stencil reference is part of what is compared, so
    // going from 1 to 2 is enough to mark depth-stencil dirty.
    m_Device->SetStencilState(a, 2);
    EXPECT_TRUE(m_Device->IsDepthStencilDirty());

    m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState()), 0.25f);
    // The blend state's alpha reference is kept in the w component of a vector.
    EXPECT_EQ(m_Device->GetAlphaTestReference().w, 0.25f);
}

// Traces a stencil and depth description into Metal's descriptor, with the two faces set
// differently so that an exchange of front and back would show.
TEST_F(MetalDeviceTest, DepthStencilStatesAndWinding)
{
    CreateDevice();
    m_Device->StartFrame(m_Color, m_Depth);
    GfxStencilState s;
    s.stencilEnable = 1;
    s.readMask = 0xF0;
    s.writeMask = 0x0F;
    s.stencilFuncFront = 0;
    s.stencilFuncBack = 3;
    s.stencilPassOpBack = 2;
    GfxDepthState d;
    d.depthWrite = 1;
    d.depthFunc = 4;
    GfxDeviceMetal::DepthStencilKey key;
    // Zeroes the whole key, padding included, so that members not set below, such as the
    // projection flag, have a known value.
    std::memset(&key, 0, sizeof(key));
    key.depth = m_Device->CreateDepthState(d);
    key.stencil = m_Device->CreateStencilState(s);
    mtl::DepthStencilState* first = m_Device->GetDepthStencilState(key);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->label(), "DepthState_#0");
    // Front function 0 means that the face has no stencil descriptor at all. The back face, with
    // function 3 and pass operation 2, becomes Equal and Replace, and depth function 4 becomes
    // LessEqual.
    EXPECT_FALSE(first->descriptor.frontFaceStencil);
    ASSERT_TRUE(first->descriptor.backFaceStencil);
    EXPECT_EQ(first->descriptor.backFaceStencil->stencilCompareFunction, mtl::CompareFunctionEqual);
    EXPECT_EQ(first->descriptor.backFaceStencil->depthStencilPassOperation, mtl::StencilOperationReplace);
    EXPECT_EQ(first->descriptor.backFaceStencil->readMask, 0xF0u);
    EXPECT_EQ(first->descriptor.depthCompareFunction, mtl::CompareFunctionLessEqual);
    EXPECT_TRUE(first->descriptor.depthWriteEnabled);
    // The same key finds the cached object. No number is used up by the lookup, which is why the
    // next new state is labelled #1.
    EXPECT_EQ(m_Device->GetDepthStencilState(key), first);
    key.invertProjection = 1;
    mtl::DepthStencilState* second = m_Device->GetDepthStencilState(key);
    EXPECT_EQ(second->label(), "DepthState_#1");
    EXPECT_FALSE(second->descriptor.frontFaceStencil) << "system 9.0: the faces are not exchanged";

    // Winding with culling off is clockwise whatever the flags.
    GfxRasterState off;
    m_Device->SetRasterState(m_Device->CreateRasterState(off));
    // Asks for inverted front faces while culling is off; the winding in the log must still be
    // clockwise.
    m_Device->SetInvertFrontFace(true);
    m_Device->BeforeDrawCall();
    m_Device->ApplyRasterState();
    const std::vector<mtl::Command> log = m_Device->GetCurrentCommandBuffer()->log();
    for (const mtl::Command& c : log)
    {
        if (c.call == "setFrontFacingWinding")
        {
            EXPECT_EQ(c.args[0], double(mtl::WindingClockwise));
        }
    }
}

// Below system 8.1 an inverted projection exchanges the stencil faces. The input has only a back
// stencil, so the result must have only a front one, the opposite of what system 9.0 gives for the
// same kind of key.
TEST_F(MetalDeviceTest, StencilFacesSwapBelowSystem81WithInvertedProjection)
{
    // The version is set before the device is created, so this test makes its own device in a
    // local variable and deletes it itself.
    StartHost(true, "8.0");
    auto* device = static_cast<GfxDeviceMetal*>(GfxDeviceMetal::Create());
    ASSERT_NE(device, nullptr);
    GfxStencilState s;
    s.stencilFuncFront = 0;
    s.stencilFuncBack = 3;
    GfxDeviceMetal::DepthStencilKey key;
    std::memset(&key, 0, sizeof(key));
    key.stencil = device->CreateStencilState(s);
    key.invertProjection = 1;
    mtl::DepthStencilState* state = device->GetDepthStencilState(key);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->descriptor.frontFaceStencil);
    EXPECT_FALSE(state->descriptor.backFaceStencil);
    device->DeleteDevice();
}

// Follows textures through upload, format conversion, replacement, sampler sharing, binding and
// deletion, with failing input at several of these steps.
TEST_F(MetalDeviceTest, TexturesUploadConvertAndShareSamplers)
{
    CreateDevice();
    // 32 x 32 PVRTC 4 bpp with 6 levels keeps 3 (32, 16, 8).
    std::vector<uint8_t> pvrtc(size_t(CalculateImageSizeWithMipMaps(32, 32, 32)), 0);
    const TextureID a(1001);
    // Six levels are asked for (32, 16, 8, 4, 2, 1), but the compressed chain stops at 8 x 8, so
    // the last three are dropped.
    m_Device->UploadTexture2D(a, 2, pvrtc.data(), pvrtc.size(), 32, 32, 32, 6, 0, 0, 0);
    ASSERT_NE(m_Device->GetTexture(a), nullptr);
    EXPECT_EQ(m_Device->GetTexture(a)->mipmapLevelCount(), 3);

    // RGB24 is converted to RGBA.
    const uint8_t rgb[2 * 3] = {10, 20, 30, 40, 50, 60};
    const TextureID b(1002);
    // Two RGB texels take 6 bytes and become 8, because each gets an alpha of 255 after its three
    // colours.
    m_Device->UploadTexture2D(b, 2, rgb, sizeof(rgb), 2, 1, 3, 1, 0, 0, 0);
    ASSERT_NE(m_Device->GetTexture(b), nullptr);
    EXPECT_EQ(m_Device->GetTexture(b)->pixelFormat(), mtl::PixelFormatRGBA8Unorm);
    const std::vector<uint8_t> expected = {10, 20, 30, 255, 40, 50, 60, 255};
    EXPECT_EQ(*m_Device->GetTexture(b)->storage(0), expected);

    // Another size replaces the texture; a sub-image outside the level is reported.
    const uint8_t rgba[4 * 4] = {};
    m_Device->UploadTexture2D(b, 2, rgba, sizeof(rgba), 2, 2, 4, 1, 0, 0, 0);
    // The id first held a 2 x 1 texture. The new height shows that the texture was recreated under
    // the same id and not written into.
    EXPECT_EQ(m_Device->GetTexture(b)->height(), 2);
    // A 2 x 2 block at (1, 1) would reach 3 in a level that is only 2 wide and 2 high. The upload
    // is reported once and not performed.
    m_Device->UploadTextureSubData2D(b, rgba, sizeof(rgba), 0, 1, 1, 2, 2, 4, 0);
    EXPECT_EQ(m_Log->reports.size(), 1u);

    // Equal settings share a sampler; anisotropy 20 becomes 16.
    m_Device->SetTextureParams(a, 2, 1, 0, 20, true, 0);
    m_Device->SetTextureParams(b, 2, 1, 0, 20, true, 0);
    m_Device->StartFrame(m_Color, m_Depth);
    m_Device->BeforeDrawCall();
    m_Device->SetTexture(kShaderFragment, 0, 0, a, 2, 0);
    m_Device->SetTexture(kShaderFragment, 1, 1, b, 2, 0);
    EXPECT_EQ(m_Device->GetSamplerCount(), 1u);
    for (const mtl::Command& c : m_Device->GetCurrentCommandBuffer()->log())
    {
        if (c.call == "setFragmentSamplerState")
        {
            EXPECT_EQ(static_cast<mtl::SamplerState*>(c.objects[0].get())->descriptor.maxAnisotropy, 16);
        }
    }
    // An unknown id keeps the previous binding.
    m_Device->SetTexture(kShaderFragment, 0, 0, TextureID(4242), 2, 0);
    // The device still names the old texture for the slot, so a missing texture never replaces a
    // valid binding with null.
    EXPECT_EQ(m_Device->GetBoundTexture(kShaderFragment, 0), a);

    // A texture the layer cannot make uploads nothing.
    static_cast<mtl::Device*>(GetMetalDevice())->SetFailCreation(true);
    m_Device->UploadTexture2D(TextureID(1003), 2, rgba, sizeof(rgba), 2, 2, 4, 1, 0, 0, 0);
    // Creation is switched back on at once, since the failure setting lives on the shared Metal
    // device and not on this one upload.
    static_cast<mtl::Device*>(GetMetalDevice())->SetFailCreation(false);
    EXPECT_EQ(m_Device->GetTexture(TextureID(1003)), nullptr);
    m_Device->DeleteTexture(a);
    m_Device->DeleteTexture(b);
    EXPECT_EQ(m_Device->GetTexture(a), nullptr);
}
} // namespace

namespace
{
// A dynamic buffer has three copies so that the CPU does not write into one that the GPU may still
// read. The copy advances at the first write of a new frame, not at each write.
TEST_F(MetalDeviceTest, DynamicBuffersRotateByFrame)
{
    CreateDevice();
    VertexBuffer* vb = m_Device->CreateVertexBuffer();
    auto* buffer = static_cast<VertexBufferMetal*>(vb);
    const uint8_t data[64] = {7};
    m_Device->UpdateVertexBuffer(vb, 1, 0, sizeof(data), data, 0);
    ASSERT_TRUE(buffer->IsDynamic());
    mtl::Buffer* copies[3] = {buffer->GetStorage(0), buffer->GetStorage(1), buffer->GetStorage(2)};
    for (mtl::Buffer* c : copies)
    {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(static_cast<uint8_t*>(c->contents())[0], 7) << "all three copies get the data";
    }
    // Usage 1 with the same length overwrites the same three buffers.
    m_Device->UpdateVertexBuffer(vb, 1, 0, sizeof(data), data, 0);
    EXPECT_EQ(buffer->GetStorage(0), copies[0]);
    EXPECT_EQ(buffer->GetStorage(2), copies[2]);

    m_Device->StartFrame(m_Color, m_Depth);
    // Offsets 0 and 16 are written in the same frame, so the returned pointers must lie exactly 16
    // bytes apart in one copy.
    uint8_t* a = static_cast<uint8_t*>(m_Device->BeginWriteVertices(vb, 0, 16));
    uint8_t* b = static_cast<uint8_t*>(m_Device->BeginWriteVertices(vb, 16, 16));
    EXPECT_EQ(b - a, 16) << "two writes in one frame share a copy";
    const int first = buffer->GetCurrentIndex();
    // Each round presents, starts a frame and writes once, which advances the index by one modulo
    // 3. Starting from 1, the indices would be 2, 0 and 1.
    for (int frame = 0; frame < 3; ++frame)
    {
        m_Device->PresentFrame();
        m_Device->StartFrame(m_Color, m_Depth);
        m_Device->BeginWriteVertices(vb, 0, 16);
        EXPECT_EQ(buffer->GetCurrentIndex(), (first + frame + 1) % 3);
    }
    EXPECT_EQ(buffer->GetCurrentIndex(), first) << "after three frames the first copy returns";

    // A range outside the buffer is refused.
    EXPECT_EQ(m_Device->BeginWriteVertices(vb, 60, 16), nullptr);
    EXPECT_EQ(m_Log->reports.back().message, std::string("Illegal offset/size in BeginWriteVertices()"));

    // Usage 1 to 0 releases two copies; usage 0 always makes a new buffer.
    m_Device->UpdateVertexBuffer(vb, 0, 0, sizeof(data), data, 0);
    // Only slot 0 is kept for a static buffer, so the current index has to return to 0; an index
    // left at 1 or 2 would select a released copy.
    EXPECT_EQ(buffer->GetStorage(1), nullptr);
    EXPECT_EQ(buffer->GetStorage(2), nullptr);
    EXPECT_EQ(buffer->GetCurrentIndex(), 0);
    // The label serves as a marker. Comparing addresses would not be enough, because a new buffer
    // could be placed where the old one was.
    buffer->GetStorage(0)->label = "old";
    m_Device->UpdateVertexBuffer(vb, 0, 0, sizeof(data), data, 0);
    EXPECT_EQ(buffer->GetStorage(0)->label, "") << "a new buffer";
    m_Device->DeleteVertexBuffer(vb);

    IndexBuffer* ib = m_Device->CreateIndexBuffer();
    // Null data sizes the buffer to 8 bytes without contents. The write below asks for bytes 4 to
    // 11 and is refused in the same way as for vertices.
    m_Device->UpdateIndexBuffer(ib, 0, 0, 8, nullptr, 0);
    EXPECT_EQ(m_Device->BeginWriteIndices(ib, 4, 8), nullptr);
    EXPECT_EQ(m_Log->reports.back().message, std::string("Illegal offset/size in BeginWriteIndices()"));
    m_Device->DeleteIndexBuffer(ib);
}
} // namespace

#include "gfx/device/GenericDynamicVBO.h"
#include "gfx/metal/NativeTexturePool.h"

namespace
{
// The texture records come 255 to a 4 KB block: the 256th adds a block, a
// returned record is taken again before the pool grows.
TEST(NativeTexturePoolTest, BlocksOf255RecordsReuseReturnedOnes)
{
    // There is no fixture here, so the memory labels are set up before the pool allocates its
    // first block.
    InitializeMemoryLabelIDs();
    NativeTexturePool pool;
    std::vector<void*> records;
    for (int i = 0; i < 255; ++i)
        records.push_back(pool.Allocate());
    // 255 records of 16 bytes take 4080 bytes, which leaves 16 of the 4096 in the block. All of
    // them are handed out now, so the free count is 0.
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    for (size_t i = 1; i < records.size(); ++i)
        EXPECT_EQ(static_cast<uint8_t*>(records[i]) - static_cast<uint8_t*>(records[i - 1]), 16);
    records.push_back(pool.Allocate());
    EXPECT_EQ(pool.GetBlockCount(), 2u) << "the 256th record adds a block";

    // The second block fills first; then the returned records of the first
    // are taken again, last returned first, before the pool grows.
    pool.Deallocate(records[7]);
    pool.Deallocate(records[3]);
    for (int i = 0; i < 254; ++i)
        pool.Allocate();
    EXPECT_EQ(pool.GetFreeCount(), 2u);
    EXPECT_EQ(pool.Allocate(), records[3]);
    EXPECT_EQ(pool.Allocate(), records[7]);
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    // Both blocks are full again, so this request adds a third block and leaves 254 of its 255
    // records free.
    pool.Allocate();
    EXPECT_EQ(pool.GetBlockCount(), 3u);
    EXPECT_EQ(pool.GetFreeCount(), 254u);

    // A pointer the pool never gave out is refused, not threaded into a list.
    LogCapture log;
    uint8_t foreign[16] = {};
    pool.Deallocate(foreign);
    // The address lies inside a block but one byte past the start of a record. A range check alone
    // would accept it, so the pool must also check the alignment to records.
    pool.Deallocate(static_cast<uint8_t*>(records[0]) + 1);
    EXPECT_EQ(log.reports.size(), 2u);
    EXPECT_EQ(pool.GetFreeCount(), 254u);
}

// The pool is shared and may already be in use, so the counts are taken first and the expectations
// are relative to them.
TEST_F(MetalDeviceTest, TextureRecordsComeFromThePool)
{
    CreateDevice();
    NativeTexturePool& pool = GetNativeTexturePool();
    const size_t blocks = pool.GetBlockCount();
    const size_t free = pool.GetFreeCount();
    const uint8_t rgba[4] = {1, 2, 3, 4};
    for (int i = 0; i < int(free) + 1; ++i)
        m_Device->UploadTexture2D(TextureID(5000 + i), 2, rgba, sizeof(rgba), 1, 1, 4, 1, 0, 0, 0);
    EXPECT_EQ(pool.GetBlockCount(), blocks + 1) << "one record past the free ones adds a block";
    for (int i = 0; i < int(free) + 1; ++i)
        m_Device->DeleteTexture(TextureID(5000 + i));
    // With 10 records free at the start, 11 uploads leave 254, and deleting the 11 textures gives
    // 265, which is 10 + 255. An emptied block stays in the pool.
    EXPECT_EQ(pool.GetFreeCount(), free + NativeTexturePool::kRecordsPerBlock);
    EXPECT_EQ(m_Device->GetTexture(TextureID(5000)), nullptr);
}

// The dynamic geometry buffer sits on the Metal vertex and index buffers and is sized up front: 4
// MB for vertices and 64 KB for indices, enough for 32768 indices of 16 bits.
TEST_F(MetalDeviceTest, DynamicVBOHasFixedCapacitiesOverMetalBuffers)
{
    CreateDevice();
    auto* vbo = dynamic_cast<GenericDynamicVBO*>(&m_Device->GetDynamicVBO());
    ASSERT_NE(vbo, nullptr);
    auto* vertices = static_cast<VertexBufferMetal*>(vbo->GetVertexBuffer());
    auto* indices = static_cast<IndexBufferMetal*>(vbo->GetIndexBuffer());
    ASSERT_NE(vertices->GetCurrentBuffer(), nullptr);
    ASSERT_NE(indices->GetCurrentBuffer(), nullptr);
    EXPECT_EQ(vertices->GetCurrentBuffer()->length(), 0x400000u);
    EXPECT_EQ(indices->GetCurrentBuffer()->length(), 0x10000u);

    m_Device->StartFrame(m_Color, m_Depth);
    void* v = nullptr;
    uint16_t* i = nullptr;
    // Reserves room for 4 vertices and 6 indices and returns pointers to write through.
    // ReleaseChunk below closes the chunk with the counts actually used.
    ASSERT_TRUE(vbo->GetChunk(16, 4, 6, kPrimitiveTriangles, &v, &i));
    static_cast<float*>(v)[0] = 2.5f;
    i[0] = 3;
    vbo->ReleaseChunk(4, 6);
    EXPECT_EQ(vertices->GetCurrentBuffer()->length(), 0x400000u) << "a chunk that fits keeps the buffer";
}

// The blit state is owned by the caller and passed to each call. Prepare fills in what is missing,
// and the pipeline depends on the target's pixel format, while the compiled functions do not.
TEST_F(MetalDeviceTest, FinalBlitCompilesOnceAndKeepsItsPipelinePerPixelFormat)
{
    CreateDevice();
    auto* metal = static_cast<mtl::Device*>(GetMetalDevice());
    FinalBlitState state;
    const int compiles = metal->compileCount();
    ASSERT_TRUE(FinalBlitState::Prepare(state, *m_Device, m_Color));
    EXPECT_EQ(metal->compileCount(), compiles + 1);
    EXPECT_EQ(state.vertexFunction->name(), "vprog");
    EXPECT_EQ(state.fragmentFunction->name(), "fshader");
    ASSERT_TRUE(state.pipeline);
    const mtl::RenderPipelineDescriptor& made = state.pipeline->descriptor;
    EXPECT_EQ(made.label, "Final Blit");
    EXPECT_EQ(made.colorAttachments[0]->pixelFormat, m_Color->texture->pixelFormat());
    EXPECT_FALSE(made.colorAttachments[0]->blendingEnabled);
    EXPECT_EQ(made.vertexDescriptor->attributes[0]->format, mtl::VertexFormatFloat4);
    EXPECT_EQ(made.vertexDescriptor->layouts[0]->stride, 16);
    // Four corners of 16 bytes each, one float4 per vertex, make 64 bytes. Float 7 is the last
    // component of the second corner.
    EXPECT_EQ(state.quadVertices->length(), 64u);
    EXPECT_EQ(static_cast<const float*>(state.quadVertices->contents())[7], 1.0f);

    // The same pixel format reuses the pipeline; another one rebuilds it.
    mtl::RenderPipelineState* first = state.pipeline.get();
    // The size matches the back buffer, and so does the pixel format, which is what decides
    // whether the pipeline can be reused.
    RenderSurfaceMetal* same = Surface(m_Device->CreateRenderColorSurface(TextureID(), 8, 4, 1, 1, 2, 0, 0));
    ASSERT_TRUE(FinalBlitState::Prepare(state, *m_Device, same));
    EXPECT_EQ(state.pipeline.get(), first);
    RenderSurfaceMetal* half = Surface(m_Device->CreateRenderColorSurface(TextureID(), 8, 4, 1, 1, 2, 2, 0));
    ASSERT_NE(half->texture->pixelFormat(), m_Color->texture->pixelFormat());
    ASSERT_TRUE(FinalBlitState::Prepare(state, *m_Device, half));
    EXPECT_NE(state.pipeline.get(), first);
    EXPECT_EQ(state.pipeline->descriptor.colorAttachments[0]->pixelFormat, half->texture->pixelFormat());
    EXPECT_EQ(metal->compileCount(), compiles + 1) << "the functions are compiled once";

    // The blit: a pass of its own into the target that loads nothing.
    const uint8_t rgba[4] = {9, 9, 9, 9};
    m_Device->UploadTexture2D(TextureID(77), 2, rgba, sizeof(rgba), 1, 1, 4, 1, 0, 0, 0);
    m_Device->StartFrame(m_Color, m_Depth);
    // Blit is given no target: it draws into the one from the last Prepare, here the half surface
    // and not the back buffer bound by StartFrame. That surface must therefore stay alive until
    // the blit is done.
    FinalBlitState::Blit(state, *m_Device, TextureID(77));
    const std::vector<std::string> calls = Calls();
    const std::vector<std::string> expected = {"renderCommandEncoder", "setRenderPipelineState", "setCullMode",
                                               "setVertexBuffer", "setFragmentTexture", "drawIndexedPrimitives",
                                               "endEncoding"};
    ASSERT_GE(calls.size(), expected.size());
    // Only the tail of the log is compared, since other calls may come before the blit. The size
    // check above keeps the start of the tail inside the vector.
    EXPECT_EQ(std::vector<std::string>(calls.end() - long(expected.size()), calls.end()), expected);
    mtl::RenderPassDescriptor* pass = Pass(0);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->colorAttachments[0]->texture.get(), half->texture.get());
    EXPECT_EQ(pass->colorAttachments[0]->loadAction, mtl::LoadActionDontCare);
    EXPECT_EQ(pass->colorAttachments[0]->storeAction, mtl::StoreActionStore);
    for (const mtl::Command& c : m_Device->GetCurrentCommandBuffer()->log())
    {
        if (c.call == "setFragmentTexture")
        {
            EXPECT_EQ(c.objects[0].get(), m_Device->GetTexture(TextureID(77)));
        }
    }
    m_Device->DeleteTexture(TextureID(77));
    for (RenderSurfaceMetal* surface : {same, half})
    {
        // Only raw surface pointers were kept, so each is wrapped in a handle again, because
        // destruction takes a handle by reference.
        RenderSurfaceHandle handle(surface);
        m_Device->DestroyRenderSurface(handle);
    }
}

// A failed compile must leave the state empty and usable: Prepare returns false, prints the error
// and stores no pipeline, so the same state can be tried again.
TEST_F(MetalDeviceTest, FinalBlitReportsAPipelineThatCannotBeMade)
{
    CreateDevice();
    auto* metal = static_cast<mtl::Device*>(GetMetalDevice());
    // The injected error is used up by one compile, so nothing has to be reset before the second
    // attempt.
    metal->InjectCompileError("no library today");
    FinalBlitState state;
    EXPECT_FALSE(FinalBlitState::Prepare(state, *m_Device, m_Color));
    EXPECT_FALSE(state.pipeline);
    EXPECT_TRUE(ConsoleContains("Metal: Error creating pipeline state: "));
    // The next call compiles again and succeeds.
    EXPECT_TRUE(FinalBlitState::Prepare(state, *m_Device, m_Color));
    EXPECT_TRUE(state.pipeline);
}
} // namespace
