#pragma once
#include "files/PreloadManager.h"
#include <atomic>
#include <cstdint>

// The operation behind a script's request to create an asset bundle. The
// loader deriving from it records the new bundle's instance ID once the
// bundle exists (0 until then) and checks the bundle's compatibility with the
// running engine unless the script switched the checks off.
class AssetBundleCreateRequest : public PreloadManagerOperation
{
public:
    int32_t GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID.load(std::memory_order_acquire); }
    bool GetEnableCompatibilityChecks() const { return m_EnableCompatibilityChecks.load(std::memory_order_acquire); }
    void SetEnableCompatibilityChecks(bool enable) { m_EnableCompatibilityChecks.store(enable, std::memory_order_release); }

protected:
    void SetAssetBundleInstanceID(int32_t instanceID) { m_AssetBundleInstanceID.store(instanceID, std::memory_order_release); }

private:
    std::atomic<int32_t> m_AssetBundleInstanceID{0};
    std::atomic<bool> m_EnableCompatibilityChecks{true};
};
