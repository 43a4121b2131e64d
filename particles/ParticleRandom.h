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

// The per-particle random value of one property: the float of the first
// output of a generator seeded with (seed + offset) modulo 2^32. The seeded
// w is t × 1790253981 + 1900727103 (1812433253^3 and
// 1812433253^2 + 1812433253 + 1), so no generator is built.
constexpr uint32_t ParticleRandomOutput(uint32_t seed, uint32_t offset)
{
    const uint32_t t = seed + offset;
    const uint32_t u = t * 1790253981u + 1900727103u;
    const uint32_t s = t ^ (t << 11);
    return u ^ (u >> 19) ^ s ^ (s >> 8);
}
constexpr float ParticleRandom(uint32_t seed, uint32_t offset)
{
    return float(ParticleRandomOutput(seed, offset) & 0x7FFFFFu) * XorshiftRandom::kLegacyFloatScale;
}
// The colour byte of the same first output.
constexpr uint32_t ParticleRandomColorByte(uint32_t seed, uint32_t offset)
{
    return (ParticleRandomOutput(seed, offset) >> 15) & 0xFFu;
}

// The property offsets of the particle core (added modulo 2^32).
constexpr uint32_t kParticleRandomStartSpeed = uint32_t(-1767223837);
// The choice among a renderer's particle meshes.
constexpr uint32_t kParticleRandomMeshChoice = uint32_t(-1135456673);
