#pragma once
#include "core/math/Random.h"
#include <bit>
#include <cstdint>

// The particle random generator: the 128-bit xorshift with the legacy float
// draw. Its seeded state can be computed at compile time, so the process-wide
// generators start from their seeds as data.
class XorshiftRandom
{
public:
    constexpr explicit XorshiftRandom(uint32_t seed = 0) : m_State(Seeded(seed)) {}

    void SetSeed(uint32_t seed) { m_State = Seeded(seed); }
    // One 32-bit output.
    uint32_t Get() { return m_State.Next(); }
    // The low 23 bits of one output times the float nearest to 1/8388607, so
    // both 0 and 1 can come out.
    float GetLegacyFloat() { return float(Get() & 0x7FFFFFu) * kLegacyFloatScale; }
    // A value between a and b: a·r + b·(1 − r) for one draw r (r = 1 gives a).
    float GetLegacyRange(float a, float b)
    {
        const float r = GetLegacyFloat();
        return a * r + b * (1.0f - r);
    }
    const Xorshift128& GetState() const { return m_State; }

    static constexpr float kLegacyFloatScale = std::bit_cast<float>(0x34000001u);

private:
    static constexpr Xorshift128 Seeded(uint32_t seed)
    {
        Xorshift128 state{0, 0, 0, 0};
        state.Seed(seed);
        return state;
    }

    Xorshift128 m_State;
};
static_assert(XorshiftRandom::kLegacyFloatScale == 1.0f / 8388607.0f, "the legacy draw scale is the float nearest 1/8388607");
static_assert(XorshiftRandom::kLegacyFloatScale * 8388607.0f == 1.0f, "the largest legacy draw is 1");
