// Curve keys, the key set, the bound-transform collection, the write-back of
// a sampled float, and the binding of clip curves to the hierarchy.
#include "LegacyTestSupport.h"
#include "animation/AnimationBindingCache.h"
#include "core/utility/Hashing.h"
#include "render/mesh/BlendShapeData.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/RendererAnimationBinding.h"
#include "render/mesh/SkinnedMeshRenderer.h"
#include "render/shaders/FastPropertyName.h"
#include "scene/ObjectRegistry.h"
#include <cstring>

using animtest::HierarchyTest;
using animtest::T;

namespace
{
CurveKey Key(const std::string& path, int classID, const std::string& attribute)
{
    CurveKey key;
    key.path = &path;
    key.classID = classID;
    key.attribute = &attribute;
    key.ComputeHash();
    return key;
}

TEST(CurveKeyTest, HashesIgnoreClassAndTheSetNumbersKeysDensely)
{
    const std::string body = "Body", empty, position = "m_LocalPosition", scale = "m_LocalScale";
    EXPECT_EQ(Key(body, 4, position).hash, Key(body, 114, position).hash);
    EXPECT_EQ(Key(empty, 4, empty).hash, 4u);
    // The hash never falls below 2: "" and an attribute whose hash is 4 (the
    // one-character text "\x04") give 0 before the fold.
    const std::string four = "\x04";
    EXPECT_EQ(Key(empty, 4, four).hash, 2u);

    CurveKeySet keys;
    EXPECT_EQ(keys.FindOrAdd(Key(body, 4, position)), 0);
    EXPECT_EQ(keys.FindOrAdd(Key(body, 4, scale)), 1);
    EXPECT_EQ(keys.FindOrAdd(Key(body, 4, position)), 0);
    // Same hash, other class: a key of its own.
    EXPECT_EQ(keys.FindOrAdd(Key(body, 114, position)), 2);
    EXPECT_EQ(keys.GetCount(), 3);
    EXPECT_EQ(keys.Find(Key(empty, 4, position)), -1);
}

class LegacyBindingTest : public HierarchyTest
{
};

TEST_F(LegacyBindingTest, MarkedTransformsBelowAMarkedOneAreNotCollected)
{
    Quarn::GameObject& side = CreateGameObjectWithComponents("Side", "Transform", nullptr);
    T(&side)->SetParent(T(m_Root));
    Quarn::GameObject& hand = CreateGameObjectWithComponents("Hand", "Transform", nullptr);
    T(&hand)->SetParent(T(&side));
    for (Transform* transform : {T(m_Body), T(m_Arm), T(&hand)})
        transform->SetBoundTransformMark(true);
    dynamic_array<Transform*> found(kMemTempAlloc);
    CollectMarkedTransforms(*T(m_Root), found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], T(m_Body));
    EXPECT_EQ(found[1], T(&hand));
    ClearBoundTransformFlags(*T(m_Root));
    EXPECT_FALSE(T(m_Arm)->HasBoundTransformMark());
    EXPECT_FALSE(T(&hand)->HasBoundTransformMark());
}

