#pragma once
// The stored form of a clip's muscle clip. The relocatable constant is moved
// through a plain mirror of growable arrays, which every transfer back end
// already handles (counts checked against the data, fixed-size elements read
// by position, byte order); reads then rebuild the constant's arrays in the
// allocator the transfer carries as its user data.
#include "animator/gaitwork/Allocator.h"
#include "animator/gaitwork/MuscleClip.h"
#include "core/memory/DynamicArray.h"
#include <cstdint>
#include <type_traits>
#include <vector>

class SafeReadVisitor;

namespace muscleclipstore
{
// Arrays of numbers: the readers copy them in one block.
template<class T>
using NumberArray = dynamic_array<T>;

struct StoredFloat4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    static const char* GetTypeString() { return "float4"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

struct StoredXform
{
    StoredFloat4 t, q, s;

    static const char* GetTypeString() { return "xform"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(t, "t");
        transfer.Transfer(q, "q");
        transfer.Transfer(s, "s");
    }
};

// Between the constants' vectors and transforms and their stored forms.
inline StoredFloat4 Out(const gaitwork::float4& v) { return StoredFloat4{v.x, v.y, v.z, v.w}; }
inline gaitwork::float4 In(const StoredFloat4& v) { return gaitwork::float4(v.x, v.y, v.z, v.w); }
inline StoredXform Out(const gaitwork::xform& x)
{
    StoredXform s;
    s.t = Out(x.t);
    s.q = Out(x.q);
    s.s = Out(x.s);
    return s;
}
inline gaitwork::xform In(const StoredXform& s)
{
    gaitwork::xform x;
    x.t = In(s.t);
    x.q = In(s.q);
    x.s = In(s.s);
    return x;
}

struct StoredHumanGoal
{
    StoredXform m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;
    StoredFloat4 m_HintT;
    float m_HintWeightT = 0.0f;

    static const char* GetTypeString() { return "HumanGoal"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_WeightT, "m_WeightT");
        transfer.Transfer(m_WeightR, "m_WeightR");
        transfer.Transfer(m_HintT, "m_HintT");
        transfer.Transfer(m_HintWeightT, "m_HintWeightT");
    }
};

struct StoredHandPose
{
    StoredXform m_GrabX;
    NumberArray<float> m_DoFArray;
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;

    static const char* GetTypeString() { return "HandPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GrabX, "m_GrabX");
        transfer.TransferWithTypeName(m_DoFArray, "m_DoFArray", "staticvector");
        transfer.Transfer(m_Override, "m_Override");
        transfer.Transfer(m_CloseOpen, "m_CloseOpen");
        transfer.Transfer(m_InOut, "m_InOut");
        transfer.Transfer(m_Grab, "m_Grab");
    }
};

struct StoredHumanPose
{
    StoredXform m_RootX;
    StoredFloat4 m_LookAtPosition;
    StoredFloat4 m_LookAtWeight;
    std::vector<StoredHumanGoal> m_GoalArray;
    StoredHandPose m_LeftHandPose;
    StoredHandPose m_RightHandPose;
    NumberArray<float> m_DoFArray;

    static const char* GetTypeString() { return "HumanPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_RootX, "m_RootX");
        transfer.Transfer(m_LookAtPosition, "m_LookAtPosition");
        transfer.Transfer(m_LookAtWeight, "m_LookAtWeight");
        transfer.TransferWithTypeName(m_GoalArray, "m_GoalArray", "staticvector");
        transfer.Transfer(m_LeftHandPose, "m_LeftHandPose");
        transfer.Transfer(m_RightHandPose, "m_RightHandPose");
        transfer.TransferWithTypeName(m_DoFArray, "m_DoFArray", "staticvector");
    }
};

struct StoredValueDelta
{
    float m_Start = 0.0f;
    float m_Stop = 0.0f;

    static const char* GetTypeString() { return "ValueDelta"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Stop, "m_Stop");
    }
};

struct StoredValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_TypeID = 0;
    uint32_t m_Type = gaitwork::kUnfilledType;
    uint32_t m_Index = 0;

    static const char* GetTypeString() { return "ValueConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_TypeID, "m_TypeID");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Index, "m_Index");
    }
};

// A reference field: nothing of its own in the stream, its target's fields
// in place.
template<class T>
struct StoredOffsetPtr
{
    T data;

    static const char* GetTypeString() { return "OffsetPtr"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(data, "data"); }
};

struct StoredValueArrayConstant
{
    std::vector<StoredValueConstant> m_ValueArray;

    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(m_ValueArray, "m_ValueArray"); }
};

struct StoredStreamedClip
{
    NumberArray<uint32_t> data;
    uint32_t curveCount = 0;

    static const char* GetTypeString() { return "StreamedClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data, "data");
        transfer.Transfer(curveCount, "curveCount");
    }
};

