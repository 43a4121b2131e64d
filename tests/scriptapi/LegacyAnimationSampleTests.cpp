// Legacy animation of script fields and the sampling a script asks for:
// float and bool fields of a script bind through its managed data, the
// generic binding cache finds script fields by the hash of their path, and
// Animation.Sample writes a clip's values into a small hierarchy.
#include "CoreApiTestSupport.h"
#include "animation/Animation.h"
#include "animation/AnimationBindingCache.h"
#include "animation/AnimationModule.h"
#include "core/utility/ModuleInterfaces.h"
#include "render/mesh/RendererAnimationBinding.h"
#include "scene/ClassRegistry.h"
#include <algorithm>
#include "core/utility/Hashing.h"
#include "render/mesh/MeshRenderer.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/Material.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/Transform.h"
#include "scriptapi/animation/AnimationBindings.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoBehaviourPropertyBinding.h"
#include "scripting/MonoScript.h"
#include <cmath>
#include <cstring>

namespace QE = QuarnEngine;
using sat::Str;

namespace legacysample
{
constexpr uint32_t kSerializable = mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable;

// Nested inside Rider to test paths with a dot. It has one float, one int and one object reference
// because each is treated differently: the float can be animated, the other two cannot.
struct Tilt
{
    float lean;
    int32_t notch;
    QE::Texture* mark;
};
// The names given here are the ones that curves use in their paths, as in "tilt.lean".
MRT_VALUETYPE(Tilt, "Game.dll", "LegacySample", "Tilt")
{
    c.TypeFlags(kSerializable | mrt::kTypeAttrSealed);
    c.Field("lean", &Tilt::lean);
    c.Field("notch", &Tilt::notch);
    c.Field("mark", &Tilt::mark);
}

// The script under test, with one field for each case: a float, an int, a bool, a nested struct
// and an object reference.
struct Rider : QE::MonoBehaviour
{
    float speed;
    int32_t laps;
    bool braking;
    Tilt tilt;
    QE::Texture* decal;
};
// Fields are found through this managed description, so a field left out here could not be bound
// by a curve.
MRT_CLASS(Rider, QE::MonoBehaviour, "Game.dll", "LegacySample", "Rider")
{
    c.Field("speed", &Rider::speed);
    c.Field("laps", &Rider::laps);
    c.Field("braking", &Rider::braking);
    c.Field("tilt", &Rider::tilt);
    c.Field("decal", &Rider::decal);
}
} // namespace legacysample

namespace
{
using legacysample::Rider;

// Hashes the characters without the closing zero. It must give the same number as the cache's own
// hash of a field path, or the lookups below would find nothing.
uint32_t NameHash(const char* text) { return CRCDone(CRCFeed(CRCBegin(), text, std::strlen(text))); }

// Builds a two-level scene: "Front" carries the Animation, and its child "Wall" carries a renderer
// with one material and the Rider script. Curves address the child by the path "Wall".
class LegacyScriptSampleTest : public sat::CoreApiTest
{
protected:
    void SetUp() override
    {
        sat::CoreApiTest::SetUp();
        // The script class's assembly, so that its script asset resolves.
        m_Scripting->m_AssemblyNames = {"QuarnEngine.dll", "Game.dll"};
        // Reads the list of names set just above, so it has to come after it.
        m_Scripting->LoadAssemblies();
        ::Animation::InitializeClass();
        m_Root = &CreateGameObjectWithComponents("Front", "Transform", "Animation", nullptr);
        m_Root->Activate();
        m_Animation = m_Root->QueryComponent<::Animation>();
        m_Wall = &CreateGameObjectWithComponents("Wall", "Transform", "MeshRenderer", nullptr);
        // Makes Wall a child of the object with the Animation, so that the path "Wall" in the
        // curves leads to it.
        m_Wall->GetTransformPtr()->SetParent(m_Root->GetTransformPtr());
        m_Renderer = m_Wall->QueryComponent<MeshRenderer>();
        Quarn::Material* paint = Produce<Quarn::Material>();
        paint->SetName("Paint");
        // Gives the material a stored colour, which the sampling test animates and reads back.
        paint->GetSavedProperties().m_Colors[Name("_Color")] = Quarn::QuarnSavedColor();
        m_Renderer->SetMaterialCount(1);
        m_Renderer->SetMaterialID(0, paint->GetInstanceID());
        std::string error;
        // Adds the script by its managed class and not by its asset. A failure shows up in the
        // error text or as null, and both are checked.
        m_Behaviour = static_cast<MonoBehaviour*>(
            AddComponentWithScriptClass(*m_Wall, ClassID::MonoBehaviour, mrt::GetClass<Rider>(), error));
        ASSERT_EQ(error, "");
        ASSERT_NE(m_Behaviour, nullptr);
        // The script asset that curves and bindings refer to. It must resolve to the Rider class,
        // as these references pick out which script on the object is meant.
        m_Script = MonoScript::CreateForClass(mrt::GetClass<Rider>());
        Track(m_Script);
        ASSERT_EQ(m_Script->GetClass(), mrt::GetClass<Rider>());
        // Points straight at the managed object's memory, so tests can set fields and read what
        // the animation wrote without going through any API. It is valid only as long as the
        // behaviour keeps this instance.
        m_Rider = reinterpret_cast<Rider*>(m_Behaviour->GetInstance());
        ASSERT_NE(m_Rider, nullptr);
    }

