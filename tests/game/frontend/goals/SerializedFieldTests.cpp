// The stored form of the goal displays: their settings in field order after
// the behaviour's own fields, with their constructors' defaults; run-time
// state is not stored.
#include "GoalsTestSupport.h"
#include "tests/game/GameTestSupport.h"

namespace goalstest
{
namespace
{
using gametest::Fields;
using gametest::ScriptFields;

using SerializedFieldTest = GoalsTest;

// The expected lists are exact: a stored field that is added, dropped, renamed, moved or given
// another type fails the comparison, so a change to a display's settings has to be made here too.
// Defaults are checked separately on the same objects.
TEST_F(SerializedFieldTest, GoalDisplaysInOrder)
{
    // Nothing is assigned between creating the component and reading it, so the values below are
    // the ones its own set-up left.
    GoalsPanel* panel = Script<GoalsPanel>(Track(NewGameObject("Goals")));
    // The list stands in its own parentheses because the macro would otherwise split its arguments
    // at the commas inside the braces.
    EXPECT_EQ(ScriptFields(*Behaviour(panel)),
              (Fields{{"rowPrefab", "PPtr<$GoalRow>"},       {"doneSound", "PPtr<$SoundAsset>"},
                      {"anchorMenu", "Vector3f"},            {"anchorMenuAlt", "Vector3f"},
                      {"anchorPlay", "Vector3f"},            {"anchorPaused", "Vector3f"},
                      {"hiddenPoint", "Vector3f"},           {"showDuration", "float"},
                      {"hideDuration", "float"},             {"rowAnchor", "PPtr<$Transform>"},
                      {"rowSpacing", "float"},               {"rowMoveTime", "float"},
                      {"slideOffset", "Vector3f"},           {"normalColour", "ColorRGBA"},
                      {"highlightColour", "ColorRGBA"},      {"emptyObject", "PPtr<$GameObject>"},
                      {"extraObjectA", "PPtr<$GameObject>"}, {"extraObjectB", "PPtr<$GameObject>"}}));
    // Exact equality works for these floats because 0.5 and 1.5 have exact binary forms; the
    // vectors go through ExpectNear instead.
    EXPECT_EQ(panel->showDuration, 0.5f);
    EXPECT_EQ(panel->hideDuration, 0.5f);
    EXPECT_EQ(panel->rowSpacing, 1.5f);
    EXPECT_EQ(panel->rowMoveTime, 0.5f);
    ExpectNear(panel->slideOffset, V(0, -10, 0));

    GoalRow* row = Script<GoalRow>(Track(NewGameObject("Row")));
    EXPECT_EQ(ScriptFields(*Behaviour(row)),
              (Fields{{"label", "PPtr<$ShadowText>"},
                      {"labelPlain", "Vector3f"},
                      {"labelWithIcon", "Vector3f"},
                      {"checkMark", "PPtr<$GameObject>"},
                      {"newBadge", "PPtr<$GameObject>"},
                      {"iconRenderer", "PPtr<$Renderer>"}}));
    // The two label positions differ only in x, by 0.8: a row with an icon starts its text at 1.5
    // instead of 0.7.
    ExpectNear(row->labelPlain, V(0.7f, 0, 0));
    ExpectNear(row->labelWithIcon, V(1.5f, 0, 0));

    NoticeBanner* banner = Script<NoticeBanner>(Track(NewGameObject("Banner")));
    EXPECT_EQ(ScriptFields(*Behaviour(banner)), (Fields{{"label", "PPtr<$ShadowText>"},
                                                        {"moveTime", "float"},
                                                        {"showTime", "float"},
                                                        {"hideTime", "float"},
                                                        {"shownViewport", "Vector3f"},
                                                        {"hiddenViewport", "Vector3f"}}));
    // The banner tests set none of these times and count on them: 0.5 + 3.0 gives the 3.5 seconds
    // before a notice starts to leave, and 0.5 more ends its slide-out, so four seconds in all.
    EXPECT_EQ(banner->moveTime, 0.5f);
    EXPECT_EQ(banner->showTime, 3.0f);
    EXPECT_EQ(banner->hideTime, 0.5f);
}
} // namespace
} // namespace goalstest
