/*
 * Declares one plain struct for each constant of an avatar or controller, each with a Transfer
 * template that hands its fields to a back end in a fixed order, so that one function serves
 * reading and writing. The structs nest: the avatar record leads to skeletons, poses and a human,
 * the controller record to layers, state machines, states, transitions and blend trees. ToStored
 * fills such a record from a live constant and FromStored builds a live constant out of one. The
 * order of the Transfer calls, the Align calls between them and the name strings together are the
 * stored layout, so changing any of them changes what a read expects.
 */
#pragma once
// The stored forms of the avatar and controller constants, with the
// skeletons, humans, state machines, states and blend trees inside them. As
// with the muscle clip, the relocatable constants travel through plain
// mirrors of growable arrays that every transfer back end handles; a read
// rebuilds the constant in the allocator it is given and then checks it, so
// that the evaluation can trust what it gets.
#include "animation/MuscleClipTransfer.h"
#include "animator/gaitwork/Avatar.h"
#include "animator/gaitwork/Controller.h"
#include "animator/gaitwork/StateConstantTransfer.h"
#include <cstdint>
#include <vector>

namespace controllerstore
{
using muscleclipstore::NumberArray;
using muscleclipstore::StoredFloat4;
using muscleclipstore::StoredOffsetPtr;
using muscleclipstore::StoredValueArrayConstant;
using muscleclipstore::StoredXform;

// Gives a struct the type name that a back end sees, which differs from the C++ name:
// StoredSkeletonNode, for instance, reports "Node". Renaming a struct here is therefore harmless
// to the layout, while changing the string is not. The macro is undefined at the end of the header
// so that it does not reach the files that include it.
#define QUARN_STORED_TYPE(name) \
    static const char* GetTypeString() { return name; }

struct StoredSkeletonNode
{
    // Both indices start at -1, which no array position can have, so a default node refers to no
    // parent and no axes; 0 would already name the first element.
    int32_t m_ParentId = -1;
    int32_t m_AxesId = -1;
    QUARN_STORED_TYPE("Node")
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_ParentId, "m_ParentId");
        transfer.Transfer(m_AxesId, "m_AxesId");
    }
};

struct StoredAxes
{
    // The members share one declaration, but the stored order comes from the calls in Transfer,
    // not from this line.
    StoredFloat4 m_PreQ, m_PostQ, m_Sgn, m_LimitMin, m_LimitMax;
    float m_Length = 0.0f;
    int32_t m_Type = 0;
    QUARN_STORED_TYPE("Axes")
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_PreQ, "m_PreQ");
        transfer.Transfer(m_PostQ, "m_PostQ");
        transfer.Transfer(m_Sgn, "m_Sgn");
        transfer.Transfer(m_LimitMin, "m_LimitMin");
        transfer.Transfer(m_LimitMax, "m_LimitMax");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_Type, "m_Type");
    }
};

// An empty skeleton stands for none.
struct StoredSkeleton
{
    // The three arrays carry their own lengths and Transfer does not compare them. Whether they
    // agree can only be judged once all of them have been read, which is why the check belongs to
    // FromStored.
    std::vector<StoredSkeletonNode> m_Node;
    NumberArray<uint32_t> m_ID;
    std::vector<StoredAxes> m_AxesArray;
    QUARN_STORED_TYPE("Skeleton")
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Node, "m_Node");
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_AxesArray, "m_AxesArray");
    }
};

// present 0 stands for none (a pose of no nodes is still a pose).
struct StoredSkeletonPose
{
    uint8_t m_Present = 0;
    std::vector<StoredXform> m_X;
    QUARN_STORED_TYPE("SkeletonPose")
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Present, "m_Present");
        // The flag takes a single byte, so the stream is padded here before the wider data of the
        // array. The same call runs on reading and writing; without it on one side, everything
        // after the flag would be shifted.
        transfer.Align();
        transfer.Transfer(m_X, "m_X");
    }
};

// Holds just an index array and no present flag of its own. The human record keeps m_HasLeftHand
// and m_HasRightHand beside its two hands instead.
struct StoredHand
{
    NumberArray<int32_t> m_HandBoneIndex;
    QUARN_STORED_TYPE("Hand")
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(m_HandBoneIndex, "m_HandBoneIndex"); }
};

