/*
 * Hands out the one process-wide store, built on first use.
 */
#include "platform/plugins/CloudKeyValueStore.h"

namespace plugins
{
CloudKeyValueStore& CloudKeyValueStore::Get()
{
    static CloudKeyValueStore store;
    return store;
}
} // namespace plugins
