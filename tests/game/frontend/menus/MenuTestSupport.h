#pragma once
// The interface widgets on the tween tests' harness (a tween driver, a device
// host on virtual time, frames through the player's frame step): objects with
// script components, text labels drawn with a material of their own, and
// typed access to the game's side of engine objects.
#include "audio/AudioClip.h"
#include "tests/audio/ClipSoundData.h"
#include "audio/AudioManager.h"
#include "audio/AudioSource.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/GameAudioManager.h"
#include "game/services/SoundComponents.h"
#include "render/camera/RenderManager.h"
#include "render/mesh/MeshRenderer.h"
#include "render/shaders/Material.h"
#include "scene/GameObjectUtility.h"
#include "scriptapi/engine/MeshBindings.h"
#include "scriptapi/engine/RenderingBindings.h"
#include "scriptapi/text/TextMeshBindings.h"
#include "tests/game/GameTestSupport.h"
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
    void SetUp() override
    {
        TweenTest::SetUp();
        // A square window for the cameras' viewports.
        CreateRenderManager();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 400.0f, 400.0f));
    }
    void TearDown() override
    {
        GameController::Statics().Instance = nullptr;
        GameAudioManager::Statics() = GameAudioManagerStatics{};
        Quarn::Material::CleanupClass();
        TextMesh::CleanupClass();
        TweenTest::TearDown();
        DestroyRenderManager();
        if (m_AudioManager != nullptr)
            SetManagerInTable(kAudioManagerSlot, nullptr);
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
    // An orthographic camera of half height 5 in a square view centred on
    // (cx, cy), 10 units in front of the plane z = 0; tagged as the main
    // camera when asked.
    QE::Camera* AddCamera(const char* name, float cx, float cy, bool main)
    {
        QE::Camera* camera = gametest::NewOrthographicCamera(name, cx, cy, 5.0f, main);
        Track(*static_cast<Quarn::GameObject*>(camera->get_gameObject()->m_CachedPtr));
        return camera;
    }
    // The game controller with an interface camera centred on the origin.
    GameController* AddController()
    {
        GameController* controller = Script<GameController>(Track(NewGameObject("Controller")));
        EXPECT_EQ(GameController::get_Instance(), controller);
        controller->interfaceCamera = AddCamera("Interface Camera", 0.0f, 0.0f, false);
        return controller;
    }
    // The game's audio singleton with its effects source and music players,
    // over the audio kit's silent output; sound is on from the next frame.
    GameAudioManager* AddAudio()
    {
        m_AudioManager = Produce<AudioManager>();
        SetManagerInTable(kAudioManagerSlot, m_AudioManager);
        m_AudioManager->AfterLoad(0);
        auto track = [&](QE::GameObject* object) { Track(*static_cast<Quarn::GameObject*>(object->m_CachedPtr)); };
        QE::GameObject* player = QE::GameObject::New(Str("Music Player"));
        track(player);
        player->AddComponent<QE::AudioSource>();
        MusicPlayer* prefab = player->AddComponent<MusicPlayer>();
        QE::GameObject* object = QE::GameObject::New(Str("Audio"));
        track(object);
        object->SetActive(false);
        object->AddComponent<QE::AudioSource>();
        m_GameAudio = object->AddComponent<GameAudioManager>();
        m_GameAudio->MusicPlayerPrefab = prefab;
        object->SetActive(true);
        for (MusicPlayer* p : {m_GameAudio->Jingle, m_GameAudio->Current, m_GameAudio->Next, m_GameAudio->Spare})
            track(p->get_gameObject());
        return m_GameAudio;
    }
    // A sound with a clip of one second.
    SoundAsset* NewSound()
    {
        AudioClip* clip = Produce<AudioClip>();
        clip->m_Length = 1.0f;
        clip->m_Frequency = 44100;
        audiotest::GiveClipSoundData(*clip);
        auto* asset = QE::ScriptableObject::CreateInstance<SoundAsset>();
        asset->Clip = Wrap<QE::AudioClip>(clip);
        return asset;
    }
    // One-shots played on the audio singleton's effects source so far.
    int OneShots() const
    {
        return static_cast<AudioSource*>(static_cast<Object*>(m_GameAudio->EffectsSource->m_CachedPtr))->GetOneShotCount();
    }
    static QE::Material* MaterialOf(QE::Component* component)
    {
        return component->GetComponent<QE::Renderer>()->get_material();
    }

    AudioManager* m_AudioManager = nullptr;
    GameAudioManager* m_GameAudio = nullptr;
};

inline void ExpectColor(QE::Color actual, QE::Color expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}
} // namespace menutest
