// The advertising SDK stand-in: its credentials from the build's
// configuration file, answers at later pumps, and the test control.
#include "platform/plugins/AdvertisingSdk.h"
#include "tests/support/TempFolder.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace
{
using Sdk = plugins::AdvertisingSdk;

TEST(AdvertisingSdk, CredentialsComeFromTheConfigurationFileAndAreNeverLogged)
{
    TempFolder folder;
    const std::string file = folder / "advertising.cfg";
    std::vector<std::string> log;
    // Collects the lines the reader reports; the references stay valid because log outlives each
    // call.
    auto sink = [&](const std::string& line) { log.push_back(line); };

    EXPECT_TRUE(Sdk::ReadCredentials(file, sink).Empty()) << "no file: advertising off";
    EXPECT_TRUE(log.empty());

    // Each row gives a file's text, the credentials expected from it and whether one line is
    // logged. A malformed line or unknown key turns everything off, even when the other line is
    // good.
    const struct
    {
        const char* text;
        const char* appId;
        const char* signature;
        bool logged;
    } cases[] = {
        {"app_id = id-123\napp_signature = sig-456\n", "id-123", "sig-456", false},
        {"# the build's keys\r\n\r\napp_id=id-123 # trailing comment\r\napp_signature=sig-456\r\n", "id-123", "sig-456",
         false},
        {"app_signature = sig-456\n", "", "sig-456", false}, // no id: advertising off
        {"app_id id-123\napp_signature = sig-456\n", "", "", true},
        {"app_id = id-123\nsecret = sig-456\n", "", "", true},
    };
    for (const auto& c : cases)
    {
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before it is read. Binary mode keeps the \r\n rows as written.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        log.clear();
        const plugins::AdvertisingCredentials credentials = Sdk::ReadCredentials(file, sink);
        EXPECT_EQ(credentials.appId, c.appId) << c.text;
        // The signature is compared only where an id is expected; without an id advertising is
        // off, so the signature column of such rows is not tested.
        if (c.appId[0] != '\0')
        {
            EXPECT_EQ(credentials.appSignature, c.signature) << c.text;
        }
        EXPECT_EQ(log.size(), c.logged ? 1u : 0u) << c.text;
        // A report may say what is wrong with the file but must not quote the values, even where
        // the faulty line holds one.
        for (const std::string& line : log)
        {
            EXPECT_EQ(line.find("id-123"), std::string::npos) << line;
            EXPECT_EQ(line.find("sig-456"), std::string::npos) << line;
        }
    }
}

// What stands in place of the configuration and is no file (a folder, read
// as an empty file; a FIFO, whose blocking open waited for a writer for ever) is refused at once
// with one line that says what it is: advertising is off.
TEST(AdvertisingSdk, AConfigurationThatIsNoFileIsRefusedAtOnce)
{
    TempFolder folder;
    // Nothing ever opens the FIFO for writing, so a reader that opened it in blocking mode would
    // hang the test here instead of failing it.
    ASSERT_EQ(mkfifo((folder / "fifo.cfg").c_str(), 0644), 0);
    std::filesystem::create_directory(folder / "folder.cfg");
    for (const auto& [name, kind] : std::vector<std::pair<std::string, std::string>>{
             {"folder.cfg", "a directory, not a file"}, {"fifo.cfg", "a FIFO, not a file"}})
    {
        std::vector<std::string> log;
        EXPECT_TRUE(Sdk::ReadCredentials(folder / name, [&](const std::string& line) { log.push_back(line); }).Empty());
        // Comparing the whole vector demands exactly one line, with the full path and the kind of
        // thing found.
        EXPECT_EQ(log, std::vector<std::string>{"Advertising: the configuration " + (folder / name) + " is " + kind +
                                                "; advertising is off"});
    }
}

TEST(AdvertisingSdk, CacheAndShowAnswerAfterTheirPumpsAndNeverWithinTheCall)
{
    Sdk sdk;
    std::vector<std::string> events;
    Sdk::Listener listener;
    listener.interstitialCached = [&](const std::string& at) { events.push_back("cached[" + at + "]"); };
    listener.interstitialFailedToLoad = [&](const std::string&, const std::string& e) {
        events.push_back("failed " + e);
    };
    listener.interstitialFinished = [&](const std::string&, Sdk::FinishReason r) {
        events.push_back("finished " + std::to_string(static_cast<int>(r)));
    };
    sdk.Subscribe(listener);

    // Not started: requests are recorded and never answered.
    sdk.CacheInterstitial("");
    sdk.Pump();
    EXPECT_TRUE(events.empty());

    sdk.Start("id-123", "sig-456", true);
    // The numbers are pumps to wait before a cache and a show are answered. With 2, two pumps stay
    // silent and the third answers; with 1, the show is answered by the second.
    sdk.SetTiming(2, 1, Sdk::FinishReason::kClicked);
    sdk.CacheInterstitial("");
    EXPECT_TRUE(events.empty());
    sdk.Pump();
    sdk.Pump();
    EXPECT_TRUE(events.empty());
    sdk.Pump();
    EXPECT_EQ(events, (std::vector<std::string>{"cached[]"}));
    sdk.ShowInterstitial("");
    sdk.Pump();
    sdk.Pump();
    // The listener prints the reason as a number, and 2 is the value of kClicked set above.
    EXPECT_EQ(events.back(), "finished 2");

    events.clear();
    // Answers are queued and used up one per request, in order: the first cache fails, the second
    // is never answered and the third waits four pumps.
    sdk.SetNextAnswer(Sdk::Answer::kFail, "No fill");
    sdk.SetNextAnswer(Sdk::Answer::kNever);
    sdk.SetNextAnswer(Sdk::Answer::kHoldBack, "", 4);
    sdk.CacheInterstitial("");
    sdk.CacheInterstitial("");
    sdk.CacheInterstitial("");
    // Five pumps cover the longest wait, four silent ones and the one that answers. The failure
    // keeps the normal wait of 2, so it arrives first.
    for (int i = 0; i < 5; ++i)
        sdk.Pump();
    EXPECT_EQ(events, (std::vector<std::string>{"failed No fill", "cached[]"}));
    // Each request is recorded, including the one before Start and the one never answered. The
    // start entry holds the id and the flag as 1, but not the signature.
    EXPECT_EQ(sdk.Calls(), (std::vector<std::string>{"cache ", "start id-123 1", "cache ", "show ", "cache ", "cache ",
                                                     "cache "}))
        << "the start shows the app id only";
}
} // namespace
