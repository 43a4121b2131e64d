#pragma once
#include "platform/ios/Application.h"
#include "platform/ios/Bundle.h"
#include "platform/ios/Device.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/Input.h"
#include "platform/ios/NotificationCenter.h"
#include "platform/ios/RunLoop.h"
#include "platform/ios/UserDefaults.h"
#include <cstdint>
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

// The data home a host takes when neither the options nor the profile give
// one: $XDG_DATA_HOME/quarn/<bundle id>, else <home>/.local/share/quarn/<bundle
// id>, where the home is $HOME or, without it, the user's entry in the
// password database (homeOfUser answers it; empty: none). Never a shared
// folder such as /tmp, where anyone may have put a link first: without a home
// the answer is empty, with the reason.
std::string DefaultDataHome(const std::string& bundleIdentifier, std::string* error,
                            std::string (*homeOfUser)() = nullptr);
// The home folder of the user running the process in the password database
// (empty when it has none).
std::string PasswordDatabaseHome();

// The device host: stands where the device's operating system and its
// application frameworks would stand. It has a headless back end (no window;
// input comes from the injection API). One host runs at a time; the
// platform's singletons (application, device, main bundle, standard user
// defaults, main run loop) are the running host's.
class Host
{
public:
    // Starts the host; fails with a reason when the profile cannot be read,
    // the data home cannot be made or is in use by another process, or a
    // host is already running. A data home is held by one process at a
    // time: the host holds an advisory lock on a file in it until it stops
    // (or its process ends, however it ends).
    static Host* Start(const HostOptions& options, std::string* error);
    // Writes pending user defaults and stops the running host.
    static void Shutdown();
    static Host* Current();
    // A number of the running host's own, new with every start (0 when no
    // host runs): what is kept from one host's answers is asked again of the
    // next one.
    static uint64_t CurrentSerial();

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
    Host(DeviceProfile profile, std::string dataHome, std::string bundleRoot, bool virtualTime, int homeLock);

    // The open lock file of the data home: the first member, so it closes
    // (which releases the lock) after every other member has written.
    struct HomeLock
    {
        int fd = -1;
        ~HomeLock();
    } m_HomeLock;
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
    uint64_t m_Serial = 0;
};
}
