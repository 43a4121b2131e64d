/*
 * Decides whether a menu item is unlocked, what it costs at the moment and what the save store
 * remembers about it. Callers use plain methods such as IsUnlocked, which dispatch through the
 * object's virtual table to a Base form or a subclass override. UpdateSale and BaseRefresh set
 * Price, and BaseIsUnlocked reads it, so the price must be settled before the unlock rule is
 * asked. Store keys are built from the object's name, so renaming an item cuts it off from its
 * saved flags.
 */
#include "game/services/Item.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/services/AppManager.h"
#include "game/services/GameLog.h"
#include "game/services/Goal.h"
#include "game/services/RankManager.h"
#include "platform/runtime/MrtAction.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/app/EngineClock.h"
#include "scriptapi/device/LocalNotification.h"
#include "scriptapi/device/NotificationServices.h"
#include <algorithm>
#include <string>
#include <vector>

namespace Game
{
namespace L = GameLiterals;

namespace
{
// NewSlot opens a fresh virtual slot; a subclass method of the same name registered without it
// takes that slot over.
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
constexpr int32_t kPlatformAlternatePromo = 11;

// Name and parameter count must match a registration in the Item class table below. Each wrapper
// keeps the result in a static, so its lookup is done once.
const mrt::MethodInfo* ItemMethod(const char* name, int parameters)
{
    return RequiredMethod(mrt::GetClass<Item>(), name, parameters);
}

mrt::String* Suffixed(Item* item, const char* suffix)
{
    return ManagedText(ToUtf8(item->get_name()) + suffix);
}

// The items whose unlock rule is being answered, innermost last: a required
// item met again closes a cycle.
std::vector<Item*>& UnlockChain()
{
    static std::vector<Item*> s_Chain;
    return s_Chain;
}

bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Ticks of local midnight of the date; a month outside 1..12 or a day the
// month does not have is clamped to the nearest valid one (the last day for
// a day beyond the month's end).
int64_t MidnightTicks(int64_t year, int32_t month, int32_t day)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    year = std::clamp<int64_t>(year, 1, 9999);
    month = std::clamp(month, 1, 12);
    // For 30 February 2023 last is 28, so the day becomes 28; in 2024 it would become 29. Day 0
    // becomes 1.
    const int last = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    if (day < 1 || day > last)
        day = day < 1 ? 1 : last;
    return DateTicks(year, month, day);
}

// The calendar year of local ticks.
int64_t YearOf(int64_t ticks)
{
    // Dividing by 366-day years cannot overshoot, so the loop only has to walk upwards. On 1
    // January 2024, 738885 days have passed; 738885 / 366 is 2018, the guess is 2019, and five
    // steps reach 2024.
    int64_t y = 1 + (ticks - DateTicks(1, 1, 1)) / (kTicksPerDay * 366);
    while (DateTicks(y + 1, 1, 1) <= ticks)
        ++y;
    return y;
}
} // namespace

void ContentCallback::Invoke(bool success, mrt::String* error)
{
    // The value type is passed by address, the string reference as the pointer itself.
    void* args[2] = {&success, error};
    mrt::InvokeDelegate(this, args);
}

void Item::Constructor()
{
    // A negative SalePrice means no sale at all, and a SaleYear of -1 means a window that repeats
    // every year.
    SalePrice = -1;
    SaleYear = -1;
    DescriptionScale = 1.0f;
    TextureName = ManagedText(L::kItemDefaultTexture);
}

bool Item::IsUnlocked()
{
    static const mrt::MethodInfo* s_Method = ItemMethod("IsUnlocked", 0);
    return mrt::CallVirtual<bool>(s_Method, Checked(this));
}
void Item::SetUnlocked(bool unlocked)
{
    static const mrt::MethodInfo* s_Method = ItemMethod("SetUnlocked", 1);
    mrt::CallVirtual<void>(s_Method, Checked(this), unlocked);
}
bool Item::IsContentAvailable()
{
    static const mrt::MethodInfo* s_Method = ItemMethod("IsContentAvailable", 0);
    return mrt::CallVirtual<bool>(s_Method, Checked(this));
}
void Item::DownloadContent(ContentCallback* callback)
{
    static const mrt::MethodInfo* s_Method = ItemMethod("DownloadContent", 1);
    mrt::CallVirtual<void>(s_Method, Checked(this), callback);
}
void Item::LoadContent(ContentCallback* callback)
{
    static const mrt::MethodInfo* s_Method = ItemMethod("LoadContent", 1);
    mrt::CallVirtual<void>(s_Method, Checked(this), callback);
}
void Item::Apply()
{
    static const mrt::MethodInfo* s_Method = ItemMethod("Apply", 0);
    mrt::CallVirtual<void>(s_Method, Checked(this));
}
void Item::Remove()
{
    static const mrt::MethodInfo* s_Method = ItemMethod("Remove", 0);
    mrt::CallVirtual<void>(s_Method, Checked(this));
}
void Item::Refresh()
{
    static const mrt::MethodInfo* s_Method = ItemMethod("Refresh", 0);
    mrt::CallVirtual<void>(s_Method, Checked(this));
}

