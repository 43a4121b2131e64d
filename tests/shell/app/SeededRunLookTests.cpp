// The seeded run seen as a player sees it: one player run plays the seeded
// script and captures the frames of the moments below, with the content's
// report of the texts on screen at each of them.
#include "PlayerRun.h"
#include "Shot.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using playertest::Near;
using playertest::RGB;
using playertest::Shot;
using playertest::ShotAt;

const RGB kSky = {120, 180, 235}, kSnow = {240, 245, 255}, kJacket = {220, 40, 40}, kSkis = {30, 30, 40},
          kWhite = {255, 255, 255},
          kPlayButton = {45, 140, 65}, kRowOnBackdrop = {27, 40, 73}, kMultiplierActive = {250, 205, 40},
          kMultiplierDropped = {120, 120, 130};

typedef std::function<void(const Shot&)> Check;

// Every check in turn.
Check All(std::vector<Check> checks)
{
    return [checks](const Shot& shot) {
        for (const Check& check : checks)
            check(shot);
    };
}

// The log has reported the line by this moment.
Check Reached(std::string line)
{
    return [line](const Shot& shot) { EXPECT_NE(shot.log.find(line), std::string::npos) << "not reached: " << line; };
}

// The named texts are shown, with text pixels in them: pixels far from the
// colour behind the text (the rectangle's commonest).
Check Shows(std::vector<std::string> names)
{
    return [names](const Shot& shot) {
        for (const std::string& name : names)
        {
            const playertest::ShownText* t = shot.layout.Find(name);
            ASSERT_NE(t, nullptr) << name << " is not shown";
            const std::map<RGB, int> counts = shot.ColoursIn(*t);
            RGB behind = {0, 0, 0};
            int most = 0;
            for (const auto& [colour, count] : counts)
                if (count > most)
                    std::tie(behind, most) = std::tie(colour, count);
            int inked = 0;
            for (const auto& [colour, count] : counts)
                inked += Near(colour, behind, 60) ? 0 : count;
            EXPECT_GT(inked, 20) << name << " has no text pixels";
        }
    };
}

// The skier's figure: its jacket's pixels. Around it (as far as its picture
// reaches) every pixel that no text covers is sky, snow or the figure's own
// colours, never the white of a backdrop.
void SkierAmongSkyAndSnow(const Shot& shot)
{
    int left = shot.width, right = -1, bottom = shot.height, top = -1;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (Near(shot.At(x, y), kJacket, 3))
            {
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = std::min(bottom, y);
                top = std::max(top, y);
            }
    ASSERT_GE(right, 0) << "no pixel of the skier's jacket";
    const int reach = std::max(right - left, top - bottom);
    int skyOrSnow = 0, backdrop = 0;
    for (int y = std::max(0, bottom - reach); y <= std::min(shot.height - 1, top + reach); ++y)
        for (int x = std::max(0, left - reach); x <= std::min(shot.width - 1, right + reach); ++x)
        {
            if (shot.InText(x, y, 2))
                continue;
            const RGB p = shot.At(x, y);
            skyOrSnow += Near(p, kSky, 3) || Near(p, kSnow, 3) ? 1 : 0;
            backdrop += Near(p, kWhite, 3) ? 1 : 0;
        }
    EXPECT_EQ(backdrop, 0) << "white backdrop pixels around the skier";
    EXPECT_GT(skyOrSnow, 0) << "no sky or snow around the skier";
}

// The figure in the colour stands on the snow, not above it: under its
// lowest pixel, in the columns it covers, the sky ends within a few pixels.
Check OnTheSnow(RGB figure)
{
    return [figure](const Shot& shot) {
        int closest = shot.height;
        for (int x = 0; x < shot.width; ++x)
        {
            int foot = -1;
            for (int y = 0; y < shot.height && foot < 0; ++y)
                foot = Near(shot.At(x, y), figure, 3) ? y : -1;
            if (foot < 0)
                continue;
            int gap = 0;
            while (foot - gap - 1 >= 0 && Near(shot.At(x, foot - gap - 1), kSky, 3))
                ++gap;
            closest = std::min(closest, gap);
        }
        ASSERT_LT(closest, shot.height) << "no pixel of the figure";
        EXPECT_LE(closest, 6) << "the figure stands " << closest << " pixels above the snow";
    };
}

