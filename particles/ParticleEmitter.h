#pragma once
#include "core/math/AABB.h"
#include "core/math/Color.h"
#include "core/math/Matrix3x3.h"
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include "core/utility/LinkedList.h"
#include "particles/ParticleRandom.h"
#include "scene/Component.h"
#include "serialize/StoredValueChecks.h"
#include <cstdint>

// The legacy particle components: an emitter (one of the two shapes) creates
// and owns the particles of its game object, the animator on the same object
// ages, moves and colours them. Every emitter whose game object is active is
// in one process-wide list that the legacy particle module walks once per
// frame. Main thread only.

// One particle: twelve 32-bit values.
struct LegacyParticle
{
    Vector3f position;  // world space, or the emitter transform's space (without scale)
    Vector3f velocity;  // units per second, same space as position
    float size;
    float rotation;         // radians
    float angularVelocity;  // radians per second
    float energy;           // remaining life in seconds
    float startEnergy;
    ColorRGBA32 color;
};
static_assert(sizeof(LegacyParticle) == 48, "a legacy particle is 48 bytes");

typedef dynamic_array<LegacyParticle, 16> LegacyParticleArray;

// What the emitter hands its animator each frame.
struct EmitterFrameInfo
{
    AABBMinMax bounds;        // particle positions, in particle space
    float maxParticleSize = 0.0f;
    float maxGrownParticleSize = 0.0f;
    float maxEnergy = 0.0f;
    bool worldSpace = false;
    bool hasEmitted = false;  // emission was on in a frame step since the last deactivation
    bool emitting = false;    // emission is on in this frame step
};

// The largest number of particles one emitter holds.
enum { kMaxLegacyParticles = 16250 };
// The longest stored particle lifetime (seconds, about eleven days) and the
// largest stored emission rate (particles a second) an emitter takes.
constexpr float kMaxStoredParticleEnergy = 1e6f;
constexpr float kMaxStoredParticleEmission = 1e6f;
// The largest stored velocity (units a second), angular velocity (degrees a
// second), velocity scale or emitter extent: a particle a million units
// from where it was a second before has left any scene.
constexpr float kMaxStoredParticleMotion = 1e6f;

class ParticleEmitter;
typedef List<ParticleEmitter> LegacyEmitterList;
LegacyEmitterList& GetLegacyEmitterList();

// One frame of every emitter in the list, oldest member first, with the time
// manager's frame delta time; nothing below 0.0001 s.
void UpdateAllLegacyEmitters();

// Base of the legacy emitter shapes.
class ParticleEmitter : public Quarn::Component
{
    QUARN_DECLARE_OBJECT(ParticleEmitter, Quarn::Component)
public:
    ParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ParticleEmitter() override;

    // Class hooks run by the class registry: the emitter generator restarts
    // from its seed after every scene load.
    static void InitializeClass();
    static void CleanupClass();

    // Resets the emitter positions when active, clears a one-shot emitter's
    // particles and joins the list while the game object is active.
    void AfterLoad(int loadMode) override;
    // Clears has-emitted and leaves the list.
    void Deactivate(Quarn::DeactivateOperation operation) override;

    // The frame step: emission, the animator's step.
    void UpdateFrame(float deltaTime);
    void UpdateEmission(float deltaTime);
    // Appends up to count particles (within the cap) and has the shape
    // initialise them; the inverse delta time scales the inherited emitter
    // motion (0: none).
    void Emit(uint32_t count, float invDeltaTime);
    void ComputeEmitterVelocity(Vector3f& velocity, Matrix3x3f& particleMatrix, float invDeltaTime);
    void InitEnergy(XorshiftRandom& random, LegacyParticle& particle, float deltaTime) const;
    // The shape's initialisation of the records from first to the end.
    virtual void InitParticles(LegacyParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& particleMatrix,
                               int first) = 0;

    void ResetEmitterPos();
    void SetEmit(bool emit);
    void ClearParticles();
    void UpdateManagerState(bool active);
    // The script's burst: the positions reset, then count particles without
    // inherited motion. A count of 0 or less emits nothing.
    void EmitFromScript(int count);

    bool IsInEmitterList() const { return m_ListNode.IsInList(); }
    bool GetEmit() const { return m_Emit; }
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    int GetParticleCount() const { return int(m_Particles.size()); }
    size_t GetParticleCapacity() const { return m_Particles.capacity(); }
    LegacyParticleArray& GetParticles() { return m_Particles; }
    EmitterFrameInfo& GetFrameInfo() { return m_FrameInfo; }
    const Vector3f& GetCurrentPosition() const { return m_CurrentPosition; }
    const Vector3f& GetPreviousPosition() const { return m_PreviousPosition; }
    float GetEmissionRemainder() const { return m_EmissionRemainder; }

