/*
 * Fills newly appended legacy particles with a start state taken from sub-mesh 0 of a mesh: a
 * vertex picked in turn or at random, or a random point on a triangle. InitParticles gathers the
 * mesh data and matrices into a Source once, then sends each new record down one placement path.
 * Each path draws the energy first, chooses a point and ends in FinishParticle, which sets the
 * rest of the record. The random generator is shared, so the number and order of draws are part of
 * the behaviour: moving or adding a draw changes the effects that follow.
 */
#include "particles/MeshParticleEmitter.h"
#include "core/math/Matrix4x4.h"
#include "particles/LegacyParticlesModule.h"
#include "render/mesh/Mesh.h"
#include "scene/GameObject.h"
#include "scene/Transform.h"
#include <cstring>

QUARN_IMPLEMENT_OBJECT_TRANSFERS(MeshParticleEmitter)

// What InitParticles reads once per call: the mesh channels and sub-mesh 0's
// indices, and the matrices that bring mesh points and normals into particle
// space.
struct MeshParticleEmitter::Source
{
    // Set only when positions and 16-bit indices were both found. While it is false the pointers
    // are null and vertexCount is 0, so Position and the triangle tests must not be called.
    bool usable = false;
    const uint8_t* positions = nullptr;
    uint32_t positionStride = 0;
    const uint8_t* normals = nullptr;
    uint32_t normalStride = 0;
    uint32_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
    int topology = -1;
    // Some strip triangle is neither degenerate nor beyond the vertices.
    bool stripHasTriangle = false;
    Matrix3x3f scale;
    // Inverse transpose of particleMatrix times scale, which keeps normals perpendicular to a
    // stretched surface. With a scale of (2, 1, 1) the normal (1, 1, 0) becomes (0.5, 1, 0), still
    // at right angles to the tangent (1, -1, 0), which becomes (2, -1, 0).
    Matrix3x3f normalMatrix;
    Vector3f velocity;
    Matrix3x3f particleMatrix;

    // The vertex must be below vertexCount, as nothing is checked here. The offset is computed in
    // size_t so that a large index times the stride does not wrap at 32 bits.
    Vector3f Position(uint32_t vertex) const { return Read(positions + size_t(vertex) * positionStride); }
    Vector3f Normal(uint32_t vertex) const
    {
        // A mesh without normals gives zero vectors, which end up as a zero push direction in
        // FinishParticle.
        return normals != nullptr ? Read(normals + size_t(vertex) * normalStride) : Vector3f(0, 0, 0);
    }
    // Usable as a triangle: three distinct indices, each within the vertices.
    bool IsUsableTriangle(uint32_t a, uint32_t b, uint32_t c) const
    {
        return a != b && b != c && a != c && a < vertexCount && b < vertexCount && c < vertexCount;
    }
    // k is the position of the triangle's last index, so it must be at least 2 and below
    // indexCount.
    bool IsUsableStripTriangle(uint32_t k) const
    {
        return IsUsableTriangle(indices[k - 2], indices[k - 1], indices[k]);
    }

    static Vector3f Read(const uint8_t* p)
    {
        // Copied bytewise, so the read does not depend on how the interleaved vertex data is
        // aligned.
        Vector3f v;
        std::memcpy(&v, p, sizeof(v));
        return v;
    }
};

namespace
{
// a × b, column by column.
Matrix3x3f Multiply(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f result;
    for (int column = 0; column < 3; ++column)
    {
        const Vector3f c = a.MultiplyVector3(Vector3f(b.Get(0, column), b.Get(1, column), b.Get(2, column)));
        for (int row = 0; row < 3; ++row)
            result.Get(row, column) = c[row];
    }
    return result;
}

Vector3f NormalizedOrZero(const Vector3f& v)
{
    // A zero vector would divide by zero; it stays zero and so gives no speed along the normal.
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f(0, 0, 0);
}
} // namespace

void MeshParticleEmitter::InitializeClass() { RegisterLegacyRandomReset(&ResetLegacyMeshRandom); }
void MeshParticleEmitter::CleanupClass() { UnregisterLegacyRandomReset(&ResetLegacyMeshRandom); }

void MeshParticleEmitter::ResetToDefaults()
{
    // The mesh reference and the vertex cursor are not touched by this override.
    Super::ResetToDefaults();
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0.0f;
    m_MaxNormalVelocity = 0.0f;
}

