/*
 * Hands out surface handles that point at client-side records, while the real work goes either
 * into the command stream or straight to m_RealDevice. Serialised surface commands carry the
 * client's own pointers, and the real handle inside a record is read just on the direct path. The
 * bound handles, the current target size and each record's restoreState are kept on the calling
 * side, so binding, discarding and destroying update them as well as issue the command. Uploads
 * place their pixel data behind the command record. Screenshots and image read-back submit their
 * command and then block until the worker signals.
 */
#include "gfx/threaded/GfxDeviceClient.h"
#include "core/log/LogOutput.h"
#include "gfx/threaded/GfxDeviceClientInternal.h"
#include "gfx/threaded/GfxDeviceWorker.h"

// The device client's render surfaces and targets, texture uploads, read-back
// and grabs.

// ---------------------------------------------------------------------------
// Render targets and textures

namespace
{
// The client's record of a surface, with what colour and depth surfaces share.
ThreadedRenderSurface* NewSurfaceRecord(TextureID texture, int width, int height, int samples, int dimension,
                                        uint32_t createFlags)
{
    // Allocated on the heap because this pointer becomes the handle's object and, when
    // serialising, also travels through the stream. It has to outlive the creating call and stays
    // valid until DestroyRenderSurface gives it up. The real handle is not set here; the creating
    // methods fill it on the direct path.
    ThreadedRenderSurface* record = new ThreadedRenderSurface();
    record->textureID = texture;
    record->width = width;
    record->height = height;
    record->samples = samples;
    record->createFlags = createFlags;
    record->dimension = dimension;
    return record;
}
} // namespace

// The caller gets its handle at once, even when the creation is merely queued. Size, sample count
// and flags are already in the record, so SetRenderTargets can work out the target size without
// asking the device.
RenderSurfaceHandle GfxDeviceClient::CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                              int dimension, int colorFormat, uint32_t createFlags)
{
    ThreadedRenderSurface* record = NewSurfaceRecord(texture, width, height, samples, dimension, createFlags);
    record->colorSurface = true;
    if (m_Serialize)
    {
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_CreateRenderColorSurface);
        // The record pointer precedes the parameters, and the reader must take them in that order.
        // It ties the queued creation to the handle returned below.
        writer.WriteValue<ThreadedRenderSurface*>(record);
        writer.WriteRecord(GfxCmdCreateColorSurface{texture, width, height, samples, depth, dimension, colorFormat, createFlags, 0});
    }
    else if (m_RealDevice != nullptr)
    {
        // Here the real handle is known before the method returns, so later direct calls can
        // unwrap it through RealSurface. With neither a stream nor a device the record is still
        // returned, and the client's bookkeeping goes on working with it.
        record->real =
            m_RealDevice->CreateRenderColorSurface(texture, width, height, samples, depth, dimension, colorFormat, createFlags);
    }
    return RenderSurfaceHandle(record);
}

// Takes the same two paths as the colour version. The depth format is also kept in the record, and
// colorSurface is set to false to tell the two kinds apart.
RenderSurfaceHandle GfxDeviceClient::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                              int dimension, int depthFormat, uint32_t createFlags)
{
    ThreadedRenderSurface* record = NewSurfaceRecord(texture, width, height, samples, dimension, createFlags);
    record->depthFormat = depthFormat;
    record->colorSurface = false;
    if (m_Serialize)
    {
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_CreateRenderDepthSurface);
        writer.WriteValue<ThreadedRenderSurface*>(record);
        writer.WriteRecord(GfxCmdCreateDepthSurface{texture, width, height, samples, dimension, depthFormat, createFlags});
    }
    else if (m_RealDevice != nullptr)
    {
        record->real = m_RealDevice->CreateRenderDepthSurface(texture, width, height, samples, dimension, depthFormat, createFlags);
    }
    return RenderSurfaceHandle(record);
}

// Gives up the surface in a fixed order: empty the caller's handle, unbind the record, then
// release it. A handle that is already empty is accepted and does nothing, so destroying twice
// through the same handle is harmless.
void GfxDeviceClient::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    // The pointer is taken before the reset, since the handle is the caller's and holds nothing
    // afterwards.
    ThreadedRenderSurface* record = GfxDeviceClientInternal::SurfaceRecord(surface);
    surface.Reset();
    if (record == nullptr)
        return;
    // A record can sit in several slots, so the whole array is searched. A slot left pointing at
    // it would make a later SetRenderTargets or SetBoundRestoreState write restoreState into freed
    // memory. m_ActiveColorCount is not lowered, so a slot below the count may be empty from here
    // on.
    for (RenderSurfaceHandle& bound : m_ActiveColor)
        if (bound.object == record)
            bound.Reset();
    if (m_ActiveDepth.object == record)
        m_ActiveDepth.Reset();
    if (m_Serialize)
    {
        // The worker destroys the real surface and deletes the record.
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_DestroyRenderSurface);
        // From here the record belongs to the worker, which may delete it at any moment, so the
        // client must not touch it again. The return keeps the direct path below from deleting it
        // a second time.
        writer.WriteValue<ThreadedRenderSurface*>(record);
        return;
    }
    // The real surface goes first because its handle is stored in the record that the next line
    // deletes.
    QUARN_FORWARD(DestroyRenderSurface(record->real));
    delete record;
}