    // The serialized version-2 form; the version-1 "emitterVelocityScale"
    // read through a stored type tree is divided by 40.
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_Enabled = true;
    bool m_Emit = true;
    float m_MinSize = 0.1f;
    float m_MaxSize = 0.1f;
    float m_MinEnergy = 3.0f;
    float m_MaxEnergy = 3.0f;
    float m_MinEmission = 50.0f;
    float m_MaxEmission = 50.0f;
    Vector3f m_WorldVelocity = Vector3f(0, 0, 0);
    Vector3f m_LocalVelocity = Vector3f(0, 0, 0);
    Vector3f m_RndVelocity = Vector3f(0, 0, 0);
    float m_EmitterVelocityScale = 0.05f;
    Vector3f m_TangentVelocity = Vector3f(0, 0, 0);
    float m_AngularVelocity = 0.0f;
    float m_RndAngularVelocity = 0.0f;
    bool m_RndRotation = false;
    bool m_UseWorldSpace = true;
    bool m_OneShot = false;

protected:
    // The steps every shape shares: energy, the start on the emitter's path
    // during the frame and its advance along the start velocity.
    void InitPathPosition(XorshiftRandom& random, LegacyParticle& p, const Vector3f& velocity, float deltaTime) const;
    // Random velocity, rotation, angular velocity, colour and size, in the
    // shapes' draw order (the ellipsoid's tangent velocity comes between the
    // angular velocity and the colour, and adds no draw).
    void InitRandomVelocity(XorshiftRandom& random, LegacyParticle& p, const Matrix3x3f& particleMatrix) const;
    void InitRotation(XorshiftRandom& random, LegacyParticle& p) const;
    void InitSizeAndColor(XorshiftRandom& random, LegacyParticle& p) const;
    // The frame delta time particles are initialised with.
    static float GetFrameDeltaTime();

    Vector3f m_CurrentPosition;
    Vector3f m_PreviousPosition;
    LegacyParticleArray m_Particles;
    EmitterFrameInfo m_FrameInfo;
    float m_EmissionRemainder = 0.0f;
    bool m_FirstEmissionPending = true;

private:
    ListNode<ParticleEmitter> m_ListNode;
};

template<class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_Emit, "m_Emit");
    transfer.Align();
    transfer.Transfer(m_MinSize, "minSize");
    transfer.Transfer(m_MaxSize, "maxSize");
    transfer.Transfer(m_MinEnergy, "minEnergy");
    transfer.Transfer(m_MaxEnergy, "maxEnergy");
    transfer.Transfer(m_MinEmission, "minEmission");
    transfer.Transfer(m_MaxEmission, "maxEmission");
    // Sizes, lifetimes (seconds) and rates (particles a second) past these
    // make no drawable particle: each is damage and reads as its default.
    CheckStoredFloat(transfer, m_MinSize, "minSize", kMaxStoredCoordinate, 0.1f);
    CheckStoredFloat(transfer, m_MaxSize, "maxSize", kMaxStoredCoordinate, 0.1f);
    CheckStoredFloat(transfer, m_MinEnergy, "minEnergy", kMaxStoredParticleEnergy, 3.0f);
    CheckStoredFloat(transfer, m_MaxEnergy, "maxEnergy", kMaxStoredParticleEnergy, 3.0f);
    CheckStoredFloat(transfer, m_MinEmission, "minEmission", kMaxStoredParticleEmission, 50.0f);
    CheckStoredFloat(transfer, m_MaxEmission, "maxEmission", kMaxStoredParticleEmission, 50.0f);
    transfer.Transfer(m_WorldVelocity, "worldVelocity");
    transfer.Transfer(m_LocalVelocity, "localVelocity");
    transfer.Transfer(m_RndVelocity, "rndVelocity");
    transfer.Transfer(m_EmitterVelocityScale, "emitterVelocityScale");
    // Version 1 stored the scale 40 times larger.
    if (transfer.IsReading() && transfer.IsOldVersion(1) && transfer.DidReadLastField())
        m_EmitterVelocityScale /= 40.0f;
    transfer.Transfer(m_TangentVelocity, "tangentVelocity");
    transfer.Transfer(m_AngularVelocity, "angularVelocity");
    transfer.Transfer(m_RndAngularVelocity, "rndAngularVelocity");
    transfer.Transfer(m_RndRotation, "rndRotation");
    transfer.Transfer(m_UseWorldSpace, "Simulate in Worldspace?");
    transfer.Transfer(m_OneShot, "m_OneShot");
    // Motions past any scene are damage and read as none.
    const Vector3f still(0.0f, 0.0f, 0.0f);
    CheckStoredVector(transfer, m_WorldVelocity, "worldVelocity", kMaxStoredParticleMotion, still);
    CheckStoredVector(transfer, m_LocalVelocity, "localVelocity", kMaxStoredParticleMotion, still);
    CheckStoredVector(transfer, m_RndVelocity, "rndVelocity", kMaxStoredParticleMotion, still);
    CheckStoredVector(transfer, m_TangentVelocity, "tangentVelocity", kMaxStoredParticleMotion, still);
    CheckStoredFloat(transfer, m_EmitterVelocityScale, "emitterVelocityScale", kMaxStoredParticleMotion, 0.05f);
    CheckStoredFloat(transfer, m_AngularVelocity, "angularVelocity", kMaxStoredParticleMotion, 0.0f);
    CheckStoredFloat(transfer, m_RndAngularVelocity, "rndAngularVelocity", kMaxStoredParticleMotion, 0.0f);
}