    static FastPropertyName Name(const char* text) { return FastPropertyName(FastPropertyName::GetOrRegisterIndex(text)); }

    // A legacy curve on a field of the script on Wall. It has a single key at time 0, which makes
    // it constant; a test that wants change adds a second key.
    FloatCurve ScriptCurve(const char* attribute, float value)
    {
        FloatCurve curve;
        curve.path = "Wall";
        curve.classID = ClassID::MonoBehaviour;
        curve.attribute = attribute;
        curve.script = PPtr<Object>(m_Script);
        curve.curve.AddKey(Keyframe(0.0f, value));
        return curve;
    }
    // The same target in the generic form, where the field is named by a hash instead of text. The
    // pptr flag marks curves of object references, and a custom type other than 0 asks for a
    // registered binding.
    GenericBinding Generic(uint32_t attribute, bool pptr = false, int customType = 0)
    {
        GenericBinding binding;
        binding.path = 1;
        binding.classID = ClassID::MonoBehaviour;
        binding.attribute = attribute;
        binding.script = PPtr<Object>(m_Script);
        binding.customType = uint8_t(customType);
        binding.isPPtrCurve = pptr ? 1 : 0;
        return binding;
    }
    char* Field(const void* field) { return const_cast<char*>(static_cast<const char*>(field)); }

