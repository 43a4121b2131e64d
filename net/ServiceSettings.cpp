#include "net/ServiceSettings.h"
#include "platform/ios/Host.h"

namespace
{
ios::ServiceSettings& Settings()
{
    static ios::ServiceSettings* settings = new ios::ServiceSettings();
    return *settings;
}
} // namespace

void LoadServiceSettings()
{
    ios::Host* host = ios::Host::Current();
    Settings() = host != nullptr ? host->Profile().services : ios::ServiceSettings();
}

const ios::ServiceSettings& GetServiceSettings()
{
    return Settings();
}