// The named text covers no pixel of the figure in the colour.
Check Clear(std::string name, RGB figure)
{
    return [name, figure](const Shot& shot) {
        const playertest::ShownText* t = shot.layout.Find(name);
        ASSERT_NE(t, nullptr) << name << " is not shown";
        int covered = 0;
        for (const auto& [colour, count] : shot.ColoursIn(*t))
            covered += Near(colour, figure, 3) ? count : 0;
        EXPECT_EQ(covered, 0) << name << " lies over the figure";
    };
}

// The text of that name reads as given.
Check Says(std::string name, std::string text)
{
    return [name, text](const Shot& shot) {
        const playertest::ShownText* t = shot.layout.Find(name);
        ASSERT_NE(t, nullptr) << name << " is not shown";
        EXPECT_EQ(t->text.substr(0, text.size()), text) << name;
    };
}

// None of the named texts is shown.
Check NotShown(std::vector<std::string> names)
{
    return [names](const Shot& shot) {
        for (const std::string& name : names)
            EXPECT_EQ(shot.layout.Find(name), nullptr) << name << " is shown";
    };
}

// While one screen gives way to the next, no text of the one leaving lies
// over a text of the one coming.
Check ApartWhileMoving(std::vector<std::string> leaving, std::vector<std::string> coming)
{
    return [leaving, coming](const Shot& shot) {
        for (const playertest::ShownText& a : shot.layout.texts)
        {
            if (std::find(leaving.begin(), leaving.end(), a.name) == leaving.end())
                continue;
            for (const playertest::ShownText& b : shot.layout.texts)
            {
                if (std::find(coming.begin(), coming.end(), b.name) == coming.end())
                    continue;
                const bool apart =
                    a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
                EXPECT_TRUE(apart) << "\"" << a.name << "\" (" << a.text << ") lies over \"" << b.name << "\" ("
                                   << b.text << ")";
            }
        }
    };
}

// No empty picture box: hardly a pixel outside the texts is plain white (a
// picture that has lost its texture draws a block of thousands).
void NoWhiteBox(const Shot& shot)
{
    int white = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            white += Near(shot.At(x, y), kWhite, 3) && !shot.InText(x, y, 4) ? 1 : 0;
    EXPECT_LT(white, 2000) << white << " plain white pixels outside the texts";
}

// A frame of play is the game as played, not the pause screen that closing
// the application shows (the goals over the slope): the game has not been
// paused since it last played, no goal row is shown, and no white text lies
// outside the texts the layout reports.
void NotPaused(const Shot& shot)
{
    const size_t playing = shot.log.rfind("Report: state Playing");
    ASSERT_NE(playing, std::string::npos);
    EXPECT_EQ(shot.log.find("Report: state Paused", playing), std::string::npos) << "paused before the capture";
    EXPECT_EQ(shot.layout.Find("Goal Row Text"), nullptr) << "the pause screen's goal rows are shown";
    int stray = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            stray += Near(shot.At(x, y), kWhite, 3) && !shot.InText(x, y, 4) ? 1 : 0;
    EXPECT_EQ(stray, 0) << "white text pixels outside the shown texts";
}

// On the goal review the goal rows lie on the panel's backdrop, seen through
// each row's dark strip: in every row's rectangle the commonest colour is
// that, so no picture of the rank screen (badge, reward, pips) covers a row.
void GoalRowsOnTheBackdrop(const Shot& shot)
{
    for (const playertest::ShownText& row : shot.layout.texts)
    {
        if (row.name != "Goal Row Text")
            continue;
        const std::map<RGB, int> counts = shot.ColoursIn(row);
        const auto commonest = std::max_element(counts.begin(), counts.end(),
                                                [](const auto& a, const auto& b) { return a.second < b.second; });
        ASSERT_NE(commonest, counts.end()) << row.text;
        const RGB c = commonest->first;
        EXPECT_TRUE(Near(c, kRowOnBackdrop, 4))
            << "\"" << row.text << "\" lies on " << c[0] << "," << c[1] << "," << c[2] << ", not on the backdrop";
    }
}

