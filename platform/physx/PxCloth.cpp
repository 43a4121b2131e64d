// Cloth over Bullet's soft body: fabrics, cloth objects, their parameters
// and the per-substep projections (motion and separation constraints,
// collision spheres and capsules, tethers).
#include "platform/physx/PxInternal.h"
#include <BulletSoftBody/btSoftBody.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>

namespace physx
{
// Builds a checked particle mesh with tether data from caller arrays, then makes soft bodies from
// it and moves them forward in time. A cloth keeps a pointer to its fabric and reads its tethers
// at each step, so the fabric must outlive the cloths made from it. Setters mostly just store
// values in the cloth's private state; StepCloth reads them, lets Bullet predict and solve each
// substep, then corrects particle positions and rebuilds velocities. Particles, constraints and
// collision shapes are in the cloth's own frame, and the pose matters only for gravity's direction
// and the world bounds. A scene lists its cloths without owning them, and each cloth points back
// to its scene.
struct PxClothFabricImpl
{
    PxVector<PxVec3> rest;
    PxVector<PxReal> invWeights;
    PxVector<PxU32> triangles;
    // Each particle's tether anchor (a fixed particle) and rest length;
    // anchor 0xFFFFFFFF for none.
    PxVector<PxU32> tetherAnchor;
    PxVector<PxReal> tetherLength;
};

// Everything behind one PxCloth. Per-particle arrays use the same index as the fabric's particles
// and the body's nodes.
struct PxClothImpl
{
    PxClothFabric* fabric = nullptr;
    PxScene* scene = nullptr;
    // The body keeps a pointer to this member, so this object must stay at one address for as long
    // as the body lives.
    btSoftBodyWorldInfo worldInfo;
    btSoftBody* body = nullptr;
    // Both materials belong to the body, which frees them; these are only shortcuts for changing
    // stiffness.
    btSoftBody::Material* stretch = nullptr;
    btSoftBody::Material* bend = nullptr;
    // Indexed by phase type. The setter refuses eINVALID, so slot 0 keeps its defaults.
    PxClothStretchConfig configs[PxClothFabricPhaseType::eCOUNT];
    PxClothTetherConfig tether;
    PxActorFlags actorFlags = 0;
    PxU32 clothFlags = 0;
    PxVec3 damping;
    PxReal inertiaScale = 1, friction = 0, collisionMassScale = 0, solverFrequency = 60, sleepVelocity = 0;
    // Flat groups of four: three particle indices, then an index into virtualWeights. Only groups
    // with all four in range are stored, and StepCloth relies on that.
    PxVector<PxU32> virtualIndices;
    PxVector<PxVec3> virtualWeights;
    PxVector<PxClothCollisionSphere> spheres;
    // Pairs of indices into spheres, kept in range by addCollisionCapsule and setCollisionSpheres.
    PxVector<std::pair<PxU32, PxU32>> capsules;
    // Either empty or one entry per particle; the same holds for separation.
    PxVector<PxClothParticleMotionConstraint> motion;
    PxVector<PxClothParticleSeparationConstraint> separation;
    // StepCloth copies target into pose when it starts, so a new target shows in getGlobalPose
    // only after a step or clearInterpolation.
    PxTransform pose, target;
    // Copy handed out by lockParticleData; mutable because that method is const.
    mutable PxVector<PxClothParticle> locked;

