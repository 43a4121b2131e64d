/*
 * Runs a PhysX cloth between the skinning of a mesh and its drawing. Initialize merges the mesh's
 * vertices into particles and creates the fabric and the cloth. Each frame UpdateFromSkin turns
 * the skinned vertices into constraints and remembers the buffers, and after the scene's step
 * ReadBack writes the particles into those same buffers, which must therefore still exist. A null
 * m_Cloth means that nothing is simulated: setters then just store their value and the frame
 * methods return early. Targets and collision spheres are given relative to the root bone's
 * position and rotation.
 */
#include "physics/Cloth.h"
#include "core/log/LogOutput.h"
#include "physics/CapsuleCollider.h"
#include "physics/CollisionMeshCooking.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "physics/SphereCollider.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/SkinnedMeshRenderer.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/Transform.h"
#include <algorithm>
#include <cmath>
#include <cstring>

using namespace physx;

namespace
{
Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v) { return FromPx(ToPx(q).rotate(ToPx(v))); }
Quaternionf Inverse(const Quaternionf& q) { return Conjugate(q); }

void ReportRange(const char* message) { LogOutput(message, 0, "", 0, LogModeError, 0, 0); }

// Clamps to [low, high] with the two messages; lowExclusive: 0 itself is
// out of range too (stored as low).
float ClampUnit(float value, bool lowExclusive)
{
    if (lowExclusive ? value <= 0.0f : value < 0.0f)
    {
        ReportRange(lowExclusive ? "value must be greater than 0" : "value must be greater than or equal to 0");
        return 0.0f;
    }
    if (value > 1.0f)
    {
        ReportRange("value must be smaller than or equal to 1");
        return 1.0f;
    }
    return value;
}

float ClampNonNegative(float value)
{
    if (value < 0.0f)
    {
        ReportRange("value must be greater than or equal to 0");
        return 0.0f;
    }
    return value;
}

float SphereRadius(const SphereCollider& collider)
{
    const Transform* transform = collider.GetGameObject().GetTransformPtr();
    const Vector3f scale = Abs(transform->GetWorldScaleLossy());
    // A sphere cannot stretch, so the largest axis scale counts: radius 0.5 at scale (1, -3, 2)
    // gives 1.5. The lower limit keeps the radius above zero.
    return std::max(collider.GetRadius() * std::max(scale.x, std::max(scale.y, scale.z)), 1e-5f);
}
} // namespace


Cloth::Cloth(MemLabelIdentifier label, ObjectCreationMode mode) : Quarn::Component(label, mode) {}

Cloth::~Cloth() { Release(); }

void Cloth::ReleaseBeforeDelete()
{
    // The cloth goes before the base class does its own cleanup. The destructor calls Release
    // again and then finds the pointers already null.
    Release();
    Quarn::Component::ReleaseBeforeDelete();
}

void Cloth::SetBendingStiffness(float value)
{
    m_BendingStiffness = ClampUnit(value, false);
    if (m_Cloth == nullptr)
        return;
    // The configuration is read, changed and written back, so its other fields keep their values.
    PxClothStretchConfig config = m_Cloth->getStretchConfig(PxClothFabricPhaseType::eBENDING);
    config.stiffness = m_BendingStiffness;
    m_Cloth->setStretchConfig(PxClothFabricPhaseType::eBENDING, config);
}

void Cloth::SetStretchingStiffness(float value)
{
    m_StretchingStiffness = ClampUnit(value, true);
    if (m_Cloth == nullptr)
        return;
    // Stretching covers the vertical and horizontal phases of the fabric; bending has its own
    // setter.
    for (PxClothFabricPhaseType::Enum type : {PxClothFabricPhaseType::eVERTICAL, PxClothFabricPhaseType::eHORIZONTAL})
    {
        PxClothStretchConfig config = m_Cloth->getStretchConfig(type);
        config.stiffness = m_StretchingStiffness;
        m_Cloth->setStretchConfig(type, config);
    }
}

