#pragma once
// The cloud key-value store plugin as far as the game uses it: a request to
// bring the store's values in line with the cloud. The store holds no values
// here and has no remote side, so a request changes nothing; requests are
// counted so that the host (or a test) sees them. Main thread only.
#include <cstdint>

namespace plugins
{
class CloudKeyValueStore
{
public:
    static CloudKeyValueStore& Get();

    void Synchronize() { ++m_SynchronizeRequests; }
    int64_t SynchronizeRequests() const { return m_SynchronizeRequests; }
    void Reset() { m_SynchronizeRequests = 0; }

private:
    int64_t m_SynchronizeRequests = 0;
};
} // namespace plugins
