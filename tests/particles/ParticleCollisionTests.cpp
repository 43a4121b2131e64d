#include "ParticleSystemTestSupport.h"
#include "core/utility/ModuleInterfaces.h"
#include "particles/ParticleCollisionCache.h"
#include "physics/IRaycast.h"
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

using namespace particletest;

namespace
{
// The world is the ground plane y = 0 of two colliders: x < 0 belongs to
// body 20 (collider 21), x >= 0 to body 10 (collider 11). Counts the rays.
class GroundRaycast : public IRaycast
{
public:
    int IntersectSegments(const RaycastSegment* segments, int count, RaycastSegmentHit* hits, uint32_t, bool staticOnly) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Calls += 1;
        m_Rays += count;
        m_StaticOnly = staticOnly;
        int found = 0;
        for (int i = 0; i < count; ++i)
        {
            const RaycastSegment& s = segments[i];
            if (!(s.start.y >= 0.0f && s.end.y < 0.0f))
                continue;
            const float t = s.start.y / (s.start.y - s.end.y);
            RaycastSegmentHit& hit = hits[found++];
            hit.segmentIndex = i;
            hit.point = s.start + (s.end - s.start) * t;
            hit.normal = Vector3f(0, 1, 0);
            hit.colliderInstanceID = hit.point.x < 0.0f ? leftCollider : rightCollider;
            hit.ownerInstanceID = hit.point.x < 0.0f ? leftBody : rightBody;
        }
        return found;
    }
    bool Raycast(const Ray&, float, uint32_t, RaycastHit&) override { return false; }
    void RaycastAll(const Ray&, float, uint32_t, dynamic_array<RaycastHit>&) override {}
    Quarn::GameObject* GetHitOwner(const RaycastHit&) override { return nullptr; }

    int32_t leftCollider = 21, leftBody = 20, rightCollider = 11, rightBody = 10;
    std::mutex m_Mutex;
    int m_Calls = 0;
    int m_Rays = 0;
    bool m_StaticOnly = false;
};

struct Particle
{
    Vector3f position;
    Vector3f velocity;
    float lifetime = 1.0f;
};

class ParticleCollisionTest : public ParticleSystemTest
{
protected:
    void TearDown() override
    {
        SetIRaycast(nullptr);
        ParticleSystemTest::TearDown();
    }
    static void Fill(ParticleBuffer& buffer, std::initializer_list<Particle> particles)
    {
        buffer.array_resize(particles.size());
        size_t i = 0;
        for (const Particle& p : particles)
        {
            buffer.position[i] = p.position;
            buffer.velocity[i] = p.velocity;
            buffer.animatedVelocity[i] = Vector3f(0, 0, 0);
            buffer.rotation[i] = 0.0f;
            buffer.size[i] = 1.0f;
            buffer.color[i] = ColorRGBA32(255, 255, 255, 255);
            buffer.randomSeed[i] = 1u;
            buffer.lifetime[i] = p.lifetime;
            buffer.startLifetime[i] = 1.0f;
            ++i;
        }
    }
    ParticleSystemState m_State;
    ParticleSystemRunState m_Run;
    ParticleBuffer m_Buffer;
};

