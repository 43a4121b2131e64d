#pragma once
#include "platform/ios/Value.h"
#include <cstdint>
#include <string>

// Questions about the installed application and the device. Answers degrade
// to an empty string, 0 or false when the platform has none; nothing is
// logged. Safe to call from any thread.

// How the application was installed (from the embedded provisioning profile).
enum InstallMode
{
    kInstallModeNoProfile = 0,
    kInstallModeProfile = 1,
    kInstallModeDevelopment = 2,
    kInstallModeAdHoc = 3,
    kInstallModeEnterprise = 4,
};

// 0 not reachable, 1 through the carrier's data network, 2 through a local network.
enum InternetReachability
{
    kNotReachable = 0,
    kReachableViaCarrierDataNetwork = 1,
    kReachableViaLocalAreaNetwork = 2,
};

std::string GetBundleIdentifier();
std::string GetApplicationVersion();
int32_t GetInstallMode();
// The embedded provisioning profile's property list; false when there is none.
bool GetProvisioningProfile(ios::Value* profile);
int32_t GetInternetReachability();
int32_t GetPhysicalMemoryMB();
// Hands a URL to the system (which records it and opens nothing here).
void OpenURL(const char* url);
bool GetIdleTimerEnabled();
void SetIdleTimerEnabled(bool enabled);

int GetProcessorCount();
std::string GetDeviceModel();
std::string GetDeviceUniqueIdentifier();
std::string GetSystemName();
std::string GetSystemVersion();
std::string GetDocumentsPathString();
std::string GetCachesPathString();
unsigned int GetDeviceGeneration();

// The rules behind the answers above.
// The property list inside a provisioning profile's bytes (text from the
// first "<plist" up to "</plist>"); false when there is none or it does not parse.
bool ParseProvisioningProfile(const std::string& bytes, ios::Value* profile);
int32_t InstallModeForProfile(const ios::Value* profile);
int32_t InternetReachabilityForFlags(bool flagsRead, uint32_t flags);
