#pragma once
// An item the runs are played on: it has a high-score table of its own
// (under its key) and a character scale for its name on the high-score
// screen.
#include "game/services/Item.h"

namespace Game
{
struct ScoredItem : Item
{
    mrt::String* HighScoreKey;
    float NameScale;

    void Constructor();
};
} // namespace Game
