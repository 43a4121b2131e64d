#pragma once
#include "particles/ParticleCollisionCache.h"
#include "particles/ParticleSystemModule.h"
#include "scene/PPtr.h"
#include <cstdint>

class Transform;
class ParticleBuffer;
struct ParticleSystemState;
struct ParticleSystemRunState;

// Optional particle system module: collisions with planes or the world. Starts
// disabled; its settings carry their defaults, and the system runs its passes
// only while enabled.
class CollisionModule : public ParticleSystemModule
{
public:
    CollisionModule() : ParticleSystemModule(false) {}

    // Main thread, before an update: the planes of the references that
    // resolve to transforms, in field order, in the simulation space.
    void PreparePlanes(const ParticleSystemState& state, ParticleSystemRunState& runState) const;
    static void FreePlanes(ParticleSystemRunState& runState);
    // One collision pass over the particles from first on, after they moved
    // by dt: detection against the planes or the world, then the response;
    // particles that die are removed from the buffer.
    void Update(const ParticleSystemState& state, ParticleSystemRunState& runState, ParticleBuffer& particles, size_t first, float dt);
    const ParticleCollisionCache& GetCache() const { return m_Cache; }

    int32_t type = 0; // 0 planes, 1 world
    PPtr<Transform> plane0, plane1, plane2, plane3, plane4, plane5;
    float dampen = 0.0f;
    float bounce = 1.0f;
    float energyLossOnCollision = 0.0f;
    float minKillSpeed = 0.0f;
    float particleRadius = 0.01f;
    uint32_t collidesWith = 0xFFFFFFFFu; // layer mask
    int32_t quality = 0;
    float voxelSize = 0.5f;
    bool collisionMessages = false;

    // dampen and energyLossOnCollision into [0, 1], bounce into [0, 2],
    // particleRadius at least 0.01.
    void CheckConsistency();

    static const char* GetTypeString() { return "CollisionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(type, "type");
        transfer.Transfer(plane0, "plane0");
        transfer.Transfer(plane1, "plane1");
        transfer.Transfer(plane2, "plane2");
        transfer.Transfer(plane3, "plane3");
        transfer.Transfer(plane4, "plane4");
        transfer.Transfer(plane5, "plane5");
        transfer.Transfer(dampen, "dampen");
        transfer.Transfer(bounce, "bounce");
        transfer.Transfer(energyLossOnCollision, "energyLossOnCollision");
        transfer.Transfer(minKillSpeed, "minKillSpeed");
        transfer.Transfer(particleRadius, "particleRadius");
        transfer.Align();
        StoredLayerMask mask{collidesWith};
        transfer.Transfer(mask, "collidesWith");
        transfer.Transfer(quality, "quality");
        transfer.Align();
        transfer.Transfer(voxelSize, "voxelSize");
        transfer.Transfer(collisionMessages, "collisionMessages");
        CheckConsistency();
    }

private:
    struct Result
    {
        Plane plane;
        bool exact;
        int32_t colliderInstanceID;
        int32_t bodyInstanceID;
    };
    void DetectPlanes(const ParticleSystemRunState& runState, const ParticleBuffer& particles, size_t first, Result* results, int& hits) const;
    // Answers the number of rays cast; lookups counts the cache look-ups.
    int DetectWorld(const ParticleSystemState& state, const ParticleSystemRunState& runState, const ParticleBuffer& particles, size_t first,
                    size_t windowStart, float dt, Result* results, int& lookups);
    void Respond(const ParticleSystemState& state, const ParticleSystemRunState& runState, ParticleBuffer& particles, size_t first, float dt,
                 Result* results) const;
    void ApplyCollision(const ParticleSystemState& state, const ParticleSystemRunState& runState, ParticleBuffer& particles, size_t i,
                        const Vector3f& point, const Result& result) const;

    ParticleCollisionCache m_Cache;

    // The layer mask is stored as "BitField" (version 2) with "m_Bits".
    static const uint32_t kLayerMaskBitsFlags = 0x400001u;
    struct StoredLayerMask
    {
        uint32_t& bits;
        static const char* GetTypeString() { return "BitField"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.SetVersion(2);
            // The bits are shown and compared as a mask, not as a number.
            transfer.Transfer(bits, "m_Bits", kLayerMaskBitsFlags);
        }
    };
};
