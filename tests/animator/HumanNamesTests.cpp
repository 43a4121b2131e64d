// The humanoid name lists, the binding name-ID table and the muscle curve
// names.
#include "animator/gaitwork/HumanNames.h"
#include "animator/gaitwork/MuscleCurveNames.h"
#include "animator/gaitwork/NameHash.h"
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace gaitwork;

namespace
{
// These names are looked up by index and hashed into curve names, so a reordered or reworded entry
// breaks more than its label.
TEST(HumanNamesTest, TheListsAnswerByIndex)
{
    EXPECT_STREQ(HumanBoneName(0), "Hips");
    EXPECT_STREQ(HumanBoneName(23), "Jaw");
    // No upper-chest bone between the chest and the neck.
    EXPECT_STREQ(HumanBoneName(kChest), "Chest");
    EXPECT_STREQ(HumanBoneName(kChest + 1), "Neck");
    EXPECT_STREQ(HumanMuscleName(0), "Spine Front-Back");
    EXPECT_STREQ(HumanMuscleName(18), "Left Upper Leg Front-Back");
    EXPECT_STREQ(HumanMuscleName(26), "Right Upper Leg Front-Back");
    EXPECT_STREQ(HumanMuscleName(51), "Right Hand In-Out");
    EXPECT_STREQ(FingerName(0), "Thumb");
    EXPECT_STREQ(FingerName(4), "Little");
    EXPECT_STREQ(PhalangeName(2), "Distal");
    EXPECT_STREQ(FingerMuscleName(0), "1 Stretched");
    EXPECT_STREQ(FingerMuscleName(3), "3 Stretched");
    // Every right-side muscle mirrors the left one entry for entry.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ("Right" + std::string(HumanMuscleName(18 + i)).substr(4), HumanMuscleName(26 + i));
    // Muscles 34 to 42 are the left arm's and 43 to 51 the right's. substr(4) cuts off "Left", so
    // putting "Right" in front must give the entry nine places further on.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ("Right" + std::string(HumanMuscleName(34 + i)).substr(4), HumanMuscleName(43 + i));
    EXPECT_STREQ(HumanBoneName(HumanGoalInfo(kRightHandGoal).goalBone), "RightHand");
    EXPECT_STREQ(HumanBoneName(HumanGoalInfo(kLeftFootGoal).topBone), "LeftUpperLeg");
}

TEST(BindingNameTest, ThreadsAskingTogetherGetTheSameTable)
{
    // First in this program to ask for the table: the threads race to build it.
    constexpr int kThreads = 8;
    // A starting gate: each thread counts itself in and waits until all eight have arrived, so
    // that their calls for the table overlap as closely as possible.
    std::atomic<int> ready{0};
    // Each thread writes only its own slot, so the results need no lock.
    std::vector<const BindingName*> tables(kThreads, nullptr);
    std::vector<uint32_t> ids(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                std::this_thread::yield();
            tables[i] = BindingNameTable();
            ids[i] = BindingNameID(kBindPositionX);
        });
    // Joining first makes the threads' writes visible here; the slots must not be read earlier.
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i)
    {
        // Compares addresses, not contents: a second table with equal entries would fail.
        EXPECT_EQ(tables[i], tables[0]);
        EXPECT_EQ(ids[i], NameHash("PositionX"));
    }
}

TEST(BindingNameTest, EntriesCarryTheNameHashOfTheirName)
{
    const BindingName* table = BindingNameTable();
    EXPECT_STREQ(table[kBindPositionX].name, "PositionX");
    EXPECT_EQ(BindingNameID(kBindPositionX), NameHash("PositionX"));
    EXPECT_EQ(BindingNameID(kBindPositionX), BindingNameID(kBindPositionX));
    EXPECT_STREQ(table[0].name, "T");
    EXPECT_STREQ(table[kBindScaleZ].name, "ScaleZ");
    EXPECT_STREQ(table[kBindingNameCount - 1].name, "DynamicCurve");
    for (int i = 0; i < kBindingNameCount; ++i)
        EXPECT_EQ(table[i].id, NameHash(table[i].name)) << i;
}

// Channels run in blocks: seven for motion, seven for the root, seven for each of the four goals,
// 52 body muscles, then 20 finger muscles per hand. "RightHandQ.w" is 14 + 3 * 7 + 6 = 41, and
// "LeftHand.Little.3 Stretched" is 94 + 4 * 4 + 3 = 113.
TEST(MuscleCurveNamesTest, NamesMapToTheirChannels)
{
    // Comes before the lookups, which depend on the tables it builds.
    InitMuscleCurveNames();
    const struct
    {
        const char* name;
        int32_t channel;
    } cases[] = {
        {"MotionT.x", 0}, {"MotionQ.w", 6}, {"RootT.x", 7}, {"RootQ.w", 13}, {"LeftFootT.x", 14}, {"LeftFootQ.w", 20},
        {"RightFootT.x", 21}, {"LeftHandT.z", 30}, {"RightHandQ.w", 41}, {"Spine Front-Back", 42}, {"Jaw Close", 58},
        {"Right Hand In-Out", 93}, {"LeftHand.Thumb.1 Stretched", 94}, {"LeftHand.Thumb.Spread", 95},
        {"LeftHand.Index.1 Stretched", 98}, {"LeftHand.Little.3 Stretched", 113}, {"RightHand.Thumb.1 Stretched", 114},
        {"RightHand.Little.3 Stretched", 133},
        // Not channels.
        {"", -1}, {"Jaw", -1}, {"LeftFootT.w", -1}, {"MotionT.X", -1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(FindMuscleCurveIndex(NameHash(c.name)), c.channel) << c.name;
        // Only real channels can be turned back into a name; -1 is no index.
        if (c.channel >= 0)
        {
            EXPECT_STREQ(GetMuscleCurveName(c.channel), c.name);
        }
    }
    // A hash of 0 must not match an entry by accident.
    EXPECT_EQ(FindMuscleCurveIndex(0), -1);
    // Every channel finds itself: no two names share a hash.
    for (int i = 0; i < kMuscleCurveCount; ++i)
        EXPECT_EQ(FindMuscleCurveIndex(NameHash(GetMuscleCurveName(i))), i) << GetMuscleCurveName(i);
    // Building again gives the same tables.
    InitMuscleCurveNames();
    EXPECT_EQ(FindMuscleCurveIndex(NameHash("RootQ.w")), 13);
}
} // namespace
