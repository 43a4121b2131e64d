/*
 * Implements small per-object animations: a setup callback captures a base pose, a material or a
 * start time, and Update turns the clock into a new transform or texture offset. The wobbles and
 * the parallax write absolute values, so their offsets never pile up, while the spinner, the drift
 * and the scroller add a step to what they read back. The rotation wobble extends the position
 * wobble and calls its base by hand at each stage. The timed despawn has no Update and relies on
 * delayed calls by method name. The registration blocks at the end give the runtime the names of
 * the fields and methods.
 */
#include "game/gameplay/effects/VisualBehaviours.h"
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/common/ObjectPool.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/engine/MeshBindings.h"
#include "scriptapi/engine/RenderingBindings.h"
#include <cmath>

namespace Game
{
namespace QE = QuarnEngine;
using QE::Quaternion;
using QE::Vector2;
using QE::Vector3;

namespace
{
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
// Marks values worked out at run time, such as base poses, phases and timers. They are kept out of
// the saved data, unlike the tunable fields registered without it.
constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
constexpr float kPi = 3.14159265358979f;

// A frequency in [min, max] and a phase in [-1/f, 1/f].
void Draw(float min, float max, float& frequency, float& phase)
{
    // Wave repeats every 2/f seconds, so a phase span of 2/f covers exactly one period and objects
    // start anywhere in their cycle. With f = 0.25 the period is 8 seconds and the phase lies in
    // [-4, 4].
    frequency = QE::Random::Range(min, max);
    // A zero frequency would divide by zero here. With phase 0 the wave is then sin(0), so the
    // object rests at its base pose.
    phase = frequency != 0.0f ? QE::Random::Range(-1.0f / frequency, 1.0f / frequency) : 0.0f;
}

// The frequency counts half cycles per second because the factor is pi, not two pi: 0.5 gives a
// full swing every 4 seconds. The result lies in [-1, 1] and callers scale it.
float Wave(float frequency, float phase, float t) { return std::sin(frequency * (t + phase) * kPi); }

QE::Material* OwnMaterial(QE::Component* component)
{
    QE::Renderer* renderer = component->GetComponent<QE::Renderer>();
    return Exists(renderer) ? renderer->get_material() : nullptr;
}
} // namespace

void PositionWobble::Constructor()
{
    amplitude = 0.2f;
    frequencyMin = 0.25f;
    frequencyMax = 0.5f;
}

void PositionWobble::Start()
{
    // Sampled once, and Update then places the object relative to it. Other code that moves the
    // object's local position later is overwritten on the next Update while the amplitude is above
    // 0.
    basePosition = get_transform()->get_localPosition();
    Draw(frequencyMin, frequencyMax, frequencyX, phaseX);
    Draw(frequencyMin, frequencyMax, frequencyY, phaseY);
}

void PositionWobble::Update()
{
    // Setting the amplitude to 0 during play leaves the object at its last offset, as nothing
    // moves it back to the base position.
    if (amplitude <= 0.0f)
        return;
    const float t = QE::Time::get_realtimeSinceStartup();
    // Each axis has its own frequency and phase, so the path is not a straight line in general.
    // With amplitude 0.2 the object stays within 0.2 of the base on x and y, and z keeps its base
    // value.
    get_transform()->set_localPosition(
        basePosition + Vector3(Wave(frequencyX, phaseX, t) * amplitude, Wave(frequencyY, phaseY, t) * amplitude, 0.0f));
}

void RotationWobble::Constructor()
{
    // Constructor is an ordinary method, so the base defaults are set only by this explicit call.
    PositionWobble::Constructor();
    rotationAmplitude = 30.0f;
    rotationFrequencyMin = 0.25f;
    rotationFrequencyMax = 0.5f;
    axis = Vector3::get_forward();
}

void RotationWobble::Start()
{
    baseRotation = get_transform()->get_localRotation();
    Draw(rotationFrequencyMin, rotationFrequencyMax, rotationFrequency, rotationPhase);
    // The base Start must run too, or the position wobble would have no base position and no drawn
    // frequencies.
    PositionWobble::Start();
}

void RotationWobble::Update()
{
    if (rotationAmplitude > 0.0f)
    {
        const float t = QE::Time::get_realtimeSinceStartup();
        const float angle = Wave(rotationFrequency, rotationPhase, t) * rotationAmplitude;
        // Built from the base rotation each time, so the angle swings between plus and minus
        // rotationAmplitude and does not accumulate.
        get_transform()->set_localRotation(Quaternion::op_Multiply(baseRotation, Quaternion::AngleAxis(angle, axis)));
    }
    // Runs even when the rotation is switched off, so either amplitude can be 0 without stopping
    // the other wobble.
    PositionWobble::Update();
}

void CameraParallax::Update()
{
    QE::Camera* camera = QE::Camera::get_main();
    if (!Exists(camera))
        return;
    QE::Transform* transform = get_transform();
    const Vector3 c = camera->get_transform()->get_position();
    // The placement is absolute: with factor 0.5 and the camera at x = 10 the object sits at x =
    // 5. Factor 1 locks it to the camera, 0 pins it to x = y = 0. The object's own x and y are
    // replaced, while its z is kept.
    transform->set_position(Vector3(c.x * factor, c.y * factor, transform->get_position().z));
}

void Spinner::Constructor()
{
    axis = Vector3::get_up();
    speed = 90.0f;
}

void Spinner::Update()
{
    QE::Transform* transform = get_transform();
    // The step is multiplied on the right, so the axis is taken in the object's own space. The
    // speed is in degrees per second: the default 90 makes a full turn in 4 seconds.
    transform->set_rotation(
        Quaternion::op_Multiply(transform->get_rotation(), Quaternion::AngleAxis(speed * QE::Time::get_deltaTime(), axis)));
}

void ConstantDrift::Update()
{
    QE::Transform* transform = get_transform();
    transform->set_position(transform->get_position() + velocity * QE::Time::get_deltaTime());
}

void MotionAligner::Constructor()
{
    minStep = 0.25f;
    // A value of 0 or less turns the tilt limit in Update off, so the default leaves the heading
    // unlimited.
    maxTilt = -1.0f;
    turnRate = 5.0f;
}

void MotionAligner::Start()
{
    lastPosition = get_transform()->get_position();
    // Both rotations start at identity, so the first Update turns the object from there and not
    // from the rotation it had in the scene.
    currentRotation = targetRotation = Quaternion::get_identity();
    frozen = false;
}

void MotionAligner::Update()
{
    // The object keeps the last rotation written. Start is the method here that clears the flag.
    if (frozen)
        return;
    QE::Transform* transform = get_transform();
    const Vector3 position = transform->get_position();
    // Measured from the last accepted position, not from the last frame, so slow motion adds up.
    // At 0.1 per frame and minStep 0.25 the third frame, at 0.3, sets a new target.
    const Vector3 m = position - lastPosition;
    const float length = m.get_magnitude();
    // The second test keeps the division below from dividing by zero when minStep is 0 and the
    // object stands still.
    if (length >= minStep && length > 0.0f)
    {
        // Points the object's right side along the motion. Moving along +x gives up = (0, 1, 0),
        // which is no roll; moving along +y gives up = (-1, 0, 0), a roll of 90 degrees.
        const Vector3 up = Vector3::Cross(m * (-1.0f / length), Vector3::get_forward()).get_normalized();
        targetRotation = Quaternion::LookRotation(Vector3::get_forward(), up);
        lastPosition = position;
    }
    // Checked on every update, not just after a step, because the parent may have turned
    // meanwhile. A limited target replaces the stored one, so the unlimited heading is gone until
    // the next step.
    if (maxTilt > 0.0f)
    {
        QE::Transform* parent = transform->get_parent();
        const float parentRoll = Exists(parent) ? parent->get_eulerAngles().z : 0.0f;
        float d = targetRotation.get_eulerAngles().z - parentRoll;
        if (d > 180.0f)
            d -= 360.0f;
        if (d > maxTilt)
            targetRotation = Quaternion::Euler(0.0f, 0.0f, parentRoll + maxTilt);
        else if (d < -maxTilt)
            targetRotation = Quaternion::Euler(0.0f, 0.0f, parentRoll - maxTilt);
    }
    // Closes a share of the remaining gap each frame, so the turn slows as it nears the target.
    // With turnRate 5 and a frame of 0.02 seconds the share is 0.1.
    currentRotation = Quaternion::Lerp(currentRotation, targetRotation, turnRate * QE::Time::get_deltaTime());
    transform->set_rotation(currentRotation);
}

void TimedDespawn::OnEnable() { Invoke(mrt::StringNew(GameLiterals::kTimedDespawnMethod), delay); }

// Drops the pending call, so an object that is disabled early and used again is not despawned by
// its old timer. OnEnable then starts a full delay.
void TimedDespawn::OnDisable() { CancelInvoke(mrt::StringNew(GameLiterals::kTimedDespawnMethod)); }

void TimedDespawn::DespawnAfter(float seconds)
{
    mrt::String* method = mrt::StringNew(GameLiterals::kTimedDespawnMethod);
    // Invoke adds a call and does not replace one, so the old call has to go first or both would
    // fire.
    CancelInvoke(method);
    Invoke(method, seconds);
}

void TimedDespawn::Despawn() { ObjectPool::Despawn(get_gameObject()); }

void TextureScroller::Constructor() { speed = Vector2(1.0f, 0.0f); }

void TextureScroller::Start()
{
    // Stays null without a renderer, and Update then only keeps its clock going.
    material = OwnMaterial(this);
    lastTime = QE::Time::get_realtimeSinceStartup();
}

void TextureScroller::Update()
{
    const float now = QE::Time::get_realtimeSinceStartup();
    if (Exists(material))
    {
        const float elapsed = now - lastTime;
        // The offset is read back and added to, so a change made elsewhere is carried on instead
        // of overwritten.
        const Vector2 offset = material->get_mainTextureOffset();
        material->set_mainTextureOffset(Vector2(offset.x + speed.x * elapsed, offset.y + speed.y * elapsed));
    }
    // Updated even without a material, so the next elapsed time covers one update and not the
    // whole gap.
    lastTime = now;
}

void TextureFlipbook::Constructor()
{
    step = Vector2(0.5f, 0.0f);
    frameTime = 0.5f;
}

void TextureFlipbook::Awake() { material = OwnMaterial(this); }

void TextureFlipbook::Update()
{
    timer += QE::Time::get_deltaTime();
    if (!Exists(material) || frameTime <= 0.0f)
        return;
    // Whole frames passed since the timer was reset. With frameTime 0.5 and timer 1.3 this is 2,
    // so step (0.5, 0) gives the offset (1, 0). On a repeating texture that looks like offset 0,
    // so the default step alternates between two halves.
    const float frames = std::floor(timer / frameTime);
    material->set_mainTextureOffset(Vector2(step.x * frames, step.y * frames));
}

MRT_CLASS(PositionWobble, QE::MonoBehaviour, GameLiterals::kImage, "", "PositionWobble")
{
    c.Field("amplitude", &PositionWobble::amplitude);
    c.Field("frequencyMin", &PositionWobble::frequencyMin);
    c.Field("frequencyMax", &PositionWobble::frequencyMax);
    c.Field("basePosition", &PositionWobble::basePosition, kState);
    c.Field("phaseX", &PositionWobble::phaseX, kState);
    c.Field("phaseY", &PositionWobble::phaseY, kState);
    c.Field("frequencyX", &PositionWobble::frequencyX, kState);
    c.Field("frequencyY", &PositionWobble::frequencyY, kState);
    c.Method<&PositionWobble::Constructor>(".ctor", kCtor);
    c.Method<&PositionWobble::Start>("Start", mrt::kMethodFamily);
    c.Method<&PositionWobble::Update>("Update", mrt::kMethodFamily);
}

// Names PositionWobble as the parent, so the position fields are registered there and only the
// added ones here.
MRT_CLASS(RotationWobble, PositionWobble, GameLiterals::kImage, "", "RotationWobble")
{
    c.Field("rotationAmplitude", &RotationWobble::rotationAmplitude);
    c.Field("rotationFrequencyMin", &RotationWobble::rotationFrequencyMin);
    c.Field("rotationFrequencyMax", &RotationWobble::rotationFrequencyMax);
    c.Field("axis", &RotationWobble::axis);
    c.Field("baseRotation", &RotationWobble::baseRotation, kState);
    c.Field("rotationPhase", &RotationWobble::rotationPhase, kState);
    c.Field("rotationFrequency", &RotationWobble::rotationFrequency, kState);
    c.Method<&RotationWobble::Constructor>(".ctor", kCtor);
    c.Method<&RotationWobble::Start>("Start", mrt::kMethodPrivate);
    c.Method<&RotationWobble::Update>("Update", mrt::kMethodPrivate);
}

MRT_CLASS(CameraParallax, QE::MonoBehaviour, GameLiterals::kImage, "", "CameraParallax")
{
    c.Field("factor", &CameraParallax::factor);
    c.Method<&CameraParallax::Constructor>(".ctor", kCtor);
    c.Method<&CameraParallax::Update>("Update", mrt::kMethodPrivate);
}

MRT_CLASS(Spinner, QE::MonoBehaviour, GameLiterals::kImage, "", "Spinner")
{
    c.Field("axis", &Spinner::axis);
    c.Field("speed", &Spinner::speed);
    c.Method<&Spinner::Constructor>(".ctor", kCtor);
    c.Method<&Spinner::Update>("Update", mrt::kMethodPrivate);
}

MRT_CLASS(ConstantDrift, QE::MonoBehaviour, GameLiterals::kImage, "", "ConstantDrift")
{
    c.Field("velocity", &ConstantDrift::velocity);
    c.Method<&ConstantDrift::Update>("Update", mrt::kMethodPrivate);
}

MRT_CLASS(MotionAligner, QE::MonoBehaviour, GameLiterals::kImage, "", "MotionAligner")
{
    c.Field("minStep", &MotionAligner::minStep);
    c.Field("maxTilt", &MotionAligner::maxTilt);
    c.Field("turnRate", &MotionAligner::turnRate);
    c.Field("lastPosition", &MotionAligner::lastPosition, kState);
    c.Field("currentRotation", &MotionAligner::currentRotation, kState);
    c.Field("targetRotation", &MotionAligner::targetRotation, kState);
    c.Field("frozen", &MotionAligner::frozen, kState);
    c.Method<&MotionAligner::Constructor>(".ctor", kCtor);
    c.Method<&MotionAligner::Start>("Start", mrt::kMethodPrivate);
    c.Method<&MotionAligner::Freeze>("Freeze");
    c.Method<&MotionAligner::Update>("Update", mrt::kMethodPrivate);
}

MRT_CLASS(TimedDespawn, QE::MonoBehaviour, GameLiterals::kImage, "", "TimedDespawn")
{
    c.Field("delay", &TimedDespawn::delay);
    c.Method<&TimedDespawn::Constructor>(".ctor", kCtor);
    c.Method<&TimedDespawn::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&TimedDespawn::OnDisable>("OnDisable", mrt::kMethodPrivate);
    c.Method<&TimedDespawn::DespawnAfter>("DespawnAfter");
    // Registered under the same literal that Invoke and CancelInvoke use. If the two names
    // differed, the delayed call would not find the method.
    c.Method<&TimedDespawn::Despawn>(GameLiterals::kTimedDespawnMethod, mrt::kMethodPrivate);
}

MRT_CLASS(TextureScroller, QE::MonoBehaviour, GameLiterals::kImage, "", "TextureScroller")
{
    c.Field("speed", &TextureScroller::speed);
    c.Field("material", &TextureScroller::material, kState);
    c.Field("lastTime", &TextureScroller::lastTime, kState);
    c.Method<&TextureScroller::Constructor>(".ctor", kCtor);
    c.Method<&TextureScroller::Start>("Start", mrt::kMethodPrivate);
    c.Method<&TextureScroller::Update>("Update", mrt::kMethodPrivate);
}

MRT_CLASS(TextureFlipbook, QE::MonoBehaviour, GameLiterals::kImage, "", "TextureFlipbook")
{
    c.Field("step", &TextureFlipbook::step);
    c.Field("frameTime", &TextureFlipbook::frameTime);
    c.Field("material", &TextureFlipbook::material, kState);
    c.Field("timer", &TextureFlipbook::timer, kState);
    c.Method<&TextureFlipbook::Constructor>(".ctor", kCtor);
    c.Method<&TextureFlipbook::Awake>("Awake", mrt::kMethodPrivate);
    // Resets the timer, so the flipbook begins again at its first frame each time the object is
    // enabled.
    c.Method<&TextureFlipbook::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&TextureFlipbook::Update>("Update", mrt::kMethodPrivate);
}
} // namespace Game
