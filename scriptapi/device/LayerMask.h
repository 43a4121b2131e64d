#pragma once
// The scripting API's layer mask: one 32-bit mask (bit n is layer n), with
// the layer names of the tag manager.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/frame/BindingFrame.h"
#include <cstdint>

namespace QuarnEngine
{
struct LayerMask
{
    int32_t m_Mask;

    int32_t get_value() const { return m_Mask; }
    void set_value(int32_t value) { m_Mask = value; }
    static int32_t op_Implicit(LayerMask mask) { return mask.m_Mask; }
    static LayerMask op_Implicit(int32_t intVal) { return LayerMask{intVal}; }
    static mrt::String* LayerToName(int32_t layer);
    static int32_t NameToLayer(mrt::String* layerName);
    // The mask of the named layers; names no layer has add nothing. A null
    // array raises NullReferenceException.
    static int32_t GetMask(mrt::ArrayOf<mrt::String*>* layerNames);
};
static_assert(sizeof(LayerMask) == 4, "LayerMask");
} // namespace QuarnEngine

#define QUARN_LAYERMASK_INTERNAL_CALLS(X)                                                                              \
    X(LayerMask_LayerToName, "QuarnEngine.LayerMask::LayerToName(System.Int32)")                                       \
    X(LayerMask_NameToLayer, "QuarnEngine.LayerMask::NameToLayer(System.String)")

namespace icall
{
mrt::String* LayerMask_LayerToName(int32_t layer);
int32_t LayerMask_NameToLayer(mrt::String* layerName);
} // namespace icall

QUARN_LAYERMASK_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

void RegisterLayerMaskInternalCalls();