// Handles the records from first to the end of the array; earlier ones are left alone, and first
// must not be negative. An unusable mesh is tested before the flags, then the systematic walk,
// then interpolation, and a random vertex is what remains.
void MeshParticleEmitter::InitParticles(LegacyParticleArray& particles, const Vector3f& velocity,
                                        const Matrix3x3f& particleMatrix, int first)
{
    Source source;
    source.velocity = velocity;
    source.particleMatrix = particleMatrix;
    source.scale.SetIdentity();
    // Without a game object or transform the scale stays the identity set above.
    if (const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransformPtr() : nullptr)
    {
        Matrix4x4f scale;
        transform->GetWorldScaleMatrix(scale);
        source.scale.FromMatrix4x4(scale);
    }
    source.normalMatrix = Multiply(particleMatrix, source.scale);
    source.normalMatrix.InvertTranspose();

    // Loaded data can name an object of another class: it counts as no mesh.
    const Mesh* mesh = m_Mesh.DereferenceChecked();
    // The sub-mesh count is tested first, because the record of sub-mesh 0 is read right after it.
    if (mesh != nullptr && mesh->GetSubMeshCount() >= 1 && mesh->GetSubMeshRecord(0).indexCount >= 1)
    {
        const ChannelIterator positions = mesh->GetChannelIterator(kShaderChannelVertex, kChannelFormatFloat, 3);
        const ChannelIterator normals = mesh->GetChannelIterator(kShaderChannelNormal, kChannelFormatFloat, 3);
        const uint16_t* indices = mesh->GetSubMeshIndices16(0);
        // Normals may be missing, but without positions or indices the mesh counts as unusable.
        if (positions.pointer != nullptr && indices != nullptr)
        {
            source.usable = true;
            source.positions = positions.pointer;
            source.positionStride = positions.stride;
            source.normals = normals.pointer;
            source.normalStride = normals.stride;
            source.vertexCount = mesh->GetVertexCount();
            source.indices = indices;
            source.indexCount = mesh->GetSubMeshRecord(0).indexCount;
            source.topology = mesh->GetSubMeshRecord(0).topology;
        }
    }
    // One pass over a strip tells whether its search can end.
    if (source.usable && m_InterpolateTriangles && source.topology == kPrimitiveTriangleStrip)
        for (uint32_t k = 2; k < source.indexCount && !source.stripHasTriangle; ++k)
            source.stripHasTriangle = source.IsUsableStripTriangle(k);

    XorshiftRandom& random = GetLegacyMeshRandom();
    const float deltaTime = GetFrameDeltaTime();
    const uint32_t n = source.vertexCount;
    for (size_t i = size_t(first); i < particles.size(); ++i)
    {
        LegacyParticle& p = particles[i];
        // Turned off by the paths that find nothing to place the particle on.
        bool initialised = true;
        if (!source.usable)
        {
            // At the mesh's origin, without normal speed.
            InitEnergy(random, p, deltaTime);
            FinishParticle(random, p, source, Vector3f(0, 0, 0), Vector3f(0, 0, 0), deltaTime);
        }
        else if (m_Systematic)
        {
            // Also keeps the cursor step below from reading vertex 0 of an empty mesh.
            if (n == 0)
                initialised = false;
            else
            {
                // The cursor outlives the call, while the mesh may have changed since. A cursor of
                // 10 on a mesh of 8 vertices starts again at 0.
                if (m_VertexCursor < 0 || uint32_t(m_VertexCursor) >= n)
                    m_VertexCursor = 0;
                InitParticleFromVertex(random, p, source, uint32_t(m_VertexCursor), deltaTime);
                // Wraps after the last vertex: with 3 vertices the walk goes 0, 1, 2, 0, and the
                // next call continues where this one stopped.
                m_VertexCursor = uint32_t(m_VertexCursor) + 1 >= n ? 0 : m_VertexCursor + 1;
            }
        }
        else if (m_InterpolateTriangles)
        {
            // Interpolation knows triangle lists and strips; with another topology the record
            // stays as appended.
            if (source.topology == kPrimitiveTriangles)
                initialised = InitParticleFromTriangle(random, p, source, deltaTime);
            else if (source.topology == kPrimitiveTriangleStrip)
                initialised = InitParticleFromStrip(random, p, source, deltaTime);
            else
                initialised = false;
        }
        else if (n == 0)
            initialised = false;
        else
        {
            // The branch above has ruled out n == 0, which would make the remainder undefined.
            const uint32_t vertex = random.Get() % n;
            InitParticleFromVertex(random, p, source, vertex, deltaTime);
        }
        // Records left as appended do not widen the box.
        if (initialised)
            m_FrameInfo.bounds.Encapsulate(p.position);
    }
}

void MeshParticleEmitter::FinishParticle(XorshiftRandom& random, LegacyParticle& p, const Source& source,
                                         const Vector3f& point, const Vector3f& normal, float deltaTime)
{
    // The point is scaled here and turned by particleMatrix below, while normalMatrix already
    // holds both steps for the normal.
    const Vector3f local = source.scale.MultiplyVector3(point);
    const Vector3f direction = NormalizedOrZero(source.normalMatrix.MultiplyVector3(normal));
    // Must run before the offset is added, since the next line builds on the position in the
    // record.
    InitPathPosition(random, p, source.velocity, deltaTime);
    p.position = p.position + source.particleMatrix.MultiplyVector3(local);
    // Always drawn, so the sequence is the same with and without normals.
    const float normalSpeed = random.GetLegacyRange(m_MinNormalVelocity, m_MaxNormalVelocity);
    // Assigns the velocity outright, so it has to come before InitRandomVelocity, whose result
    // would otherwise be overwritten.
    p.velocity = source.velocity + direction * normalSpeed;
    InitRandomVelocity(random, p, source.particleMatrix);
    InitRotation(random, p);
    InitSizeAndColor(random, p);
}

