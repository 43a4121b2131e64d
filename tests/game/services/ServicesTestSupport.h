#pragma once
// Save stores, file stores and loggers on game objects of the behaviour
// harness, over temporary folders, with the class-wide state of the services
// reset around every test and a settable clock.
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/FileStore.h"
#include "game/services/SaveData.h"
#include "platform/runtime/MrtFinalizers.h"
#include "tests/scripting/behaviour/BehaviourTestSupport.h"
#include "tests/support/TempFolder.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace servicetest
{
using namespace Game;

inline mrt::String* S(const std::string& text) { return mrt::StringNewLen(text.data(), text.size()); }
inline std::string U(mrt::String* text) { return ToUtf8(text); }

// The clock the stores read "now" from.
inline int64_t g_Now = DateTicks(2016, 3, 1);
inline int64_t TestClock() { return g_Now; }

class ServicesTest : public bt::BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        g_Now = DateTicks(2016, 3, 1);
        SetSaveClock(&TestClock);
        ResetStatics();
        scenetest::ClearLog();
    }
    void TearDown() override
    {
        for (Quarn::GameObject* object : m_Objects)
            DestroyNow(*object);
        m_Objects.clear();
        ResetStatics();
        SetSaveClock(nullptr);
        mrt::RunAllFinalizers();
        BehaviourTest::TearDown();
    }
    static void ResetStatics()
    {
        FileStore::Statics() = FileStoreStatics{};
        AnalyticsLogger::Statics() = AnalyticsLoggerStatics{};
        SaveData::SetRankCount(0);
    }

    // A component of the class on a new game object (its Awake has run).
    template<class T>
    T* NewComponent(const char* name)
    {
        Quarn::GameObject& object = NewGameObject(name);
        m_Objects.push_back(&object);
        MonoBehaviour* behaviour = AddScript(object, mrt::GetClass<T>());
        return behaviour != nullptr ? static_cast<T*>(behaviour->GetInstance()) : nullptr;
    }
    // A local store over the folder (and backup folder when given).
    LocalFileStore* NewLocalStore(const std::string& local, const std::string& backup = "")
    {
        auto* store = NewComponent<LocalFileStore>("Files");
        store->set_LocalPath(S(local));
        if (!backup.empty())
            store->set_BackupPath(S(backup));
        return store;
    }
    static std::vector<std::string> Messages()
    {
        std::vector<std::string> messages;
        for (const scenetest::LogEntry& entry : scenetest::TakeLog())
            messages.push_back(entry.message);
        return messages;
    }

    std::vector<Quarn::GameObject*> m_Objects;
};

inline bool HasMessageStartingWith(const std::vector<std::string>& messages, const std::string& prefix)
{
    for (const std::string& m : messages)
        if (m.rfind(prefix, 0) == 0)
            return true;
    return false;
}
} // namespace servicetest
