/*
 * Places newly emitted particles on or in an emitter shape and works out the box they can reach.
 * Start draws a local point and direction per particle from the module's generator, and
 * PlaceParticle turns them into a position offset and a velocity. The mesh type reads a vertex
 * cache and triangle list that BuildMeshData fills, so AfterLoad has to run before it can place
 * anything. CalculateBounds covers the same shapes without drawing. Since all draws share one
 * generator, changing their number or order changes the result for a fixed seed.
 */
#include "particles/ShapeModule.h"
#include "gfx/device/BoundsGeometry.h"
#include "particles/ParticleBuffer.h"
#include "particles/ParticleSystem.h"
#include "render/mesh/MeshCollisionData.h"
#include <algorithm>
#include <cmath>

namespace
{
const float kTwoPi = 6.2831855f;
const float kPi = 3.1415927f;

Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length > 1e-5f)
        return Vector3f(v.x / length, v.y / length, v.z / length);
    return Vector3f(0, 0, 0);
}
} // namespace

void ShapeModule::DiscPoint(float& x, float& y)
{
    const float phi = kTwoPi * (1.0f - Next());
    // The square root evens out the density, as area grows with the square of the radius: a value
    // of 0.25 gives radius 0.5, the circle that holds a quarter of the disc.
    const float rho = std::sqrt(1.0f - Next());
    x = std::cos(phi) * rho;
    y = std::sin(phi) * rho;
}

// A point of the cone's base: anywhere on the unit disc, or on its rim.
void ShapeModule::BasePoint(bool onDisc, float& x, float& y)
{
    if (onDisc)
    {
        DiscPoint(x, y);
        return;
    }
    const float phi = kTwoPi * (1.0f - Next());
    const Vector3f c = NormalizeOrZero(Vector3f(std::cos(phi), std::sin(phi), 0.0f));
    x = c.x;
    y = c.y;
}

