#pragma once
#include "platform/ios/DeviceProfile.h"
#include <string>
#include <vector>

namespace ios
{
class NotificationCenter;

// What a stored vendor identifier file's bytes give: the identifier read
// (empty when the file holds none), and what is wrong with the file (empty
// when it is as this device, or an older build, writes it).
struct StoredVendorIdentifier
{
    std::string identifier;
    std::string found;
};
StoredVendorIdentifier ReadStoredVendorIdentifier(std::string stored);

// Device orientations as the device reports them.
enum class DeviceOrientation
{
    Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, FaceUp = 5, FaceDown = 6
};

enum class UserInterfaceIdiom { Phone = 0, Pad = 1 };

// Posted when the device orientation changes while orientation notifications
// are being generated.
extern const char* const kDeviceOrientationDidChangeNotification;

// Compares two dotted version texts number by number ("8.10" > "8.9");
// answers -1, 0 or 1.
int CompareVersions(const std::string& a, const std::string& b);

// The emulated device: identity from the profile, an identifier for the
// vendor made on first run and kept with the install, and the orientation.
class Device
{
public:
    // With a home, the identifier's file is read only where the home holds
    // it: no link takes the read out of it.
    Device(const DeviceProfile& profile, std::string vendorIdentifierPath, NotificationCenter& center,
           std::string home = std::string());
    // A made identifier not yet written is tried once more.
    ~Device();

    // The device of the running host, or null when no host runs.
    static Device* Current();

    const std::string& SystemName() const { return m_SystemName; }
    const std::string& SystemVersion() const { return m_SystemVersion; }
    bool SystemVersionAtLeast(const std::string& version) const { return CompareVersions(m_SystemVersion, version) >= 0; }
    const std::string& Model() const { return m_Model; }
    const std::string& Name() const { return m_Name; }
    const std::string& Machine() const { return m_Machine; }
    UserInterfaceIdiom Idiom() const { return m_Idiom; }

    // A random identifier (upper-case UUID text) made the first time it is
    // asked for and stored in the data home, so it stays the same for the
    // install. It never derives from hardware addresses. A stored file that
    // holds no identifier (or the null one, which no device gives) is
    // damaged: it is named and a new identifier replaces it.
    // The saves are named after it: a write of it that fails keeps it noted
    // as not kept (UnsavedCopies) and is tried again at the next ask and
    // when the device goes, at the exit.
    const std::string& IdentifierForVendor();

    DeviceOrientation Orientation() const { return m_Orientation; }
    bool IsGeneratingDeviceOrientationNotifications() const { return m_GeneratingOrientation > 0; }
    void BeginGeneratingDeviceOrientationNotifications() { ++m_GeneratingOrientation; }
    void EndGeneratingDeviceOrientationNotifications() { if (m_GeneratingOrientation > 0) --m_GeneratingOrientation; }
    // The device turned (injection or the window back end).
    void SetOrientation(DeviceOrientation orientation);

private:
    std::string m_SystemName, m_SystemVersion, m_Model, m_Name, m_Machine;
    UserInterfaceIdiom m_Idiom;
    std::string m_VendorIdentifierPath;
    std::string m_Home;
    std::string m_VendorIdentifier;
    // The identifier is made but not yet in its file; the reason last told.
    bool m_VendorIdentifierUnwritten = false;
    std::string m_VendorIdentifierFailure;
    bool KeepVendorIdentifier();
    NotificationCenter& m_Center;
    DeviceOrientation m_Orientation = DeviceOrientation::Portrait;
    int m_GeneratingOrientation = 0;
};

// Posted with the screen as object when an external screen is connected or
// (before it goes away) disconnected.
extern const char* const kScreenDidConnectNotification;
extern const char* const kScreenDidDisconnectNotification;

// A screen: size in points (portrait for the main screen) and its scale
// factors.
class Screen
{
public:
    explicit Screen(const DeviceProfile& profile)
        : m_Width(profile.screenWidth), m_Height(profile.screenHeight), m_Scale(profile.screenScale),
          m_NativeScale(profile.screenNativeScale) {}
    Screen(double width, double height, double scale, double nativeScale)
        : m_Width(width), m_Height(height), m_Scale(scale), m_NativeScale(nativeScale) {}

    static const Screen* Main();
    // The main screen first, then the connected external screens.
    static std::vector<const Screen*> Screens();

    double Width() const { return m_Width; }
    double Height() const { return m_Height; }
    double Scale() const { return m_Scale; }
    double NativeScale() const { return m_NativeScale; }

private:
    double m_Width, m_Height, m_Scale, m_NativeScale;
};
}
