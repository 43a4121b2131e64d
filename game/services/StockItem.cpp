/*
 * Spends a consumable and counts its uses. Use asks CanUse, runs Apply, then lowers the stored
 * count and raises the tally in UseCount; ReportUses later sends that tally to analytics and
 * clears it. The stored count goes through AppManager, while UseCount is a field kept out of
 * serialization.
 */
#include "game/services/StockItem.h"
#include "game/SaturatingSum.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/AppManager.h"
#include "game/services/GameLog.h"
#include "game/services/WorldItem.h"
#include <string>

namespace Game
{
namespace L = GameLiterals;

int32_t StockItem::get_Count()
{
    // The stock is a count: a stored one below 0 is refused before it is read.
    AppManager::KeepCountKey(get_name());
    return AppManager::GetInt(get_name());
}
void StockItem::set_Count(int32_t value) { AppManager::SetInt(get_name(), value); }

bool StockItem::CanUse()
{
    // The lookup by name and parameter count runs once; the virtual call then picks the override
    // of the object's own class.
    static const mrt::MethodInfo* s_Method = RequiredMethod(mrt::GetClass<StockItem>(), "CanUse", 0);
    return mrt::CallVirtual<bool>(s_Method, Checked(this));
}

void StockItem::Apply()
{
    static const mrt::MethodInfo* s_Method = RequiredMethod(mrt::GetClass<StockItem>(), "Apply", 0);
    mrt::CallVirtual<void>(s_Method, Checked(this));
}

void StockItem::Use()
{
    if (!CanUse())
        return;
    Apply();
    // The count is read after Apply, so a change Apply makes to it is kept: 3 stored becomes 2.
    set_Count(SaturatingAdd(get_Count(), -1));
    ++UseCount;
}

void StockItem::ReportUses()
{
    if (UseCount < 1)
        return;
    // The world is looked up only past the test above, so a run without uses needs none.
    mrt::String* world = Checked(WorldItem::get_Current())->get_name();
    AnalyticsLogger::CallLogEvent(AnalyticsLogger::get_Instance(),
                                  ManagedText(std::string(L::kStockUsesEventPrefix) + ToUtf8(get_name())),
                                  ManagedText(L::kStockUsesKey), ManagedText(std::to_string(UseCount)),
                                  ManagedText(L::kWorldGroupName), world);
    // Cleared after sending, so a second call reports nothing.
    UseCount = 0;
}

MRT_CLASS(StockItem, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "StockItem")
{
    c.Abstract();
    c.Field("UseCount", &StockItem::UseCount, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&StockItem::get_Count>("get_Count", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&StockItem::set_Count>("set_Count", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.AbstractMethod<bool()>("CanUse");
    c.AbstractMethod<void()>("Apply");
    c.Method<&StockItem::Use>("Use");
    c.Method<&StockItem::ResetUses>("ResetUses");
    c.Method<&StockItem::ReportUses>("ReportUses");
}

} // namespace Game
