/*
 * Declares the managed mesh and renderer classes along with the native functions that do their
 * engine work. The call list pairs an identifier in icall with a full managed signature, and that
 * one list feeds both the slots the wrappers call through and the registration function. Arrays
 * and object wrappers cross as pointers and small numbers cross by value, while Bounds, Color and
 * Vector3 travel by reference in the INTERNAL_ forms. The members scripts use keep by-value
 * signatures and leave the references to those static forms.
 */
#pragma once
// QuarnEngine.Mesh, MeshFilter, Renderer, LineRenderer and TrailRenderer over
// the engine's meshes and renderers. One list gives both the full managed
// names the wrappers resolve and the registrations of the natives.
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/engine/RenderingBindings.h"
#include "scriptapi/frame/BindingFrame.h"
#include "scriptapi/math/Bounds.h"
#include <cstdint>

namespace QuarnEngine
{
// Geometry made or edited by scripts. Vertex and index members work only on a
// readable mesh; otherwise they report and change nothing.
struct Mesh : Object
{
    // new Mesh(): an engine mesh bound to this wrapper.
    void Constructor();
    // Static, with the wrapper as an ordinary argument, so the listed signature names
    // QuarnEngine.Mesh as a parameter. Compare RecalculateBounds, where the wrapper is the
    // implicit instance and the parameter list is empty.
    static void Internal_Create(Mesh* mono);
    mrt::ArrayOf<Vector3>* get_vertices();
    void set_vertices(mrt::ArrayOf<Vector3>* value);
    // Vector2 and Vector3 arrays are passed as managed array pointers, so no INTERNAL_ form by
    // reference is needed for them.
    void set_uv(mrt::ArrayOf<Vector2>* value);
    Bounds get_bounds();
    // Written as a static with an explicit self, yet the listed signature shows only
    // QuarnEngine.Bounds&. To the managed side this is an instance method, so self must stay the
    // first argument here and stay out of the name.
    static void INTERNAL_get_bounds(Mesh* self, Bounds& value);
    void RecalculateBounds();
    void set_triangles(mrt::ArrayOf<int32_t>* value);
    // Differs from set_triangles by the submesh argument. The two have separate list entries and
    // separate natives, so a change to one signature does not carry over to the other.
    void SetTriangles(mrt::ArrayOf<int32_t>* triangles, int32_t submesh);
};

struct MeshFilter : Component
{
    // The filter's own copy of its mesh, made on first access.
    Mesh* get_mesh();
    void set_mesh(Mesh* value);
};

// Base of the mesh, trail and line renderers. The enabled and material entries are listed once
// under QuarnEngine.Renderer, and the derived types reach them by inheritance.
struct Renderer : Component
{
    void set_enabled(bool value);
    Material* get_material();
    void set_material(Material* value);
    // The plain and shared getters map to different natives, for single materials and for arrays
    // alike, so one must not be swapped for the other. The shared forms have getters here and no
    // setters.
    Material* get_sharedMaterial();
    mrt::ArrayOf<Material*>* get_materials();
    mrt::ArrayOf<Material*>* get_sharedMaterials();
};

struct MeshRenderer : Renderer {};

struct TrailRenderer : Renderer
{
    // The trail values are single floats that fit in a return value or an argument, so these
    // members need no static INTERNAL_ form.
    float get_time();
    void set_time(float value);
    float get_startWidth();
    void set_startWidth(float value);
};

struct LineRenderer : Renderer
{
    void SetWidth(float start, float end);
    static void INTERNAL_CALL_SetWidth(LineRenderer* self, float start, float end);
    // Colours arrive by value, while the internal form takes them by reference. The callee's own
    // copies are what get addressed, so the caller's colours cannot be changed through the call.
    void SetColors(Color start, Color end);
    static void INTERNAL_CALL_SetColors(LineRenderer* self, Color& start, Color& end);
    void SetVertexCount(int32_t count);
    static void INTERNAL_CALL_SetVertexCount(LineRenderer* self, int32_t count);
    // The index crosses by value and only the position needs a reference, which is why the listed
    // signature ends in System.Int32,QuarnEngine.Vector3&.
    void SetPosition(int32_t index, Vector3 position);
    static void INTERNAL_CALL_SetPosition(LineRenderer* self, int32_t index, Vector3& position);
};
} // namespace QuarnEngine

