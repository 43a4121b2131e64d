// A small, bounded part of the network fault campaign (scripts/net-faults.sh
// runs all of it): peers through a lossy, duplicating and reordering proxy
// on 127.0.0.1, ended by a close of one side, of both at once during split
// messages, or by the proxy blocking both ways; every message Send accepted
// arrives once, intact and in order, or is counted by the sender's report
// with the end 20, and a clean end only follows when everything arrived.
// The window cases fill the send window with bursts of small reliable
// messages while the proxy holds back one direction or the clients stop
// reading for a while.
#include "tests/support/net/NetFaultCampaign.h"
#include <gtest/gtest.h>
#include <string>

namespace
{
struct Case
{
    nettest::CaseEnd end;
    double rate;
    size_t clients;
    unsigned int timeoutMs;
    nettest::Stall stall = nettest::Stall::None;
};

// Runs the case and fails the test with every fault it found.
nettest::CaseOutcome RunAndCheck(const Case& c, nettest::CaseSpec spec)
{
    spec.end = c.end;
    spec.rate = c.rate;
    spec.clients = c.clients;
    spec.timeoutMs = c.timeoutMs;
    spec.stall = c.stall;
    spec.seed = 3;
    SCOPED_TRACE(std::string(nettest::TrafficName(spec.traffic)) + ", " + nettest::StallName(c.stall) + ", " +
                 nettest::CaseEndName(c.end) + " at " + std::to_string(int(c.rate * 100)) + "% with " +
                 std::to_string(c.clients) + " clients");
    const nettest::CaseOutcome outcome = nettest::RunCase(spec);
    for (const std::string& fault : outcome.faults)
        ADD_FAILURE() << fault;
    EXPECT_GT(outcome.accepted, 0u);
    return outcome;
}

TEST(NetFaultCampaignTest, EveryAcceptedMessageArrivesOrIsCountedAtEveryEnd)
{
    const Case cases[] = {
        {nettest::CaseEnd::OneCloses, 0.1, 1, 3000},
        {nettest::CaseEnd::BothCloseInSplit, 0.1, 1, 3000},
        {nettest::CaseEnd::OneClosesInSplit, 0.0, 3, 3000},
        {nettest::CaseEnd::Vanishes, 0.1, 1, 800},
    };
    for (const Case& c : cases)
    {
        nettest::CaseSpec spec;
        spec.messages = 150;
        spec.sendMs = 300;
        spec.endMs = 150;
        RunAndCheck(c, spec);
    }
}

// Bursts of small reliable messages, more than the send window holds, sent
// faster than they are acknowledged: a message the sender drops or sends
// twice when its window is full shows as missing without a count, or as
// handed out twice.
TEST(NetFaultCampaignTest, EveryAcceptedMessageArrivesOrIsCountedWhenTheSendWindowFills)
{
    const Case cases[] = {
        {nettest::CaseEnd::OneCloses, 0.1, 1, 3000, nettest::Stall::None},
        {nettest::CaseEnd::OneCloses, 0.0, 1, 3000, nettest::Stall::ProxyHolds},
        {nettest::CaseEnd::BothClose, 0.1, 3, 3000, nettest::Stall::ProxyHolds},
        {nettest::CaseEnd::OneCloses, 0.1, 1, 3000, nettest::Stall::ReceiverPauses},
        {nettest::CaseEnd::Vanishes, 0.1, 1, 800, nettest::Stall::ProxyHolds},
    };
    for (const Case& c : cases)
    {
        nettest::CaseSpec spec;
        spec.traffic = nettest::Traffic::Window;
        spec.messages = 1200;
        spec.sendMs = 200;
        spec.stallAtMs = 20;
        spec.stallMs = 200;
        spec.endMs = 300;
        const unsigned int window = RakNet::RakPeerInterface::kSendWindow;
        EXPECT_EQ(RunAndCheck(c, spec).widestWindow, window);
    }
}
} // namespace