// An empty bone index array stands for no human.
struct StoredHuman
{
    StoredXform m_RootX;
    StoredOffsetPtr<StoredSkeleton> m_Skeleton;
    StoredOffsetPtr<StoredSkeletonPose> m_SkeletonPose;
    StoredOffsetPtr<StoredHand> m_LeftHand;
    StoredOffsetPtr<StoredHand> m_RightHand;
    // Doubles as the presence marker of the whole record. A StoredHuman left at its defaults has
    // this array empty and so counts as no human, although its other fields are still transferred.
    NumberArray<int32_t> m_HumanBoneIndex;
    NumberArray<float> m_HumanBoneMass;
    // The scale starts at 1, the neutral value of a factor, while the twists, stretches and the
    // spacing start at 0.
    float m_Scale = 1.0f, m_ArmTwist = 0.0f, m_ForeArmTwist = 0.0f, m_UpperLegTwist = 0.0f, m_LegTwist = 0.0f;
    float m_ArmStretch = 0.0f, m_LegStretch = 0.0f, m_FeetSpacing = 0.0f;
    bool m_HasLeftHand = false, m_HasRightHand = false;
    QUARN_STORED_TYPE("Human")
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_RootX, "m_RootX");
        transfer.Transfer(m_Skeleton, "m_Skeleton");
        transfer.Transfer(m_SkeletonPose, "m_SkeletonPose");
        transfer.Transfer(m_LeftHand, "m_LeftHand");
        transfer.Transfer(m_RightHand, "m_RightHand");
        // The two bone arrays are passed with an explicit type name, unlike the other arrays in
        // this header. A plain Transfer call would hand the back end a different type name for the
        // same data.
        transfer.TransferWithTypeName(m_HumanBoneIndex, "m_HumanBoneIndex", "staticvector");
        transfer.TransferWithTypeName(m_HumanBoneMass, "m_HumanBoneMass", "staticvector");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_ArmTwist, "m_ArmTwist");
        transfer.Transfer(m_ForeArmTwist, "m_ForeArmTwist");
        transfer.Transfer(m_UpperLegTwist, "m_UpperLegTwist");
        transfer.Transfer(m_LegTwist, "m_LegTwist");
        transfer.Transfer(m_ArmStretch, "m_ArmStretch");
        transfer.Transfer(m_LegStretch, "m_LegStretch");
        transfer.Transfer(m_FeetSpacing, "m_FeetSpacing");
        transfer.Transfer(m_HasLeftHand, "m_HasLeftHand");
        transfer.Transfer(m_HasRightHand, "m_HasRightHand");
        // The two flags take two bytes, so the human ends with padding. In the avatar record
        // m_HumanSkeletonIndexArray follows directly and has to start on a boundary.
        transfer.Align();
    }
};