// The rank-up's reward lines read as a table: every line's text starts in
// one column beside the icons (the rank line's at most slightly indented),
// and each bonus counter lies in a column of its own, right of every text.
void RewardLinesInTheirColumns(const Shot& shot)
{
    std::vector<const playertest::ShownText*> lines, counters;
    for (const playertest::ShownText& t : shot.layout.texts)
    {
        if (t.name == "Line Text")
            lines.push_back(&t);
        else if (t.name == "Line Counter Text")
            counters.push_back(&t);
    }
    ASSERT_GE(lines.size(), 2u) << "fewer than two reward lines shown";
    ASSERT_FALSE(counters.empty()) << "no bonus counter shown";
    float left = float(shot.width);
    for (const playertest::ShownText* line : lines)
        left = std::min(left, line->x);
    for (const playertest::ShownText* line : lines)
    {
        EXPECT_LE(line->x - left, 20.0f) << "\"" << line->text << "\" starts " << line->x - left
                                          << " pixels right of the other lines' texts";
        for (const playertest::ShownText* counter : counters)
            EXPECT_LT(line->x + line->width, counter->x)
                << "\"" << line->text << "\" reaches into the counter's column (" << counter->text << ")";
    }
}

// The multiplier's level bar, at the right under the score, is shown in the
// colour (thousands of the top right quarter's pixels have it) or not at all
// (none has it).
Check MultiplierBar(RGB colour, bool shown)
{
    return [colour, shown](const Shot& shot) {
        int pixels = 0;
        for (int y = shot.height * 3 / 4; y < shot.height; ++y)
            for (int x = shot.width / 2; x < shot.width; ++x)
                pixels += Near(shot.At(x, y), colour, 3) ? 1 : 0;
        if (shown)
            EXPECT_GT(pixels, 2000) << "the multiplier's bar is not shown in " << colour[0] << "," << colour[1] << ","
                                    << colour[2];
        else
            EXPECT_EQ(pixels, 0) << "the multiplier's bar is shown in " << colour[0] << "," << colour[1] << ","
                                 << colour[2];
    };
}

// The text's glyphs are drawn in the ink the layout reports for it (its own
// colour times its material's colour and tint): dozens of the pixels of its
// rectangle have that colour.
Check InkDrawn(std::string name)
{
    return [name](const Shot& shot) {
        const playertest::ShownText* t = shot.layout.Find(name);
        ASSERT_NE(t, nullptr) << name << " is not shown";
        int inked = 0;
        for (const auto& [colour, count] : shot.ColoursIn(*t))
            inked += Near(colour, t->ink, 3) ? count : 0;
        EXPECT_GT(inked, 30) << name << " is not drawn in " << t->ink[0] << "," << t->ink[1] << "," << t->ink[2];
    };
}

// Once the multiplier has dropped its label is empty, so no longer shown.
void MultiplierLabelGone(const Shot& shot)
{
    EXPECT_EQ(shot.layout.Find("Multiplier Label"), nullptr) << "the dropped multiplier's label is shown";
}

// A player can read each named text of the frame (playertest::ExpectReadable):
// shown at least 12 pixels tall, magnified at most 1.5 times, inside the
// screen, clear of every other text and at 3:1 contrast with what lies
// around it.
Check Readable(std::vector<std::string> names)
{
    return [names](const Shot& shot) { playertest::ExpectReadable(shot, names); };
}

// What every moment shows: a whole, opaque picture of the screen; every
// text inside the screen, apart from every other and drawn at most 1.5 times
// its glyphs' size; the play button's label on the button.
void EveryMoment(const Shot& shot)
{
    ASSERT_EQ(shot.width, shot.layout.width);
    ASSERT_EQ(shot.height, shot.layout.height);
    size_t seeThrough = 0;
    for (size_t i = 3; i < shot.pixels.size(); i += 4)
        seeThrough += shot.pixels[i] != 255 ? 1 : 0;
    EXPECT_EQ(seeThrough, 0u) << "pixels of the captured PNG that are not opaque";
    const std::vector<playertest::ShownText>& texts = shot.layout.texts;
    for (size_t i = 0; i < texts.size(); ++i)
    {
        const playertest::ShownText& a = texts[i];
        EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= float(shot.width) && a.y + a.height <= float(shot.height))
            << "\"" << a.name << "\" (" << a.text << ") leaves the screen: " << a.x << "," << a.y << " " << a.width
            << "x" << a.height;
        EXPECT_LE(a.magnified, 1.5f) << "\"" << a.name << "\" (" << a.text << ") is magnified " << a.magnified;
        for (size_t j = i + 1; j < texts.size(); ++j)
        {
            const playertest::ShownText& b = texts[j];
            const bool apart =
                a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << "\"" << a.name << "\" (" << a.text << ") overlaps \"" << b.name << "\" (" << b.text
                               << ")";
        }
    }
    if (const playertest::ShownText* play = shot.layout.Find("Play Caption"))
    {
        const int y = int(play->y + play->height / 2);
        EXPECT_TRUE(Near(shot.At(int(play->x) - 10, y), kPlayButton, 3)) << "the play label is not on the button";
        EXPECT_TRUE(Near(shot.At(int(play->x + play->width) + 10, y), kPlayButton, 3))
            << "the play label is not on the button";
    }
}

