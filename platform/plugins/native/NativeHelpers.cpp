#include "platform/plugins/native/NativeHelpers.h"
#include "platform/ios/Application.h"
#include "platform/ios/Bundle.h"
#include "platform/ios/UserDefaults.h"
#include <string>

namespace
{
constexpr const char* kAppVersionKey = "app_version";
constexpr const char* kBuildVersionInfoKey = "CFBundleVersion";

// The link decoded as ASCII and handed to the system: false when the text is
// missing or not ASCII (it makes no link) or the system does not open it.
bool OpenLink(ios::Application& app, const char* url)
{
    if (url == nullptr)
        return false;
    const std::string text(url);
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return app.OpenURL(text);
}
} // namespace

extern "C" void OpenUrlWithFallback(const char* url, const char* fallbackUrl)
{
    ios::Application* app = ios::Application::Shared();
    if (app == nullptr)
        return;
    if (!OpenLink(*app, url))
        OpenLink(*app, fallbackUrl);
}

extern "C" void StoreAppVersion()
{
    const ios::Bundle* bundle = ios::Bundle::Main();
    ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    if (bundle == nullptr || defaults == nullptr)
        return;
    const ios::Value* version = bundle->ObjectForInfoDictionaryKey(kBuildVersionInfoKey);
    defaults->SetObject(kAppVersionKey, version != nullptr ? *version : ios::Value());
}
