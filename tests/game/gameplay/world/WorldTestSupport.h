#pragma once
// World objects and reward rules on the skier harness: the flat slope of the
// player tests, a main camera over it, an object pool, and a game controller
// in play that scores into a score banner and a save store kept in the test's
// temporary folder (its bonus display is skipped: the view spawner is
// active). The class-wide state of the world objects and rules is cleared
// around every test; probes keep what their events deliver.
#include "game/frontend/TweenManager.h"
#include "game/frontend/goals/NoticeBanner.h"
#include "game/frontend/menus/ScoreBanner.h"
#include "game/gameplay/combo/ComboMeter.h"
#include "game/gameplay/forms/PlayerForms.h"
#include "game/gameplay/world/ViewSpawner.h"
#include "game/gameplay/triggers/PlayerInteractionTrigger.h"
#include "game/gameplay/world/Breakable.h"
#include "game/gameplay/world/Coin.h"
#include "game/gameplay/world/GateTrigger.h"
#include "game/gameplay/world/Magnet.h"
#include "game/services/AppManager.h"
#include "game/services/FileStore.h"
#include "game/services/MissionManager.h"
#include "game/services/RankManager.h"
#include "game/services/SaveData.h"
#include "game/services/WorldItem.h"
#include "scriptapi/text/TextMeshBindings.h"
#include "tests/game/gameplay/skier/SkierTestSupport.h"
#include <string>
#include <type_traits>
#include <vector>

namespace worldtest
{
using namespace skiertest;

// Static handlers the tests bind the world objects' events to: each call is
// one line of text naming the event and its arguments' object names.
struct WorldProbe : mrt::Object
{
    static inline std::vector<std::string> calls;
    static std::string NameOf(QE::Object* object)
    {
        return QE::Object::op_Implicit(object) ? ToUtf8(object->get_name()) : std::string("null");
    }
    static void OnCoin(Player* player, Coin* coin) { calls.push_back("coin " + NameOf(player) + " " + NameOf(coin)); }
    static void OnBroken(Player* player, Breakable* b) { calls.push_back("broken " + NameOf(player) + " " + NameOf(b)); }
    static void OnTrigger(PlayerInteractionTrigger* t, Player* player)
    {
        calls.push_back("trigger " + NameOf(t) + " " + NameOf(player));
    }
    static void OnPlayer(Player* player) { calls.push_back("player " + NameOf(player)); }
    static void OnPlayerObject(Player* player, QE::Object* object)
    {
        calls.push_back("pair " + NameOf(player) + " " + NameOf(object));
    }
    static void OnValue(Player* player, int32_t value)
    {
        calls.push_back("value " + NameOf(player) + " " + std::to_string(value));
    }
    static void OnCombo(int32_t value) { calls.push_back("combo " + std::to_string(value)); }
    static void OnGate(Player* player, GateTrigger* gate, bool under)
    {
        calls.push_back("gate " + NameOf(player) + " " + NameOf(gate) + (under ? " under" : " over"));
    }
    static void OnTouched(Player* player, Player*, ContactObject* object)
    {
        calls.push_back("touched " + NameOf(player) + " " + NameOf(object));
    }
};

template<class D>
D* Probe(const char* name, int parameterCount)
{
    const mrt::MethodInfo* method = mrt::ClassFindMethod(mrt::GetClass<WorldProbe>(), name, parameterCount, 2);
    EXPECT_NE(method, nullptr) << name;
    return static_cast<D*>(mrt::DelegateNew(mrt::GetClass<D>(), nullptr, method));
}

class WorldTest : public SkierTest
{
protected:
    void SetUp() override
    {
        SkierTest::SetUp();
        ResetWorldStatics();
        WorldProbe::calls.clear();
        AddPool();

        // The save store: a local file store in the test's folder.
        auto* files = Add<LocalFileStore>("Files");
        files->set_LocalPath(mrt::StringNew(m_Folder.Path().c_str()));
        AppManager::StaticConstructor();
        SaveData* store = SaveData::New(mrt::StringNew("device"));
        AppManager::set_MainStore(store);
        AppManager::Statics().MergedStore = store;
        AppManager::Statics().LoadPending = false;

        // The controller in play, never woken: it only scores.
        // Each text of the banner on an object of its own with a material.
        Add<TweenManager>("Tweens");
        m_Banner = Add<ScoreBanner>("Score", [&](ScoreBanner* s) {
            s->scoreText = AddText("ScoreText");
            s->labelText = AddText("LabelText");
            s->bonusText = AddText("BonusText");
        }, false);
        m_Controller = Add<GameController>("Controller", [&](GameController* c) { c->scoreDisplay = m_Banner; }, false);
        GameController::Statics().Instance = m_Controller;
        m_Controller->State = GameController::kStatePlaying;
        MissionManager* missions = Add<MissionManager>("Missions", nullptr, false);
        MissionManager::Statics().Instance = missions;
        missions->Banner = Add<NoticeBanner>("Banner", nullptr, false);
        ViewSpawner* spawner = Add<ViewSpawner>("ViewSpawner", nullptr, false);
        ViewSpawner::Statics().Instance = spawner;
        spawner->set_IsActive(true);
    }
    void TearDown() override
    {
        // No script of the scene failed along the way.
        for (const scenetest::LogEntry& entry : scenetest::TakeLog())
            EXPECT_EQ(entry.message.find("Exception"), std::string::npos) << entry.message;
        ResetWorldStatics();
        SkierTest::TearDown();
    }
    static void ResetWorldStatics()
    {
        GameController::Statics().Instance = nullptr;
        TweenManager::StaticConstructor();
        TweenManager::Statics().instance = nullptr;
        MissionManager::Statics() = MissionManagerStatics{};
        ViewSpawner::Statics() = ViewSpawnerStatics{};
        RankManager::Statics() = RankManagerStatics{};
        ComboMeter::Statics() = ComboMeterStatics{};
        WorldItem::Statics() = WorldItemStatics{};
        FileStore::Statics() = FileStoreStatics{};
        AppManager::StaticConstructor();
        Magnet::Statics() = MagnetStatics{};
        Coin::Statics() = CoinStatics{};
        Breakable::Statics() = BreakableStatics{};
        PlayerInteractionTrigger::Statics() = PlayerInteractionTriggerStatics{};
        PlayerSkierTimed::Statics() = PlayerSkierTimedStatics{};
        PlayerSkierBellyslide::Statics() = PlayerSkierBellyslideStatics{};
        PlayerPiledrive::Statics() = PlayerPiledriveStatics{};
        PlayerSnowball::Statics() = PlayerSnowballStatics{};
    }

