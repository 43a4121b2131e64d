/*
 * Passes two static calls from managed code on to the cloud plugins.
 */
#include "game/services/ICloudBinding.h"
#include "game/services/SaveStream.h"
#include "platform/plugins/CloudStorage.h"
#include "game/GameLiterals.h"
#include "platform/plugins/CloudKeyValueStore.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
void ICloudBinding::Synchronize() { plugins::CloudKeyValueStore::Get().Synchronize(); }
bool ICloudBinding::IsDownloaded(mrt::String* name)
{
    // The null test comes first, so a null name answers false without being converted or reaching
    // the storage plugin.
    return name != nullptr && plugins::CloudStorage::Get().IsDownloaded(ToUtf8(name));
}

MRT_CLASS(ICloudBinding, mrt::Object, GameLiterals::kImage, "", "ICloudBinding")
{
    c.Method<&ICloudBinding::Synchronize>("Synchronize");
    c.Method<&ICloudBinding::IsDownloaded>("IsDownloaded");
}
} // namespace Game
