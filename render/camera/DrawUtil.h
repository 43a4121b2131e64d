#pragma once

class ChannelAssigns;
class Mesh;

namespace DrawUtil
{
// Draws one sub-mesh of a mesh with the pass that is applied: the mesh's
// draw buffers for the pass's channels (with the additional mesh's vertex
// streams), the sub-mesh index clamped to the mesh's sub-meshes (0 for a mesh
// without any), strips as triangles while a tessellation stage is bound.
// Nothing is drawn without an index buffer or for a range without vertices.
// The drawing renderer's instance ID is taken for the caller's records and
// not used.
void DrawMeshRaw(const ChannelAssigns& channels, Mesh& mesh, int subMeshIndex, int rendererInstanceID,
                 const Mesh* additionalStreams);
} // namespace DrawUtil
