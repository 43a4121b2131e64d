#pragma once
// The managed classes of the scripting API that the engine finds by name at
// start-up (the scripting manager's common classes), with the instance layouts
// that cross the boundary. Their members come with the API of each class; the
// engine's value types (vectors, colours, rectangles, ...) live in
// scriptapi/math.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/device/Display.h"
#include "scriptapi/device/LayerMask.h"
#include "scriptapi/math/Color.h"
#include "scriptapi/math/Quaternion.h"
#include "scriptapi/math/Rect.h"
#include "scriptapi/math/Vector2.h"
#include "scriptapi/math/Vector3.h"
#include <cstddef>
#include <cstdint>

namespace QuarnEngine
{
// The wrapper of an engine object: instance ID at +16, native object at +24
// (the runtime's set-up checks the registered offsets; the wrapper tests check
// these two).
struct Object : mrt::Object
{
    int32_t m_InstanceID;
    void* m_CachedPtr;

    // Identity: the instance ID (0 once the engine object is deleted) is also
    // the hash code; a dead wrapper compares equal to null and to any other
    // dead wrapper, and converts to false.
    int32_t GetInstanceID() const { return m_InstanceID; }
    int32_t GetHashCode() const { return m_InstanceID; }
    bool Equals(mrt::Object* other);
    // Raises NullReferenceException for a null reference.
    static bool HasNativeObject(Object* self);
    static bool CompareObjects(Object* a, Object* b);
    static bool op_Equality(Object* a, Object* b) { return CompareObjects(a, b); }
    static bool op_Inequality(Object* a, Object* b) { return !CompareObjects(a, b); }
    static bool op_Implicit(Object* exists) { return exists != nullptr && HasNativeObject(exists); }

    // The engine side (scriptapi/core).
    static Object* Instantiate(Object* original);
    static Object* Instantiate(Object* original, Vector3 position, Quaternion rotation);
    template<class T>
    static T* Instantiate(T* original)
    {
        return static_cast<T*>(mrt::CastClass(Instantiate(static_cast<Object*>(original)), mrt::GetClass<T>()));
    }
    static void Destroy(Object* obj, float t = 0.0f);
    static void DontDestroyOnLoad(Object* target);
    static mrt::Array* FindObjectsOfType(mrt::SystemType* type);
    static Object* FindObjectOfType(mrt::SystemType* type);
    mrt::String* get_name();
    void set_name(mrt::String* value);
    void set_hideFlags(int32_t value);
    mrt::String* ToString();
};

// Engine-object wrappers without fields of their own.
struct Transform;
struct GameObject;
struct Component : Object
{
    Transform* get_transform();
    GameObject* get_gameObject();
    Component* GetComponentFastPath(mrt::SystemType* type, void* address);
    template<class T>
    T* GetComponent();
    template<class T>
    mrt::ArrayOf<T*>* GetComponentsInChildren(bool includeInactive = false);
    void BroadcastMessage(mrt::String* methodName, mrt::Object* value = nullptr, int32_t options = 0);
};
struct Behaviour : Component
{
    bool get_enabled();
    void set_enabled(bool value);
};
struct Coroutine;
// The base class of game scripts: delayed invocation of its methods by name
// and coroutines (scriptapi/core/MonoBehaviourBindings).
struct MonoBehaviour : Behaviour
{
    void Invoke(mrt::String* methodName, float time);
    void CancelInvoke();
    void CancelInvoke(mrt::String* methodName);
    void Internal_CancelInvokeAll();
    Coroutine* StartCoroutine(mrt::corlib::IEnumerator* routine);
    Coroutine* StartCoroutine_Auto(mrt::corlib::IEnumerator* routine);
    Coroutine* StartCoroutine(mrt::String* methodName, mrt::Object* value = nullptr);
    void StopCoroutine(mrt::String* methodName);
    void StopAllCoroutines();
};
struct ScriptableObject : Object
{
    // Managed constructor: an object made with new (not by CreateInstance)
    // is given its engine object here, with a warning.
    void Constructor();
    static ScriptableObject* CreateInstance(mrt::String* className);
    static ScriptableObject* CreateInstance(mrt::SystemType* type);
    template<class T>
    static T* CreateInstance()
    {
        return static_cast<T*>(mrt::CastClass(CreateInstance(mrt::ClassGetTypeObject(mrt::GetClass<T>())), mrt::GetClass<T>()));
    }
};
struct Camera; // scriptapi/camera/CameraBindings.h
struct Animator : Behaviour
{
    // The CRC-32 of the name's UTF-8 bytes as a signed integer; 0 for null
    // or empty (scriptapi/animation).
    static int32_t StringToHash(mrt::String* name);
};
// Texture sizes: scriptapi/engine/RenderingBindings.
struct Texture : Object
{
    int32_t get_width();
    int32_t get_height();
};
// Textures made from code, filled pixel by pixel or decoded from PNG or JPEG
// bytes, then uploaded: scriptapi/engine/RenderingBindings.
struct Texture2D : Texture
{
    // new Texture2D(width, height): ARGB32 with mip levels, sRGB.
    void Constructor(int32_t width, int32_t height);
    static void Internal_Create(Texture2D* mono, int32_t width, int32_t height, int32_t format, bool mipmap,
                                bool linear, intptr_t nativeTex);
    void SetPixel(int32_t x, int32_t y, Color color);
    static void INTERNAL_CALL_SetPixel(Texture2D* self, int32_t x, int32_t y, Color& color);
    bool LoadImage(mrt::ArrayOf<uint8_t>* data);
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    void Apply();
};
// Its own size getters (override Texture's): scriptapi/engine/RenderingBindings.
struct RenderTexture : Texture
{
    int32_t get_width();
    int32_t get_height();
};

// Yield instructions and asynchronous operations.
struct YieldInstruction : mrt::Object {};
struct WaitForSeconds : YieldInstruction
{
    float m_Seconds;

