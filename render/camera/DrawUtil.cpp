/*
 * Issues mesh, procedural and clear draws on the graphics device, and sets fixed-function state
 * whose values may come from property sheets. A mesh draw narrows step by step: DrawMesh sets the
 * matrices and picks sub-meshes, DrawMeshRaw fetches the buffers, and DrawSingleSubMesh finds the
 * index range and draws it. These functions do not apply a pass, so the caller applies one first
 * and hands over its channels. ClearCurrentTarget prefers the device's clear and falls back on
 * ClearWithShader, which applies a pass itself. The WithProperties setters share one branch:
 * record the unresolved values, or resolve them and set them now.
 */
#include "render/camera/DrawUtil.h"
#include "core/log/LogOutput.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/DynamicVBO.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/camera/Camera.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/RenderManager.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshVertexFormat.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PassState.h"
#include "render/shaders/lumaform/RuntimeShader.h"
#include "render/shaders/lumaform/SubShader.h"
#include <cstring>

namespace DrawUtil
{
// The channels must belong to the applied pass: their source map decides what GetDrawBuffers
// prepares, and the same channels then go to the draw call.
void DrawMeshRaw(const ChannelAssigns& channels, Mesh& mesh, int subMeshIndex, int rendererInstanceID,
                 const Mesh* additionalStreams)
{
    (void)rendererInstanceID;
    MeshDrawBuffers buffers;
    mesh.GetDrawBuffers(buffers, channels.GetSourceMap(), additionalStreams);
    if (buffers.indexBuffer == nullptr)
        return;
    DrawSingleSubMesh(buffers, mesh, channels, subMeshIndex);
}

void DrawSingleSubMesh(const MeshDrawBuffers& buffers, Mesh& mesh, const ChannelAssigns& channels, int subMeshIndex)
{
    // A mesh without sub-meshes has no range to draw.
    const int lastSubMesh = mesh.GetSubMeshCount() - 1;
    // Tested before the clamp below, which would otherwise turn -1 into sub-mesh 0 of a mesh that
    // has none.
    if (lastSubMesh < 0)
        return;
    // With 3 sub-meshes, index 7 becomes 2 and index -1 becomes 0. The meaning of -1 as "all
    // sub-meshes" exists in DrawMesh and is lost here.
    if (subMeshIndex > lastSubMesh)
        subMeshIndex = lastSubMesh;
    if (subMeshIndex < 0)
        subMeshIndex = 0;
    GfxDevice& device = GetGfxDevice();
    // Tessellation stages work on patches with their own control points, which the shared vertices
    // of a strip do not form.
    const bool stripsAsTriangles = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
    const DrawBuffersRange range = mesh.GetSubMesh(subMeshIndex, stripsAsTriangles);
    if (range.vertexCount == 0)
        return;
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, int(buffers.streamCount), &range, 1, buffers.declaration,
                       channels);
}

void DrawMeshRawWithDynamicVBO(const ChannelAssigns& channels, Mesh& mesh, uint32_t channelMask)
{
    GfxDevice& device = GetGfxDevice();
    const int renderer = device.GetRenderer();
    if (renderer != 0 && renderer != 18)
    {
        DrawMeshRaw(channels, mesh, 0, 0, nullptr);
        return;
    }
    // Indices of triangle sub-meshes only: the chunk is drawn as triangles,
    // and another topology's indices would make other shapes.
    uint32_t indexCount = 0;
    // This count sizes the index chunk, so its filter has to match the one in the copy loop below.
    // Triangle sub-meshes of 36 and 6 indices with a line sub-mesh between them give 42.
    for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
        if (mesh.GetSubMeshRecord(i).topology == kPrimitiveTriangles && mesh.GetSubMeshIndices16(i) != nullptr)
            indexCount += mesh.GetSubMeshRecord(i).indexCount;
    const VertexData& vertices = mesh.GetVertexData();
    const uint32_t vertexCount = vertices.GetVertexCount();
    // Bits above the channel count are dropped because the layout array has one entry per channel.
    const uint32_t mask = channelMask & ((1u << kShaderChannelCount) - 1);
    if (indexCount == 0 || vertexCount == 0 || vertices.GetDataPtr() == nullptr || mask == 0)
        return;

    // The chunk holds the standard layout of the mask, whatever layout the
    // mesh keeps, so that the copy never reads or writes past a vertex.
    ChannelInfo layout[kShaderChannelCount] = {};
    const uint32_t stride = BuildChannelOffsets(mask, kDefaultChannelFormats, layout);
    // The stride is stored in a uint8_t below, where 256 would wrap to 0.
    if (stride == 0 || stride > 255)
        return;
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* chunkVertices = nullptr;
    uint16_t* chunkIndices = nullptr;
    if (!vbo.GetChunk(stride, vertexCount, indexCount, kPrimitiveTriangles, &chunkVertices, &chunkIndices))
        return;
    VertexStream streams[kMaxVertexStreams] = {};
    // One interleaved stream carries all the mask's channels; the other stream entries stay zero.
    streams[0] = VertexStream{mask, 0, uint8_t(stride)};
    CopyVertexChannels(vertexCount, mask, vertices.GetStreams(), vertices.GetChannels(), vertices.GetDataPtr(), streams,
                       layout, static_cast<uint8_t*>(chunkVertices));
    uint16_t* out = chunkIndices;
    for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
    {
        const SubMesh& subMesh = mesh.GetSubMeshRecord(i);
        const uint16_t* indices = mesh.GetSubMeshIndices16(i);
        if (subMesh.topology != kPrimitiveTriangles || indices == nullptr)
            continue;
        // Indices are copied unchanged, which relies on the chunk holding all of the mesh's
        // vertices in their own order.
        std::memcpy(out, indices, size_t(subMesh.indexCount) * sizeof(uint16_t));
        out += subMesh.indexCount;
    }
    // The chunk is released with the counts that were requested, after the last write to its
    // memory and before it is drawn.
    vbo.ReleaseChunk(vertexCount, indexCount);
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormatForChannels(mask);
    vbo.DrawChunk(channels, format != nullptr ? format->GetVertexDeclaration(mask, nullptr) : nullptr);
}