void ExpectNear(const Vector3f& a, const Vector3f& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// Against the plane y = 0 (radius 0.01), a particle just below it moving
// down and along x.
TEST_F(ParticleCollisionTest, PlaneResponses)
{
    struct Case
    {
        const char* name;
        float bounce, dampen, energyLoss, minKillSpeed;
        Vector3f velocity;
        bool dies;
    };
    const Case cases[] = {
        {"mirror", 1.0f, 0.0f, 0.0f, 0.0f, Vector3f(1, 2, 0), false},
        {"flatten", 0.0f, 0.0f, 0.0f, 0.0f, Vector3f(1, 0, 0), false},
        {"double", 2.0f, 0.0f, 0.0f, 0.0f, Vector3f(1, 4, 0), false},
        {"rest", 1.0f, 1.0f, 0.0f, 0.0f, Vector3f(0, 0, 0), false},
        {"rest and die", 1.0f, 1.0f, 0.0f, 0.1f, Vector3f(0, 0, 0), true},
        {"energy", 1.0f, 0.0f, 1.0f, 0.0f, Vector3f(1, 2, 0), true},
    };
    for (const Case& c : cases)
    {
        CollisionModule module;
        module.bounce = c.bounce;
        module.dampen = c.dampen;
        module.energyLossOnCollision = c.energyLoss;
        module.minKillSpeed = c.minKillSpeed;
        m_Run.collisionPlanes.clear();
        m_Run.collisionPlanes.push_back(Plane(0, 1, 0, 0));
        Fill(m_Buffer, {{Vector3f(0, -0.02f, 0), Vector3f(1, -2, 0), 0.9f}});
        module.Update(m_State, m_Run, m_Buffer, 0, 0.02f);
        ASSERT_EQ(m_Buffer.array_size(), c.dies ? 0u : 1u) << c.name;
        if (c.dies)
            continue;
        ExpectNear(m_Buffer.velocity[0], c.velocity, c.name);
        if (c.dampen == 1.0f)
        {
            // At the hit point: on the line of motion at the radius.
            ExpectNear(m_Buffer.position[0], Vector3f(-0.015f, 0.01f, 0), c.name);
        }
    }
}

// Of two planes that both reach the particle only the first acts; a particle
// at rest within the radius is never moved; no resolving plane, nothing.
TEST_F(ParticleCollisionTest, FirstPlaneOnlyAndRestingParticlesStay)
{
    CollisionModule module;
    m_Run.collisionPlanes.push_back(Plane(0, 1, 0, 0));
    m_Run.collisionPlanes.push_back(Plane(1, 0, 0, 0));
    Fill(m_Buffer, {{Vector3f(-0.005f, -0.005f, 0), Vector3f(-1, -1, 0)}, {Vector3f(3, 0.005f, 0), Vector3f(0, 0, 0)}});
    module.Update(m_State, m_Run, m_Buffer, 0, 0.02f);
    ExpectNear(m_Buffer.velocity[0], Vector3f(-1, 1, 0), "first plane");
    ExpectNear(m_Buffer.position[1], Vector3f(3, 0.005f, 0), "resting");
    ExpectNear(m_Buffer.velocity[1], Vector3f(0, 0, 0), "resting");

    // The planes come from the references that resolve, in field order.
    ParticleSystem& system = MakeSystem([](ParticleSystem& s) { s.GetState().moveWithTransform = false; });
    Quarn::GameObject& ground = CreateGameObjectWithComponents("ground", "Transform", nullptr);
    ground.GetTransformPtr()->SetPosition(Vector3f(0, 2, 0));
    CollisionModule& collision = system.GetCollisionModule();
    collision.plane3 = PPtr<Transform>(ground.GetTransformPtr());
    collision.plane4 = PPtr<Transform>(system.GetInstanceID()); // not a transform: no plane
    collision.PreparePlanes(system.GetState(), system.GetRunState());
    ASSERT_EQ(system.GetRunState().collisionPlanes.size(), 1u);
    EXPECT_EQ(system.GetRunState().collisionPlanes[0].normal, Vector3f(0, 1, 0));
    EXPECT_EQ(system.GetRunState().collisionPlanes[0].distance, -2.0f);
}

// World collisions at quality 0: every particle is raycast along its motion
// of the step; events are recorded per collider hit and sorted by body.
TEST_F(ParticleCollisionTest, WorldHitsAndEvents)
{
    GroundRaycast raycast;
    SetIRaycast(&raycast);
    CollisionModule module;
    module.type = 1;
    module.collisionMessages = true;
    Fill(m_Buffer, {{Vector3f(1, -0.01f, 0), Vector3f(0, -1, 0)},
                    {Vector3f(-1, -0.01f, 0), Vector3f(0, -1, 0)},
                    {Vector3f(2, -0.01f, 0), Vector3f(0, -1, 0)},
                    {Vector3f(0, 5, 0), Vector3f(0, -1, 0)}});
    m_Run.rayBudget = 4;
    module.Update(m_State, m_Run, m_Buffer, 0, 0.02f);
    EXPECT_EQ(raycast.m_Rays, 4);
    EXPECT_FALSE(raycast.m_StaticOnly);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(m_Buffer.velocity[i].y, 1.0f, 1e-5f) << i;
    EXPECT_EQ(m_Buffer.velocity[3].y, -1.0f);
    const dynamic_array<CollisionEvent>& events = m_Buffer.collisionEvents.lists[m_Buffer.collisionEvents.current];
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].bodyID, 10);
    EXPECT_EQ(events[1].bodyID, 10);
    EXPECT_EQ(events[2].bodyID, 20);
    EXPECT_EQ(events[2].colliderID, 21);
    EXPECT_EQ(events[0].velocity, Vector3f(0, -1, 0));

    // Plane collisions record none; switching messages off empties the store.
    module.type = 0;
    m_Run.collisionPlanes.push_back(Plane(0, 1, 0, 0));
    Fill(m_Buffer, {{Vector3f(1, -0.01f, 0), Vector3f(0, -1, 0)}});
    m_Buffer.collisionEvents.Clear();
    module.Update(m_State, m_Run, m_Buffer, 0, 0.02f);
    EXPECT_TRUE(m_Buffer.collisionEvents.lists[m_Buffer.collisionEvents.current].empty());
    module.collisionMessages = false;
    m_Buffer.collisionEvents.AddEvent(CollisionEvent{});
    module.Update(m_State, m_Run, m_Buffer, 0, 0.02f);
    EXPECT_FALSE(m_Buffer.usesCollisionEvents);
    EXPECT_TRUE(m_Buffer.collisionEvents.lists[0].empty() && m_Buffer.collisionEvents.lists[1].empty());
}

