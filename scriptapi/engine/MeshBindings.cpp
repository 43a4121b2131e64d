// Natives of meshes, mesh filters, renderers, line and trail renderers, the
// managed members that call them, and their registration.
#include "scriptapi/engine/MeshBindings.h"
#include "platform/ios/ShownText.h"
#include "core/log/LogOutput.h"
#include "platform/runtime/MrtRegistry.h"
#include "render/mesh/LineRenderer.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshFilter.h"
#include "render/mesh/Renderer.h"
#include "render/mesh/TrailRenderer.h"
#include "render/shaders/Material.h"
#include "scene/ClassRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scripting/ScriptingObjectWrapper.h"
#include <algorithm>

namespace QE = QuarnEngine;
using EngineMesh = ::Mesh;
using EngineMeshFilter = ::MeshFilter;
using EngineRenderer = ::Renderer;
using EngineLineRenderer = ::LineRenderer;
using EngineTrailRenderer = ::TrailRenderer;

namespace
{
// The mesh of a vertex or index native when scripts may edit it; else the
// message (with the mesh's name) is reported and null returned.
EngineMesh* ReadableMesh(QE::Mesh* self, const char* refusal)
{
    // The pointer is used on the next line without a null test, so this relies on
    // UnwrapSelfOrRaise not handing back null for a dead or missing wrapper.
    EngineMesh* mesh = UnwrapSelfOrRaise<EngineMesh>(self);
    if (mesh->GetIsReadable())
        return mesh;
    // The refusal text must hold exactly one %s, which the mesh's name fills. __LINE__ is the same
    // for each caller, so only the wording of the refusal tells which native was turned down. The
    // temporary string behind c_str() lives until the call ends.
    ReportError(LogModeError, __LINE__, refusal, ios::ShownText(mesh->GetName(), true).c_str());
    return nullptr;
}

// A null managed array counts as empty. Together with ItemsOf this turns a null array into the
// pair (nullptr, 0), so the setters below need no null test of their own.
template<class T>
uint32_t LengthOf(mrt::ArrayOf<T>* array)
{
    return array != nullptr ? uint32_t(array->Length()) : 0u;
}

// Points straight into the managed array's storage, without a copy. The pointer is null just when
// the array is, and LengthOf then gives 0.
template<class T>
T* ItemsOf(mrt::ArrayOf<T>* array)
{
    return array != nullptr ? array->Items() : nullptr;
}

QE::Material* MaterialWrapper(Quarn::Material* material) { return WrapperOf<QE::Material>(material); }

// The getters below fill each slot from 0 to count - 1, so the count passed here must be the same
// one that bounds their loop.
mrt::ArrayOf<QE::Material*>* NewMaterialArray(int count)
{
    return mrt::ArrayNewOf<QE::Material*>(mrt::GetClass<QE::Material>(), count);
}
} // namespace

