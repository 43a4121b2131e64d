#pragma once
#include <cstdint>

namespace gaitwork
{
// The humanoid vocabulary. The accessors do not check their index.
enum
{
    kFingerCount = 5,
    kPhalangeCount = 3,
    kFingerMuscleCount = 4,
    kHandDoFCount = kFingerCount * kFingerMuscleCount, // 20 per hand
    kHumanBoneCount = 24,
    kHumanMuscleCount = 52,
    kHumanGoalCount = 4,
};

// Human bone numbers used throughout the humanoid code.
enum HumanBone
{
    kHips = 0, kLeftUpperLeg, kRightUpperLeg, kLeftLowerLeg, kRightLowerLeg, kLeftFoot, kRightFoot,
    kSpine, kChest, kNeck, kHead, kLeftShoulder, kRightShoulder, kLeftUpperArm, kRightUpperArm,
    kLeftLowerArm, kRightLowerArm, kLeftHand, kRightHand, kLeftToes, kRightToes, kLeftEye, kRightEye, kJaw,
};

// The four goals: left foot, right foot, left hand, right hand.
enum HumanGoalIndex { kLeftFootGoal = 0, kRightFootGoal, kLeftHandGoal, kRightHandGoal };

const char* FingerName(int finger);             // 0-4
const char* PhalangeName(int phalange);         // 0-2
const char* FingerMuscleName(int fingerMuscle); // 0-3
const char* HumanBoneName(int bone);            // 0-23
const char* HumanMuscleName(int muscle);        // 0-51

// Per goal: goal bone, then the limb's top, middle and end bones.
struct HumanGoalBones
{
    int32_t goalBone;
    int32_t topBone;
    int32_t middleBone;
    int32_t endBone;
};
const HumanGoalBones& HumanGoalInfo(int goal); // 0-3

// The binding names with their IDs (name hashes).
enum { kBindingNameCount = 103 };
struct BindingName
{
    uint32_t id;
    const char* name;
};
// Built on the first call (from any thread; concurrent first calls wait for
// one builder), read-only after.
const BindingName* BindingNameTable();
uint32_t BindingNameID(int entry); // 0-102

// Entries read by the clip reader: transform curve attributes.
enum
{
    kBindPositionX = 92, kBindPositionY, kBindPositionZ,
    kBindQuaternionX, kBindQuaternionY, kBindQuaternionZ, kBindQuaternionW,
    kBindScaleX, kBindScaleY, kBindScaleZ,
};
} // namespace gaitwork
