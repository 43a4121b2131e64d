// The particle system renderer component: its settings, its cached meshes,
// the bounds it takes from its systems, and the drawing of one system, of
// several and of batches. The quads it draws are built in
// ParticleSystemRendererQuads.cpp, mesh particles in
// ParticleSystemRendererMeshes.cpp.
#include "particles/ParticleSystemRenderer.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/DynamicBatching.h"
#include "gfx/device/DynamicVBO.h"
#include "gfx/device/GfxDevice.h"
#include "particles/ParticleBuffer.h"
#include "particles/ParticleSystem.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshVertexFormat.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include "scene/GameObject.h"
#include "scene/MessageHandler.h"
#include "scene/Transform.h"
#include "serialize/SafeReadVisitor.h"
#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>

// Turns the particles of a system, and of the child systems that have no renderer of their own,
// into draw calls. Bounds and drawing both go through WalkSystems, so they cover the same set of
// systems. Render and RenderBatch first wait for the particle jobs, then count the particles and
// pass that count to RenderParticles, which sizes its arrays by it. RenderParticles either writes
// quads into a chunk its caller owns or requests, fills and draws chunks itself. Mesh particles
// take a separate way out, using the triangle lists that UpdateCachedMeshes prepared.
QUARN_IMPLEMENT_OBJECT_TRANSFERS(ParticleSystemRenderer)

namespace
{
const float kDegToRad = 0.017453292f;

void RendererMeshDeletedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<ParticleSystemRenderer*>(receiver)->OnMeshDeleted(data.GetPointer<Mesh>());
}

bool HasOwnRenderer(const ParticleSystem& system)
{
    const Quarn::GameObject* gameObject = system.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->QueryComponentByClass(ClassID::ParticleSystemRenderer) != nullptr;
}

ParticleSystem* FindSystem(const Quarn::Component& component)
{
    Quarn::GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<ParticleSystem*>(gameObject->QueryComponentByClass(ClassID::ParticleSystem)) : nullptr;
}

// Visits the system, then its descendants that have a system and no renderer
// of their own; a child without a system ends the descent there.
template<class Visit>
void WalkSystems(ParticleSystem& system, bool top, Visit& visit)
{
    // A child with its own renderer is left out together with everything below it, since that
    // renderer walks its own subtree; going on would draw those particles twice. The top system is
    // exempt because it normally sits beside the renderer that started the walk.
    if (!top && HasOwnRenderer(system))
        return;
    visit(system, top);
    Quarn::GameObject* gameObject = system.GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Quarn::GameObject* child = transform->GetChild(i).GetGameObjectPtr();
        if (child == nullptr)
            continue;
        if (ParticleSystem* childSystem = static_cast<ParticleSystem*>(child->QueryComponentByClass(ClassID::ParticleSystem)))
            WalkSystems(*childSystem, false, visit);
    }
}

Matrix4x4f SystemMatrixNoScale(const ParticleSystem& system)
{
    Matrix4x4f m;
    m.SetIdentity();
    if (const Quarn::GameObject* gameObject = system.GetGameObjectPtr())
        if (const Transform* transform = gameObject->GetTransformPtr())
            m = transform->GetLocalToWorldMatrixNoScale();
    return m;
}

// Gives the half size of the axis-aligned box around a turned box. Taking absolute values keeps
// opposite corners from cancelling out: a turn of 45 degrees about z makes the half size (1, 1, 1)
// into about (1.41, 1.41, 1). Translation is not read, so the centre has to be transformed
// separately.
Vector3f RotateByAbs(const Matrix4x4f& m, const Vector3f& e)
{
    return Vector3f(std::fabs(m.Get(0, 0)) * e.x + std::fabs(m.Get(0, 1)) * e.y + std::fabs(m.Get(0, 2)) * e.z,
                    std::fabs(m.Get(1, 0)) * e.x + std::fabs(m.Get(1, 1)) * e.y + std::fabs(m.Get(1, 2)) * e.z,
                    std::fabs(m.Get(2, 0)) * e.x + std::fabs(m.Get(2, 1)) * e.y + std::fabs(m.Get(2, 2)) * e.z);
}

