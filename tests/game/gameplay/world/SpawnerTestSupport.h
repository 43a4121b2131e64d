#pragma once
// The world around a run on the player harness: slope 0 with flat ground at
// y = 0 from x = -20 to 40, the main camera over x 0 .. 40, the object pool,
// a main placer that is switched off (so what is handed to it stays
// visible), a controller that never wakes, in a chosen state, and a stand-in
// for the current player that no physics moves. Random numbers are seeded.
#include "core/math/Random.h"
#include "game/ManagedList.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/gameplay/chase/CameraFollow.h"
#include "game/gameplay/slope/SlopeObjectPlacer.h"
#include "game/gameplay/world/BackgroundRig.h"
#include "game/gameplay/world/Magnet.h"
#include "game/gameplay/world/PropScheduler.h"
#include "game/gameplay/world/ViewSpawner.h"
#include "game/services/AppManager.h"
#include "game/services/ItemManager.h"
#include "game/services/RankManager.h"
#include "game/services/SocialService.h"
#include "scriptapi/camera/CameraBindings.h"
#include "tests/game/gameplay/player/PlayerTestSupport.h"
#include <functional>
#include <string>
#include <vector>

namespace spawnertest
{
using namespace playertest;

class SpawnerTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        GetGlobalRandom()->Seed(6420);
        ResetWorldStatics();
        AppManager::StaticConstructor();
        SaveData* store = SaveData::New(mrt::StringNew("device"));
        AppManager::set_MainStore(store);
        AppManager::Statics().MergedStore = store;
        AppManager::Statics().LoadPending = false;
        m_Camera = QE::Camera::get_main();
        m_Pool = AddPool();
        Add<TweenManager>("Tweens");
        m_Placer = Add<SlopeObjectPlacer>("Placer", [](SlopeObjectPlacer* p) { p->IsMain = true; });
        m_Placer->set_enabled(false);
        // The controller stays asleep: only its state and panels are read.
        Quarn::GameObject& object = Track(NewGameObject("Controller"));
        Wrap<QE::GameObject>(&object)->SetActive(false);
        m_Controller = Script<GameController>(object);
        m_Controller->State = GameController::kStatePlaying;
        m_Controller->interfaceCamera = m_Camera;
        GameController::Statics().Instance = m_Controller;
        scenetest::ClearLog();
    }
    void TearDown() override
    {
        ResetWorldStatics();
        AppManager::StaticConstructor();
        PlayerTest::TearDown();
    }
    static void ResetWorldStatics()
    {
        ViewSpawner::Statics() = ViewSpawnerStatics{};
        PropScheduler::Statics() = PropSchedulerStatics{};
        BackgroundRig::Statics() = BackgroundRigStatics{};
        Magnet::Statics() = MagnetStatics{};
        CameraFollow::Statics() = CameraFollowStatics{};
        ItemManager::Statics() = ItemManagerStatics{};
        RankManager::Statics() = RankManagerStatics{};
        SocialService::Statics().Instance = nullptr;
        SlopeObjectPlacer::StaticConstructor();
        GameController::Statics().Instance = nullptr;
        TweenManager::StaticConstructor();
        TweenManager::Statics().instance = nullptr;
    }

    // A component of the kind on a new object, configured before it wakes.
    template<class T>
    T* Add(const char* name, const std::function<void(T*)>& configure = {}, bool active = true, Vector3 at = Vector3())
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
    // A prefab: an inactive object, so only its clones run.
    QE::GameObject* Prefab(const char* name)
    {
        Quarn::GameObject& object = Track(NewGameObject(name));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        return wrapper;
    }
    static mrt::ArrayOf<QE::GameObject*>* Objects(std::initializer_list<QE::GameObject*> objects)
    {
        auto* array = mrt::ArrayNewOf<QE::GameObject*>(mrt::GetClass<QE::GameObject>(), int64_t(objects.size()));
        int64_t i = 0;
        for (QE::GameObject* object : objects)
            array->Items()[i++] = object;
        return array;
    }
    // A placement rule whose prefab is the given object (none when null).
    PlacementRule* Rule(QE::GameObject* prefab, const std::function<void(PlacementRule*)>& configure = {})
    {
        return Add<PlacementRule>("Rule", [&](PlacementRule* rule) {
            rule->Prefabs = prefab != nullptr ? Objects({prefab}) : Objects({});
            if (configure)
                configure(rule);
        });
    }
    // The current player: a form on an inactive object at the point.
    Player* StandIn(Vector3 at)
    {
        Quarn::GameObject& object = Track(NewGameObject("Player"));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        wrapper->get_transform()->set_position(at);
        Player* player = Script<Player>(object);
        Player::Statics().Current = player;
        return player;
    }
    void MoveCamera(float x, float y = 10.0f) { m_Camera->get_transform()->set_position(V(x, y, -10.0f)); }
    // The live clones of a prefab: spawned, not returned since and not
    // destroyed.
    std::vector<QE::GameObject*> Live(QE::GameObject* prefab)
    {
        std::vector<QE::GameObject*> live;
        PrefabPool* pool = ObjectPool::GetPool(prefab);
        for (int32_t i = 0; i < ListCount(pool->spawned); ++i)
            if (QE::Object::op_Implicit(ListAt(pool->spawned, i)) && ListIndexOf(pool->pending, ListAt(pool->spawned, i)) < 0)
                live.push_back(ListAt(pool->spawned, i));
        return live;
    }
    // A hidden panel that slides in over the main camera's view.
    MenuPanel* Panel(const char* name)
    {
        return Add<MenuPanel>(name, [](MenuPanel* p) {
            p->StartMode = MenuPanel::kStartHidden;
            p->ShownPoint = QE::Vector3(0.5f, 0.5f, 10.0f);
            p->HiddenPoint = QE::Vector3(0.5f, -1.0f, 10.0f);
            p->ShowDuration = 0.1f;
            p->HideDuration = 0.1f;
        });
    }
    static MenuPanelArray* Panels(std::initializer_list<MenuPanel*> panels)
    {
        auto* array = mrt::ArrayNewOf<MenuPanel*>(mrt::GetClass<MenuPanel>(), int64_t(panels.size()));
        int64_t i = 0;
        for (MenuPanel* panel : panels)
            array->Items()[i++] = panel;
        return array;
    }
    // An item manager with one group of the items, the given one selected.
    ItemManager* AddItems(const char* groupName, std::initializer_list<Item*> items, Item* selected)
    {
        auto* group = static_cast<ItemGroup*>(mrt::ObjectNew(mrt::GetClass<ItemGroup>()));
        group->Constructor();
        group->Name = mrt::StringNew(groupName);
        group->Items = mrt::ArrayNewOf<Item*>(mrt::GetClass<Item>(), int64_t(items.size()));
        int64_t i = 0;
        for (Item* item : items)
            group->Items->Items()[i++] = item;
        group->SelectedItem = selected;
        return Add<ItemManager>("Items", [&](ItemManager* m) {
            m->Groups = mrt::ArrayNewOf<ItemGroup*>(mrt::GetClass<ItemGroup>(), 1);
            m->Groups->Items()[0] = group;
        });
    }
    std::vector<std::string> Messages()
    {
        std::vector<std::string> messages;
        for (const scenetest::LogEntry& entry : scenetest::TakeLog())
            messages.push_back(entry.message);
        return messages;
    }

    QE::Camera* m_Camera = nullptr;
    ObjectPool* m_Pool = nullptr;
    SlopeObjectPlacer* m_Placer = nullptr;
    GameController* m_Controller = nullptr;
};
} // namespace spawnertest