    void Constructor(float seconds);
    static WaitForSeconds* New(float seconds);
};
struct WaitForFixedUpdate : YieldInstruction {};
struct WaitForEndOfFrame : YieldInstruction {};
struct Coroutine : YieldInstruction
{
    void* m_Ptr; // the native coroutine
    // Hands the native coroutine back to the engine ("ReleaseCoroutine"),
    // then runs the base finalizer.
    void Finalize();
};
// AsyncOperation and its requests: scriptapi/app/AsyncOperation.h.

// Raised by natives for engine state that forbids a call.
struct QuarnException : mrt::Exception {};

// Attributes the engine tests for.
struct SerializeField : mrt::corlib::Attribute {};
struct SerializePrivateVariables : mrt::corlib::Attribute {};
struct AssemblyIsEditorAssembly : mrt::corlib::Attribute {};
struct SharedBetweenAnimatorsAttribute : mrt::corlib::Attribute {};

// Implemented by script classes that want to hear about serialization.
struct ISerializationCallbackReceiver : mrt::Interface {};

// Managed classes that hold a native record (AnimationCurve, Gradient,
// RectOffset, GUIStyle and Event have files of their own in scriptapi/math
// and scriptapi/gui; TextGenerator in scriptapi/text).

// Value records with their boundary layouts.
struct Keyframe
{
    float m_Time;
    float m_Value;
    float m_InTangent;
    float m_OutTangent;
};
static_assert(sizeof(Keyframe) == 16, "Keyframe");
struct Particle
{
    Vector3 m_Position;
    Vector3 m_Velocity;
    float m_Size;
    float m_Rotation;
    float m_AngularVelocity;
    float m_Energy;
    float m_StartEnergy;
    Color m_Color;

    Vector3 get_position() const { return m_Position; }
    void set_position(Vector3 value) { m_Position = value; }
    Vector3 get_velocity() const { return m_Velocity; }
    void set_velocity(Vector3 value) { m_Velocity = value; }
    float get_energy() const { return m_Energy; }
    void set_energy(float value) { m_Energy = value; }
    float get_startEnergy() const { return m_StartEnergy; }
    void set_startEnergy(float value) { m_StartEnergy = value; }
    float get_size() const { return m_Size; }
    void set_size(float value) { m_Size = value; }
    float get_rotation() const { return m_Rotation; }
    void set_rotation(float value) { m_Rotation = value; }
    float get_angularVelocity() const { return m_AngularVelocity; }
    void set_angularVelocity(float value) { m_AngularVelocity = value; }
    Color get_color() const { return m_Color; }
    void set_color(Color value) { m_Color = value; }
};
static_assert(sizeof(Particle) == 60, "Particle");
struct CharacterInfo
{
    int32_t index;
    Rect uv;
    Rect vert;
    float width;
    int32_t size;
    int32_t style;
    bool flipped;
    int32_t ascent;

