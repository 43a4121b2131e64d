// The run's consumable item button as a player meets it, on a data home
// that one default session left (62 coins, the second character, the
// gift's five boosts): a tap on the button spends one boost, once a run,
// and the button goes with it; and a tap on the button beside a finger that
// holds the slope presses nothing on the slope.
#include "PlayerRun.h"
#include "Shot.h"
#include "StoredSave.h"
#include "game/services/SaveData.h"
#include "tests/support/RunProgram.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace runitemtest
{
// The item button's centre in the device's pixels (two a point), and the
// blue of its usable face.
constexpr int kButtonX = 637, kButtonY = 1133;
const playertest::RGB kUsableFace = {60, 120, 220};

// The pixels of the usable face's blue within 60 pixels of the button's
// centre.
int FacePixels(const fs::path& picture)
{
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = playertest::ReadPNG(picture, width, height);
    int count = 0;
    for (int y = kButtonY - 60; y <= kButtonY + 60; ++y)
        for (int x = kButtonX - 60; x <= kButtonX + 60; ++x)
        {
            const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
            if (x >= 0 && y >= 0 && x < width && y < height && i + 2 < pixels.size())
                count += playertest::Near({pixels[i], pixels[i + 1], pixels[i + 2]}, kUsableFace, 25) ? 1 : 0;
        }
    return count;
}

// The moments (" at T s") of the lines that start with the text.
std::vector<double> Moments(const std::string& output, const std::string& start)
{
    std::vector<double> moments;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(start, 0) == 0 && line.rfind(" at ") != std::string::npos)
            moments.push_back(std::stod(line.substr(line.rfind(" at ") + 4)));
    return moments;
}
} // namespace runitemtest

using runitemtest::FacePixels;

