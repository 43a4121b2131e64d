/*
 * Steps the legacy emitters once a frame and creates their particles. UpdateAllLegacyEmitters
 * walks the list and calls UpdateFrame, which fills the frame info, emits through UpdateEmission
 * and Emit, and then hands the particle array to the animator. Emit grows the array, works out the
 * start velocity and leaves the new records to the shape's InitParticles, for which the Init
 * helpers are meant. The previous and current emitter positions tie the steps together: they give
 * both the path new particles are spread over and the motion they inherit, so they must be reset
 * whenever emission restarts.
 */
#include "particles/ParticleEmitter.h"
#include "particles/ParticleRenderer.h"
#include "core/math/Matrix4x4.h"
#include "particles/LegacyParticlesModule.h"
#include "particles/ParticleAnimator.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include <algorithm>
#include <cmath>
#include <cstring>

QUARN_IMPLEMENT_OBJECT_TRANSFERS(ParticleEmitter)

namespace
{
const float kTwoPi = 6.2831855f;
const float kPi = 3.1415927f;
const float kMaxEnergy = 1e20f;

// Float to count: truncation toward zero; negative values and NaN give 0.
uint32_t ToCount(float value)
{
    if (!(value > 0.0f))
        return 0;
    // UINT32_MAX has no exact float, so the test uses 2^32; casting a float that large would be
    // undefined.
    if (value >= 4294967296.0f)
        return UINT32_MAX;
    return uint32_t(value);
}

float ClampEnergy(float energy) { return std::min(std::max(energy, 0.0f), kMaxEnergy); }

// 1/dt, or 1 for steps of 1e-5 s and less.
float SafeReciprocal(float dt) { return dt > 1e-5f ? 1.0f / dt : 1.0f; }

bool IsActiveInHierarchy(const Quarn::Component& component)
{
    const Quarn::GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

// Null without a game object or a transform; the callers then place the emitter at the origin,
// unrotated.
Transform* GetTransform(const Quarn::Component& component)
{
    const Quarn::GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
}
} // namespace

LegacyEmitterList& GetLegacyEmitterList()
{
    static LegacyEmitterList list;
    return list;
}

void UpdateAllLegacyEmitters()
{
    // Without emitters there is nothing to step (nor a clock to read).
    LegacyEmitterList& list = GetLegacyEmitterList();
    if (list.IsEmpty())
        return;
    const float dt = GetTimeManager().GetDeltaTime();
    // Such a short step is dropped, not saved up for the next frame.
    if (dt < 0.0001f)
        return;
    // The next link is taken first: an emitter may leave during its step.
    for (LegacyEmitterList::Node* node = list.Begin(); node != list.End();)
    {
        LegacyEmitterList::Node* next = node->GetNext();
        node->GetOwner()->UpdateFrame(dt);
        node = next;
    }
}

ParticleEmitter::ParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode)
    : Quarn::Component(label, mode), m_Particles(kMemParticles), m_ListNode(this)
{
}

// The particles are freed with the array; the list node unlinks itself.
ParticleEmitter::~ParticleEmitter() {}

void ParticleEmitter::InitializeClass() { RegisterLegacyRandomReset(&ResetLegacyEmitterRandom); }
void ParticleEmitter::CleanupClass() { UnregisterLegacyRandomReset(&ResetLegacyEmitterRandom); }

// The position is reset before the emitter joins the list, so its first step does not measure
// motion from a stale place.
void ParticleEmitter::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    const bool active = IsActiveInHierarchy(*this);
    if (active)
        ResetEmitterPos();
    if (m_OneShot)
        ClearParticles();
    UpdateManagerState(active);
}

// This override leaves the particles in the array; the emitter merely stops being stepped until it
// is listed again.
void ParticleEmitter::Deactivate(Quarn::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    m_FrameInfo.hasEmitted = false;
    m_ListNode.RemoveFromList();
}

// Membership follows the active state and not m_Emit, so particles already alive go on being
// animated after emission stops. The early return keeps a listed node from being linked a second
// time.
void ParticleEmitter::UpdateManagerState(bool active)
{
    if (m_ListNode.IsInList() == active)
        return;
    if (active)
        GetLegacyEmitterList().PushBack(m_ListNode);
    else
        m_ListNode.RemoveFromList();
}

void ParticleEmitter::UpdateFrame(float deltaTime)
{
    if (!IsActiveInHierarchy(*this) || !m_Enabled)
        return;

    // The frame info must be complete before the autodestruct test and the animator's step, as
    // both receive it.
    m_FrameInfo.maxParticleSize = m_MaxSize;
    m_FrameInfo.maxGrownParticleSize = m_MaxSize;
    m_FrameInfo.maxEnergy = ClampEnergy(m_MaxEnergy);
    m_FrameInfo.worldSpace = m_UseWorldSpace;
    if (m_Emit)
        m_FrameInfo.hasEmitted = true;
    m_FrameInfo.emitting = m_Emit;

    ParticleAnimator* animator =
        static_cast<ParticleAnimator*>(GetGameObject().QueryComponentByClass(ClassID::ParticleAnimator));
    // A finished one-shot effect whose animator is about to destroy it does
    // not burst again.
    if (m_Emit && !(animator != nullptr && m_OneShot && m_Particles.empty() && animator->ShouldAutodestruct(m_FrameInfo)))
        UpdateEmission(deltaTime);
    if (animator != nullptr)
        animator->Update(m_Particles, m_FrameInfo, deltaTime);
    // The renderer decides at the frame's renderer update whether it is
    // shown: it is while there are particles. The animator may have
    // destroyed the game object.
    if (Quarn::GameObject* gameObject = GetGameObjectPtr())
        if (Renderer* renderer = static_cast<Renderer*>(gameObject->QueryComponentByClass(ClassID::ParticleRenderer)))
            renderer->SetPendingUpdate(true);
}

