#include "core/math/SphericalHarmonicsL2.h"

const float kSHStorageFactors[9] = {
    0.2820948f, -0.3257350f, 0.3257350f, -0.3257350f, 0.2731371f, -0.2731371f, 0.07884789f, -0.2731371f, 0.1365685f,
};

namespace
{
// The integral over the unit sphere of Y_i·Y_l·Y_j, for every ordered triple
// with a non-zero value (the table is symmetric in its three indices). Computed
// exactly from the monomial integrals over the sphere,
//   ∫ x^a y^b z^c = 2·Γ((a+1)/2)·Γ((b+1)/2)·Γ((c+1)/2) / Γ((a+b+c+3)/2)
// (0 when any exponent is odd), with the basis functions listed in
// SphericalHarmonicsL2.h; the exact value is given beside each entry.
const SHGauntEntry kGauntTable[] = {
    {0, 0, 0, 0.282094792f}, // 1/(2*sqrt(pi))
    {0, 1, 1, 0.282094792f}, // 1/(2*sqrt(pi))
    {0, 2, 2, 0.282094792f}, // 1/(2*sqrt(pi))
    {0, 3, 3, 0.282094792f}, // 1/(2*sqrt(pi))
    {0, 4, 4, 0.282094792f}, // 1/(2*sqrt(pi))
    {0, 5, 5, 0.282094792f}, // 1/(2*sqrt(pi))
    {0, 6, 6, 0.282094792f}, // 1/(2*sqrt(pi))
    {0, 7, 7, 0.282094792f}, // 1/(2*sqrt(pi))
    {0, 8, 8, 0.282094792f}, // 1/(2*sqrt(pi))
    {1, 0, 1, 0.282094792f}, // 1/(2*sqrt(pi))
    {1, 1, 0, 0.282094792f}, // 1/(2*sqrt(pi))
    {1, 1, 6, -0.126156626f}, // -sqrt(5)/(10*sqrt(pi))
    {1, 1, 8, -0.218509686f}, // -sqrt(15)/(10*sqrt(pi))
    {1, 2, 5, 0.218509686f}, // sqrt(15)/(10*sqrt(pi))
    {1, 3, 4, 0.218509686f}, // sqrt(15)/(10*sqrt(pi))
    {1, 4, 3, 0.218509686f}, // sqrt(15)/(10*sqrt(pi))
    {1, 5, 2, 0.218509686f}, // sqrt(15)/(10*sqrt(pi))
    {1, 6, 1, -0.126156626f}, // -sqrt(5)/(10*sqrt(pi))
    {1, 8, 1, -0.218509686f}, // -sqrt(15)/(10*sqrt(pi))
    {2, 0, 2, 0.282094792f}, // 1/(2*sqrt(pi))
    {2, 1, 5, 0.218509686f}, // sqrt(15)/(10*sqrt(pi))
    {2, 2, 0, 0.282094792f}, // 1/(2*sqrt(pi))
    {2, 2, 6, 0.252313252f}, // sqrt(5)/(5*sqrt(pi))
    {2, 3, 7, 0.218509686f}, // sqrt(15)/(10*sqrt(pi))
    {2, 5, 1, 0.218509686f}, // sqrt(15)/(10*sqrt(pi))
    {2, 6, 2, 0.252313252f}, // sqrt(5)/(5*sqrt(pi))
    {2, 7, 3, 0.218509686f}, // sqrt(15)/(10*sqrt(pi))
    {3, 0, 3, 0.282094792f}, // 1/(2*sqrt(pi))
    {3, 1, 4, 0.218509686f}, // sqrt(15)/(10*sqrt(pi))
    {3, 2, 7, 0.218509686f}, // sqrt(15)/(10*sqrt(pi))
    {3, 3, 0, 0.282094792f}, // 1/(2*sqrt(pi))
    {3, 3, 6, -0.126156626f}, // -sqrt(5)/(10*sqrt(pi))
    {3, 3, 8, 0.218509686f}, // sqrt(15)/(10*sqrt(pi))
    {3, 4, 1, 0.218509686f}, // sqrt(15)/(10*sqrt(pi))
    {3, 6, 3, -0.126156626f}, // -sqrt(5)/(10*sqrt(pi))
    {3, 7, 2, 0.218509686f}, // sqrt(15)/(10*sqrt(pi))
    {3, 8, 3, 0.218509686f}, // sqrt(15)/(10*sqrt(pi))
    {4, 0, 4, 0.282094792f}, // 1/(2*sqrt(pi))
    {4, 1, 3, 0.218509686f}, // sqrt(15)/(10*sqrt(pi))
    {4, 3, 1, 0.218509686f}, // sqrt(15)/(10*sqrt(pi))
    {4, 4, 0, 0.282094792f}, // 1/(2*sqrt(pi))
    {4, 4, 6, -0.180223752f}, // -sqrt(5)/(7*sqrt(pi))
    {4, 5, 7, 0.156078347f}, // sqrt(15)/(14*sqrt(pi))
    {4, 6, 4, -0.180223752f}, // -sqrt(5)/(7*sqrt(pi))
    {4, 7, 5, 0.156078347f}, // sqrt(15)/(14*sqrt(pi))
    {5, 0, 5, 0.282094792f}, // 1/(2*sqrt(pi))
    {5, 1, 2, 0.218509686f}, // sqrt(15)/(10*sqrt(pi))
    {5, 2, 1, 0.218509686f}, // sqrt(15)/(10*sqrt(pi))
    {5, 4, 7, 0.156078347f}, // sqrt(15)/(14*sqrt(pi))
    {5, 5, 0, 0.282094792f}, // 1/(2*sqrt(pi))
    {5, 5, 6, 0.0901118758f}, // sqrt(5)/(14*sqrt(pi))
    {5, 5, 8, -0.156078347f}, // -sqrt(15)/(14*sqrt(pi))
    {5, 6, 5, 0.0901118758f}, // sqrt(5)/(14*sqrt(pi))
    {5, 7, 4, 0.156078347f}, // sqrt(15)/(14*sqrt(pi))
    {5, 8, 5, -0.156078347f}, // -sqrt(15)/(14*sqrt(pi))
    {6, 0, 6, 0.282094792f}, // 1/(2*sqrt(pi))
    {6, 1, 1, -0.126156626f}, // -sqrt(5)/(10*sqrt(pi))
    {6, 2, 2, 0.252313252f}, // sqrt(5)/(5*sqrt(pi))
    {6, 3, 3, -0.126156626f}, // -sqrt(5)/(10*sqrt(pi))
    {6, 4, 4, -0.180223752f}, // -sqrt(5)/(7*sqrt(pi))
    {6, 5, 5, 0.0901118758f}, // sqrt(5)/(14*sqrt(pi))
    {6, 6, 0, 0.282094792f}, // 1/(2*sqrt(pi))
    {6, 6, 6, 0.180223752f}, // sqrt(5)/(7*sqrt(pi))
    {6, 7, 7, 0.0901118758f}, // sqrt(5)/(14*sqrt(pi))
    {6, 8, 8, -0.180223752f}, // -sqrt(5)/(7*sqrt(pi))
    {7, 0, 7, 0.282094792f}, // 1/(2*sqrt(pi))
    {7, 2, 3, 0.218509686f}, // sqrt(15)/(10*sqrt(pi))
    {7, 3, 2, 0.218509686f}, // sqrt(15)/(10*sqrt(pi))
    {7, 4, 5, 0.156078347f}, // sqrt(15)/(14*sqrt(pi))
    {7, 5, 4, 0.156078347f}, // sqrt(15)/(14*sqrt(pi))
    {7, 6, 7, 0.0901118758f}, // sqrt(5)/(14*sqrt(pi))
    {7, 7, 0, 0.282094792f}, // 1/(2*sqrt(pi))
    {7, 7, 6, 0.0901118758f}, // sqrt(5)/(14*sqrt(pi))
    {7, 7, 8, 0.156078347f}, // sqrt(15)/(14*sqrt(pi))
    {7, 8, 7, 0.156078347f}, // sqrt(15)/(14*sqrt(pi))
    {8, 0, 8, 0.282094792f}, // 1/(2*sqrt(pi))
    {8, 1, 1, -0.218509686f}, // -sqrt(15)/(10*sqrt(pi))
    {8, 3, 3, 0.218509686f}, // sqrt(15)/(10*sqrt(pi))
    {8, 5, 5, -0.156078347f}, // -sqrt(15)/(14*sqrt(pi))
    {8, 6, 8, -0.180223752f}, // -sqrt(5)/(7*sqrt(pi))
    {8, 7, 7, 0.156078347f}, // sqrt(15)/(14*sqrt(pi))
    {8, 8, 0, 0.282094792f}, // 1/(2*sqrt(pi))
    {8, 8, 6, -0.180223752f}, // -sqrt(5)/(7*sqrt(pi))
};
} // namespace