MeshVertexFormat* QuadVertexFormat()
{
    // Looked up per draw: the format manager is made again with the device.
    return GetMeshVertexFormatManager().GetMeshVertexFormatForChannels(kParticleQuadVertexChannels);
}

void DrawQuadChunk(GfxDevice& device, DynamicVBO& vbo, const ChannelAssigns& channels, const Matrix4x4f& savedView)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    // The quads were built with the view matrix already applied, so the device must not apply it a
    // second time. The caller's view is put back after the draw, because later chunks and other
    // renderers still depend on it.
    device.SetViewMatrix(identity);
    MeshVertexFormat* format = QuadVertexFormat();
    vbo.DrawChunk(channels, format != nullptr ? format->GetVertexDeclaration(channels.GetSourceMap(), nullptr) : nullptr);
    device.SetViewMatrix(savedView);
}
} // namespace

// ---- The component -----------------------------------------------------------

ParticleSystemRenderer::ParticleSystemRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererParticleSystem)
    , m_MeshNodes{ListNode<Object>(this), ListNode<Object>(this), ListNode<Object>(this), ListNode<Object>(this)}
    , m_Triangles{dynamic_array<uint16_t>(kMemParticles), dynamic_array<uint16_t>(kMemParticles), dynamic_array<uint16_t>(kMemParticles),
                  dynamic_array<uint16_t>(kMemParticles)}
{
    UpdateSceneRegistration(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    // The nodes are members of this object but are linked into lists that belong to the meshes.
    // They must be unlinked before the memory goes, or a mesh would walk into a destroyed node.
    for (ListNode<Object>& node : m_MeshNodes)
        node.RemoveFromList();
}

void ParticleSystemRenderer::InitializeClass()
{
    RegisterMessageCallback(ClassID::ParticleSystemRenderer, kDidDeleteMesh, &RendererMeshDeletedHandler, ClassID::Mesh);
}

void ParticleSystemRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_RenderMode = kRenderBillboard;
    m_SortMode = kSortNone;
    m_MaxParticleSize = 0.5f;
    m_CameraVelocityScale = 0.0f;
    m_VelocityScale = 0.0f;
    m_LengthScale = 2.0f;
    m_SortingFudge = 0.0f;
    m_NormalDirection = 1.0f;
    for (PPtr<Mesh>& mesh : m_Mesh)
        mesh = PPtr<Mesh>();
    m_LocalBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // The comparison is written so that NaN fails it too: NaN and negative sizes both become 0.
    m_MaxParticleSize = m_MaxParticleSize > 0.0f ? m_MaxParticleSize : 0.0f;
    // NaN stays NaN through clamp: make it 0 first.
    m_NormalDirection = m_NormalDirection == m_NormalDirection ? std::clamp(m_NormalDirection, 0.0f, 1.0f) : 0.0f;
}

void ParticleSystemRenderer::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    UpdateCachedMeshes();
}

void ParticleSystemRenderer::ReleaseBeforeDelete()
{
    for (ListNode<Object>& node : m_MeshNodes)
        node.RemoveFromList();
    Super::ReleaseBeforeDelete();
}