// The help viewer stands in front of the title's panel, which its last page
// brings in: where the viewer's backdrop (its foot 0.3 units above the
// middle of the screen's 10) meets the top of Play (0.75 above it), in Play's
// columns, no pixel is Play's green.
void HelpInFrontOfPlay(const Shot& shot)
{
    const float unit = float(shot.height) / 10.0f;
    int green = 0;
    for (int y = int(5.35f * unit); y <= int(5.7f * unit); ++y)
        for (int x = int(float(shot.width) / 2.0f - 1.9f * unit); x <= int(float(shot.width) / 2.0f + 1.9f * unit); ++x)
            green += Near(shot.At(x, y), kPlayButton, 3) ? 1 : 0;
    EXPECT_EQ(green, 0) << "Play is drawn over the help";
}

// The gift's Collect button lies below the popup's frame, clear of it: just
// above the button's face, across its width, is the sky around the popup.
void CollectBelowTheGiftsFrame(const Shot& shot)
{
    const float unit = float(shot.height) / 10.0f;
    const int left = int(float(shot.width) / 2.0f - 1.9f * unit), right = int(float(shot.width) / 2.0f + 1.9f * unit);
    int top = -1;
    for (int y = shot.height / 2; y >= 0 && top < 0; --y)
        top = Near(shot.At(left + 4, y), kPlayButton, 3) ? y : -1;
    ASSERT_GE(top, 0) << "no Collect button below the middle";
    int frame = 0;
    for (int y = top + 1; y <= top + 10; ++y)
        for (int x = left; x <= right; ++x)
            frame += Near(shot.At(x, y), kSky, 3) ? 0 : 1;
    EXPECT_EQ(frame, 0) << "the popup's frame lies on the Collect button";
}

// A moment of the run: the frame it is captured at (60 frames a second of
// virtual time), its name, and what it shows besides what every moment shows.
struct Moment
{
    int frame;
    const char* name;
    Check check;
    // A frame between two screens, their texts on the move across the
    // screen's edges: only its picture is checked as every moment's is.
    bool moving = false;
};

// A frame of play: the skier on the slope with the score shown.
Check Playing(const char* reached)
{
    return All({Reached(reached), Shows({"Score Text"}), Readable({"Score Text"}), SkierAmongSkyAndSnow, NotPaused});
}