namespace icall
{
// ---------------------------------------------------------------------------
// MeshFilter

QE::Mesh* MeshFilter_get_mesh(QE::MeshFilter* self)
{
    // Reads through GetInstantiatedMesh, while the setter writes through SetSharedMesh. Do not
    // assume that the mesh read back is the very object that was assigned.
    return WrapperOf<QE::Mesh>(UnwrapSelfOrRaise<EngineMeshFilter>(self)->GetInstantiatedMesh());
}

void MeshFilter_set_mesh(QE::MeshFilter* self, QE::Mesh* value)
{
    EngineMeshFilter* filter = UnwrapSelfOrRaise<EngineMeshFilter>(self);
    EngineMesh* mesh = UnwrapOrNull<EngineMesh>(value);
    // The filter is given an instance ID, not a pointer. A null value becomes ID 0, which leaves
    // the filter without a mesh instead of raising an error.
    filter->SetSharedMesh(PPtr<EngineMesh>(mesh != nullptr ? mesh->GetInstanceID() : 0));
}

// ---------------------------------------------------------------------------
// Mesh

void Mesh_Internal_Create(QE::Mesh* mono)
{
    Object* object = ProduceObject(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault);
    // When no object could be produced, the wrapper stays unbound and nothing is reported here.
    if (object == nullptr)
        return;
    object->ResetToDefaults();
    // A null wrapper skips only the binding; the engine mesh has been made by then and still goes
    // through AfterLoad. The order is defaults first, then the binding, then AfterLoad on an
    // object that already knows its wrapper.
    if (mono != nullptr)
        BindScriptingObject(reinterpret_cast<ScriptingObjectPtr>(mono), object);
    object->AfterLoad(4);
}

// Returns a new array on each call, so edits to it reach the mesh only through set_vertices. A
// mesh that refuses access or has no positions gives an empty array, not null.
mrt::ArrayOf<QE::Vector3>* Mesh_get_vertices(QE::Mesh* self)
{
    EngineMesh* mesh = ReadableMesh(self, "Not allowed to access vertices on mesh '%s'");
    // The null test has to come first, since the later operands dereference the mesh. A dimension
    // of 0 means the vertex data has no position channel.
    const bool hasPositions = mesh != nullptr && mesh->GetVertexData().GetChannel(kShaderChannelVertex).dimension != 0 &&
                              mesh->GetVertexData().GetDataPtr() != nullptr;
    const uint32_t count = hasPositions ? mesh->GetVertexCount() : 0u;
    mrt::ArrayOf<QE::Vector3>* result = mrt::ArrayNewOf<QE::Vector3>(mrt::GetClass<QE::Vector3>(), count);
    // A count above 0 also proves that mesh is not null, so this one test guards both the copy and
    // the pointer. The cast relies on the managed and the engine vector having the same layout.
    if (count != 0)
        mesh->GetVertices(reinterpret_cast<Vector3f*>(result->Items()));
    return result;
}

void Mesh_set_vertices(QE::Mesh* self, mrt::ArrayOf<QE::Vector3>* value)
{
    // A null array arrives as (nullptr, 0), the same request as an array of no vertices except for
    // the pointer. The length counts vectors, not floats.
    if (EngineMesh* mesh = ReadableMesh(self, "Not allowed to access vertices on mesh '%s'"))
        mesh->SetVertices(reinterpret_cast<const Vector3f*>(ItemsOf(value)), LengthOf(value));
}

void Mesh_set_uv(QE::Mesh* self, mrt::ArrayOf<QE::Vector2>* value)
{
    // Writes uv set 0 with 2 floats per entry. The length counts Vector2 entries although the
    // pointer is to floats: an array of 4 entries passes length 4 and dimension 2, that is 8
    // floats.
    if (EngineMesh* mesh = ReadableMesh(self, "Not allowed to access uv on mesh '%s'"))
        mesh->SetUv(0, reinterpret_cast<const float*>(ItemsOf(value)), LengthOf(value), 2);
}

// Has no readability test, unlike the vertex and index natives, so the bounds can be had from a
// mesh whose vertices are refused. The result goes out through the reference, field by field.
void Mesh_INTERNAL_get_bounds(QE::Mesh* self, QE::Bounds& value)
{
    const AABB& box = UnwrapSelfOrRaise<EngineMesh>(self)->GetLocalAABB();
    value.m_Center = QE::Vector3(box.m_Center.x, box.m_Center.y, box.m_Center.z);
    value.m_Extents = QE::Vector3(box.m_Extent.x, box.m_Extent.y, box.m_Extent.z);
}

void Mesh_RecalculateBounds(QE::Mesh* self)
{
    // A refused mesh keeps the bounds it has.
    if (EngineMesh* mesh = ReadableMesh(self, "Not allowed to call RecalculateBounds() on mesh '%s'"))
        mesh->RecalculateBounds();
}

void Mesh_set_triangles(QE::Mesh* self, mrt::ArrayOf<int32_t>* value)
{
    EngineMesh* mesh = ReadableMesh(self, "Not allowed to access triangles on mesh '%s'");
    if (mesh == nullptr)
        return;
    // Faulty indices leave the mesh as it was: checked before the sub-mesh
    // list is cut to one.
    const uint32_t* indices = reinterpret_cast<const uint32_t*>(ItemsOf(value));
    // The indices are checked against sub-mesh 0, the one they will be stored in. The cast to
    // unsigned turns a negative index into a huge one: -1 is seen as 4294967295. With three
    // sub-meshes and a rejected array, all three remain; with an accepted one, only sub-mesh 0 is
    // left.
    if (!mesh->CheckIndices(indices, LengthOf(value), kPrimitiveTriangles, 0))
        return;
    mesh->SetSubMeshCount(1, true);
    // The length counts indices, not triangles: two triangles pass 6.
    mesh->SetTriangles(indices, LengthOf(value), 0);
}

void Mesh_SetTriangles(QE::Mesh* self, mrt::ArrayOf<int32_t>* triangles, int32_t submesh)
{
    // Replaces the indices of one sub-mesh and, unlike set_triangles, leaves the number of
    // sub-meshes alone. The sub-mesh number is passed on as given.
    if (EngineMesh* mesh = ReadableMesh(self, "Not allowed to call SetTriangles() on mesh '%s'"))
        mesh->SetTriangles(reinterpret_cast<const uint32_t*>(ItemsOf(triangles)), LengthOf(triangles), submesh);
}

// ---------------------------------------------------------------------------
// Renderer

void Renderer_set_enabled(QE::Renderer* self, int32_t value)
{
    // The flag crosses the boundary as a 32-bit integer, and any value but 0 enables.
    UnwrapSelfOrRaise<EngineRenderer>(self)->SetEnabledFlag(value != 0);
}

QE::Material* Renderer_get_material(QE::Renderer* self)
{
    // Goes through GetAndInstantiateMaterial, where sharedMaterial reads the slot as it is. Use
    // the shared getter when a plain look at slot 0 is wanted.
    return MaterialWrapper(UnwrapSelfOrRaise<EngineRenderer>(self)->GetAndInstantiateMaterial(0, 0));
}

void Renderer_set_material(QE::Renderer* self, QE::Material* value)
{
    EngineRenderer* renderer = UnwrapSelfOrRaise<EngineRenderer>(self);
    Quarn::Material* material = UnwrapOrNull<Quarn::Material>(value);
    // Slot 0 must exist before it is written. A renderer with 0 materials grows to 1, while one
    // with 3 stays at 3 and keeps slots 1 and 2.
    renderer->SetMaterialCount(std::max(renderer->GetMaterialCount(), 1));
    // A null material stores ID 0: the slot is emptied but not removed, so the count does not
    // shrink.
    renderer->SetMaterialID(0, material != nullptr ? material->GetInstanceID() : 0);
}

QE::Material* Renderer_get_sharedMaterial(QE::Renderer* self)
{
    EngineRenderer* renderer = UnwrapSelfOrRaise<EngineRenderer>(self);
    // The count is tested first because slot 0 does not exist on a renderer without materials;
    // such a renderer gives null.
    return renderer->GetMaterialCount() > 0 ? MaterialWrapper(renderer->GetMaterial(0).DereferenceChecked()) : nullptr;
}

mrt::ArrayOf<QE::Material*>* Renderer_get_materials(QE::Renderer* self)
{
    EngineRenderer* renderer = UnwrapSelfOrRaise<EngineRenderer>(self);
    // The count is read once and sizes both the array and the loop, so the two cannot disagree
    // even if instantiating a material touches the renderer.
    const int count = renderer->GetMaterialCount();
    mrt::ArrayOf<QE::Material*>* result = NewMaterialArray(count);
    for (int i = 0; i < count; ++i)
        result->Items()[i] = MaterialWrapper(renderer->GetAndInstantiateMaterial(i, 0));
    return result;
}

mrt::ArrayOf<QE::Material*>* Renderer_get_sharedMaterials(QE::Renderer* self)
{
    EngineRenderer* renderer = UnwrapSelfOrRaise<EngineRenderer>(self);
    const int count = renderer->GetMaterialCount();
    mrt::ArrayOf<QE::Material*>* result = NewMaterialArray(count);
    // Same walk as in Renderer_get_materials, but each slot's reference is only resolved, with no
    // instantiating call.
    for (int i = 0; i < count; ++i)
        result->Items()[i] = MaterialWrapper(renderer->GetMaterial(i).DereferenceChecked());
    return result;
}

// ---------------------------------------------------------------------------
// TrailRenderer

float TrailRenderer_get_time(QE::TrailRenderer* self) { return UnwrapSelfOrRaise<EngineTrailRenderer>(self)->GetTime(); }
// The trail accessors pass values through unchanged; no range is enforced at this level, so zero
// or negative values reach the engine's setter.
void TrailRenderer_set_time(QE::TrailRenderer* self, float value)
{
    UnwrapSelfOrRaise<EngineTrailRenderer>(self)->SetTime(value);
}
float TrailRenderer_get_startWidth(QE::TrailRenderer* self)
{
    return UnwrapSelfOrRaise<EngineTrailRenderer>(self)->GetStartWidth();
}
void TrailRenderer_set_startWidth(QE::TrailRenderer* self, float value)
{
    UnwrapSelfOrRaise<EngineTrailRenderer>(self)->SetStartWidth(value);
}

// ---------------------------------------------------------------------------
// LineRenderer

void LineRenderer_INTERNAL_CALL_SetWidth(QE::LineRenderer* self, float start, float end)
{
    UnwrapSelfOrRaise<EngineLineRenderer>(self)->SetWidth(start, end);
}

void LineRenderer_INTERNAL_CALL_SetColors(QE::LineRenderer* self, QE::Color& start, QE::Color& end)
{
    // The colours are rebuilt channel by channel, alpha included and without clamping, so nothing
    // here depends on the two colour types sharing a layout.
    UnwrapSelfOrRaise<EngineLineRenderer>(self)->SetColors(ColorRGBAf(start.r, start.g, start.b, start.a),
                                                           ColorRGBAf(end.r, end.g, end.b, end.a));
}

void LineRenderer_INTERNAL_CALL_SetVertexCount(QE::LineRenderer* self, int32_t count)
{
    UnwrapSelfOrRaise<EngineLineRenderer>(self)->SetVertexCount(count);
}

void LineRenderer_INTERNAL_CALL_SetPosition(QE::LineRenderer* self, int32_t index, QE::Vector3& position)
{
    // The index is forwarded as given, without a comparison with the vertex count.
    UnwrapSelfOrRaise<EngineLineRenderer>(self)->SetPosition(index, Vector3f(position.x, position.y, position.z));
}
} // namespace icall

