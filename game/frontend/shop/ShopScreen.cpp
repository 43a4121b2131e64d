#include "game/frontend/shop/ShopScreen.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/services/AnalyticsLogger.h"

namespace Game
{
namespace
{
void LogScreen()
{
    AnalyticsLogger::CallLogEvent(AnalyticsLogger::get_Instance(), mrt::StringNew(GameLiterals::kScreenEvent),
                                  mrt::StringNew(GameLiterals::kScreenKey), mrt::StringNew(GameLiterals::kShopScreenName));
}
} // namespace

ShopScreenStatics& ShopScreen::Statics() { return *mrt::StaticFields<ShopScreenStatics>(mrt::GetClass<ShopScreen>()); }

void ShopScreen::Open()
{
    if (state != 0)
        return;
    state = 1;
    LogScreen();
}

void ShopScreen::Close()
{
    if (state == 0)
        return;
    state = 0;
    LogScreen();
    for (int64_t i = 0; panels != nullptr && i < int64_t(panels->Length()); ++i)
        Checked(panels->Items()[i])->Hide();
}

MRT_CLASS(ShopScreen, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "ShopScreen")
{
    c.Field("panels", &ShopScreen::panels);
    c.Field("state", &ShopScreen::state, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.StaticField("Instance", &ShopScreenStatics::Instance);
    c.Method<&ShopScreen::get_Instance>("get_Instance", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ShopScreen::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&ShopScreen::get_IsOpen>("get_IsOpen", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ShopScreen::Open>("Open");
    c.Method<&ShopScreen::Close>("Close");
}
} // namespace Game