// The moments, one line each: the help's two pages on the first launch and
// its page as it closes (its picture kept while it slides away, as again
// when the characters' help closes after the run); the title after the run; four while playing (12.5 s on the snow, 13 s, 15 s in
// the air after a jump, 20 s mounted on the creature), a goal's notice over
// the slope (clear of the rider), the multiplier's label at x3 in its tint
// beside the points total, the multiplier's grey bar after the
// dismount dropped it (its panel slides away 1.5 s later) and the
// belly-slider on the snow; the run over, the goal review while it takes no
// tap (no prompt to tap), the rank-up's first moment (its heading alone)
// and its lines (their texts in one column, the counter in its own), the
// goal review waiting for its tap, the review giving way to the name entry
// (their texts apart as they pass), the name entry before
// and after the name is typed (the script taps the field first, and the
// name typed then is the one saved), the summary with its high-score list
// and the shop (its worlds with the boosts chosen beside the
// world of another group, and its second character chosen, the frame before
// the script's tap on the unlock button at 141 s) and the gift with its
// Collect below its frame. On the screens around the run every text the
// content places there is checked by name for what a player needs to read it. A new
// moment is one more line: its frame, its name and its check.
const std::vector<Moment>& Moments()
{
    static const std::vector<Moment> moments = {
        {400, "help page 1",
         All({Reached("Report: help viewer opened (automatic, kind 0) page 1 of 2"), Shows({"Popup Title"}),
              Readable({"Popup Title"})})},
        {500, "help page 2",
         All({Reached("Report: help viewer page 2 of 2"), Shows({"Popup Title"}), Readable({"Popup Title"}),
              HelpInFrontOfPlay})},
        {540, "help closing", All({Reached("Report: state RunStarting"), Shows({"Popup Title"}), NoWhiteBox})},
        {750, "on the snow", All({Playing("Report: state Playing"), OnTheSnow(kSkis)})},
        {780, "playing", Playing("Report: state Playing")},
        {900, "in the air", Playing("Report: state Playing")},
        {1066, "goal notice",
         All({Playing("Report: form timed (PlayerSkierMounted)"), Clear("Notice Text", kJacket),
              Readable({"Notice Text", "Score Text", "Score Label", "Score Bonus"})})},
        {1200, "mounted", Playing("Report: form timed (PlayerSkierMounted)")},
        {1460, "multiplier x3",
         All({Reached("Report: multiplier x3"), Says("Multiplier Label", "x3"), Says("Points Total", "11"),
              InkDrawn("Multiplier Label"),
              Readable({"Multiplier Label", "Points Total", "Score Text", "Score Label", "Score Bonus"})})},
        {1540, "multiplier dropped",
         All({Reached("Report: multiplier x3"), MultiplierLabelGone, MultiplierBar(kMultiplierDropped, true),
              MultiplierBar(kMultiplierActive, false)})},
        {1604, "belly-sliding",
         All({Reached("Report: form bellyslide"), OnTheSnow(kJacket), MultiplierBar(kMultiplierDropped, false),
              MultiplierBar(kMultiplierActive, false)})},
        {1950, "run over", All({Reached("Report: state RunOver"), Shows({"Run Over Caption", "Score Text"})})},
        {2100, "goal review before its tap",
         All({Reached("Report: rank screen state 1"), Shows({"Run Over Caption", "Goal Row Text"}),
              NotShown({"Review Prompt"})})},
        {2200, "rank-up coming",
         All({Reached("Report: rank screen state 4, rank 2"), Shows({"Rank Up Heading"}), Readable({"Rank Up Heading"}),
              NotShown({"Rank Up Title"})})},
        {2600, "rank-up",
         All({Reached("Report: rank screen state 4, rank 2"), Shows({"Rank Up Title", "Line Text"}),
              Readable({"Rank Up Heading", "Rank Up Title", "Line Text", "Line Counter Text"}),
              RewardLinesInTheirColumns})},
        {3300, "goal review",
         All({Reached("Report: rank screen state 7"), Shows({"Run Over Caption", "Goal Row Text"}), GoalRowsOnTheBackdrop,
              Readable({"Run Over Caption", "Rank Title", "Goal Row Text", "Review Prompt"})})},
        {5405, "review giving way to the name entry",
         All({Reached("Report: name entry \"\", score 890, keyboard open"),
              ApartWhileMoving({"Goal Row Text", "Rank Title", "Review Prompt"},
                               {"Results Caption", "Name Prompt", "Results Score", "Edit Name Caption",
                                "Save Name Caption"})}),
         true},
        {5600, "name entry",
         All({Reached("Report: name entry \"\", score 890, keyboard open"), Shows({"Results Caption", "Name Prompt"}),
              Readable({"Run Over Caption", "Results Caption", "Name Prompt", "Results Score", "Edit Name Caption",
                        "Save Name Caption"})})},
        {7920, "name typed",
         All({Says("Results(Clone)", "Ada"), Readable({"Results(Clone)", "Results Score", "Results Caption"})})},
        {8200, "summary",
         All({Reached("Report: state Summary"), Reached("Report: high scores [Ada 890 new]"),
              Shows({"Summary Score Caption", "Score Text", "Exit Caption", "Shop Button Caption"}),
              Readable({"Summary Score Caption", "Score Text", "Run Over Caption", "Item Name", "Row Name", "Row Score",
                        "Record Value", "Record Name", "Shop Button Caption", "Exit Caption"})})},
        {8320, "shop's worlds",
         All({Reached("Report: shop category 1 (Worlds) shows \"5 Boosts\""),
              Readable({"Shop Caption", "Shop Coins", "Worlds Tab Caption", "Characters Tab Caption", "Group Name",
                        "View Price", "Shop Item Title", "Shop Item Description", "Unlock Button Caption",
                        "Stock Count", "Shop Exit Caption"})})},
        {8458, "shop",
         All({Reached("Report: shop category 2 (Characters) shows \"Glider\""),
              Shows({"Shop Caption", "Shop Coins", "Worlds Tab Caption", "Characters Tab Caption", "Shop Item Title",
                     "Unlock Button Caption", "Shop Exit Caption"}),
              Readable({"Shop Caption", "Shop Coins", "Worlds Tab Caption", "Characters Tab Caption", "Group Name",
                        "View Price", "View New Caption", "Shop Item Title", "Shop Item Description",
                        "Unlock Button Caption", "Shop Exit Caption"})})},
        {9060, "gift's Collect",
         All({Reached("Report: popup GiftPopup appeared"), Shows({"Gift Dialog Caption"}), Readable({"Gift Dialog Caption"}),
              CollectBelowTheGiftsFrame})},
        {9240, "characters' help closing",
         All({Reached("Report: help viewer opened (automatic, kind 2)"), Shows({"Popup Title"}), NoWhiteBox})},
        {9330, "title",
         All({Reached("Report: help viewer closed"), Shows({"Title Caption", "Play Caption"}),
              Readable({"Title Caption", "Play Caption"})})},
    };
    return moments;
}
} // namespace

