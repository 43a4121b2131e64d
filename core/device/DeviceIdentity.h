#pragma once
#include "platform/ios/NotificationCenter.h"
#include <string>

// Folders of the application and facts about the device. Answers that cannot
// change while the process runs are computed once and kept; the caches are
// safe to fill from any thread. Before the device host runs, the string
// answers are null and nothing is kept.

const char* GetAppBundlePath();
const char* GetDocumentsPath();
const char* GetLibraryPath();
const char* GetCachesPath();

// Sets (flag true) or removes (false) the backup-exclusion mark of a file;
// true when that succeeded.
bool SetNoBackupFlag(const char* path, bool flag);

// Null-terminated list of the fallback font names for the font lookup.
const char* const* GetFallbackFontNames();

const char* ReadVendorIdentifier();
const char* ReadSystemName();
const char* ReadSystemVersion();
const char* ReadHardwareModel();
int ReadProcessorCount();
unsigned int LookupDeviceGeneration();
float LookupScreenDpi();
// The device's unique identifier: the vendor identifier.
const char* ComputeDeviceUniqueIdentifier();

// The generation and density tables, for a given model and generation.
unsigned int DeviceGenerationForModel(const char* model);
float ScreenDpiForGeneration(unsigned int generation);

// The rendering size for a `targetResolution` player setting on a device of
// the given generation whose main display has the given screen size.
void ComputeTargetResolution(int targetResolution, unsigned int generation, double screenWidth, double screenHeight,
                             int* width, int* height);

// Native listeners of the application's life cycle. A listener says which
// events it handles; AddApplicationEventObserver subscribes it to those.
class ApplicationEventListener
{
public:
    enum Event
    {
        kDidFinishLaunching, kDidBecomeActive, kWillResignActive, kDidEnterBackground, kWillEnterForeground,
        kWillTerminate, kEventCount
    };

    virtual ~ApplicationEventListener();
    virtual bool RespondsToEvent(Event event) const;
    virtual void DidFinishLaunching(const ios::Notification&) {}
    virtual void DidBecomeActive(const ios::Notification&) {}
    virtual void WillResignActive(const ios::Notification&) {}
    virtual void DidEnterBackground(const ios::Notification&) {}
    virtual void WillEnterForeground(const ios::Notification&) {}
    virtual void WillTerminate(const ios::Notification&) {}
};

// Subscribes the listener to the application notifications it handles, in
// the order of ApplicationEventListener::Event, from any sender. A listener
// is unsubscribed when it is destroyed.
void AddApplicationEventObserver(ApplicationEventListener* listener);
