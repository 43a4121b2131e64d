/*
 * Animates one value of a tween's target: a position, scale, rotation, material colour or random
 * shake. Init ties a property to its owner tween and picks an ease curve, PrepareForUse captures
 * the start and works out the change, and Tick writes start plus eased fraction times change, or a
 * fading random offset for a shake. That order matters, since preparing and ticking raise an error
 * without an owner. The Call functions dispatch on the object's runtime class, using the methods
 * registered at the end. Equals tells whether two properties drive the same thing.
 */
#include "game/frontend/TweenProperty.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedText.h"
#include "game/frontend/Tween.h"
#include "game/frontend/TweenMemberProperties.h"
#include "game/frontend/TweenPathProperties.h"
#include "scriptapi/engine/MeshBindings.h"
#include "scriptapi/math/Mathf.h"
#include <cstring>
#include <string>

namespace Game
{
using QuarnEngine::Color;
using QuarnEngine::Transform;
using QuarnEngine::Vector3;

namespace
{
// NewSlot marks a method that starts a virtual slot of its own. Registrations with kOverride lack
// it and so replace the inherited entry.
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;

// A method that cannot be found raises MissingMethodException with its name, so the callers never
// hold a null method.
const mrt::MethodInfo* FindDeclared(mrt::Class* klass, const char* name, int parameterCount)
{
    const mrt::MethodInfo* method = mrt::ClassFindMethod(klass, name, parameterCount, 1 | 8);
    if (method == nullptr)
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "MissingMethodException", name);
    return method;
}

// Each use sits in a function of its own and so gets its own static, filled by one lookup on the
// first call and reused afterwards.
#define PROPERTY_METHOD(klass, name, count)                                                                            \
    static const mrt::MethodInfo* s_Method = FindDeclared(mrt::GetClass<klass>(), name, count);                       \
    return s_Method;
const mrt::MethodInfo* InitMethod() { PROPERTY_METHOD(TweenProperty, "Init", 1) }
const mrt::MethodInfo* ValidateTargetMethod() { PROPERTY_METHOD(TweenProperty, "ValidateTarget", 1) }
const mrt::MethodInfo* TickMethod() { PROPERTY_METHOD(TweenProperty, "Tick", 1) }
const mrt::MethodInfo* PrepareForUseMethod() { PROPERTY_METHOD(TweenProperty, "PrepareForUse", 0) }
// Looked up on the root object class, where the Equals slot begins. The other four slots begin at
// TweenProperty.
const mrt::MethodInfo* EqualsMethod() { PROPERTY_METHOD(mrt::Object, "Equals", 1) }
#undef PROPERTY_METHOD

Vector3 Add(Vector3 a, Vector3 b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
Vector3 Sub(Vector3 a, Vector3 b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }

// The object as a T (or a class derived from it), else null.
template<class T>
T* AsInstance(mrt::Object* candidate)
{
    return static_cast<T*>(mrt::IsInstance(candidate, mrt::GetClass<T>()));
}

// True for classes derived from Transform as well. A GameObject is not a Transform and fails the
// test.
bool IsTransform(mrt::Object* object) { return AsInstance<Transform>(object) != nullptr; }

template<class T>
T* NewProperty()
{
    return static_cast<T*>(mrt::ObjectNew(mrt::GetClass<T>()));
}
} // namespace

// ---------------------------------------------------------------------------
// TweenProperty

void TweenProperty::CallInit(TweenProperty* property, Tween* owner) { mrt::CallVirtual<void>(InitMethod(), property, owner); }
// Dispatches on the object's runtime class, so the entry registered by the derived class runs
// although the caller holds a TweenProperty pointer.
bool TweenProperty::CallValidateTarget(TweenProperty* property, mrt::Object* target)
{
    return mrt::CallVirtual<bool>(ValidateTargetMethod(), property, target);
}
void TweenProperty::CallTick(TweenProperty* property, float elapsed)
{
    mrt::CallVirtual<void>(TickMethod(), property, elapsed);
}
void TweenProperty::CallPrepareForUse(TweenProperty* property) { mrt::CallVirtual<void>(PrepareForUseMethod(), property); }
bool TweenProperty::CallEquals(TweenProperty* property, mrt::Object* other)
{
    return mrt::CallVirtual<bool>(EqualsMethod(), property, other);
}

// Has to run before PrepareForUse or Tick, because the helpers that read the owner raise an error
// while ownerTween is null.
void TweenProperty::Init(Tween* owner)
{
    if (owner == nullptr)
        mrt::RaiseNullReference();
    isInitialized = true;
    ownerTween = owner;
    // An ease chosen earlier through SetEaseType wins over the owner's. The owner's type is used
    // just when none has been set.
    if (easeFunction == nullptr)
        easeFunction = EaseFunctionForType(owner->easeType);
}

// Replaces the curve at once, whether called before Init or after it.
void TweenProperty::SetEaseType(int32_t easeType) { easeFunction = EaseCurves::EaseFunctionForType(easeType); }

// Makes a shallow copy with the same runtime class. Objects held by reference, such as a path or a
// member name, are shared with the original, while plain values are independent.
TweenProperty* TweenProperty::Clone()
{
    mrt::Class* klass = this->klass;
    TweenProperty* copy = static_cast<TweenProperty*>(mrt::ObjectNew(klass));
    if (copy == nullptr)
        mrt::RaiseNullReference();
    // Copies the bytes after the object header, leaving the header that ObjectNew gave the copy.
    // The size comes from the runtime class, so the fields of derived classes are included.
    std::memcpy(reinterpret_cast<char*>(copy) + sizeof(mrt::Object), reinterpret_cast<const char*>(this) + sizeof(mrt::Object),
                klass->instanceSize - sizeof(mrt::Object));
    // The copy belongs to no tween yet and needs its own Init. With the ease cleared as well, it
    // takes the curve of its new owner unless SetEaseType is called on it first.
    copy->isInitialized = false;
    copy->ownerTween = nullptr;
    copy->easeFunction = nullptr;
    return copy;
}

// Two named-member properties are equal when they name the same member,
// whatever their classes; otherwise the class decides.
bool TweenProperty::Equals(mrt::Object* other)
{
    if (other == nullptr)
        return false;
    // A float property and an int property that both name the member "alpha" are equal here,
    // although their classes differ.
    if (NamedMemberProperty::Implements(this) && NamedMemberProperty::Implements(other))
        return TextEquals(NamedMemberProperty::MemberNameOf(this), NamedMemberProperty::MemberNameOf(other));
    // Settings such as the end value play no part. Derived classes add their own conditions where
    // two of the same class may drive different things.
    if (other->klass == klass)
        return true;
    return other == this;
}

// Asks the ease curve to run from 0 to 1 over the owner's duration, so callers can scale the
// result by any change value. A linear curve gives 0.25 at 0.5 seconds of 2. The result is not
// clamped here.
float TweenProperty::EasedFraction(float elapsed)
{
    if (ownerTween == nullptr || easeFunction == nullptr)
        mrt::RaiseNullReference();
    return easeFunction->Invoke(elapsed, 0.0f, 1.0f, ownerTween->duration);
}

// In from mode the configured value is where the animation starts, and the target's present value
// is where it ends.
bool TweenProperty::OwnerIsFrom()
{
    if (ownerTween == nullptr)
        mrt::RaiseNullReference();
    return ownerTween->isFrom;
}

mrt::Object* TweenProperty::OwnerTarget()
{
    if (ownerTween == nullptr)
        mrt::RaiseNullReference();
    return ownerTween->target;
}

// ---------------------------------------------------------------------------
// Vector3TweenProperty and the transform properties

void Vector3TweenProperty::Construct(Vector3 end, bool relative)
{
    TweenProperty::Construct(relative);
    // Kept apart from endValue, which from mode overwrites, so that the property can be prepared
    // again from the original setting.
    configuredEndValue = end;
}

bool Vector3TweenProperty::ValidateTarget(mrt::Object* candidate) { return candidate != nullptr && IsTransform(candidate); }

// A relative end value is itself the change: start 5 and end 2 finish at 7. An absolute one needs
// the difference, here -3, and finishes at 2. In from mode the relative flag has no effect,
// because both ends are already actual values.
void Vector3TweenProperty::ComputeChange()
{
    changeValue = isRelative && !OwnerIsFrom() ? endValue : Sub(endValue, startValue);
}

// Preparing again captures the target's value as it is now, so the animation carries on from there
// and not from the old start. The owner must already be set. The call goes through the runtime
// because the derived class decides what is captured.
void Vector3TweenProperty::ResetWithNewEndValue(Vector3 value)
{
    configuredEndValue = value;
    TweenProperty::CallPrepareForUse(this);
}

// With a current value of 10 and a configured value of 4, a normal tween gets start 10 and end 4,
// and a from tween gets start 4 and end 10.
void Vector3TweenProperty::CaptureStartAndEnd(Vector3 current)
{
    // Reloaded every time, since an earlier from-mode capture left the target's value in endValue.
    endValue = configuredEndValue;
    if (OwnerIsFrom())
    {
        startValue = endValue;
        endValue = current;
    }
    else
        startValue = current;
}

// Target is null before the first prepare, and also when the owner's target was not a Transform.
// Either way the error is raised before anything is written.
Transform* Vector3TweenProperty::CheckedTarget()
{
    if (target == nullptr)
        mrt::RaiseNullReference();
    return target;
}

// Start 10 with a change of -6 gives 7 at an eased fraction of 0.5. Start and change stay fixed
// between prepares, so a tick depends on elapsed time and not on the tick before it.
Vector3 Vector3TweenProperty::ValueAt(float elapsed)
{
    const float e = EasedFraction(elapsed);
    return Vector3(startValue.x + e * changeValue.x, startValue.y + e * changeValue.y, startValue.z + e * changeValue.z);
}

PositionProperty* PositionProperty::New(Vector3 end, bool relative, bool local)
{
    PositionProperty* p = NewProperty<PositionProperty>();
    p->Construct(end, relative);
    p->useLocal = local;
    return p;
}

void PositionProperty::PrepareForUse()
{
    target = AsInstance<Transform>(OwnerTarget());
    Transform* t = CheckedTarget();
    // ComputeChange needs both ends, so the capture comes first. Reading and writing use the same
    // space, chosen by useLocal.
    CaptureStartAndEnd(useLocal ? t->get_localPosition() : t->get_position());
    ComputeChange();
}

void PositionProperty::Tick(float elapsed)
{
    Transform* t = CheckedTarget();
    const Vector3 v = ValueAt(elapsed);
    if (useLocal)
        t->set_localPosition(v);
    else
        t->set_position(v);
}

// A path property of the same space writes the same position.
bool PositionProperty::Equals(mrt::Object* other)
{
    // For two plain position properties the space alone decides. World and local are treated as
    // different things and can be told apart here.
    if (TweenProperty::Equals(other) && other->klass == klass)
        return static_cast<PositionProperty*>(other)->useLocal == useLocal;
    auto* path = AsInstance<PositionPathProperty>(other);
    return path != nullptr && path->useLocal == useLocal;
}

ScaleProperty* ScaleProperty::New(Vector3 end, bool relative)
{
    ScaleProperty* p = NewProperty<ScaleProperty>();
    p->Construct(end, relative);
    return p;
}

void ScaleProperty::PrepareForUse()
{
    target = AsInstance<Transform>(OwnerTarget());
    CaptureStartAndEnd(CheckedTarget()->get_localScale());
    ComputeChange();
}

void ScaleProperty::Tick(float elapsed)
{
    Transform* t = CheckedTarget();
    t->set_localScale(ValueAt(elapsed));
}

// A scale path property writes the same local scale, so it counts as equal. There is no space to
// compare, as both write the local one.
bool ScaleProperty::Equals(mrt::Object* other)
{
    return TweenProperty::Equals(other) || (other != nullptr && other->klass == mrt::GetClass<ScalePathProperty>());
}

// Animates the three angles as plain numbers. EulerAnglesProperty below differs in taking the
// shorter way round on each axis.
RawEulerAnglesProperty* RawEulerAnglesProperty::New(Vector3 end, bool relative, bool local)
{
    RawEulerAnglesProperty* p = NewProperty<RawEulerAnglesProperty>();
    p->Construct(end, relative);
    p->useLocal = local;
    return p;
}

void RawEulerAnglesProperty::PrepareForUse()
{
    target = AsInstance<Transform>(OwnerTarget());
    Transform* t = CheckedTarget();
    CaptureStartAndEnd(useLocal ? t->get_localEulerAngles() : t->get_eulerAngles());
    // Plain subtraction: going from 350 to 10 gives a change of -340, so the object turns the long
    // way back.
    ComputeChange();
}

void RawEulerAnglesProperty::Tick(float elapsed)
{
    Transform* t = CheckedTarget();
    const Vector3 v = ValueAt(elapsed);
    if (useLocal)
        t->set_localEulerAngles(v);
    else
        t->set_eulerAngles(v);
}

bool RawEulerAnglesProperty::Equals(mrt::Object* other)
{
    // This class names no member, so a true base result means the other object has the same class
    // and the cast is valid.
    if (TweenProperty::Equals(other) && static_cast<RawEulerAnglesProperty*>(other)->useLocal == useLocal)
        return true;
    // Both Euler classes turn the same target, so they count as equal when they use the same
    // space, despite their different routes.
    auto* euler = AsInstance<EulerAnglesProperty>(other);
    return euler != nullptr && euler->useLocal == useLocal;
}

EulerAnglesProperty* EulerAnglesProperty::New(Vector3 end, bool relative, bool local)
{
    EulerAnglesProperty* p = NewProperty<EulerAnglesProperty>();
    p->Construct(end, relative);
    p->useLocal = local;
    return p;
}

void EulerAnglesProperty::PrepareForUse()
{
    target = AsInstance<Transform>(OwnerTarget());
    Transform* t = CheckedTarget();
    // The angles are taken from the rotation itself, and Tick turns them back into a rotation
    // before writing.
    CaptureStartAndEnd((useLocal ? t->get_localRotation() : t->get_rotation()).get_eulerAngles());
    // A relative change is kept whole, so a relative end of 720 on one axis makes two full turns.
    // Otherwise DeltaAngle picks the shorter way: from 350 to 10 is a change of 20.
    if (isRelative && !OwnerIsFrom())
        changeValue = endValue;
    else
        changeValue = Vector3(QuarnEngine::Mathf::DeltaAngle(startValue.x, endValue.x),
                              QuarnEngine::Mathf::DeltaAngle(startValue.y, endValue.y),
                              QuarnEngine::Mathf::DeltaAngle(startValue.z, endValue.z));
}

void EulerAnglesProperty::Tick(float elapsed)
{
    Transform* t = CheckedTarget();
    // Interpolated angles may pass 360, as 350 plus 20 does. The conversion to a rotation takes
    // care of that.
    const QuarnEngine::Quaternion rotation = QuarnEngine::Quaternion::Euler(ValueAt(elapsed));
    if (useLocal)
        t->set_localRotation(rotation);
    else
        t->set_rotation(rotation);
}

bool EulerAnglesProperty::Equals(mrt::Object* other)
{
    if (TweenProperty::Equals(other) && static_cast<EulerAnglesProperty*>(other)->useLocal == useLocal)
        return true;
    auto* raw = AsInstance<RawEulerAnglesProperty>(other);
    return raw != nullptr && raw->useLocal == useLocal;
}

// ---------------------------------------------------------------------------
// Colour properties

// A colour property reaches its material through a Material, a GameObject,
// a Transform or a Renderer target.
bool ColorTweenProperty::ValidateTarget(mrt::Object* candidate)
{
    if (candidate == nullptr)
        return false;
    // A GameObject is matched by its exact class, while the other three also accept derived
    // classes. Init tells the kinds of target apart with the same tests.
    return AsInstance<QuarnEngine::Material>(candidate) != nullptr ||
           candidate->klass == mrt::GetClass<QuarnEngine::GameObject>() ||
           AsInstance<QuarnEngine::Transform>(candidate) != nullptr || AsInstance<QuarnEngine::Renderer>(candidate) != nullptr;
}

// Finds the material once, so that preparing and ticking work on it directly without going back to
// the owner's target.
void ColorTweenProperty::Init(Tween* owner)
{
    if (owner == nullptr)
        mrt::RaiseNullReference();
    // The material of the target: itself, or that of the renderer of the game
    // object, of the transform's game object, or of the renderer itself. A
    // missing renderer raises the runtime's null-reference error.
    mrt::Object* target = owner->target;
    // Clears what an earlier Init or a clone brought along. A target of none of the kinds below
    // leaves it null, and PrepareForUse then raises an error.
    material = nullptr;
    if (QuarnEngine::Material* own = AsInstance<QuarnEngine::Material>(target))
        material = own;
    else if (target != nullptr && target->klass == mrt::GetClass<QuarnEngine::GameObject>())
        material = Checked(static_cast<QuarnEngine::GameObject*>(target)->GetComponent<QuarnEngine::Renderer>())->get_material();
    else if (QuarnEngine::Transform* transform = AsInstance<QuarnEngine::Transform>(target))
        material = Checked(transform->GetComponent<QuarnEngine::Renderer>())->get_material();
    else if (QuarnEngine::Renderer* renderer = AsInstance<QuarnEngine::Renderer>(target))
        material = renderer->get_material();
    // Done last, so a missing renderer raises its error before the property is marked as
    // initialized or tied to the owner.
    TweenProperty::Init(owner);
}

// Works on all four channels, alpha included. For alpha with start 1 and end 0.25, an absolute
// change is -0.75, while a relative one is 0.25.
void ColorTweenProperty::ComputeChange()
{
    if (isRelative && !OwnerIsFrom())
        changeValue = endValue;
    else
        changeValue = Color(endValue.r - startValue.r, endValue.g - startValue.g, endValue.b - startValue.b,
                            endValue.a - startValue.a);
}

// The property name is resolved to a string here, and that string is what later reads, writes and
// comparisons use.
MaterialColorProperty* MaterialColorProperty::New(MaterialColorName name, Color end, bool relative)
{
    MaterialColorProperty* p = NewProperty<MaterialColorProperty>();
    p->TweenProperty::Construct(relative);
    p->configuredEndValue = end;
    p->colorPropertyName = MaterialColorPropertyName(name);
    return p;
}

mrt::String* MaterialColorPropertyName(MaterialColorName name)
{
    // A value outside 0 to 4 falls back to the first name. The bound has to agree with the size of
    // s_Names and with the number of entries in the literal table.
    const int32_t index = int32_t(name) >= 0 && int32_t(name) < 5 ? int32_t(name) : 0;
    // Made once each: a pulse asks for its property's name every frame.
    static mrt::String* s_Names[5] = {};
    // A name is built the first time it is asked for. Later calls return the same string object.
    if (s_Names[index] == nullptr)
    {
        const std::string text = std::string(GameLiterals::kMaterialColorPrefix) + GameLiterals::kMaterialColorNames[index];
        s_Names[index] = mrt::StringNew(text.c_str());
    }
    return s_Names[index];
}

void MaterialColorProperty::PrepareForUse()
{
    // Null here means that Init has not run or found no material for the target.
    if (material == nullptr)
        mrt::RaiseNullReference();
    endValue = configuredEndValue;
    // Read from the material at prepare time, so preparing again starts from the colour shown at
    // that moment.
    const Color current = material->GetColor(colorPropertyName);
    if (OwnerIsFrom())
    {
        startValue = endValue;
        endValue = current;
    }
    else
        startValue = current;
    // Start and end are already swapped for from mode by now, as the difference needs them.
    ComputeChange();
}

void MaterialColorProperty::Tick(float elapsed)
{
    if (material == nullptr)
        mrt::RaiseNullReference();
    // One eased fraction serves all four channels, so they change in step.
    const float e = EasedFraction(elapsed);
    material->SetColor(colorPropertyName, Color(startValue.r + e * changeValue.r, startValue.g + e * changeValue.g,
                                                startValue.b + e * changeValue.b, startValue.a + e * changeValue.a));
}

// Two material colour properties are equal when they drive the same named colour, so tweens of
// different colours of a material stay distinct. The end colour does not matter.
bool MaterialColorProperty::Equals(mrt::Object* other)
{
    auto* colour = AsInstance<MaterialColorProperty>(other);
    if (colour == nullptr)
        return TweenProperty::Equals(other);
    return TextEquals(colour->colorPropertyName, colorPropertyName);
}

// ---------------------------------------------------------------------------
// ShakeProperty

ShakeProperty* ShakeProperty::New(Vector3 magnitude, int32_t type, int32_t frameInterval, bool local)
{
    ShakeProperty* p = NewProperty<ShakeProperty>();
    p->TweenProperty::Construct(true);
    p->shakeMagnitude = magnitude;
    p->shakeType = type;
    p->frameMod = frameInterval;
    p->useLocal = local;
    return p;
}

// Repeats the test of Vector3TweenProperty, because this class derives straight from
// TweenProperty.
bool ShakeProperty::ValidateTarget(mrt::Object* candidate) { return candidate != nullptr && IsTransform(candidate); }

void ShakeProperty::PrepareForUse()
{
    target = AsInstance<Transform>(OwnerTarget());
    // Frame skipping is counted from the latest prepare, so a restarted shake begins a fresh
    // interval.
    frameCounter = 0;
    if (target == nullptr)
        mrt::RaiseNullReference();
    // The type is a set of bits, so several parts can shake together. A part that is not selected
    // keeps its old base value, which Tick does not read.
    if (shakeType & ShakePosition)
        basePosition = useLocal ? target->get_localPosition() : target->get_position();
    if (shakeType & ShakeEulerAngles)
        baseEulerAngles = useLocal ? target->get_localEulerAngles() : target->get_eulerAngles();
    if (shakeType & ShakeScale)
        baseScale = target->get_localScale();
}

// Draws each axis separately between minus and plus its magnitude, then scales it. A magnitude of
// 2 with a factor of 0.25 stays within -0.5 and 0.5. Separate statements fix the order of the
// draws, which the arguments of a single call would not.
Vector3 ShakeProperty::RandomOffset(float factor)
{
    const float x = QuarnEngine::Random::Range(-shakeMagnitude.x, shakeMagnitude.x) * factor;
    const float y = QuarnEngine::Random::Range(-shakeMagnitude.y, shakeMagnitude.y) * factor;
    const float z = QuarnEngine::Random::Range(-shakeMagnitude.z, shakeMagnitude.z) * factor;
    return Vector3(x, y, z);
}

void ShakeProperty::Tick(float elapsed)
{
    // An interval of 3 acts on ticks 3, 6 and 9 and leaves the last written values in place
    // between them. Intervals below 2 act on every tick, which also keeps a zero out of the
    // remainder.
    if (frameMod >= 2)
    {
        ++frameCounter;
        if (frameCounter % frameMod != 0)
            return;
    }
    if (target == nullptr)
        mrt::RaiseNullReference();
    // The strength runs opposite to the eased fraction: full at 0, a quarter at 0.75 and nothing
    // at 1, where the base values are written back exactly.
    const float k = 1.0f - EasedFraction(elapsed);
    if (shakeType & ShakePosition)
    {
        // Offsets are added to the stored base and not to the present position, so random steps do
        // not add up and carry the target away.
        const Vector3 v = Add(basePosition, RandomOffset(k));
        if (useLocal)
            target->set_localPosition(v);
        else
            target->set_position(v);
    }
    // Takes random values of its own, so the angles do not follow the position offset. The same
    // magnitude applies to every selected part.
    if (shakeType & ShakeEulerAngles)
    {
        const Vector3 v = Add(baseEulerAngles, RandomOffset(k));
        if (useLocal)
            target->set_localEulerAngles(v);
        else
            target->set_eulerAngles(v);
    }
    if (shakeType & ShakeScale)
        target->set_localScale(Add(baseScale, RandomOffset(k)));
}

// Shakes are equal when their whole set of bits matches: position alone differs from position with
// scale. Magnitude, interval and space are not compared.
bool ShakeProperty::Equals(mrt::Object* other)
{
    auto* shake = AsInstance<ShakeProperty>(other);
    if (shake == nullptr)
        return TweenProperty::Equals(other);
    return shake->shakeType == shakeType;
}

// ---------------------------------------------------------------------------
// Registration

MRT_CLASS(TweenProperty, mrt::Object, GameLiterals::kImage, "", "TweenProperty")
{
    // Stands for the common part of all properties. Objects are created from the concrete classes.
    c.Abstract();
    c.Field("isInitialized", &TweenProperty::isInitialized, mrt::kFieldPrivate);
    c.Field("isRelative", &TweenProperty::isRelative, mrt::kFieldFamily);
    c.Field("ownerTween", &TweenProperty::ownerTween, mrt::kFieldFamily);
    c.Field("easeFunction", &TweenProperty::easeFunction, mrt::kFieldFamily);
    // Init and ValidateTarget have a body here that a derived class may keep or replace.
    c.Method<&TweenProperty::Init>("Init", kNewVirtual);
    c.Method<&TweenProperty::ValidateTarget>("ValidateTarget", kNewVirtual);
    // These two have no body here, so a concrete property has to register its own. CallTick and
    // CallPrepareForUse look them up by these names and parameter counts.
    c.AbstractMethod<void(float)>("Tick");
    c.AbstractMethod<void()>("PrepareForUse");
    // Fills the slot inherited from the root object class, which is how CallEquals arrives at this
    // comparison.
    c.Method<&TweenProperty::Equals>("Equals", kOverride);
    c.Method<&TweenProperty::SetEaseType>("SetEaseType");
    c.Method<&TweenProperty::Clone>("Clone");
    c.Method<&TweenProperty::IsInitialized>("IsInitialized");
}

MRT_CLASS(Vector3TweenProperty, TweenProperty, GameLiterals::kImage, "", "Vector3TweenProperty")
{
    c.Abstract();
    c.Field("target", &Vector3TweenProperty::target, mrt::kFieldFamily);
    c.Field("configuredEndValue", &Vector3TweenProperty::configuredEndValue, mrt::kFieldFamily);
    c.Field("startValue", &Vector3TweenProperty::startValue, mrt::kFieldFamily);
    c.Field("endValue", &Vector3TweenProperty::endValue, mrt::kFieldFamily);
    c.Field("changeValue", &Vector3TweenProperty::changeValue, mrt::kFieldFamily);
    c.Method<&Vector3TweenProperty::ValidateTarget>("ValidateTarget", kOverride);
    // Not virtual: EulerAnglesProperty needs another rule and works out its change inside
    // PrepareForUse.
    c.Method<&Vector3TweenProperty::ComputeChange>("ComputeChange");
    c.Method<&Vector3TweenProperty::ResetWithNewEndValue>("ResetWithNewEndValue");
}

// T has to declare all three methods. The macro is also used for the colour and shake properties,
// which do not derive from Vector3TweenProperty.
#define GAME_TRANSFORM_PROPERTY_METHODS(T)                                                                             \
    c.Method<&T::PrepareForUse>("PrepareForUse", kOverride);                                                           \
    c.Method<&T::Tick>("Tick", kOverride);                                                                             \
    c.Method<&T::Equals>("Equals", kOverride);

MRT_CLASS(PositionProperty, Vector3TweenProperty, GameLiterals::kImage, "", "PositionProperty")
{
    c.Field("useLocal", &PositionProperty::useLocal, mrt::kFieldPrivate);
    GAME_TRANSFORM_PROPERTY_METHODS(PositionProperty)
    c.Method<&PositionProperty::get_useLocal>("get_useLocal");
}

MRT_CLASS(ScaleProperty, Vector3TweenProperty, GameLiterals::kImage, "", "ScaleProperty")
{
    // ValidateTarget is not listed because the entry of the base class applies unchanged.
    GAME_TRANSFORM_PROPERTY_METHODS(ScaleProperty)
}

MRT_CLASS(RawEulerAnglesProperty, Vector3TweenProperty, GameLiterals::kImage, "", "RawEulerAnglesProperty")
{
    c.Field("useLocal", &RawEulerAnglesProperty::useLocal, mrt::kFieldPrivate);
    GAME_TRANSFORM_PROPERTY_METHODS(RawEulerAnglesProperty)
    c.Method<&RawEulerAnglesProperty::get_useLocal>("get_useLocal");
}

MRT_CLASS(EulerAnglesProperty, Vector3TweenProperty, GameLiterals::kImage, "", "EulerAnglesProperty")
{
    c.Field("useLocal", &EulerAnglesProperty::useLocal, mrt::kFieldPrivate);
    GAME_TRANSFORM_PROPERTY_METHODS(EulerAnglesProperty)
    c.Method<&EulerAnglesProperty::get_useLocal>("get_useLocal");
}

MRT_CLASS(ColorTweenProperty, TweenProperty, GameLiterals::kImage, "", "ColorTweenProperty")
{
    c.Abstract();
    c.Field("material", &ColorTweenProperty::material, mrt::kFieldFamily);
    c.Field("configuredEndValue", &ColorTweenProperty::configuredEndValue, mrt::kFieldFamily);
    c.Field("startValue", &ColorTweenProperty::startValue, mrt::kFieldFamily);
    c.Field("endValue", &ColorTweenProperty::endValue, mrt::kFieldFamily);
    c.Field("changeValue", &ColorTweenProperty::changeValue, mrt::kFieldFamily);
    // The override matters: a call that reached the base Init instead would leave the material
    // null.
    c.Method<&ColorTweenProperty::Init>("Init", kOverride);
    c.Method<&ColorTweenProperty::ValidateTarget>("ValidateTarget", kOverride);
    c.Method<&ColorTweenProperty::ComputeChange>("ComputeChange");
}

MRT_ENUM(MaterialColorName, GameLiterals::kImage, "", "MaterialColorName") {}

MRT_CLASS(MaterialColorProperty, ColorTweenProperty, GameLiterals::kImage, "", "MaterialColorProperty")
{
    c.Field("colorPropertyName", &MaterialColorProperty::colorPropertyName, mrt::kFieldPrivate);
    // Init and ValidateTarget come from ColorTweenProperty, so the target kinds accepted there
    // apply here too.
    GAME_TRANSFORM_PROPERTY_METHODS(MaterialColorProperty)
}

MRT_CLASS(ShakeProperty, TweenProperty, GameLiterals::kImage, "", "ShakeProperty")
{
    c.Field("target", &ShakeProperty::target, mrt::kFieldPrivate);
    c.Field("shakeMagnitude", &ShakeProperty::shakeMagnitude, mrt::kFieldPrivate);
    c.Field("basePosition", &ShakeProperty::basePosition, mrt::kFieldPrivate);
    c.Field("baseScale", &ShakeProperty::baseScale, mrt::kFieldPrivate);
    c.Field("baseEulerAngles", &ShakeProperty::baseEulerAngles, mrt::kFieldPrivate);
    c.Field("shakeType", &ShakeProperty::shakeType, mrt::kFieldPrivate);
    c.Field("frameCounter", &ShakeProperty::frameCounter, mrt::kFieldPrivate);
    c.Field("frameMod", &ShakeProperty::frameMod, mrt::kFieldPrivate);
    c.Field("useLocal", &ShakeProperty::useLocal, mrt::kFieldPrivate);
    // Registered apart from the macro, since the classes that inherit their target test do not
    // need an entry for it.
    c.Method<&ShakeProperty::ValidateTarget>("ValidateTarget", kOverride);
    GAME_TRANSFORM_PROPERTY_METHODS(ShakeProperty)
    c.Method<&ShakeProperty::get_useLocal>("get_useLocal");
    c.Method<&ShakeProperty::RandomOffset>("RandomOffset");
}
#undef GAME_TRANSFORM_PROPERTY_METHODS
} // namespace Game
