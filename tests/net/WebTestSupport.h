#pragma once
// A manager fixture with a device host on virtual time whose main queue the
// test pumps, for requests that run over loopback.
#include "tests/scene/ManagerTestSupport.h"
#include "tests/support/MainQueue.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestHost.h"
#include "net/iPhoneWWW.h"
#include "platform/ios/Host.h"
#include <string>

class WebTest : public scenetest::ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        ASSERT_NE(StartHost(), nullptr) << m_Error;
    }
    void TearDown() override
    {
        ios::Host::Shutdown();
        EXPECT_EQ(GetLiveWWWCount(), 0u) << "every request was released";
        ManagerTest::TearDown();
    }

    // profile: lines after the default profile's.
    ios::Host* StartHost(const std::string& profile = std::string())
    {
        return ios::Host::Start(VirtualTimeHostOptions(m_Folder, profile), &m_Error);
    }

    // The bound only ends a request that hangs: a loaded machine can take
    // many seconds over a transfer that takes a fraction of one when idle.
    template<class Condition>
    static bool Pump(Condition done)
    {
        return PumpMainQueueUntil(done, 60);
    }

    static std::string DataOf(WWW* request)
    {
        const uint8_t* data = request->GetData();
        return data != nullptr ? std::string(reinterpret_cast<const char*>(data), size_t(request->GetSize()))
                               : std::string();
    }

    TempFolder m_Folder;
    std::string m_Error;
};