// With the cache (quality 1) rays follow the budget and the window; with a
// budget of 0 particles collide only where the cache holds a plane; a voxel
// size of 0 stores and finds nothing.
TEST_F(ParticleCollisionTest, CachedWorldCollisions)
{
    GroundRaycast raycast;
    SetIRaycast(&raycast);
    CollisionModule module;
    module.type = 1;
    module.quality = 1;
    module.voxelSize = 0.5f;
    // Budget 1: the first particle is raycast (a ray of 4 voxels from its
    // previous position) and its hit stored; the second, in the same cell,
    // finds that plane; the third, in another cell, finds nothing.
    Fill(m_Buffer, {{Vector3f(0.1f, -0.01f, 0.1f), Vector3f(0, -1, 0)},
                    {Vector3f(0.2f, -0.01f, 0.2f), Vector3f(0, -1, 0)},
                    {Vector3f(5.2f, -0.01f, 0.2f), Vector3f(0, -1, 0)}});
    m_Run.rayBudget = 1;
    m_Run.rayWindowStart = 0;
    module.Update(m_State, m_Run, m_Buffer, 0, 0.02f);
    EXPECT_EQ(raycast.m_Rays, 1);
    EXPECT_TRUE(raycast.m_StaticOnly);
    EXPECT_EQ(module.GetCache().GetCount(), 1u);
    EXPECT_GT(m_Buffer.velocity[0].y, 0.0f);
    EXPECT_GT(m_Buffer.velocity[1].y, 0.0f);
    EXPECT_LT(m_Buffer.velocity[2].y, 0.0f);
    EXPECT_EQ(m_Run.rayWindowStart, 1);
    EXPECT_EQ(m_Run.rayBudget, 0);

    // Budget 0: no rays; a particle moving down in the same cell finds the plane.
    Fill(m_Buffer, {{Vector3f(0.3f, -0.01f, 0.3f), Vector3f(0, -1, 0)}, {Vector3f(3.3f, -0.01f, 0.3f), Vector3f(0, -1, 0)}});
    m_Run.rayBudget = 0;
    module.Update(m_State, m_Run, m_Buffer, 0, 0.02f);
    EXPECT_EQ(raycast.m_Rays, 1);
    EXPECT_GT(m_Buffer.velocity[0].y, 0.0f);
    EXPECT_LT(m_Buffer.velocity[1].y, 0.0f) << "another cell holds nothing";

    CollisionModule zero;
    zero.type = 1;
    zero.quality = 1;
    zero.voxelSize = 0.0f;
    Fill(m_Buffer, {{Vector3f(0.1f, -0.01f, 0.1f), Vector3f(0, -1, 0)}, {Vector3f(0.2f, -0.01f, 0.2f), Vector3f(0, -1, 0)}});
    m_Run.rayBudget = 1;
    m_Run.rayWindowStart = 0;
    zero.Update(m_State, m_Run, m_Buffer, 0, 0.02f);
    EXPECT_EQ(zero.GetCache().GetCount(), 0u);
    EXPECT_LT(m_Buffer.velocity[0].y, 0.0f);
    EXPECT_LT(m_Buffer.velocity[1].y, 0.0f);

    // No raycast interface: world collisions do nothing.
    SetIRaycast(nullptr);
    CollisionModule none;
    none.type = 1;
    Fill(m_Buffer, {{Vector3f(0.1f, -0.01f, 0.1f), Vector3f(0, -1, 0)}});
    none.Update(m_State, m_Run, m_Buffer, 0, 0.02f);
    EXPECT_LT(m_Buffer.velocity[0].y, 0.0f);
}