    // Whole-pixel metrics of the glyph (truncated toward zero).
    int32_t get_advance() const { return int32_t(width); }
    int32_t get_glyphWidth() const { return int32_t(vert.m_Width); }
    int32_t get_glyphHeight() const { return int32_t(-vert.m_Height); }
    int32_t get_bearing() const { return int32_t(vert.m_X); }
    int32_t get_minX() const { return int32_t(vert.m_X); }
    int32_t get_maxX() const { return int32_t(vert.m_X + vert.m_Width); }
    int32_t get_minY() const { return int32_t(float(ascent) + vert.m_Y + vert.m_Height); }
    int32_t get_maxY() const { return int32_t(float(ascent) + vert.m_Y); }
    // The corners of the uv rectangle as stored.
    Vector2 get_uvBottomLeftUnFlipped() const { return Vector2(uv.m_X, uv.m_Y); }
    Vector2 get_uvBottomRightUnFlipped() const { return Vector2(uv.m_X + uv.m_Width, uv.m_Y); }
    Vector2 get_uvTopRightUnFlipped() const { return Vector2(uv.m_X + uv.m_Width, uv.m_Y + uv.m_Height); }
    Vector2 get_uvTopLeftUnFlipped() const { return Vector2(uv.m_X, uv.m_Y + uv.m_Height); }
    // The corners of the glyph's image: a flipped (transposed) glyph swaps
    // the bottom-right and top-left corners.
    Vector2 get_uvBottomLeft() const { return get_uvBottomLeftUnFlipped(); }
    Vector2 get_uvBottomRight() const { return flipped ? get_uvTopLeftUnFlipped() : get_uvBottomRightUnFlipped(); }
    Vector2 get_uvTopRight() const { return get_uvTopRightUnFlipped(); }
    Vector2 get_uvTopLeft() const { return flipped ? get_uvBottomRightUnFlipped() : get_uvTopLeftUnFlipped(); }
};
static_assert(sizeof(CharacterInfo) == 56, "CharacterInfo");
struct GradientColorKey
{
    Color color;
    float time;
};
struct GradientAlphaKey
{
    float alpha;
    float time;
};
struct AnimatorStateInfo
{
    int32_t m_Name;
    int32_t m_Path;
    int32_t m_FullPath;
    float m_NormalizedTime;
    float m_Length;
    int32_t m_Tag;
    int32_t m_Loop;
};
static_assert(sizeof(AnimatorStateInfo) == 28, "AnimatorStateInfo");
// The base of scripts that an animator's state machine calls by name; every
// callback does nothing unless a script defines its own.
struct StateMachineBehaviour : ScriptableObject
{
    void OnStateEnter(Animator*, AnimatorStateInfo, int32_t) {}
    void OnStateExit(Animator*, AnimatorStateInfo, int32_t) {}
    void OnStateUpdate(Animator*, AnimatorStateInfo, int32_t) {}
    void OnStateMove(Animator*, AnimatorStateInfo, int32_t) {}
    void OnStateIK(Animator*, AnimatorStateInfo, int32_t) {}
    void OnStateMachineEnter(Animator*, int32_t) {}
    void OnStateMachineExit(Animator*, int32_t) {}
};
// The managed base of objects that stand for an engine value by its pointer
// (0 once the value is gone): such a reference compares equal to null.
struct NativeObjectReference : mrt::Object
{
    void* m_Ptr;