// Absence is told by the content of the nested records: an empty skeleton, a pose with m_Present
// 0, a human without bone indices. A default record thus describes an avatar with no skeleton, no
// poses and no human, and the layout is the same whether or not the parts exist.
struct StoredAvatarConstant
{
    StoredOffsetPtr<StoredSkeleton> m_AvatarSkeleton;
    StoredOffsetPtr<StoredSkeletonPose> m_AvatarSkeletonPose;
    StoredOffsetPtr<StoredSkeletonPose> m_DefaultPose;
    NumberArray<uint32_t> m_SkeletonNameIDArray;
    StoredOffsetPtr<StoredHuman> m_Human;
    NumberArray<int32_t> m_HumanSkeletonIndexArray;
    NumberArray<int32_t> m_HumanSkeletonReverseIndexArray;
    // Starts at -1, since 0 would name the first bone.
    int32_t m_RootMotionBoneIndex = -1;
    StoredXform m_RootMotionBoneX;
    StoredOffsetPtr<StoredSkeleton> m_RootMotionSkeleton;
    StoredOffsetPtr<StoredSkeletonPose> m_RootMotionSkeletonPose;
    NumberArray<int32_t> m_RootMotionSkeletonIndexArray;
    QUARN_STORED_TYPE("AvatarConstant")
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_AvatarSkeleton, "m_AvatarSkeleton");
        transfer.Transfer(m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
        transfer.Transfer(m_DefaultPose, "m_DefaultPose");
        transfer.Transfer(m_SkeletonNameIDArray, "m_SkeletonNameIDArray");
        transfer.Transfer(m_Human, "m_Human");
        transfer.Transfer(m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray");
        transfer.Transfer(m_HumanSkeletonReverseIndexArray, "m_HumanSkeletonReverseIndexArray");
        transfer.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
        transfer.Transfer(m_RootMotionBoneX, "m_RootMotionBoneX");
        transfer.Transfer(m_RootMotionSkeleton, "m_RootMotionSkeleton");
        transfer.Transfer(m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
        transfer.Transfer(m_RootMotionSkeletonIndexArray, "m_RootMotionSkeletonIndexArray");
    }
};

// --- the controller ---

struct StoredCondition
{
    // The mode is a plain number and Transfer accepts any value for it. All four fields are stored
    // for every condition, whichever of them its mode uses, so the layout does not depend on the
    // mode.
    uint32_t m_ConditionMode = 0, m_EventID = 0;
    float m_EventThreshold = 0.0f, m_ExitTime = 0.0f;
    QUARN_STORED_TYPE("ConditionConstant")
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_ConditionMode, "m_ConditionMode");
        transfer.Transfer(m_EventID, "m_EventID");
        transfer.Transfer(m_EventThreshold, "m_EventThreshold");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
    }
};

struct StoredTransition
{
    std::vector<StoredOffsetPtr<StoredCondition>> m_ConditionConstantArray;
    // The destination is a number, not a nested record. That lets two states lead to each other,
    // or a state to itself, without the stored records containing one another.
    uint32_t m_DestinationState = 0, m_FullPathID = 0, m_ID = 0, m_UserID = 0;
    float m_TransitionDuration = 0.0f, m_TransitionOffset = 0.0f, m_ExitTime = 0.0f;
    // m_HasExitTime is stored apart from m_ExitTime, so that an exit time of 0 need not double as
    // "none".
    bool m_HasExitTime = false, m_HasFixedDuration = false;
    uint32_t m_InterruptionSource = 0;
    bool m_OrderedInterruption = false, m_CanTransitionToSelf = false;
    QUARN_STORED_TYPE("TransitionConstant")
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_ConditionConstantArray, "m_ConditionConstantArray");
        transfer.Transfer(m_DestinationState, "m_DestinationState");
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_UserID, "m_UserID");
        transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
        transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
        transfer.Transfer(m_HasExitTime, "m_HasExitTime");
        transfer.Transfer(m_HasFixedDuration, "m_HasFixedDuration");
        // The two flags above take two bytes, and the next field is a 32-bit number, so padding
        // comes between them. The second pair of flags is padded in the same way at the end.
        // Moving a flag from one pair to the other, or joining the pairs, would change the offsets
        // of what follows.
        transfer.Align();
        transfer.Transfer(m_InterruptionSource, "m_InterruptionSource");
        transfer.Transfer(m_OrderedInterruption, "m_OrderedInterruption");
        transfer.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf");
        transfer.Align();
    }
};

struct StoredLeafInfo
{
    NumberArray<uint32_t> m_IDArray;
    // Stored as its own number beside the array; Transfer neither derives it from the leaf infos
    // before this one nor compares it with them.
    uint32_t m_IndexOffset = 0;
    QUARN_STORED_TYPE("LeafInfoConstant")
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_IDArray, "m_IDArray");
        transfer.Transfer(m_IndexOffset, "m_IndexOffset");
    }
};

// Wraps one array so that a vector of these can hold lists of different lengths. The stored names
// use the spelling "Neighbor" while the C++ names use "Neighbour"; the strings are the ones that
// count for the layout and must not be adapted to the members.
struct StoredNeighbourList
{
    NumberArray<uint32_t> m_NeighbourArray;
    QUARN_STORED_TYPE("MotionNeighborList")
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(m_NeighbourArray, "m_NeighborArray"); }
};