// The cache's key: cells of voxelSize along x and z, four times that along
// y, and the direction class; equal keys overwrite; the table doubles when
// more than half full; keys that cannot be made store nothing.
TEST_F(ParticleCollisionTest, CollisionCacheKeysAndGrowth)
{
    ParticleCollisionCache cache;
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    const Vector3f down(0, -1, 0), up(0, 1, 0);
    cache.Insert(Vector3f(0.1f, 0.1f, 0.1f), down, Plane(0, 1, 0, 0), 1, 2, 1.0f);
    ParticleCollisionCache::Entry entry;
    EXPECT_TRUE(cache.Find(Vector3f(0.9f, 3.9f, 0.9f), down, 1.0f, entry)) << "y cells are four tall";
    EXPECT_FALSE(cache.Find(Vector3f(0.9f, 4.1f, 0.9f), down, 1.0f, entry));
    EXPECT_FALSE(cache.Find(Vector3f(0.1f, 0.1f, 0.1f), up, 1.0f, entry)) << "another direction class";
    cache.Insert(Vector3f(0.2f, 0.2f, 0.2f), down, Plane(1, 0, 0, 5), 3, 4, 1.0f);
    EXPECT_EQ(cache.GetCount(), 1u);
    ASSERT_TRUE(cache.Find(Vector3f(0.1f, 0.1f, 0.1f), down, 1.0f, entry));
    EXPECT_EQ(entry.colliderInstanceID, 3);
    EXPECT_EQ(entry.plane.distance, 5.0f);
    for (int i = 1; i <= 16; ++i)
        cache.Insert(Vector3f(float(i), 0, 0), down, Plane(0, 1, 0, float(i)), i, i, 1.0f);
    EXPECT_EQ(cache.GetCount(), 17u);
    EXPECT_EQ(cache.GetBucketCount(), 64u);
    for (int i = 1; i <= 16; ++i)
        ASSERT_TRUE(cache.Find(Vector3f(float(i) + 0.5f, 0, 0), down, 1.0f, entry) && entry.colliderInstanceID == i) << i;
    for (float voxel : {0.0f, -1.0f, std::nanf(""), INFINITY})
    {
        cache.Insert(Vector3f(0, 0, 0), down, Plane(0, 1, 0, 0), 9, 9, voxel);
        EXPECT_FALSE(cache.Find(Vector3f(0, 0, 0), down, voxel, entry)) << voxel;
    }
    cache.Insert(Vector3f(1e30f, 0, 0), down, Plane(0, 1, 0, 0), 9, 9, 1e-6f);
    EXPECT_EQ(cache.GetCount(), 17u) << "a cell outside the int32 range";
}

