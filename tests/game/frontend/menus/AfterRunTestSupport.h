#pragma once
// The screens after a run on the HUD harness, over the real progress
// classes: a rank manager with rank records and their badge models, an item
// manager with groups of items (an item is owned through its save key), and
// a goal kind whose completion the tests set.
#include "HudTestSupport.h"
#include "game/ManagedList.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/Goal.h"
#include "game/services/SaveStream.h"
#include "game/services/Item.h"
#include "game/services/ItemManager.h"
#include "game/services/RankManager.h"

namespace menutest
{
// A goal whose completion is a flag of the test.
struct ReviewGoal : Goal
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

// Keeps the events with two pairs as "name k1=v1 k2=v2".
struct EventLog : AnalyticsLogger
{
    static inline std::vector<std::string> events;
    static std::string U(mrt::String* text) { return text != nullptr ? ToUtf8(text) : std::string(); }
    void LogEvent0(Game::Text) {}
    void LogEvent1(Game::Text, Game::Text, Game::Text) {}
    void LogEvent2(Game::Text name, Game::Text k1, Game::Text v1, Game::Text k2, Game::Text v2)
    {
        events.push_back(U(name) + " " + U(k1) + "=" + U(v1) + " " + U(k2) + "=" + U(v2));
    }
    void LogEvent3(Game::Text, Game::Text, Game::Text, Game::Text, Game::Text, Game::Text, Game::Text) {}
    void LogEvent4(Game::Text, Game::Text, Game::Text, Game::Text, Game::Text, Game::Text, Game::Text, Game::Text, Game::Text) {}
};

class AfterRunTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        EventLog::events.clear();
        Script<EventLog>(Track(NewGameObject("Events")));
    }
    void TearDown() override
    {
        AnalyticsLogger::Statics() = AnalyticsLoggerStatics{};
        RankManager::Statics() = RankManagerStatics{};
        ItemManager::Statics() = ItemManagerStatics{};
        HudTest::TearDown();
    }

    // A rank manager whose ranks need the goal counts; each rank has an
    // emblem model and, when asked, a small badge model.
    RankManager* AddRanks(std::initializer_list<int32_t> needs, bool smallBadges = true)
    {
        RankManager* ranks = Script<RankManager>(Track(NewGameObject("Ranks")));
        ranks->Ranks = mrt::ArrayNewOf<Rank*>(mrt::GetClass<Rank>(), int64_t(needs.size()));
        int64_t i = 0;
        for (int32_t need : needs)
        {
            Rank* rank = static_cast<Rank*>(mrt::ObjectNew(mrt::GetClass<Rank>()));
            rank->Constructor();
            const std::string number = std::to_string(i + 1);
            rank->Title = Str(("Rank " + number).c_str());
            rank->GoalsNeeded = need;
            rank->Emblem = NewObject(("Emblem" + number).c_str(), true, V(100, 100, 0));
            if (smallBadges)
                rank->SmallBadge = NewObject(("Small" + number).c_str(), true, V(100, 100, 0));
            ranks->Ranks->Items()[i++] = rank;
        }
        return ranks;
    }
    // An item of the kind on an inactive object (named after the object, so
    // its owned key is its name); priced 1, so it is owned only once marked.
    template<class T = Item>
    T* NewItem(const char* name, int32_t price = 1)
    {
        T* item = Inert<T>(name);
        item->Title = Str(name);
        item->TextureName = Str(name);
        item->BasePrice = price;
        item->Price = price;
        return item;
    }
    static void Own(Item* item) { AppManager::SetInt(item->get_name(), 1); }
    static ItemGroup* NewGroup(const char* name, std::initializer_list<Item*> items)
    {
        auto* group = static_cast<ItemGroup*>(mrt::ObjectNew(mrt::GetClass<ItemGroup>()));
        group->Constructor();
        group->Name = Str(name);
        group->Items = mrt::ArrayNewOf<Item*>(mrt::GetClass<Item>(), int64_t(items.size()));
        int64_t i = 0;
        for (Item* item : items)
            group->Items->Items()[i++] = item;
        return group;
    }
    ItemManager* AddItems(std::initializer_list<ItemGroup*> groups)
    {
        ItemManager* manager = Script<ItemManager>(Track(NewGameObject("Items")));
        manager->Groups = mrt::ArrayNewOf<ItemGroup*>(mrt::GetClass<ItemGroup>(), int64_t(groups.size()));
        int64_t i = 0;
        for (ItemGroup* group : groups)
            manager->Groups->Items()[i++] = group;
        return manager;
    }
    // A child object of the parent at the local position.
    QE::GameObject* Child(const char* name, QE::Component* parent, QE::Vector3 local = V(0, 0, 0))
    {
        QE::GameObject* object = NewObject(name);
        object->get_transform()->set_parent(parent->get_transform());
        object->get_transform()->set_localPosition(local);
        return object;
    }
    ShadowText* ChildText(const char* name, QE::Component* parent)
    {
        ShadowText* text = NewShadowText(name);
        text->get_transform()->set_parent(parent->get_transform());
        return text;
    }
    static std::string NameOf(QE::Object* object) { return Text(object->get_name()); }
};
} // namespace menutest
