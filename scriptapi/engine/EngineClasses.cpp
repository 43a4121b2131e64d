#include "scriptapi/engine/EngineClasses.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/app/QuarnException.h"
#include "scriptapi/frame/InternalCallSlot.h"

namespace QuarnEngine
{
using mrt::kFieldPrivate;

MRT_CLASS(Object, mrt::Object, kQuarnEngineImage, "QuarnEngine", "Object")
{
    c.Field("m_InstanceID", &Object::m_InstanceID, kFieldPrivate);
    c.Field("m_CachedPtr", &Object::m_CachedPtr, kFieldPrivate);
    c.Method<&Object::GetInstanceID>("GetInstanceID");
    c.Method<&Object::GetHashCode>("GetHashCode", kManagedOverride);
    c.Method<&Object::Equals>("Equals", kManagedOverride);
    c.Method<&Object::ToString>("ToString", kManagedOverride);
    c.Method<&Object::HasNativeObject>("HasNativeObject", kManagedPrivate);
    c.Method<&Object::CompareObjects>("CompareObjects", kManagedPrivate);
    c.Method<&Object::op_Equality>("op_Equality", kManagedSpecial);
    c.Method<&Object::op_Inequality>("op_Inequality", kManagedSpecial);
    c.Method<&Object::op_Implicit>("op_Implicit", kManagedSpecial);
}
MRT_CLASS(QuarnException, mrt::Exception, kQuarnEngineImage, "QuarnEngine", "QuarnException")
{
    c.Method<&QuarnExceptionConstructors::Constructor>(".ctor", kManagedSpecial);
    c.Method<&QuarnExceptionConstructors::ConstructorWithMessage>(".ctor", kManagedSpecial);
    c.Method<&QuarnExceptionConstructors::ConstructorWithInner>(".ctor", kManagedSpecial);
}
MRT_CLASS(Component, Object, kQuarnEngineImage, "QuarnEngine", "Component") {}
MRT_CLASS(Behaviour, Component, kQuarnEngineImage, "QuarnEngine", "Behaviour")
{
    c.Method<&Behaviour::get_enabled>("get_enabled", kManagedSpecial);
    c.Method<&Behaviour::set_enabled>("set_enabled", kManagedSpecial);
}
MRT_CLASS(MonoBehaviour, Behaviour, kQuarnEngineImage, "QuarnEngine", "MonoBehaviour")
{
    c.Method<&MonoBehaviour::Invoke>("Invoke");
    c.Method<&MonoBehaviour::Internal_CancelInvokeAll>("Internal_CancelInvokeAll", kManagedPrivate);
    c.Method<&MonoBehaviour::StartCoroutine_Auto>("StartCoroutine_Auto");
    c.Method<&MonoBehaviour::StopCoroutine>("StopCoroutine");
    c.Method<&MonoBehaviour::StopAllCoroutines>("StopAllCoroutines");
}
MRT_CLASS(ScriptableObject, Object, kQuarnEngineImage, "QuarnEngine", "ScriptableObject")
{
    c.Method<&ScriptableObject::Constructor>(".ctor", kManagedSpecial);
}
MRT_CLASS(StateMachineBehaviour, ScriptableObject, kQuarnEngineImage, "QuarnEngine", "StateMachineBehaviour")
{
    c.Abstract();
    const uint16_t overridable = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
    c.Method<&StateMachineBehaviour::OnStateEnter>("OnStateEnter", overridable);
    c.Method<&StateMachineBehaviour::OnStateExit>("OnStateExit", overridable);
    c.Method<&StateMachineBehaviour::OnStateUpdate>("OnStateUpdate", overridable);
    c.Method<&StateMachineBehaviour::OnStateMove>("OnStateMove", overridable);
    c.Method<&StateMachineBehaviour::OnStateIK>("OnStateIK", overridable);
    c.Method<&StateMachineBehaviour::OnStateMachineEnter>("OnStateMachineEnter", overridable);
    c.Method<&StateMachineBehaviour::OnStateMachineExit>("OnStateMachineExit", overridable);
}
bool NativeObjectReference::op_Equality(NativeObjectReference* a, NativeObjectReference* b)
{
    if (a == nullptr && b == nullptr)
        return true;
    if (a == nullptr)
        return b->m_Ptr == nullptr;
    if (b == nullptr)
        return a->m_Ptr == nullptr;
    return a->m_Ptr == b->m_Ptr;
}
bool NativeObjectReference::Equals(mrt::Object* other)
{
    auto* reference = static_cast<NativeObjectReference*>(mrt::IsInstance(other, mrt::GetClass<NativeObjectReference>()));
    return op_Equality(this, reference);
}
int32_t NativeObjectReference::GetHashCode() const
{
    // The hash of a 64-bit integer: its two halves combined.
    const uint64_t value = uint64_t(reinterpret_cast<uintptr_t>(m_Ptr));
    return int32_t(uint32_t(value) ^ uint32_t(value >> 32));
}
MRT_CLASS(NativeObjectReference, mrt::Object, kQuarnEngineImage, "QuarnEngine", "NativeObjectReference")
{
    c.Field("m_Ptr", &NativeObjectReference::m_Ptr, kFieldPrivate);
    c.Method<&NativeObjectReference::op_Equality>("op_Equality", kManagedSpecial | mrt::kMethodStatic);
    c.Method<&NativeObjectReference::op_Inequality>("op_Inequality", kManagedSpecial | mrt::kMethodStatic);
    c.Method<&NativeObjectReference::op_Implicit>("op_Implicit", kManagedSpecial | mrt::kMethodStatic);
    c.Method<&NativeObjectReference::Equals>("Equals", kManagedOverride);
    c.Method<&NativeObjectReference::GetHashCode>("GetHashCode", kManagedOverride);
}
MRT_CLASS(Animator, Behaviour, kQuarnEngineImage, "QuarnEngine", "Animator")
{
    c.Method<&Animator::StringToHash>("StringToHash", mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodHideBySig);
}
MRT_CLASS(Texture, Object, kQuarnEngineImage, "QuarnEngine", "Texture")
{
    c.Method<&Texture::get_width>("get_width", kManagedSpecial | mrt::kMethodVirtual);
    c.Method<&Texture::get_height>("get_height", kManagedSpecial | mrt::kMethodVirtual);
}
MRT_CLASS(Texture2D, Texture, kQuarnEngineImage, "QuarnEngine", "Texture2D")
{
    c.Method<&Texture2D::Constructor>(".ctor", kManagedSpecial);
    c.Method<&Texture2D::Internal_Create>("Internal_Create", kManagedPrivate | mrt::kMethodStatic);
    c.Method<&Texture2D::SetPixel>("SetPixel");
    c.Method<&Texture2D::INTERNAL_CALL_SetPixel>("INTERNAL_CALL_SetPixel", kManagedPrivate | mrt::kMethodStatic);
    c.Method<&Texture2D::LoadImage>("LoadImage");
    c.Method<static_cast<void (Texture2D::*)(bool, bool)>(&Texture2D::Apply)>("Apply");
    c.Method<static_cast<void (Texture2D::*)()>(&Texture2D::Apply)>("Apply");
}
MRT_CLASS(RenderTexture, Texture, kQuarnEngineImage, "QuarnEngine", "RenderTexture")
{
    c.Method<&RenderTexture::get_width>("get_width", kManagedSpecial | mrt::kMethodVirtual);
    c.Method<&RenderTexture::get_height>("get_height", kManagedSpecial | mrt::kMethodVirtual);
}

MRT_CLASS(YieldInstruction, mrt::Object, kQuarnEngineImage, "QuarnEngine", "YieldInstruction") {}
MRT_CLASS(WaitForSeconds, YieldInstruction, kQuarnEngineImage, "QuarnEngine", "WaitForSeconds")
{
    c.Field("m_Seconds", &WaitForSeconds::m_Seconds, kFieldPrivate);
    c.Method<&WaitForSeconds::Constructor>(".ctor", kManagedSpecial);
}
MRT_CLASS(WaitForFixedUpdate, YieldInstruction, kQuarnEngineImage, "QuarnEngine", "WaitForFixedUpdate") {}
MRT_CLASS(WaitForEndOfFrame, YieldInstruction, kQuarnEngineImage, "QuarnEngine", "WaitForEndOfFrame") {}

MRT_CLASS(Coroutine, YieldInstruction, kQuarnEngineImage, "QuarnEngine", "Coroutine")
{
    c.Field("m_Ptr", &Coroutine::m_Ptr, kFieldPrivate);
    c.Method<&Coroutine::Finalize>("Finalize", mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}

MRT_CLASS(SerializeField, mrt::corlib::Attribute, kQuarnEngineImage, "QuarnEngine", "SerializeField") {}
MRT_CLASS(SerializePrivateVariables, mrt::corlib::Attribute, kQuarnEngineImage, "QuarnEngine", "SerializePrivateVariables") {}
MRT_CLASS(AssemblyIsEditorAssembly, mrt::corlib::Attribute, kQuarnEngineImage, "QuarnEngine", "AssemblyIsEditorAssembly") {}
MRT_CLASS(SharedBetweenAnimatorsAttribute, mrt::corlib::Attribute, kQuarnEngineImage, "QuarnEngine",
          "SharedBetweenAnimatorsAttribute") {}

MRT_INTERFACE(ISerializationCallbackReceiver, kQuarnEngineImage, "QuarnEngine", "ISerializationCallbackReceiver")
{
    c.AbstractMethod<void()>("OnBeforeSerialize");
    c.AbstractMethod<void()>("OnAfterDeserialize");
}


MRT_VALUETYPE(Keyframe, kQuarnEngineImage, "QuarnEngine", "Keyframe")
{
    c.Field("m_Time", &Keyframe::m_Time, kFieldPrivate);
    c.Field("m_Value", &Keyframe::m_Value, kFieldPrivate);
    c.Field("m_InTangent", &Keyframe::m_InTangent, kFieldPrivate);
    c.Field("m_OutTangent", &Keyframe::m_OutTangent, kFieldPrivate);
}
MRT_VALUETYPE(Particle, kQuarnEngineImage, "QuarnEngine", "Particle")
{
    c.Field("m_Position", &Particle::m_Position, kFieldPrivate);
    c.Field("m_Velocity", &Particle::m_Velocity, kFieldPrivate);
    c.Field("m_Size", &Particle::m_Size, kFieldPrivate);
    c.Field("m_Rotation", &Particle::m_Rotation, kFieldPrivate);
    c.Field("m_AngularVelocity", &Particle::m_AngularVelocity, kFieldPrivate);
    c.Field("m_Energy", &Particle::m_Energy, kFieldPrivate);
    c.Field("m_StartEnergy", &Particle::m_StartEnergy, kFieldPrivate);
    c.Field("m_Color", &Particle::m_Color, kFieldPrivate);
    c.Method<&Particle::get_position>("get_position", kManagedSpecial);
    c.Method<&Particle::set_position>("set_position", kManagedSpecial);
    c.Method<&Particle::get_velocity>("get_velocity", kManagedSpecial);
    c.Method<&Particle::set_velocity>("set_velocity", kManagedSpecial);
    c.Method<&Particle::get_energy>("get_energy", kManagedSpecial);
    c.Method<&Particle::set_energy>("set_energy", kManagedSpecial);
    c.Method<&Particle::get_startEnergy>("get_startEnergy", kManagedSpecial);
    c.Method<&Particle::set_startEnergy>("set_startEnergy", kManagedSpecial);
    c.Method<&Particle::get_size>("get_size", kManagedSpecial);
    c.Method<&Particle::set_size>("set_size", kManagedSpecial);
    c.Method<&Particle::get_rotation>("get_rotation", kManagedSpecial);
    c.Method<&Particle::set_rotation>("set_rotation", kManagedSpecial);
    c.Method<&Particle::get_angularVelocity>("get_angularVelocity", kManagedSpecial);
    c.Method<&Particle::set_angularVelocity>("set_angularVelocity", kManagedSpecial);
    c.Method<&Particle::get_color>("get_color", kManagedSpecial);
    c.Method<&Particle::set_color>("set_color", kManagedSpecial);
}
MRT_VALUETYPE(CharacterInfo, kQuarnEngineImage, "QuarnEngine", "CharacterInfo")
{
    c.Field("index", &CharacterInfo::index);
    c.Field("uv", &CharacterInfo::uv);
    c.Field("vert", &CharacterInfo::vert);
    c.Field("width", &CharacterInfo::width);
    c.Field("size", &CharacterInfo::size);
    c.Field("style", &CharacterInfo::style);
    c.Field("flipped", &CharacterInfo::flipped);
    c.Field("ascent", &CharacterInfo::ascent, kFieldPrivate);
    c.Method<&CharacterInfo::get_advance>("get_advance", kManagedSpecial);
    c.Method<&CharacterInfo::get_glyphWidth>("get_glyphWidth", kManagedSpecial);
    c.Method<&CharacterInfo::get_glyphHeight>("get_glyphHeight", kManagedSpecial);
    c.Method<&CharacterInfo::get_bearing>("get_bearing", kManagedSpecial);
    c.Method<&CharacterInfo::get_minX>("get_minX", kManagedSpecial);
    c.Method<&CharacterInfo::get_maxX>("get_maxX", kManagedSpecial);
    c.Method<&CharacterInfo::get_minY>("get_minY", kManagedSpecial);
    c.Method<&CharacterInfo::get_maxY>("get_maxY", kManagedSpecial);
    c.Method<&CharacterInfo::get_uvBottomLeftUnFlipped>("get_uvBottomLeftUnFlipped", kManagedSpecial);
    c.Method<&CharacterInfo::get_uvBottomRightUnFlipped>("get_uvBottomRightUnFlipped", kManagedSpecial);
    c.Method<&CharacterInfo::get_uvTopRightUnFlipped>("get_uvTopRightUnFlipped", kManagedSpecial);
    c.Method<&CharacterInfo::get_uvTopLeftUnFlipped>("get_uvTopLeftUnFlipped", kManagedSpecial);
    c.Method<&CharacterInfo::get_uvBottomLeft>("get_uvBottomLeft", kManagedSpecial);
    c.Method<&CharacterInfo::get_uvBottomRight>("get_uvBottomRight", kManagedSpecial);
    c.Method<&CharacterInfo::get_uvTopRight>("get_uvTopRight", kManagedSpecial);
    c.Method<&CharacterInfo::get_uvTopLeft>("get_uvTopLeft", kManagedSpecial);
}
MRT_VALUETYPE(GradientColorKey, kQuarnEngineImage, "QuarnEngine", "GradientColorKey")
{
    c.Field("color", &GradientColorKey::color);
    c.Field("time", &GradientColorKey::time);
}
MRT_VALUETYPE(GradientAlphaKey, kQuarnEngineImage, "QuarnEngine", "GradientAlphaKey")
{
    c.Field("alpha", &GradientAlphaKey::alpha);
    c.Field("time", &GradientAlphaKey::time);
}
MRT_VALUETYPE(AnimatorStateInfo, kQuarnEngineImage, "QuarnEngine", "AnimatorStateInfo")
{
    c.Field("m_Name", &AnimatorStateInfo::m_Name, kFieldPrivate);
    c.Field("m_Path", &AnimatorStateInfo::m_Path, kFieldPrivate);
    c.Field("m_FullPath", &AnimatorStateInfo::m_FullPath, kFieldPrivate);
    c.Field("m_NormalizedTime", &AnimatorStateInfo::m_NormalizedTime, kFieldPrivate);
    c.Field("m_Length", &AnimatorStateInfo::m_Length, kFieldPrivate);
    c.Field("m_Tag", &AnimatorStateInfo::m_Tag, kFieldPrivate);
    c.Field("m_Loop", &AnimatorStateInfo::m_Loop, kFieldPrivate);
}
MRT_VALUETYPE(AnimatorTransitionInfo, kQuarnEngineImage, "QuarnEngine", "AnimatorTransitionInfo")
{
    c.Field("m_FullPath", &AnimatorTransitionInfo::m_FullPath, kFieldPrivate);
    c.Field("m_UserName", &AnimatorTransitionInfo::m_UserName, kFieldPrivate);
    c.Field("m_Name", &AnimatorTransitionInfo::m_Name, kFieldPrivate);
    c.Field("m_NormalizedTime", &AnimatorTransitionInfo::m_NormalizedTime, kFieldPrivate);
    c.Field("m_AnyState", &AnimatorTransitionInfo::m_AnyState, kFieldPrivate);
    c.Field("m_TransitionType", &AnimatorTransitionInfo::m_TransitionType, kFieldPrivate);
}
MRT_VALUETYPE(AnimatorClipInfo, kQuarnEngineImage, "QuarnEngine", "AnimatorClipInfo")
{
    c.Field("m_ClipInstanceID", &AnimatorClipInfo::m_ClipInstanceID, kFieldPrivate);
    c.Field("m_Weight", &AnimatorClipInfo::m_Weight, kFieldPrivate);
}
MRT_VALUETYPE(SkeletonBone, kQuarnEngineImage, "QuarnEngine", "SkeletonBone")
{
    c.Field("name", &SkeletonBone::name);
    c.Field("position", &SkeletonBone::position);
    c.Field("rotation", &SkeletonBone::rotation);
    c.Field("scale", &SkeletonBone::scale);
    c.Field("transformModified", &SkeletonBone::transformModified);
}
MRT_VALUETYPE(HumanLimit, kQuarnEngineImage, "QuarnEngine", "HumanLimit")
{
    c.Field("m_Min", &HumanLimit::m_Min, kFieldPrivate);
    c.Field("m_Max", &HumanLimit::m_Max, kFieldPrivate);
    c.Field("m_Center", &HumanLimit::m_Center, kFieldPrivate);
    c.Field("m_AxisLength", &HumanLimit::m_AxisLength, kFieldPrivate);
    c.Field("m_UseDefaultValues", &HumanLimit::m_UseDefaultValues, kFieldPrivate);
}
MRT_VALUETYPE(HumanBone, kQuarnEngineImage, "QuarnEngine", "HumanBone")
{
    c.Field("m_BoneName", &HumanBone::m_BoneName, kFieldPrivate);
    c.Field("m_HumanName", &HumanBone::m_HumanName, kFieldPrivate);
    c.Field("limit", &HumanBone::limit);
}
MRT_VALUETYPE(UICharInfo, kQuarnEngineImage, "QuarnEngine", "UICharInfo")
{
    c.Field("cursorPos", &UICharInfo::cursorPos);
    c.Field("charWidth", &UICharInfo::charWidth);
}
MRT_VALUETYPE(UILineInfo, kQuarnEngineImage, "QuarnEngine", "UILineInfo")
{
    c.Field("startCharIdx", &UILineInfo::startCharIdx);
    c.Field("height", &UILineInfo::height);
}
MRT_VALUETYPE(CacheIndex, kQuarnEngineImage, "QuarnEngine", "CacheIndex") {}
MRT_CLASS(AnimationEvent, mrt::Object, kQuarnEngineImage, "QuarnEngine", "AnimationEvent")
{
    c.Field("m_Time", &AnimationEvent::m_Time, kFieldPrivate);
    c.Field("m_FunctionName", &AnimationEvent::m_FunctionName, kFieldPrivate);
    c.Field("m_StringParameter", &AnimationEvent::m_StringParameter, kFieldPrivate);
    c.Field("m_ObjectReferenceParameter", &AnimationEvent::m_ObjectReferenceParameter, kFieldPrivate);
    c.Field("m_FloatParameter", &AnimationEvent::m_FloatParameter, kFieldPrivate);
    c.Field("m_IntParameter", &AnimationEvent::m_IntParameter, kFieldPrivate);
    c.Field("m_MessageOptions", &AnimationEvent::m_MessageOptions, kFieldPrivate);
    c.Field("m_Source", &AnimationEvent::m_Source, kFieldPrivate);
    c.Field("m_StateSender", &AnimationEvent::m_StateSender, kFieldPrivate);
    c.Field("m_AnimatorStateInfo", &AnimationEvent::m_AnimatorStateInfo, kFieldPrivate);
    c.Field("m_AnimatorClipInfo", &AnimationEvent::m_AnimatorClipInfo, kFieldPrivate);
}

namespace Rendering
{
MRT_VALUETYPE(SphericalHarmonicsL2, kQuarnEngineImage, "QuarnEngine.Rendering", "SphericalHarmonicsL2")
{
    c.Field("shr0", &SphericalHarmonicsL2::shr0, kFieldPrivate);
    c.Field("shr1", &SphericalHarmonicsL2::shr1, kFieldPrivate);
    c.Field("shr2", &SphericalHarmonicsL2::shr2, kFieldPrivate);
    c.Field("shr3", &SphericalHarmonicsL2::shr3, kFieldPrivate);
    c.Field("shr4", &SphericalHarmonicsL2::shr4, kFieldPrivate);
    c.Field("shr5", &SphericalHarmonicsL2::shr5, kFieldPrivate);
    c.Field("shr6", &SphericalHarmonicsL2::shr6, kFieldPrivate);
    c.Field("shr7", &SphericalHarmonicsL2::shr7, kFieldPrivate);
    c.Field("shr8", &SphericalHarmonicsL2::shr8, kFieldPrivate);
    c.Field("shg0", &SphericalHarmonicsL2::shg0, kFieldPrivate);
    c.Field("shg1", &SphericalHarmonicsL2::shg1, kFieldPrivate);
    c.Field("shg2", &SphericalHarmonicsL2::shg2, kFieldPrivate);
    c.Field("shg3", &SphericalHarmonicsL2::shg3, kFieldPrivate);
    c.Field("shg4", &SphericalHarmonicsL2::shg4, kFieldPrivate);
    c.Field("shg5", &SphericalHarmonicsL2::shg5, kFieldPrivate);
    c.Field("shg6", &SphericalHarmonicsL2::shg6, kFieldPrivate);
    c.Field("shg7", &SphericalHarmonicsL2::shg7, kFieldPrivate);
    c.Field("shg8", &SphericalHarmonicsL2::shg8, kFieldPrivate);
    c.Field("shb0", &SphericalHarmonicsL2::shb0, kFieldPrivate);
    c.Field("shb1", &SphericalHarmonicsL2::shb1, kFieldPrivate);
    c.Field("shb2", &SphericalHarmonicsL2::shb2, kFieldPrivate);
    c.Field("shb3", &SphericalHarmonicsL2::shb3, kFieldPrivate);
    c.Field("shb4", &SphericalHarmonicsL2::shb4, kFieldPrivate);
    c.Field("shb5", &SphericalHarmonicsL2::shb5, kFieldPrivate);
    c.Field("shb6", &SphericalHarmonicsL2::shb6, kFieldPrivate);
    c.Field("shb7", &SphericalHarmonicsL2::shb7, kFieldPrivate);
    c.Field("shb8", &SphericalHarmonicsL2::shb8, kFieldPrivate);
    const uint16_t kStatic = mrt::kMethodPublic | mrt::kMethodStatic;
    c.Method<&SphericalHarmonicsL2::Clear>("Clear");
    c.Method<&SphericalHarmonicsL2::AddAmbientLight>("AddAmbientLight");
    c.Method<&SphericalHarmonicsL2::AddDirectionalLight>("AddDirectionalLight");
    c.Method<&SphericalHarmonicsL2::INTERNAL_CALL_ClearInternal>("INTERNAL_CALL_ClearInternal", kManagedPrivate | mrt::kMethodStatic);
    c.Method<&SphericalHarmonicsL2::INTERNAL_CALL_AddAmbientLightInternal>("INTERNAL_CALL_AddAmbientLightInternal",
                                                                            kManagedPrivate | mrt::kMethodStatic);
    c.Method<&SphericalHarmonicsL2::INTERNAL_CALL_AddDirectionalLightInternal>(
        "INTERNAL_CALL_AddDirectionalLightInternal", kManagedPrivate | mrt::kMethodStatic);
    c.Method<&SphericalHarmonicsL2::get_Item>("get_Item", kManagedSpecial);
    c.Method<&SphericalHarmonicsL2::set_Item>("set_Item", kManagedSpecial);
    c.Method<&SphericalHarmonicsL2::GetHashCode>("GetHashCode", kManagedOverride);
    c.Method<&SphericalHarmonicsL2::Equals>("Equals", kManagedOverride);
    c.Method<&SphericalHarmonicsL2::op_Equality>("op_Equality", kManagedSpecial | mrt::kMethodStatic);
    c.Method<&SphericalHarmonicsL2::op_Inequality>("op_Inequality", kManagedSpecial | mrt::kMethodStatic);
    c.Method<static_cast<SphericalHarmonicsL2 (*)(SphericalHarmonicsL2, float)>(&SphericalHarmonicsL2::op_Multiply)>(
        "op_Multiply", kManagedSpecial | kStatic);
    c.Method<static_cast<SphericalHarmonicsL2 (*)(float, SphericalHarmonicsL2)>(&SphericalHarmonicsL2::op_Multiply)>(
        "op_Multiply", kManagedSpecial | kStatic);
    c.Method<&SphericalHarmonicsL2::op_Addition>("op_Addition", kManagedSpecial | kStatic);
}
MRT_VALUETYPE(ReflectionProbeBlendInfo, kQuarnEngineImage, "QuarnEngine.Rendering", "ReflectionProbeBlendInfo") {}
} // namespace Rendering

namespace SocialPlatforms
{
namespace GameCenter
{
MRT_VALUETYPE(GcUserProfileData, kQuarnEngineImage, "QuarnEngine.SocialPlatforms.GameCenter", "GcUserProfileData")
{
    c.Field("userName", &GcUserProfileData::userName);
    c.Field("userID", &GcUserProfileData::userID);
    c.Field("isFriend", &GcUserProfileData::isFriend);
    c.Field("image", &GcUserProfileData::image);
}
MRT_VALUETYPE(GcAchievementDescriptionData, kQuarnEngineImage, "QuarnEngine.SocialPlatforms.GameCenter",
              "GcAchievementDescriptionData")
{
    c.Field("m_Identifier", &GcAchievementDescriptionData::m_Identifier);
    c.Field("m_Title", &GcAchievementDescriptionData::m_Title);
    c.Field("m_Image", &GcAchievementDescriptionData::m_Image);
    c.Field("m_AchievedDescription", &GcAchievementDescriptionData::m_AchievedDescription);
    c.Field("m_UnachievedDescription", &GcAchievementDescriptionData::m_UnachievedDescription);
    c.Field("m_Hidden", &GcAchievementDescriptionData::m_Hidden);
    c.Field("m_Points", &GcAchievementDescriptionData::m_Points);
}
MRT_VALUETYPE(GcAchievementData, kQuarnEngineImage, "QuarnEngine.SocialPlatforms.GameCenter", "GcAchievementData")
{
    c.Field("m_Identifier", &GcAchievementData::m_Identifier);
    c.Field("m_PercentCompleted", &GcAchievementData::m_PercentCompleted);
    c.Field("m_Completed", &GcAchievementData::m_Completed);
    c.Field("m_Hidden", &GcAchievementData::m_Hidden);
    c.Field("m_LastReportedDate", &GcAchievementData::m_LastReportedDate);
}
MRT_VALUETYPE(GcScoreData, kQuarnEngineImage, "QuarnEngine.SocialPlatforms.GameCenter", "GcScoreData")
{
    c.Field("m_Category", &GcScoreData::m_Category);
    c.Field("m_ValueLow", &GcScoreData::m_ValueLow);
    c.Field("m_ValueHigh", &GcScoreData::m_ValueHigh);
    c.Field("m_Date", &GcScoreData::m_Date);
    c.Field("m_FormattedValue", &GcScoreData::m_FormattedValue);
    c.Field("m_PlayerID", &GcScoreData::m_PlayerID);
    c.Field("m_Rank", &GcScoreData::m_Rank);
}
} // namespace GameCenter
} // namespace SocialPlatforms

void LinkEngineClasses() {}
} // namespace QuarnEngine
