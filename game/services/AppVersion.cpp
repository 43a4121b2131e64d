/*
 * Serves the build version from a class-wide cache, filled on first use by publishing the version
 * as a player preference and reading that preference back; the fixed label needs neither step.
 */
#include "game/services/AppVersion.h"
#include "game/GameLiterals.h"
#include "platform/plugins/native/NativeHelpers.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/device/PlayerPrefs.h"

namespace Game
{
AppVersionStatics& AppVersion::Statics() { return *mrt::StaticFields<AppVersionStatics>(mrt::GetClass<AppVersion>()); }

mrt::String* AppVersion::Get()
{
    AppVersionStatics& statics = Statics();
    if (statics.Cached == nullptr || statics.Cached->length == 0)
    {
        // Publishing has to come before the read: on a first start the preference does not exist
        // until this call has written it.
        Refresh();
        statics.Cached = QuarnEngine::PlayerPrefs::GetString(mrt::StringNew(GameLiterals::kAppVersionKey));
    }
    return statics.Cached;
}

void AppVersion::Refresh() { StoreAppVersion(); }

mrt::String* AppVersion::get_Label() { return mrt::StringNew(GameLiterals::kAppVersionLabel); }

MRT_CLASS(AppVersion, mrt::Object, GameLiterals::kImage, "", "AppVersion")
{
    c.StaticField("Cached", &AppVersionStatics::Cached, mrt::kFieldPrivate);
    c.Method<&AppVersion::Get>("Get");
    c.Method<&AppVersion::Refresh>("Refresh");
    c.Method<&AppVersion::get_Label>("get_Label", mrt::kMethodPublic | mrt::kMethodSpecialName);
}
} // namespace Game