void Cloth::SetUseTethers(bool value)
{
    m_UseTethers = value;
    ApplyTethers();
}

void Cloth::ApplyTethers()
{
    if (m_Cloth == nullptr)
        return;
    PxClothTetherConfig config;
    // Tethers tie free particles to fixed ones, so without fixed particles they are switched off
    // through a stiffness of 0, whatever the setting says. This relies on m_HasFixedParticles,
    // which Initialize works out before it applies the parameters.
    config.stiffness = m_UseTethers && m_HasFixedParticles ? 1.0f : 0.0f;
    config.stretchLimit = 1.0f;
    m_Cloth->setTetherConfig(config);
}

void Cloth::SetUseGravity(bool value)
{
    m_UseGravity = value;
    // The PhysX flag disables gravity, hence the negation.
    if (m_Cloth != nullptr)
        m_Cloth->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !value);
}

void Cloth::SetDamping(float value)
{
    m_Damping = ClampUnit(value, false);
    if (m_Cloth != nullptr)
        m_Cloth->setDampingCoefficient(PxVec3(m_Damping, m_Damping, m_Damping));
}

void Cloth::SetInertiaScale(float value)
{
    m_InertiaScale = value;
    if (m_Cloth != nullptr)
        m_Cloth->setInertiaScale(value);
}

void Cloth::SetFriction(float value)
{
    m_Friction = ClampUnit(value, false);
    if (m_Cloth != nullptr)
        m_Cloth->setFrictionCoefficient(m_Friction);
}

void Cloth::SetCollisionMassScale(float value)
{
    m_CollisionMassScale = ClampNonNegative(value);
    if (m_Cloth != nullptr)
        m_Cloth->setCollisionMassScale(m_CollisionMassScale);
}

void Cloth::SetUseContinuousCollision(bool value)
{
    m_UseContinuousCollision = value;
    if (m_Cloth != nullptr)
        m_Cloth->setClothFlag(PxClothFlag::eSWEPT_CONTACT, value);
}

void Cloth::SetUseVirtualParticles(bool value)
{
    m_UseVirtualParticles = value;
    if (m_Cloth == nullptr)
        return;
    if (!value)
    {
        // Zero counts remove the virtual particles that were set before.
        m_Cloth->setVirtualParticles(0, nullptr, 0, nullptr);
        return;
    }
    const size_t triangles = m_Triangles.size() / 3;
    // One virtual particle per triangle, described by four numbers: three particle indices and the
    // index of a weight triple. Triangle 2 fills entries 8 to 11. There is a single triple, equal
    // thirds, so the fourth number is 0 and the virtual particle sits at the triangle's centre.
    dynamic_array<PxU32> indices(triangles * 4, kMemTempAlloc);
    for (size_t t = 0; t < triangles; ++t)
    {
        indices[t * 4] = m_Triangles[t * 3];
        indices[t * 4 + 1] = m_Triangles[t * 3 + 1];
        indices[t * 4 + 2] = m_Triangles[t * 3 + 2];
        indices[t * 4 + 3] = 0;
    }
    const PxVec3 weights(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f);
    m_Cloth->setVirtualParticles(PxU32(triangles), indices.data(), 1, &weights);
}

void Cloth::SetSolverFrequency(uint32_t value)
{
    if (value == 0)
    {
        ReportRange("value must be greater than or equal to 1");
        value = 1;
    }
    m_SolverFrequency = value;
    if (m_Cloth != nullptr)
        m_Cloth->setSolverFrequency(float(value));
}

void Cloth::SetSleepThreshold(float value)
{
    m_SleepThreshold = ClampNonNegative(value);
    if (m_Cloth != nullptr)
        m_Cloth->setSleepLinearVelocity(m_SleepThreshold);
}

