// The native of QuarnEngine.Hash128, its managed members and registration.
#include "scriptapi/math/Hash128.h"
#include "core/utility/Hash128.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include <cstring>

namespace icall
{
mrt::String* Hash128_ToString(QuarnEngine::Hash128* self)
{
    ::Hash128 hash;
    // Copies the four words as raw bytes, so the text follows memory order, not the numeric value
    // of each word. On a little-endian machine a first word of 0x01020304 is stored as 04 03 02
    // 01, and the text starts with 04030201.
    std::memcpy(hash.hashData.bytes, self, sizeof(hash.hashData.bytes));
    // The temporary string lives until the end of this statement, so its characters stay valid
    // during StringNew.
    return mrt::StringNew(Hash128ToString(hash).c_str());
}
} // namespace icall

namespace QuarnEngine
{
void Hash128::Constructor(uint32_t u32_0, uint32_t u32_1, uint32_t u32_2, uint32_t u32_3)
{
    m_u32_0 = u32_0;
    m_u32_1 = u32_1;
    m_u32_2 = u32_2;
    m_u32_3 = u32_3;
}

// Goes through the registered native instead of formatting here, passing the address of the value
// itself.
mrt::String* Hash128::ToString() { return QUARN_ICALL(Hash128_ToString)(this); }

MRT_VALUETYPE(Hash128, kQuarnEngineImage, "QuarnEngine", "Hash128")
{
    c.Field("m_u32_0", &Hash128::m_u32_0, mrt::kFieldPrivate);
    c.Field("m_u32_1", &Hash128::m_u32_1, mrt::kFieldPrivate);
    c.Field("m_u32_2", &Hash128::m_u32_2, mrt::kFieldPrivate);
    c.Field("m_u32_3", &Hash128::m_u32_3, mrt::kFieldPrivate);
    c.Method<&Hash128::Constructor>(".ctor", kManagedSpecial);
    c.Method<&Hash128::ToString>("ToString", kManagedOverride);
}
} // namespace QuarnEngine

void RegisterHash128InternalCalls() { QUARN_HASH128_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