// present 0 stands for none.
struct StoredBlend1d
{
    uint8_t m_Present = 0;
    NumberArray<float> m_ChildThresholdArray;
    QUARN_STORED_TYPE("Blend1dDataConstant")
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Present, "m_Present");
        // The array follows whatever the flag says, so present and absent data have the same
        // layout and a reader needs no branch. The flag is needed because an empty threshold array
        // alone could not tell empty data from none.
        transfer.Align();
        transfer.Transfer(m_ChildThresholdArray, "m_ChildThresholdArray");
    }
};

struct StoredBlend2d
{
    // Works as in StoredBlend1d: 0 stands for no data, and the arrays are transferred all the
    // same.
    uint8_t m_Present = 0;
    // These are flat runs of floats. How many floats belong to one child or one pair is not
    // recorded here, and Transfer does not compare the lengths with each other or with the
    // neighbour lists.
    NumberArray<float> m_ChildPositionArray, m_ChildMagnitudeArray, m_ChildPairVectorArray, m_ChildPairAvgMagInvArray;
    std::vector<StoredNeighbourList> m_ChildNeighborListArray;
    QUARN_STORED_TYPE("Blend2dDataConstant")
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Present, "m_Present");
        transfer.Align();
        transfer.Transfer(m_ChildPositionArray, "m_ChildPositionArray");
        transfer.Transfer(m_ChildMagnitudeArray, "m_ChildMagnitudeArray");
        transfer.Transfer(m_ChildPairVectorArray, "m_ChildPairVectorArray");
        transfer.Transfer(m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray");
        transfer.Transfer(m_ChildNeighborListArray, "m_ChildNeighborListArray");
    }
};

struct StoredBlendDirect
{
    // The same marker as in the other two kinds of blend data; 0 stands for none.
    uint8_t m_Present = 0;
    NumberArray<uint32_t> m_ChildBlendEventIDArray;
    bool m_NormalizedBlendValues = false;
    QUARN_STORED_TYPE("BlendDirectDataConstant")
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Present, "m_Present");
        transfer.Align();
        transfer.Transfer(m_ChildBlendEventIDArray, "m_ChildBlendEventIDArray");
        transfer.Transfer(m_NormalizedBlendValues, "m_NormalizedBlendValues");
        // This record has a one-byte field at each end, hence two Align calls. The one here
        // matters to the enclosing node, where the 32-bit m_ClipID comes straight after this data.
        transfer.Align();
    }
};

// Carries all three kinds of blend data side by side instead of choosing one by m_BlendType; the
// kinds that a node lacks are there with m_Present 0. Children are given by index, so the tree is
// stored as the flat m_NodeArray of StoredBlendTree and the type never has to contain itself.
struct StoredBlendTreeNode
{
    uint32_t m_BlendType = 0, m_BlendEventID = 0, m_BlendEventYID = 0;
    NumberArray<uint32_t> m_ChildIndices;
    StoredOffsetPtr<StoredBlend1d> m_Blend1dData;
    StoredOffsetPtr<StoredBlend2d> m_Blend2dData;
    StoredOffsetPtr<StoredBlendDirect> m_BlendDirectData;
    // Starts at the explicit no-clip value and not at 0, which could name a clip. The IDs gain
    // their meaning from the clip list whose length is given to FromStored.
    uint32_t m_ClipID = gaitwork::kNoClip;
    float m_Duration = 0.0f, m_CycleOffset = 0.0f;
    bool m_Mirror = false;
    QUARN_STORED_TYPE("BlendTreeNodeConstant")
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_BlendType, "m_BlendType");
        transfer.Transfer(m_BlendEventID, "m_BlendEventID");
        transfer.Transfer(m_BlendEventYID, "m_BlendEventYID");
        transfer.Transfer(m_ChildIndices, "m_ChildIndices");
        transfer.Transfer(m_Blend1dData, "m_Blend1dData");
        transfer.Transfer(m_Blend2dData, "m_Blend2dData");
        transfer.Transfer(m_BlendDirectData, "m_BlendDirectData");
        transfer.Transfer(m_ClipID, "m_ClipID");
        transfer.Transfer(m_Duration, "m_Duration");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Align();
    }
};

// The nodes lie in one array, and their m_ChildIndices give the shape of the tree. Reordering the
// array without rewriting those indices would change the tree.
struct StoredBlendTree
{
    std::vector<StoredOffsetPtr<StoredBlendTreeNode>> m_NodeArray;
    QUARN_STORED_TYPE("BlendTreeConstant")
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(m_NodeArray, "m_NodeArray"); }
};