void ParticleEmitter::UpdateEmission(float deltaTime)
{
    uint32_t reserved;
    // A one-shot emitter reserves its largest burst, rounded to the nearest whole particle.
    if (m_OneShot)
        reserved = m_MaxEmission > float(kMaxLegacyParticles) ? uint32_t(kMaxLegacyParticles) : ToCount(m_MaxEmission + 0.5f);
    else
    {
        // As many particles as live at once when each lives maxEnergy at the highest rate.
        const float alive = m_MaxEmission * m_MaxEnergy;
        reserved = alive > float(kMaxLegacyParticles) ? uint32_t(kMaxLegacyParticles) + 1 : ToCount(alive + 0.99999994f);
    }
    m_Particles.reserve(reserved);

    float rate = GetLegacyEmitterRandom().GetLegacyRange(m_MinEmission, m_MaxEmission);
    rate = std::min(float(reserved), rate);

    uint32_t count;
    // A one-shot emitter bursts when no particle is left, so the next burst waits until the last
    // one has gone.
    if (m_OneShot)
        count = m_Particles.empty() ? ToCount(rate + 0.5f) : 0;
    else
    {
        // The fraction is carried over: at rate 50 and a step of 0.05 s, 2.5 gives 2 particles and
        // keeps 0.5, and the next step reaches 3. Particles cut off below for lack of room are not
        // carried over.
        const float accumulated = rate * deltaTime + m_EmissionRemainder;
        count = ToCount(accumulated);
        m_EmissionRemainder = accumulated - float(count);
    }
    const int32_t room = int32_t(m_Particles.capacity()) - int32_t(m_Particles.size());
    if (int32_t(count) > room)
        count = uint32_t(std::max(room, 0));

    // The positions move on even when count is 0; otherwise the next particles would be spread
    // over the path of several frames.
    if (m_UseWorldSpace)
    {
        m_PreviousPosition = m_CurrentPosition;
        Transform* transform = GetTransform(*this);
        m_CurrentPosition = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    }
    else
        m_CurrentPosition = m_PreviousPosition = Vector3f(0, 0, 0);

    if (count >= 1)
        Emit(count, SafeReciprocal(deltaTime));
}

// Serves both the frame step and the script's burst. The records from oldCount on are the new
// ones, and the shape initialises just those; existing particles keep their values.
void ParticleEmitter::Emit(uint32_t count, float invDeltaTime)
{
    if (count == 0)
        return;
    // Before the first emission the stored positions may not match the transform. Resetting both
    // makes the path and the inherited motion zero for this batch.
    if (m_FirstEmissionPending)
    {
        ResetEmitterPos();
        m_FirstEmissionPending = false;
    }
    // Added with saturation at the cap: the rest is dropped silently.
    const uint32_t oldCount = uint32_t(m_Particles.size());
    const uint32_t room = oldCount < uint32_t(kMaxLegacyParticles) ? uint32_t(kMaxLegacyParticles) - oldCount : 0;
    const uint32_t newCount = oldCount + std::min(count, room);
    if (newCount == oldCount)
        return;
    // At least doubling the capacity keeps repeated small bursts from reallocating each time.
    if (newCount > m_Particles.capacity())
        m_Particles.reserve(std::max<size_t>(m_Particles.capacity() * 2, newCount));
    // New records start as all zeros, so a field the shape does not set has a defined value.
    LegacyParticle zero;
    std::memset(&zero, 0, sizeof(zero));
    if (!m_Particles.resize_initialized(newCount, zero))
        return;

    Vector3f velocity;
    Matrix3x3f particleMatrix;
    ComputeEmitterVelocity(velocity, particleMatrix, invDeltaTime);
    InitParticles(m_Particles, velocity, particleMatrix, int(oldCount));
}

void ParticleEmitter::ComputeEmitterVelocity(Vector3f& velocity, Matrix3x3f& particleMatrix, float invDeltaTime)
{
    Transform* transform = GetTransform(*this);
    if (m_UseWorldSpace)
    {
        Quaternionf rotation(0, 0, 0, 1);
        if (transform != nullptr)
        {
            m_CurrentPosition = transform->GetPosition();
            rotation = transform->GetRotation();
        }
        QuaternionToMatrix(rotation, particleMatrix);
        velocity = particleMatrix.MultiplyVector3(m_LocalVelocity) + m_WorldVelocity +
                   (m_CurrentPosition - m_PreviousPosition) * invDeltaTime * m_EmitterVelocityScale;
    }
    else
    {
        particleMatrix.SetIdentity();
        const Vector3f world = transform != nullptr ? transform->InverseTransformDirection(m_WorldVelocity) : m_WorldVelocity;
        velocity = m_LocalVelocity + world;
    }
}

