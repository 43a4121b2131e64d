#pragma once
// The controller constant (layers, state machines, parameters) and the
// per-Animator controller blocks: the persistent memory (state machine
// memories, per-layer blended results, layer weights, parameter values) and
// the scratch workspace (state machine workspaces and outputs, per-leaf
// results, the layer result, masks and fired-clip records).
#include "animator/gaitwork/Allocator.h"
#include "animator/gaitwork/AnimationSet.h"
#include "animator/gaitwork/Avatar.h"
#include "animator/gaitwork/HumanPose.h"
#include "animator/gaitwork/OffsetPtr.h"
#include "animator/gaitwork/RootMotion.h"
#include "animator/gaitwork/StateMachine.h"
#include "animator/gaitwork/ValueArray.h"
#include <cstdint>

namespace gaitwork
{
constexpr uint32_t kNoStateMachine = 0xFFFFFFFFu;
// The most motion sets a state machine keeps when its constant is checked.
constexpr uint32_t kMaxMotionSets = 256;

enum LayerBlendingMode : uint32_t
{
    kLayerBlendingModeOverride = 0,
    kLayerBlendingModeAdditive = 1,
};

struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0.0f;
};

struct SkeletonMask
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;
};

struct LayerConstant
{
    uint32_t m_StateMachineIndex = kNoStateMachine;
    uint32_t m_StateMachineMotionSetIndex = 0; // 0 owns the machine, others are synchronized
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0; // carried, not read by the evaluation
    uint32_t m_LayerBlendingMode = kLayerBlendingModeOverride;
    float m_DefaultWeight = 0.0f;
    bool m_IKPass = false;
    bool m_SyncedLayerAffectsTiming = false;
};

struct ControllerConstant
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;
};

struct BlendingState
{
    OffsetPtr<ValueArray> m_DynamicValuesBlending;
    OffsetPtr<ValueArrayMask> m_DynamicValuesBlendingMask;
    OffsetPtr<RootMotionRecord> m_MotionBlending;
    OffsetPtr<HumanPose> m_HumanPoseBlending;
    float m_BlendFactor = 0.0f;
};

struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount = 0;
    OffsetPtr<BlendingState> m_InteruptedTransitionsBlendingStateArray;
    OffsetPtr<BlendingState> m_BlendingStateArray;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    int32_t m_FirstEval = 0;
};

struct LeafResultSet
{
    ValueArray** m_Values = nullptr;
    RootMotionRecord** m_RootMotions = nullptr; // null without root motion
    HumanPose** m_HumanPoses = nullptr;         // null without a human
    float* m_Weights = nullptr;
    uint32_t m_Count = 0;
};

struct FiredClipRecord
{
    int32_t m_ClipIndex = -1;
    int32_t m_LayerIndex = -1;
    float m_Weight = 0.0f;
    float m_PreviousTime = 0.0f;
    float m_CurrentTime = 0.0f;
    float m_Direction = 1.0f;
    uint32_t m_StateID = 0;
    uint8_t m_FirstFrame = 0;
};

struct ControllerWorkspace
{
    StateMachineWorkspace** m_StateMachineWorkspace = nullptr;
    StateMachineOutput** m_StateMachineOutput = nullptr;
    uint32_t m_StateMachineCount = 0;
    float* m_MotionSetWeights = nullptr;
    LeafResultSet* m_LeafResults = nullptr;
    BlendingState m_LayerResult; // no mask
    uint32_t m_FiredClipCount = 0;
    FiredClipRecord* m_FiredClips = nullptr;
    ValueArray* m_ClipStartValues = nullptr;
    ValueArray* m_ClipStopValues = nullptr;
    ValueArrayMask* m_LeafMask = nullptr;
    ValueArrayMask* m_LayerMask = nullptr;
    ValueArrayMask* m_StillDefaultMask = nullptr;
    uint8_t* m_TriggerResetFlags = nullptr;
    bool m_IKFirstPass = false;
    bool m_IKPending = false;
    bool m_WriteBackPending = false;
};

ControllerMemory* CreateControllerMemory(const ControllerConstant* constant, const AvatarConstant* avatar,
                                         const AnimationSet* set, const ValueArrayConstant* boundValues,
                                         bool hasRootMotion, memory::Allocator& alloc);
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& alloc);

LeafResultSet* CreateLeafResultSet(uint32_t capacity, bool hasHuman, bool hasRootMotion, memory::Allocator& alloc);
void DestroyLeafResultSet(LeafResultSet* set, memory::Allocator& alloc);

FiredClipRecord* NewFiredClipRecords(memory::Allocator& alloc, uint32_t count, size_t alignment);

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant* constant, const AvatarConstant* avatar,
                                               const AnimationSet* set, const ValueArrayConstant* boundValues,
                                               bool hasRootMotion, memory::Allocator& alloc);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& alloc);

// Trigger reset flags of the controller: one per bool slot that a bool or
// trigger parameter uses (at least one per such parameter).
uint32_t TriggerResetFlagCount(const ControllerConstant* constant);

// Old data named m_LayerCount "m_HumanLayerCount" and m_LayerArray
// "m_HumanLayerArray".
void RegisterControllerConstantRenames();

// Checks what the evaluation takes on trust of a constant that came from
// outside, and drops what would lead it outside its tables: null layers and
// state machines, a layer's state machine or motion set index that names
// none, motion sets beyond kMaxMotionSets, parameter records whose slot lies past the default values' part of
// their kind, and a state's motion whose leaf clips run past the clip list
// (clipCount). Each state machine goes through ValidateStateMachineConstant.
// Each drop is reported as a warning with the instance ID; answers the
// number dropped.
uint32_t ValidateControllerConstant(ControllerConstant& constant, uint32_t clipCount, int instanceID);
} // namespace gaitwork