// The arrays here, the scalar fields through the state constant's own table.
struct StoredState
{
    std::vector<StoredOffsetPtr<StoredTransition>> m_TransitionConstantArray;
    NumberArray<int32_t> m_BlendTreeConstantIndexArray;
    std::vector<StoredLeafInfo> m_LeafInfoArray;
    std::vector<StoredOffsetPtr<StoredBlendTree>> m_BlendTreeConstantArray;
    // A whole live StateConstant serves here as the carrier of its scalar fields; the arrays of a
    // state travel in the vectors above. A new scalar belongs in the Transfer of StateConstant, a
    // new array in this struct.
    gaitwork::StateConstant m_Scalars;
    QUARN_STORED_TYPE("StateConstant")
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_TransitionConstantArray, "m_TransitionConstantArray");
        transfer.Transfer(m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray");
        transfer.Transfer(m_LeafInfoArray, "m_LeafInfoArray");
        transfer.Transfer(m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
        // Called directly and without a name, so the scalars become fields of this record itself
        // and not of a nested one. They come after the four arrays, and that order is part of the
        // layout.
        m_Scalars.Transfer(transfer);
    }
};

// Has only a destination and conditions, without the times and flags of StoredTransition. Here the
// destination precedes the conditions, whereas StoredTransition stores its conditions first.
struct StoredSelectorTransition
{
    uint32_t m_Destination = 0;
    std::vector<StoredOffsetPtr<StoredCondition>> m_ConditionConstantArray;
    QUARN_STORED_TYPE("SelectorTransitionConstant")
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Destination, "m_Destination");
        transfer.Transfer(m_ConditionConstantArray, "m_ConditionConstantArray");
    }
};

struct StoredSelector
{
    std::vector<StoredOffsetPtr<StoredSelectorTransition>> m_TransitionConstantArray;
    uint32_t m_FullPathID = 0;
    bool m_IsEntry = false;
    QUARN_STORED_TYPE("SelectorStateConstant")
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_TransitionConstantArray, "m_TransitionConstantArray");
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_IsEntry, "m_IsEntry");
        // Pads the single flag, so that whatever follows the selector, such as the next one in the
        // array, starts on a boundary.
        transfer.Align();
    }
};

// Transitions are held in three places: in each state, in the any-state array here, and in the
// selectors. The first two share StoredTransition, so a change to that struct affects both, while
// selectors have their own type.
struct StoredStateMachine
{
    std::vector<StoredOffsetPtr<StoredState>> m_StateConstantArray;
    std::vector<StoredOffsetPtr<StoredTransition>> m_AnyStateTransitionConstantArray;
    std::vector<StoredOffsetPtr<StoredSelector>> m_SelectorStateConstantArray;
    uint32_t m_DefaultState = 0, m_MotionSetCount = 0;
    QUARN_STORED_TYPE("StateMachineConstant")
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_StateConstantArray, "m_StateConstantArray");
        transfer.Transfer(m_AnyStateTransitionConstantArray, "m_AnyStateTransitionConstantArray");
        transfer.Transfer(m_SelectorStateConstantArray, "m_SelectorStateConstantArray");
        transfer.Transfer(m_DefaultState, "m_DefaultState");
        transfer.Transfer(m_MotionSetCount, "m_MotionSetCount");
    }
};

// An element names its target by a hash and not by a node index, so a mask does not depend on the
// node order of a skeleton.
struct StoredSkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0.0f;
    QUARN_STORED_TYPE("SkeletonMaskElement")
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_PathHash, "m_PathHash");
        transfer.Transfer(m_Weight, "m_Weight");
    }
};

struct StoredSkeletonMask
{
    std::vector<StoredSkeletonMaskElement> m_Data;
    QUARN_STORED_TYPE("SkeletonMask")
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(m_Data, "m_Data"); }
};

