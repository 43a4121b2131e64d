/*
 * Builds the channel names of a muscle clip and a table of their hashes, through which a name hash
 * is turned back into a channel number. InitMuscleCurveNames writes the names slot by slot in
 * channel order, hashes them, and opens the table last by setting the pair count. Until then names
 * read as empty and lookups give -1.
 */
#include "animator/gaitwork/MuscleCurveNames.h"
#include "animator/gaitwork/HumanNames.h"
#include "animator/gaitwork/NameHash.h"
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace gaitwork
{
namespace
{
struct MuscleCurveHash
{
    // The channel number travels with the hash, since sorting moves the pairs out of channel
    // order.
    uint32_t index;
    uint32_t hash;
};

char s_MuscleCurveNameTable[kMuscleCurveCount][kMuscleCurveNameLength];
MuscleCurveHash s_MuscleCurveHashTable[kMuscleCurveCount];
// Pairs searched by the lookup: none until the tables are built, so that the
// cleared pairs (hash 0) never answer.
int s_MuscleCurveHashCount = 0;

const char* const kMotionRootNames[14] = {
    "MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w",
    "RootT.x", "RootT.y", "RootT.z", "RootQ.x", "RootQ.y", "RootQ.z", "RootQ.w",
};

// Writes the concatenation into the slot, cut to its 127 characters.
void SetName(int slot, const char* a, const char* b = "", const char* c = "", const char* d = "")
{
    std::snprintf(s_MuscleCurveNameTable[slot], kMuscleCurveNameLength, "%s%s%s%s", a, b, c, d);
}
} // namespace

void InitMuscleCurveNames()
{
    for (int i = 0; i < 14; ++i)
        SetName(i, kMotionRootNames[i]);

    static const char* const kTSuffixes[3] = {".x", ".y", ".z"};
    static const char* const kQSuffixes[4] = {".x", ".y", ".z", ".w"};
    // Seven slots per goal, three for position and then four for rotation. Goal 1 starts at 14 + 7
    // * 1 = 21, so its position takes 21 to 23 and its rotation 24 to 27.
    for (int goal = 0; goal < kHumanGoalCount; ++goal)
    {
        char positionName[kMuscleCurveNameLength];
        char rotationName[kMuscleCurveNameLength];
        const char* bone = HumanBoneName(HumanGoalInfo(goal).goalBone);
        std::snprintf(positionName, sizeof(positionName), "%sT", bone);
        std::snprintf(rotationName, sizeof(rotationName), "%sQ", bone);
        const int first = kGoalCurveStart + 7 * goal;
        for (int a = 0; a < 3; ++a)
            SetName(first + a, positionName, kTSuffixes[a]);
        for (int a = 0; a < 4; ++a)
            SetName(first + 3 + a, rotationName, kQSuffixes[a]);
    }

    for (int m = 0; m < kHumanMuscleCount; ++m)
        SetName(kBodyMuscleCurveStart + m, HumanMuscleName(m));

    const char* const kHandPrefixes[2] = {"LeftHand.", "RightHand."};
    const int kHandStarts[2] = {kLeftFingerCurveStart, kRightFingerCurveStart};
    // Muscles of one finger are adjacent, and the fingers of one hand follow each other.
    for (int hand = 0; hand < 2; ++hand)
        for (int f = 0; f < kFingerCount; ++f)
            for (int m = 0; m < kFingerMuscleCount; ++m)
                SetName(kHandStarts[hand] + f * kFingerMuscleCount + m, kHandPrefixes[hand], FingerName(f), ".",
                        FingerMuscleName(m));

    for (int i = 0; i < kMuscleCurveCount; ++i)
        s_MuscleCurveHashTable[i] = MuscleCurveHash{uint32_t(i), NameHash(s_MuscleCurveNameTable[i])};
    std::sort(s_MuscleCurveHashTable, s_MuscleCurveHashTable + kMuscleCurveCount,
              [](const MuscleCurveHash& a, const MuscleCurveHash& b) { return a.hash < b.hash; });
    s_MuscleCurveHashCount = kMuscleCurveCount;
}

// Indexes the table directly, so channel must lie in 0 to 133.
const char* GetMuscleCurveName(int channel) { return s_MuscleCurveNameTable[channel]; }

int32_t FindMuscleCurveIndex(uint32_t nameHash)
{
    // Walks the pairs one by one and so does not depend on their order; of two names with equal
    // hashes, the pair met first answers.
    for (int i = 0; i < s_MuscleCurveHashCount; ++i)
        if (s_MuscleCurveHashTable[i].hash == nameHash)
            return int32_t(s_MuscleCurveHashTable[i].index);
    return -1;
}
} // namespace gaitwork
