/*
 * Keeps accepted product-page requests, in call order and with duplicates, in the one instance
 * that Get creates on its first use.
 */
#include "platform/plugins/StoreProductPage.h"

namespace plugins
{
StoreProductPage& StoreProductPage::Get()
{
    static StoreProductPage instance;
    return instance;
}

bool StoreProductPage::Show(const std::string& productId, const std::string& affiliateToken)
{
    if (productId.empty())
        return false;
    m_Requests.push_back(ProductPageRequest{productId, affiliateToken});
    return true;
}
} // namespace plugins