// Stamps one restore state on the records now bound, for colour, depth or both. It changes client
// records alone and issues no command. Empty slots are skipped, which matters because a destroyed
// surface leaves a gap below m_ActiveColorCount.
void GfxDeviceClient::SetBoundRestoreState(int32_t state, bool color, bool depth)
{
    if (color)
        for (int i = 0; i < m_ActiveColorCount && i < kMaxSupportedRenderTargets; ++i)
            if (ThreadedRenderSurface* record = GfxDeviceClientInternal::SurfaceRecord(m_ActiveColor[i]))
                record->restoreState = state;
    if (depth)
        if (ThreadedRenderSurface* record = GfxDeviceClientInternal::SurfaceRecord(m_ActiveDepth))
            record->restoreState = state;
}

// Works in three steps: mark the surfaces being left, replace the bound state, then pass the setup
// on. The marking has to come first because it reads the old handles that the second step
// overwrites.
void GfxDeviceClient::SetRenderTargets(const RenderTargetSetup& setup)
{
    // Keeps the loops inside the fixed arrays: a negative count acts as 0, and one above
    // kMaxSupportedRenderTargets acts as that maximum.
    const int colorCount = std::clamp<int>(setup.colorCount, 0, kMaxSupportedRenderTargets);
    if (m_SurfaceTracking)
    {
        for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        {
            ThreadedRenderSurface* previous = GfxDeviceClientInternal::SurfaceRecord(m_ActiveColor[i]);
            // Compared slot by slot. If slot 0 held A and the new setup puts B there, A is marked
            // as left with contents; if A is in slot 0 again, its state is untouched. With
            // colorCount 1, whatever was in slot 1 counts as left. A surface already at
            // kRestoreNothing keeps that state, so a discard is not undone by unbinding.
            const bool boundAgain = i < colorCount && setup.color[i].object == previous;
            if (previous != nullptr && !boundAgain && previous->restoreState != ThreadedRenderSurface::kRestoreNothing)
                previous->restoreState = ThreadedRenderSurface::kRestoreLeftWithContents;
        }
        ThreadedRenderSurface* previousDepth = GfxDeviceClientInternal::SurfaceRecord(m_ActiveDepth);
        if (previousDepth != nullptr && setup.depth.object != previousDepth &&
            previousDepth->restoreState != ThreadedRenderSurface::kRestoreNothing)
            previousDepth->restoreState = ThreadedRenderSurface::kRestoreLeftWithContents;
    }
    // Slots past the count are emptied as well. GetActiveRenderColorSurface checks an index
    // against the array size and not the count, so an old handle left here would still be reported
    // as active.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ActiveColor[i] = i < colorCount ? setup.color[i] : RenderSurfaceHandle();
    m_ActiveDepth = setup.depth;
    m_ActiveColorCount = colorCount;
    SetRenderTargetWord(setup.cubemapFace);

    const ThreadedRenderSurface* first = GfxDeviceClientInternal::SurfaceRecord(m_ActiveColor[0]);
    // The first colour slot decides the current size. When it is empty or marked as the back
    // buffer, the stored back buffer size applies instead of the record's own.
    if (first == nullptr || first->backBuffer)
    {
        m_CurrentTargetWidth = m_BackBufferWidth;
        m_CurrentTargetHeight = m_BackBufferHeight;
    }
    else
    {
        m_CurrentTargetWidth = first->width;
        m_CurrentTargetHeight = first->height;
        const ThreadedRenderSurface* depth = GfxDeviceClientInternal::SurfaceRecord(m_ActiveDepth);
        // A mismatch is reported but does not stop the binding. Colour 512x512 with depth 512x256
        // logs the error, and the current target size stays 512x512. An empty depth handle is not
        // compared.
        if (depth != nullptr && (depth->width != first->width || depth->height != first->height))
            ReportError(LogModeError, 1989, "Dimensions of color surface does not match dimensions of depth surface");
    }

    if (m_Serialize)
    {
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_SetRenderTargets);
        // The setup is written with the client's handles as they stand. Unwrapping them here would
        // read the real member of records whose creation may still be waiting in the stream.
        writer.WriteRecord(setup);
        writer.Submit();
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    // A copy, because the caller's setup is const and must keep its client handles while the real
    // ones are filled in.
    RenderTargetSetup real = setup;
    for (int i = 0; i < colorCount; ++i)
    {
        // An empty client handle, or a record without a valid real surface, falls back to the
        // device's back buffer. With two colour slots of which the second is empty, the device
        // receives the real surface of the first and the back buffer colour for the second. Depth
        // follows the same rule below.
        real.color[i] = GfxDeviceClientInternal::RealSurface(setup.color[i]);
        if (!real.color[i].IsValid())
            real.color[i] = m_RealDevice->GetBackBufferColorSurface();
    }
    real.depth = GfxDeviceClientInternal::RealSurface(setup.depth);
    if (!real.depth.IsValid())
        real.depth = m_RealDevice->GetBackBufferDepthSurface();
    m_RealDevice->SetRenderTargets(real);
}