// Emit receives just the inverse step, which is 0 for a script burst, so the step itself is read
// from the clock here.
float ParticleEmitter::GetFrameDeltaTime() { return GetTimeManager().GetDeltaTime(); }

void ParticleEmitter::InitEnergy(XorshiftRandom& random, LegacyParticle& particle, float deltaTime) const
{
    // startEnergy stays without the additions below. With a lifetime of 3 and a step of 0.02 the
    // energy starts at 3.021 and is 3.001 after that step; the extra 0.001 keeps even a lifetime
    // of 0 above zero then.
    particle.startEnergy = ClampEnergy(random.GetLegacyRange(m_MinEnergy, m_MaxEnergy));
    // The animator takes dt off again in this frame's step.
    particle.energy = particle.startEnergy + deltaTime + 0.001f;
}

// Energy, advance and path position are drawn in this order from the caller's generator;
// reordering them changes the effect a given seed produces.
void ParticleEmitter::InitPathPosition(XorshiftRandom& random, LegacyParticle& p, const Vector3f& velocity,
                                       float deltaTime) const
{
    InitEnergy(random, p, deltaTime);
    // A random point of the emitter's path during the frame, advanced by a
    // random part of the frame along the start velocity.
    p.position = m_PreviousPosition + velocity * ((1.0f - random.GetLegacyFloat()) * deltaTime);
    p.position = p.position + (m_CurrentPosition - m_PreviousPosition) * random.GetLegacyFloat();
}

void ParticleEmitter::InitRandomVelocity(XorshiftRandom& random, LegacyParticle& p, const Matrix3x3f& particleMatrix) const
{
    // A uniform point of the unit ball, scaled per axis.
    const float z = 1.0f - 2.0f * random.GetLegacyFloat();
    const float theta = (1.0f - random.GetLegacyFloat()) * kTwoPi;
    // The cube root spreads the points evenly by volume: a draw of 0.125 gives radius 0.5, and the
    // ball of half the radius holds an eighth of the volume.
    const float rho = std::pow(random.GetLegacyFloat(), 0.33333334f);
    const float s = std::sqrt(1.0f - z * z);
    const Vector3f offset(std::cos(theta) * s * rho * m_RndVelocity.x, std::sin(theta) * s * rho * m_RndVelocity.y,
                          z * rho * m_RndVelocity.z);
    // Added to what is there, so the start velocity must be stored before this call.
    p.velocity = p.velocity + particleMatrix.MultiplyVector3(offset);
}

void ParticleEmitter::InitRotation(XorshiftRandom& random, LegacyParticle& p) const
{
    // Without random rotation no number is drawn here, so the setting also shifts the draws that
    // follow.
    p.rotation = m_RndRotation ? (1.0f - random.GetLegacyFloat()) * kTwoPi : 0.0f;
    const float r = random.GetLegacyFloat();
    // r moves the random part from +m_RndAngularVelocity at 0 to its negative at 1. With 10 and 90
    // degrees per second and r = 0.25 the sum is 10 + 67.5 - 22.5 = 55, about 0.96 radians per
    // second.
    p.angularVelocity = ((m_AngularVelocity + (m_RndAngularVelocity * (1.0f - r) - m_RndAngularVelocity * r)) / 360.0f) * 2.0f * kPi;
}

void ParticleEmitter::InitSizeAndColor(XorshiftRandom& random, LegacyParticle& p) const
{
    p.color = ColorRGBA32(255, 255, 255, 255);
    p.size = random.GetLegacyRange(m_MinSize, m_MaxSize);
}

void ParticleEmitter::ResetEmitterPos()
{
    Transform* transform = GetTransform(*this);
    m_CurrentPosition = m_UseWorldSpace && transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    m_PreviousPosition = m_CurrentPosition;
}

void ParticleEmitter::SetEmit(bool emit)
{
    // Setting the same value again must not reach the reset below, or a script that does so every
    // frame would wipe out the emitter's path.
    if (m_Emit == emit)
        return;
    m_Emit = emit;
    UpdateManagerState(IsActiveInHierarchy(*this));
    // The first particles after switching on do not stretch back to where
    // the emitter was when it stopped.
    if (emit)
        ResetEmitterPos();
}

// An emptied one-shot emitter meets the condition for a burst again. The emission remainder is
// kept.
void ParticleEmitter::ClearParticles()
{
    m_Particles.resize_uninitialized(0);
    UpdateManagerState(IsActiveInHierarchy(*this));
}

void ParticleEmitter::EmitFromScript(int count)
{
    ResetEmitterPos();
    // The check comes before the cast, which would turn a negative count into a huge one. The
    // burst does not look at m_Emit or m_Enabled.
    if (count > 0)
        Emit(uint32_t(count), 0.0f);
}
