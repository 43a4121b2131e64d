/*
 * Builds a three-level hierarchy with an Animation component at its root and offers helpers that
 * make clips and curves in code. A test makes a clip with NewClip, pushes curves from Vec, Quat or
 * Float into it, and calls Attach to load it and hand it to the component. Play then finds the
 * state by the clip's name and sets it up, so Attach must come first. The test samples through
 * m_Animation and can look at the resulting bindings with FindBinding and UnboundCount.
 */
#pragma once
// A small hierarchy under an Animation component and clips of constant or
// keyed curves made in code, for the curve binding and sampling tests.
#include "AnimationTestSupport.h"
#include "animation/LegacyCurveBinding.h"
#include "core/math/Quaternion.h"
#include "render/mesh/MeshRenderer.h"
#include "render/shaders/Material.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/Transform.h"
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace animtest
{
inline Transform* T(Quarn::GameObject* gameObject) { return gameObject->GetTransformPtr(); }

// Skier (Animation) / Body (MeshRenderer with two materials) / Arm.
class HierarchyTest : public AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        m_Time = &InstallTimeManager();
        MakeHierarchy("Skier");
    }

    // Can be called again within a test: the members then point at the new objects, and the old
    // ones are left as they are.
    void MakeHierarchy(const char* name)
    {
        // The component names are a variable argument list that ends at nullptr.
        m_Root = &CreateGameObjectWithComponents(name, "Transform", "Animation", nullptr);
        m_Animation = m_Root->QueryComponent<Animation>();
        m_Body = &CreateGameObjectWithComponents("Body", "Transform", "MeshRenderer", nullptr);
        T(m_Body)->SetParent(T(m_Root));
        m_Arm = &CreateGameObjectWithComponents("Arm", "Transform", nullptr);
        T(m_Arm)->SetParent(T(m_Body));
        m_Renderer = m_Body->QueryComponent<MeshRenderer>();
        // The slots are made before materials are put into them.
        m_Renderer->SetMaterialCount(2);
        for (int i = 0; i < 2; ++i)
            m_Renderer->SetMaterialID(i, MakeMaterial(("Paint" + std::to_string(i)).c_str())->GetInstanceID());
    }

    // A material whose stored properties hold _Glossiness, _Color and _MainTex.
    Quarn::Material* MakeMaterial(const char* name)
    {
        Quarn::Material* material = Produce<Quarn::Material>();
        material->SetName(name);
        Quarn::QuarnPropertySheet& saved = material->GetSavedProperties();
        saved.m_Floats[Name("_Glossiness")] = 0.0f;
        saved.m_Colors[Name("_Color")] = Quarn::QuarnSavedColor();
        saved.m_TexEnvs[Name("_MainTex")] = Quarn::QuarnTexEnv();
        return material;
    }
    static FastPropertyName Name(const char* text) { return FastPropertyName(FastPropertyName::GetOrRegisterIndex(text)); }

    AnimationClip* NewClip(const char* name)
    {
        AnimationClip* clip = Produce<AnimationClip>();
        clip->SetName(name);
        clip->m_Legacy = true;
        clip->m_WrapMode = kWrapModeClampForever;
        return clip;
    }
    // Keys (time, value) of a curve; one key makes it constant.
    template<class Curve, class Value>
    static Curve Keys(std::initializer_list<std::pair<float, Value>> keys)
    {
        // Curve can't be deduced from the argument, so callers name it; Value follows from the
        // pairs.
        Curve curve;
        for (const std::pair<float, Value>& key : keys)
            curve.AddKey(KeyframeTpl<Value>(key.first, key.second));
        return curve;
    }
    static Vector3Curve Vec(const char* path, std::initializer_list<std::pair<float, Vector3f>> keys)
    {
        Vector3Curve curve;
        // The path runs from below the component's object, without that object's own name:
        // "Body/Arm", not "Skier/Body/Arm".
        curve.path = path;
        curve.curve = Keys<AnimationCurveVec3>(keys);
        return curve;
    }
    static QuaternionCurve Quat(const char* path, std::initializer_list<std::pair<float, Quaternionf>> keys)
    {
        QuaternionCurve curve;
        curve.path = path;
        curve.curve = Keys<AnimationCurveQuat>(keys);
        return curve;
    }
    static FloatCurve Float(const char* path, int classID, const char* attribute, std::initializer_list<std::pair<float, float>> keys,
                            Object* script = nullptr)
    {
        FloatCurve curve;
        curve.path = path;
        // Vec and Quat leave the animated property to the clip list they are pushed into; a float
        // curve has to name its target by class and attribute, and by script where one is given.
        curve.classID = classID;
        curve.attribute = attribute;
        curve.script = PPtr<Object>(script);
        curve.curve = Keys<AnimationCurve>(keys);
        return curve;
    }
    // Loads the clip and adds it to the component's list.
    AnimationClip* Attach(AnimationClip* clip)
    {
        clip->AfterLoad(0);
        m_Animation->m_Animations.push_back(PPtr<AnimationClip>(clip));
        return clip;
    }
    // Enables the state with the weight and layer.
    AnimationState* Play(const char* name, float weight, int layer = 0, int blendMode = kBlendModeBlend)
    {
        AnimationState* state = m_Animation->GetState(name);
        // ASSERT can't be used in a function that returns a value, so the failure is recorded and
        // null handed back.
        EXPECT_NE(state, nullptr) << name;
        if (state == nullptr)
            return nullptr;
        // A call sets all four, so playing a state again overrides its earlier weight, layer and
        // blend mode. Its time isn't set here.
        state->SetEnabled(true);
        state->SetWeight(weight);
        state->SetLayer(layer);
        state->SetBlendMode(blendMode);
        return state;
    }
    // The binding of a key, found by its target and kind (null when none).
    const AnimationBinding* FindBinding(Object* target, int kind) const
    {
        // The first match wins, so two curves of one kind on one target can't be told apart here.
        // The pointer leads into the component's own list and is good until the bindings are
        // dropped or rebuilt.
        for (const AnimationBinding& binding : m_Animation->GetBindings())
            if (binding.targetObject == target && binding.GetKind() == kind)
                return &binding;
        return nullptr;
    }
    int UnboundCount() const
    {
        int count = 0;
        for (const AnimationBinding& binding : m_Animation->GetBindings())
            count += binding.GetKind() == kLegacyUnbound ? 1 : 0;
        return count;
    }

    // Plain pointers that the fixture doesn't delete. m_Time is set by SetUp, the others by
    // MakeHierarchy.
    TimeManager* m_Time = nullptr;
    Quarn::GameObject* m_Root = nullptr;
    Quarn::GameObject* m_Body = nullptr;
    Quarn::GameObject* m_Arm = nullptr;
    MeshRenderer* m_Renderer = nullptr;
    Animation* m_Animation = nullptr;
};
} // namespace animtest
