/*
 * Holds the name tables of the humanoid and looks names up by plain index. Finger, bone and muscle
 * names share one array, in which each accessor adds the start of its run. Binding names have
 * their own array, which is hashed into a table of id and name pairs on first use and kept from
 * then on. No accessor checks its index, so callers must stay in range.
 */
#include "animator/gaitwork/HumanNames.h"
#include "animator/gaitwork/NameHash.h"
#include <cstring>

namespace gaitwork
{
namespace
{
// Five runs in one array: fingers (0), phalanges (5), finger muscles (8),
// bones (12), body muscles (36).
const char* const kHumanNames[] = {
    "Thumb", "Index", "Middle", "Ring", "Little",
    "Proximal", "Intermediate", "Distal",
    "1 Stretched", "Spread", "2 Stretched", "3 Stretched",
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot",
    "Spine", "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm",
    "LeftLowerArm", "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw",
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right",
    "Chest Front-Back", "Chest Left-Right", "Chest Twist Left-Right",
    "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right",
    "Head Nod Down-Up", "Head Tilt Left-Right", "Head Turn Left-Right",
    "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up", "Right Eye In-Out",
    "Jaw Close", "Jaw Left-Right",
    "Left Upper Leg Front-Back", "Left Upper Leg In-Out", "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch",
    "Left Lower Leg Twist In-Out", "Left Foot Up-Down", "Left Foot Twist In-Out", "Left Toes Up-Down",
    "Right Upper Leg Front-Back", "Right Upper Leg In-Out", "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch",
    "Right Lower Leg Twist In-Out", "Right Foot Up-Down", "Right Foot Twist In-Out", "Right Toes Up-Down",
    "Left Shoulder Down-Up", "Left Shoulder Front-Back", "Left Arm Down-Up", "Left Arm Front-Back",
    "Left Arm Twist In-Out", "Left Forearm Stretch", "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out",
    "Right Shoulder Down-Up", "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back",
    "Right Arm Twist In-Out", "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up",
    "Right Hand In-Out",
};
// Catches a name added or dropped, and also a missing comma, which would join two neighbouring
// literals into one. It cannot see two names swapped or one moved across a run boundary, so the
// order and the offsets in the accessors need checking by hand.
static_assert(sizeof(kHumanNames) / sizeof(kHumanNames[0]) == 88, "5 + 3 + 4 + 24 + 52 names");

// Indexed by goal, with the feet before the hands. HumanIK relies on that order when it picks the
// leg stretch for goals below kLeftHandGoal and the arm stretch for the rest.
const HumanGoalBones kHumanGoals[kHumanGoalCount] = {
    {kLeftFoot, kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
    {kRightFoot, kRightUpperLeg, kRightLowerLeg, kRightFoot},
    {kLeftHand, kLeftUpperArm, kLeftLowerArm, kLeftHand},
    {kRightHand, kRightUpperArm, kRightLowerArm, kRightHand},
};

// A name's position here is its entry number in the built table, so inserting one in the middle
// renumbers those after it. Too many names fail to compile, but too few leave null pointers at the
// end.
const char* const kBindingNames[kBindingNameCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value",
    "MinMin", "MinMax", "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE",
    "WeightA", "WeightB", "WeightC", "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD", "OutE",
    "Num", "Den", "Rem", "DampTime", "DeltaTime", "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX",
    "SrcPivotX", "DstPivotX", "RefWeight", "PivotWeight", "XI", "XO", "Condition", "StateTime", "StateSpeed",
    "StateExitTime", "DoTransition", "NextStateStartTime", "TransitionDuration", "TransitionOffset",
    "TransitionStartTime", "StateMachineWeight", "TransitionTime", "BlendWeight", "StateWeight",
    "StabilizeFeet", "RootX", "LeftFoot.WeightT", "LeftFoot.WeightR", "RightFoot.WeightT", "RightFoot.WeightR",
    "ComputeSource", "LookAt", "LeftFootX", "RightFootX", "LeftFootSpeedT", "LeftFootSpeedQ", "RightFootSpeedT",
    "RightFootSpeedQ", "LeftFootStableT", "LeftFootStableQ", "RightFootStableT", "RightFootStableQ",
    "RootSpeedT", "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX", "RightFootProjX", "PlantFeet",
    "LeftFootSafeX", "RightFootSafeX", "PositionX", "PositionY", "PositionZ", "QuaternionX", "QuaternionY",
    "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY", "ScaleZ", "DynamicCurve",
};

// Pairs each name with its hash in the order of kBindingNames, not sorted by id, so finding a name
// by its id takes a scan. The entries point at the string literals and own nothing.
struct BuiltBindingNames
{
    BindingName entries[kBindingNameCount];
    BuiltBindingNames()
    {
        std::memset(entries, 0, sizeof(entries));
        for (int i = 0; i < kBindingNameCount; ++i)
            entries[i] = BindingName{NameHash(kBindingNames[i]), kBindingNames[i]};
    }
};
} // namespace

// An index past the end of a run reads into the next one: finger 5 would give "Proximal".
const char* FingerName(int finger) { return kHumanNames[finger]; }
const char* PhalangeName(int phalange) { return kHumanNames[5 + phalange]; }
const char* FingerMuscleName(int fingerMuscle) { return kHumanNames[8 + fingerMuscle]; }
const char* HumanBoneName(int bone) { return kHumanNames[12 + bone]; }
// Starts after the 5 + 3 + 4 + 24 names before it, so muscle 0 is "Spine Front-Back".
const char* HumanMuscleName(int muscle) { return kHumanNames[36 + muscle]; }
const HumanGoalBones& HumanGoalInfo(int goal) { return kHumanGoals[goal]; }

const BindingName* BindingNameTable()
{
    // A function-local static: the language's one-time guard makes
    // concurrent first callers wait for one builder.
    static const BuiltBindingNames s_Table;
    // The table lives until the program ends, so callers may keep the pointer; it covers
    // kBindingNameCount entries.
    return s_Table.entries;
}

// The hash is read from the table, so only the very first call pays for hashing the names.
uint32_t BindingNameID(int entry) { return BindingNameTable()[entry].id; }
} // namespace gaitwork
