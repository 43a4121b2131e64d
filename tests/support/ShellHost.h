#pragma once
#include "tests/support/TempFolder.h"
#include "core/memory/MemoryLabels.h"
#include "platform/ios/Host.h"
#include <fstream>
#include <gtest/gtest.h>

// Runs a device host over a temporary data home and bundle folder.
// The engine keeps answers that cannot change while a process runs (folders,
// identity, install mode, bundle version) for the whole process, so tests
// that check those rely on running in a process of their own, as ctest runs
// each test.
class ShellHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeMemoryLabelIDs();
        ASSERT_NE(StartHost(), nullptr) << m_Error;
    }
    void TearDown() override { ios::Host::Shutdown(); }

    // profile: extra profile lines after the default profile's.
    ios::Host* StartHost(const std::string& profile = std::string())
    {
        ios::HostOptions options;
        options.dataHome = DataHome();
        options.bundleRoot = BundleRoot();
        options.virtualTime = true;
        std::filesystem::create_directories(BundleRoot());
        if (!profile.empty())
        {
            options.profilePath = m_Folder / "test.profile";
            std::ofstream(options.profilePath) << ios::DeviceProfile::DefaultText() << "\n" << profile;
        }
        return ios::Host::Start(options, &m_Error);
    }
    ios::Host* Restart(const std::string& profile = std::string())
    {
        ios::Host::Shutdown();
        return StartHost(profile);
    }
    std::string DataHome() const { return m_Folder / "home"; }
    std::string BundleRoot() const { return m_Folder / "bundle"; }

    TempFolder m_Folder;
    std::string m_Error;
};