    Quarn::GameObject* m_Root = nullptr;
    Quarn::GameObject* m_Wall = nullptr;
    MeshRenderer* m_Renderer = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
    MonoScript* m_Script = nullptr;
    Rider* m_Rider = nullptr;
    ::Animation* m_Animation = nullptr;
};

// Samples four curves, of which the one on the int field must find no target. The others show that
// a bool is driven by a float value and that a nested float is reached through its path.
TEST_F(LegacyScriptSampleTest, LegacyCurvesBindFloatAndBoolFieldsOfTheScriptOnly)
{
    AnimationClip* clip = Produce<AnimationClip>();
    clip->SetName("Ride");
    clip->m_Legacy = true;
    clip->m_FloatCurves.push_back(ScriptCurve("speed", 12.5f));
    clip->m_FloatCurves.push_back(ScriptCurve("laps", 3.0f));
    clip->m_FloatCurves.push_back(ScriptCurve("braking", 1.0f));
    clip->m_FloatCurves.push_back(ScriptCurve("tilt.lean", 0.5f));
    // Called after the curves are in place, to bring the hand-built clip into the state of a
    // loaded one.
    clip->AfterLoad(0);
    m_Animation->m_Animations.push_back(PPtr<AnimationClip>(clip));
    // Differs from the curve's 3, so the final check can tell "left alone" from "written".
    m_Rider->laps = 1;
    AnimationState* state = m_Animation->GetState("Ride");
    state->SetEnabled(true);
    // Full weight with no other clip playing, so the sampled values arrive unblended and can be
    // compared exactly.
    state->SetWeight(1.0f);
    m_Animation->Sample();

    const dynamic_array<AnimationBinding>& bindings = m_Animation->GetBindings();
    // A curve without a target still has its entry, so there are four bindings for four curves.
    ASSERT_EQ(bindings.size(), 4u);
    int unbound = 0;
    for (const AnimationBinding& binding : bindings)
    {
        if (binding.GetKind() == kLegacyUnbound)
            ++unbound;
        else
            EXPECT_EQ(binding.targetObject, m_Behaviour);
    }
    EXPECT_EQ(unbound, 1); // the int field
    EXPECT_EQ(m_Rider->speed, 12.5f);
    EXPECT_EQ(m_Rider->laps, 1);
    EXPECT_TRUE(m_Rider->braking);
    EXPECT_EQ(m_Rider->tilt.lean, 0.5f);
}

// Runs a table of paths through the cache. A path binds only if the field exists, its type can be
// animated and the curve's kind fits: "decal" is found as a reference but not as a float, and
// "speed" the other way round.
TEST_F(LegacyScriptSampleTest, TheBindingCacheFindsScriptFieldsByTheHashOfTheirPath)
{
    AnimationBindingCache* cache = GetAnimationBindingCache();
    ASSERT_NE(cache, nullptr);
    Transform& wall = *m_Wall->GetTransformPtr();
    // The kinds expected here are 5 for a float field, 6 for a bool and 9 for an object reference.
    // The last column is the exact address that the bound curve must write to.
    const struct
    {
        const char* path;
        bool pptr;
        int kind; // 0: unbound
        const void* field;
    } cases[] = {
        {"speed", false, 5, &m_Rider->speed},
        {"braking", false, 6, &m_Rider->braking},
        {"laps", false, 0, nullptr},
        {"tilt.lean", false, 5, &m_Rider->tilt.lean},
        {"tilt.notch", false, 0, nullptr},
        {"decal", true, 9, &m_Rider->decal},
        {"decal", false, 0, nullptr},
        {"speed", true, 0, nullptr},
        {"tilt.mark", true, 0, nullptr}, // nested references are not collected
    };
    for (const auto& c : cases)
    {
        // A new record on every pass, so a result left by the previous path cannot make a failed
        // lookup look right.
        BoundCurve record;
        const GenericBinding binding = Generic(NameHash(c.path), c.pptr);
        const int answer = c.pptr ? cache->BindObjectReference(binding, wall, record) : cache->BindFloat(binding, wall, record);
        // The answer is -1 exactly when nothing was bound, and the record then stays without a
        // target.
        EXPECT_EQ(answer == -1, c.kind == 0) << c.path;
        EXPECT_EQ(record.customType, c.kind) << c.path;
        if (c.kind == 0)
        {
            EXPECT_EQ(record.targetPtr, nullptr) << c.path;
            continue;
        }
        EXPECT_EQ(record.targetPtr, c.field) << c.path;
        EXPECT_EQ(record.targetObject, m_Behaviour) << c.path;
    }
    EXPECT_EQ(cache->GetScriptListCount() >= 1, true);

    // The script binding answers only for the name hash of m_Enabled.
    MonoBehaviourPropertyBinding enabled;
    // Registers a local object with the cache under type 24. The cache keeps the pointer, so the
    // entry is set back to null at the end of the test, before the object goes out of scope.
    cache->AddBinding(ClassID::MonoBehaviour, 24, &enabled);
    BoundCurve other, on;
    // "speed" was found above with custom type 0. With type 24 the registered binding decides
    // instead, and it refuses every name but its own.
    EXPECT_EQ(cache->BindFloat(Generic(NameHash("speed"), false, 24), wall, other), -1);
    EXPECT_EQ(other.customBinding, nullptr);
    EXPECT_NE(cache->BindFloat(Generic(NameHash("m_Enabled"), false, 24), wall, on), -1);
    EXPECT_EQ(on.customBinding, &enabled);
    EXPECT_EQ(on.targetObject, m_Behaviour);
    // Writes through the binding as the animation would; the value 0 switches the behaviour off.
    on.customBinding->SetFloatValue(on, 0.0f);
    EXPECT_FALSE(m_Behaviour->GetEnabled());
    cache->AddBinding(ClassID::MonoBehaviour, 24, nullptr);
}

// One clip drives position, rotation, scale, a script field and a material colour, and is played
// through the managed API. The values are read at the keys themselves, so the checks do not depend
// on how the curves run in between.
TEST_F(LegacyScriptSampleTest, SampleThroughTheScriptingApiWritesEveryValue)
{
    AnimationClip* clip = Produce<AnimationClip>();
    clip->SetName("Rise");
    clip->m_Legacy = true;
    // The clip is sampled at its very end. Clamping holds the last key there, whereas a looping
    // clip could wrap round to the first.
    clip->m_WrapMode = kWrapModeClampForever;
    Vector3Curve position;
    position.path = "Wall";
    position.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
    position.curve.AddKey(KeyframeTpl<Vector3f>(2.0f, Vector3f(0, 4, 0)));
    clip->m_PositionCurves.push_back(position);
    QuaternionCurve rotation;
    rotation.path = "Wall";
    // The square root of 0.5 is both the sine and the cosine of 45 degrees. Placed in y and w it
    // makes a quaternion for a turn of 90 degrees about the y axis.
    const float half = std::sqrt(0.5f);
    rotation.curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    rotation.curve.AddKey(KeyframeTpl<Quaternionf>(2.0f, Quaternionf(0, half, 0, half)));
    clip->m_RotationCurves.push_back(rotation);
    // Scales the root and not the wall, which also makes the wall's world position depend on this
    // curve.
    Vector3Curve scale;
    scale.path = "";
    scale.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(1, 1, 1)));
    scale.curve.AddKey(KeyframeTpl<Vector3f>(2.0f, Vector3f(2, 3, 4)));
    clip->m_ScaleCurves.push_back(scale);
    FloatCurve speed = ScriptCurve("speed", 0.0f);
    // ScriptCurve has already set the key at time 0, so the field now runs from 0 to 8.
    speed.curve.AddKey(Keyframe(2.0f, 8.0f));
    clip->m_FloatCurves.push_back(speed);
    FloatCurve alpha;
    alpha.path = "Wall";
    // The curve names the wall's path but the Material class, so it goes to the material on the
    // renderer. The ending ".a" selects the alpha of the colour, and its other channels have no
    // curve.
    alpha.classID = ClassID::Material;
    alpha.attribute = "_Color.a";
    alpha.curve.AddKey(Keyframe(0.0f, 1.0f));
    alpha.curve.AddKey(Keyframe(2.0f, 0.25f));
    clip->m_FloatCurves.push_back(alpha);
    clip->AfterLoad(0);
    m_Animation->m_Animations.push_back(PPtr<AnimationClip>(clip));

    QE::Animation* animation = WrapperOf<QE::Animation>(m_Animation);
    ASSERT_NE(animation, nullptr);
    ASSERT_TRUE(animation->Play(Str("Rise")));
    QE::AnimationState* state = animation->get_Item(Str("Rise"));
    ASSERT_NE(state, nullptr);
    // Jumps to the last key by hand. No frame has to pass, because Sample applies the state's
    // current time at once.
    state->set_time(2.0f);
    animation->Sample();

    Transform& wall = *m_Wall->GetTransformPtr();
    EXPECT_FLOAT_EQ(wall.GetLocalPosition().y, 4.0f);
    EXPECT_NEAR(wall.GetLocalRotation().y, half, 1e-6f);
    EXPECT_NEAR(wall.GetLocalRotation().w, half, 1e-6f);
    // The root's scale is now (2, 3, 4). Its y of 3 turns the wall's local height of 4 into the
    // world height of 12 checked below.
    EXPECT_FLOAT_EQ(m_Root->GetTransformPtr()->GetLocalScale().z, 4.0f);
    EXPECT_FLOAT_EQ(m_Rider->speed, 8.0f);
    // Read from the renderer's slot after sampling instead of using the material made in SetUp, so
    // the check holds for whatever material the slot now refers to.
    Quarn::Material* own = static_cast<Quarn::Material*>(m_Renderer->GetMaterial(0).Dereference());
    EXPECT_FLOAT_EQ(own->GetSavedProperties().m_Colors[Name("_Color")].a, 0.25f);
    // The world position follows the animated root scale and the wall's position.
    EXPECT_FLOAT_EQ(wall.GetPosition().y, 12.0f);

    // Going back in time must restore the values of the first key: sampling sets values and does
    // not add to those already there.
    state->set_time(0.0f);
    animation->Sample();
    EXPECT_FLOAT_EQ(wall.GetLocalPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(m_Rider->speed, 0.0f);
}
} // namespace

