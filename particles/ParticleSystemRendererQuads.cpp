// The quad path of the particle system renderer: the four corners of each
// particle as billboards, stretched or aligned quads, with their sheet
// frames, and the sorting of the particles before they are drawn.
#include "particles/ParticleSystemRenderer.h"
#include "particles/ParticleBuffer.h"
#include "particles/ParticleSystem.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Truncation toward zero that saturates at the int32 range (NaN: 0).
int32_t SaturatingKey(float value)
{
    // Only NaN differs from itself. It would fail both range tests below and reach the cast, which
    // is undefined for it.
    if (!(value == value))
        return 0;
    // The literal rounds to 2^31 as a float, so this catches the first value that does not fit.
    // The largest float below it, 2147483520, still casts exactly.
    if (value >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// The texture rectangle of sheet frame f.
struct SheetRect
{
    float uL, uR, vB, vT;
};
SheetRect FrameRect(const ParticleRenderParams& params, uint32_t f)
{
    // At least one column, so the modulo and the division below never divide by zero.
    const uint32_t tilesX = uint32_t(std::max(params.tilesX, 1));
    // Frames run along a row first: with 4 columns, frame 6 is column 2, row 1.
    const float column = float(f % tilesX), row = float(f / tilesX);
    SheetRect r;
    r.uL = column * params.tileWidth;
    r.uR = r.uL + params.tileWidth;
    // Row 0 is at the top of the texture while v grows upwards. With a tile height of 0.25, row 1
    // spans v from 0.5 to 0.75.
    r.vB = (1.0f - params.tileHeight) - row * params.tileHeight;
    r.vT = r.vB + params.tileHeight;
    return r;
}

// The four corners' texture coordinates and tangents of particle i.
void SheetCorners(const ParticleRenderParams& params, const ParticleRenderData& data, size_t i, Vector2f uv[4], Vector4f tangent[4])
{
    // Without sheet frames both rectangles stay the whole texture and the blend stays 0.
    SheetRect now{0, 1, 0, 1}, next{0, 1, 0, 1};
    float blend = 0.0f;
    if (params.hasSheetPositions && data.frames != nullptr)
    {
        // The stored position is a fraction of the sheet: 16 frames at 0.4 give 6.4, so frame 6 is
        // shown, blended 0.4 of the way to frame 7.
        const float x = params.frameCount * data.frames[i];
        // 4294967040 is the largest float below 2^32. Stopping there keeps the cast defined and
        // leaves room for the frame + 1 below; zero, negative and NaN positions take frame 0.
        const uint32_t frame = x > 0.0f ? (x < 4294967040.0f ? uint32_t(x) : 4294967040u) : 0u;
        blend = x - float(frame);
        now = FrameRect(params, frame);
        next = FrameRect(params, frame + 1);
    }
    // Top left, top right, bottom right, bottom left: the order in which an unrotated billboard's
    // corners are written.
    uv[0] = Vector2f(now.uL, now.vT);
    uv[1] = Vector2f(now.uR, now.vT);
    uv[2] = Vector2f(now.uR, now.vB);
    uv[3] = Vector2f(now.uL, now.vB);
    // The tangent carries no direction here: x and y hold the same corner in the next frame and z
    // the blend weight.
    tangent[0] = Vector4f(next.uL, next.vT, blend, 0);
    tangent[1] = Vector4f(next.uR, next.vT, blend, 0);
    tangent[2] = Vector4f(next.uR, next.vB, blend, 0);
    tangent[3] = Vector4f(next.uL, next.vB, blend, 0);
}

// Half the edge length after the size limit, which changes linearly with z. With base 0 and slope
// -0.5, a particle of size 8 at z = -10 is limited to 5 and gives 2.5. A negative limit is
// ignored, so the size passes unchanged.
float DrawnHalfSize(const ParticleRenderParams& params, float z, float size)
{
    const float maximum = params.sizeBase + params.sizeSlope * z;
    if (maximum >= 0.0f && maximum < size)
        size = maximum;
    return size * 0.5f;
}

// Writes one particle's four vertices. The normal is the shared base plus the corner's outward
// direction, turned by the inverse view and weighted by normalBend; it is not normalized here.
void WriteParticle(ParticleQuadVertex* out, const Vector3f corners[4], const Vector3f directions[4], const Matrix4x4f& inverseView,
                   const ParticleRenderParams& params, ColorRGBA32 color, const Vector2f uv[4], const Vector4f tangent[4])
{
    for (int k = 0; k < 4; ++k)
    {
        ParticleQuadVertex& v = out[k];
        v.position = corners[k];
        v.normal = inverseView.MultiplyVector3(directions[k] * params.normalBend) + params.normalBase;
        v.color = color;
        v.uv = uv[k];
        v.tangent = tangent[k];
    }
}
} // namespace

// ---- Quads -------------------------------------------------------------------

void GenerateQuads(const ParticleRenderParams& params, const ParticleSystemRenderer& renderer, const Matrix4x4f& C,
                   const Matrix4x4f& inverseView, const ParticleBuffer& buffer, const ParticleRenderData& data, ParticleQuadVertex* out,
                   size_t first, size_t count, int renderMode)
{
    // Relies on the quad modes being consecutive enumerators. For another mode nothing is written
    // to the output.
    if (renderMode < ParticleSystemRenderer::kRenderBillboard || renderMode > ParticleSystemRenderer::kRenderVerticalBillboard)
        return;
    for (size_t n = 0; n < count; ++n)
    {
        // Particles are read from first on, but vertices are packed from the start of out, which
        // needs room for count * 4 of them.
        const size_t i = first + n;
        const Vector3f P = C.MultiplyPoint3(buffer.position[i]);
        const float size = data.sizes[i];
        const float h = DrawnHalfSize(params, P.z, size);
        Vector3f corners[4], directions[4];
        if (renderMode == ParticleSystemRenderer::kRenderBillboard)
        {
            const float sn = std::sin(buffer.rotation[i]), cs = std::cos(buffer.rotation[i]);
            // At rotation 0 and h = 1, D is -1 and E is 1, so the corners are (-1,1), (1,1),
            // (1,-1) and (-1,-1). Each edge stays 2h long at any rotation.
            const float D = h * (sn - cs), E = h * (sn + cs);
            corners[0] = P + Vector3f(D, E, 0);
            corners[1] = P + Vector3f(E, -D, 0);
            corners[2] = P - Vector3f(D, E, 0);
            corners[3] = P - Vector3f(E, -D, 0);
            directions[0] = Vector3f(sn - cs, sn + cs, 0);
            directions[1] = Vector3f(sn + cs, cs - sn, 0);
            directions[2] = -directions[0];
            directions[3] = -directions[1];
        }
        else if (renderMode == ParticleSystemRenderer::kRenderStretched)
        {
            // The stretch follows the motion relative to the camera, with the camera's share set
            // by the renderer's scale.
            const Vector3f v = C.MultiplyVector3(buffer.velocity[i] + buffer.animatedVelocity[i]) -
                               params.cameraVelocity * renderer.m_CameraVelocityScale;
            const float speed2 = SqrMagnitude(v);
            Vector3f T = P;
            float dx = 1.0f, dy = 0.0f;
            // Below this speed there is no usable direction. T stays at P, so the quad has no
            // area, and the division by the speed is avoided.
            if (speed2 > 1e-5f)
            {
                // The tail length is speed times velocity scale plus size times length scale.
                // Speed 4, scales 0.5 and 2 and size 1 give a = 1, a tail 4 units long. The size
                // limit affects only the width.
                const float a = renderer.m_VelocityScale + renderer.m_LengthScale * size / std::sqrt(speed2);
                T = P - v * a;
                // Perpendicular to the streak as seen from the origin. A streak pointing straight
                // at the origin gives a zero cross product, hence zero width instead of a division
                // by zero.
                const Vector3f side = Cross(T, P);
                const float length = std::sqrt(side.x * side.x + side.y * side.y);
                dx = length > 0.0f ? side.x / length : 0.0f;
                dy = length > 0.0f ? side.y / length : 0.0f;
            }
            const Vector3f S(h * dx, h * dy, 0);
            corners[0] = P + S;
            corners[1] = T + S;
            corners[2] = T - S;
            corners[3] = P - S;
            directions[0] = directions[1] = Vector3f(dx, dy, 0);
            directions[2] = directions[3] = Vector3f(-dx, -dy, 0);
        }
        else
        {
            // The added eighth of a turn points a and b along the diagonals between the two axes.
            // Their length comes from quadRight and quadUp, which therefore scale the quad too.
            const float phi = buffer.rotation[i] + 0.7853982f;
            const float c = std::cos(phi), s = std::sin(phi);
            const Vector3f a = params.quadRight * c + params.quadUp * s;
            const Vector3f b = params.quadUp * c - params.quadRight * s;
            corners[0] = P + a * h;
            corners[1] = P + b * h;
            corners[2] = P - a * h;
            corners[3] = P - b * h;
            directions[0] = a;
            directions[1] = b;
            directions[2] = -a;
            directions[3] = -b;
        }
        Vector2f uv[4];
        Vector4f tangent[4];
        SheetCorners(params, data, i, uv, tangent);
        WriteParticle(out + n * 4, corners, directions, inverseView, params, data.colors[i], uv, tangent);
    }
}

// ---- Sorting -----------------------------------------------------------------

void ComputeSortKeys(ParticleSortPair* pairs, const Vector3f& viewAxis, const ParticleBuffer& buffer, int sortMode)
{
    // The caller provides one pair for each particle in the buffer.
    const size_t n = buffer.array_size();
    for (size_t i = 0; i < n; ++i)
    {
        // Stays 0 in a mode not handled below, which makes all particles equal.
        float key = 0.0f;
        // The factor keeps differences of 1/40000 unit apart as integers: depth 1.5 becomes 60000.
        // Beyond about 53687 units the keys saturate and tie.
        if (sortMode == ParticleSystemRenderer::kSortByDepth)
            key = Dot(viewAxis, buffer.position[i]) * 40000.0f;
        else if (sortMode == ParticleSystemRenderer::kSortOldestOnTop)
            key = (buffer.startLifetime[i] - buffer.lifetime[i]) * 40000.0f;
        else if (sortMode == ParticleSystemRenderer::kSortYoungestOnTop)
            key = (buffer.startLifetime[i] - buffer.lifetime[i]) * -40000.0f;
        pairs[i] = ParticleSortPair{uint32_t(i), SaturatingKey(key)};
    }
}

// Reorders the particles in place by ascending key, so the largest key ends last. The matrix's
// translation is left out of the depth, as it would shift every key equally.
void SortParticles(const Matrix4x4f& matrix, ParticleBuffer& buffer, int sortMode, ParticleRenderData* data, bool permuteData)
{
    const size_t n = buffer.array_size();
    if (n < 2)
        return;
    std::vector<ParticleSortPair> pairs(n);
    ComputeSortKeys(pairs.data(), Vector3f(matrix.Get(2, 0), matrix.Get(2, 1), matrix.Get(2, 2)), buffer, sortMode);
    // The sort is not stable: particles with equal keys may change places.
    std::sort(pairs.begin(), pairs.end(), [](const ParticleSortPair& a, const ParticleSortPair& b) { return a.key < b.key; });
    // target[j]: where particle j goes.
    std::vector<uint32_t> target(n);
    for (size_t i = 0; i < n; ++i)
        target[pairs[i].index] = uint32_t(i);
    for (size_t i = 0; i < n; ++i)
    {
        // Each swap brings the particle in slot i to its final slot t, so the loop ends once the
        // cycle closes. Targets 1, 2, 0 become 2, 1, 0 and then 0, 1, 2.
        while (target[i] != i)
        {
            const size_t t = target[i];
            std::swap(target[i], target[t]);
            buffer.element_swap(i, t);
            // Render data is matched to particles by index, so data filled before the sort has to
            // move along with them.
            if (permuteData && data != nullptr)
                data->element_swap(i, t);
        }
    }
}