void Cloth::ApplyParameters()
{
    // Passing each stored value through its own setter clamps it again and sends it to the cloth.
    // A new parameter needs a line here, or a rebuilt cloth would start without it.
    SetBendingStiffness(m_BendingStiffness);
    SetStretchingStiffness(m_StretchingStiffness);
    SetUseTethers(m_UseTethers);
    SetUseGravity(m_UseGravity);
    SetDamping(m_Damping);
    SetInertiaScale(m_InertiaScale);
    SetFriction(m_Friction);
    SetCollisionMassScale(m_CollisionMassScale);
    SetUseContinuousCollision(m_UseContinuousCollision);
    SetUseVirtualParticles(m_UseVirtualParticles);
    SetSolverFrequency(m_SolverFrequency);
    SetSleepThreshold(m_SleepThreshold);
}

SkinnedMeshRenderer* Cloth::FindRenderer() const
{
    if (GetGameObjectPtr() == nullptr)
        return nullptr;
    const Quarn::GameObject& go = GetGameObject();
    // The first matching component in the object's order wins.
    for (int i = 0; i < go.GetComponentCount(); ++i)
        if (SkinnedMeshRenderer* renderer = dynamic_cast<SkinnedMeshRenderer*>(&go.GetComponentAtIndex(i)))
            return renderer;
    return nullptr;
}

Transform* Cloth::RootBone() const { return m_Renderer != nullptr ? m_Renderer->GetActualRootBone() : nullptr; }