    // Vertical and horizontal edges share one link material, so the softer of the two settings
    // wins: 0.8 and 0.5 give 0.5. Bending links have a material of their own.
    void ApplyStiffness()
    {
        stretch->m_kLST = btScalar(std::min(configs[PxClothFabricPhaseType::eVERTICAL].stiffness,
                                            configs[PxClothFabricPhaseType::eHORIZONTAL].stiffness));
        bend->m_kLST = btScalar(configs[PxClothFabricPhaseType::eBENDING].stiffness);
    }
};

namespace
{
bool FiniteVec(const PxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Pushes the point out of the sphere (outside true) or into it.
bool ProjectSphere(btVector3& x, const btVector3& centre, btScalar radius, bool outside)
{
    const btVector3 d = x - centre;
    const btScalar length = d.length();
    if (outside ? length >= radius : length <= radius)
        return false;
    // Rescales the offset from the centre to the radius: with radius 2, an offset of (1, 0, 0)
    // becomes (2, 0, 0). Close to the centre there is no usable direction and the division would
    // blow up, so an outward push goes along +Y and an inward one lands on the centre.
    x = length > btScalar(1e-9) ? centre + d * (radius / length) : centre + btVector3(0, radius, 0) * (outside ? 1 : 0);
    return true;
}

// Pushes the point out of the tapered capsule between two spheres.
void ProjectCapsule(btVector3& x, const PxClothCollisionSphere& a, const PxClothCollisionSphere& b)
{
    const btVector3 pa = ToBt(a.pos), pb = ToBt(b.pos);
    const btVector3 axis = pb - pa;
    const btScalar length2 = axis.length2();
    // Position of the nearest axis point, 0 at a and 1 at b. When both centres coincide the axis
    // has no length, and t = 0 avoids dividing by zero and leaves just sphere a.
    btScalar t = length2 > 0 ? (x - pa).dot(axis) / length2 : 0;
    t = std::max(btScalar(0), std::min(btScalar(1), t));
    // The radius is blended along the axis: radii 1 and 3 at t = 0.25 give 1.5. The push is then
    // that of a sphere centred on the axis point.
    ProjectSphere(x, pa + axis * t, btScalar(a.radius + (b.radius - a.radius) * float(t)), true);
}
} // namespace

// Copies all it needs from the description, so the caller's arrays may go away afterwards. Neither
// the physics object nor the gravity direction is used. Tether anchors are chosen here from the
// description's inverse masses, not from the particles later given to createCloth.
PxClothFabric* PxClothFabricCreate(PxPhysics&, const PxClothMeshDesc& desc, const PxVec3&, bool useGeodesicTether)
{
    const PxU32 n = desc.points.count;
    const PxU32 t = desc.triangles.count;
    bool valid = desc.points.data != nullptr && n > 0 && desc.triangles.data != nullptr && t > 0;
    PxClothFabricImpl* impl = PxNew<PxClothFabricImpl>("PxClothFabricImpl");
    if (valid)
    {
        const unsigned char* points = static_cast<const unsigned char*>(desc.points.data);
        // A stride of 0 means tightly packed data; the same convention holds for the masses and
        // triangles below.
        const PxU32 pointStride = desc.points.stride != 0 ? desc.points.stride : PxU32(sizeof(PxVec3));
        impl->rest.resize(n);
        // Without inverse masses every particle weighs 1, so none is fixed and no tethers arise.
        impl->invWeights.assign(n, 1.0f);
        for (PxU32 i = 0; i < n; ++i)
        {
            // Copied bytewise because a caller's stride need not keep the elements aligned.
            std::memcpy(&impl->rest[i], points + size_t(i) * pointStride, sizeof(PxVec3));
            valid &= FiniteVec(impl->rest[i]);
            if (desc.invMasses.data != nullptr)
            {
                const PxU32 stride = desc.invMasses.stride != 0 ? desc.invMasses.stride : PxU32(sizeof(PxReal));
                std::memcpy(&impl->invWeights[i], static_cast<const unsigned char*>(desc.invMasses.data) + size_t(i) * stride,
                            sizeof(PxReal));
            }
        }
        const bool small = (desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0;
        // The stride is per triangle, not per index: three 2-byte indices make 6 bytes, three
        // 4-byte ones make 12.
        const PxU32 stride = desc.triangles.stride != 0 ? desc.triangles.stride : PxU32(small ? 6 : 12);
        const unsigned char* bytes = static_cast<const unsigned char*>(desc.triangles.data);
        impl->triangles.resize(size_t(t) * 3);
        // Runs over corners: i = 7 is corner 1 of triangle 2. It stops at the first bad index, and
        // does not start if a position was not finite.
        for (PxU32 i = 0; i < t * 3 && valid; ++i)
        {
            PxU32 index = 0;
            if (small)
            {
                PxU16 v;
                std::memcpy(&v, bytes + size_t(i / 3) * stride + size_t(i % 3) * 2, 2);
                index = v;
            }
            else
                std::memcpy(&index, bytes + size_t(i / 3) * stride + size_t(i % 3) * 4, 4);
            // Later code uses these indices on the particle arrays without checking them again, so
            // this test must stay ahead of the tether search.
            valid = index < n;
            impl->triangles[i] = index;
        }
    }
    if (!valid)
    {
        PxDelete(impl);
        PX_REPORT(PxErrorCode::eINVALID_PARAMETER, "PxClothFabricCreate: empty or out-of-range mesh data");
        return nullptr;
    }
    // Tethers: the nearest fixed particle along the links (geodesic) or in
    // space, found by a shortest-path search from every fixed particle.
    impl->tetherAnchor.assign(n, 0xFFFFFFFF);
    // FLT_MAX stands for not reached yet, so any real distance replaces it. A particle that is
    // never reached keeps it, along with the no-anchor mark.
    impl->tetherLength.assign(n, FLT_MAX);
    // Links are stored in both directions. An edge shared by two triangles is listed twice, which
    // costs time but changes no result.
    PxVector<PxVector<PxU32>> neighbours(n);
    for (size_t i = 0; i < impl->triangles.size(); i += 3)
        for (int k = 0; k < 3; ++k)
        {
            const PxU32 a = impl->triangles[i + k], b = impl->triangles[i + (k + 1) % 3];
            neighbours[a].push_back(b);
            neighbours[b].push_back(a);
        }
    // Work queue ordered by distance, then index, so its first entry is the closest particle still
    // to be expanded.
    std::set<std::pair<float, PxU32>> open;
    for (PxU32 i = 0; i < n; ++i)
        if (impl->invWeights[i] <= 0)
        {
            // A fixed particle is its own anchor at distance 0. Starting from all of them at once
            // gives each reachable particle its nearest one in a single search.
            impl->tetherAnchor[i] = i;
            impl->tetherLength[i] = 0;
            open.insert(std::make_pair(0.0f, i));
        }
    if (useGeodesicTether)
        while (!open.empty())
        {
            const PxU32 i = open.begin()->second;
            open.erase(open.begin());
            for (PxU32 j : neighbours[i])
            {
                // Distances add up along the links: in a chain 0-1-2 with unit spacing and 0
                // fixed, particle 1 gets length 1 and particle 2 gets 2, both anchored to 0.
                const float d = impl->tetherLength[i] + (impl->rest[i] - impl->rest[j]).magnitude();
                if (d < impl->tetherLength[j])
                {
                    // The old entry has to go before the length changes, since the old length is
                    // part of its key. For a particle not yet queued this erases nothing.
                    open.erase(std::make_pair(impl->tetherLength[j], j));
                    impl->tetherLength[j] = d;
                    impl->tetherAnchor[j] = impl->tetherAnchor[i];
                    open.insert(std::make_pair(d, j));
                }
            }
        }
    else
        for (PxU32 i = 0; i < n; ++i)
            for (PxU32 f = 0; f < n; ++f)
                if (impl->invWeights[f] <= 0 && (impl->rest[i] - impl->rest[f]).magnitude() < impl->tetherLength[i])
                {
                    // The straight-line variant compares every particle with every fixed one, so
                    // its cost grows with their product. On equal distances the lower index stays,
                    // because the comparison is strict.
                    impl->tetherLength[i] = (impl->rest[i] - impl->rest[f]).magnitude();
                    impl->tetherAnchor[i] = f;
                }
    PxClothFabric* fabric = PxNew<PxClothFabric>("PxClothFabric");
    fabric->m_Impl = impl;
    return fabric;
}

// Cloths made from this fabric still point to it, so release them first.
void PxClothFabric::release()
{
    PxDelete(m_Impl);
    PxDelete(this);
}

PxU32 PxClothFabric::getNbParticles() const { return PxU32(m_Impl->rest.size()); }

// The particles array must hold one entry per fabric particle. Their positions become the rest
// shape of the links, while tether lengths come from the fabric's own points.
PxCloth* PxPhysics::createCloth(const PxTransform& globalPose, PxClothFabric& fabric, const PxClothParticle* particles, PxU32 flags)
{
    if (!m_Cloth || particles == nullptr)
    {
        PX_REPORT(PxErrorCode::eINVALID_OPERATION, "PxPhysics::createCloth: cloth is not registered or there are no particles");
        return nullptr;
    }
    const PxClothFabricImpl& data = *fabric.m_Impl;
    const int n = int(data.rest.size());
    PxClothImpl* impl = PxNew<PxClothImpl>("PxClothImpl");
    impl->fabric = &fabric;
    impl->pose = impl->target = globalPose;
    impl->clothFlags = flags;
    // This world info belongs to the cloth alone. Gravity stays zero until StepCloth writes it,
    // already turned into the cloth's frame.
    impl->worldInfo.m_gravity.setZero();
    impl->worldInfo.air_density = 0;
    impl->worldInfo.water_density = 0;
    impl->worldInfo.m_broadphase = nullptr;
    PxVector<btVector3> positions{size_t(n)};
    PxVector<btScalar> masses(static_cast<size_t>(n), btScalar(0));
    for (int i = 0; i < n; ++i)
    {
        positions[size_t(i)] = ToBt(particles[i].pos);
        // Bullet takes masses and inverts them itself: an inverse weight of 4 becomes mass 0.25.
        // Mass 0 is Bullet's mark for an immovable node, which matches a weight of 0 here.
        masses[size_t(i)] = particles[i].invWeight > 0 ? btScalar(1) / btScalar(particles[i].invWeight) : btScalar(0);
    }
    impl->body = PxNew<btSoftBody>("btSoftBody", &impl->worldInfo, n, positions.data(), masses.data());
    btSoftBody& body = *impl->body;
    // The soft body's constructor creates this first material, so it can be reused for the edge
    // links.
    impl->stretch = body.m_materials[0];
    impl->bend = body.appendMaterial();
    // Neighbouring triangles share edges, and a doubled link would be solved twice and act
    // stiffer. Sorting the two ends makes (3, 1) and (1, 3) the same key; edges with equal ends
    // are skipped.
    std::set<std::pair<PxU32, PxU32>> edges;
    for (size_t i = 0; i < data.triangles.size(); i += 3)
    {
        body.appendFace(int(data.triangles[i]), int(data.triangles[i + 1]), int(data.triangles[i + 2]));
        for (int k = 0; k < 3; ++k)
        {
            PxU32 a = data.triangles[i + k], b = data.triangles[i + (k + 1) % 3];
            if (a > b)
                std::swap(a, b);
            if (a != b && edges.insert(std::make_pair(a, b)).second)
                body.appendLink(int(a), int(b), impl->stretch);
        }
    }
    // Links particles that are two edges apart, working from the links already present, so it must
    // follow the loop above.
    body.generateBendingConstraints(2, impl->bend);
    // Bullet's own soft body collisions are off; contact comes from the projections in StepCloth.
    body.m_cfg.collisions = 0;
    body.m_cfg.kDP = 0;
    // One solver pass per substep, so the solver frequency decides how much solving a step gets.
    body.m_cfg.piterations = 1;
    impl->ApplyStiffness();
    PxCloth* cloth = PxNew<PxCloth>("PxCloth");
    cloth->m_Impl = impl;
    return cloth;
}

void PxCloth::release()
{
    // Leaves the scene first, so that its list never holds a dead pointer. The body goes before
    // the private state, which holds both the pointer to it and the world info it refers to. The
    // fabric is left alone.
    if (m_Impl->scene != nullptr)
        m_Impl->scene->removeCloth(*this);
    PxDelete(m_Impl->body);
    PxDelete(m_Impl);
    PxDelete(this);
}

PxClothFabric* PxCloth::getFabric() const { return m_Impl->fabric; }
PxU32 PxCloth::getNbParticles() const { return PxU32(m_Impl->body->m_nodes.size()); }
PxScene* PxCloth::getScene() const { return m_Impl->scene; }

void PxCloth::setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config)
{
    if (type <= PxClothFabricPhaseType::eINVALID || type >= PxClothFabricPhaseType::eCOUNT)
        return;
    m_Impl->configs[type] = config;
    m_Impl->ApplyStiffness();
}
PxClothStretchConfig PxCloth::getStretchConfig(PxClothFabricPhaseType::Enum type) const
{
    // An out-of-range type yields a default configuration instead of reading past the array.
    return type > PxClothFabricPhaseType::eINVALID && type < PxClothFabricPhaseType::eCOUNT ? m_Impl->configs[type]
                                                                                             : PxClothStretchConfig();
}
void PxCloth::setTetherConfig(const PxClothTetherConfig& config) { m_Impl->tether = config; }
PxClothTetherConfig PxCloth::getTetherConfig() const { return m_Impl->tether; }
void PxCloth::setActorFlag(PxActorFlag::Enum flag, bool value)
{
    m_Impl->actorFlags = value ? (m_Impl->actorFlags | flag) : (m_Impl->actorFlags & ~PxU32(flag));
}
PxActorFlags PxCloth::getActorFlags() const { return m_Impl->actorFlags; }
void PxCloth::setClothFlag(PxClothFlag::Enum flag, bool value)
{
    m_Impl->clothFlags = value ? (m_Impl->clothFlags | flag) : (m_Impl->clothFlags & ~PxU32(flag));
}
PxU32 PxCloth::getClothFlags() const { return m_Impl->clothFlags; }
void PxCloth::setDampingCoefficient(const PxVec3& damping)
{
    m_Impl->damping = damping;
    // Bullet has one damping factor for all axes, so the three are averaged and clamped to 0..1:
    // (0.2, 0.2, 0.5) gives 0.3. The getter still returns the vector as it was set.
    m_Impl->body->m_cfg.kDP = btScalar(std::max(0.0f, std::min(1.0f, (damping.x + damping.y + damping.z) / 3.0f)));
}
PxVec3 PxCloth::getDampingCoefficient() const { return m_Impl->damping; }
void PxCloth::setInertiaScale(PxReal scale) { m_Impl->inertiaScale = scale; }
PxReal PxCloth::getInertiaScale() const { return m_Impl->inertiaScale; }
void PxCloth::setFrictionCoefficient(PxReal friction)
{
    m_Impl->friction = friction;
    m_Impl->body->m_cfg.kDF = btScalar(friction);
}
PxReal PxCloth::getFrictionCoefficient() const { return m_Impl->friction; }
void PxCloth::setCollisionMassScale(PxReal scale) { m_Impl->collisionMassScale = scale; }
PxReal PxCloth::getCollisionMassScale() const { return m_Impl->collisionMassScale; }
// At least 1, so the getter may return more than was passed in.
void PxCloth::setSolverFrequency(PxReal frequency) { m_Impl->solverFrequency = std::max(1.0f, frequency); }
PxReal PxCloth::getSolverFrequency() const { return m_Impl->solverFrequency; }
void PxCloth::setSleepLinearVelocity(PxReal velocity) { m_Impl->sleepVelocity = velocity; }
PxReal PxCloth::getSleepLinearVelocity() const { return m_Impl->sleepVelocity; }

void PxCloth::setVirtualParticles(PxU32 numParticles, const PxU32* indices, PxU32 numWeights, const PxVec3* weights)
{
    m_Impl->virtualIndices.clear();
    m_Impl->virtualWeights.clear();
    if (numParticles == 0 || numWeights == 0 || indices == nullptr || weights == nullptr)
        return;
    const PxU32 n = getNbParticles();
    // Groups with an index out of range are dropped silently, so getNbVirtualParticles can return
    // less than numParticles.
    for (PxU32 i = 0; i < numParticles; ++i)
        if (indices[i * 4] < n && indices[i * 4 + 1] < n && indices[i * 4 + 2] < n && indices[i * 4 + 3] < numWeights)
            m_Impl->virtualIndices.insert(m_Impl->virtualIndices.end(), indices + i * 4, indices + i * 4 + 4);
    m_Impl->virtualWeights.assign(weights, weights + numWeights);
}
PxU32 PxCloth::getNbVirtualParticles() const { return PxU32(m_Impl->virtualIndices.size() / 4); }

void PxCloth::setCollisionSpheres(const PxClothCollisionSphere* spheres, PxU32 count)
{
    m_Impl->spheres.assign(spheres, spheres + count);
    // Fewer spheres can leave capsules pointing past the end. With a new count of 2, a capsule (0,
    // 2) is removed and (0, 1) stays, now using the new spheres.
    m_Impl->capsules.erase(std::remove_if(m_Impl->capsules.begin(), m_Impl->capsules.end(),
                                          [&](const std::pair<PxU32, PxU32>& c) { return c.first >= count || c.second >= count; }),
                           m_Impl->capsules.end());
}
PxU32 PxCloth::getNbCollisionSpheres() const { return PxU32(m_Impl->spheres.size()); }
void PxCloth::addCollisionCapsule(PxU32 first, PxU32 second)
{
    if (first < m_Impl->spheres.size() && second < m_Impl->spheres.size())
        m_Impl->capsules.push_back(std::make_pair(first, second));
}
PxU32 PxCloth::getNbCollisionCapsules() const { return PxU32(m_Impl->capsules.size()); }

void PxCloth::setMotionConstraints(const PxClothParticleMotionConstraint* constraints)
{
    if (constraints == nullptr)
        m_Impl->motion.clear();
    else
        m_Impl->motion.assign(constraints, constraints + getNbParticles());
}
PxU32 PxCloth::getNbMotionConstraints() const { return PxU32(m_Impl->motion.size()); }
bool PxCloth::getMotionConstraints(PxClothParticleMotionConstraint* out) const
{
    if (m_Impl->motion.empty())
        return false;
    std::copy(m_Impl->motion.begin(), m_Impl->motion.end(), out);
    return true;
}
void PxCloth::setSeparationConstraints(const PxClothParticleSeparationConstraint* constraints)
{
    if (constraints == nullptr)
        m_Impl->separation.clear();
    else
        m_Impl->separation.assign(constraints, constraints + getNbParticles());
}
PxU32 PxCloth::getNbSeparationConstraints() const { return PxU32(m_Impl->separation.size()); }

void PxCloth::setGlobalPose(const PxTransform& pose) { m_Impl->pose = m_Impl->target = pose; }
PxTransform PxCloth::getGlobalPose() const { return m_Impl->pose; }
void PxCloth::setTargetPose(const PxTransform& pose) { m_Impl->target = pose; }

// Null current keeps the present positions. Velocities are zeroed in either case, and the weights
// in the arrays are ignored, so a particle cannot be fixed or freed this way.
void PxCloth::setParticles(const PxClothParticle* current, const PxClothParticle* previous)
{
    btSoftBody& body = *m_Impl->body;
    for (int i = 0; i < body.m_nodes.size(); ++i)
    {
        btSoftBody::Node& node = body.m_nodes[i];
        if (current != nullptr)
            node.m_x = ToBt(current[i].pos);
        node.m_q = previous != nullptr ? ToBt(previous[i].pos) : node.m_x;
        node.m_v.setZero();
    }
}

void PxCloth::clearInterpolation() { m_Impl->pose = m_Impl->target; }

const PxClothParticle* PxCloth::lockParticleData() const
{
    const btSoftBody& body = *m_Impl->body;
    // The same buffer is refilled on each call. It is a snapshot, so later movement shows only
    // after calling again, and a new call overwrites what an earlier pointer shows.
    m_Impl->locked.resize(size_t(body.m_nodes.size()));
    for (int i = 0; i < body.m_nodes.size(); ++i)
        m_Impl->locked[size_t(i)] = PxClothParticle(FromBt(body.m_nodes[i].m_x), float(body.m_nodes[i].m_im));
    return m_Impl->locked.data();
}

PxBounds3 PxCloth::getWorldBounds(float inflation) const
{
    const btSoftBody& body = *m_Impl->body;
    PxBounds3 bounds;
    if (body.m_nodes.size() == 0)
        return bounds;
    // Starts inside out so that the first particle sets both corners.
    PxVec3 minimum(FLT_MAX, FLT_MAX, FLT_MAX), maximum(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (int i = 0; i < body.m_nodes.size(); ++i)
    {
        const PxVec3 p = m_Impl->pose.transform(FromBt(body.m_nodes[i].m_x));
        minimum = PxVec3(std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z));
        maximum = PxVec3(std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z));
    }
    // Scales about the centre: an extent of 0 to 10 with inflation 1.01 has centre 5 and half size
    // 5.05, giving -0.05 to 10.05.
    const PxVec3 centre = (minimum + maximum) * 0.5f, half = (maximum - minimum) * (0.5f * inflation);
    bounds.minimum = centre - half;
    bounds.maximum = centre + half;
    return bounds;
}

void StepCloth(PxCloth& cloth, PxReal dt, const PxVec3& gravity)
{
    PxClothImpl& impl = *cloth.m_Impl;
    btSoftBody& body = *impl.body;
    // The target is taken over at once for the whole step, not blended across the substeps.
    impl.pose = impl.target;
    // Gravity in the cloth's frame.
    const PxVec3 g = (impl.actorFlags & PxActorFlag::eDISABLE_GRAVITY) != 0 ? PxVec3() : impl.pose.q.getConjugate().rotate(gravity);
    impl.worldInfo.m_gravity = ToBt(g);
    // Solver frequency times dt, rounded: 120 at a dt of 1/30 gives 4 substeps. Beyond the cap of
    // 64 the substeps get longer instead of more numerous.
    const int substeps = std::max(1, std::min(64, int(std::lround(impl.solverFrequency * dt))));
    const btScalar h = btScalar(dt) / btScalar(substeps);
    const PxClothFabricImpl& fabric = *impl.fabric->m_Impl;
    for (int step = 0; step < substeps; ++step)
    {
        body.predictMotion(h);
        // Bullet's soft body gives every node gravity: fixed particles stay.
        for (int i = 0; i < body.m_nodes.size(); ++i)
            if (body.m_nodes[i].m_im <= 0)
            {
                // The prediction saved the earlier position in m_q. Restoring it before the solve
                // lets the links pull against the true pinned position.
                body.m_nodes[i].m_x = body.m_nodes[i].m_q;
                body.m_nodes[i].m_v.setZero();
            }
        body.solveConstraints();
        // Set when a projection changes a position, as velocities must then be worked out again.
        bool moved = false;
        for (int i = 0; i < body.m_nodes.size(); ++i)
        {
            btSoftBody::Node& node = body.m_nodes[i];
            if (node.m_im <= 0)
                continue;
            btVector3 x = node.m_x;
            if (impl.tether.stiffness > 0 && size_t(i) < fabric.tetherAnchor.size() && fabric.tetherAnchor[size_t(i)] != 0xFFFFFFFF)
            {
                const btVector3 anchor = body.m_nodes[int(fabric.tetherAnchor[size_t(i)])].m_x;
                // The tether only pulls inwards, and only past this limit. With limit 2, length 3
                // and stiffness 0.5, half of the excess is removed and the length becomes 2.5.
                const btScalar limit = btScalar(fabric.tetherLength[size_t(i)] * impl.tether.stretchLimit);
                const btVector3 d = x - anchor;
                const btScalar length = d.length();
                if (length > limit && length > 0)
                    x = x - d * ((length - limit) / length * btScalar(impl.tether.stiffness));
            }
            // The projections run one after another on the same point and later ones win: a
            // collision shape can push a particle back out of its motion sphere.
            if (size_t(i) < impl.motion.size() && impl.motion[size_t(i)].radius < FLT_MAX)
                ProjectSphere(x, ToBt(impl.motion[size_t(i)].pos), btScalar(std::max(0.0f, impl.motion[size_t(i)].radius)), false);
            if (size_t(i) < impl.separation.size() && impl.separation[size_t(i)].radius < FLT_MAX)
                ProjectSphere(x, ToBt(impl.separation[size_t(i)].pos), btScalar(impl.separation[size_t(i)].radius), true);
            for (const PxClothCollisionSphere& sphere : impl.spheres)
                ProjectSphere(x, ToBt(sphere.pos), btScalar(sphere.radius), true);
            for (const std::pair<PxU32, PxU32>& capsule : impl.capsules)
                ProjectCapsule(x, impl.spheres[capsule.first], impl.spheres[capsule.second]);
            if (x != node.m_x)
            {
                node.m_x = x;
                moved = true;
            }
        }
        // Virtual particles: a point of a triangle inside a sphere moves the
        // triangle's particles out by its weights.
        for (size_t v = 0; v + 3 < impl.virtualIndices.size(); v += 4)
        {
            // No bounds check is needed, because setVirtualParticles stored only valid indices.
            const PxVec3& w = impl.virtualWeights[impl.virtualIndices[v + 3]];
            btSoftBody::Node* nodes[3] = {&body.m_nodes[int(impl.virtualIndices[v])], &body.m_nodes[int(impl.virtualIndices[v + 1])],
                                          &body.m_nodes[int(impl.virtualIndices[v + 2])]};
            // Weighted blend of the three corners: weights (0.5, 0.5, 0) give the middle of the
            // first edge.
            const btVector3 point = nodes[0]->m_x * btScalar(w.x) + nodes[1]->m_x * btScalar(w.y) + nodes[2]->m_x * btScalar(w.z);
            btVector3 pushed = point;
            for (const PxClothCollisionSphere& sphere : impl.spheres)
                ProjectSphere(pushed, ToBt(sphere.pos), btScalar(sphere.radius), true);
            const btVector3 delta = pushed - point;
            // The point touched no sphere, so its triangle stays as it is. Capsules are not tested
            // for virtual particles.
            if (delta.length2() == 0)
                continue;
            // All free corners move by the same offset, which keeps the triangle's shape when none
            // is fixed; fixed corners stay.
            for (btSoftBody::Node* node : nodes)
                if (node->m_im > 0)
                    node->m_x += delta;
            moved = true;
        }
        if (moved)
            for (int i = 0; i < body.m_nodes.size(); ++i)
                body.m_nodes[i].m_v = (body.m_nodes[i].m_x - body.m_nodes[i].m_q) / h;
        body.integrateMotion();
    }
}

void PxScene::addCloth(PxCloth& cloth)
{
    // A cloth can be in one scene at a time, and the list must not change while a simulation runs.
    if (cloth.m_Impl->scene != nullptr || m_Impl->running)
    {
        PX_REPORT(PxErrorCode::eINVALID_OPERATION, "PxScene::addCloth: the cloth has a scene or the simulation is running");
        return;
    }
    cloth.m_Impl->scene = this;
    m_Impl->cloths.push_back(&cloth);
}

void PxScene::removeCloth(PxCloth& cloth)
{
    // A cloth of another scene, or of none, is ignored. Past this test the cloth is in the list,
    // because addCloth sets both together, so the search below finds it.
    if (cloth.m_Impl->scene != this)
        return;
    PxVector<PxCloth*>& list = m_Impl->cloths;
    list.erase(std::find(list.begin(), list.end(), &cloth));
    cloth.m_Impl->scene = nullptr;
}

PxU32 PxScene::getNbCloths() const { return PxU32(m_Impl->cloths.size()); }

PxU32 PxScene::getCloths(PxCloth** buffer, PxU32 bufferSize) const
{
    // Copies no more than fits and returns the number written; getNbCloths gives the size needed
    // for all.
    const PxU32 n = std::min(bufferSize, PxU32(m_Impl->cloths.size()));
    std::copy(m_Impl->cloths.begin(), m_Impl->cloths.begin() + n, buffer);
    return n;
}
} // namespace physx