    static bool op_Equality(NativeObjectReference* a, NativeObjectReference* b);
    static bool op_Inequality(NativeObjectReference* a, NativeObjectReference* b) { return !op_Equality(a, b); }
    // True for an existing reference whose engine value lives.
    static bool op_Implicit(NativeObjectReference* exists) { return !op_Equality(exists, nullptr); }
    // Another reference compares as with ==; anything else as null does.
    bool Equals(mrt::Object* other);
    // The hash of the pointer.
    int32_t GetHashCode() const;
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(NativeObjectReference, m_Ptr) == 16, "the pointer is the first instance field");
#pragma GCC diagnostic pop
struct AnimatorTransitionInfo
{
    int32_t m_FullPath;
    int32_t m_UserName;
    int32_t m_Name;
    float m_NormalizedTime;
    bool m_AnyState;
    int32_t m_TransitionType;
};
static_assert(sizeof(AnimatorTransitionInfo) == 24, "AnimatorTransitionInfo");
struct AnimatorClipInfo
{
    int32_t m_ClipInstanceID;
    float m_Weight;
};
static_assert(sizeof(AnimatorClipInfo) == 8, "AnimatorClipInfo");
struct SkeletonBone
{
    mrt::String* name;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    int32_t transformModified;
};
struct HumanLimit
{
    Vector3 m_Min;
    Vector3 m_Max;
    Vector3 m_Center;
    float m_AxisLength;
    int32_t m_UseDefaultValues;
};
static_assert(sizeof(HumanLimit) == 44, "HumanLimit");
struct HumanBone
{
    mrt::String* m_BoneName;
    mrt::String* m_HumanName;
    HumanLimit limit;
};
struct UICharInfo
{
    Vector2 cursorPos;
    float charWidth;
};
static_assert(sizeof(UICharInfo) == 12, "UICharInfo");
struct UILineInfo
{
    int32_t startCharIdx;
    int32_t height;
};
static_assert(sizeof(UILineInfo) == 8, "UILineInfo");
// Fields come with the APIs that use them.
struct CacheIndex
{
};
struct AnimationEvent : mrt::Object
{
    float m_Time;
    mrt::String* m_FunctionName;
    mrt::String* m_StringParameter;
    Object* m_ObjectReferenceParameter;
    float m_FloatParameter;
    int32_t m_IntParameter;
    int32_t m_MessageOptions;
    int32_t m_Source;
    mrt::Object* m_StateSender;
    AnimatorStateInfo m_AnimatorStateInfo;
    AnimatorClipInfo m_AnimatorClipInfo;
};

namespace Rendering
{
// Nine coefficients for red, nine for green, nine for blue. Its members:
// scriptapi/math/SphericalHarmonicsL2.
struct SphericalHarmonicsL2
{
    float shr0, shr1, shr2, shr3, shr4, shr5, shr6, shr7, shr8;
    float shg0, shg1, shg2, shg3, shg4, shg5, shg6, shg7, shg8;
    float shb0, shb1, shb2, shb3, shb4, shb5, shb6, shb7, shb8;

    void Clear();
    void AddAmbientLight(Color color);
    // The colour (all four channels) times 2 x intensity, added from the direction.
    void AddDirectionalLight(Vector3 direction, Color color, float intensity);
    static void INTERNAL_CALL_ClearInternal(SphericalHarmonicsL2& sh);
    static void INTERNAL_CALL_AddAmbientLightInternal(Color& color, SphericalHarmonicsL2& sh);
    static void INTERNAL_CALL_AddDirectionalLightInternal(Vector3& direction, Color& color, SphericalHarmonicsL2& sh);
    // [channel, coefficient] at channel x 9 + coefficient; only that index
    // is checked against 0..26 (IndexOutOfRangeException).
    float get_Item(int32_t rgb, int32_t coefficient);
    void set_Item(int32_t rgb, int32_t coefficient, float value);
    int32_t GetHashCode();
    bool Equals(mrt::Object* other);
    static bool op_Equality(SphericalHarmonicsL2 lhs, SphericalHarmonicsL2 rhs);
    static bool op_Inequality(SphericalHarmonicsL2 lhs, SphericalHarmonicsL2 rhs);
    static SphericalHarmonicsL2 op_Multiply(SphericalHarmonicsL2 lhs, float rhs);
    static SphericalHarmonicsL2 op_Multiply(float lhs, SphericalHarmonicsL2 rhs);
    static SphericalHarmonicsL2 op_Addition(SphericalHarmonicsL2 lhs, SphericalHarmonicsL2 rhs);
};
static_assert(sizeof(SphericalHarmonicsL2) == 108, "SphericalHarmonicsL2");
// Fields come with the API that uses it.
struct ReflectionProbeBlendInfo
{
};
} // namespace Rendering

namespace SocialPlatforms
{
namespace GameCenter
{
// GameCenterPlatform and GcLeaderboard: scriptapi/social/GameCenterPlatform.h.
struct GcUserProfileData
{
    mrt::String* userName;
    mrt::String* userID;
    int32_t isFriend;
    Texture2D* image;
};
struct GcAchievementDescriptionData
{
    mrt::String* m_Identifier;
    mrt::String* m_Title;
    Texture2D* m_Image;
    mrt::String* m_AchievedDescription;
    mrt::String* m_UnachievedDescription;
    int32_t m_Hidden;
    int32_t m_Points;
};
struct GcAchievementData
{
    mrt::String* m_Identifier;
    double m_PercentCompleted;
    int32_t m_Completed;
    int32_t m_Hidden;
    int32_t m_LastReportedDate;
};
struct GcScoreData
{
    mrt::String* m_Category;
    int32_t m_ValueLow;
    int32_t m_ValueHigh;
    int32_t m_Date;
    mrt::String* m_FormattedValue;
    mrt::String* m_PlayerID;
    int32_t m_Rank;
};
} // namespace GameCenter
} // namespace SocialPlatforms

// Referenced by the registration of the internal calls, so that these
// classes are linked wherever the natives are.
void LinkEngineClasses();
} // namespace QuarnEngine