struct StoredLayer
{
    // A layer refers to its state machine by number, which allows several layers to name the same
    // one. The default is the explicit "none" value, because 0 would be the first state machine.
    uint32_t m_StateMachineIndex = gaitwork::kNoStateMachine, m_StateMachineMotionSetIndex = 0;
    uint32_t m_BodyMaskWord0 = 0, m_BodyMaskWord1 = 0;
    StoredOffsetPtr<StoredSkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0, m_LayerBlendingMode = 0;
    float m_DefaultWeight = 0.0f;
    bool m_IKPass = false, m_SyncedLayerAffectsTiming = false;
    QUARN_STORED_TYPE("LayerConstant")
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
        transfer.Transfer(m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
        // The two mask words are stored as "word0" and "word1", not under their member names.
        // Giving them the member names would change the stored field names.
        transfer.Transfer(m_BodyMaskWord0, "word0");
        transfer.Transfer(m_BodyMaskWord1, "word1");
        transfer.Transfer(m_SkeletonMask, "m_SkeletonMask");
        transfer.Transfer(m_Binding, "m_Binding");
        transfer.Transfer(m_LayerBlendingMode, "m_LayerBlendingMode");
        transfer.Transfer(m_DefaultWeight, "m_DefaultWeight");
        transfer.Transfer(m_IKPass, "m_IKPass");
        transfer.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
        // Both flags of the layer are at the end, so one Align is enough.
        transfer.Align();
    }
};

// Keeps one array for each value type, so a value is found by its type and its position within
// that type.
struct StoredValueArray
{
    NumberArray<uint8_t> m_BoolValues;
    NumberArray<int32_t> m_IntValues;
    NumberArray<float> m_FloatValues;
    std::vector<StoredFloat4> m_PositionValues, m_QuaternionValues, m_ScaleValues;
    QUARN_STORED_TYPE("ValueArray")
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_BoolValues, "m_BoolValues");
        // The boolean values take one byte each, so their array can end anywhere: five of them
        // stop three bytes short of a multiple of four. The padding comes before the 32-bit
        // integers.
        transfer.Align();
        transfer.Transfer(m_IntValues, "m_IntValues");
        transfer.Transfer(m_FloatValues, "m_FloatValues");
        transfer.Transfer(m_PositionValues, "m_PositionValues");
        transfer.Transfer(m_QuaternionValues, "m_QuaternionValues");
        transfer.Transfer(m_ScaleValues, "m_ScaleValues");
    }
};

// m_LayerCount is stored beside the layers; a read takes the smaller of the
// two.
struct StoredControllerConstant
{
    // With a count of 3 and two stored layers, a read makes two layers; with a count of 1 and two
    // stored layers, it makes one. Neither number can lead past the end of the array.
    uint32_t m_LayerCount = 0;
    std::vector<StoredOffsetPtr<StoredLayer>> m_LayerArray;
    std::vector<StoredOffsetPtr<StoredStateMachine>> m_StateMachineArray;
    StoredOffsetPtr<StoredValueArrayConstant> m_Values;
    StoredOffsetPtr<StoredValueArray> m_DefaultValues;
    QUARN_STORED_TYPE("ControllerConstant")
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_LayerCount, "m_LayerCount");
        transfer.Transfer(m_LayerArray, "m_LayerArray");
        transfer.Transfer(m_StateMachineArray, "m_StateMachineArray");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_DefaultValues, "m_DefaultValues");
    }
};

#undef QUARN_STORED_TYPE

// Only reads the constant. It needs no allocator, unlike FromStored, because the mirrors are
// growable arrays.
void ToStored(const gaitwork::AvatarConstant& constant, StoredAvatarConstant& stored);
// A new constant in the allocator, checked (ValidateAvatarConstant) with the
// instance ID; null when the allocator runs out.
gaitwork::AvatarConstant* FromStored(const StoredAvatarConstant& stored, gaitwork::memory::Allocator& alloc,
                                     int instanceID);

// Takes no clip count: only the check after a read has to know how many clips there are.
void ToStored(const gaitwork::ControllerConstant& constant, StoredControllerConstant& stored);
// A new constant in the allocator, checked (ValidateControllerConstant)
// against a clip list of clipCount clips; null when the allocator runs out.
gaitwork::ControllerConstant* FromStored(const StoredControllerConstant& stored, uint32_t clipCount,
                                         gaitwork::memory::Allocator& alloc, int instanceID);
} // namespace controllerstore
