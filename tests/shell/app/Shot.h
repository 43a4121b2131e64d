#pragma once
// A captured frame of a player run as the player-program tests read it: the
// log up to its capture, the content's layout report of its texts and its
// pixels; and the check that a player can read the named texts on it.
#include "PlayerRun.h"
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace playertest
{
typedef std::array<int, 3> RGB;

// Every channel within `by` of the other colour's.
bool Near(const RGB& a, const RGB& b, int by);

struct Shot
{
    std::string log;  // what the run printed up to this frame's capture
    Layout layout;
    std::vector<uint8_t> pixels;  // RGBA, top row first
    int width = 0, height = 0;

    // A pixel by layout coordinates (y up from the foot).
    RGB At(int x, int y) const;
    // Whether the point lies on a reported text, grown by the margin.
    bool InText(int x, int y, int margin) const;
    // How many pixels of each colour the text's rectangle holds.
    std::map<RGB, int> ColoursIn(const ShownText& t) const;
};

// The moment a run captured at `captured` (where its output reports the
// capture): the output up to there, the layout report and the picture.
Shot ShotAt(const std::string& output, size_t captured, const fs::path& picture);

// The contrast ratio of two colours (1 to 21), from their relative
// luminance.
double Contrast(const RGB& a, const RGB& b);

// What lies behind a text: the commonest colour of a band a few pixels
// around its rectangle, where no other text is.
RGB Behind(const Shot& shot, const ShownText& t);

// A player can read each named text of the frame: every text of that name
// is shown at least 12 pixels tall and magnified at most 1.5 times, lies
// inside the screen, intersects no other visible text, and its glyphs'
// colour has a contrast of at least 3:1 with what lies around it. A name
// that no text of the frame has is a failure.
void ExpectReadable(const Shot& shot, const std::vector<std::string>& names);
} // namespace playertest