// Removing entries shrinks the table once fewer than a fifth of its buckets
// hold one, never below 32; the entries left, and those whose probe chains
// ran over removed ones, are still found.
TEST_F(ParticleCollisionTest, CollisionCacheShrinksAfterRemovals)
{
    ParticleCollisionCache cache;
    const Vector3f down(0, -1, 0);
    auto at = [](int i) { return Vector3f(float(i), 0.0f, float(i % 7)); };
    for (int i = 0; i < 100; ++i)
        cache.Insert(at(i), down, Plane(0, 1, 0, float(i)), i, i, 1.0f);
    ASSERT_EQ(cache.GetCount(), 100u);
    EXPECT_EQ(cache.GetBucketCount(), 256u);
    ParticleCollisionCache::Entry entry;
    // Down to 52 entries: 52 / 256 is above a fifth, nothing moves.
    for (int i = 0; i < 48; ++i)
        ASSERT_TRUE(cache.Erase(at(i), down, 1.0f));
    EXPECT_EQ(cache.GetBucketCount(), 256u);
    EXPECT_FALSE(cache.Erase(at(0), down, 1.0f)) << "already removed";
    EXPECT_FALSE(cache.Find(at(0), down, 1.0f, entry));
    for (int i = 48; i < 100; ++i)
        ASSERT_TRUE(cache.Find(at(i), down, 1.0f, entry) && entry.colliderInstanceID == i) << i;
    // 51 of 256 is below a fifth: halved to 128.
    ASSERT_TRUE(cache.Erase(at(48), down, 1.0f));
    EXPECT_EQ(cache.GetBucketCount(), 128u);
    for (int i = 49; i < 100; ++i)
        ASSERT_TRUE(cache.Find(at(i), down, 1.0f, entry) && entry.colliderInstanceID == i) << i;
    for (int i = 49; i < 100; ++i)
        cache.Erase(at(i), down, 1.0f);
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    // Insert and remove many times at a small size: the removal markers
    // never fill the table, and a re-inserted key is found again.
    for (int round = 0; round < 200; ++round)
    {
        cache.Insert(at(round), down, Plane(0, 1, 0, 0), round, round, 1.0f);
        if (round % 3 != 0)
            cache.Erase(at(round), down, 1.0f);
    }
    EXPECT_LE(cache.GetCount() * 2, cache.GetBucketCount());
    for (int round = 0; round < 200; ++round)
        EXPECT_EQ(cache.Find(at(round), down, 1.0f, entry), round % 3 == 0) << round;
}

std::vector<std::string>* s_Messages = nullptr;
void RecordParticleCollision(Object* receiver, int, MessageData& data)
{
    if (s_Messages != nullptr)
        s_Messages->push_back(static_cast<Quarn::Component*>(receiver)->GetGameObject().GetName() + std::string("<") +
                              data.GetPointer<Quarn::GameObject>()->GetName());
}

