#pragma once
// The run's HUD widgets on the menu harness: a game controller that stays in
// the state a test puts it in (its own update is off), a save store in
// memory, and stand-ins for the singletons the widgets read (the pursuing
// front, the player, the camera follower, the combo meter), each a
// component on an inactive object so that none of them runs.
#include "MenuTestSupport.h"
#include "game/GameLiterals.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/frontend/menus/ShadowText.h"
#include "game/gameplay/chase/CameraFollow.h"
#include "game/gameplay/chase/FinishZone.h"
#include "game/gameplay/combo/ComboMeter.h"
#include "game/gameplay/player/Player.h"
#include "game/services/AppManager.h"
#include "game/services/SaveData.h"
#include "scene/TimeManager.h"
#include "text/GUIText.h"

namespace menutest
{
class HudTest : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        AppManager::StaticConstructor();
        SaveData* store = SaveData::New(Str("device"));
        AppManager::set_MainStore(store);
        AppManager::Statics().MergedStore = store;
        AppManager::Statics().LoadPending = false;
        m_Controller = AddController();
        Behaviour(m_Controller)->SetEnabled(false);
        m_Controller->State = GameController::kStatePlaying;
    }
    void TearDown() override
    {
        QE::Time::set_timeScale(1.0f);
        FinishZone::Statics() = FinishZoneStatics{};
        CameraFollow::Statics() = CameraFollowStatics{};
        ComboMeter::Statics() = ComboMeterStatics{};
        Player::Statics().Current = nullptr;
        AppManager::StaticConstructor();
        MenuTest::TearDown();
    }

    // Frames of 1/8 s, so that timers count down exactly.
    void RunFor(double seconds)
    {
        for (int i = 0; i < int(seconds * 8.0 + 0.5); ++i)
            RunFrame(0.125);
    }
    // A tracked object, inactive when asked.
    QE::GameObject* NewObject(const char* name, bool active = true, QE::Vector3 at = V(0, 0, 0))
    {
        Quarn::GameObject& object = Track(NewGameObject(name));
        auto* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->get_transform()->set_position(at);
        if (!active)
            wrapper->SetActive(false);
        return wrapper;
    }
    // A component of the class on an inactive object at the position, as
    // the game's code sees it.
    template<class T>
    T* Inert(const char* name, QE::Vector3 at = V(0, 0, 0))
    {
        return NewObject(name, false, at)->AddComponent<T>();
    }
    QE::Transform* PursuerAt(QE::Vector3 at)
    {
        if (FinishZone::Statics().Instance == nullptr)
            FinishZone::Statics().Instance = Inert<FinishZone>("Pursuer");
        QE::Transform* transform = FinishZone::get_Instance()->get_transform();
        transform->set_position(at);
        return transform;
    }
    Player* PlayerAt(QE::Vector3 at)
    {
        Player::Statics().Current = Inert<Player>("Player", at);
        return Player::get_Current();
    }
    // A sliding panel of the interface that starts hidden.
    MenuPanel* NewPanel(const char* name)
    {
        MenuPanel* panel = Script<MenuPanel>(Track(NewGameObject(name)));
        panel->StartMode = MenuPanel::kStartHidden;
        panel->ShownPoint = V(0.5f, 0.5f, 10.0f);
        panel->HiddenPoint = V(0.5f, 1.5f, 10.0f);
        panel->ShowDuration = 0.25f;
        panel->HideDuration = 0.25f;
        return panel;
    }
    // A label whose material has a tint colour.
    QE::TextMesh* NewTintedLabel(const char* name)
    {
        QE::TextMesh* mesh = NewLabel(name);
        auto* renderer = static_cast<Quarn::GameObject*>(mesh->get_gameObject()->m_CachedPtr)->QueryComponent<MeshRenderer>();
        renderer->SetMaterialID(0, NewMaterial(QE::Color(1, 1, 1, 1), QE::Color(1, 1, 1, 1), true)->GetInstanceID());
        return mesh;
    }
    // A shadowed tinted label (started with the next frame).
    ShadowText* NewShadowText(const char* name)
    {
        QE::TextMesh* mesh = NewTintedLabel(name);
        ShadowText* label = mesh->get_gameObject()->AddComponent<ShadowText>();
        label->shadowMaterial = MaterialOf(mesh);
        return label;
    }
    // A GUI text on an object of its own, and its text as the engine holds it.
    QE::GUIText* NewGuiText(const char* name)
    {
        Quarn::GameObject& object = Track(CreateGameObjectWithComponents(name, "Transform", nullptr));
        object.Activate();
        std::string error;
        auto* text = static_cast<::GUIText*>(AddComponentWithScriptClass(object, ClassID::GUIText, nullptr, error));
        EXPECT_NE(text, nullptr) << error;
        return Wrap<QE::GUIText>(text);
    }
    static std::string GuiText(QE::GUIText* text) { return static_cast<::GUIText*>(text->m_CachedPtr)->GetText(); }
    static bool Active(QE::GameObject* object) { return object->get_activeInHierarchy(); }
    static bool SelfActive(QE::GameObject* object)
    {
        return static_cast<Quarn::GameObject*>(object->m_CachedPtr)->IsSelfActive();
    }

    GameController* m_Controller = nullptr;
};
} // namespace menutest
