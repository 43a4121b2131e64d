#pragma once
// The stored fields of a state constant, driven by one table of (name,
// kind, place) so that every transfer back end visits the same fields in the
// same order. The arrays of the constant (transitions, blend trees, leaf
// infos) travel with the controller constant that holds the states.
#include "animator/gaitwork/StateMachine.h"
#include <cstddef>

namespace gaitwork
{
struct StateConstantField
{
    enum Kind
    {
        kUInt32,
        kFloat,
        kBool,
    };
    const char* name;
    Kind kind;
    size_t offset;
};

inline const StateConstantField* GetStateConstantFields(size_t& count)
{
    static const StateConstantField fields[] = {
        {"m_NameID", StateConstantField::kUInt32, offsetof(StateConstant, m_NameID)},
        {"m_PathID", StateConstantField::kUInt32, offsetof(StateConstant, m_PathID)},
        {"m_FullPathID", StateConstantField::kUInt32, offsetof(StateConstant, m_FullPathID)},
        {"m_TagID", StateConstantField::kUInt32, offsetof(StateConstant, m_TagID)},
        {"m_SpeedParamID", StateConstantField::kUInt32, offsetof(StateConstant, m_SpeedParamID)},
        {"m_MirrorParamID", StateConstantField::kUInt32, offsetof(StateConstant, m_MirrorParamID)},
        {"m_CycleOffsetParamID", StateConstantField::kUInt32, offsetof(StateConstant, m_CycleOffsetParamID)},
        {"m_Speed", StateConstantField::kFloat, offsetof(StateConstant, m_Speed)},
        {"m_CycleOffset", StateConstantField::kFloat, offsetof(StateConstant, m_CycleOffset)},
        {"m_IKOnFeet", StateConstantField::kBool, offsetof(StateConstant, m_IKOnFeet)},
        {"m_WriteDefaultValues", StateConstantField::kBool, offsetof(StateConstant, m_WriteDefaultValues)},
        {"m_Loop", StateConstantField::kBool, offsetof(StateConstant, m_Loop)},
        {"m_Mirror", StateConstantField::kBool, offsetof(StateConstant, m_Mirror)},
    };
    count = sizeof(fields) / sizeof(fields[0]);
    return fields;
}

template<class TransferFunction>
void StateConstant::Transfer(TransferFunction& transfer)
{
    size_t count = 0;
    const StateConstantField* fields = GetStateConstantFields(count);
    char* base = reinterpret_cast<char*>(this);
    for (size_t i = 0; i < count; ++i)
    {
        void* place = base + fields[i].offset;
        switch (fields[i].kind)
        {
        case StateConstantField::kUInt32: transfer.Transfer(*static_cast<uint32_t*>(place), fields[i].name); break;
        case StateConstantField::kFloat: transfer.Transfer(*static_cast<float*>(place), fields[i].name); break;
        case StateConstantField::kBool: transfer.Transfer(*static_cast<bool*>(place), fields[i].name); break;
        }
    }
    transfer.Align();
}
} // namespace gaitwork