void DrawMesh(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex,
              uint32_t transformType)
{
    GfxDevice& device = GetGfxDevice();
    // Copies, not references, so that the setters below cannot change the values restored at the
    // end.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    if (RenderManager* manager = GetRenderManagerPtr())
        if (Camera* camera = manager->GetCurrentCamera())
            device.SetViewMatrix(camera->GetWorldToCameraMatrix());
    device.SetWorldMatrixAndType(matrix, transformType);
    // Handled here because DrawSingleSubMesh would clamp -1 to sub-mesh 0.
    if (subMeshIndex == -1)
    {
        for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawMeshRaw(channels, mesh, i, 0, nullptr);
    }
    else
        DrawMeshRaw(channels, mesh, subMeshIndex, 0, nullptr);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
} // namespace DrawUtil

namespace Graphics
{
void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    // Counts of 0 and 1 pass without instancing support.
    if (instanceCount >= 2 && !GetGraphicsCaps().hasInstancing)
    {
        ReportError(LogModeError, __LINE__, "Can't do instanced Graphics.DrawProcedural");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometry(topology, vertexCount, instanceCount);
    // The statistics get the product: 6 vertices drawn 10 times count as 60.
    device.GetFrameStats().AddBatchStats(0, vertexCount * instanceCount, 1);
}

void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, uint32_t argumentsOffset)
{
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Indirect draws: OpenGL ES 3.1 reports them; Metal always has them.
    const bool indirect = caps.gles.hasDrawIndirect || device.GetRenderer() == kGfxRendererMetal;
    // Device support is tested before the buffer, so a device without it reports that error even
    // when the buffer is invalid too.
    if (!caps.hasInstancing || !indirect)
    {
        ReportError(LogModeError, __LINE__, "Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (!arguments.IsValid())
    {
        ReportError(LogModeError, __LINE__, "Graphics.DrawProcedural with invalid buffer");
        return;
    }
    device.DrawNullGeometryIndirect(topology, arguments, argumentsOffset);
    // The real counts sit in the argument buffer and are not read here, so the statistics get a
    // fixed 1 where DrawProcedural gives the product.
    device.GetFrameStats().AddBatchStats(0, 1, 1);
}

void ClearCurrentTarget(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil,
                        const Lumaform::PropertySheet* properties)
{
    GfxDevice& device = GetGfxDevice();
    const RectInt viewport = device.GetViewport();
    const int width = device.GetCurrentTargetWidth();
    const int height = device.GetCurrentTargetHeight();
    // On a device whose clears ignore the viewport, a 960x1080 viewport at the origin of a
    // 1920x1080 target takes the shader path, since a device clear would wipe the other half as
    // well. A drawn quad stays inside the viewport.
    if (GetGraphicsCaps().clearHonoursViewport || viewport == RectInt(0, 0, width, height))
    {
        device.Clear(clearFlags, color, depth, stencil);
        return;
    }
    ClearWithShader(clearFlags, color, depth, stencil, GetClearShader(), properties);
}
} // namespace Graphics

void ClearWithShader(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil, Shader* clearShader,
                     const Lumaform::PropertySheet* properties)
{
    // The pass decides what is written: depth and stencil values are unused.
    (void)depth;
    (void)stencil;
    Lumaform::RuntimeShader* parsed = clearShader != nullptr ? clearShader->GetParsedForm() : nullptr;
    // Eight passes cover the eight combinations of the three flag bits, so flags & 7 is a valid
    // pass index. Colour with depth is 1 + 2, which selects pass 3.
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0 || parsed->GetActiveSubShader().GetValidPassCount() != 8)
        return;
    GfxDevice& device = GetGfxDevice();
    const ChannelAssigns* channels = clearShader->ApplyPass(clearShader->GetActiveSubShaderIndex(), int(clearFlags & 7),
                                                            0, properties, GetGlobalShaderProperties());
    const bool srgbWrite = device.GetSRGBWrite();
    // With sRGB writing off, the clear colour reaches the target without conversion; the caller's
    // setting is put back at the end.
    device.SetSRGBWrite(false);
    {
        // The block limits the lifetime of savedMatrices to the quad, so its destructor runs
        // before sRGB writing is restored.
        DeviceMVPMatricesState savedMatrices(device);
        LoadFullScreenOrthoMatrix(false, device, -1.0f, 100.0f);
        device.ImmediateBegin(kPrimitiveQuads, channels);
        device.ImmediateColor(color.r, color.g, color.b, color.a);
        // The corners span 0 to 1 in x and y, the square that the projection above maps to the
        // full area. Their z of -100 pairs with the 100 passed to that projection, so change both
        // together.
        device.ImmediateVertex(0.0f, 0.0f, -100.0f);
        device.ImmediateVertex(0.0f, 1.0f, -100.0f);
        device.ImmediateVertex(1.0f, 1.0f, -100.0f);
        device.ImmediateVertex(1.0f, 0.0f, -100.0f);
        device.ImmediateEnd();
    }
    device.SetSRGBWrite(srgbWrite);
}