// The seeded run seen as a player sees it, at each moment of the table: the
// content's layout report gives every visible text's screen rectangle in the
// frame captured there, and the pictures are checked by their pixels.
TEST_F(PlayerProgram, TheSeededRunLooksRightAtEachMoment)
{
    FillCapturedFramesOnly();
    int last = 0;
    std::string captures;
    for (const Moment& moment : Moments())
    {
        last = std::max(last, moment.frame);
        captures += " --capture-at " + ShellQuote(std::to_string(moment.frame) + ":" +
                                                  (m_Root / (std::to_string(moment.frame) + ".png")).string());
    }
    // The frame limit closes the run once the last moment has been drawn.
    const ProgramRun run = RunProgram("QUARN_REPORT_TEXT_LAYOUT=1 " + std::string(QUARN_PLAYER_PROGRAM) + " --data " +
                                      ShellQuote(m_Data) + " --data-home " + ShellQuote(m_Root / "home") + " " +
                                      playertest::SeededRunOptions() + " --frames " + std::to_string(last + 1) + captures);
    ASSERT_EQ(run.status, 0) << run.output;
    for (const Moment& moment : Moments())
    {
        SCOPED_TRACE(std::string(moment.name) + " (frame " + std::to_string(moment.frame) + ")");
        const fs::path picture = m_Root / (std::to_string(moment.frame) + ".png");
        const size_t captured = run.output.find("Captured frame " + std::to_string(moment.frame) + " to ");
        ASSERT_NE(captured, std::string::npos) << run.output;
        const Shot shot = ShotAt(run.output, captured, picture);
        ASSERT_FALSE(shot.pixels.empty()) << run.output;
        if (!moment.moving)
            EveryMoment(shot);
        moment.check(shot);
    }
}

// --capture writes the last frame presented before the close begins, as the
// player saw it: a frame of the scripted run while the skier is on the slope
// (12 s of virtual time), not the pause screen that the close shows. The sky's
// colour at the top corners, the snow of the slope along the foot, and the
// skier's red jacket somewhere between; the PNG is opaque.
TEST_F(PlayerProgram, AFrameDuringTheRunShowsTheSkyTheSlopeAndTheSkier)
{
    FillCapturedFramesOnly();
    const ProgramRun run = RunProgram("QUARN_REPORT_TEXT_LAYOUT=1 " + std::string(QUARN_PLAYER_PROGRAM) + " --data " +
                                      ShellQuote(m_Data) + " --data-home " + ShellQuote(m_Root / "home") + " " +
                                      playertest::SeededRunOptions() + " --frames 720 --capture " +
                                      ShellQuote(m_Root / "run.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectInOrder(run.output, {"Report: state Playing", "Captured the last presented frame to ",
                               "-> applicationWillResignActive()", "Report: state Paused"});
    const size_t captured = run.output.find("Captured the last presented frame to ");
    const Shot shot = ShotAt(run.output, captured, m_Root / "run.png");
    ASSERT_FALSE(shot.pixels.empty()) << run.output;
    EveryMoment(shot);
    NotPaused(shot);
    EXPECT_TRUE(Near(shot.At(0, shot.height - 1), kSky, 3));
    EXPECT_TRUE(Near(shot.At(shot.width - 1, shot.height - 1), kSky, 3));
    bool slope = false;
    for (int x = 0; x < shot.width && !slope; ++x)
        slope = Near(shot.At(x, 0), kSnow, 3);
    EXPECT_TRUE(slope) << "no snow along the foot of the frame";
    SkierAmongSkyAndSnow(shot);
}