void Cloth::Initialize()
{
    // Any earlier cloth goes first, so Initialize can be called again at any time. The early
    // returns below leave m_Cloth null, which the other methods test for.
    Release();
    m_Renderer = FindRenderer();
    if (m_Renderer == nullptr)
    {
        LogOutput("Cannot initialize Cloth: Missing SkinnedMeshRenderer component", 0, "", 0, LogModeError, GetInstanceID(), 0);
        return;
    }
    m_Renderer->SetCloth(this);
    Mesh* mesh = m_Renderer->GetMesh();
    if (mesh == nullptr)
        return;
    Transform* root = RootBone();
    m_RootBonePosition = root != nullptr ? root->GetPosition() : Vector3f(0, 0, 0);
    // Coefficients are stored per particle and mean nothing on another mesh, so a changed mesh or
    // vertex count drops them. A rebuild with the same mesh keeps them.
    if (PPtr<Mesh>(mesh) != m_Mesh || mesh->GetVertexCount() != m_VertexCount)
        m_Coefficients.clear();
    m_Mesh = PPtr<Mesh>(mesh);

    dynamic_array<Vector3f> positions(kMemPhysics);
    dynamic_array<uint16_t> triangles(kMemPhysics), remap(kMemPhysics);
    if (!ExtractCollisionData(*mesh, positions, triangles, remap))
    {
        LogOutput("Cannot initialize Cloth: Unable to extract collision mesh", 0, "", 0, LogModeError, GetInstanceID(), 0);
        return;
    }
    m_ParticlePositions.assign(positions.begin(), positions.end());
    m_Triangles.assign(triangles.begin(), triangles.end());
    // The remap holds one particle index per mesh vertex, so its size is the vertex count. Several
    // vertices can share a particle, which is why particles and vertices are counted separately.
    m_VertexToParticle.assign(remap.begin(), remap.end());
    m_ParticleCount = uint32_t(m_ParticlePositions.size());
    m_VertexCount = uint32_t(m_VertexToParticle.size());
    // Degenerate triangles go: the last one takes their place.
    size_t count = m_Triangles.size() / 3;
    // The index stays put after a removal because the triangle moved in has not been tested yet.
    // If triangle 1 of 4 is degenerate, triangle 3 takes its place, the count drops to 3 and index
    // 1 is tested again.
    for (size_t t = 0; t < count;)
    {
        const uint16_t* v = &m_Triangles[t * 3];
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2])
        {
            --count;
            // When the last triangle is itself the degenerate one, source and destination are the
            // same, which memmove allows.
            std::memmove(&m_Triangles[t * 3], &m_Triangles[count * 3], 3 * sizeof(uint16_t));
        }
        else
            ++t;
    }
    m_Triangles.resize_uninitialized(count * 3);
    ComputeNormals();
    m_ClothScene = GetOrCreateClothScene();
    PxPhysics* sdk = GetDynamicsSDK();
    if (m_ClothScene == nullptr || sdk == nullptr)
        return;
    const PxVec3 gravity = m_ClothScene->getGravity();

    const size_t old = m_Coefficients.size();
    // Resizing leaves new entries uninitialized, so those past the old size get the default of no
    // limits. Entries that were already there are kept.
    m_Coefficients.resize_uninitialized(m_ParticleCount);
    for (size_t i = old; i < m_ParticleCount; ++i)
        m_Coefficients[i] = ClothCoefficient();
    const Quaternionf rootRotation = root != nullptr ? root->GetRotation() : Quaternionf(0, 0, 0, 1);
    const Vector3f rootScale = root != nullptr ? root->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    dynamic_array<PxClothParticle> particles(m_ParticleCount, kMemTempAlloc);
    m_HasFixedParticles = false;
    bool anyFree = false;
    for (uint32_t i = 0; i < m_ParticleCount; ++i)
    {
        m_ParticlePositions[i] = RotateVectorByQuat(rootRotation, Scale(m_ParticlePositions[i], rootScale));
        // A particle that may not move at all gets inverse weight 0, which PhysX treats as
        // immovable. A positive maxDistance, the default included, makes it free.
        const bool free = m_Coefficients[i].maxDistance > 0.0f;
        particles[i] = PxClothParticle(ToPx(m_ParticlePositions[i]), free ? 1.0f : 0.0f);
        m_HasFixedParticles |= !free;
        anyFree |= free;
    }
    // An empty mesh ends here as well, since no particle sets anyFree. Beyond this point there is
    // at least one particle, which the address of particles[0] below needs.
    if (!anyFree)
    {
        LogOutput("All cloth particles are fixed so the Cloth component is not initialized", 0, "", 0, LogModeLog,
                  GetInstanceID(), 0);
        return;
    }
    PxClothMeshDesc desc;
    desc.points.data = particles.data();
    desc.points.stride = sizeof(PxClothParticle);
    desc.points.count = m_ParticleCount;
    // Position and inverse weight lie in the same struct, so both descriptions walk one buffer
    // with the same stride.
    desc.invMasses.data = &particles[0].invWeight;
    desc.invMasses.stride = sizeof(PxClothParticle);
    desc.invMasses.count = m_ParticleCount;
    desc.triangles.data = m_Triangles.data();
    // Three 16-bit indices per triangle make 6 bytes.
    desc.triangles.stride = 6;
    desc.triangles.count = PxU32(m_Triangles.size() / 3);
    desc.flags = PxMeshFlag::e16_BIT_INDICES;
    const PxVec3 gravityInRoot = ToPx(RotateVectorByQuat(Inverse(rootRotation), FromPx(gravity)));
    PxClothFabric* fabric = PxClothFabricCreate(*sdk, desc, gravityInRoot, true);
    if (fabric == nullptr)
    {
        LogOutput("Cannot initialize Cloth: Could not create PhysX PxClothFabric", 0, "", 0, LogModeError, GetInstanceID(), 0);
        return;
    }
    m_Cloth = sdk->createCloth(PxTransform(), *fabric, particles.data(), 0);
    if (m_Cloth == nullptr)
    {
        // No cloth refers to the fabric here, so Release could not find it later and it has to be
        // released now.
        fabric->release();
        return;
    }
    SetupColliders();
    m_Cloth->userData = this;
    m_ClothScene->addCloth(*m_Cloth);
    // Buffers remembered for an earlier cloth must not be written. ReadBack does nothing until
    // UpdateFromSkin has supplied new ones.
    m_LastVertices = nullptr;
    m_LastNormals = nullptr;
    UpdateBounds();
    // The setters reach PhysX only once m_Cloth exists, and two of them need the fixed-particle
    // flag and the cleaned triangle list from above.
    ApplyParameters();
}