// Each entry gives X a function name in icall and the managed signature as a string. The string
// has no return type and no space after commas, marks references with & and arrays with [], and
// must agree with the prototype's managed types. For example, set_triangles(System.Int32[]) and
// SetTriangles(System.Int32[],System.Int32) are two distinct keys. Longer names are split into
// adjacent literals, which the compiler joins into one string.
#define QUARN_MESH_INTERNAL_CALLS(X)                                                                                   \
    X(MeshFilter_get_mesh, "QuarnEngine.MeshFilter::get_mesh()")                                                       \
    X(MeshFilter_set_mesh, "QuarnEngine.MeshFilter::set_mesh(QuarnEngine.Mesh)")                                       \
    X(Mesh_Internal_Create, "QuarnEngine.Mesh::Internal_Create(QuarnEngine.Mesh)")                                     \
    X(Mesh_get_vertices, "QuarnEngine.Mesh::get_vertices()")                                                           \
    X(Mesh_set_vertices, "QuarnEngine.Mesh::set_vertices(QuarnEngine.Vector3[])")                                      \
    X(Mesh_set_uv, "QuarnEngine.Mesh::set_uv(QuarnEngine.Vector2[])")                                                  \
    X(Mesh_INTERNAL_get_bounds, "QuarnEngine.Mesh::INTERNAL_get_bounds(QuarnEngine.Bounds&)")                          \
    X(Mesh_RecalculateBounds, "QuarnEngine.Mesh::RecalculateBounds()")                                                 \
    X(Mesh_set_triangles, "QuarnEngine.Mesh::set_triangles(System.Int32[])")                                           \
    X(Mesh_SetTriangles, "QuarnEngine.Mesh::SetTriangles(System.Int32[],System.Int32)")                                \
    X(Renderer_set_enabled, "QuarnEngine.Renderer::set_enabled(System.Boolean)")                                       \
    X(Renderer_get_material, "QuarnEngine.Renderer::get_material()")                                                   \
    X(Renderer_set_material, "QuarnEngine.Renderer::set_material(QuarnEngine.Material)")                               \
    X(Renderer_get_sharedMaterial, "QuarnEngine.Renderer::get_sharedMaterial()")                                       \
    X(Renderer_get_materials, "QuarnEngine.Renderer::get_materials()")                                                 \
    X(Renderer_get_sharedMaterials, "QuarnEngine.Renderer::get_sharedMaterials()")                                     \
    X(TrailRenderer_get_time, "QuarnEngine.TrailRenderer::get_time()")                                                 \
    X(TrailRenderer_set_time, "QuarnEngine.TrailRenderer::set_time(System.Single)")                                    \
    X(TrailRenderer_get_startWidth, "QuarnEngine.TrailRenderer::get_startWidth()")                                     \
    X(TrailRenderer_set_startWidth, "QuarnEngine.TrailRenderer::set_startWidth(System.Single)")                        \
    X(LineRenderer_INTERNAL_CALL_SetWidth,                                                                             \
      "QuarnEngine.LineRenderer::INTERNAL_CALL_SetWidth(QuarnEngine.LineRenderer,System.Single,System.Single)")        \
    X(LineRenderer_INTERNAL_CALL_SetColors,                                                                            \
      "QuarnEngine.LineRenderer::INTERNAL_CALL_SetColors(QuarnEngine.LineRenderer,QuarnEngine.Color&,"                 \
      "QuarnEngine.Color&)")                                                                                           \
    X(LineRenderer_INTERNAL_CALL_SetVertexCount,                                                                       \
      "QuarnEngine.LineRenderer::INTERNAL_CALL_SetVertexCount(QuarnEngine.LineRenderer,System.Int32)")                 \
    X(LineRenderer_INTERNAL_CALL_SetPosition,                                                                          \
      "QuarnEngine.LineRenderer::INTERNAL_CALL_SetPosition(QuarnEngine.LineRenderer,System.Int32,"                     \
      "QuarnEngine.Vector3&)")

namespace icall
{
QuarnEngine::Mesh* MeshFilter_get_mesh(QuarnEngine::MeshFilter* self);
void MeshFilter_set_mesh(QuarnEngine::MeshFilter* self, QuarnEngine::Mesh* value);
void Mesh_Internal_Create(QuarnEngine::Mesh* mono);
mrt::ArrayOf<QuarnEngine::Vector3>* Mesh_get_vertices(QuarnEngine::Mesh* self);
void Mesh_set_vertices(QuarnEngine::Mesh* self, mrt::ArrayOf<QuarnEngine::Vector3>* value);
void Mesh_set_uv(QuarnEngine::Mesh* self, mrt::ArrayOf<QuarnEngine::Vector2>* value);
void Mesh_INTERNAL_get_bounds(QuarnEngine::Mesh* self, QuarnEngine::Bounds& value);
void Mesh_RecalculateBounds(QuarnEngine::Mesh* self);
void Mesh_set_triangles(QuarnEngine::Mesh* self, mrt::ArrayOf<int32_t>* value);
void Mesh_SetTriangles(QuarnEngine::Mesh* self, mrt::ArrayOf<int32_t>* triangles, int32_t submesh);
// The flag is an int32_t here although the member takes a bool and the list says System.Boolean,
// so the value widens to 0 or 1 on its way to the native.
void Renderer_set_enabled(QuarnEngine::Renderer* self, int32_t value);
QuarnEngine::Material* Renderer_get_material(QuarnEngine::Renderer* self);
void Renderer_set_material(QuarnEngine::Renderer* self, QuarnEngine::Material* value);
QuarnEngine::Material* Renderer_get_sharedMaterial(QuarnEngine::Renderer* self);
mrt::ArrayOf<QuarnEngine::Material*>* Renderer_get_materials(QuarnEngine::Renderer* self);
mrt::ArrayOf<QuarnEngine::Material*>* Renderer_get_sharedMaterials(QuarnEngine::Renderer* self);
float TrailRenderer_get_time(QuarnEngine::TrailRenderer* self);
void TrailRenderer_set_time(QuarnEngine::TrailRenderer* self, float value);
float TrailRenderer_get_startWidth(QuarnEngine::TrailRenderer* self);
void TrailRenderer_set_startWidth(QuarnEngine::TrailRenderer* self, float value);
void LineRenderer_INTERNAL_CALL_SetWidth(QuarnEngine::LineRenderer* self, float start, float end);
void LineRenderer_INTERNAL_CALL_SetColors(QuarnEngine::LineRenderer* self, QuarnEngine::Color& start,
                                          QuarnEngine::Color& end);
void LineRenderer_INTERNAL_CALL_SetVertexCount(QuarnEngine::LineRenderer* self, int32_t count);
void LineRenderer_INTERNAL_CALL_SetPosition(QuarnEngine::LineRenderer* self, int32_t index,
                                            QuarnEngine::Vector3& position);
} // namespace icall

// Expands the list once more, one slot per entry. A new native therefore needs a list entry, a
// prototype above under the same identifier, and a definition.
QUARN_MESH_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// Registers every native of the list.
void RegisterMeshInternalCalls();
