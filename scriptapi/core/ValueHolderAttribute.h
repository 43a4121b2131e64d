#pragma once
// An attribute that annotates an API member with one value, made from a
// string. Two of them are equal when they are of the same class and their
// values are equal by the value's own equality.
#include "platform/runtime/MrtCorlib.h"
#include <cstdint>

namespace QuarnEngine
{
struct ValueHolderAttribute : mrt::corlib::Attribute
{
    mrt::Object* m_Value;

    void Constructor(mrt::String* value) { m_Value = value; }
    static ValueHolderAttribute* New(mrt::String* value);
    mrt::Object* get_value() { return m_Value; }
    bool Equals(mrt::Object* obj);
    int32_t GetHashCode();
};
// Keeps the class in the link wherever the natives are registered.
void LinkValueHolderAttribute();
} // namespace QuarnEngine