namespace QuarnEngine
{
// All the work of construction is in the native, which makes the engine mesh and binds it to this
// wrapper.
void Mesh::Constructor() { Internal_Create(this); }
// From here on the managed members reach the natives above through QUARN_ICALL, whose argument is
// the native's name spelled Class_Member. Renaming either side means renaming the other.
void Mesh::Internal_Create(Mesh* mono) { QUARN_ICALL(Mesh_Internal_Create)(mono); }
mrt::ArrayOf<Vector3>* Mesh::get_vertices() { return QUARN_ICALL(Mesh_get_vertices)(this); }
void Mesh::set_vertices(mrt::ArrayOf<Vector3>* value) { QUARN_ICALL(Mesh_set_vertices)(this, value); }
void Mesh::set_uv(mrt::ArrayOf<Vector2>* value) { QUARN_ICALL(Mesh_set_uv)(this, value); }
// The native fills a reference instead of returning a struct, so the getter supplies a zeroed
// local and returns it by value.
Bounds Mesh::get_bounds()
{
    Bounds value{};
    INTERNAL_get_bounds(this, value);
    return value;
}
void Mesh::INTERNAL_get_bounds(Mesh* self, Bounds& value) { QUARN_ICALL(Mesh_INTERNAL_get_bounds)(self, value); }
void Mesh::RecalculateBounds() { QUARN_ICALL(Mesh_RecalculateBounds)(this); }
void Mesh::set_triangles(mrt::ArrayOf<int32_t>* value) { QUARN_ICALL(Mesh_set_triangles)(this, value); }
void Mesh::SetTriangles(mrt::ArrayOf<int32_t>* triangles, int32_t submesh)
{
    QUARN_ICALL(Mesh_SetTriangles)(this, triangles, submesh);
}

Mesh* MeshFilter::get_mesh() { return QUARN_ICALL(MeshFilter_get_mesh)(this); }
void MeshFilter::set_mesh(Mesh* value) { QUARN_ICALL(MeshFilter_set_mesh)(this, value); }

// Narrows the flag to exactly 1 or 0 for the native's integer parameter.
void Renderer::set_enabled(bool value) { QUARN_ICALL(Renderer_set_enabled)(this, value ? 1 : 0); }
Material* Renderer::get_material() { return QUARN_ICALL(Renderer_get_material)(this); }
void Renderer::set_material(Material* value) { QUARN_ICALL(Renderer_set_material)(this, value); }
Material* Renderer::get_sharedMaterial() { return QUARN_ICALL(Renderer_get_sharedMaterial)(this); }
// The array is built anew by each call, so replacing an element in it does not change the
// renderer's slots.
mrt::ArrayOf<Material*>* Renderer::get_materials() { return QUARN_ICALL(Renderer_get_materials)(this); }
mrt::ArrayOf<Material*>* Renderer::get_sharedMaterials() { return QUARN_ICALL(Renderer_get_sharedMaterials)(this); }

float TrailRenderer::get_time() { return QUARN_ICALL(TrailRenderer_get_time)(this); }
void TrailRenderer::set_time(float value) { QUARN_ICALL(TrailRenderer_set_time)(this, value); }
float TrailRenderer::get_startWidth() { return QUARN_ICALL(TrailRenderer_get_startWidth)(this); }
void TrailRenderer::set_startWidth(float value) { QUARN_ICALL(TrailRenderer_set_startWidth)(this, value); }

void LineRenderer::SetWidth(float start, float end) { INTERNAL_CALL_SetWidth(this, start, end); }
void LineRenderer::INTERNAL_CALL_SetWidth(LineRenderer* self, float start, float end)
{
    QUARN_ICALL(LineRenderer_INTERNAL_CALL_SetWidth)(self, start, end);
}
void LineRenderer::SetColors(Color start, Color end)
{
    // The native takes non-const references, so it is given local copies and the caller's colours
    // cannot be changed through them.
    Color first = start;
    Color last = end;
    INTERNAL_CALL_SetColors(this, first, last);
}
void LineRenderer::INTERNAL_CALL_SetColors(LineRenderer* self, Color& start, Color& end)
{
    QUARN_ICALL(LineRenderer_INTERNAL_CALL_SetColors)(self, start, end);
}
void LineRenderer::SetVertexCount(int32_t count) { INTERNAL_CALL_SetVertexCount(this, count); }
void LineRenderer::INTERNAL_CALL_SetVertexCount(LineRenderer* self, int32_t count)
{
    QUARN_ICALL(LineRenderer_INTERNAL_CALL_SetVertexCount)(self, count);
}
void LineRenderer::SetPosition(int32_t index, Vector3 position)
{
    // A local copy again, because the position crosses by reference.
    Vector3 value = position;
    INTERNAL_CALL_SetPosition(this, index, value);
}
void LineRenderer::INTERNAL_CALL_SetPosition(LineRenderer* self, int32_t index, Vector3& position)
{
    QUARN_ICALL(LineRenderer_INTERNAL_CALL_SetPosition)(self, index, position);
}

// The quoted names are what the runtime knows the members by, separate from the C++ names.
// Accessors and the constructor carry kManagedSpecial, the static helpers that take the wrapper as
// an argument are private, and ordinary public methods need no flags.
MRT_CLASS(Mesh, Object, kQuarnEngineImage, "QuarnEngine", "Mesh")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&Mesh::Constructor>(".ctor", kManagedSpecial);
    c.Method<&Mesh::Internal_Create>("Internal_Create", kManagedPrivate | mrt::kMethodStatic);
    c.Method<&Mesh::get_vertices>("get_vertices", kManagedSpecial);
    c.Method<&Mesh::set_vertices>("set_vertices", kManagedSpecial);
    c.Method<&Mesh::set_uv>("set_uv", kManagedSpecial);
    c.Method<&Mesh::get_bounds>("get_bounds", kManagedSpecial);
    c.Method<&Mesh::INTERNAL_get_bounds>("INTERNAL_get_bounds", kManagedPrivate | mrt::kMethodStatic);
    c.Method<&Mesh::RecalculateBounds>("RecalculateBounds");
    c.Method<&Mesh::set_triangles>("set_triangles", kManagedSpecial);
    c.Method<&Mesh::SetTriangles>("SetTriangles");
}