// The two branches pass different things: the direct call gets unwrapped real handles, the stream
// gets the client objects, source before destination.
void GfxDeviceClient::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (!m_Serialize)
        return QUARN_FORWARD(ResolveColorSurface(GfxDeviceClientInternal::RealSurface(source), GfxDeviceClientInternal::RealSurface(destination)));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ResolveColorSurface);
    writer.WriteValue<RenderSurfaceBase*>(source.object);
    writer.WriteValue<RenderSurfaceBase*>(destination.object);
}

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& surface)
{
    ThreadedRenderSurface* record = GfxDeviceClientInternal::SurfaceRecord(surface);
    if (record == nullptr)
        return;
    // Set on the calling side at once, before the command is issued. A following SetRenderTargets
    // sees kRestoreNothing and does not mark the surface as left with contents. The handle itself
    // stays valid, although it is passed by reference.
    record->restoreState = ThreadedRenderSurface::kRestoreNothing;
    if (!m_Serialize)
        return QUARN_FORWARD(DiscardContents(record->real));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_DiscardContents);
    writer.WriteValue<ThreadedRenderSurface*>(record);
}

// Changes client records alone; nothing is sent to the device or the stream.
void GfxDeviceClient::ClearActiveSurfaceFlags()
{
    SetBoundRestoreState(ThreadedRenderSurface::kRestoreNothing, true, true);
}

void GfxDeviceClient::ClearSurfaceFlags(RenderSurfaceHandle surface)
{
    if (ThreadedRenderSurface* record = GfxDeviceClientInternal::SurfaceRecord(surface))
        record->restoreState = ThreadedRenderSurface::kRestoreNothing;
}

// An index outside the array gives an empty handle, and so does a slot with nothing bound. What
// comes back is the client's handle, not the real one.
RenderSurfaceHandle GfxDeviceClient::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < kMaxSupportedRenderTargets ? m_ActiveColor[index] : RenderSurfaceHandle();
}

void GfxDeviceClient::ConfigureRenderSurface(RenderSurfaceHandle surface, int a, int b, int c)
{
    if (!m_Serialize)
        return QUARN_FORWARD(ConfigureRenderSurface(GfxDeviceClientInternal::RealSurface(surface), a, b, c));
    // The third value is not carried: the back ends ignore the operation.
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ConfigureRenderSurface);
    writer.WriteRecord(GfxCmdConfigureSurface{surface.object, a, b});
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetRenderSurfaceName(GfxDeviceClientInternal::RealSurface(surface), name));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetRenderSurfaceName);
    // The 64-bit key is the address of the client's object, not a real surface. SetTextureName
    // uses the same layout with the texture's ID as its key.
    writer.WriteName(reinterpret_cast<uint64_t>(surface.object), name);
}

void GfxDeviceClient::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width,
                                      int height, int format, int mipCount, uint32_t uploadFlags, int usageMode, int colorSpace)
{
    if (!IsThreadedOrSerializing())
        return QUARN_FORWARD(UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags,
                                             usageMode, colorSpace));
    // A recorded list that contains an upload may be played once only. Image memory passed by
    // reference has to last just until the worker has uploaded it, so a second playing could read
    // memory the caller has already released.
    MarkNotReusable();
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_UploadTexture2D);
    writer.WriteRecord(GfxCmdUploadTexture2D{texture, dimension, int32_t(dataSize), width, height, format, mipCount, uploadFlags,
                                             usageMode, colorSpace, 0});
    // With bit 0 of the upload flags the image is passed by reference: the
    // caller keeps it unchanged until the worker has uploaded it.
    writer.WriteBufferData(data, dataSize, (uploadFlags & 1u) != 0);
}