void SetBlendStateWithProperties(GfxDevice& device, const DeviceBlendState* state, const Lumaform::StateValue& alphaRef,
                                 const Lumaform::PropertySheet* sheet, const Lumaform::PropertySheet* global)
{
    // While recording, both sheets travel with the reference value because the lookup has not been
    // done yet. The blend state itself has no property values to resolve here.
    if (device.IsRecording())
        device.RecordSetBlendState(state, alphaRef, sheet, global);
    else
        device.SetBlendState(state, Lumaform::ResolveStateValue(alphaRef, sheet, global));
}

void SetMaterialWithProperties(GfxDevice& device, const Lumaform::StateVector& ambient,
                               const Lumaform::StateVector& diffuse, const Lumaform::StateVector& specular,
                               const Lumaform::StateVector& emission, const Lumaform::StateValue& shininess,
                               const Lumaform::PropertySheet* sheet, const Lumaform::PropertySheet* global)
{
    // Recording returns early, so a call either records the material or changes the device, not
    // both.
    if (device.IsRecording())
    {
        device.RecordSetMaterial(ambient, diffuse, specular, emission, shininess, sheet, global);
        return;
    }
    // The five values are resolved into one struct and reach the device in a single call.
    GfxMaterialParams material;
    material.ambient = Lumaform::ResolveStateVector(ambient, sheet, global);
    material.diffuse = Lumaform::ResolveStateVector(diffuse, sheet, global);
    material.specular = Lumaform::ResolveStateVector(specular, sheet, global);
    material.emission = Lumaform::ResolveStateVector(emission, sheet, global);
    material.shininess = Lumaform::ResolveStateValue(shininess, sheet, global);
    device.SetMaterial(material);
}

void SetColorWithProperties(GfxDevice& device, const Lumaform::StateVector& color, const Lumaform::PropertySheet* sheet,
                            const Lumaform::PropertySheet* global)
{
    if (device.IsRecording())
    {
        device.RecordSetColor(color, sheet, global);
        return;
    }
    // The resolved vector's x, y, z and w are taken as red, green, blue and alpha.
    const Vector4f c = Lumaform::ResolveStateVector(color, sheet, global);
    device.SetColor(ColorRGBAf(c.x, c.y, c.z, c.w));
}

void EnableFogWithProperties(GfxDevice& device, int fogMode, const Lumaform::StateVector& color,
                             const Lumaform::StateValue& start, const Lumaform::StateValue& end,
                             const Lumaform::StateValue& density, const Lumaform::PropertySheet* sheet,
                             const Lumaform::PropertySheet* global)
{
    if (device.IsRecording())
    {
        device.RecordEnableFog(fogMode, color, start, end, density, sheet, global);
        return;
    }
    // The fog mode is a plain number and is passed on as it is; the colour, start, end and density
    // may each name a property.
    GfxFogParams fog;
    fog.mode = fogMode;
    fog.color = Lumaform::ResolveStateVector(color, sheet, global);
    fog.start = Lumaform::ResolveStateValue(start, sheet, global);
    fog.end = Lumaform::ResolveStateValue(end, sheet, global);
    fog.density = Lumaform::ResolveStateValue(density, sheet, global);
    device.EnableFog(fog);
}
