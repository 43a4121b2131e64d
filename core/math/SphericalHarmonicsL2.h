#pragma once
#include "core/math/Color.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include <cstddef>
#include <cstdint>

// Optional first-order record of a light probe: per channel red, green, blue
// the (constant, x, y, z) terms.
struct SphericalHarmonicsL1Record
{
    Vector4f channel[3];
};

// Third-order RGB spherical-harmonics probe: 27 floats, coefficients 0-8 of
// red, then of green, then of blue (serialized as "sh[ 0]" ... "sh[26]" in this
// order). Coefficient i of a channel belongs to the real basis function Y_i:
//   Y0 = 0.2820948            Y1 = -0.48860252·y        Y2 = 0.48860252·z
//   Y3 = -0.48860252·x        Y4 = 1.0925485·x·y        Y5 = -1.0925485·y·z
//   Y6 = 0.9461747·(z² - 1/3) Y7 = -1.0925485·x·z       Y8 = 0.5462742·(x² - y²)
// Coefficients are stored premultiplied by the factors k_i (basis constant
// times the band's cosine-convolution factor over π) so that a shader can
// evaluate irradiance from them directly.
class SphericalHarmonicsL2
{
public:
    enum { kCoefficientCount = 9, kFloatCount = 27 };

    float sh[kFloatCount];

    float& Get(int channel, int coefficient) { return sh[channel * kCoefficientCount + coefficient]; }
    float Get(int channel, int coefficient) const { return sh[channel * kCoefficientCount + coefficient]; }

    void SetZero();
    SphericalHarmonicsL2& operator+=(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    void AddWeightedL1Record(const SphericalHarmonicsL1Record& record, float weight);
    // Coefficient 0 = constant term, 1 = y, 2 = z, 3 = x, 4-8 = 0, per channel.
    static SphericalHarmonicsL2 FromL1Record(const SphericalHarmonicsL1Record& record);
    // Adds r, g, b to coefficient 0 of each channel; alpha is not used.
    void AddAmbientLight(const ColorRGBAf& color);
    // Adds the light from a direction (used as given, not normalised); alpha is not used.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color);
    // Re-expresses a probe built in linear colour space for gamma-space rendering.
    void LinearToGammaSpace();
};

// The storage factors k_i and the two scale constants of the stored form.
extern const float kSHStorageFactors[9];
const float kSHDirectionalScale = 2.956793f; // 16π/17
const float kSHAmbientScale = 3.5449078f;    // 2√π

// Evaluates the basis function Y_i for a direction.
float EvaluateSHBasis(int i, const Vector3f& direction);

// Non-zero integrals over the sphere of Y_i·Y_l·Y_j (real-basis Gaunt
// coefficients) for all ordered (i, l, j) of the nine functions.
struct SHGauntEntry
{
    uint8_t i, l, j;
    float value;
};
const SHGauntEntry* GetSHGauntTable(size_t& count);

static_assert(sizeof(SphericalHarmonicsL2) == 27 * sizeof(float), "27 packed floats");