MRT_CLASS(MeshFilter, Component, kQuarnEngineImage, "QuarnEngine", "MeshFilter")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&MeshFilter::get_mesh>("get_mesh", kManagedSpecial);
    c.Method<&MeshFilter::set_mesh>("set_mesh", kManagedSpecial);
}

// Not sealed, unlike the other classes registered here, because the mesh, trail and line renderers
// below name it as their base.
MRT_CLASS(Renderer, Component, kQuarnEngineImage, "QuarnEngine", "Renderer")
{
    c.TypeFlags(mrt::kTypeAttrPublic);
    c.Method<&Renderer::set_enabled>("set_enabled", kManagedSpecial);
    c.Method<&Renderer::get_material>("get_material", kManagedSpecial);
    c.Method<&Renderer::set_material>("set_material", kManagedSpecial);
    c.Method<&Renderer::get_sharedMaterial>("get_sharedMaterial", kManagedSpecial);
    c.Method<&Renderer::get_materials>("get_materials", kManagedSpecial);
    c.Method<&Renderer::get_sharedMaterials>("get_sharedMaterials", kManagedSpecial);
}

// Adds no methods of its own; the enabled flag and the material accessors come from Renderer.
MRT_CLASS(MeshRenderer, Renderer, kQuarnEngineImage, "QuarnEngine", "MeshRenderer")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
}

