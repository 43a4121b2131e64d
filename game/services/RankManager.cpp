#include "game/services/RankManager.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/SaturatingSum.h"
#include "game/StoredFieldChecks.h"
#include <string>
#include "game/services/AppManager.h"
#include "game/services/GameLog.h"
#include "game/services/MissionManager.h"
#include "game/services/SoundAsset.h"
#include "platform/runtime/MrtAction.h"
#include "scriptapi/core/CoreClasses.h"
#include <algorithm>
#include <climits>

namespace Game
{
void RankChangedHandler::Invoke() { mrt::InvokeDelegate(this, nullptr); }

RankManagerStatics& RankManager::Statics()
{
    return *mrt::StaticFields<RankManagerStatics>(mrt::GetClass<RankManager>());
}

int32_t RankManager::CurrentRank() { return Checked(get_Instance())->get_Rank(); }

void RankManager::add_RankChanged(RankChangedHandler* handler)
{
    Statics().RankChanged = static_cast<RankChangedHandler*>(mrt::DelegateCombine(Statics().RankChanged, handler));
}

void RankManager::remove_RankChanged(RankChangedHandler* handler)
{
    Statics().RankChanged = static_cast<RankChangedHandler*>(mrt::DelegateRemove(Statics().RankChanged, handler));
}

void RankManager::Awake()
{
    Statics().Instance = this;
    // The stored rank is one of the ranks (rank 1 without any), as until
    // the first update it is what the screens and the gameplay read.
    const int64_t count = Ranks != nullptr ? int64_t(Ranks->Length()) : 0;
    CheckStoredInt(this, "Rank", Rank, 1, int32_t(std::clamp<int64_t>(count, 1, INT32_MAX)), 1);
    // A reward's rank is a rank number, 0 before the first: one below names
    // no rank (a tier that is never shown, or shown from the start). One
    // past the ranks is a tier not reached yet.
    const struct
    {
        const char* name;
        mrt::ArrayOf<RankReward*>* records;
    } tiers[] = {{"Rewards", Rewards}, {"ExtraRewards", ExtraRewards}, {"BonusRewards", BonusRewards}};
    for (const auto& tier : tiers)
        for (int64_t i = 0; tier.records != nullptr && i < int64_t(tier.records->Length()); ++i)
            if (RankReward* record = tier.records->Items()[i]; record != nullptr)
            {
                const std::string field = std::string(tier.name) + ".Array[" + std::to_string(i) + "].MinRank";
                CheckStoredInt(this, field.c_str(), record->MinRank, 0, INT32_MAX, 0);
            }
    // A saved high score's rank number names one of these ranks.
    AppManager::SetRankCount(int32_t(std::min<int64_t>(count, INT32_MAX)));
}

Game::Rank* RankManager::get_CurrentRankInfo()
{
    const int64_t index = int64_t(Rank) - 1;
    if (Ranks == nullptr || index < 0 || index >= int64_t(Ranks->Length()))
        return nullptr;
    return Ranks->Items()[index];
}

void RankManager::UpdateRank()
{
    // Without a mission manager there is nothing to count from: the rank
    // stays as it is, and the absence is reported once.
    MissionManager* missions = MissionManager::get_Instance();
    if (!QuarnEngine::Object::op_Implicit(missions))
    {
        if (!missionsMissingReported)
            LogError(GameLiterals::kRankNoMissionManager);
        missionsMissingReported = true;
        return;
    }
    Rank = 1;
    int32_t left = missions->get_ClaimedCount();
    GoalsAtRank = left;
    const int64_t count = Ranks != nullptr ? int64_t(Ranks->Length()) : 0;
    while (Rank < count)
    {
        const int32_t need = Checked(Ranks->Items()[Rank - 1])->GoalsNeeded;
        if (left < need)
            break;
        left -= need;
        GoalsAtRank = left;
        ++Rank;
    }
    mrt::String* rankKey = mrt::StringNew(GameLiterals::kRankKey);
    // The paid mark of a store kept before it existed: the rank that store
    // held, read before this update replaces it.
    mrt::String* paidKey = mrt::StringNew(GameLiterals::kPaidRankKey);
    if (!AppManager::HasKey(paidKey))
        AppManager::SetInt(paidKey, get_PaidRank());
    // A store without a rank holds rank 1.
    const bool changed = AppManager::GetIntOrDefault(rankKey, 1) != Rank;
    AppManager::SetInt(rankKey, Rank);
    for (int64_t i = 0; Rewards != nullptr && i < int64_t(Rewards->Length()); ++i)
    {
        RankReward* reward = Checked(Rewards->Items()[i]);
        if (Rank >= reward->MinRank)
            CurrentReward = reward;
    }
    // A rank that changed is saved at once, with the claimed goals that
    // raised it: its bonus is paid seconds later, at the end of the rank-up
    // sequence, or, after a kill before that, by the next start, which pays
    // every rank above the paid mark (PayRanksUpTo).
    if (changed)
        AppManager::SaveIfDirty();
    if (RankChangedHandler* handler = Statics().RankChanged)
        handler->Invoke();
}

int32_t RankManager::get_PaidRank()
{
    mrt::String* paidKey = mrt::StringNew(GameLiterals::kPaidRankKey);
    if (AppManager::HasKey(paidKey))
        return AppManager::GetInt(paidKey);
    return AppManager::GetIntOrDefault(mrt::StringNew(GameLiterals::kRankKey), 1);
}

int32_t RankManager::BonusOf(int32_t rank)
{
    for (int64_t i = 0; BonusRewards != nullptr && i < int64_t(BonusRewards->Length()); ++i)
        if (RankReward* record = BonusRewards->Items()[i]; record != nullptr && record->MinRank == rank)
            return record->Value;
    return 0;
}

int32_t RankManager::PayRanksUpTo(int32_t rank)
{
    const int32_t paid = get_PaidRank();
    if (rank <= paid)
        return 0;
    int32_t amount = 0;
    // A mark below rank 1 (a store edited by hand) pays from rank 2: rank 1
    // is where every player starts.
    for (int32_t r = std::max(paid + 1, 2); r <= rank; ++r)
        amount = SaturatingAdd(amount, std::max(BonusOf(r), 0));
    if (amount > 0)
        AppManager::AddCoins(amount);
    // The coins and the mark change together, in the one store.
    AppManager::SetInt(mrt::StringNew(GameLiterals::kPaidRankKey), rank);
    return amount;
}

MRT_CLASS(Rank, mrt::Object, GameLiterals::kImage, "", "Rank")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Title", &Rank::Title);
    c.Field("GoalsNeeded", &Rank::GoalsNeeded);
    c.Field("SmallBadge", &Rank::SmallBadge);
    c.Field("Emblem", &Rank::Emblem);
    c.Field("Sound", &Rank::Sound);
    c.Method<&Rank::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}