void Cloth::UpdateBounds()
{
    // Callers make sure that m_Cloth is set. The factor 1 leaves the bounds at their own size, and
    // they are stored as centre and half size: 0 to 4 becomes centre 2, extent 2.
    const PxBounds3 bounds = m_Cloth->getWorldBounds(1.0f);
    const Vector3f minimum = FromPx(bounds.minimum), maximum = FromPx(bounds.maximum);
    m_Bounds = AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
}

void Cloth::ComputeNormals()
{
    m_ParticleNormals.resize_uninitialized(m_ParticlePositions.size());
    for (Vector3f& n : m_ParticleNormals)
        n = Vector3f(0, 0, 0);
    for (size_t t = 0; t + 2 < m_Triangles.size(); t += 3)
    {
        const uint16_t a = m_Triangles[t], b = m_Triangles[t + 1], c = m_Triangles[t + 2];
        if (a >= m_ParticlePositions.size() || b >= m_ParticlePositions.size() || c >= m_ParticlePositions.size())
            continue;
        // The cross product is left at its own length, twice the triangle's area, so large
        // triangles weigh more in a shared particle's normal.
        const Vector3f n = Cross(m_ParticlePositions[b] - m_ParticlePositions[a], m_ParticlePositions[c] - m_ParticlePositions[a]);
        m_ParticleNormals[a] += n;
        m_ParticleNormals[b] += n;
        m_ParticleNormals[c] += n;
    }
    for (Vector3f& n : m_ParticleNormals)
    {
        const float length = Magnitude(n);
        // A particle without triangles, or whose triangles cancel out, gets a zero normal instead
        // of a division by almost nothing.
        n = length > 1e-5f ? n / length : Vector3f(0, 0, 0);
    }
}

void Cloth::SetupColliders()
{
    if (m_Cloth == nullptr)
        return;
    // Capsules refer to spheres by index, so the order matters: first the distinct sphere
    // colliders in the order of this list, then two spheres per capsule collider.
    // UpdateColliderSpheres writes its list in the same order, and a change to one needs the same
    // change in the other.
    m_UsedSphereColliders.clear();
    struct CapsulePair
    {
        PxU32 first, second;
    };
    dynamic_array<CapsulePair> capsules(kMemTempAlloc);
    // Gives the sphere's slot, adding it on first use, or -1 for a missing collider. Pairs that
    // name the same collider share one slot, so capsules can be chained through a common sphere.
    auto useSphere = [&](const PPtr<SphereCollider>& sphere) -> int {
        if (sphere.Dereference() == nullptr)
            return -1;
        const int id = sphere.GetInstanceID();
        for (size_t i = 0; i < m_UsedSphereColliders.size(); ++i)
            if (m_UsedSphereColliders[i] == id)
                return int(i);
        m_UsedSphereColliders.push_back(id);
        return int(m_UsedSphereColliders.size() - 1);
    };
    for (const ClothSphereColliderPair& pair : m_SphereColliders)
    {
        const int first = useSphere(pair.first);
        const int second = useSphere(pair.second);
        // A pair with one collider missing, or the same one twice, adds no capsule, but its sphere
        // still collides.
        if (first >= 0 && second >= 0 && first != second)
            capsules.push_back(CapsulePair{PxU32(first), PxU32(second)});
    }
    // Capsule ends are numbered after the spheres. With 3 spheres and 2 capsule colliders the
    // pairs are (3, 4) and (5, 6).
    PxU32 next = PxU32(m_UsedSphereColliders.size());
    for (const PPtr<CapsuleCollider>& capsule : m_CapsuleColliders)
        if (capsule.Dereference() != nullptr)
        {
            capsules.push_back(CapsulePair{next, next + 1});
            next += 2;
        }
    // The spheres are computed and sent before the capsules, which refer to them by index.
    UpdateColliderSpheres();
    m_Cloth->setCollisionSpheres(m_CollisionSpheres.data(), PxU32(m_CollisionSpheres.size()));
    for (const CapsulePair& capsule : capsules)
        m_Cloth->addCollisionCapsule(capsule.first, capsule.second);
}