// Rebuilds the mesh slots from the stored references, packed towards the front: with references A,
// none, B the result is A in slot 0 and B in slot 1. RenderParticles reads the slots up to the
// first empty one, so no gap may be left between them. A mesh that does not have exactly one
// submesh is passed over.
void ParticleSystemRenderer::UpdateCachedMeshes()
{
    int k = 0;
    // All slots are emptied and unlinked before any is filled, because a mesh may land in another
    // slot than last time and its node must not still hang in the list of the old mesh.
    for (int j = 0; j < kMaxMeshes; ++j)
    {
        m_CachedMeshes[j] = nullptr;
        m_MeshNodes[j].RemoveFromList();
    }
    for (int j = 0; j < kMaxMeshes; ++j)
    {
        // A stored reference may name an object of another class: no mesh then.
        Mesh* mesh = m_Mesh[j].DereferenceChecked();
        if (mesh == nullptr)
            continue;
        if (mesh->GetSubMeshCount() != 1)
        {
            m_Triangles[j].clear();
            continue;
        }
        const SubMesh& subMesh = mesh->GetSubMeshRecord(0);
        dynamic_array<uint16_t>& triangles = m_Triangles[k];
        triangles.clear();
        const uint16_t* indices = mesh->GetSubMeshIndices16(0);
        const int indexCount = indices != nullptr ? int(subMesh.indexCount) : 0;
        // A plain list is cut to whole triangles, so 8 indices give 6. A strip of n indices holds
        // at most n - 2 triangles: 5 indices reserve room for 9, and the list is then shortened to
        // the length the conversion returns. Any other topology leaves the list empty, though the
        // mesh still takes its slot.
        if (subMesh.topology == kPrimitiveTriangles)
            triangles.assign(indices, indices + (indexCount / 3) * 3);
        else if (subMesh.topology == kPrimitiveTriangleStrip && indexCount >= 3)
        {
            triangles.resize_uninitialized(size_t(indexCount - 2) * 3);
            triangles.resize_uninitialized(size_t(StripToTriangleList(indices, indexCount, triangles.data())));
        }
        // Triangles naming a vertex the mesh does not have are left out: the
        // indices are drawn from a chunk plus a base.
        const uint32_t vertexCount = mesh->GetVertexCount();
        // The list is compacted in place. kept never runs ahead of t, so no triangle is
        // overwritten before it has been read. For a mesh of 4 vertices the triangle 2, 3, 4 is
        // dropped, as the highest valid index is 3.
        size_t kept = 0;
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        {
            if (triangles[t] >= vertexCount || triangles[t + 1] >= vertexCount || triangles[t + 2] >= vertexCount)
                continue;
            triangles[kept++] = triangles[t];
            triangles[kept++] = triangles[t + 1];
            triangles[kept++] = triangles[t + 2];
        }
        triangles.resize_uninitialized(kept);
        m_CachedMeshes[k] = mesh;
        mesh->AddObjectUser(m_MeshNodes[k]);
        ++k;
    }
}

void ParticleSystemRenderer::OnMeshDeleted(Mesh* mesh)
{
    // The loop does not stop at the first match, because the same mesh may be referenced more than
    // once and then fills several slots, each with its own node.
    for (int j = 0; j < kMaxMeshes; ++j)
    {
        if (mesh != nullptr && m_CachedMeshes[j] == mesh)
        {
            m_CachedMeshes[j] = nullptr;
            m_MeshNodes[j].RemoveFromList();
        }
    }
}

void ParticleSystemRenderer::RendererBecameVisible()
{
    Super::RendererBecameVisible();
    if (ParticleSystem* system = FindSystem(*this))
        system->Uncull();
}

void ParticleSystemRenderer::RendererBecameInvisible()
{
    Super::RendererBecameInvisible();
    if (ParticleSystem* system = FindSystem(*this))
        system->BecomeInvisible();
}

void ParticleSystemRenderer::UpdateRenderer()
{
    // Without a system there is nothing to register or refresh, so the pending update is withdrawn
    // instead.
    if (FindSystem(*this) != nullptr)
    {
        UpdateSceneRegistration(true);
        MarkSceneDataDirty();
    }
    else
        SetPendingUpdate(false);
    Super::UpdateRenderer();
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    Transform* transform = GetTransformForRendering();
    if (m_TransformDirty)
        UpdateWorldMatrix(transform);
    if (!m_BoundsDirty)
        return;
    m_LocalAABB = m_LocalBounds;
    Matrix4x4f m;
    m.SetIdentity();
    // The matrix without scale has to match the one in TakeParticleBounds, which measures the box
    // in the renderer's unscaled frame. Using the scaled matrix here would apply the scale of the
    // transform to a box that was measured without it.
    if (transform != nullptr)
        m = transform->GetLocalToWorldMatrixNoScale();
    m_WorldAABB = AABB(m.MultiplyPoint3(m_LocalBounds.m_Center), RotateByAbs(m, m_LocalBounds.m_Extent));
}