MRT_CLASS(TrailRenderer, Renderer, kQuarnEngineImage, "QuarnEngine", "TrailRenderer")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&TrailRenderer::get_time>("get_time", kManagedSpecial);
    c.Method<&TrailRenderer::set_time>("set_time", kManagedSpecial);
    c.Method<&TrailRenderer::get_startWidth>("get_startWidth", kManagedSpecial);
    c.Method<&TrailRenderer::set_startWidth>("set_startWidth", kManagedSpecial);
}

// Each operation is registered twice: the public instance method scripts call, and the private
// static one it forwards to with itself as the first argument.
MRT_CLASS(LineRenderer, Renderer, kQuarnEngineImage, "QuarnEngine", "LineRenderer")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&LineRenderer::SetWidth>("SetWidth");
    c.Method<&LineRenderer::INTERNAL_CALL_SetWidth>("INTERNAL_CALL_SetWidth", kManagedPrivate | mrt::kMethodStatic);
    c.Method<&LineRenderer::SetColors>("SetColors");
    c.Method<&LineRenderer::INTERNAL_CALL_SetColors>("INTERNAL_CALL_SetColors", kManagedPrivate | mrt::kMethodStatic);
    c.Method<&LineRenderer::SetVertexCount>("SetVertexCount");
    c.Method<&LineRenderer::INTERNAL_CALL_SetVertexCount>("INTERNAL_CALL_SetVertexCount",
                                                          kManagedPrivate | mrt::kMethodStatic);
    c.Method<&LineRenderer::SetPosition>("SetPosition");
    c.Method<&LineRenderer::INTERNAL_CALL_SetPosition>("INTERNAL_CALL_SetPosition",
                                                       kManagedPrivate | mrt::kMethodStatic);
}
} // namespace QuarnEngine

// The list macro is expanded with the registering macro, so the list decides which natives are
// registered. A native added above needs an entry there as well.
void RegisterMeshInternalCalls() { QUARN_MESH_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