// Seed 8 on the played data home. Tapped: the play button at 4 s, the item
// button at 9 s and again at 11 s (gone by then, so a tap on the slope),
// the name entry's save once the run is over. Untouched: the play button
// only. Held: a finger holds the slope from 8.5 s to 12 s and another taps
// the item button at 9 s.
TEST_F(PlayerProgram, TheItemButtonSpendsOneBoostARunAndItsTapIsNoSlopePress)
{
    FillCapturedFramesOnly();
    const ProgramRun played =
        RunPlayerAt("played", SmallScreen() + " " + playertest::ShortSessionOptions() + " --frames 12000");
    ASSERT_EQ(played.status, 0) << played.output;
    const std::string stock = "Boost Stock";
    ASSERT_EQ(playertest::StoredInts(m_Root / "played" / "Documents", {stock})[stock], 5) << "the gift's boosts";
    // The gift gives only what a run can spend: no forms.
    const std::string forms = "Form Stock";
    EXPECT_EQ(playertest::StoredInts(m_Root / "played" / "Documents", {forms})[forms], 0) << "the gift gave forms";

    struct Session
    {
        const char* name;
        const char* script;
        int frames;
        std::vector<int> captures;
    };
    const Session sessions[] = {
        {"tapped",
         "4.0 begin 0 187.5 333.5\n4.05 end 0\n9.0 begin 0 318.5 566.7\n9.05 end 0\n11.0 begin 0 318.5 566.7\n"
         "11.05 end 0\n56.0 begin 0 187.5 546.9\n56.1 end 0\n57.0 wait\n",
         3600,
         {530, 560}},
        {"untouched", "4.0 begin 0 187.5 333.5\n4.05 end 0\n10.0 wait\n", 700, {530, 560}},
        {"held",
         "4.0 begin 0 187.5 333.5\n4.05 end 0\n8.5 begin 1 30 640\n9.0 begin 0 318.5 566.7\n9.05 end 0\n"
         "12.0 end 1\n13.0 wait\n",
         900,
         {}},
    };
    std::vector<std::string> homes, options;
    for (const Session& session : sessions)
    {
        fs::copy(m_Root / "played", m_Root / session.name, fs::copy_options::recursive);
        // The untouched run's save holds the five forms an earlier gift
        // gave: it loads and plays as any other, and keeps them.
        if (std::string(session.name) == "untouched")
        {
            ASSERT_TRUE(playertest::RewriteStoredSave(m_Root / session.name / "Documents", [&](Game::SaveData* save) {
                save->SetInt(mrt::StringNew(forms.c_str()), 5);
            }));
        }
        const fs::path script = m_Root / (std::string(session.name) + ".txt");
        std::ofstream(script) << session.script;
        // The runs that capture frames play on the device's screen (and fill
        // only those frames), the other on the small one.
        std::string option = (session.captures.empty() ? SmallScreen() : std::string()) +
                             " --virtual-time --seed 8 --frames " + std::to_string(session.frames) +
                             " --input-script " + ShellQuote(script);
        for (int frame : session.captures)
            option += " --capture-at " +
                      ShellQuote(std::to_string(frame) + ":" +
                                 (m_Root / (std::string(session.name) + std::to_string(frame) + ".png")).string());
        homes.push_back(session.name);
        options.push_back(option);
    }
    const std::vector<ProgramRun> runs = RunPlayersAtOnce(homes, options);
    for (const ProgramRun& run : runs)
        ASSERT_EQ(run.status, 0) << run.output;
    const ProgramRun &tapped = runs[0], &untouched = runs[1], &held = runs[2];
    EXPECT_EQ(untouched.output.find("damaged"), std::string::npos) << untouched.output;
    const std::map<std::string, int32_t> kept =
        playertest::StoredInts(m_Root / "untouched" / "Documents", {stock, forms});
    EXPECT_EQ(kept.at(stock), 5);
    EXPECT_EQ(kept.at(forms), 5) << "the earlier gift's forms are lost";

    // Before the tap both runs show the button's usable face; after it the
    // tapped run's button is gone for the rest of the run, the untouched
    // run's still there.
    for (const char* name : {"tapped", "untouched"})
        EXPECT_GT(FacePixels(m_Root / (std::string(name) + "530.png")), 2000) << name << ": no usable face at 8.8 s";
    EXPECT_EQ(FacePixels(m_Root / "tapped560.png"), 0) << "the used button still shows";
    EXPECT_GT(FacePixels(m_Root / "untouched560.png"), 2000);
    // The boost was spent: one of the stock, once, and saved with the run's
    // name; the second tap found no button.
    ExpectInOrder(tapped.output, {"Report: state Playing", "Report: state RunOver", "Report: state HighScore",
                                  "Report: name entry saved at "});
    EXPECT_EQ(playertest::StoredInts(m_Root / "tapped" / "Documents", {stock})[stock], 4);

    // The finger on the slope pressed once, at 8.5 s: the tap on the button
    // beside it neither let go of that hold nor pressed it again (a jump).
    ExpectInOrder(held.output, {"Report: state Playing at "});
    for (double at : runitemtest::Moments(held.output, "Report: sound \"ski jump\""))
        EXPECT_FALSE(at > 8.6 && at < 12.0) << "a jump at " << at << " s\n" << held.output;
}

namespace runitemtest
{
// The rows (top first, in the device's pixels, two a point) that hold at
// least `least` pixels near the colour in the columns from x0 to x1.
std::vector<int> RowsOf(const fs::path& picture, const playertest::RGB& colour, int x0, int x1, int least)
{
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = playertest::ReadPNG(picture, width, height);
    std::vector<int> rows;
    for (int y = 0; y < height; ++y)
    {
        int count = 0;
        for (int x = std::max(x0, 0); x <= x1 && x < width; ++x)
        {
            const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
            count += playertest::Near({pixels[i], pixels[i + 1], pixels[i + 2]}, colour, 30) ? 1 : 0;
        }
        if (count >= least)
            rows.push_back(y);
    }
    return rows;
}
} // namespace runitemtest