// The first rule that applies answers. Hidden beats even a stored unlock, while a stored unlock
// beats price, rank and required item. An item with no price needs no stored flag: it opens once
// the rank is reached and its required item, if it has one, is unlocked.
bool Item::BaseIsUnlocked()
{
    if (Hidden)
        return false;
    if (AppManager::GetInt(get_name()) != 0)
        return true;
    if (Price > 0)
        return false;
    if (RankManager::CurrentRank() < MinRank)
        return false;
    if (RequiredItem == nullptr)
        return true;
    // A chain of required items that comes back to an item already being
    // asked never unlocks, instead of asking round the cycle for ever.
    std::vector<Item*>& chain = UnlockChain();
    // If A requires B and B requires A, asking A pushes A, then B, and the second question to A
    // finds it in the chain and answers false, which makes both false.
    if (std::find(chain.begin(), chain.end(), this) != chain.end())
        return false;
    struct Link
    {
        std::vector<Item*>& chain;
        // Pops on every way out, an exception in the nested call included, so later questions find
        // no stale entry. Link is created after the push, so a push that throws has no matching
        // pop.
        ~Link() { chain.pop_back(); }
    };
    chain.push_back(this);
    Link link{chain};
    // Goes through the virtual call, so a required item of a subclass is judged by its own rule.
    return RequiredItem->IsUnlocked();
}

void Item::BaseSetUnlocked(bool unlocked)
{
    if (unlocked)
        AppManager::SetInt(get_name(), 1);
    else
        AppManager::DeleteKey(get_name());
}

// A plain item has nothing to fetch, so success is reported before the call returns. Callers must
// be ready for the callback to run at once.
void Item::BaseDownloadContent(ContentCallback* callback) { Checked(callback)->Invoke(true, ManagedText("")); }
void Item::BaseLoadContent(ContentCallback* callback) { Checked(callback)->Invoke(true, ManagedText("")); }

int32_t Item::GoalCount() { return Goals != nullptr ? int32_t(Goals->Length()) : 0; }

mrt::String* Item::GetSeenKey() { return Suffixed(this, L::kSeenKeySuffix); }

// The default of -1 makes an item without a marker new even with no goals, as -1 < 0. With 3
// stored, adding a fourth goal makes it new again.
bool Item::IsNew() { return AppManager::GetIntOrDefault(GetSeenKey(), -1) < GoalCount(); }

void Item::MarkSeen(bool reset)
{
    if (reset)
        AppManager::DeleteKey(GetSeenKey());
    else if (IsNew())
        AppManager::SetInt(GetSeenKey(), GoalCount());
}

bool Item::HasStoredRecord() { return AppManager::HasKey(GetSeenKey()); }

mrt::String* Item::GetUnlockSeenKey() { return Suffixed(this, L::kUnlockSeenKeySuffix); }
bool Item::IsUnlockSeen() { return AppManager::HasKey(GetUnlockSeenKey()); }

void Item::SetUnlockSeen(bool seen)
{
    mrt::String* key = GetUnlockSeenKey();
    if (seen)
        AppManager::SetInt(key, 1);
    else if (AppManager::HasKey(key))
        AppManager::DeleteKey(key);
}

mrt::String* Item::GetPromoText()
{
    return int32_t(QuarnEngine::Application::get_platform()) == kPlatformAlternatePromo ? PromoTextAlt : PromoText;
}

void Item::UpdateSale()
{
    // Starting from the base price undoes a sale that has ended, and lets the IsUnlocked call
    // below judge by the base price, not by an earlier sale price.
    Price = BasePrice;
    if (IsUnlocked() || SalePrice < 0)
        return;
    const int64_t now = QuarnEngine::DateTimeTicks(QuarnEngine::EngineClock::get_now());
    int64_t year = SaleYear != -1 ? SaleYear : YearOf(now);
    // Compared as the clamped dates they stand for.
    const int32_t startMonth = std::clamp(SaleStartMonth, 1, 12);
    const int32_t endMonth = std::clamp(SaleEndMonth, 1, 12);
    // A window from 20 December to 5 January has 12 > 1, so its end belongs to the following year.
    // Equal dates do not count as crossing.
    const bool endsNextYear =
        startMonth > endMonth ||
        (startMonth == endMonth && std::clamp(SaleStartDay, 1, 31) > std::clamp(SaleEndDay, 1, 31));
    int64_t start = MidnightTicks(year, SaleStartMonth, SaleStartDay);
    // Both bounds are midnights, so the window closes as the end day begins.
    int64_t end = MidnightTicks(year + (endsNextYear ? 1 : 0), SaleEndMonth, SaleEndDay);
    if (now > end)
    {
        // A sale tied to one year does not come back, so the base price stays.
        if (SaleYear != -1)
            return;
        // A yearly window of 1 to 10 June checked on 1 August 2024 moves to June 2025, and the
        // code below then announces it.
        ++year;
        start = MidnightTicks(year, SaleStartMonth, SaleStartDay);
        end = MidnightTicks(year + (endsNextYear ? 1 : 0), SaleEndMonth, SaleEndDay);
    }
    // A yearly window that runs over new year began in the previous year
    // when now lies in its early-January part.
    if (now < start && endsNextYear && SaleYear == -1 &&
        now >= MidnightTicks(year - 1, SaleStartMonth, SaleStartDay) &&
        now <= MidnightTicks(year, SaleEndMonth, SaleEndDay))
    {
        // On 3 January 2025 a window from 20 December to 5 January has its start computed as
        // December 2025. Now lies between 20 December 2024 and 5 January 2025, so the sale price
        // applies.
        Price = SalePrice;
        return;
    }
    if (now < start)
    {
        // The kind occupies bits above the tick count, so the two can be joined with an OR.
        ScheduleSaleNotification(
            mrt::corlib::DateTime{QuarnEngine::kDateTimeKindLocal | static_cast<uint64_t>(start)});
        return;
    }
    Price = SalePrice;
}

