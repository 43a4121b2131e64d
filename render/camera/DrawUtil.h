#pragma once
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "gfx/device/GfxDeviceTypes.h"
#include <cstdint>

class ChannelAssigns;
class GfxDevice;
class Mesh;
class Shader;
struct MeshDrawBuffers;
struct GfxFogParams;
struct DeviceBlendState;
namespace Lumaform
{
class PropertySheet;
struct StateValue;
struct StateVector;
} // namespace Lumaform

namespace DrawUtil
{
// Draws one sub-mesh of a mesh with the pass that is applied: the mesh's
// draw buffers for the pass's channels (with the additional mesh's vertex
// streams), then DrawSingleSubMesh. Nothing is drawn without an index
// buffer. The drawing renderer's instance ID is taken for the caller's
// records and not used.
void DrawMeshRaw(const ChannelAssigns& channels, Mesh& mesh, int subMeshIndex, int rendererInstanceID,
                 const Mesh* additionalStreams);
// Draws one sub-mesh from the given buffers: the index clamped to the mesh's
// sub-meshes (a mesh without any has nothing to draw), strips as triangles
// while a tessellation stage is bound, nothing for a range without vertices.
void DrawSingleSubMesh(const MeshDrawBuffers& buffers, Mesh& mesh, const ChannelAssigns& channels, int subMeshIndex);
// Draws the whole mesh from the device's dynamic vertex buffer on renderer
// types 0 and 18: the mask's channels of every vertex in the standard
// single-stream layout (converted from the mesh's formats, zeros for a
// channel it lacks) and the indices of its triangle sub-meshes, drawn with
// the declaration of that layout. Other renderers (the OpenGL ES and Metal
// devices) draw sub-mesh 0 from the mesh's own buffers.
void DrawMeshRawWithDynamicVBO(const ChannelAssigns& channels, Mesh& mesh, uint32_t channelMask);
// Draws the mesh under the matrix (and the current camera's view, when one
// renders): one sub-mesh, or every sub-mesh in order for -1. The device's
// view and world matrices are as they were afterwards.
void DrawMesh(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex,
              uint32_t transformType = 1);
} // namespace DrawUtil

namespace Graphics
{
// Draws without vertex buffers; an instance count of 2 or more needs
// instancing ("Can't do instanced Graphics.DrawProcedural" otherwise).
void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount);
// The same with the counts in a compute buffer; needs instancing and
// indirect draws, and a buffer.
void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, uint32_t argumentsOffset);
// Clears what the flags ask for (1 colour, 2 depth, 4 stencil) in the
// viewport: through the device when its clears honour the viewport or the
// viewport covers the target, else by drawing a quad with the built-in clear
// shader's pass flags & 7 (which decides what is written; depth and stencil
// are then not used).
void ClearCurrentTarget(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil,
                        const Lumaform::PropertySheet* properties);
} // namespace Graphics

// Clears the current target by drawing a full-target quad with the clear
// shader's pass flags & 7 (which decides what is written: the depth and
// stencil values are not used) and the given properties; nothing without a
// parsed shader of exactly 8 passes. Devices whose clears cannot reach a
// begun pass clear through here too.
void ClearWithShader(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil, Shader* clearShader,
                     const Lumaform::PropertySheet* properties = nullptr);

// Fixed-function pass state whose values may come from material or global
// properties. While the device records a display list the unresolved values
// go to its recording setters; otherwise they are resolved and set.
void SetBlendStateWithProperties(GfxDevice& device, const DeviceBlendState* state, const Lumaform::StateValue& alphaRef,
                                 const Lumaform::PropertySheet* sheet, const Lumaform::PropertySheet* global);
void SetMaterialWithProperties(GfxDevice& device, const Lumaform::StateVector& ambient,
                               const Lumaform::StateVector& diffuse, const Lumaform::StateVector& specular,
                               const Lumaform::StateVector& emission, const Lumaform::StateValue& shininess,
                               const Lumaform::PropertySheet* sheet, const Lumaform::PropertySheet* global);
void SetColorWithProperties(GfxDevice& device, const Lumaform::StateVector& color, const Lumaform::PropertySheet* sheet,
                            const Lumaform::PropertySheet* global);
void EnableFogWithProperties(GfxDevice& device, int fogMode, const Lumaform::StateVector& color,
                             const Lumaform::StateValue& start, const Lumaform::StateValue& end,
                             const Lumaform::StateValue& density, const Lumaform::PropertySheet* sheet,
                             const Lumaform::PropertySheet* global);