void ShapeModule::Start(const ParticleSystemState& state, const ParticleSystemRunState& runState, ParticleBuffer& particles, const Matrix4x4f& m, size_t first)
{
    (void)state;
    const float R = radius;
    const float A = 2.0f * (angle / 360.0f) * kPi;
    const float sinA = std::sin(A), cosA = std::cos(A);
    const size_t count = particles.array_size();
    for (size_t i = first; i < count; ++i)
    {
        Vector3f p, d;
        bool random = randomDirection;
        switch (type)
        {
            case kShapeSphereVolume:
            case kShapeSphereSurface:
            case kShapeHemisphereVolume:
            case kShapeHemisphereSurface:
            {
                const float u1 = Next();
                // Equal slices of height hold equal areas of a sphere, so an evenly drawn z gives
                // an even spread over the surface: u1 = 0.25 gives z = 0.5 and a ring radius s of
                // 0.866.
                const float z = (1.0f - u1) - u1;
                const float phi = kTwoPi * (1.0f - Next());
                const float s = std::sqrt(1.0f - z * z);
                if (type == kShapeSphereVolume || type == kShapeHemisphereVolume)
                {
                    // The cube root offsets volume growing with the cube of the radius: a draw of
                    // 0.125 gives r = 0.5, the ball that holds an eighth of the volume.
                    const float r = std::pow(Next(), 0.33333334f);
                    p = Vector3f(R * (s * std::cos(phi) * r), R * (s * std::sin(phi) * r), R * (r * z));
                }
                else
                {
                    p = Vector3f(R * (s * std::cos(phi)), R * (s * std::sin(phi)), R * z);
                }
                if (type == kShapeHemisphereVolume || type == kShapeHemisphereSurface)
                    p.z = std::fabs(p.z);
                d = p;
                break;
            }
            case kShapeConeBase:
            case kShapeConeBaseRim:
            {
                float cx, cy;
                BasePoint(type == kShapeConeBase, cx, cy);
                p = Vector3f(R * cx, R * cy, 0.0f);
                // The direction gets a disc point of its own, independent of the position, and
                // still leans from +z by no more than the cone's half-angle, as its sideways part
                // is at most sinA.
                if (randomDirection)
                {
                    float qx, qy;
                    DiscPoint(qx, qy);
                    d = Vector3f(sinA * qx, sinA * qy, cosA);
                }
                else
                {
                    d = Vector3f(sinA * cx, sinA * cy, cosA);
                }
                // Left on, PlaceParticle would replace the cone direction with one from the whole
                // sphere.
                random = false;
                break;
            }
            case kShapeBox:
            {
                const float hx = boxX * 0.5f, hy = boxY * 0.5f, hz = boxZ * 0.5f;
                // Separate variables fix the order of the draws; as arguments of one call their
                // order would be unspecified.
                const float u1 = Next(), u2 = Next(), u3 = Next();
                p = Vector3f(hx * (1.0f - u1) - hx * u1, hy * (1.0f - u2) - hy * u2, hz * (1.0f - u3) - hz * u3);
                d = Vector3f(0, 0, 1);
                break;
            }
            case kShapeConeVolume:
            case kShapeConeSurface:
            {
                float cx, cy;
                BasePoint(type == kShapeConeVolume, cx, cy);
                d = Vector3f(sinA * cx, sinA * cy, cosA);
                const float along = length * Next();
                // The distance is measured along the slanted direction, not along z. With R = 1,
                // an angle of 30, the rim point (1, 0) and along = 2, n is (0.5, 0, 0.866) and p
                // is (2, 0, 1.73).
                const Vector3f n = NormalizeOrZero(d);
                p = Vector3f(R * cx + along * n.x, R * cy + along * n.y, along * n.z);
                break;
            }
            case kShapeDisc:
            case kShapeDiscRim:
            {
                const float theta = (2.0f * (arc / 360.0f) * kPi) * (1.0f - Next());
                const float rho = type == kShapeDisc ? R * (1.0f - Next()) : R;
                p = Vector3f(std::cos(theta) * rho, std::sin(theta) * rho, 0.0f);
                d = p;
                break;
            }
            case kShapeLine:
            {
                const float u1 = Next();
                p = Vector3f(R * (1.0f - u1) - R * u1, 0.0f, 0.0f);
                d = Vector3f(0, 1, 0);
                break;
            }
            case kShapeMesh:
            {
                // Without mesh data the particles stay where the initial
                // module put them.
                if (m_MeshPtr == nullptr || m_Vertices.empty() || m_Triangles.empty())
                    continue;
                ColorRGBA32 sample;
                if (placementMode == kMeshPlacementVertex)
                {
                    const ShapeMeshVertex& vertex = m_Vertices[m_Random.Get() % uint32_t(m_Vertices.size())];
                    p = vertex.position;
                    d = vertex.normal;
                    sample = vertex.color;
                }
                else
                {
                    SampleMeshTriangle(placementMode == kMeshPlacementEdge, p, d, sample);
                }
                // Placed here rather than by the shared call because the colour has to be tinted
                // too; the continue below keeps the offset from being added twice.
                PlaceParticle(runState, particles, i, m, p, d, random);
                particles.color[i] = MultiplyColorBytes(particles.color[i], sample);
                continue;
            }
            default:
                // Unknown types leave the particles where the initial module
                // put them.
                continue;
        }
        PlaceParticle(runState, particles, i, m, p, d, random);
    }
}

void ShapeModule::SampleMeshTriangle(bool onEdge, Vector3f& position, Vector3f& normal, ColorRGBA32& color)
{
    // Walks the running sum of areas until it reaches a random part of the total, so larger
    // triangles are hit more often. Areas 3, 2 and 1 with f = 4: the sums are 3, then 5, and the
    // second triangle is taken.
    const float f = (1.0f - Next()) * m_TotalArea;
    // Stays chosen if rounding leaves the sum just under f, since m_TotalArea was added up before
    // the sort, in a different order.
    const ShapeMeshTriangle* chosen = &m_Triangles[0];
    float sum = 0.0f;
    for (const ShapeMeshTriangle& triangle : m_Triangles)
    {
        sum += triangle.area;
        if (sum >= f)
        {
            chosen = &triangle;
            break;
        }
    }
    float b1 = Next(), b2 = Next(), b3;
    // Two free draws cover a square; folding the far half back gives even coverage of the
    // triangle. 0.8 and 0.7 become 0.2 and 0.3, leaving 0.5 for the third vertex.
    if (b1 + b2 > 1.0f)
    {
        b1 = 1.0f - b1;
        b2 = 1.0f - b2;
    }
    if (!onEdge)
    {
        b3 = 1.0f - b1 - b2;
    }
    else
    {
        // A point of the edge from the first or the second vertex to the
        // third; the edge between the first two is never chosen.
        const float e = 1.0f - b1 - b2;
        // The dropped vertex's weight is split evenly between the two kept ones, so the sum stays
        // 1: weights 0.2, 0.3 and 0.5 become 0.35, 0 and 0.65 here, or 0, 0.4 and 0.6 in the other
        // branch. It is zeroed last because both lines before read it.
        if ((m_Random.Get() & 1u) != 0)
        {
            b1 = b1 + b2 * 0.5f;
            b3 = b2 * 0.5f + e;
            b2 = 0.0f;
        }
        else
        {
            b2 = b2 + b1 * 0.5f;
            b3 = b1 * 0.5f + e;
            b1 = 0.0f;
        }
    }
    const ShapeMeshVertex& v0 = m_Vertices[chosen->indices[0]];
    const ShapeMeshVertex& v1 = m_Vertices[chosen->indices[1]];
    const ShapeMeshVertex& v2 = m_Vertices[chosen->indices[2]];
    position = v0.position * b1 + v1.position * b2 + v2.position * b3;
    normal = v0.normal * b1 + v1.normal * b2 + v2.normal * b3;
    auto channel = [&](uint8_t c0, uint8_t c1, uint8_t c2) {
        return b1 * float(c0) / 255.0f + b2 * float(c1) / 255.0f + b3 * float(c2) / 255.0f;
    };
    color = ColorRGBA32::FromColorRGBAf(ColorRGBAf(channel(v0.color.r, v1.color.r, v2.color.r), channel(v0.color.g, v1.color.g, v2.color.g),
                                                   channel(v0.color.b, v1.color.b, v2.color.b), channel(v0.color.a, v1.color.a, v2.color.a)));
}

