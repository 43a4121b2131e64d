#include "render/camera/DrawUtil.h"
#include "core/log/LogOutput.h"
#include "gfx/device/ChannelAssigns.h"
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

namespace DrawUtil
{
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
    if (lastSubMesh < 0)
        return;
    if (subMeshIndex > lastSubMesh)
        subMeshIndex = lastSubMesh;
    if (subMeshIndex < 0)
        subMeshIndex = 0;
    GfxDevice& device = GetGfxDevice();
    const bool stripsAsTriangles = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
    const DrawBuffersRange range = mesh.GetSubMesh(subMeshIndex, stripsAsTriangles);
    if (range.vertexCount == 0)
        return;
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, int(buffers.streamCount), &range, 1, buffers.declaration,
                       channels);
}

void DrawMesh(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex,
              uint32_t transformType)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    if (RenderManager* manager = GetRenderManagerPtr())
        if (Camera* camera = manager->GetCurrentCamera())
            device.SetViewMatrix(camera->GetWorldToCameraMatrix());
    device.SetWorldMatrixAndType(matrix, transformType);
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
    if (instanceCount >= 2 && !GetGraphicsCaps().hasInstancing)
    {
        ReportError(LogModeError, __LINE__, "Can't do instanced Graphics.DrawProcedural");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometry(topology, vertexCount, instanceCount);
    device.GetFrameStats().AddBatchStats(0, vertexCount * instanceCount, 1);
}

void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, uint32_t argumentsOffset)
{
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Indirect draws: OpenGL ES 3.1 reports them; Metal always has them.
    const bool indirect = caps.gles.hasDrawIndirect || device.GetRenderer() == kGfxRendererMetal;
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
    device.GetFrameStats().AddBatchStats(0, 1, 1);
}

void ClearCurrentTarget(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil,
                        const Lumaform::PropertySheet* properties)
{
    GfxDevice& device = GetGfxDevice();
    const RectInt viewport = device.GetViewport();
    const int width = device.GetCurrentTargetWidth();
    const int height = device.GetCurrentTargetHeight();
    if (GetGraphicsCaps().clearHonoursViewport || viewport == RectInt(0, 0, width, height))
    {
        device.Clear(clearFlags, color, depth, stencil);
        return;
    }
    Shader* shader = GetClearShader();
    Lumaform::RuntimeShader* parsed = shader != nullptr ? shader->GetParsedForm() : nullptr;
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0 || parsed->GetActiveSubShader().GetValidPassCount() != 8)
        return;
    const ChannelAssigns* channels = shader->ApplyPass(shader->GetActiveSubShaderIndex(), int(clearFlags & 7), 0,
                                                       properties, GetGlobalShaderProperties());
    const bool srgbWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    {
        DeviceMVPMatricesState savedMatrices(device);
        LoadFullScreenOrthoMatrix(false, device, -1.0f, 100.0f);
        device.ImmediateBegin(kPrimitiveQuads, channels);
        device.ImmediateColor(color.r, color.g, color.b, color.a);
        device.ImmediateVertex(0.0f, 0.0f, -100.0f);
        device.ImmediateVertex(0.0f, 1.0f, -100.0f);
        device.ImmediateVertex(1.0f, 1.0f, -100.0f);
        device.ImmediateVertex(1.0f, 0.0f, -100.0f);
        device.ImmediateEnd();
    }
    device.SetSRGBWrite(srgbWrite);
}
} // namespace Graphics

void SetBlendStateWithProperties(GfxDevice& device, const DeviceBlendState* state, const Lumaform::StateValue& alphaRef,
                                 const Lumaform::PropertySheet* sheet, const Lumaform::PropertySheet* global)
{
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
    if (device.IsRecording())
    {
        device.RecordSetMaterial(ambient, diffuse, specular, emission, shininess, sheet, global);
        return;
    }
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
    GfxFogParams fog;
    fog.mode = fogMode;
    fog.color = Lumaform::ResolveStateVector(color, sheet, global);
    fog.start = Lumaform::ResolveStateValue(start, sheet, global);
    fog.end = Lumaform::ResolveStateValue(end, sheet, global);
    fog.density = Lumaform::ResolveStateValue(density, sheet, global);
    device.EnableFog(fog);
}
