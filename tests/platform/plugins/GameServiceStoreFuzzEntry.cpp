/*
 * Stores the input as the service's file, opens the service on it and runs a sign-in, reports and
 * loads against whatever was read. The handlers ignore their answers, so a run fails only by
 * crashing or hanging. Closing the service and removing its files at the end lets the next input
 * start afresh.
 */
#include "GameServiceStoreFuzzEntry.h"
#include "platform/plugins/gamekit/GameKit.h"
#include "tests/support/TempFolder.h"
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

int GameServiceStoreFuzzOne(const uint8_t* data, size_t size)
{
    static TempFolder s_Folder;
    static const std::string s_File = s_Folder / "store.json";
    gk::service::SetLogSink([](const std::string&) {});
    std::ofstream(s_File, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                    static_cast<std::streamsize>(size));
    gk::service::Open(s_File);
    gk::LocalPlayer* local = gk::LocalPlayer::localPlayer();
    local->AuthenticateWithCompletionHandler([](gk::ErrorRef) {});
    // The sign-in is settled before the reports and loads are queued, so they all meet the same
    // player state.
    gk::service::WaitIdle();
    auto score = std::make_shared<gk::Score>("board");
    score->value = 42;
    // The handler holds a reference to its own object, which keeps the score alive until the
    // service lets go of the handler.
    score->ReportScoreWithCompletionHandler([score](gk::ErrorRef) {});
    auto achievement = std::make_shared<gk::Achievement>("first");
    achievement->percentComplete = 50;
    achievement->ReportAchievementWithCompletionHandler([achievement](gk::ErrorRef) {});
    auto board = std::make_shared<gk::Leaderboard>();
    board->category = "board";
    board->playerScope = 1;
    board->LoadScoresWithCompletionHandler([board](std::vector<gk::ScoreRef>, gk::ErrorRef) {});
    gk::LoadAchievements([](std::vector<gk::AchievementRef>, gk::ErrorRef) {});
    gk::LoadAchievementDescriptions([](std::vector<gk::AchievementDescriptionRef>, gk::ErrorRef) {});
    gk::LoadPlayersForIdentifiers({"G:ann", ""}, [](std::vector<gk::PlayerRef>, gk::ErrorRef) {});
    local->LoadFriendsWithCompletionHandler([](std::vector<std::string>, gk::ErrorRef) {});
    gk::service::WaitIdle();
    // The service lets go of the store before the files beside it are removed.
    gk::service::Close();
    std::remove(s_File.c_str());
    std::remove((s_File + ".damaged").c_str());
    std::remove((s_File + ".lock").c_str());
    return 0;
}
