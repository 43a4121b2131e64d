/*
 * Checks that accepted requests are kept in call order, that an empty product leaves no entry and
 * that an empty token is accepted.
 */
#include "platform/plugins/StoreProductPage.h"
#include <gtest/gtest.h>

namespace
{
TEST(StoreProductPage, RecordsEachRequestInOrderAndRefusesAnEmptyProduct)
{
    plugins::StoreProductPage& store = plugins::StoreProductPage::Get();
    // Get hands out a shared object, so earlier requests are cleared before counting.
    store.Reset();
    EXPECT_TRUE(store.Show("12345", "token"));
    EXPECT_FALSE(store.Show("", "token"));
    EXPECT_TRUE(store.Show("678", ""));
    ASSERT_EQ(store.Requests().size(), 2u);
    EXPECT_EQ(store.Requests()[0].productId, "12345");
    EXPECT_EQ(store.Requests()[0].affiliateToken, "token");
    EXPECT_EQ(store.Requests()[1].productId, "678");
    EXPECT_EQ(store.Requests()[1].affiliateToken, "");
    store.Reset();
    EXPECT_TRUE(store.Requests().empty());
}
} // namespace