void ShapeModule::AfterLoad(ParticleSystem& system, const ParticleSystemState& state)
{
    m_Owner = &system;
    m_MeshPtr = m_Mesh.DereferenceChecked();
    // The node leaves its old list before it joins the new mesh's, and does so even when no mesh
    // resolves. The pointer has to be set before BuildMeshData, which reads it and may drop it
    // again.
    m_MeshNode.RemoveFromList();
    if (m_MeshPtr != nullptr)
    {
        m_MeshNode.SetOwner(&system);
        m_MeshPtr->AddObjectUser(m_MeshNode);
    }
    BuildMeshData();
    ResetSeed(state);
}

void ShapeModule::BuildMeshData()
{
    // Emptied first so that the early returns below leave no triangles, which is enough for Start
    // to skip the mesh type.
    m_Triangles.clear();
    m_TotalArea = 0.0f;
    if (m_MeshPtr == nullptr)
    {
        m_Vertices.clear();
        return;
    }
    const Mesh& mesh = *m_MeshPtr;
    const uint32_t vertexCount = mesh.GetVertexCount();
    const ChannelIterator positions = mesh.GetChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
    auto positionOf = [&](uint32_t v) { return *reinterpret_cast<const Vector3f*>(positions.pointer + size_t(v) * positions.stride); };

    if (mesh.GetSubMeshCount() > 0)
    {
        const SubMesh& subMesh = mesh.GetSubMeshRecord(0);
        const uint16_t* indices = mesh.GetSubMeshIndices16(0);
        const int indexCount = int(subMesh.indexCount);
        dynamic_array<uint16_t> list(kMemDynamicArray);
        if (subMesh.topology == kPrimitiveTriangles)
        {
            if (indices != nullptr)
                list.assign(indices, indices + (indexCount / 3) * 3);
        }
        else if (subMesh.topology == kPrimitiveTriangleStrip)
        {
            if (indices != nullptr)
            {
                list.resize_uninitialized(size_t(CountStripTriangles(indices, indexCount)) * 3);
                StripToTriangleList(indices, indexCount, list.data());
            }
        }
        else
        {
            // Dropping the pointer makes Start and CalculateBounds act as if there were no mesh;
            // the vertex cache keeps its earlier contents but placement does not read it.
            m_MeshPtr = nullptr;
            return;
        }
        // Mesh data comes from files: a triangle naming a vertex the mesh
        // does not have is left out, so placement never reads past the cache.
        if (positions.pointer != nullptr)
        {
            for (size_t t = 0; t + 2 < list.size(); t += 3)
            {
                const uint16_t a = list[t], b = list[t + 1], c = list[t + 2];
                if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
                    continue;
                ShapeMeshTriangle triangle;
                triangle.area = TriangleArea(positionOf(a), positionOf(b), positionOf(c));
                triangle.indices[0] = a;
                triangle.indices[1] = b;
                triangle.indices[2] = c;
                m_TotalArea += triangle.area;
                m_Triangles.push_back(triangle);
            }
        }
        // Largest first lets the linear search in SampleMeshTriangle end sooner on average, and
        // makes its fallback entry the largest triangle.
        std::sort(m_Triangles.begin(), m_Triangles.end(), [](const ShapeMeshTriangle& x, const ShapeMeshTriangle& y) { return x.area > y.area; });
    }

    m_Vertices.resize_uninitialized(positions.pointer != nullptr ? vertexCount : 0);
    const ChannelIterator normals = mesh.GetChannelIterator(kShaderChannelNormal, kChannelFormatFloat, 3);
    const ChannelIterator colors = mesh.GetChannelIterator(kShaderChannelColor, kChannelFormatColor, 4);
    for (uint32_t v = 0; v < uint32_t(m_Vertices.size()); ++v)
    {
        ShapeMeshVertex& vertex = m_Vertices[v];
        vertex.position = positionOf(v);
        // Without normals the direction is zero, so a particle placed from this vertex gets zero
        // velocity unless its direction is random.
        vertex.normal = normals.pointer != nullptr ? *reinterpret_cast<const Vector3f*>(normals.pointer + size_t(v) * normals.stride) : Vector3f(0, 0, 0);
        vertex.color = colors.pointer != nullptr ? *reinterpret_cast<const ColorRGBA32*>(colors.pointer + size_t(v) * colors.stride)
                                                 : ColorRGBA32(255, 255, 255, 255);
    }
}