TEST_F(LegacyBindingTest, WriteBoundFloatByKind)
{
    float field = 0.0f;
    uint8_t flag = 7;
    const struct
    {
        float value;
        uint8_t expected;
    } bools[] = {{0.001f, 0}, {0.0011f, 1}, {-0.001f, 0}, {-0.0011f, 1}, {0.0f, 0}};
    for (const auto& c : bools)
    {
        EXPECT_TRUE(WriteBoundFloat(AnimationBinding{1, &flag, kLegacyBoolField, 0, nullptr}, c.value));
        EXPECT_EQ(flag, c.expected) << c.value;
    }
    EXPECT_TRUE(WriteBoundFloat(AnimationBinding{1, &field, kLegacyFloatField, 0, nullptr}, 2.5f));
    EXPECT_EQ(field, 2.5f);

    // Object-reference and transform kinds are not written through here.
    for (uint32_t kind : {0u, 1u, 2u, 3u, 4u, 9u, 10u, 14u, 15u})
    {
        field = 1.0f;
        EXPECT_FALSE(WriteBoundFloat(AnimationBinding{1, &field, kind, 0, m_Renderer}, 5.0f)) << kind;
        EXPECT_EQ(field, 1.0f) << kind;
    }

    // Material kinds: the index must name one of the renderer's materials.
    const int glossiness = FastPropertyName::GetOrRegisterIndex("_Glossiness");
    Object* shared = m_Renderer->GetMaterial(1).Dereference();
    EXPECT_FALSE(WriteBoundFloat(
        AnimationBinding{1, reinterpret_cast<void*>(uintptr_t(2)), MakeMaterialKindWord(kLegacyMaterialFloat, glossiness, 0), 0, m_Renderer},
        0.5f));
    EXPECT_EQ(m_Renderer->GetMaterial(1).Dereference(), shared); // nothing instantiated
    EXPECT_EQ(m_Renderer->GetMaterialCount(), 2);
    EXPECT_TRUE(WriteBoundFloat(
        AnimationBinding{1, reinterpret_cast<void*>(uintptr_t(1)), MakeMaterialKindWord(kLegacyMaterialFloat, glossiness, 0), 0, m_Renderer},
        0.5f));
    Quarn::Material* instance = static_cast<Quarn::Material*>(m_Renderer->GetMaterial(1).Dereference());
    EXPECT_NE(instance, shared);
    EXPECT_EQ(instance->GetSavedProperties().m_Floats[Name("_Glossiness")], 0.5f);
    EXPECT_EQ(static_cast<Quarn::Material*>(shared)->GetSavedProperties().m_Floats[Name("_Glossiness")], 0.0f);
}

