#pragma once
// The game's binding to the store plugin's product-page view. The page
// exists only on the iPhone player with a system major version above 5;
// elsewhere the request is dropped.
#include "platform/runtime/MrtCorlib.h"

namespace Game
{
struct StorePageBinding : mrt::Object
{
    // The running system can show the store's product page (major version
    // above 5).
    static bool get_SystemHasProductPage();
    // Shows the product's page through the store plugin, on the iPhone
    // player only.
    static void ShowProductPage(mrt::String* productId, mrt::String* affiliateToken);

    // Tests replace where the system version comes from (none restores
    // the system's own).
    using VersionSource = mrt::ArrayOf<int32_t>* (*)();
    static void SetVersionSource(VersionSource source);
};
} // namespace Game