const SHGauntEntry* GetSHGauntTable(size_t& count)
{
    count = sizeof(kGauntTable) / sizeof(kGauntTable[0]);
    return kGauntTable;
}

float EvaluateSHBasis(int i, const Vector3f& d)
{
    switch (i)
    {
        case 0: return 0.2820948f;
        case 1: return -0.48860252f * d.y;
        case 2: return 0.48860252f * d.z;
        case 3: return -0.48860252f * d.x;
        case 4: return 1.0925485f * d.x * d.y;
        case 5: return -1.0925485f * d.y * d.z;
        case 6: return 0.9461747f * (d.z * d.z - 0.33333334f);
        case 7: return -1.0925485f * d.x * d.z;
        case 8: return 0.5462742f * (d.x * d.x - d.y * d.y);
        default: return 0.0f;
    }
}

void SphericalHarmonicsL2::SetZero()
{
    for (float& c : sh)
        c = 0.0f;
}

SphericalHarmonicsL2& SphericalHarmonicsL2::operator+=(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i];
    return *this;
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i] * weight;
}

SphericalHarmonicsL2 SphericalHarmonicsL2::FromL1Record(const SphericalHarmonicsL1Record& record)
{
    SphericalHarmonicsL2 probe;
    probe.SetZero();
    for (int c = 0; c < 3; ++c)
    {
        const Vector4f& terms = record.channel[c];
        probe.Get(c, 0) = terms.x;
        probe.Get(c, 1) = terms.z;
        probe.Get(c, 2) = terms.w;
        probe.Get(c, 3) = terms.y;
    }
    return probe;
}