TEST_F(LegacyBindingTest, MaterialAttributesBindKindComponentAndMaterial)
{
    const struct
    {
        const char* attribute;
        int kind; // 0: not bound
        int component;
        int material;
        const char* property;
    } cases[] = {
        {"[1]._Color.a", kLegacyMaterialVector, 3, 1, "_Color"},
        {"_MainTex.offset.y", kLegacyMaterialScaleOffset, 3, 0, "_MainTex"},
        {"_MainTex.offset.x", kLegacyMaterialScaleOffset, 2, 0, "_MainTex"},
        {"_MainTex.scale.x", kLegacyMaterialScaleOffset, 0, 0, "_MainTex"},
        {"_MainTex.scale.y", kLegacyMaterialScaleOffset, 1, 0, "_MainTex"},
        {"_Glossiness", kLegacyMaterialFloat, 0, 0, "_Glossiness"},
        {"_Color.r", kLegacyMaterialVector, 0, 0, "_Color"},
        {"_Color.g", kLegacyMaterialVector, 1, 0, "_Color"},
        {"_Color.z", kLegacyMaterialVector, 2, 0, "_Color"},
        {"[12]._Color.w", kLegacyMaterialVector, 3, 12, "_Color"},
        {"_Color.red", 0, 0, 0, nullptr},
        {"_Color.q", 0, 0, 0, nullptr},
        {"_Color.", 0, 0, 0, nullptr},
        {"[1]_Color", 0, 0, 0, nullptr},
        {"[x]._Color.a", 0, 0, 0, nullptr},
        {"[]._Color.a", 0, 0, 0, nullptr},
        {"[4294967297]._Color.a", 0, 0, 0, nullptr}, // overflows 32 bits to 1
        {"[2147483648]._Color.a", 0, 0, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        void* location = nullptr;
        uint32_t kind = 0;
        const bool bound = BindAnimatedProperty(GetLegacyTypeTreeCache(), ClassID::Material, *m_Renderer, c.attribute, location, kind);
        EXPECT_EQ(bound, c.kind != 0) << c.attribute;
        if (!bound || c.kind == 0)
            continue;
        const AnimationBinding binding{1, location, kind, 0, m_Renderer};
        EXPECT_EQ(binding.GetKind(), c.kind) << c.attribute;
        EXPECT_EQ(binding.GetComponent(), c.component) << c.attribute;
        EXPECT_EQ(binding.GetMaterialIndex(), c.material) << c.attribute;
        EXPECT_EQ(binding.GetPropertyNameID(), FastPropertyName::GetOrRegisterIndex(c.property)) << c.attribute;
    }
    // Built-in names keep their table tag through the kind word.
    const int builtin = FastPropertyName::GetOrRegisterIndex("_MainTex");
    EXPECT_EQ((AnimationBinding{1, nullptr, MakeMaterialKindWord(kLegacyMaterialScaleOffset, builtin, 2), 0, nullptr}.GetPropertyNameID()),
              builtin);
}

TEST_F(LegacyBindingTest, ClipsSharePropertyBindingsAndEachStateKeepsItsOwnCurves)
{
    AnimationClip* walk = NewClip("Walk");
    walk->m_PositionCurves.push_back(Vec("Body", {{0.0f, Vector3f(1, 0, 0)}}));
    walk->m_FloatCurves.push_back(Float("Nowhere", ClassID::Transform, "m_LocalPosition", {{0.0f, 1.0f}}));
    Attach(walk);
    AnimationClip* run = NewClip("Run");
    run->m_PositionCurves.push_back(Vec("Body", {{0.0f, Vector3f(2, 0, 0)}}));
    run->m_RotationCurves.push_back(Quat("Body/Arm", {{0.0f, Quaternionf(0, 0, 0, 1)}}));
    run->m_PositionCurves.push_back(Vec("Body/Missing", {{0.0f, Vector3f(3, 0, 0)}}));
    run->m_ScaleCurves.push_back(Vec("", {}));
    Attach(run);
    Play("Walk", 1.0f);
    m_Animation->Sample();

    // Body position, Arm rotation, the root's scale (no keys) and two
    // unbound keys.
    ASSERT_EQ(m_Animation->GetBindings().size(), 5u);
    EXPECT_EQ(UnboundCount(), 2);
    const AnimationBinding* position = FindBinding(T(m_Body), kLegacyLocalPosition);
    ASSERT_NE(position, nullptr);
    const int index = int(position - m_Animation->GetBindings().data());
    EXPECT_EQ(m_Animation->GetState("Walk")->GetCurve(index), &walk->m_PositionCurves[0].curve);
    EXPECT_EQ(m_Animation->GetState("Run")->GetCurve(index), &run->m_PositionCurves[0].curve);
    const AnimationBinding* scale = FindBinding(T(m_Root), kLegacyLocalScale);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(m_Animation->GetState("Run")->GetCurve(int(scale - m_Animation->GetBindings().data())), nullptr);
    EXPECT_EQ(T(m_Body)->GetLocalPosition().x, 1.0f);
    EXPECT_EQ(m_Animation->GetAnimatedChannels(), Transform::kPositionChanged | Transform::kRotationChanged | Transform::kScaleChanged);
    // The root is marked itself, so it is the one transform notified.
    ASSERT_EQ(m_Animation->GetBoundTransforms().size(), 1u);
    EXPECT_EQ(m_Animation->GetBoundTransforms()[0], T(m_Root));

    // Unbound keys are skipped and never ask for a rebind.
    const AnimationBinding* before = m_Animation->GetBindings().data();
    m_Animation->Sample();
    EXPECT_EQ(m_Animation->GetDirtyFlags() & Animation::kDirtyRebind, 0u);
    EXPECT_EQ(m_Animation->GetBindings().data(), before);
}

TEST_F(LegacyBindingTest, MaterialCurvesWriteTheRendererOwnMaterialAndAGoneRendererRebinds)
{
    AnimationClip* paint = NewClip("Paint");
    paint->m_FloatCurves.push_back(Float("Body", ClassID::Material, "[1]._Color.a", {{0.0f, 0.25f}}));
    paint->m_FloatCurves.push_back(Float("Body", ClassID::Material, "_MainTex.offset.y", {{0.0f, 0.5f}}));
    paint->m_FloatCurves.push_back(Float("Body", ClassID::Material, "_Glossiness", {{0.0f, 0.75f}}));
    paint->m_FloatCurves.push_back(Float("Body", ClassID::Material, "[5]._Glossiness", {{0.0f, 1.0f}}));
    Attach(paint);
    Play("Paint", 1.0f);
    m_Animation->Sample();
    EXPECT_EQ(UnboundCount(), 0); // the index is checked when written
    Quarn::Material* first = static_cast<Quarn::Material*>(m_Renderer->GetMaterial(0).Dereference());
    Quarn::Material* second = static_cast<Quarn::Material*>(m_Renderer->GetMaterial(1).Dereference());
    EXPECT_EQ(second->GetSavedProperties().m_Colors[Name("_Color")].a, 0.25f);
    EXPECT_EQ(first->GetSavedProperties().m_TexEnvs[Name("_MainTex")].m_Offset.y, 0.5f);
    EXPECT_EQ(first->GetSavedProperties().m_Floats[Name("_Glossiness")], 0.75f);
    EXPECT_EQ(m_Renderer->GetMaterialCount(), 2);

    DestroyObjectWithChecks(m_Renderer, true);
    Forget(m_Renderer);
    m_Animation->Sample();
    EXPECT_EQ(m_Animation->GetBindings().size(), 4u);
    EXPECT_EQ(UnboundCount(), 4);
}

TEST_F(LegacyBindingTest, ActiveFlagCurvesSwitchTheGameObject)
{
    AnimationClip* hide = NewClip("Hide");
    hide->m_FloatCurves.push_back(Float("Body/Arm", ClassID::GameObject, "m_IsActive", {{0.0f, 0.0f}}));
    hide->m_FloatCurves.push_back(Float("Body/Arm", ClassID::GameObject, "m_Layer", {{0.0f, 0.0f}}));
    Attach(hide);
    Play("Hide", 1.0f);
    m_Animation->Sample();
    EXPECT_NE(FindBinding(m_Arm, kLegacyGameObjectActive), nullptr);
    EXPECT_FALSE(m_Arm->IsSelfActive());
}

TEST_F(LegacyBindingTest, RotationCurvesOutsideTheMixingTransformsAreBoundButNotAttached)
{
    AnimationClip* wave = NewClip("Wave");
    wave->m_RotationCurves.push_back(Quat("Body", {{0.0f, Quaternionf(0, 0, 1, 0)}}));
    wave->m_RotationCurves.push_back(Quat("Body/Arm", {{0.0f, Quaternionf(0, 1, 0, 0)}}));
    Attach(wave);
    AnimationState* state = Play("Wave", 1.0f);
    state->AddMixingTransform(*T(m_Arm), false);
    m_Animation->Sample();
    const AnimationBinding* body = FindBinding(T(m_Body), kLegacyLocalRotation);
    const AnimationBinding* arm = FindBinding(T(m_Arm), kLegacyLocalRotation);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(state->GetCurve(int(body - m_Animation->GetBindings().data())), nullptr);
    EXPECT_NE(state->GetCurve(int(arm - m_Animation->GetBindings().data())), nullptr);
    EXPECT_EQ(T(m_Arm)->GetLocalRotation().y, 1.0f);
    EXPECT_EQ(T(m_Body)->GetLocalRotation().w, 1.0f);

    // A recursive entry takes everything below it.
    AnimationState other;
    other.AddMixingTransform(*T(m_Body), true);
    EXPECT_TRUE(other.ShouldMixTransform(*T(m_Arm)));
    EXPECT_FALSE(other.ShouldMixTransform(*T(m_Root)));
}

TEST_F(LegacyBindingTest, BlendShapeCurvesBindTheNamedChannel)
{
    Mesh* mesh = Produce<Mesh>();
    for (const char* name : {"Blink", "Smile"})
    {
        MeshBlendShapeChannel channel;
        channel.name.Assign(name, kMemDynamicArray);
        mesh->GetBlendShapeData().channels.push_back(channel);
    }
    Quarn::GameObject& face = CreateGameObjectWithComponents("Face", "Transform", nullptr);
    T(&face)->SetParent(T(m_Root));
    void* storage = AllocateWithLabel(sizeof(SkinnedMeshRenderer), 16, kMemBaseObject, 0, "", __LINE__);
    SkinnedMeshRenderer* renderer = new (storage) SkinnedMeshRenderer(kMemBaseObject, kCreateObjectDefault);
    renderer->AssignNewInstanceID();
    Track(renderer);
    face.AttachComponent(*renderer);
    renderer->SetMesh(PPtr<Mesh>(mesh));

    AnimationClip* smile = NewClip("Smile");
    smile->m_FloatCurves.push_back(Float("Face", kSkinnedMeshRendererClassID, "blendShape.Smile", {{0.0f, 40.0f}}));
    smile->m_FloatCurves.push_back(Float("Face", kSkinnedMeshRendererClassID, "blendShape.Frown", {{0.0f, 10.0f}}));
    Attach(smile);
    Play("Smile", 1.0f);
    m_Animation->Sample();
    const AnimationBinding* weight = FindBinding(renderer, kLegacyBlendShape);
    ASSERT_NE(weight, nullptr);
    EXPECT_EQ(weight->GetBlendShapeIndex(), 1);
    EXPECT_EQ(UnboundCount(), 1);
    ASSERT_EQ(renderer->GetBlendShapeWeights().size(), 2u);
    EXPECT_EQ(renderer->GetBlendShapeWeights()[1], 40.0f);
}

// ---------------------------------------------------------------------------
// The generic binding cache with engine components

class BindingCacheTest : public HierarchyTest
{
protected:
    static uint32_t NameHash(const char* text) { return CRCDone(CRCFeed(CRCBegin(), text, std::strlen(text))); }
    static GenericBinding Generic(uint32_t path, int classID, uint32_t attribute, int customType = 0, bool pptr = false)
    {
        GenericBinding binding;
        binding.path = path;
        binding.classID = uint16_t(classID);
        binding.attribute = attribute;
        binding.customType = uint8_t(customType);
        binding.isPPtrCurve = pptr ? 1 : 0;
        return binding;
    }
};

// A binding that records what it was asked and answers a fixed code.
class RecordingBinding : public IAnimationBinding
{
public:
    explicit RecordingBinding(int answer) : m_Answer(answer) {}
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string&, bool, GenericBinding&) const override { return false; }
    int Bind(Object* target, const GenericBinding&, BoundCurve& record) const override
    {
        lastTarget = target;
        record.attribute = 77;
        return m_Answer;
    }
    mutable Object* lastTarget = nullptr;

private:
    int m_Answer;
};

