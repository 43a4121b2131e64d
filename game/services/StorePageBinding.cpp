/*
 * Decides whether the store's product page can be shown and passes the request to the store
 * plugin. Both methods are registered with the runtime, and showing depends on the same version
 * test that callers can ask for themselves.
 */
#include "game/services/StorePageBinding.h"
#include "game/GameLiterals.h"
#include "game/services/SaveStream.h"
#include "game/services/ServiceRoot.h"
#include "platform/plugins/StoreProductPage.h"
#include "scriptapi/app/Application.h"

namespace Game
{
namespace
{
constexpr int32_t kIPhonePlayer = 8;
// Null means the version comes from OsVersion::Parse.
StorePageBinding::VersionSource g_VersionSource = nullptr;
} // namespace

void StorePageBinding::SetVersionSource(VersionSource source) { g_VersionSource = source; }

bool StorePageBinding::get_SystemHasProductPage()
{
    mrt::ArrayOf<int32_t>* version = g_VersionSource != nullptr ? g_VersionSource() : OsVersion::Parse();
    // Only the first number counts: 5.1 fails and 6.0 passes. A null or empty version counts as
    // too old.
    return version != nullptr && version->Length() > 0 && version->Items()[0] > 5;
}

void StorePageBinding::ShowProductPage(mrt::String* productId, mrt::String* affiliateToken)
{
    if (int32_t(QuarnEngine::Application::get_platform()) != kIPhonePlayer || !get_SystemHasProductPage())
        return;
    // A null id or token reaches the plugin as empty text.
    plugins::StoreProductPage::Get().Show(productId != nullptr ? ToUtf8(productId) : std::string(),
                                          affiliateToken != nullptr ? ToUtf8(affiliateToken) : std::string());
}

MRT_CLASS(StorePageBinding, mrt::Object, GameLiterals::kImage, "", "StorePageBinding")
{
    c.Method<&StorePageBinding::get_SystemHasProductPage>("get_SystemHasProductPage",
                                                          mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&StorePageBinding::ShowProductPage>("ShowProductPage");
}
} // namespace Game