void Cloth::UpdateColliderSpheres()
{
    m_CollisionSpheres.clear();
    Transform* root = RootBone();
    Vector3f rootPosition(0, 0, 0);
    Quaternionf rootRotation(0, 0, 0, 1);
    if (root != nullptr)
        root->GetPositionAndRotation(rootPosition, rootRotation);
    const Quaternionf toRoot = Inverse(rootRotation);
    // Position and rotation of the root are taken out but not its scale, so distances and radii
    // stay in world units.
    auto intoRoot = [&](const Vector3f& world) { return RotateVectorByQuat(toRoot, world - rootPosition); };
    for (int32_t id : m_UsedSphereColliders)
    {
        SphereCollider* collider = dynamic_cast<SphereCollider*>(FindObjectInInstanceIDMap(id));
        if (collider == nullptr || collider->GetGameObjectPtr() == nullptr)
            continue;
        const Transform* transform = collider->GetGameObject().GetTransformPtr();
        m_CollisionSpheres.push_back(
            PxClothCollisionSphere(ToPx(intoRoot(transform->TransformPoint(collider->GetCenter()))), SphereRadius(*collider)));
    }
    for (const PPtr<CapsuleCollider>& reference : m_CapsuleColliders)
    {
        CapsuleCollider* capsule = reference.Dereference();
        if (capsule == nullptr)
            continue;
        const PxCapsuleGeometry geometry = capsule->ComputeCapsuleGeometry();
        const Matrix4x4f world = capsule->CapsuleWorldMatrix();
        const Vector3f centre = world.MultiplyPoint3(Vector3f(0, 0, 0));
        // The PhysX capsule lies along its own x axis, so its ends are one half height either way
        // from the centre. The matrix has unit scale, and the half height already contains the
        // transform's scale.
        const Vector3f axis = world.MultiplyVector3(Vector3f(geometry.halfHeight, 0, 0));
        m_CollisionSpheres.push_back(PxClothCollisionSphere(ToPx(intoRoot(centre + axis)), geometry.radius));
        m_CollisionSpheres.push_back(PxClothCollisionSphere(ToPx(intoRoot(centre - axis)), geometry.radius));
    }
}

