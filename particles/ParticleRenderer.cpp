/*
 * Turns the particles of a legacy emitter into view-space quads, draws them in one batch, and
 * keeps the renderer's bounds and scene registration in step with that emitter. UpdateRenderer
 * registers the renderer while particles exist, UpdateTransformInfo derives the world and local
 * boxes from the emitter's frame info, and Render places four corners per particle and draws them
 * under an identity view matrix. These three look the emitter up anew on every call; it owns the
 * particle array, which the sorted mode reorders in place. BuildUVFrames derives the frame table
 * from the UV settings, so it must run again after they change.
 */
#include "particles/ParticleRenderer.h"
#include "core/log/LogOutput.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/DynamicVBO.h"
#include "gfx/device/GfxDevice.h"
#include "particles/ParticleEmitter.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "render/mesh/MeshVertexFormat.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include "scene/GameObject.h"
#include "scene/Transform.h"
#include "serialize/SafeReadVisitor.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

QUARN_IMPLEMENT_OBJECT_TRANSFERS(ParticleRenderer)

namespace
{
const float kHalfDiagonal = 0.70710677f;

ParticleEmitter* FindEmitter(const Renderer& renderer)
{
    // The result is not cached and is null without a game object or an emitter on it, so callers
    // test it on every use.
    Quarn::GameObject* gameObject = renderer.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<ParticleEmitter*>(gameObject->QueryComponentByClass(ClassID::ParticleEmitter))
                                 : nullptr;
}

// The streak factor of a particle moving at r: zero when it barely moves.
float StretchFactor(float velocityScale, float lengthScale, float size, const Vector3f& r)
{
    const float speed2 = SqrMagnitude(r);
    // Multiplied by r, the second term gives a length of size * lengthScale at any speed, while
    // velocityScale adds length in proportion to speed. With size 0.5, lengthScale 2,
    // velocityScale 0 and speed 4 the factor is 0.25 and the streak is 1 long. The threshold also
    // keeps the division away from zero.
    return speed2 > 1e-5f ? velocityScale + size * lengthScale / std::sqrt(speed2) : 0.0f;
}

// Back to front by view depth; equal keys keep their order.
void GnomeSortByDepth(LegacyParticleArray& particles, const Matrix4x4f& view)
{
    const size_t count = particles.size();
    if (count < 2)
        return;
    // Keys are computed once and swapped along with the particles, so the two arrays must stay in
    // step.
    std::vector<float> keys(count);
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f& p = particles[i].position;
        // The third row of the matrix gives view z. Its translation is left out because it is the
        // same for every particle and can't change the order. Points ahead of the camera have
        // negative z, so ascending keys run from far to near.
        keys[i] = view.m_Data[2] * p.x + view.m_Data[6] * p.y + view.m_Data[10] * p.z;
    }
    size_t i = 0;
    while (i + 1 < count)
    {
        if (keys[i] > keys[i + 1])
        {
            std::swap(keys[i], keys[i + 1]);
            std::swap(particles[i], particles[i + 1]);
            // After a swap the moved element is compared with the one before it; at the front
            // there is none, and the pair just swapped is in order, so the walk goes on at 1. Keys
            // -1, -3, -2 become -3, -1, -2 and then -3, -2, -1.
            i = i == 0 ? 1 : i - 1;
        }
        else
            ++i;
    }
}
} // namespace

ParticleRenderer::ParticleRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererLegacyParticle), m_Frames(label)
{
    // A new renderer has no particles to show, so it starts unregistered until UpdateRenderer
    // finds some.
    UpdateSceneRegistration(false);
}

void ParticleRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_CameraVelocityScale = 0.0f;
    m_StretchParticles = kBillboard;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    m_MaxParticleSize = 0.25f;
    m_UVAnimation = UVAnimation();
}

void ParticleRenderer::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    BuildUVFrames();
}

void ParticleRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a comparison so that a NaN becomes 0 as well; std::max with the value as its
    // first argument would let the NaN through.
    m_MaxParticleSize = m_MaxParticleSize > 0.0f ? m_MaxParticleSize : 0.0f;
    m_UVAnimation.xTile = std::max(m_UVAnimation.xTile, 1);
    m_UVAnimation.yTile = std::max(m_UVAnimation.yTile, 1);
    m_UVAnimation.cycles = m_UVAnimation.cycles > 0.0f ? m_UVAnimation.cycles : 0.0f;
}

void ParticleRenderer::BuildUVFrames()
{
    if (m_UVAnimation.xTile <= 0)
        m_UVAnimation.xTile = 1;
    if (m_UVAnimation.yTile <= 0)
        m_UVAnimation.yTile = 1;
    // The product is taken in 64 bits, since two tile counts of 65536 already give 2^32.
    const int64_t x = m_UVAnimation.xTile, y = m_UVAnimation.yTile;
    const int64_t n = x * y;
    m_Frames.clear();
    // One tile is the whole texture; a sheet of more frames than the table
    // holds (65536, a megabyte of rectangles: stored tile counts are outside
    // data) is drawn as the whole texture as well.
    const int64_t kMaxFrames = int64_t(1) << 16;
    if (n == 1 || n > kMaxFrames)
        return;
    m_Frames.resize_uninitialized(size_t(n));
    // Frames run left to right from the top row down, while v grows upwards. On a 4 by 2 sheet
    // frame 5 is column 1 of row 1: x = 0.25, y = 0.5 - 0.5 = 0, width 0.25, height 0.5.
    const float w = 1.0f / float(x), h = 1.0f / float(y);
    for (int64_t i = 0; i < n; ++i)
        m_Frames[size_t(i)] = Frame{w * float(i % x), (1.0f - h) - h * float(i / x), w, h};
}

void ParticleRenderer::AdjustBoundsForStretch(const ParticleEmitter& emitter, AABBMinMax& box) const
{
    const LegacyParticleArray& particles = const_cast<ParticleEmitter&>(emitter).GetParticles();
    for (const LegacyParticle& p : particles)
    {
        const float speed2 = SqrMagnitude(p.velocity);
        // The negated test skips slow particles and those with a NaN velocity, so neither can
        // spoil the box.
        if (!(speed2 > 1e-5f))
            continue;
        const float l = m_VelocityScale + m_LengthScale * p.size / std::sqrt(speed2);
        box.Encapsulate(p.position - p.velocity * l);
    }
}

void ParticleRenderer::UpdateRenderer()
{
    if (ParticleEmitter* emitter = FindEmitter(*this))
    {
        const bool hasParticles = emitter->GetParticleCount() > 0;
        // Registration follows the particle count, so an emitter that runs empty takes its
        // renderer out of the scene.
        UpdateSceneRegistration(hasParticles);
        if (hasParticles)
            MarkSceneDataDirty();
    }
    else
        SetPendingUpdate(false);
    Super::UpdateRenderer();
}

