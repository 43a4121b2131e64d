#include "game/services/ICloudBinding.h"
#include "game/GameLiterals.h"
#include "platform/plugins/CloudKeyValueStore.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
void ICloudBinding::Synchronize() { plugins::CloudKeyValueStore::Get().Synchronize(); }

MRT_CLASS(ICloudBinding, mrt::Object, GameLiterals::kImage, "", "ICloudBinding")
{
    c.Method<&ICloudBinding::Synchronize>("Synchronize");
}
} // namespace Game