void SphericalHarmonicsL2::AddWeightedL1Record(const SphericalHarmonicsL1Record& record, float weight)
{
    AddWeighted(FromL1Record(record), weight);
}

void SphericalHarmonicsL2::AddAmbientLight(const ColorRGBAf& color)
{
    Get(0, 0) += color.r;
    Get(1, 0) += color.g;
    Get(2, 0) += color.b;
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color)
{
    const float channels[3] = {color.r, color.g, color.b};
    for (int i = 0; i < kCoefficientCount; ++i)
    {
        const float basis = kSHDirectionalScale * EvaluateSHBasis(i, direction) * kSHStorageFactors[i];
        for (int c = 0; c < 3; ++c)
            Get(c, i) += channels[c] * basis;
    }
}

void SphericalHarmonicsL2::LinearToGammaSpace()
{
    size_t gauntCount;
    const SHGauntEntry* gaunt = GetSHGauntTable(gauntCount);
    for (int channel = 0; channel < 3; ++channel)
    {
        // The function's own coefficients, without the storage factors:
        // 1/D0 = 0.2820948 for coefficient 0, 1/D = 0.3382043 for the others.
        float a[kCoefficientCount];
        for (int i = 0; i < kCoefficientCount; ++i)
            a[i] = Get(channel, i) / kSHStorageFactors[i] * (i == 0 ? 0.2820948f : 0.3382043f);

        // b = a², c = a³, each projected back onto the nine basis functions.
        float b[kCoefficientCount] = {};
        for (size_t e = 0; e < gauntCount; ++e)
            b[gaunt[e].j] += gaunt[e].value * a[gaunt[e].i] * a[gaunt[e].l];
        float c[kCoefficientCount] = {};
        for (size_t e = 0; e < gauntCount; ++e)
            c[gaunt[e].j] += gaunt[e].value * b[gaunt[e].i] * a[gaunt[e].l];

        // p(v) = 2.3·v - 2.05455·v² + 0.754545·v³ approximates linear to gamma.
        for (int j = 0; j < kCoefficientCount; ++j)
        {
            const float r = 2.3f * a[j] - 2.05455f * b[j] + 0.754545f * c[j];
            Get(channel, j) = r * kSHStorageFactors[j] * (j == 0 ? kSHAmbientScale : kSHDirectionalScale);
        }
    }
}
