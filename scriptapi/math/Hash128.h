#pragma once
// QuarnEngine.Hash128: a 128-bit value of four unsigned 32-bit words. One
// list gives both the full managed names the wrappers resolve and the
// registrations of the natives.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/frame/BindingFrame.h"
#include <cstdint>

namespace QuarnEngine
{
struct Hash128
{
    uint32_t m_u32_0;
    uint32_t m_u32_1;
    uint32_t m_u32_2;
    uint32_t m_u32_3;

    // The words in argument order.
    void Constructor(uint32_t u32_0, uint32_t u32_1, uint32_t u32_2, uint32_t u32_3);
    // The 16 bytes in memory order as 32 lower-case hex digits.
    mrt::String* ToString();
};
static_assert(sizeof(Hash128) == 16, "Hash128");
} // namespace QuarnEngine

#define QUARN_HASH128_INTERNAL_CALLS(X) X(Hash128_ToString, "QuarnEngine.Hash128::ToString()")

namespace icall
{
mrt::String* Hash128_ToString(QuarnEngine::Hash128* self);
}

QUARN_HASH128_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// Registers every native of the list.
void RegisterHash128InternalCalls();
