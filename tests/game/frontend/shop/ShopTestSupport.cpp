// The frame harness, the goals' test kind and the shop's test item kind.
#include "ShopTestSupport.h"
#include "tests/game/frontend/goals/GoalsTestSupport.cpp"

namespace shoptest
{
// Registers the type with the runtime as a kind of Item, so that NewItemOf can create it and the
// shop can use it as one.
MRT_CLASS(ContentItem, Item, "Game.dll", "", "ContentItem")
{
    c.Field("contentReady", &ContentItem::contentReady);
    c.Field("failDownload", &ContentItem::failDownload);
    // The registered names leave out the Do prefix. Calls reach these methods through the
    // runtime's virtual methods, since the C++ functions are not virtual themselves.
    c.Method<&ContentItem::DoDownloadContent>("DownloadContent",
                                              mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
    c.Method<&ContentItem::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ContentItem::DoIsContentAvailable>("IsContentAvailable",
                                                 mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}

// Adds no fields and no constructor of its own, only the two methods it replaces.
MRT_CLASS(ShopStock, StockItem, "Game.dll", "", "ShopStock")
{
    c.Method<&ShopStock::DoCanUse>("CanUse", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
    c.Method<&ShopStock::DoApply>("Apply", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}
} // namespace shoptest