void Cloth::UpdateFromSkin(void* vertices, void* normals, size_t stride)
{
    Mesh* mesh = m_Renderer != nullptr ? m_Renderer->GetMesh() : nullptr;
    // Rebuilds when there is no renderer yet, or when its mesh or vertex count no longer matches
    // the arrays kept here. Initialize can fail or find another renderer, so the pointers are
    // tested and the mesh is read again afterwards.
    if (m_Renderer == nullptr || PPtr<Mesh>(mesh) != m_Mesh || (mesh != nullptr && mesh->GetVertexCount() != m_VertexCount))
        Initialize();
    if (m_Cloth == nullptr || vertices == nullptr || m_Renderer == nullptr)
        return;
    mesh = m_Renderer->GetMesh();
    Transform* root = RootBone();
    Vector3f rootPosition(0, 0, 0);
    Quaternionf rootRotation(0, 0, 0, 1);
    Vector3f rootScale(1, 1, 1);
    if (root != nullptr)
    {
        root->GetPositionAndRotation(rootPosition, rootRotation);
        rootScale = root->GetWorldScaleLossy();
    }
    const PxTransform rootPose(ToPx(rootPosition), ToPx(rootRotation));
    // A target pose is reached over the coming step, so the root's movement acts on the cloth as
    // inertia. The reset further down sets the global pose instead, which jumps there at once.
    m_Cloth->setTargetPose(rootPose);
    const uint8_t* bytes = static_cast<const uint8_t*>(vertices);
    auto skinned = [&](uint32_t vertex) {
        Vector3f p;
        // Vertices are a byte stride apart in a buffer that can hold other data between them, so
        // the position is copied out byte by byte.
        std::memcpy(&p, bytes + size_t(vertex) * stride, sizeof(p));
        return p;
    };
    // The skinned position of each particle (its first vertex).
    dynamic_array<Vector3f> targets(m_ParticleCount, kMemTempAlloc);
    // Counting down lets the lowest vertex write last and win: if vertices 2 and 7 share a
    // particle, 7 is stored first and 2 replaces it.
    for (uint32_t v = m_VertexCount; v-- > 0;)
        if (m_VertexToParticle[v] < m_ParticleCount)
            targets[m_VertexToParticle[v]] = skinned(v);
    // Outside play mode this happens on each call, so the cloth is put back on the skinned pose
    // every time.
    if (m_Teleport || !IsInPlayMode())
    {
        m_Teleport = false;
        dynamic_array<PxClothParticle> particles(m_ParticleCount, kMemTempAlloc);
        const PxClothParticle* current = m_Cloth->lockParticleData();
        // The inverse weights are carried over so that fixed particles stay fixed.
        for (uint32_t i = 0; i < m_ParticleCount; ++i)
            particles[i] = PxClothParticle(ToPx(targets[i]), current[i].invWeight);
        // The same array serves as current and previous positions, so the particles start again
        // without velocity.
        m_Cloth->setParticles(particles.data(), particles.data());
        m_Cloth->setGlobalPose(rootPose);
        m_Cloth->clearInterpolation();
    }
    // A constraint sphere has a single radius, so an uneven scale is averaged: (1, 2, 3) gives 2.
    const float meanScale = (rootScale.x + rootScale.y + rootScale.z) / 3.0f;
    dynamic_array<PxClothParticleMotionConstraint> motion(m_ParticleCount, kMemTempAlloc);
    bool anyFinite = false;
    for (uint32_t i = 0; i < m_ParticleCount; ++i)
    {
        const float maxDistance = m_Coefficients[i].maxDistance;
        const bool finite = maxDistance < FLT_MAX;
        // The no-limit value is passed on as it is, because scaling it up would overflow to
        // infinity.
        motion[i] = PxClothParticleMotionConstraint(ToPx(targets[i]), finite ? maxDistance * meanScale : FLT_MAX);
        anyFinite |= finite;
    }
    // A simulation weight other than 1 needs the constraints even when no particle is limited,
    // because ReadBack takes the skinned positions from them.
    if (anyFinite || m_SimulationWeight != 1.0f)
        m_Cloth->setMotionConstraints(motion.data());
    else if (m_Cloth->getNbMotionConstraints() > 0)
        m_Cloth->setMotionConstraints(nullptr);
    if (normals != nullptr)
    {
        const uint8_t* normalBytes = static_cast<const uint8_t*>(normals);
        const float halfExtents = mesh != nullptr ? Magnitude(mesh->GetLocalAABB().m_Extent) : 0.0f;
        dynamic_array<PxClothParticleSeparationConstraint> separation(m_ParticleCount, kMemTempAlloc);
        bool anySeparation = false;
        for (uint32_t v = m_VertexCount; v-- > 0;)
        {
            const uint16_t i = m_VertexToParticle[v];
            if (i >= m_ParticleCount)
                continue;
            const ClothCoefficient& c = m_Coefficients[i];
            Vector3f n;
            std::memcpy(&n, normalBytes + size_t(v) * stride, sizeof(n));
            // The separation sphere lies behind the skin, with its centre the collision distance
            // plus r along the reversed normal. At scale 1, a collision distance of 0.1 and a
            // maxDistance of 0.25 give r = 0.5 when the mesh is large enough: the centre is 0.6
            // deep and the surface the particle must stay outside of is 0.1 deep.
            const float r = std::min(2.0f * c.maxDistance, halfExtents);
            const bool finite = c.collisionSphereDistance < FLT_MAX && c.maxDistance < FLT_MAX;
            separation[i] = finite ? PxClothParticleSeparationConstraint(ToPx(targets[i] - n * (c.collisionSphereDistance + r)), r * meanScale)
                                   : PxClothParticleSeparationConstraint(PxVec3(), 0.0f);
            anySeparation |= finite;
        }
        m_Cloth->setSeparationConstraints(anySeparation ? separation.data() : nullptr);
    }
    m_LastVertices = static_cast<uint8_t*>(vertices);
    m_LastNormals = static_cast<uint8_t*>(normals);
    m_Stride = int64_t(stride);
    // Colliders move with their transforms, so the spheres are computed again for each update. The
    // capsule pairs set by SetupColliders are not sent again.
    UpdateColliderSpheres();
    if (!m_CollisionSpheres.empty())
        m_Cloth->setCollisionSpheres(m_CollisionSpheres.data(), PxU32(m_CollisionSpheres.size()));
}