namespace
{
// In the player's start-up order (module start, then the class
// initialisers) the renderer's two bindings and the script binding reach
// the binding cache through the module's interface object, and curves of
// a material slot and of a script's "m_Enabled" write through them.
TEST_F(LegacyScriptSampleTest, StartUpRegistersTheRendererAndScriptBindingsWithTheCache)
{
    AnimationBindingCache* cache = GetAnimationBindingCache();
    ASSERT_NE(cache, nullptr);
    // The cache may already hold registrations, so only those from this index on are taken as
    // added by the start-up.
    const size_t before = cache->GetRegistrations().size();
    AnimationModule::Initialize();
    RunClassInitializers();
    ASSERT_NE(GetRendererAnimationBinding(21), nullptr);
    ASSERT_NE(MonoBehaviour::GetEnabledAnimationBinding(), nullptr);
    // The cache must hold the very objects that the renderer and the script class give out, not
    // just something under the same type number.
    EXPECT_EQ(cache->GetCustomBinding(21), GetRendererAnimationBinding(21));
    EXPECT_EQ(cache->GetCustomBinding(22), GetRendererAnimationBinding(22));
    EXPECT_EQ(cache->GetCustomBinding(24), MonoBehaviour::GetEnabledAnimationBinding());
    std::vector<std::pair<int, int>> added;
    for (size_t i = before; i < cache->GetRegistrations().size(); ++i)
        added.emplace_back(cache->GetRegistrations()[i].classID, cache->GetRegistrations()[i].customType);
    // The pairs are class and custom type: both renderer bindings belong to class 25 and the
    // script binding to class 114.
    EXPECT_NE(std::find(added.begin(), added.end(), std::make_pair(25, 21)), added.end());
    EXPECT_NE(std::find(added.begin(), added.end(), std::make_pair(25, 22)), added.end());
    EXPECT_NE(std::find(added.begin(), added.end(), std::make_pair(114, 24)), added.end());

    Transform& wall = *m_Wall->GetTransformPtr();
    Quarn::Material* other = Produce<Quarn::Material>();
    GenericBinding slot;
    slot.path = 1;
    slot.classID = ClassID::Renderer;
    slot.customType = 21;
    slot.isPPtrCurve = 1;
    // Turns the text path of material slot 0 into the number that the binding understands. It has
    // to succeed before the cache can bind the slot below.
    ASSERT_TRUE(GetRendererAnimationBinding(21)->GenerateBinding("m_Materials.Array.data[0]", true, slot));
    BoundCurve slotRecord;
    ASSERT_NE(cache->BindObjectReference(slot, wall, slotRecord), -1);
    // An object reference is written as an instance ID, so the renderer's slot is compared by ID
    // too.
    slotRecord.customBinding->SetPPtrValue(slotRecord, other->GetInstanceID());
    EXPECT_EQ(m_Renderer->GetMaterial(0).GetInstanceID(), other->GetInstanceID());

    BoundCurve enabled;
    ASSERT_NE(cache->BindFloat(Generic(NameHash("m_Enabled"), false, 24), wall, enabled), -1);
    EXPECT_EQ(enabled.targetObject, m_Behaviour);
    // The same switch as in the cache test, but here through the binding that the start-up
    // registered and not one made by the test.
    enabled.customBinding->SetFloatValue(enabled, 0.0f);
    EXPECT_FALSE(m_Behaviour->GetEnabled());

    Renderer::UnregisterAnimationBindings();
    MonoBehaviour::CleanupClass();
    EXPECT_EQ(MonoBehaviour::GetEnabledAnimationBinding(), nullptr);
    // Takes the three entries out of the cache, so that it keeps no pointer to a binding that was
    // just unregistered. The class has to match the one used at registration: 114 for the script,
    // 25 for the renderer.
    for (int type : {21, 22, 24})
        cache->AddBinding(type == 24 ? 114 : 25, type, nullptr);
    // Comes last, after the bindings are gone. The interface object through which they were
    // registered must then be gone as well.
    AnimationModule::Cleanup();
    EXPECT_EQ(GetIAnimation(), nullptr);
}
} // namespace