void ShapeModule::PlaceParticle(const ParticleSystemRunState& runState, ParticleBuffer& particles, size_t i, const Matrix4x4f& m, Vector3f p, Vector3f d, bool random)
{
    if (random)
    {
        const float u1 = Next();
        const float z = (1.0f - u1) - u1;
        const float phi = kTwoPi * (1.0f - Next());
        const float s = std::sqrt(1.0f - z * z);
        d = Vector3f(s * std::cos(phi), s * std::sin(phi), z);
    }
    d = NormalizeOrZero(d);
    const Vector3f& scale = runState.emitterScale;
    p = Vector3f(p.x * scale.x, p.y * scale.y, p.z * scale.z);
    // Taking off the matrix's translation leaves a pure offset, as the particle already has a
    // start position to add it to. With a translation of (10, 0, 0), no rotation and p = (1, 0, 0)
    // the offset is (1, 0, 0), not (11, 0, 0).
    const Vector3f offset = m.MultiplyPoint3(p) - m.GetPosition();
    particles.position[i] += offset;
    // A reference into the array, so the speed has to be read before the velocity is overwritten.
    // (3, 4, 0) gives 5, which is then laid along d.
    const Vector3f& v = particles.velocity[i];
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    particles.velocity[i] = m.MultiplyVector3(d * speed);
    if (particles.hasRotationAxes)
    {
        // At right angles to d in the xy plane. When d is nearly along z this is too short to use:
        // the limit of 0.01 is a squared length, so 0.1 or less. Then the offset serves in the
        // same way, and last the y axis.
        Vector3f axis(-d.y, d.x, 0.0f);
        if (double(axis.x) * axis.x + double(axis.y) * axis.y <= 0.01)
        {
            axis = Vector3f(-offset.y, offset.x, 0.0f);
            if (double(axis.x) * axis.x + double(axis.y) * axis.y <= 0.01)
                axis = Vector3f(0, 1, 0);
        }
        particles.rotationAxis[i] = NormalizeOrZero(axis);
    }
}