void Cloth::ReadBack()
{
    if (m_Cloth == nullptr || m_LastVertices == nullptr)
        return;
    const PxClothParticle* particles = m_Cloth->lockParticleData();
    dynamic_array<PxClothParticleMotionConstraint> motion(kMemTempAlloc);
    // Blending needs the skinned positions held by the motion constraints; without constraints the
    // simulated positions are used unchanged.
    const bool blend = m_SimulationWeight != 1.0f && m_Cloth->getNbMotionConstraints() > 0;
    if (blend)
    {
        motion.resize_uninitialized(m_Cloth->getNbMotionConstraints());
        m_Cloth->getMotionConstraints(motion.data());
    }
    for (uint32_t i = 0; i < m_ParticleCount; ++i)
    {
        Vector3f p = FromPx(particles[i].pos);
        // A weight of 0.25 takes a quarter of the simulated position and three quarters of the
        // skinned one.
        if (blend)
            p = p * m_SimulationWeight + FromPx(motion[i].pos) * (1.0f - m_SimulationWeight);
        m_ParticlePositions[i] = p;
    }
    for (uint32_t v = 0; v < m_VertexCount; ++v)
        if (m_VertexToParticle[v] < m_ParticleCount)
            std::memcpy(m_LastVertices + size_t(v) * size_t(m_Stride), &m_ParticlePositions[m_VertexToParticle[v]], sizeof(Vector3f));
    if (m_LastNormals != nullptr)
    {
        // The normals come from the positions just stored, blending included, and replace the
        // skinned ones in the buffer.
        ComputeNormals();
        for (uint32_t v = 0; v < m_VertexCount; ++v)
            if (m_VertexToParticle[v] < m_ParticleCount)
                std::memcpy(m_LastNormals + size_t(v) * size_t(m_Stride), &m_ParticleNormals[m_VertexToParticle[v]], sizeof(Vector3f));
    }
    UpdateBounds();
}

void Cloth::Release()
{
    if (m_Cloth != nullptr)
    {
        // The fabric is reached through the cloth, so it is fetched before the cloth goes, and it
        // is released second because the cloth uses it.
        PxClothFabric* fabric = m_Cloth->getFabric();
        m_Cloth->release();
        fabric->release();
        m_Cloth = nullptr;
    }
    // Another Cloth may have attached itself to the renderer since, and its link must stay.
    if (m_Renderer != nullptr && m_Renderer->GetCloth() == this)
        m_Renderer->SetCloth(nullptr);
    m_Renderer = nullptr;
    // The coefficients, mesh and vertex count are kept on purpose: Initialize compares them to
    // decide whether the coefficients still fit.
    m_ParticleCount = 0;
}