void ParticleSystemRenderer::SetLocalBounds(const AABB& bounds)
{
    m_LocalBounds = bounds;
    SetPendingUpdate(true);
}

void ParticleSystemRenderer::TakeParticleBounds(ParticleSystem& system)
{
    Matrix4x4f worldToRenderer;
    worldToRenderer.SetIdentity();
    if (Quarn::GameObject* gameObject = GetGameObjectPtr())
        if (Transform* transform = gameObject->GetTransformPtr())
            worldToRenderer = transform->GetWorldToLocalMatrixNoScale();
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
    auto merge = [&](ParticleSystem& s, bool top) {
        const ParticleSystemRunState& rs = s.GetRunState();
        // The box is handled as centre and half size, since these transform separately: the centre
        // as a point, the half size through RotateByAbs. A box from 1 to 3 on an axis has centre 2
        // and half size 1.
        Vector3f c = (rs.boundsMin + rs.boundsMax) * 0.5f;
        Vector3f e = (rs.boundsMax - rs.boundsMin) * 0.5f;
        // A world-space system's box comes into the renderer's frame; a
        // local-space one is already relative to its own transform.
        if (!s.GetState().moveWithTransform)
        {
            c = worldToRenderer.MultiplyPoint3(c);
            e = RotateByAbs(worldToRenderer, e);
        }
        const Vector3f a = c - e, b = c + e;
        // WalkSystems visits the top system first, so its box is taken as it is and the boxes of
        // the descendants are merged into it afterwards.
        if (top)
        {
            lo = a;
            hi = b;
            return;
        }
        lo = Vector3f(std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z));
        hi = Vector3f(std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z));
    };
    WalkSystems(system, true, merge);
    SetLocalBounds(AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f));
}

// With top false, a system that has its own renderer counts as 0, and so does its whole subtree.
// The callers here pass true to get the number of particles this renderer has to draw.
size_t ParticleSystemRenderer::CountParticlesRecursive(ParticleSystem& system, bool top)
{
    size_t count = 0;
    auto add = [&](ParticleSystem& s, bool) { count += size_t(s.GetParticleCount()); };
    WalkSystems(system, top, add);
    return count;
}

// ---- Drawing -----------------------------------------------------------------

void ParticleSystemRenderer::Render(int, const ChannelAssigns& channels)
{
    // The jobs change the particle buffers, so they must be finished before anything is counted;
    // the count sizes the arrays that are filled further down.
    ParticleSystem::SyncJobs();
    ParticleSystem* system = FindSystem(*this);
    if (system == nullptr)
        return;
    const size_t count = CountParticlesRecursive(*system, true);
    if (count > 0)
        RenderParticles(*system, channels, nullptr, count);
}

