#include "render/camera/DrawUtil.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/GfxDevice.h"
#include "render/mesh/Mesh.h"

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
} // namespace DrawUtil
