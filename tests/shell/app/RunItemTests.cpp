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
