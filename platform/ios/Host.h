#pragma once
#include "platform/ios/Application.h"
#include "platform/ios/Bundle.h"
#include "platform/ios/Device.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/Input.h"
#include "platform/ios/NotificationCenter.h"
#include "platform/ios/RunLoop.h"
#include "platform/ios/UserDefaults.h"
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ios
{
// How to start a host. Empty fields take the profile's values.
struct HostOptions
{
    std::string profilePath;   // empty: the compiled-in default profile
    std::string dataHome;      // overrides the profile's data home
    std::string bundleRoot;    // overrides the profile's bundle folder
    bool virtualTime = false;  // time moves only when told to (tests)
    double screenWidth = 0.0;  // points, portrait; 0 keeps the profile's
    double screenHeight = 0.0;
};

// The device host: stands where the device's operating system and its
// application frameworks would stand. It has a headless back end (no window;
// input comes from the injection API). One host runs at a time; the
// platform's singletons (application, device, main bundle, standard user
// defaults, main run loop) are the running host's.
class Host
{
public:
    // Starts the host; fails with a reason when the profile cannot be read,
    // the data home cannot be made, or a host is already running.
    static Host* Start(const HostOptions& options, std::string* error);
    // Writes pending user defaults and stops the running host.
    static void Shutdown();
    static Host* Current();

    const DeviceProfile& Profile() const { return m_Profile; }
    Clock& GetClock() { return m_Clock; }
    RunLoop& MainRunLoop() { return m_RunLoop; }
    NotificationCenter& DefaultCenter() { return m_Center; }
    Application& App() { return m_Application; }
    Device& CurrentDevice() { return m_Device; }
    const Screen& MainScreen() const { return m_Screen; }
    const std::vector<std::unique_ptr<Screen>>& ExternalScreens() const { return m_ExternalScreens; }
    // An external screen is plugged in (the connect notification follows) or
    // taken away (the disconnect notification comes first; false when the
    // screen is not connected).
    const Screen* ConnectScreen(double width, double height, double scale);
    bool DisconnectScreen(const Screen* screen);
    const Bundle& MainBundle() const { return m_Bundle; }
    UserDefaults& StandardDefaults() { return *m_Defaults; }
    InputRouter& Input() { return m_Input; }

    // <data home>, <data home>/Documents, <data home>/Library,
    // <data home>/Library/Caches, <data home>/tmp.
    const std::string& DataHome() const { return m_DataHome; }
    std::string DocumentsFolder() const { return m_DataHome + "/Documents"; }
    std::string LibraryFolder() const { return m_DataHome + "/Library"; }
    std::string CachesFolder() const { return m_DataHome + "/Library/Caches"; }
    std::string TemporaryFolder() const { return m_DataHome + "/tmp"; }

    // Reachability flags forced by the injection API, if any.
    const std::optional<uint32_t>& ReachabilityOverride() const { return m_Reachability; }
    void SetReachabilityOverride(std::optional<uint32_t> flags) { m_Reachability = flags; }

    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

private:
    Host(DeviceProfile profile, std::string dataHome, std::string bundleRoot, bool virtualTime);

    DeviceProfile m_Profile;
    std::string m_DataHome;
    Clock m_Clock;
    RunLoop m_RunLoop;
    NotificationCenter m_Center;
    Screen m_Screen;
    std::vector<std::unique_ptr<Screen>> m_ExternalScreens;
    Bundle m_Bundle;
    Device m_Device;
    Application m_Application;
    InputRouter m_Input;
    std::unique_ptr<UserDefaults> m_Defaults;
    std::optional<uint32_t> m_Reachability;
};
}