MRT_CLASS(RankReward, mrt::Object, GameLiterals::kImage, "", "RankReward")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("MinRank", &RankReward::MinRank);
    c.Field("Value", &RankReward::Value);
    c.Field("Prefab", &RankReward::Prefab);
}

MRT_CLASS(RankChangedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "RankChangedHandler")
{
    c.Method<&RankChangedHandler::Invoke>("Invoke", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}

MRT_CLASS(RankManager, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "RankManager")
{
    c.Field("Ranks", &RankManager::Ranks);
    c.Field("Rewards", &RankManager::Rewards);
    c.Field("ExtraRewards", &RankManager::ExtraRewards);
    c.Field("BonusRewards", &RankManager::BonusRewards);
    c.Field("Rank", &RankManager::Rank);
    c.Field("CurrentReward", &RankManager::CurrentReward);
    c.Field("GoalsAtRank", &RankManager::GoalsAtRank);
    c.Field("missionsMissingReported", &RankManager::missionsMissingReported, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.StaticField("Instance", &RankManagerStatics::Instance, mrt::kFieldPrivate);
    c.StaticField("RankChanged", &RankManagerStatics::RankChanged, mrt::kFieldPrivate);
    c.Method<&RankManager::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RankManager::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&RankManager::get_Rank>("get_Rank", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RankManager::get_GoalsAtRank>("get_GoalsAtRank", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RankManager::set_GoalsAtRank>("set_GoalsAtRank", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RankManager::get_CurrentRankInfo>("get_CurrentRankInfo", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RankManager::get_CurrentReward>("get_CurrentReward", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RankManager::add_RankChanged>("add_RankChanged", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RankManager::remove_RankChanged>("remove_RankChanged", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RankManager::UpdateRank>("UpdateRank");
    c.Method<&RankManager::get_PaidRank>("get_PaidRank", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RankManager::PayRanksUpTo>("PayRanksUpTo");
    c.Method<&RankManager::BonusOf>("BonusOf");
}
} // namespace Game