bool MeshParticleEmitter::FinishAtRandomVertex(XorshiftRandom& random, LegacyParticle& p, const Source& source,
                                               float deltaTime)
{
    // Guards the remainder below. The caller has already drawn the energy by then, so that draw is
    // spent even when this returns false.
    if (source.vertexCount == 0)
        return false;
    const uint32_t vertex = random.Get() % source.vertexCount;
    FinishParticle(random, p, source, source.Position(vertex), source.Normal(vertex), deltaTime);
    return true;
}

void MeshParticleEmitter::InitParticleFromVertex(XorshiftRandom& random, LegacyParticle& p, const Source& source,
                                                 uint32_t vertex, float deltaTime)
{
    InitEnergy(random, p, deltaTime);
    FinishParticle(random, p, source, source.Position(vertex), source.Normal(vertex), deltaTime);
}

bool MeshParticleEmitter::InitParticleFromTriangle(XorshiftRandom& random, LegacyParticle& p, const Source& source,
                                                   float deltaTime)
{
    // Drawn before the triangle is chosen, so the fallback to a random vertex must not draw it
    // again.
    InitEnergy(random, p, deltaTime);
    const uint32_t triangleCount = source.indexCount / 3;
    // No triangle, or one that names a vertex the mesh does not have: the
    // particle starts at a random vertex instead.
    if (triangleCount == 0)
        return FinishAtRandomVertex(random, p, source, deltaTime);
    // The integer division drops one or two leftover indices: 8 indices give 2 triangles, and t =
    // 1 reads indices 3, 4 and 5.
    const uint32_t t = random.Get() % triangleCount;
    const uint32_t i0 = source.indices[3 * t], i1 = source.indices[3 * t + 1], i2 = source.indices[3 * t + 2];
    // Only the range is checked. Repeated indices are accepted here, unlike in a strip, and the
    // point then lies on an edge or a corner.
    if (i0 >= source.vertexCount || i1 >= source.vertexCount || i2 >= source.vertexCount)
        return FinishAtRandomVertex(random, p, source, deltaTime);
    FinishInTriangle(random, p, source, i0, i1, i2, deltaTime);
    return true;
}

void MeshParticleEmitter::FinishInTriangle(XorshiftRandom& random, LegacyParticle& p, const Source& source, uint32_t i0,
                                           uint32_t i1, uint32_t i2, float deltaTime)
{
    // The unit square folded onto the triangle: uniform over its area.
    float a = random.GetLegacyFloat();
    float b = random.GetLegacyFloat();
    // For draws within 0 to 1, a sum above 1 lies in the far half of the square and is mirrored
    // back. Draws of 0.75 and 0.5 become 0.25 and 0.5, which leaves 0.25 for c, so no weight is
    // negative.
    if (a + b > 1.0f)
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    const float c = 1.0f - a - b;
    const Vector3f point = source.Position(i0) * a + source.Position(i1) * b + source.Position(i2) * c;
    // The blended normal is usually shorter than 1; FinishParticle normalizes it.
    const Vector3f normal = source.Normal(i0) * a + source.Normal(i1) * b + source.Normal(i2) * c;
    FinishParticle(random, p, source, point, normal, deltaTime);
}

bool MeshParticleEmitter::InitParticleFromStrip(XorshiftRandom& random, LegacyParticle& p, const Source& source,
                                                float deltaTime)
{
    InitEnergy(random, p, deltaTime);
    // Without any usable triangle the search would never end: the particle
    // starts at a random vertex instead.
    if (!source.stripHasTriangle)
        return FinishAtRandomVertex(random, p, source, deltaTime);
    // At least 1, because stripHasTriangle is set only when the strip has three or more indices.
    // With 5 indices there are 3 positions and k runs from 2 to 4.
    const uint32_t positions = source.indexCount - 2;
    uint32_t k = random.Get() % positions + 2;
    // Degenerate triangles (and those beyond the vertices) are skipped: a new
    // draw, then forward to the first usable one; the end of the strip draws
    // again. A usable triangle exists, so some draw reaches it.
    if (!source.IsUsableStripTriangle(k))
    {
        for (;;)
        {
            k = random.Get() % positions + 2;
            // The bound is tested first, so the index read never passes the end of the strip.
            while (k < source.indexCount && !source.IsUsableStripTriangle(k))
                ++k;
            if (k < source.indexCount)
                break;
        }
    }
    // The winding of alternate strip triangles is not flipped; the blend does not depend on it,
    // since the normals come from the vertices.
    FinishInTriangle(random, p, source, source.indices[k - 2], source.indices[k - 1], source.indices[k], deltaTime);
    return true;
}