    // A component of the kind on a new object at the point, configured
    // before it wakes.
    template<class T>
    T* Add(const char* name, const std::function<void(T*)>& configure = {}, bool active = true, Vector3 at = V(0, 0))
    {
        Quarn::GameObject& object = Track(NewGameObject(name));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        wrapper->get_transform()->set_position(at);
        T* component = Script<T>(object);
        if (configure)
            configure(component);
        wrapper->SetActive(active);
        return component;
    }
    template<class T>
    T* AddAt(const char* name, Vector3 at, const std::function<void(T*)>& configure = {})
    {
        return Add<T>(name, configure, true, at);
    }

    // A player form (with a skier rig for the skier forms) on the ground at
    // x, registered under the id (0: the current main player), holding
    // still.
    template<class T = PlayerSkier>
    T* AddRunner(const char* name, float x, int32_t id = 0, const std::function<void(T*)>& configure = {})
    {
        Quarn::GameObject& object = Track(NewGameObject(name));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        wrapper->get_transform()->set_position(V(x, 0.5f));
        MotionBody* body = Script<MotionBody>(object);
        body->gravity = -10.0f;
        body->groundGraceTime = 0.1f;
        if constexpr (std::is_base_of_v<PlayerSkier, T>)
        {
            Script<Skier>(object);
            SoundEmitter* sounds = Script<SoundEmitter>(object);
            sounds->Settings = QE::ScriptableObject::CreateInstance<AudioSourceSettings>();
        }
        if constexpr (std::is_base_of_v<PlayerSnowball, T>)
            Script<SnowballRoller>(object);
        T* player = Script<T>(object);
        player->spawnProtection = 0.0f;
        if constexpr (std::is_base_of_v<PlayerSkier, T>)
            player->animator = AddSprite(wrapper->get_transform());
        if (configure)
            configure(player);
        wrapper->SetActive(true);
        PlayerRegistry::Register(player, id);
        return player;
    }
    QE::TextMesh* AddText(const char* name)
    {
        Quarn::GameObject& object = Track(NewGameObject(name));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        QE::MeshRenderer* renderer = wrapper->AddComponent<QE::MeshRenderer>();
        renderer->set_material(Wrap<QE::Material>(Produce<Quarn::Material>()));
        return wrapper->AddComponent<QE::TextMesh>();
    }
    static void Place(QE::Component* component, Vector3 at) { component->get_transform()->set_position(at); }
    static void Hold(Player* player, Vector3 at)
    {
        player->body->Teleport(at.x, at.y, at.z);
        player->body->velocity = V(0, 0);
    }
    static bool Alive(QE::Object* object) { return QE::Object::op_Implicit(object); }
    static bool Active(QE::Component* component)
    {
        return Alive(component) && component->get_gameObject()->get_activeInHierarchy();
    }
    float RunTotal() const { return m_Controller->get_RunTotal(); }
    static std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        calls.swap(WorldProbe::calls);
        return calls;
    }

    GameController* m_Controller = nullptr;
    ScoreBanner* m_Banner = nullptr;
};
} // namespace worldtest