// With messages on, the end of the frame sends one "OnParticleCollision"
// pair per hit body, in body order: the system's object hears of the body's,
// then the body's of the system's.
TEST_F(ParticleCollisionTest, CollisionMessagesPairPerBody)
{
    RegisterMessageCallback(ClassID::Transform, kOnParticleCollision, &RecordParticleCollision, ClassID::GameObject);
    BuildMessageDispatchTables();
    std::vector<std::string> messages;
    s_Messages = &messages;
    Quarn::GameObject* low = &CreateGameObjectWithComponents("low", "Transform", nullptr);
    Quarn::GameObject* high = &CreateGameObjectWithComponents("high", "Transform", nullptr);
    if (low->GetTransformPtr()->GetInstanceID() > high->GetTransformPtr()->GetInstanceID())
    {
        std::swap(low, high);
        low->SetName("low");
        high->SetName("high");
    }
    GroundRaycast raycast;
    // The body under x >= 0 has the lower ID, so its pair comes first.
    raycast.rightBody = raycast.rightCollider = low->GetTransformPtr()->GetInstanceID();
    raycast.leftBody = raycast.leftCollider = high->GetTransformPtr()->GetInstanceID();
    SetIRaycast(&raycast);
    CreateJobScheduler(2);
    ParticleSystem& system = MakeSystem([](ParticleSystem& s) {
        s.GetEmissionModule().rate.scalar = 0.0f;
        s.GetEmissionModule().m_BurstCount = 0;
        s.GetCollisionModule().enabled = true;
        s.GetCollisionModule().type = 1;
        s.GetCollisionModule().collisionMessages = true;
    });
    system.GetGameObject().SetName("fx");
    // Two particles on one body.
    Fill(system.GetParticles(), {{Vector3f(1, 0.01f, 0), Vector3f(0, -2, 0), 5.0f}, {Vector3f(2, 0.01f, 0), Vector3f(0, -2, 0), 5.0f}});
    AdvanceFrame(*m_Time, 0.02);
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::EndUpdateAll();
    EXPECT_EQ(messages, (std::vector<std::string>{"fx<low", "low<fx"}));
    // Two bodies: two pairs in body order.
    messages.clear();
    Fill(system.GetParticles(), {{Vector3f(-1, 0.01f, 0), Vector3f(0, -2, 0), 5.0f}, {Vector3f(1, 0.01f, 0), Vector3f(0, -2, 0), 5.0f}});
    AdvanceFrame(*m_Time, 0.02);
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::EndUpdateAll();
    EXPECT_EQ(messages, (std::vector<std::string>{"fx<low", "low<fx", "fx<high", "high<fx"}));
    // Planes send none.
    messages.clear();
    Quarn::GameObject& ground = CreateGameObjectWithComponents("ground", "Transform", nullptr);
    system.GetCollisionModule().type = 0;
    system.GetCollisionModule().plane0 = PPtr<Transform>(ground.GetTransformPtr());
    Fill(system.GetParticles(), {{Vector3f(1, 0.01f, 0), Vector3f(0, -2, 0), 5.0f}});
    AdvanceFrame(*m_Time, 0.02);
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::EndUpdateAll();
    EXPECT_GT(system.GetParticles().velocity[0].y, 0.0f);
    EXPECT_TRUE(messages.empty());
    s_Messages = nullptr;
    DestroyJobScheduler();
}

// Through the frame: world hits come from the raycast interface, called by
// the system's update job while BeginUpdateAll waits for it.
TEST_F(ParticleCollisionTest, FrameUpdateCollidesWithTheWorld)
{
    GroundRaycast raycast;
    SetIRaycast(&raycast);
    CreateJobScheduler(2);
    ParticleSystem& system = MakeSystem([](ParticleSystem& s) {
        s.GetEmissionModule().rate.scalar = 0.0f;
        s.GetEmissionModule().m_BurstCount = 0;
        s.GetCollisionModule().enabled = true;
        s.GetCollisionModule().type = 1;
    });
    Fill(system.GetParticles(), {{Vector3f(0, 0.01f, 0), Vector3f(0, -2, 0), 5.0f}});
    AdvanceFrame(*m_Time, 0.02);
    ParticleSystem::BeginUpdateAll();
    EXPECT_GE(raycast.m_Calls, 1);
    EXPECT_GT(system.GetParticles().velocity[0].y, 0.0f);
    ParticleSystem::EndUpdateAll();
    DestroyJobScheduler();
}
} // namespace
