/*
 * Collects the settings of a tween that is yet to be built. New allocates the object and runs
 * Constructor, which has to come first because it creates the property list. Each animation call
 * wraps its arguments in a property object and sends it through AddProperty, while the setters
 * store their value as given; both return the same object so that calls can be chained. Nothing is
 * animated here: Tween::New takes the finished configuration. The registration at the end exposes
 * the class under its managed names.
 */
#include "game/frontend/TweenConfig.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/frontend/TweenManager.h"

namespace Game
{
using QuarnEngine::Vector3;

TweenConfig* TweenConfig::New()
{
    TweenConfig* config = static_cast<TweenConfig*>(mrt::ObjectNew(mrt::GetClass<TweenConfig>()));
    config->Constructor();
    return config;
}

void TweenConfig::Constructor()
{
    // AddProperty and ClearProperties hand this list straight to the list helpers, so it has to
    // exist before the first of them runs.
    properties = NewList<TweenProperty>();
    iterations = 1;
    timeScale = 1;
    // The manager's defaults are copied, so a later change to them reaches configurations made
    // afterwards and not this one. Fields not assigned in this method, such as delay, id and the
    // handlers, keep what ObjectNew left in them.
    const TweenManagerStatics& defaults = TweenManager::Statics();
    loopType = defaults.defaultLoopType;
    easeType = defaults.defaultEaseType;
    updateType = defaults.defaultUpdateType;
}

// The builder calls reach the list through this method. Properties stay in call order and
// duplicates are not filtered here, so calling Position twice leaves two entries.
TweenConfig* TweenConfig::AddProperty(TweenProperty* property)
{
    ListAdd(properties, property);
    return this;
}

// Position and LocalPosition build the same PositionProperty and differ only in the last flag,
// which is true for the local variant. The two Euler angle calls below follow the same pattern.
TweenConfig* TweenConfig::Position(Vector3 end, bool relative) { return AddProperty(PositionProperty::New(end, relative, false)); }
TweenConfig* TweenConfig::LocalPosition(Vector3 end, bool relative) { return AddProperty(PositionProperty::New(end, relative, true)); }
TweenConfig* TweenConfig::Scale(Vector3 end, bool relative) { return AddProperty(ScaleProperty::New(end, relative)); }
// One factor serves all three axes: 2 becomes (2, 2, 2) and goes through the vector overload.
TweenConfig* TweenConfig::Scale(float end, bool relative) { return Scale(Vector3(end, end, end), relative); }
TweenConfig* TweenConfig::EulerAngles(Vector3 end, bool relative)
{
    return AddProperty(EulerAnglesProperty::New(end, relative, false));
}
TweenConfig* TweenConfig::LocalEulerAngles(Vector3 end, bool relative)
{
    return AddProperty(EulerAnglesProperty::New(end, relative, true));
}
TweenConfig* TweenConfig::RawEulerAngles(Vector3 end, bool relative)
{
    return AddProperty(RawEulerAnglesProperty::New(end, relative, false));
}
TweenConfig* TweenConfig::PositionPath(Spline* path, bool relative, LookAtType lookAtType, QuarnEngine::Transform* lookTarget)
{
    return AddProperty(PositionPathProperty::New(path, relative, false, lookAtType, lookTarget));
}
TweenConfig* TweenConfig::ScalePath(Spline* path, bool relative) { return AddProperty(ScalePathProperty::New(path, relative)); }
TweenConfig* TweenConfig::Shake(Vector3 magnitude, int32_t shakeType, int32_t frameMod, bool local)
{
    return AddProperty(ShakeProperty::New(magnitude, shakeType, frameMod, local));
}
// The name is the second argument here but the first one of MaterialColorProperty::New, so watch
// the order when either signature changes.
TweenConfig* TweenConfig::MaterialColor(QuarnEngine::Color end, MaterialColorName name, bool relative)
{
    return AddProperty(MaterialColorProperty::New(name, end, relative));
}

// A configuration holds no target, so the member name cannot be checked against one at this point.
// It is passed on unchanged, as in the other member calls below.
TweenConfig* TweenConfig::FloatMember(mrt::String* member, float end, bool relative)
{
    return AddProperty(FloatMemberProperty::New(member, end, relative));
}
TweenConfig* TweenConfig::IntMember(mrt::String* member, int32_t end, bool relative)
{
    return AddProperty(IntMemberProperty::New(member, end, relative));
}
TweenConfig* TweenConfig::Vector2Member(mrt::String* member, QuarnEngine::Vector2 end, bool relative)
{
    return AddProperty(Vector2MemberProperty::New(member, end, relative));
}
TweenConfig* TweenConfig::Vector3Member(mrt::String* member, Vector3 end, bool relative)
{
    return AddProperty(Vector3MemberProperty::New(member, end, relative));
}
TweenConfig* TweenConfig::Vector4Member(mrt::String* member, QuarnEngine::Vector4 end, bool relative)
{
    return AddProperty(Vector4MemberProperty::New(member, end, relative));
}
TweenConfig* TweenConfig::ColorMember(mrt::String* member, QuarnEngine::Color end, bool relative)
{
    return AddProperty(ColorMemberProperty::New(member, end, relative));
}
// The X, Y and Z variants take a single float and choose the component through the property class,
// not through an argument.
TweenConfig* TweenConfig::Vector3XMember(mrt::String* member, float end, bool relative)
{
    return AddProperty(Vector3XMemberProperty::New(member, end, relative));
}
TweenConfig* TweenConfig::Vector3YMember(mrt::String* member, float end, bool relative)
{
    return AddProperty(Vector3YMemberProperty::New(member, end, relative));
}
TweenConfig* TweenConfig::Vector3ZMember(mrt::String* member, float end, bool relative)
{
    return AddProperty(Vector3ZMemberProperty::New(member, end, relative));
}
TweenConfig* TweenConfig::Vector3PathMember(mrt::String* member, Spline* path, bool relative)
{
    return AddProperty(Vector3PathMemberProperty::New(member, path, relative));
}

// Empties the list in place and leaves the timing settings and handlers alone. A caller that kept
// the result of Properties sees the same list become empty.
TweenConfig* TweenConfig::ClearProperties()
{
    ListClear(properties);
    return this;
}
TweenConfig* TweenConfig::SetDelay(float seconds)
{
    delay = seconds;
    return this;
}
// Leaves loopType as it was, which is the manager's default unless an earlier call changed it.
TweenConfig* TweenConfig::SetIterations(int32_t count)
{
    iterations = count;
    return this;
}
TweenConfig* TweenConfig::SetIterations(int32_t count, LoopType loop)
{
    iterations = count;
    loopType = loop;
    return this;
}
// Takes whole numbers only: an argument of 0.5f would be converted to 0 before it is stored.
TweenConfig* TweenConfig::SetTimeScale(int32_t scale)
{
    timeScale = scale;
    return this;
}
TweenConfig* TweenConfig::SetEaseType(EaseType ease)
{
    easeType = ease;
    return this;
}
// A one-way switch, like SetIsFrom: no call in the chain sets the flag back to false.
TweenConfig* TweenConfig::StartPaused()
{
    startPaused = true;
    return this;
}
TweenConfig* TweenConfig::SetUpdateType(UpdateType type)
{
    updateType = type;
    return this;
}
TweenConfig* TweenConfig::SetIsFrom()
{
    isFrom = true;
    return this;
}
// There is one slot, not a list of handlers, so a second call replaces the first and null clears
// it. OnInit works the same way.
TweenConfig* TweenConfig::OnComplete(TweenHandler* handler)
{
    completeHandler = handler;
    return this;
}
TweenConfig* TweenConfig::OnInit(TweenHandler* handler)
{
    initHandler = handler;
    return this;
}
TweenConfig* TweenConfig::SetId(int32_t value)
{
    id = value;
    return this;
}

// The quoted names are separate from the C++ ones, so renaming a member in C++ does not rename it
// here, and a new builder call needs its own line to be registered. The list is registered as
// private, which leaves the Properties method as the public way to it.
MRT_CLASS(TweenConfig, mrt::Object, GameLiterals::kImage, "", "TweenConfig")
{
    c.Field("properties", &TweenConfig::properties, mrt::kFieldPrivate);
    c.Field("id", &TweenConfig::id);
    c.Field("delay", &TweenConfig::delay);
    c.Field("iterations", &TweenConfig::iterations);
    c.Field("timeScale", &TweenConfig::timeScale);
    c.Field("loopType", &TweenConfig::loopType);
    c.Field("easeType", &TweenConfig::easeType);
    c.Field("startPaused", &TweenConfig::startPaused);
    c.Field("updateType", &TweenConfig::updateType);
    c.Field("isFrom", &TweenConfig::isFrom);
    c.Field("completeHandler", &TweenConfig::completeHandler);
    c.Field("initHandler", &TweenConfig::initHandler);
    c.Method<&TweenConfig::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&TweenConfig::Position>("Position");
    c.Method<&TweenConfig::LocalPosition>("LocalPosition");
    // The casts pick one overload, since the bare name Scale would be ambiguous as a template
    // argument. Both are registered under one name and differ in their parameter types;
    // SetIterations is handled alike.
    c.Method<static_cast<TweenConfig* (TweenConfig::*)(Vector3, bool)>(&TweenConfig::Scale)>("Scale");
    c.Method<static_cast<TweenConfig* (TweenConfig::*)(float, bool)>(&TweenConfig::Scale)>("Scale");
    c.Method<&TweenConfig::EulerAngles>("EulerAngles");
    c.Method<&TweenConfig::LocalEulerAngles>("LocalEulerAngles");
    c.Method<&TweenConfig::RawEulerAngles>("RawEulerAngles");
    c.Method<&TweenConfig::PositionPath>("PositionPath");
    c.Method<&TweenConfig::ScalePath>("ScalePath");
    c.Method<&TweenConfig::Shake>("Shake");
    c.Method<&TweenConfig::MaterialColor>("MaterialColor");
    c.Method<&TweenConfig::FloatMember>("FloatMember");
    c.Method<&TweenConfig::IntMember>("IntMember");
    c.Method<&TweenConfig::Vector2Member>("Vector2Member");
    c.Method<&TweenConfig::Vector3Member>("Vector3Member");
    c.Method<&TweenConfig::Vector4Member>("Vector4Member");
    c.Method<&TweenConfig::ColorMember>("ColorMember");
    c.Method<&TweenConfig::Vector3XMember>("Vector3XMember");
    c.Method<&TweenConfig::Vector3YMember>("Vector3YMember");
    c.Method<&TweenConfig::Vector3ZMember>("Vector3ZMember");
    c.Method<&TweenConfig::Vector3PathMember>("Vector3PathMember");
    c.Method<&TweenConfig::AddProperty>("AddProperty");
    c.Method<&TweenConfig::ClearProperties>("ClearProperties");
    c.Method<&TweenConfig::SetDelay>("SetDelay");
    c.Method<static_cast<TweenConfig* (TweenConfig::*)(int32_t)>(&TweenConfig::SetIterations)>("SetIterations");
    c.Method<static_cast<TweenConfig* (TweenConfig::*)(int32_t, LoopType)>(&TweenConfig::SetIterations)>("SetIterations");
    c.Method<&TweenConfig::SetTimeScale>("SetTimeScale");
    c.Method<&TweenConfig::SetEaseType>("SetEaseType");
    c.Method<&TweenConfig::StartPaused>("StartPaused");
    c.Method<&TweenConfig::SetUpdateType>("SetUpdateType");
    c.Method<&TweenConfig::SetIsFrom>("SetIsFrom");
    c.Method<&TweenConfig::OnComplete>("OnComplete");
    c.Method<&TweenConfig::OnInit>("OnInit");
    c.Method<&TweenConfig::SetId>("SetId");
    c.Method<&TweenConfig::Properties>("Properties");
}
} // namespace Game
