// quarn-net-faults: runs the network fault campaign's cases (peers of the
// kit through a lossy, duplicating, reordering or blocking UDP proxy on
// 127.0.0.1) and prints one line per case with what it found; the status
// is 1 when any case found a fault. scripts/net-faults.sh runs the whole
// campaign; the arguments pick a part of it:
//   --rates 0,5,10,20,30   loss and duplication in percent (reordering is twice it)
//   --ends one-closes,both-close,vanishes,one-closes-in-split,both-close-in-split
//   --groups 1,3           clients per hub (1: a pair)
//   --seeds 1,2            seeds of the proxy and the messages
//   --messages 800         each side sends per connection
//   --traffic mixed,window mixed: ordered messages on channels 0-3, one in 40
//                          split, and reliable ones on channel 5; window: the
//                          same channels with small messages only, in bursts of
//                          600, more than the send window of 512 holds
//   --stalls none,holds,pauses
//                          holds: the proxy holds back what the hub sends, then
//                          sends it on; pauses: the clients stop calling Receive
//   --stall-at 100 --stall-ms 500
//                          when the stall starts (from the first send) and how
//                          long it lasts
#include "tests/support/net/NetFaultCampaign.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty())
            items.push_back(item);
    return items;
}

template <typename Kind, size_t N>
bool ParseName(const std::string& name, const Kind (&all)[N], const char* (*nameOf)(Kind), Kind& kind)
{
    for (Kind candidate : all)
        if (name == nameOf(candidate))
        {
            kind = candidate;
            return true;
        }
    return false;
}

int Usage()
{
    std::fprintf(stderr, "usage: quarn-net-faults [--rates 0,5,10,20,30] [--ends one-closes,both-close,vanishes,"
                         "one-closes-in-split,both-close-in-split] [--groups 1,3] [--seeds 1,2] [--messages 800]\n"
                         "                        [--traffic mixed,window] [--stalls none,holds,pauses] "
                         "[--stall-at 100] [--stall-ms 500]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> rates = {"0", "5", "10", "20", "30"};
    std::vector<std::string> ends = {"one-closes", "both-close", "vanishes", "one-closes-in-split", "both-close-in-split"};
    std::vector<std::string> groups = {"1", "3"};
    std::vector<std::string> seeds = {"1"};
    size_t messages = 800;
    std::vector<std::string> traffics = {"mixed"};
    std::vector<std::string> stalls = {"none"};
    unsigned int stallAtMs = 100, stallMs = 500;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h")
        {
            Usage();
            return 0;
        }
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (option == "--rates")
            rates = Split(value);
        else if (option == "--ends")
            ends = Split(value);
        else if (option == "--groups")
            groups = Split(value);
        else if (option == "--seeds")
            seeds = Split(value);
        else if (option == "--messages")
            messages = std::strtoul(value.c_str(), nullptr, 10);
        else if (option == "--traffic")
            traffics = Split(value);
        else if (option == "--stalls")
            stalls = Split(value);
        else if (option == "--stall-at")
            stallAtMs = static_cast<unsigned int>(std::strtoul(value.c_str(), nullptr, 10));
        else if (option == "--stall-ms")
            stallMs = static_cast<unsigned int>(std::strtoul(value.c_str(), nullptr, 10));
        else
            return Usage();
    }
    const nettest::CaseEnd allEnds[] = {nettest::CaseEnd::OneCloses, nettest::CaseEnd::BothClose,
                                        nettest::CaseEnd::Vanishes, nettest::CaseEnd::OneClosesInSplit,
                                        nettest::CaseEnd::BothCloseInSplit};
    const nettest::Traffic allTraffic[] = {nettest::Traffic::Mixed, nettest::Traffic::Window};
    const nettest::Stall allStalls[] = {nettest::Stall::None, nettest::Stall::ProxyHolds, nettest::Stall::ReceiverPauses};
    size_t cases = 0, failed = 0;
    for (const std::string& trafficName : traffics)
    for (const std::string& stallName : stalls)
    for (const std::string& seed : seeds)
    for (const std::string& group : groups)
    for (const std::string& endName : ends)
        for (const std::string& rate : rates)
        {
            nettest::CaseSpec spec;
            if (!ParseName(endName, allEnds, nettest::CaseEndName, spec.end) ||
                !ParseName(trafficName, allTraffic, nettest::TrafficName, spec.traffic) ||
                !ParseName(stallName, allStalls, nettest::StallName, spec.stall))
                return Usage();
            spec.stallAtMs = stallAtMs;
            spec.stallMs = stallMs;
            spec.rate = std::strtod(rate.c_str(), nullptr) / 100.0;
            spec.clients = std::max<size_t>(1, std::strtoul(group.c_str(), nullptr, 10));
            spec.seed = static_cast<uint32_t>(std::strtoul(seed.c_str(), nullptr, 10));
            spec.messages = messages;
            const nettest::CaseOutcome outcome = nettest::RunCase(spec);
            ++cases;
            failed += outcome.faults.empty() ? 0 : 1;
            std::printf("%s%s%s%s rate %s%% clients %zu seed %u: %zu accepted, %zu delivered, %zu missing, %zu "
                        "counted, %zu ends 19, %zu ends 20, widest window %u, %.1f s: %s\n",
                        spec.traffic == nettest::Traffic::Mixed ? "" : "window ",
                        spec.stall == nettest::Stall::None ? "" : stallName.c_str(),
                        spec.stall == nettest::Stall::None ? "" : " ", endName.c_str(), rate.c_str(),
                        spec.clients, spec.seed, outcome.accepted, outcome.delivered, outcome.missing,
                        outcome.counted, outcome.cleanEnds, outcome.lostEnds, outcome.widestWindow,
                        outcome.seconds,
                        outcome.faults.empty() ? "ok" : (std::to_string(outcome.faults.size()) + " faults").c_str());
            const size_t shown = std::min<size_t>(outcome.faults.size(), 8);
            for (size_t f = 0; f < shown; ++f)
                std::printf("  fault: %s\n", outcome.faults[f].c_str());
            if (outcome.faults.size() > shown)
                std::printf("  and %zu more\n", outcome.faults.size() - shown);
            std::fflush(stdout);
        }
    std::printf("%zu cases, %zu with faults\n", cases, failed);
    return failed == 0 ? 0 : 1;
}