void ShapeModule::CalculateBounds(Vector3f& boxMin, Vector3f& boxMax, const Vector3f& scale, float minTravel, float maxTravel) const
{
    const float R = radius;
    const float A = 2.0f * (angle / 360.0f) * kPi;
    const float sinA = std::sin(A);
    Vector3f lo(0, 0, 0), hi(0, 0, 0);
    switch (type)
    {
        case kShapeSphereVolume:
        case kShapeSphereSurface: lo = Vector3f(-R, -R, -R); hi = Vector3f(R, R, R); break;
        case kShapeHemisphereVolume:
        case kShapeHemisphereSurface: lo = Vector3f(-R, -R, 0); hi = Vector3f(R, R, R); break;
        case kShapeConeBase:
        case kShapeConeBaseRim: lo = Vector3f(-R, -R, -0.0f); hi = Vector3f(R, R, 0); break;
        case kShapeBox: lo = Vector3f(-boxX * 0.5f, -boxY * 0.5f, -boxZ * 0.5f); hi = Vector3f(boxX * 0.5f, boxY * 0.5f, boxZ * 0.5f); break;
        case kShapeConeVolume:
        case kShapeConeSurface:
        {
            // Widest at the far end: R = 1, length = 5 and an angle of 30 give 1 + 5 * 0.5 = 3.5.
            const float h = R + length * sinA;
            lo = Vector3f(-h, -h, -0.0f);
            // Inside the cone volume a particle near the axis moves along a
            // direction closer to +z than the rim's, so it can reach the
            // full length; on the cone surface the rim direction holds.
            hi = Vector3f(h, h, type == kShapeConeVolume ? length : length * std::cos(A));
            break;
        }
        case kShapeDisc:
        case kShapeDiscRim: lo = Vector3f(-R, -R, -0.1f); hi = Vector3f(R, R, 0.1f); break;
        case kShapeLine: lo = Vector3f(-R, -0.1f, -0.1f); hi = Vector3f(R, 0.1f, 0.1f); break;
        case kShapeMesh:
            if (m_MeshPtr != nullptr && m_MeshPtr->GetSubMeshCount() > 0)
            {
                const AABB& bounds = m_MeshPtr->GetSubMeshRecord(0).localAABB;
                lo = bounds.GetMin();
                hi = bounds.GetMax();
            }
            break;
        default: break;
    }
    // The scale goes on before the travel is added, as PlaceParticle scales the point but not the
    // direction.
    lo = Vector3f(lo.x * scale.x, lo.y * scale.y, lo.z * scale.z);
    hi = Vector3f(hi.x * scale.x, hi.y * scale.y, hi.z * scale.z);

    Vector3f dmin, dmax;
    // Just the base types, matching Start: with a random direction the cone volume and surface
    // types use the whole sphere.
    const bool cone = type == kShapeConeBase || type == kShapeConeBaseRim;
    if (randomDirection)
    {
        if (cone)
        {
            dmin = Vector3f(-sinA, -sinA, 0);
            dmax = Vector3f(sinA, sinA, 1);
        }
        else
        {
            dmin = Vector3f(-1, -1, -1);
            dmax = Vector3f(1, 1, 1);
            minTravel = std::fabs(minTravel);
            maxTravel = std::fabs(maxTravel);
        }
    }
    else
    {
        switch (type)
        {
            case kShapeHemisphereVolume:
            case kShapeHemisphereSurface: dmin = Vector3f(-1, -1, 0); dmax = Vector3f(1, 1, 1); break;
            case kShapeConeBase:
            case kShapeConeBaseRim:
            case kShapeConeVolume:
            case kShapeConeSurface: dmin = Vector3f(-sinA, -sinA, 0); dmax = Vector3f(sinA, sinA, 1); break;
            case kShapeBox: dmin = Vector3f(0, 0, 0); dmax = Vector3f(0, 0, 1); break;
            case kShapeLine: dmin = Vector3f(0, 0, 0); dmax = Vector3f(0, 1, 0); break;
            default: dmin = Vector3f(-1, -1, -1); dmax = Vector3f(1, 1, 1); break;
        }
    }
    const float* l = &lo.x;
    const float* h = &hi.x;
    const float* n0 = &dmin.x;
    const float* n1 = &dmax.x;
    float* outMin = &boxMin.x;
    float* outMax = &boxMax.x;
    for (int c = 0; c < 3; ++c)
    {
        // A negative minTravel reverses the direction, so its products with both ends are tested
        // on either side: -4 with a range of 0 to 1 takes the minimum down to at least -4.
        outMin[c] = std::min({l[c], l[c] + maxTravel * n0[c], minTravel * n0[c], minTravel * n1[c]});
        outMax[c] = std::max({h[c], h[c] + maxTravel * n1[c], minTravel * n0[c], minTravel * n1[c]});
    }
}

void ShapeModule::ResetSeed(const ParticleSystemState& state)
{
    // Zero means no fixed seed, so one comes from the counter; any other value repeats the same
    // draws after a reset.
    const uint32_t seed = state.randomSeed != 0 ? state.randomSeed : GetSeedCounterNext();
    m_Random.SetSeed(seed);
}

void ShapeModule::CheckConsistency()
{
    // The upper bound is the last ShapeType value, so a new type needs it raised, or it would load
    // as kShapeLine.
    type = std::clamp(type, 0, 12);
    radius = std::max(radius, 0.01f);
    angle = std::clamp(angle, 0.0f, 90.0f);
    length = std::max(length, 0.0f);
    boxX = std::max(boxX, 0.0f);
    boxY = std::max(boxY, 0.0f);
    boxZ = std::max(boxZ, 0.0f);
    arc = std::clamp(arc, 0.0f, 360.0f);
    placementMode = std::clamp(placementMode, 0, 2);
}