struct StoredDenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0.0f;
    float m_BeginTime = 0.0f;
    NumberArray<float> m_SampleArray;

    static const char* GetTypeString() { return "DenseClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FrameCount, "m_FrameCount");
        transfer.Transfer(m_CurveCount, "m_CurveCount");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_BeginTime, "m_BeginTime");
        transfer.Transfer(m_SampleArray, "m_SampleArray");
    }
};

struct StoredConstantClip
{
    NumberArray<float> data;

    static const char* GetTypeString() { return "ConstantClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(data, "data"); }
};

struct StoredClip
{
    StoredStreamedClip m_StreamedClip;
    StoredDenseClip m_DenseClip;
    StoredConstantClip m_ConstantClip;
    StoredOffsetPtr<StoredValueArrayConstant> m_Binding;

    static const char* GetTypeString() { return "Clip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StreamedClip, "m_StreamedClip");
        transfer.Transfer(m_DenseClip, "m_DenseClip");
        transfer.Transfer(m_ConstantClip, "m_ConstantClip");
        transfer.Transfer(m_Binding, "m_Binding");
    }
};

struct StoredClipMuscleConstant
{
    enum { kVersion = 2 };

    StoredHumanPose m_DeltaPose;
    StoredXform m_StartX;
    StoredXform m_LeftFootStartX;
    StoredXform m_RightFootStartX;
    StoredFloat4 m_AverageSpeed;
    StoredOffsetPtr<StoredClip> m_Clip;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    float m_AverageAngularSpeed = 0.0f;
    NumberArray<int32_t> m_IndexArray;
    std::vector<StoredValueDelta> m_ValueArrayDelta;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    // The version the type tree names (older ones only for tests of old
    // data); not stored as a field.
    int m_TreeVersion = kVersion;

    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(m_TreeVersion);
        transfer.Transfer(m_DeltaPose, "m_DeltaPose");
        transfer.Transfer(m_StartX, "m_StartX");
        transfer.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
        transfer.Transfer(m_RightFootStartX, "m_RightFootStartX");
        transfer.Transfer(m_AverageSpeed, "m_AverageSpeed");
        transfer.Transfer(m_Clip, "m_Clip");
        transfer.Transfer(m_StartTime, "m_StartTime");
        transfer.Transfer(m_StopTime, "m_StopTime");
        transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
        transfer.Transfer(m_Level, "m_Level");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
        transfer.TransferWithTypeName(m_IndexArray, "m_IndexArray", "staticvector");
        transfer.Transfer(m_ValueArrayDelta, "m_ValueArrayDelta");
        transfer.Transfer(m_Mirror, "m_Mirror");
        if constexpr (std::is_same_v<TransferFunction, SafeReadVisitor>)
        {
            // The stored byte counts by its lowest bit.
            uint8_t loopTime = m_LoopTime ? 1 : 0;
            transfer.TransferWithTypeName(loopTime, "m_LoopTime", "bool");
            m_LoopTime = (loopTime & 1) != 0;
        }
        else
            transfer.Transfer(m_LoopTime, "m_LoopTime");
        transfer.Transfer(m_LoopBlend, "m_LoopBlend");
        if constexpr (std::is_same_v<TransferFunction, SafeReadVisitor>)
        {
            // Constants stored before the loop-time flag loop when they blend.
            if (transfer.IsVersionAtMost(1))
                m_LoopTime = m_LoopBlend;
        }
        transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
        transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
        transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
        transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
        transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
        transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
        transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
        transfer.Align();
    }
};

// What a rebuild found wrong in the stored data (and left out).
enum RebuildProblem
{
    kRebuildFine = 0,
    kRebuildBadStreamedData = 1,
    kRebuildBadValueConstant = 2,
    kRebuildOutOfMemory = 4,
};

// The mirror of a constant: fixed-capacity arrays at their capacity, a
// missing Clip or binding as empty ones.
void ToStored(const gaitwork::ClipMuscleConstant& constant, StoredClipMuscleConstant& stored);
// Makes sure the constant holds a Clip and a binding record (empty when
// made here). False when the allocator could not supply them.
bool EnsureClip(gaitwork::ClipMuscleConstant& constant, gaitwork::memory::Allocator& alloc);
// Writes the mirror back into the constant: fixed-capacity arrays take as
// many stored entries as they hold; counted arrays get new storage from the
// allocator (a count of 0 a null array). Streamed data that does not check
// out, and value constants whose slot lies outside their kind, are left out.
// Answers a mask of RebuildProblem.
int FromStored(const StoredClipMuscleConstant& stored, gaitwork::ClipMuscleConstant& constant, gaitwork::memory::Allocator& alloc);
} // namespace muscleclipstore