void ParticleSystemRenderer::RenderParticles(ParticleSystem& system, const ChannelAssigns& channels, ParticleQuadVertex* target,
                                             size_t count)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f V = device.GetViewMatrix();
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;

    // A count above the system's own means that descendants contribute. Their particles are then
    // copied into one buffer and brought to world space, so L stays the identity. A single system
    // is drawn from its own buffer, and L carries its local-to-world matrix if it simulates in
    // local space.
    const bool gathered = count > size_t(system.GetParticleCount());
    ParticleBuffer gatheredBuffer;
    ParticleBuffer& own = system.GetParticles();
    Matrix4x4f L;
    L.SetIdentity();
    if (!gathered && system.GetState().moveWithTransform)
        L = SystemMatrixNoScale(system);

    dynamic_array<ColorRGBA32> colors(kMemParticles);
    dynamic_array<float> sizes(kMemParticles);
    colors.resize_uninitialized(count);
    sizes.resize_uninitialized(count);
    ParticleRenderData data;
    data.colors = colors.data();
    data.sizes = sizes.data();
    data.capacity = count;

    const bool meshMode = m_RenderMode == kRenderMesh;
    if (meshMode)
    {
        auto addAxes = [](ParticleSystem& s, bool) {
            s.GetParticles().AddRotationAxes();
            s.GetStagingParticles().AddRotationAxes();
        };
        // The axes are added to each walked system before the gathering below, because CopyRange
        // is asked to copy them in mesh mode.
        WalkSystems(system, true, addAxes);
    }
    ParticleBuffer* buffer = &own;
    if (gathered)
    {
        buffer = &gatheredBuffer;
        if (meshMode)
            gatheredBuffer.AddRotationAxes();
        gatheredBuffer.array_resize(count);
        size_t offset = 0;
        auto gather = [&](ParticleSystem& s, bool) {
            const ParticleBuffer& source = s.GetParticles();
            const size_t n = source.array_size();
            // offset never exceeds count, so the subtraction cannot wrap. A system with more
            // particles than there is room left is skipped as a whole, which keeps the copy and
            // the render data inside arrays of count entries.
            if (n == 0 || n > count - offset)
                return;
            ParticleBuffer::CopyRange(gatheredBuffer, source, offset, meshMode, false);
            if (s.GetState().moveWithTransform)
            {
                const Matrix4x4f m = SystemMatrixNoScale(s);
                for (size_t i = offset; i < offset + n; ++i)
                {
                    // Positions move as points, while velocities and axes only turn, as a
                    // translation has no meaning for a direction. After this step, particles of
                    // local-space and world-space systems can be sorted and drawn together.
                    gatheredBuffer.position[i] = m.MultiplyPoint3(gatheredBuffer.position[i]);
                    gatheredBuffer.velocity[i] = m.MultiplyVector3(gatheredBuffer.velocity[i]);
                    gatheredBuffer.animatedVelocity[i] = m.MultiplyVector3(gatheredBuffer.animatedVelocity[i]);
                    if (meshMode)
                        gatheredBuffer.rotationAxis[i] = m.MultiplyVector3(gatheredBuffer.rotationAxis[i]);
                }
            }
            // Colours and sizes come from the modules of the system that owns the particles, so
            // they are computed per system over its own range, before the sort mixes the ranges.
            s.PrepareRenderData(gatheredBuffer, data, offset, offset + n);
            offset += n;
        };
        WalkSystems(system, true, gather);
        // The render data exists by now, so it is handed to the sort and has to be swapped along
        // with the particles; otherwise a particle would be drawn in the colour and size of
        // another.
        if (m_SortMode != kSortNone)
            SortParticles(V, gatheredBuffer, m_SortMode, &data, true);
    }
    else
    {
        if (m_SortMode != kSortNone)
        {
            // Here the order is the reverse of the gathered case: the system's own buffer is
            // sorted first and the render data is computed afterwards, already in sorted order.
            // The sort needs the view combined with L because these positions may still be in
            // local space.
            Matrix4x4f VL;
            MultiplyMatrices4x4(&V, &L, &VL);
            SortParticles(VL, own, m_SortMode, nullptr, false);
        }
        system.PrepareRenderData(own, data, 0, count);
    }

    ParticleRenderParams params;
    params.viewMatrix = V;
    params.renderer = this;
    if (camera != nullptr)
    {
        params.cameraVelocity = V.MultiplyVector3(camera->GetVelocity());
        const float width = camera->GetViewportWorldWidth();
        // An orthographic view has one size limit at every depth: a width of 20 and a maximum of
        // 0.5 give 10. In perspective the base is 0 and the limit becomes a slope over depth: a
        // width of 200, a maximum of 0.5 and a far distance of 100 give a slope of -1.
        if (camera->GetOrthographic())
        {
            params.sizeBase = width * m_MaxParticleSize;
            params.sizeSlope = 0.0f;
        }
        else
        {
            params.sizeBase = 0.0f;
            params.sizeSlope = -(width * m_MaxParticleSize) / camera->GetFar();
        }
    }
    for (int j = 0; j < kMaxMeshes && m_CachedMeshes[j] != nullptr; ++j)
    {
        params.meshIndices[j] = m_Triangles[j].data();
        params.meshIndexCounts[j] = int32_t(m_Triangles[j].size());
    }
    system.GetUVModuleFrameSettings(params.tilesX, params.tilesY);
    // At least one tile each way is enforced because the tile sizes divide by these numbers. A
    // sheet of 4 by 2 has 8 frames, each 0.25 wide and 0.5 high.
    params.tilesX = std::max(params.tilesX, 1);
    params.tilesY = std::max(params.tilesY, 1);
    params.frameCount = float(params.tilesX) * float(params.tilesY);
    params.tileWidth = 1.0f / float(params.tilesX);
    params.tileHeight = 1.0f / float(params.tilesY);
    params.hasSheetPositions = data.frames != nullptr;

    // The axes of the oriented quads.
    Vector3f right(-1, 0, 0), up(0, 0, 1);
    if (m_RenderMode == kRenderVerticalBillboard)
    {
        up = Vector3f(0, 1, 0);
        const Vector3f z = V.MultiplyVector3(Vector3f(0, 0, 1));
        const Vector3f r = Cross(Vector3f(0, 1, 0), z);
        const float length = Magnitude(r);
        // When the cross product has almost no length there is no direction to normalise. The
        // right axis is then zero, which leaves the quads without width instead of filling them
        // with NaN.
        right = length > 1e-5f ? r / length : Vector3f(0, 0, 0);
    }
    params.quadRight = V.MultiplyVector3(right);
    params.quadUp = V.MultiplyVector3(up);

    Matrix4x4f inverseView;
    if (!V.InvertAffine(inverseView))
        inverseView.SetIdentity();
    // The normal direction blends between bent and flat normals over a quarter turn. At 0 the base
    // vanishes and only the bend is left; at 1 the bend is practically 0 and the base has full
    // length. At 0.5 the angle is 45 degrees and sine and cosine are both about 0.71, with the
    // bend of a billboard lowered further to 0.5.
    const float theta = m_NormalDirection * 90.0f * kDegToRad;
    const float k = m_RenderMode == kRenderBillboard ? 0.70710677f : 1.0f;
    params.normalBend = k * std::cos(theta);
    if (m_RenderMode == kRenderHorizontalBillboard || m_RenderMode == kRenderVerticalBillboard)
    {
        const Vector3f n = Cross(params.quadRight, params.quadUp);
        const float length = Magnitude(n);
        params.normalBase = (length > 1e-5f ? n / length : Vector3f(0, 0, 0)) * std::sin(theta);
    }
    else
        params.normalBase = inverseView.MultiplyVector3(Vector3f(0, 0, 1)) * std::sin(theta);

    Matrix4x4f C;
    MultiplyMatrices4x4(&V, &L, &C);

    if (m_RenderMode == kRenderMesh)
    {
        // Mesh particles are never batched into quad chunks; a chunk handed
        // here anyway gets quads without area rather than stale bytes.
        if (target != nullptr)
            std::memset(static_cast<void*>(target), 0, count * 4 * sizeof(ParticleQuadVertex));
        else
            RenderMeshParticles(*this, *buffer, data, L, V, channels, count);
        return;
    }

    // With a target, the caller owns the chunk: it has room for four vertices per particle, and
    // the caller also releases and draws it. Nothing may be drawn here, since other renderers may
    // still append to the same chunk.
    if (target != nullptr)
    {
        GenerateQuads(params, *this, C, inverseView, *buffer, data, target, 0, count, m_RenderMode);
        return;
    }
    DynamicVBO& vbo = device.GetDynamicVBO();
    for (size_t first = 0; first < count; first += kMaxParticlesPerChunk)
    {
        const size_t n = std::min<size_t>(kMaxParticlesPerChunk, count - first);
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        // A chunk is filled, released and drawn before the next one is requested. If none can be
        // had, drawing ends here, and the chunks drawn before it stay on screen.
        if (!vbo.GetChunk(sizeof(ParticleQuadVertex), uint32_t(n * 4), 0, kPrimitiveQuads, &vertices, &indices))
            return;
        GenerateQuads(params, *this, C, inverseView, *buffer, data, static_cast<ParticleQuadVertex*>(vertices), first, n, m_RenderMode);
        vbo.ReleaseChunk(uint32_t(n * 4), 0);
        DrawQuadChunk(device, vbo, channels, V);
    }
}