TEST_F(BindingCacheTest, EngineClassesGameObjectsAndCustomBindings)
{
    AnimationBindingCache* cache = GetAnimationBindingCache();
    ASSERT_NE(cache, nullptr);
    Transform& arm = *T(m_Arm);
    Transform& root = *T(m_Root);
    const uint32_t active = NameHash("m_IsActive");

    BoundCurve record;
    EXPECT_EQ(cache->BindFloat(Generic(1, ClassID::GameObject, NameHash("m_Layer")), arm, record), -1);
    EXPECT_EQ(record.customType, 0);
    EXPECT_EQ(cache->BindFloat(Generic(0, ClassID::GameObject, active), root, record), -1); // the Animator's own object
    EXPECT_EQ(record.customType, 0);
    EXPECT_NE(cache->BindFloat(Generic(1, ClassID::GameObject, active), arm, record), -1);
    EXPECT_EQ(record.customType, 7);
    EXPECT_EQ(record.targetObject, m_Arm);

    // An engine field as a float curve, but not as an object-reference curve.
    BoundCurve enabled;
    EXPECT_NE(cache->BindFloat(Generic(1, ClassID::Renderer, NameHash("m_Enabled")), *T(m_Body), enabled), -1);
    EXPECT_EQ(enabled.customType, 6);
    EXPECT_EQ(enabled.targetObject, m_Renderer);
    BoundCurve reference;
    EXPECT_EQ(cache->BindObjectReference(Generic(1, ClassID::Renderer, NameHash("m_Enabled"), 0, true), *T(m_Body), reference), -1);
    EXPECT_EQ(reference.customType, 0);
    // Class IDs and binding types from clip data beyond the tables.
    BoundCurve outside;
    EXPECT_EQ(cache->BindFloat(Generic(1, 400, NameHash("m_Enabled")), *T(m_Body), outside), -1);
    EXPECT_EQ(cache->BindFloat(Generic(1, ClassID::Renderer, 1, 200), *T(m_Body), outside), -1);
    EXPECT_EQ(outside.customType, 0);

    // A second binding for a type replaces the first; out-of-range types are refused.
    RecordingBinding first(3), second(4);
    scenetest::ClearLog();
    cache->AddBinding(ClassID::Renderer, 23, &first);
    cache->AddBinding(ClassID::Renderer, 23, &second);
    cache->AddBinding(ClassID::Renderer, 25, &first);
    EXPECT_EQ(scenetest::TakeLog().size(), 1u);
    EXPECT_EQ(cache->GetCustomBinding(23), &second);
    BoundCurve custom;
    EXPECT_EQ(cache->BindFloat(Generic(1, ClassID::Renderer, 5, 23), *T(m_Body), custom), 4);
    EXPECT_EQ(second.lastTarget, m_Renderer);
    EXPECT_EQ(first.lastTarget, nullptr);
    EXPECT_EQ(custom.customType, 23);
    EXPECT_EQ(custom.customBinding, &second);
    EXPECT_EQ(custom.attribute, 77u);
    RecordingBinding refusing(-1);
    cache->AddBinding(ClassID::Renderer, 23, &refusing);
    BoundCurve refused;
    EXPECT_EQ(cache->BindFloat(Generic(1, ClassID::Renderer, 5, 23), *T(m_Body), refused), -1);
    EXPECT_EQ(refused.customBinding, nullptr);
    cache->AddBinding(ClassID::Renderer, 23, nullptr);
}