// "5 Boosts" bought in the shop on the played home (coins enough for it):
// the shop's stock counter shows the five more from the tap on Unlock, as
// the coins count down from it, and the counter's picture stays clear of
// the action button above Back and of Back while the bought icon flies in
// and the counter's punch grows it.
TEST_F(PlayerProgram, TheShopShowsABoughtStockFromTheTapClearOfItsButtons)
{
    FillCapturedFramesOnly();
    const ProgramRun played =
        RunPlayerAt("played", SmallScreen() + " " + playertest::ShortSessionOptions() + " --frames 12000");
    ASSERT_EQ(played.status, 0) << played.output;
    const fs::path documents = m_Root / "played" / "Documents";
    ASSERT_TRUE(playertest::RewriteStoredSave(documents, [](Game::SaveData* save) { save->Coins = 1000; }));
    const std::string stock = "Boost Stock";
    const int32_t before = playertest::StoredInts(documents, {stock})[stock];

    // The short session's course to its shop, which opens on the worlds and
    // boosts; then the pack (right of the world) at 64 s and Unlock at
    // 65.5 s. Frames: 0.3 s after the tap, every tenth of a second to the
    // end of the sequence, and the shop after it.
    const fs::path script = m_Root / "buy.txt";
    {
        std::ifstream in(QUARN_SHORT_SESSION_SCRIPT);
        std::ofstream out(script);
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#' && std::stod(line) < 64.0)
                out << line << "\n";
        out << "64.0 begin 0 327 247\n64.1 end 0\n65.5 begin 0 187.5 517.0\n65.6 end 0\n69.5 wait\n";
    }
    // On the device's screen, which fills the captured frames only.
    std::string options = "--virtual-time --seed 1 --input-script " + ShellQuote(script);
    std::vector<int> frames;
    for (int frame = 3948; frame <= 4140; frame += 6)
        frames.push_back(frame);
    for (int frame : frames)
        options += " --capture-at " + ShellQuote(std::to_string(frame) + ":" + (m_Root / (std::to_string(frame) + ".png")).string());
    const ProgramRun run = RunProgram("QUARN_REPORT_TEXT_LAYOUT=1 " + PlayerCommand(m_Root / "played", options));
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectInOrder(run.output, {"Report: shop category 1 (Worlds) shows \"5 Boosts\"", "Report: shop unlocks \"5 Boosts\""});
    EXPECT_EQ(playertest::StoredInts(documents, {stock})[stock], before + 5);

    const size_t first = run.output.find("Captured frame 3948 to ");
    ASSERT_NE(first, std::string::npos) << run.output;
    const playertest::ShownText* count = playertest::ReadLayout(run.output, first).Find("Stock Count");
    ASSERT_NE(count, nullptr) << run.output;
    EXPECT_EQ(count->text, std::to_string(before + 5)) << "the counter shows the stock before the purchase";

    // The frame's orange and the faces' colours in the columns of the
    // counter's picture; Back's and the action's rows come from the shop
    // after the sequence, where both show undimmed.
    const playertest::RGB frameOrange = {240, 175, 80}, back = {200, 70, 60}, unlock = {45, 140, 65};
    const fs::path after = m_Root / (std::to_string(frames.back()) + ".png");
    const std::vector<int> backRows = runitemtest::RowsOf(after, back, 240, 500, 120);
    const std::vector<int> unlockRows = runitemtest::RowsOf(after, unlock, 240, 500, 120);
    ASSERT_FALSE(backRows.empty());
    ASSERT_FALSE(unlockRows.empty());
    ASSERT_FALSE(runitemtest::RowsOf(after, frameOrange, 240, 350, 16).empty()) << "no counter picture";
    // The nearest the picture comes to either button over the sequence, in
    // pixels (0 where they overlap), and the frame it does so.
    auto gap = [](int row, const std::vector<int>& face) {
        return row < face.front() ? face.front() - row : row > face.back() ? row - face.back() : 0;
    };
    int nearestBack = 1 << 20, nearestUnlock = 1 << 20, backFrame = 0, unlockFrame = 0;
    for (int frame : frames)
        for (int row : runitemtest::RowsOf(m_Root / (std::to_string(frame) + ".png"), frameOrange, 240, 350, 16))
        {
            if (gap(row, backRows) < nearestBack)
                nearestBack = gap(row, backRows), backFrame = frame;
            if (gap(row, unlockRows) < nearestUnlock)
                nearestUnlock = gap(row, unlockRows), unlockFrame = frame;
        }
    // At least 5 points between the picture and either button.
    EXPECT_GE(nearestBack, 10) << "the counter's picture by Back, frame " << backFrame;
    EXPECT_GE(nearestUnlock, 10) << "the counter's picture by the action, frame " << unlockFrame;
}
