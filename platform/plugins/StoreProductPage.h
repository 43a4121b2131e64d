#pragma once
// The store plugin's product-page view: the game asks it to show the
// platform store's page of a product (with an affiliate token) over the
// game. There is no store here, so the plugin records every request for the
// host (or a test) to read; nothing is opened.
#include <string>
#include <vector>

namespace plugins
{
struct ProductPageRequest
{
    std::string productId;
    std::string affiliateToken;
};

class StoreProductPage
{
public:
    static StoreProductPage& Get();

    // Shows the product's page; an empty product identifier is refused (the
    // platform would open an empty page) and answers false.
    bool Show(const std::string& productId, const std::string& affiliateToken);
    const std::vector<ProductPageRequest>& Requests() const { return m_Requests; }
    void Reset() { m_Requests.clear(); }

private:
    std::vector<ProductPageRequest> m_Requests;
};
} // namespace plugins