TEST_F(BindingCacheTest, TheRendererBindingsAddedDirectlyBindMaterialCurves)
{
    AnimationBindingCache* cache = GetAnimationBindingCache();
    RendererAnimationBinding slots;
    RendererMaterialAnimationBinding values;
    cache->AddBinding(ClassID::Renderer, 21, &slots);
    cache->AddBinding(ClassID::Renderer, 22, &values);
    GenericBinding slot = Generic(1, ClassID::Renderer, 0, 21, true);
    ASSERT_TRUE(slots.GenerateBinding("m_Materials.Array.data[1]", true, slot));
    GenericBinding color = Generic(1, ClassID::Renderer, 0, 22);
    ASSERT_TRUE(values.GenerateBinding("material._Color.a", false, color));

    BoundCurve slotRecord, colorRecord;
    EXPECT_NE(cache->BindObjectReference(slot, *T(m_Body), slotRecord), -1);
    EXPECT_EQ(slotRecord.customType, 21);
    EXPECT_EQ(slotRecord.customBinding, &slots);
    EXPECT_EQ(slotRecord.targetObject, m_Renderer);
    EXPECT_NE(cache->BindFloat(color, *T(m_Body), colorRecord), -1);
    EXPECT_EQ(colorRecord.customType, 22);
    EXPECT_EQ(colorRecord.customBinding, &values);
    colorRecord.customBinding->SetFloatValue(colorRecord, 0.5f);
    EXPECT_EQ(values.GetFloatValue(colorRecord), 0.5f);
    // No renderer on the arm.
    BoundCurve none;
    EXPECT_EQ(cache->BindFloat(color, *T(m_Arm), none), -1);
    cache->AddBinding(ClassID::Renderer, 21, nullptr);
    cache->AddBinding(ClassID::Renderer, 22, nullptr);
}
} // namespace
