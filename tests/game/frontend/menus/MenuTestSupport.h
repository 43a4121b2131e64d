#pragma once
// The interface widgets on the tween tests' harness (a tween driver, a device
// host on virtual time, frames through the player's frame step): objects with
// script components, text labels drawn with a material of their own, and
// typed access to the game's side of engine objects.
#include "render/mesh/MeshRenderer.h"
#include "render/shaders/Material.h"
#include "scene/GameObjectUtility.h"
#include "scriptapi/engine/MeshBindings.h"
#include "scriptapi/engine/RenderingBindings.h"
#include "scriptapi/text/TextMeshBindings.h"
#include "tests/game/frontend/TweenTestSupport.h"
#include "text/TextMesh.h"

namespace menutest
{
using namespace Game;
using tweentest::V;
namespace QE = QuarnEngine;

inline mrt::String* Str(const char* text) { return mrt::StringNew(text); }
inline std::string Text(mrt::String* text)
{
    if (text == nullptr)
        return "<null>";
    std::string out(size_t(text->length) * 3, '\0');
    out.resize(mrt::Utf16ToUtf8(text->chars, size_t(text->length), out.data()));
    return out;
}

template<class W, class T>
W* Wrap(T* engineObject)
{
    return static_cast<W*>(GetOrCreateScriptingObject(engineObject));
}

class MenuTest : public tweentest::TweenTest
{
protected:
    void TearDown() override
    {
        Quarn::Material::CleanupClass();
        TextMesh::CleanupClass();
        TweenTest::TearDown();
    }

    // A tracked game object, destroyed after the test.
    Quarn::GameObject& Track(Quarn::GameObject& object)
    {
        m_Objects.push_back(&object);
        return object;
    }
    // The script component of the class on the object (added now: Awake and
    // OnEnable run at once, Start with the next frame).
    template<class T>
    T* Script(Quarn::GameObject& object)
    {
        MonoBehaviour* behaviour = AddScript(object, mrt::GetClass<T>());
        return behaviour != nullptr ? static_cast<T*>(behaviour->GetInstance()) : nullptr;
    }
    template<class T>
    static MonoBehaviour* Behaviour(T* instance)
    {
        return static_cast<MonoBehaviour*>(instance->m_CachedPtr);
    }

    // A material whose main and tint colours are given.
    Quarn::Material* NewMaterial(QE::Color main, QE::Color tint = QE::Color(0.5f, 0.5f, 0.5f, 1.0f), bool withTint = false)
    {
        Quarn::Material* material = Produce<Quarn::Material>();
        auto& colours = material->GetSavedProperties().m_Colors;
        colours[FastPropertyName(QE::Shader::PropertyToID(Str("_Color")))] = Quarn::QuarnSavedColor{main.r, main.g, main.b, main.a};
        if (withTint)
            colours[FastPropertyName(QE::Shader::PropertyToID(Str("_TintColor")))] =
                Quarn::QuarnSavedColor{tint.r, tint.g, tint.b, tint.a};
        return material;
    }
    // An active object with a text mesh (and so a mesh renderer) whose
    // renderer draws a white material of its own.
    QE::TextMesh* NewLabel(const char* name, const char* text = "")
    {
        Quarn::GameObject& object = Track(CreateGameObjectWithComponents(name, "Transform", "MeshRenderer", nullptr));
        object.Activate();
        auto* renderer = object.QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterialID(0, NewMaterial(QE::Color(1, 1, 1, 1))->GetInstanceID());
        std::string error;
        ::TextMesh* mesh = static_cast<::TextMesh*>(AddComponentWithScriptClass(object, ClassID::TextMesh, nullptr, error));
        EXPECT_NE(mesh, nullptr) << error;
        auto* wrapper = Wrap<QE::TextMesh>(mesh);
        wrapper->set_text(Str(text));
        return wrapper;
    }
    static QE::Material* MaterialOf(QE::Component* component)
    {
        return component->GetComponent<QE::Renderer>()->get_material();
    }
};

inline void ExpectColor(QE::Color actual, QE::Color expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}
} // namespace menutest
