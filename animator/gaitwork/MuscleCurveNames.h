#pragma once
#include <cstdint>

namespace gaitwork
{
// The float channels of a humanoid (muscle) clip, in their fixed order:
// motion transform 0-6, root transform 7-13, the four goals 14-41 (7 each),
// body muscles 42-93, left-hand fingers 94-113, right-hand fingers 114-133.
enum
{
    kMuscleCurveCount = 134,
    kMuscleCurveNameLength = 128,
    kMotionCurveStart = 0,
    kRootCurveStart = 7,
    kGoalCurveStart = 14,
    kBodyMuscleCurveStart = 42,
    kLeftFingerCurveStart = 94,
    kRightFingerCurveStart = 114,
    // Channels above this one are goals, muscles or fingers.
    kLastRootCurve = 13,
};

// Fills the channel names and their hash table. Run once from the Animator's
// class initialisation; running it again builds the same tables.
void InitMuscleCurveNames();
// The channel's name; empty until the tables are built.
const char* GetMuscleCurveName(int channel);
// The channel whose name has this hash, or -1 (also before the tables are
// built).
int32_t FindMuscleCurveIndex(uint32_t nameHash);
} // namespace gaitwork