void ParticleRenderer::UpdateTransformInfo()
{
    Transform* transform = GetTransformForRendering();
    if (m_TransformDirty)
        UpdateWorldMatrix(transform);
    if (!m_BoundsDirty)
        return;
    const AABB zero(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    ParticleEmitter* emitter = FindEmitter(*this);
    if (emitter == nullptr)
    {
        m_WorldAABB = m_LocalAABB = zero;
        return;
    }
    EmitterFrameInfo& info = emitter->GetFrameInfo();
    // A copy, because the widening and padding below must not reach the emitter's own stored
    // bounds.
    AABBMinMax box = info.bounds;
    if (m_StretchParticles == kStretched)
        AdjustBoundsForStretch(*emitter, box);
    // Fails for an inverted box and for NaN limits, which both end as zero boxes. It has to come
    // before the padding, which could make a slightly inverted box look valid.
    if (!(box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z))
    {
        m_WorldAABB = m_LocalAABB = zero;
        return;
    }
    // A square quad of side s reaches s * 0.7071 from its centre to a corner, whatever its
    // rotation. For a size of 2 the pad is 1.414.
    const float pad = info.maxGrownParticleSize * kHalfDiagonal;
    box.min -= Vector3f(pad, pad, pad);
    box.max += Vector3f(pad, pad, pad);
    Matrix4x4f localToWorld, worldToLocal;
    localToWorld.SetIdentity();
    worldToLocal.SetIdentity();
    if (transform != nullptr)
    {
        // Render uses the same matrix without scale for local particles, so the bounds and the
        // drawn quads agree.
        localToWorld = transform->GetLocalToWorldMatrixNoScale();
        worldToLocal = transform->GetWorldToLocalMatrixNoScale();
    }
    // The emitter's box is in the space its particles live in; the other box is derived from it
    // through the matching matrix.
    if (info.worldSpace)
    {
        m_WorldAABB = box.ToAABB();
        TransformAABB(m_WorldAABB, worldToLocal, m_LocalAABB);
    }
    else
    {
        m_LocalAABB = box.ToAABB();
        TransformAABB(m_LocalAABB, localToWorld, m_WorldAABB);
    }
}

// Every early return comes before the view matrix is changed, so only the full path has to restore
// it.
void ParticleRenderer::Render(int, const ChannelAssigns& channels)
{
    ParticleEmitter* emitter = FindEmitter(*this);
    if (emitter == nullptr || emitter->GetParticleCount() == 0)
        return;
    if (m_StretchParticles < kBillboard || m_StretchParticles > kVertical)
    {
        // Logged once per renderer object, as a bad mode would otherwise be reported again at each
        // draw.
        if (!m_ReportedBadMode)
        {
            ReportError(LogModeError, __LINE__, "ParticleRenderer: render mode %d is not a valid mode; nothing is drawn",
                        int(m_StretchParticles));
            m_ReportedBadMode = true;
        }
        return;
    }
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();

    // The plane of the horizontal and vertical quads.
    Vector3f U(1, 0, 0), V(0, 0, 1);
    if (m_StretchParticles == kVertical)
    {
        Vector3f forward(0, 0, 1);
        if (Quarn::GameObject* cameraObject = camera->GetGameObjectPtr())
            if (Transform* cameraTransform = cameraObject->GetTransformPtr())
                forward = cameraTransform->TransformDirection(Vector3f(0, 0, 1));
        // The camera's forward direction turned a quarter about the y axis and flattened: forward
        // (0, 0, 1) gives U = (1, 0, 0). For a camera looking straight up or down the length is
        // near zero, and U becomes zero instead of a division by it.
        const Vector3f flat(forward.z, 0.0f, -forward.x);
        const float length = Magnitude(flat);
        U = length > 1e-5f ? flat / length : Vector3f(0, 0, 0);
        V = Vector3f(0, 1, 0);
    }

    const EmitterFrameInfo& info = emitter->GetFrameInfo();
    // W takes particle space to view space. For local particles the transform is multiplied in,
    // and the camera velocity c is moved into the same local space so that it can be subtracted
    // from particle velocities.
    Matrix4x4f W = savedView;
    Vector3f c = camera->GetVelocity();
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetTransformPtr() : nullptr;
    if (!info.worldSpace && transform != nullptr)
    {
        const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrixNoScale();
        MultiplyMatrices4x4(&savedView, &localToWorld, &W);
        c = transform->GetWorldToLocalMatrixNoScale().MultiplyVector3(c);
    }

    // Size limit over view depth: a share of the viewport width there.
    const float viewportWidth = camera->GetViewportWorldWidth();
    const bool orthographic = camera->GetOrthographic();
    const float limitBase = viewportWidth * m_MaxParticleSize;
    // In perspective the limit grows linearly with distance. With a viewport width of 200, a
    // maximum of 0.25 and a far plane of 1000 the slope is -0.05, so at z = -10 the limit is 0.5
    // and a particle of size 2 gets a half size of 0.25.
    const float limitSlope = orthographic ? 0.0f : -(viewportWidth * m_MaxParticleSize / camera->GetFar());
    auto halfSize = [&](float z, float size) {
        const float limit = orthographic ? limitBase : limitSlope * z;
        return 0.5f * std::min(limit, size);
    };

    LegacyParticleArray& particles = emitter->GetParticles();
    if (m_StretchParticles == kSortedBillboard)
        GnomeSortByDepth(particles, W);

    const int frameCount = GetFrameCount();
    // Whole frames played over a life, held where a frame number can count.
    const double played = std::floor(std::min(double(frameCount) * double(m_UVAnimation.cycles), 4294967295.0));
    const float sheetFrames = played > 0.0 ? float(played) : 0.0f;

    const size_t count = particles.size();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* chunk = nullptr;
    uint16_t* indices = nullptr;
    // Four vertices per particle and no indices. A refused chunk ends the draw with nothing to
    // undo.
    if (!vbo.GetChunk(sizeof(LegacyParticleVertex), uint32_t(count * 4), 0, kPrimitiveQuads, &chunk, &indices))
        return;
    LegacyParticleVertex* out = static_cast<LegacyParticleVertex*>(chunk);

    // Sorting is done by now and the vertical plane is already in U and V, so those modes share
    // the corner code of the billboard and horizontal paths.
    int path = m_StretchParticles == kSortedBillboard ? kBillboard : m_StretchParticles == kVertical ? kHorizontal : m_StretchParticles;
    bool rotated = false;
    const Vector3f normal(0, 0, 1);
    for (size_t i = 0; i < count; ++i)
    {
        const LegacyParticle& p = particles[i];
        // Once set, the flag holds for the rest of the loop. For billboards this changes nothing
        // for a later particle with rotation 0: s = 0 and k = h give the plain corners.
        if (p.rotation != 0.0f && (path == kBillboard || path == kHorizontal))
            rotated = true;
        const Vector3f P = W.MultiplyPoint3(p.position);
        Vector3f corner[4];
        if (path == kBillboard && !rotated)
        {
            const float h = halfSize(P.z, p.size);
            corner[0] = Vector3f(P.x - h, P.y + h, P.z);
            corner[1] = Vector3f(P.x + h, P.y + h, P.z);
            corner[2] = Vector3f(P.x + h, P.y - h, P.z);
            corner[3] = Vector3f(P.x - h, P.y - h, P.z);
        }
        else if (path == kBillboard)
        {
            const float h = halfSize(P.z, p.size);
            // A positive angle turns the quad clockwise on screen: at a quarter turn s = h and k =
            // 0, which puts corner 0 at the top right.
            const float s = std::sin(p.rotation) * h, k = std::cos(p.rotation) * h;
            corner[0] = Vector3f(P.x - k + s, P.y + s + k, P.z);
            corner[1] = Vector3f(P.x + k + s, P.y - s + k, P.z);
            corner[2] = Vector3f(P.x + k - s, P.y - s - k, P.z);
            corner[3] = Vector3f(P.x - k - s, P.y + s - k, P.z);
        }
        else if (path == kHorizontal && !rotated)
        {
            // The size limit is taken half a diagonal farther from the camera than the centre,
            // because the quad extends in depth.
            const float h = halfSize(P.z - kHalfDiagonal * p.size, p.size);
            corner[0] = W.MultiplyPoint3(p.position - U * h + V * h);
            corner[1] = W.MultiplyPoint3(p.position + U * h + V * h);
            corner[2] = W.MultiplyPoint3(p.position + U * h - V * h);
            corner[3] = W.MultiplyPoint3(p.position - U * h - V * h);
        }
        else if (path == kHorizontal)
        {
            const float h = halfSize(P.z, p.size);
            const float s = std::sin(p.rotation), k = std::cos(p.rotation);
            // The vectors a and b are perpendicular, and the corners lie at their ends, so h is
            // here the distance from centre to corner.
            const Vector3f a = (U * k + V * s) * h, b = (V * k - U * s) * h;
            corner[0] = W.MultiplyPoint3(p.position + a);
            corner[1] = W.MultiplyPoint3(p.position + b);
            corner[2] = W.MultiplyPoint3(p.position - a);
            corner[3] = W.MultiplyPoint3(p.position - b);
        }
        else
        {
            // A camera scale of 0 stretches along the particle's own velocity, and 1 along its
            // velocity relative to the camera.
            const Vector3f r = p.velocity - c * m_CameraVelocityScale;
            const float a = StretchFactor(m_VelocityScale, m_LengthScale, p.size, r);
            const Vector3f H = P;
            float ox, oy;
            Vector3f T;
            if (path == kStretchForward)
            {
                T = W.MultiplyPoint3(p.position + r * a);
                float dx = T.x - H.x, dy = T.y - H.y, length;
                // A streak seen end on has no usable screen direction, so the x axis stands in and
                // the division stays defined.
                if (dx * dx + dy * dy < 1e-5f)
                {
                    dx = 1.0f;
                    dy = 0.0f;
                    length = 1.0f;
                }
                else
                    length = std::sqrt(dx * dx + dy * dy);
                const float h = halfSize(T.z, p.size);
                ox = -dy * h / length;
                oy = dx * h / length;
            }
            else
            {
                T = W.MultiplyPoint3(p.position - r * a);
                // These are the x and y parts of the cross product of T and H, perpendicular to
                // the plane through the eye and the streak, so the width faces the camera. Both
                // are zero when H and T lie on one ray from the eye; the quad then has no width.
                const float nx = H.z * T.y - H.y * T.z, ny = H.x * T.z - H.z * T.x;
                const float length = std::sqrt(nx * nx + ny * ny);
                const float h = halfSize(T.z, p.size);
                ox = length > 0.0f ? nx * h / length : 0.0f;
                oy = length > 0.0f ? ny * h / length : 0.0f;
            }
            // The texture's u runs from H to T, since corners 0 and 3 get u = 0 and corners 1 and
            // 2 get u = 1.
            corner[0] = Vector3f(H.x + ox, H.y + oy, H.z);
            corner[1] = Vector3f(T.x + ox, T.y + oy, T.z);
            corner[2] = Vector3f(T.x - ox, T.y - oy, T.z);
            corner[3] = Vector3f(H.x - ox, H.y - oy, H.z);
        }

        Vector2f uv[4] = {Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0), Vector2f(0, 0)};
        if (frameCount >= 1)
        {
            // The share of life left, so frames advance as it falls. With 8 frames and 2 cycles
            // sheetFrames is 16: at t = 0.25 played is 12, which is frame 4 of the second run.
            float t = p.startEnergy != 0.0f ? p.energy / p.startEnergy : 0.0f;
            t = std::clamp(t, 0.0f, 1.0f);
            const float played = sheetFrames * (1.0f - t);
            // As a float, 4294967295 rounds up to 2^32, which does not fit uint32_t, and such a
            // conversion is undefined. The range test sends that case and a NaN to frame 0.
            const uint32_t frame = played > 0.0f && played < 4294967296.0f ? uint32_t(played) : 0u;
            const Frame& f = m_Frames[frame % uint32_t(frameCount)];
            uv[0] = Vector2f(f.x, f.y + f.height);
            uv[1] = Vector2f(f.x + f.width, f.y + f.height);
            uv[2] = Vector2f(f.x + f.width, f.y);
            uv[3] = Vector2f(f.x, f.y);
        }
        for (int k = 0; k < 4; ++k)
            out[i * 4 + size_t(k)] = LegacyParticleVertex{corner[k], normal, p.color, uv[k]};
    }
    vbo.ReleaseChunk(uint32_t(count * 4), 0);

    Matrix4x4f identity;
    identity.SetIdentity();
    // The corners are already in view space, so the view transform must not be applied a second
    // time.
    device.SetViewMatrix(identity);
    if (m_CustomProperties != nullptr)
        device.ApplyShaderProperties(*m_CustomProperties);
    // Looked up per draw: the format manager is made again with the device.
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormatForChannels(kLegacyParticleVertexChannels);
    vbo.DrawChunk(channels, format != nullptr ? format->GetVertexDeclaration(channels.GetSourceMap(), nullptr) : nullptr);
    // Later draws on this device rely on the camera's view matrix being back in place.
    device.SetViewMatrix(savedView);
}