void ParticleSystemRenderer::RenderMultiple(const RenderNodeRun& run, const ChannelAssigns& channels)
{
    RenderBatch(run.instances, run.count, channels);
}

namespace
{
void DrawBatch(const BatchInstance* entries, int count, size_t total, const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    ParticleSystemRenderer* firstRenderer = static_cast<ParticleSystemRenderer*>(entries[0].renderer);
    // The properties of the first entry are applied once and hold for the whole batch; those of
    // later entries are not looked at.
    if (MaterialPropertyBlock* properties = firstRenderer->GetCustomProperties())
        device.ApplyShaderProperties(*properties);
    const Matrix4x4f savedView = device.GetViewMatrix();
    DynamicVBO& vbo = device.GetDynamicVBO();
    ParticleQuadVertex* chunk = nullptr;
    // One chunk is shared when the total fits. Otherwise chunk stays null and each renderer splits
    // its particles into chunks of its own; RenderBatch lets that happen just for an entry that is
    // too large by itself.
    if (total <= kMaxParticlesPerChunk)
    {
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        if (!vbo.GetChunk(sizeof(ParticleQuadVertex), uint32_t(total * 4), 0, kPrimitiveQuads, &vertices, &indices))
            return;
        chunk = static_cast<ParticleQuadVertex*>(vertices);
    }
    size_t written = 0;
    for (int e = 0; e < count; ++e)
    {
        ParticleSystemRenderer* renderer = static_cast<ParticleSystemRenderer*>(entries[e].renderer);
        ParticleSystem* system = FindSystem(*renderer);
        if (system == nullptr)
            continue;
        size_t n = ParticleSystemRenderer::CountParticlesRecursive(*system, true);
        // The chunk was sized for total particles, so the fresh count is limited to what is left
        // of it, and no renderer can write past the end.
        if (chunk != nullptr)
            n = std::min(n, total - written);
        if (n == 0)
            continue;
        renderer->RenderParticles(*system, channels, chunk != nullptr ? chunk + written * 4 : nullptr, n);
        written += n;
    }
    if (chunk == nullptr)
        return;
    // The release names the vertices really written, which may be fewer than were requested if an
    // entry was skipped.
    vbo.ReleaseChunk(uint32_t(written * 4), 0);
    DrawQuadChunk(device, vbo, channels, savedView);
    if (count >= 2)
        device.AddStaticBatchStats(int(written * 2), int(written * 4), count);
}
} // namespace

