#pragma once
// What the player-program tests share: the fixture that writes the default
// data into a fresh folder, with a small-screen profile beside it, and runs
// the player on it, the seeded scripted run of ./run.sh, and readers of what
// a run leaves (its report lines, the text layout report, captured PNG
// frames).
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"
#include <gtest/gtest.h>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace playertest
{
namespace fs = std::filesystem;

// The report lines of a run: the game's log without the engine's timings.
std::string ReportLines(const std::string& output);
// The first line of the output that starts with the text (from the text on);
// empty when there is none.
std::string Line(const std::string& output, const std::string& start);
// How many times the text appears.
size_t Count(const std::string& output, const std::string& text);

// The PNG's pixels as RGBA, top row first; empty when it cannot be read.
std::vector<uint8_t> ReadPNG(const fs::path& path, int& width, int& height);

// A text of a frame as the content's layout report gives it (screen pixels,
// y from the foot of the screen).
struct ShownText
{
    std::string name;
    std::string text;
    float x = 0, y = 0, width = 0, height = 0, magnified = 0;
    std::array<int, 3> ink = {255, 255, 255};  // the glyphs' colour
};

struct Layout
{
    int width = 0, height = 0;
    std::vector<ShownText> texts;
    const ShownText* Find(const std::string& name) const;
};

// The last layout report of the output that starts before `before`.
Layout ReadLayout(const std::string& output, size_t before = std::string::npos);

// The seeded scripted run of ./run.sh: seed 1 (or the one given), virtual
// time, the default input script, to the script's end.
std::string SeededRunOptions(int seed = 1);
// A whole session of seed 1 in about half the frames: the seeded run's
// script with the waits after the run cut short (short-session-input.txt).
// For the tests that need a data home as a whole session leaves it.
std::string ShortSessionOptions();
// The save files (".sav") of a documents folder.
std::vector<fs::path> SaveFiles(const fs::path& documents);

// The device profile's screen at a smaller scale: the same screen in points
// (375 x 667) drawn at half the pixels each way. The game lays out, touches
// and plays in points, so a run on it takes the device's course and writes
// the device's saves and report lines, for a quarter of the software
// renderer's work. For the runs that read no pixel and no text layout; the
// fixture writes it beside the data (PlayerProgram::SmallScreen).
extern const char* const kSmallScreenProfile;
} // namespace playertest

class PlayerProgram : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The player on the default data, with its data home under the test's folder.
    ProgramRun RunPlayer(const std::string& extra);
    ProgramRun RunPlayerAt(const std::string& home, const std::string& extra);
    // The command that runs the player on the default data and the data home.
    std::string PlayerCommand(const std::filesystem::path& home, const std::string& extra) const;
    // The option that plays on the small-screen profile (kSmallScreenProfile).
    std::string SmallScreen() const;
    // Several runs of the player at once, each on its own data home (run i on
    // homes[i] with options[i]); the results in the same order.
    std::vector<ProgramRun> RunPlayersAtOnce(const std::vector<std::string>& homes,
                                             const std::vector<std::string>& options);

    // Writes the render check scene into a Data folder of its own and plays
    // it with the player options; a failed make-data run is a fatal failure.
    ProgramRun PlayRenderCheck(const std::string& extra);

    // For a test whose player runs read no pixel: from here on their
    // software renderer makes every draw but fills no pixel (Mesa's
    // LP_NO_RAST), for a sixth of the processor time; the game's course, its
    // report lines and saves are a drawn run's. Unless the environment gives
    // its own choice.
    static void DrawNoPixels();
    // For a test whose runs read no frame but those they capture: from here
    // on their players fill the pixels of those frames only (the player's
    // QUARN_FILL_CAPTURED_FRAMES_ONLY); the other frames make every draw.
    // Unless the environment gives its own choice.
    static void FillCapturedFramesOnly();

    // Each line appears, in this order.
    static void ExpectInOrder(const std::string& output, const std::vector<std::string>& lines);

    // The test's folder (removed with the fixture), m_Root its path.
    TempFolder m_Folder;
    std::filesystem::path m_Root;
    std::filesystem::path m_Data;
};