// There is no flags argument here, so the by-reference choice of the full uploads is not offered
// and WriteBufferData is told false.
void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y,
                                             int width, int height, int format, int colorSpace)
{
    if (!IsThreadedOrSerializing())
        return QUARN_FORWARD(UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height, format, colorSpace));
    MarkNotReusable();
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_UploadTextureSubData2D);
    writer.WriteRecord(GfxCmdUploadTextureSubData2D{texture, int32_t(dataSize), mipLevel, x, y, width, height, format, colorSpace});
    writer.WriteBufferData(data, dataSize, false);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize, int size,
                                        int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    if (!IsThreadedOrSerializing())
        return QUARN_FORWARD(
            UploadTextureCube(texture, data, dataSize, faceDataSize, size, format, mipCount, uploadFlags, colorSpace));
    MarkNotReusable();
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_UploadTextureCube);
    // Cube and volume uploads share this record, and the command in front of it tells the reader
    // what the six integers mean. For a cube they are face size in bytes, edge size, format, mip
    // count, flags and colour space, so the flags come fifth.
    writer.WriteRecord(GfxCmdUploadTextureVolume{texture, int32_t(dataSize), {faceDataSize, size, format, mipCount,
                                                 int32_t(uploadFlags), colorSpace}, 0});
    // With bit 0 of the upload flags the faces are passed by reference: the
    // caller keeps them unchanged until the worker has uploaded them.
    writer.WriteBufferData(data, dataSize, (uploadFlags & 1u) != 0);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth,
                                      int format, int mipCount, uint32_t uploadFlags)
{
    if (!IsThreadedOrSerializing())
        return QUARN_FORWARD(UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags));
    MarkNotReusable();
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_UploadTexture3D);
    // The same record as for a cube, with another meaning for its integers: width, height, depth,
    // format, mip count and flags. The flags come sixth here, so a change to either order must be
    // matched by the reader of that command.
    writer.WriteRecord(GfxCmdUploadTextureVolume{texture, int32_t(dataSize), {width, height, depth, format, mipCount,
                                                 int32_t(uploadFlags)}, 0});
    // With bit 0 of the upload flags the volume is passed by reference: the
    // caller keeps it unchanged until the worker has uploaded it.
    writer.WriteBufferData(data, dataSize, (uploadFlags & 1u) != 0);
}

// When serialising, the deletion is queued like any other command and has not happened yet when
// this returns.
void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    if (!m_Serialize)
        return QUARN_FORWARD(DeleteTexture(texture));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_DeleteTexture);
    writer.WriteValue<TextureID>(texture);
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetTextureName(texture, name));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetTextureName);
    writer.WriteName(uint64_t(texture.m_ID), name);
}

// ---------------------------------------------------------------------------
// Read-back and grabs

bool GfxDeviceClient::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    // When no trip through the worker is needed, the real device is asked directly and its own
    // result returned; without a device the result is false.
    if (!SyncThroughWorker())
        return m_RealDevice != nullptr && m_RealDevice->CaptureScreenshot(x, y, width, height, rgba32);
    // The worker writes the pixels and the reply before it signals.
    uint8_t reply = 0;
    // The record holds the addresses of the caller's pixel buffer and of a local variable. The
    // wait below keeps both alive while the worker writes. Submit must come before the wait, or
    // the worker might never see the command it is expected to answer.
    GfxCommandWriter writer = SyncWriter();
    writer.WriteCommand(kGfxCmd_CaptureScreenshot);
    writer.WriteRecord(GfxCmdCaptureScreenshot{x, y, width, height, rgba32, &reply});
    writer.Submit();
    if (m_Worker != nullptr)
        m_Worker->WaitForSignal();
    return reply != 0;
}

// Uses the same submit-and-wait exchange as CaptureScreenshot. The image travels by address and is
// filled in place, so it must not be used elsewhere until this returns. The result stays false
// unless the reply is set.
bool GfxDeviceClient::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    if (!SyncThroughWorker())
        return m_RealDevice != nullptr && m_RealDevice->ReadbackImage(image, x, y, width, height, destX, destY);
    // The worker fills the caller's image and the reply before it signals.
    uint8_t reply = 0;
    GfxCommandWriter writer = SyncWriter();
    writer.WriteCommand(kGfxCmd_ReadbackImage);
    writer.WriteRecord(GfxCmdReadbackImage{&image, x, y, width, height, destX, destY, &reply});
    writer.Submit();
    if (m_Worker != nullptr)
        m_Worker->WaitForSignal();
    return reply != 0;
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                                            int height)
{
    if (!m_Serialize)
        return QUARN_FORWARD(GrabIntoRenderTexture(GfxDeviceClientInternal::RealSurface(color), GfxDeviceClientInternal::RealSurface(depth), x, y, width, height));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_GrabIntoRenderTexture);
    writer.WriteRecord(GfxCmdGrabIntoRenderTexture{color.object, depth.object, x, y, width, height});
    // Submitted at once but not waited for, unlike the read-back calls: the result lands in a
    // render texture and not in the caller's memory.
    writer.Submit();
}
