#pragma once
// Items, groups, goals and consumables over the device host (preferences and
// recorded local notifications) with a save store in place, a rank manager,
// a settable local clock in a zone without offset, and test kinds: an item
// whose content load fails, a goal that counts its progress calls, and a
// consumable that counts its uses.
#include "AudioTestSupport.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/skier/PlayerSkier.h"
#include "game/services/AppManager.h"
#include "game/services/Goal.h"
#include "game/services/ItemKinds.h"
#include "game/services/ItemManager.h"
#include "game/services/MissionManager.h"
#include "game/services/RankManager.h"
#include "game/services/SocialService.h"
#include "game/services/StockItem.h"
#include "game/services/TextureSetSwitcher.h"
#include "game/services/WorldItem.h"
#include "platform/ios/Application.h"
#include "scriptapi/app/EngineClock.h"
#include <cstdlib>
#include <ctime>

namespace servicetest
{
// An item whose content never loads.
struct BrokenItem : Item
{
    void Constructor() { Item::Constructor(); }
    void DoLoadContent(ContentCallback* callback) { callback->Invoke(false, S("no content")); }
};

// An item whose content load answers later, when the test says so (as a
// download or a bundle load does).
struct LateItem : Item
{
    ContentCallback* Pending;
    void Constructor() { Item::Constructor(); }
    void DoLoadContent(ContentCallback* callback) { Pending = callback; }
};

// A goal whose progress is a stored integer that reaches 1 when filled.
struct CountingGoal : Goal
{
    static inline std::vector<std::string> calls;
    void Constructor() { Goal::Constructor(); }
    bool DoIsCompleted() { return AppManager::GetInt(get_name()) >= 1; }
    void DoMigrateProgress(SaveData*) {}
    void DoFillProgress() { calls.push_back("fill"); }
    void DoLoadProgress() { calls.push_back("load"); }
    void DoSaveProgress()
    {
        calls.push_back("save");
        AppManager::SetInt(get_name(), 1);
    }
};

// A consumable usable while any is owned; its uses are counted.
struct CountedStock : StockItem
{
    static inline int applied = 0;
    bool DoCanUse() { return get_Count() > 0; }
    void DoApply() { ++applied; }
};

// An analytics logger that keeps the one- and two-pair events.
struct KeptAnalytics : AnalyticsLogger
{
    static inline std::vector<std::string> events;
    void LogEvent0(Text) {}
    void LogEvent1(Text name, Text k1, Text v1) { events.push_back(U(name) + " " + U(k1) + "=" + U(v1)); }
    void LogEvent2(Text name, Text k1, Text v1, Text k2, Text v2)
    {
        events.push_back(U(name) + " " + U(k1) + "=" + U(v1) + " " + U(k2) + "=" + U(v2));
    }
    void LogEvent3(Text, Text, Text, Text, Text, Text, Text) {}
    void LogEvent4(Text, Text, Text, Text, Text, Text, Text, Text, Text) {}
};

// A signed-in or signed-out game service that keeps what is sent.
struct KeptSocialService : SimulatedSocialService
{
    static inline std::vector<std::string> sent;
    void Constructor() { SimulatedSocialService::Constructor(); }
    void DoReportScore(mrt::String* id, int32_t value) { sent.push_back(U(id) + "=" + std::to_string(value)); }
};

// Local date-times of the test clock.
inline int64_t g_LocalNow = 0;
inline int64_t LocalClock() { return g_LocalNow; }
// Seconds from 1 January 2001 to local midnight of the date (the zone has
// no offset).
inline double FireSeconds(int y, int m, int d) { return double(DateTicks(y, m, d) - DateTicks(2001, 1, 1)) / 1e7; }

class ItemTest : public GameAudioTest
{
protected:
    void SetUp() override
    {
        const char* zone = std::getenv("TZ");
        m_SavedZone = zone != nullptr ? zone : "";
        m_HadZone = zone != nullptr;
        setenv("TZ", "UTC0", 1);
        tzset();
        GameAudioTest::SetUp();
        g_LocalNow = DateTicks(2027, 3, 1);
        QE::SetEngineClockSource(&LocalClock);
        ResetItemStatics();
        AppManager::StaticConstructor();
        m_Store = SaveData::New(S("device"));
        AppManager::set_MainStore(m_Store);
        AppManager::Statics().MergedStore = m_Store;
        AppManager::Statics().LoadPending = false;
        m_Rank = NewObject("Ranks")->AddComponent<RankManager>();
        CountingGoal::calls.clear();
        CountedStock::applied = 0;
        KeptAnalytics::events.clear();
        KeptSocialService::sent.clear();
    }
    void TearDown() override
    {
        ResetItemStatics();
        AppManager::StaticConstructor();
        QE::SetEngineClockSource(nullptr);
        GameAudioTest::TearDown();
        if (m_HadZone)
            setenv("TZ", m_SavedZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void ResetItemStatics()
    {
        RankManager::Statics() = RankManagerStatics{};
        ItemManager::Statics() = ItemManagerStatics{};
        MissionManager::Statics() = MissionManagerStatics{};
        WorldItem::Statics() = WorldItemStatics{};
        SocialService::Statics().Instance = nullptr;
        GameController::Statics().Instance = nullptr;
        ObjectPool::Statics().Instance = nullptr;
        TextureSetSwitcher::Statics() = TextureSetSwitcherStatics{};
        PlayerSkier::Statics() = PlayerSkierStatics{nullptr, 1.0f, 1.0f};
    }

    // A component of the kind on a new object of the name.
    template<class T>
    T* New(const char* name)
    {
        return NewObject(name)->AddComponent<T>();
    }
    Item* NewItem(const char* name, int32_t price = 0)
    {
        Item* item = New<Item>(name);
        item->BasePrice = price;
        item->Refresh();
        return item;
    }
    static mrt::ArrayOf<Item*>* Items(std::initializer_list<Item*> items)
    {
        auto* array = mrt::ArrayNewOf<Item*>(mrt::GetClass<Item>(), int64_t(items.size()));
        int64_t i = 0;
        for (Item* item : items)
            array->Items()[i++] = item;
        return array;
    }
    static mrt::ArrayOf<Goal*>* GoalSlots(int64_t count)
    {
        return mrt::ArrayNewOf<Goal*>(mrt::GetClass<Goal>(), count);
    }
    static ItemGroup* NewGroup(const char* name, std::initializer_list<Item*> items)
    {
        auto* group = static_cast<ItemGroup*>(mrt::ObjectNew(mrt::GetClass<ItemGroup>()));
        group->Constructor();
        group->Name = S(name);
        group->Items = Items(items);
        return group;
    }
    ItemManager* NewManager(std::initializer_list<ItemGroup*> groups)
    {
        ItemManager* manager = New<ItemManager>("Items");
        manager->Groups = mrt::ArrayNewOf<ItemGroup*>(mrt::GetClass<ItemGroup>(), int64_t(groups.size()));
        int64_t i = 0;
        for (ItemGroup* group : groups)
            manager->Groups->Items()[i++] = group;
        return manager;
    }
    static const std::vector<ios::LocalNotification>& Scheduled()
    {
        return ios::Application::Shared()->ScheduledLocalNotifications();
    }

    SaveData* m_Store = nullptr;
    RankManager* m_Rank = nullptr;
    std::string m_SavedZone;
    bool m_HadZone = false;
};
} // namespace servicetest