void Item::ScheduleSaleNotification(mrt::corlib::DateTime date)
{
    using namespace QuarnEngine::iOS;
    LocalNotification* notification = LocalNotification::New();
    notification->set_alertBody(
        ManagedText(std::string(L::kSaleNoticeStart) + ToUtf8(Title) + L::kSaleNoticeEnd));
    notification->set_fireDate(date);
    NotificationServices::ScheduleLocalNotification(notification);
}

MRT_LIST_INSTANCE(Game::AssetPackDefinition*)

MRT_CLASS(ContentCallback, mrt::MulticastDelegate, GameLiterals::kImage, "", "ContentCallback")
{
    c.Method<&ContentCallback::Invoke>("Invoke", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}

MRT_CLASS(Item, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "Item")
{
    c.Field("BasePrice", &Item::BasePrice);
    c.Field("SalePrice", &Item::SalePrice);
    c.Field("SaleYear", &Item::SaleYear);
    c.Field("SaleStartMonth", &Item::SaleStartMonth);
    c.Field("SaleStartDay", &Item::SaleStartDay);
    c.Field("SaleEndMonth", &Item::SaleEndMonth);
    c.Field("SaleEndDay", &Item::SaleEndDay);
    c.Field("MinRank", &Item::MinRank);
    c.Field("RequiredItem", &Item::RequiredItem);
    c.Field("Hidden", &Item::Hidden);
    c.Field("Title", &Item::Title);
    c.Field("Description", &Item::Description);
    c.Field("DescriptionScale", &Item::DescriptionScale);
    c.Field("TextureName", &Item::TextureName);
    c.Field("PromoTexture", &Item::PromoTexture);
    c.Field("PromoText", &Item::PromoText);
    c.Field("PromoExtra", &Item::PromoExtra);
    c.Field("PromoTextAlt", &Item::PromoTextAlt);
    c.Field("MenuIcon", &Item::MenuIcon);
    c.Field("MenuPreview", &Item::MenuPreview);
    c.Field("SelectSound", &Item::SelectSound);
    c.Field("Goals", &Item::Goals);
    c.Field("GoalFlags", &Item::GoalFlags);
    c.Field("MenuBadge", &Item::MenuBadge);
    c.Field("MenuDetail", &Item::MenuDetail);
    c.Field("Packs", &Item::Packs);
    // Worked out at run time, so it is kept out of the serialized data.
    c.Field("Price", &Item::Price, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&Item::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    // The Base forms are registered under the public operation names, which is what lets the
    // wrappers above find them.
    c.Method<&Item::BaseIsUnlocked>("IsUnlocked", kNewVirtual);
    c.Method<&Item::BaseSetUnlocked>("SetUnlocked", kNewVirtual);
    c.Method<&Item::BaseIsContentAvailable>("IsContentAvailable", kNewVirtual);
    c.Method<&Item::BaseDownloadContent>("DownloadContent", kNewVirtual);
    c.Method<&Item::BaseLoadContent>("LoadContent", kNewVirtual);
    c.Method<&Item::BaseApply>("Apply", kNewVirtual);
    c.Method<&Item::BaseRemove>("Remove", kNewVirtual);
    c.Method<&Item::BaseRefresh>("Refresh", kNewVirtual);
    c.Method<&Item::get_Price>("get_Price", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&Item::IsOnSale>("IsOnSale");
    c.Method<&Item::IsNew>("IsNew");
    c.Method<&Item::GetSeenKey>("GetSeenKey");
    c.Method<&Item::MarkSeen>("MarkSeen");
    c.Method<&Item::GetUnlockSeenKey>("GetUnlockSeenKey");
    c.Method<&Item::IsUnlockSeen>("IsUnlockSeen");
    c.Method<&Item::HasStoredRecord>("HasStoredRecord");
    c.Method<&Item::SetUnlockSeen>("SetUnlockSeen");
    c.Method<&Item::GetPromoText>("GetPromoText");
    c.Method<&Item::UpdateSale>("UpdateSale");
    c.Method<&Item::ScheduleSaleNotification>("ScheduleSaleNotification");
}

} // namespace Game