// The pause toggle at the top right of the play panel: how many of the
// pixels around it are the yellow of its sign to go on, and how many the
// pale face of its pause sign.
struct PauseSign
{
    int yellow = 0, pale = 0;
};
PauseSign PauseSignAt(const Shot& shot)
{
    // 2.2 units right of the middle and 4.3 up, of the 10 units the screen
    // is tall.
    const float unit = float(shot.height) / 10.0f;
    const int cx = int(float(shot.width) / 2.0f + 2.2f * unit), cy = int(float(shot.height) / 2.0f + 4.3f * unit);
    const int reach = int(0.35f * unit);
    PauseSign sign;
    for (int y = cy - reach; y <= cy + reach; ++y)
        for (int x = cx - reach; x <= cx + reach; ++x)
        {
            const RGB p = shot.At(x, y);
            sign.yellow += p[0] > 200 && p[1] > 160 && p[2] < 110 ? 1 : 0;
            sign.pale += p[0] > 190 && p[1] > 190 && p[2] > 195 ? 1 : 0;
        }
    return sign;
}

// Pausing shows the pause screen: a run paused 1 s after the skier is on the
// slope, by a tap on the pause button (top right), shows its panel with the
// goals and the resume button, each text readable. The pause button shows
// its pause sign while the game runs, before the pause as after the resume
// button went on with the run, and the sign to go on while it is paused.
TEST_F(PlayerProgram, APausedRunShowsThePauseScreenReadably)
{
    FillCapturedFramesOnly();
    const fs::path script = m_Root / "pause.txt";
    std::ofstream(script) << "8.0 begin 0 307.5 520.3\n8.1 end 0\n9.0 begin 0 187.5 333.5\n9.1 end 0\n"
                             "13.0 begin 0 334 46.5\n13.1 end 0\n16.5 begin 0 187.5 460.2\n16.6 end 0\n19.0 wait\n";
    std::string captures;
    for (int frame : {750, 960, 1080})
        captures += " --capture-at " + ShellQuote(std::to_string(frame) + ":" + (m_Root / (std::to_string(frame) + ".png")).string());
    const ProgramRun run = RunProgram("QUARN_REPORT_TEXT_LAYOUT=1 " + std::string(QUARN_PLAYER_PROGRAM) + " --data " +
                                      ShellQuote(m_Data) + " --data-home " + ShellQuote(m_Root / "home") +
                                      " --virtual-time --seed 1 --frames 1081 --input-script " + ShellQuote(script) +
                                      captures);
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectInOrder(run.output, {"Report: state Playing", "Captured frame 750 to ", "Report: state Paused",
                               "Captured frame 960 to ", "Report: state Playing", "Captured frame 1080 to "});
    std::map<int, Shot> shots;
    for (int frame : {750, 960, 1080})
    {
        const size_t captured = run.output.find("Captured frame " + std::to_string(frame) + " to ");
        ASSERT_NE(captured, std::string::npos) << run.output;
        shots[frame] = ShotAt(run.output, captured, m_Root / (std::to_string(frame) + ".png"));
        ASSERT_FALSE(shots[frame].pixels.empty()) << run.output;
    }
    const Shot& shot = shots[960];
    EveryMoment(shot);
    All({Reached("Report: state Paused"), Shows({"Pause Caption", "Resume Caption"}),
         Readable({"Pause Caption", "Resume Caption", "Goal Row Text"})})(shot);
    for (const auto& [frame, paused] : {std::pair(750, false), std::pair(960, true), std::pair(1080, false)})
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const PauseSign sign = PauseSignAt(shots[frame]);
        if (paused)
            EXPECT_GT(sign.yellow, 400) << "no sign to go on while paused";
        else
        {
            EXPECT_EQ(sign.yellow, 0) << "the sign to go on while the game runs";
            EXPECT_GT(sign.pale, 400) << "no pause sign while the game runs";
        }
    }
}