// Groups neighbouring entries, in their given order, for as long as their particles fit one chunk.
// If the limit were 100, entries of 60, 30, 50 and 120 would be drawn as 60 with 30, then 50, then
// 120 alone. Entries without a system may lie inside a group; DrawBatch skips them.
void ParticleSystemRenderer::RenderBatch(const BatchInstance* entries, int count, const ChannelAssigns& channels)
{
    ParticleSystem::SyncJobs();
    int groupStart = 0;
    size_t total = 0;
    for (int e = 0; e < count;)
    {
        ParticleSystem* system = FindSystem(*static_cast<ParticleSystemRenderer*>(entries[e].renderer));
        if (system == nullptr)
        {
            ++e;
            continue;
        }
        const size_t n = CountParticlesRecursive(*system, true);
        if (total + n <= kMaxParticlesPerChunk)
        {
            total += n;
            ++e;
            continue;
        }
        if (total != 0)
        {
            // The group is drawn without the current entry, and e is not advanced, so the same
            // entry is tried again with an empty total. It then either opens a new group or turns
            // out to be too large and is drawn alone, so the loop cannot get stuck on it.
            DrawBatch(entries + groupStart, e - groupStart, total, channels);
            groupStart = e;
            total = 0;
            continue;
        }
        // This entry alone is more than one chunk holds: it draws by itself.
        DrawBatch(entries + e, 1, n, channels);
        groupStart = e + 1;
        total = 0;
        ++e;
    }
    // The last group has no following entry to trigger its drawing, so it is drawn here, unless it
    // holds no particles at all.
    if (groupStart < count && total != 0)
        DrawBatch(entries + groupStart, count - groupStart, total, channels);
}
