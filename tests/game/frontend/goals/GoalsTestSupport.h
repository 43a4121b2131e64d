#pragma once
// The goals panel and the goal-done banner on the interface widgets' harness:
// a save store for the goals' seen state, a rank manager, a mission manager
// whose live list the tests fill by hand, the game controller with its
// interface camera (viewport (x, y, 10) lies at world (10x - 5, 10y - 5, 0)),
// and a goal kind whose text and completion the tests set.
#include "game/ManagedList.h"
#include "game/frontend/goals/GoalsPanel.h"
#include "game/frontend/goals/NoticeBanner.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/services/AppManager.h"
#include "game/services/Goal.h"
#include "game/services/MissionManager.h"
#include "game/services/RankManager.h"
#include "game/services/SaveData.h"
#include "tests/game/frontend/menus/MenuTestSupport.h"

namespace goalstest
{
using namespace Game;
using namespace menutest;
using tweentest::ExpectNear;

// A goal whose text is its description and whose completion is a flag.
struct ShownGoal : Goal
{
    bool done;
    void Constructor() { Goal::Constructor(); }
    mrt::String* DoToString() { return Description; }
    bool DoIsCompleted() { return done; }
    void DoMigrateProgress(SaveData*) {}
    void DoFillProgress() { done = true; }
    void DoLoadProgress() {}
    void DoSaveProgress() {}
};

class GoalsTest : public MenuTest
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
        m_Ranks = Script<RankManager>(Track(NewGameObject("Ranks")));
        m_Missions = Script<MissionManager>(Track(NewGameObject("Missions")));
    }
    void TearDown() override
    {
        RankManager::Statics() = RankManagerStatics{};
        MissionManager::Statics() = MissionManagerStatics{};
        GoalsPanel::Statics() = GoalsPanelStatics{};
        NoticeBanner::Statics() = NoticeBannerStatics{};
        AppManager::StaticConstructor();
        MenuTest::TearDown();
    }

    void RunFor(double seconds)
    {
        for (int i = 0; i < int(seconds * 8.0 + 0.5); ++i)
            RunFrame(0.125);
    }
    QE::GameObject* NewChild(const char* name, QE::Component* parent, QE::Vector3 local = V(0, 0, 0))
    {
        QE::GameObject* object = QE::GameObject::New(Str(name));
        Track(*static_cast<Quarn::GameObject*>(object->m_CachedPtr));
        object->get_transform()->set_parent(parent->get_transform());
        object->get_transform()->set_localPosition(local);
        return object;
    }
    // A shadowed label (its own white material).
    ShadowText* NewShadowLabel(const char* name)
    {
        QE::TextMesh* mesh = NewLabel(name);
        return mesh->get_gameObject()->AddComponent<ShadowText>();
    }
    // A goal of the mission manager's live list.
    ShownGoal* AddGoal(const char* name, const char* text = nullptr)
    {
        ShownGoal* goal = Script<ShownGoal>(Track(NewGameObject(name)));
        goal->Description = Str(text != nullptr ? text : name);
        ListAdd(m_Missions->Goals, static_cast<Goal*>(goal));
        return goal;
    }
    static std::string LabelText(GoalRow* row) { return Text(row->label->get_Text()); }

    GameController* m_Controller = nullptr;
    RankManager* m_Ranks = nullptr;
    MissionManager* m_Missions = nullptr;
};
} // namespace goalstest
