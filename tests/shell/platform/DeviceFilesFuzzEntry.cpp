#include "DeviceFilesFuzzEntry.h"
#include "core/device/ApplicationQueries.h"
#include "platform/ios/PropertyList.h"
#include "platform/ios/Value.h"
#include "shell/platform/NotificationServices.h"
#include "shell/player/DataFolderCheck.h"
#include "tests/support/FuzzProcess.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

const std::string& DataFolder()
{
    static const std::string s_Folder = [] {
        std::string folder = "/tmp/quarn-device-fuzz-" + std::to_string(getpid()) + "/Data";
        std::filesystem::create_directories(folder + "/Managed");
        return folder;
    }();
    return s_Folder;
}

void ReadProfile(const std::string& bytes)
{
    ios::Value profile;
    const int32_t mode = InstallModeForProfile(ParseProvisioningProfile(bytes, &profile) ? &profile : nullptr);
    Require(mode >= kInstallModeNoProfile && mode <= kInstallModeEnterprise);
}

void ReadNotification(const std::string& text)
{
    ios::Value payload;
    if (!ios::ReadPropertyList(text, &payload, nullptr))
        return;
    RemoteNotificationData data;
    if (ParseRemoteNotification(payload, &data))
        Require(!data.userInfo.Find("aps"));
}

// A check answers nothing or one line that names the folder and the file.
void CheckFile(const std::string& file, const std::string& bytes)
{
    std::ofstream(DataFolder() + "/" + file, std::ios::binary | std::ios::trunc) << bytes;
    const std::string failure =
        file == "mainData" ? CheckDataFolderSerializedFile(DataFolder(), file) : CheckDataFolderMetadata(DataFolder());
    Require(failure.empty() || (failure.rfind("The Data folder " + DataFolder() + " is damaged: " + file + ": ", 0) == 0 &&
                                failure.find('\n') == std::string::npos));
}
} // namespace

int DeviceFilesFuzzOne(const uint8_t* data, size_t size)
{
    InitializeFuzzProcess();
    if (size < 1)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] & 3)
    {
    case 0: ReadProfile(bytes); break;
    case 1: ReadNotification(bytes); break;
    case 2: CheckFile("mainData", bytes); break;
    default: CheckFile("Managed/global-metadata.dat", bytes); break;
    }
    return 0;
}
