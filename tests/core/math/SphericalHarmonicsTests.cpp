/*
 * Checks second-order spherical harmonics against mathematics worked out separately here. Exact
 * polynomial integration verifies the table of triple products, and numerical integration over the
 * sphere verifies the conversion to gamma space. The tests between them fix the coefficient
 * layout, nine per colour channel, and the scaling of stored values. Any change to basis order,
 * signs or storage factors must be carried through the library and these expectations together.
 */
#include "MathTestHelpers.h"
#include "core/math/SphericalHarmonicsL2.h"
#include <cmath>
#include <vector>

namespace
{
// Exact monomial integrals over the unit sphere, for an independent check of
// the committed Gaunt table: ∫ x^a y^b z^c = 2 Γ((a+1)/2) Γ((b+1)/2) Γ((c+1)/2) / Γ((a+b+c+3)/2).
double SphereMonomial(int a, int b, int c)
{
    // An odd power takes opposite values on the two halves of the sphere, so the integral cancels.
    if (a % 2 || b % 2 || c % 2)
        return 0.0;
    // With all exponents zero this is 2·π^1.5 / (√π / 2) = 4π, the area of the sphere.
    return 2.0 * std::tgamma((a + 1) / 2.0) * std::tgamma((b + 1) / 2.0) * std::tgamma((c + 1) / 2.0) /
           std::tgamma((a + b + c + 3) / 2.0);
}

// A polynomial in x, y, z of degree up to 6 as coefficients indexed [a][b][c].
struct Poly
{
    // Exponents run from 0 to 6, since a product of three basis functions of degree 2 reaches
    // degree 6. The zero initialiser matters because Basis sets just the terms it needs.
    double c[7][7][7] = {};
};

// Returns basis function i, for i from 0 to 8, written for points on the unit sphere. The order
// within band 1 is y, z, x, and the minus signs on 1, 3, 5 and 7 are part of the convention the
// table and the coefficients follow.
Poly Basis(int i)
{
    const double pi = 3.14159265358979323846;
    const double c0 = 0.5 / std::sqrt(pi), c1 = std::sqrt(3 / (4 * pi)), c2 = std::sqrt(15 / (4 * pi));
    const double c3 = std::sqrt(5 / (16 * pi)), c4 = std::sqrt(15 / (16 * pi));
    Poly p;
    switch (i)
    {
        case 0: p.c[0][0][0] = c0; break;
        case 1: p.c[0][1][0] = -c1; break;
        case 2: p.c[0][0][1] = c1; break;
        case 3: p.c[1][0][0] = -c1; break;
        case 4: p.c[1][1][0] = c2; break;
        case 5: p.c[0][1][1] = -c2; break;
        case 6: p.c[0][0][2] = 3 * c3; p.c[0][0][0] = -c3; break;
        case 7: p.c[1][0][1] = -c2; break;
        case 8: p.c[2][0][0] = c4; p.c[0][2][0] = -c4; break;
    }
    return p;
}

Poly Multiply(const Poly& p, const Poly& q)
{
    // Terms above total degree 6 are dropped, which also keeps the indices in range. Nothing is
    // lost for three basis functions, whose degrees add up to at most 6.
    Poly r;
    for (int a = 0; a < 7; ++a) for (int b = 0; a + b < 7; ++b) for (int c = 0; a + b + c < 7; ++c)
    {
        if (p.c[a][b][c] == 0) continue;
        for (int d = 0; a + d < 7; ++d) for (int e = 0; b + e < 7; ++e) for (int f = 0; c + f < 7; ++f)
            if (a + b + c + d + e + f < 7)
                r.c[a + d][b + e][c + f] += p.c[a][b][c] * q.c[d][e][f];
    }
    return r;
}

double Integrate(const Poly& p)
{
    // Integration is linear, so the sum of coefficient times monomial integral is the whole
    // answer.
    double s = 0;
    for (int a = 0; a < 7; ++a) for (int b = 0; b < 7; ++b) for (int c = 0; c < 7; ++c)
        if (p.c[a][b][c] != 0)
            s += p.c[a][b][c] * SphereMonomial(a, b, c);
    return s;
}

SphericalHarmonicsL2 Zero()
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    return sh;
}
} // namespace

TEST(SphericalHarmonicsL2, GauntTableIsExactAndComplete)
{
    size_t count = 0;
    const SHGauntEntry* table = GetSHGauntTable(count);
    double expected[9][9][9];
    int nonZero = 0;
    for (int i = 0; i < 9; ++i)
        for (int l = 0; l < 9; ++l)
            for (int j = 0; j < 9; ++j)
            {
                // All 729 index triples are computed, including reorderings of the same three
                // functions, because the table is expected to list those separately.
                expected[i][l][j] = Integrate(Multiply(Multiply(Basis(i), Basis(l)), Basis(j)));
                // The threshold separates rounding residue from real values, the smallest of which
                // is about 0.09.
                if (std::fabs(expected[i][l][j]) > 1e-9)
                    ++nonZero;
            }
    // A different count means that entries are missing or surplus.
    EXPECT_EQ(int(count), nonZero);

    // The magnitudes that occur are exactly the seven listed ones.
    const float magnitudes[] = {0.2820948f, 0.2185097f, 0.2523133f, 0.1261566f, 0.1802237f, 0.1560784f, 0.09011187f};
    bool seen[7] = {};
    for (size_t e = 0; e < count; ++e)
    {
        const SHGauntEntry& g = table[e];
        EXPECT_NEAR(g.value, expected[g.i][g.l][g.j], 1e-7) << int(g.i) << " " << int(g.l) << " " << int(g.j);
        bool listed = false;
        for (int m = 0; m < 7; ++m)
            if (std::fabs(std::fabs(g.value) - magnitudes[m]) < 1e-6f)
                listed = seen[m] = true;
        EXPECT_TRUE(listed) << g.value;
    }
    for (bool s : seen)
        EXPECT_TRUE(s);
}

TEST(SphericalHarmonicsL2, CoefficientOrderAndFactors)
{
    SphericalHarmonicsL2 sh = Zero();
    // Ambient light goes to the constant coefficient of each channel, at 0, 9 and 18. The alpha of
    // 7 must have no effect.
    sh.AddAmbientLight(ColorRGBAf(0.5f, 0.25f, 1.0f, 7.0f));
    for (int i = 0; i < 27; ++i)
    {
        const float expected = i == 0 ? 0.5f : i == 9 ? 0.25f : i == 18 ? 1.0f : 0.0f;
        EXPECT_EQ(sh.sh[i], expected) << i;
    }

    sh = Zero();
    // Along +z both x and y are zero, so just the functions built from z alone survive: 0, 2 and
    // 6. Only red is lit, so indices from 9 up stay zero.
    sh.AddDirectionalLight(Vector3f(0, 0, 1), ColorRGBAf(1, 0, 0, 1));
    for (int i = 0; i < 27; ++i)
    {
        if (i == 0 || i == 2 || i == 6)
            EXPECT_NE(sh.sh[i], 0.0f) << i;
        else
            EXPECT_EQ(sh.sh[i], 0.0f) << i;
    }
    // Each expected value multiplies the common factor 2.956793, the basis function at +z and the
    // factor for its band. For index 6 the basis value is 0.9461747·(1 - 1/3) = 0.6307831.
    EXPECT_NEAR(sh.sh[0], 2.956793f * 0.2820948f * 0.2820948f, 1e-6f);
    EXPECT_NEAR(sh.sh[2], 2.956793f * 0.48860252f * 0.3257350f, 1e-6f);
    EXPECT_NEAR(sh.sh[6], 2.956793f * 0.9461747f * (1 - 0.33333334f) * 0.07884789f, 1e-6f);

    // Each basis function lands on its own coefficient, with the factor's sign.
    const Vector3f d = Normalize(Vector3f(0.3f, -0.5f, 0.8f));
    sh = Zero();
    // A direction with three different non-zero components makes swapped functions or lost signs
    // visible; the light's value of 2 in blue also tests the channel offset.
    sh.AddDirectionalLight(d, ColorRGBAf(0, 0, 2, 0));
    const float y[9] = {0.2820948f, -0.48860252f * d.y, 0.48860252f * d.z, -0.48860252f * d.x, 1.0925485f * d.x * d.y,
                        -1.0925485f * d.y * d.z, 0.9461747f * (d.z * d.z - 0.33333334f), -1.0925485f * d.x * d.z,
                        0.5462742f * (d.x * d.x - d.y * d.y)};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(sh.Get(2, i), 2 * 2.956793f * y[i] * kSHStorageFactors[i], 1e-6f) << i;
}

TEST(SphericalHarmonicsL2, L1RecordAndWeightedSums)
{
    SphericalHarmonicsL1Record record;
    record.channel[0] = Vector4f(1, 2, 3, 4);
    record.channel[1] = Vector4f(5, 6, 7, 8);
    record.channel[2] = Vector4f(9, 10, 11, 12);
    const SphericalHarmonicsL2 probe = SphericalHarmonicsL2::FromL1Record(record);
    // The record keeps the constant first, then the coefficients for x, y and z, whereas the probe
    // stores y, z, x. So 1, 2, 3, 4 becomes 1, 3, 4, 2, and the higher band is zero.
    const float expectedRed[9] = {1, 3, 4, 2, 0, 0, 0, 0, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(probe.Get(0, i), expectedRed[i]);
    EXPECT_EQ(probe.Get(2, 3), 10.0f);

    SphericalHarmonicsL2 sum = Zero();
    // Coefficient 2 of green comes from the record's 8: half of it gives 4, adding the probe gives
    // 12, and subtracting 1.5 times 8 returns to 0.
    sum.AddWeightedL1Record(record, 0.5f);
    EXPECT_EQ(sum.Get(1, 2), 4.0f);
    sum += probe;
    EXPECT_EQ(sum.Get(1, 2), 12.0f);
    sum.AddWeighted(probe, -1.5f);
    EXPECT_EQ(sum.Get(1, 2), 0.0f);
}

TEST(SphericalHarmonicsL2, LinearToGammaSpace)
{
    SphericalHarmonicsL2 sh = Zero();
    // The polynomial has no constant term, so darkness must stay exactly dark.
    sh.LinearToGammaSpace();
    for (float c : sh.sh)
        EXPECT_EQ(c, 0.0f);

    // A constant function of value v (coefficient 0 = v / Y0, as k0·D0 = 1)
    // becomes the constant p(v) = 2.3v - 2.05455v² + 0.754545v³.
    const float values[3] = {1.0f, 0.2f, 0.5f};
    sh = Zero();
    for (int c = 0; c < 3; ++c)
        sh.Get(c, 0) = values[c] / 0.2820948f;
    sh.LinearToGammaSpace();
    for (int c = 0; c < 3; ++c)
    {
        const double v = values[c];
        // For v = 0.5 this is 1.15 - 0.51364 + 0.09432 = 0.73068.
        const double p = 2.3 * v - 2.05455 * v * v + 0.754545 * v * v * v;
        EXPECT_NEAR(sh.Get(c, 0) * 0.2820948, p, 1e-5) << c;
        // The square and cube of a constant are constants too, so nothing may leak into the higher
        // bands.
        for (int i = 1; i < 9; ++i)
            EXPECT_NEAR(sh.Get(c, i), 0.0f, 1e-7f);
    }

    // A directional lobe: band 0 grows by the square and cube terms, so the
    // result differs from the plain linear part, and stays finite.
    sh = Zero();
    sh.AddDirectionalLight(Normalize(Vector3f(1, 1, 0)), ColorRGBAf(0.7f, 0.7f, 0.7f, 1));
    sh.AddAmbientLight(ColorRGBAf(0.1f, 0.1f, 0.1f, 1));
    const SphericalHarmonicsL2 before = sh;
    sh.LinearToGammaSpace();
    for (int i = 0; i < 27; ++i)
        EXPECT_TRUE(std::isfinite(sh.sh[i]));
    EXPECT_NE(sh.sh[0], 2.3f * before.sh[0]);
    // All three channels received the same light, so they must convert to the same bits.
    EXPECT_EQ(sh.sh[0], sh.sh[9]);
}

namespace
{
// Quadrature over the sphere, exact for the polynomials of degree <= 6 used
// here: Gauss-Legendre in z (8 nodes) times 16 equally spaced longitudes.
struct SphereQuadrature
{
    // The two vectors run in parallel, 8·16 = 128 entries, and the weights add up to 4π.
    std::vector<Vector3f> directions;
    std::vector<double> weights;

    SphereQuadrature()
    {
        const int n = 8, m = 16;
        const double pi = 3.14159265358979323846;
        for (int k = 1; k <= n; ++k)
        {
            // A close first guess for the k-th root of the Legendre polynomial of degree n, which
            // the Newton steps below refine. Fifty steps are far more than are needed from here.
            double z = std::cos(pi * (k - 0.25) / (n + 0.5));
            double dp = 0;
            for (int it = 0; it < 50; ++it)
            {
                double p0 = 1, p1 = z;
                for (int l = 2; l <= n; ++l)
                {
                    // The three-term recurrence leaves the polynomial of degree n in p1 and that
                    // of degree n - 1 in p0; the derivative below needs both.
                    const double p2 = ((2 * l - 1) * z * p1 - (l - 1) * p0) / l;
                    p0 = p1;
                    p1 = p2;
                }
                // The roots lie strictly between -1 and 1, so the divisor does not become zero.
                dp = n * (z * p1 - p0) / (z * z - 1);
                z -= p1 / dp;
            }
            // Uses the derivative from the last step, by which time z has stopped moving.
            const double w = 2 / ((1 - z * z) * dp * dp);
            for (int j = 0; j < m; ++j)
            {
                const double phi = 2 * pi * j / m;
                const double r = std::sqrt(1 - z * z);
                directions.push_back(Vector3f(float(r * std::cos(phi)), float(r * std::sin(phi)), float(z)));
                // Spreads the ring's weight evenly over its longitudes.
                weights.push_back(w * 2 * pi / m);
            }
        }
    }
};

double BasisAt(int i, const Vector3f& d)
{
    return EvaluateSHBasis(i, d);
}
} // namespace

TEST(SphericalHarmonicsL2, LinearToGammaSpaceProjectsSquareAndCube)
{
    const SphereQuadrature q;
    SphericalHarmonicsL2 sh = Zero();
    TestValues values;
    for (float& c : sh.sh)
        c = 0.3f + 0.2f * values.Next();
    const SphericalHarmonicsL2 before = sh;
    sh.LinearToGammaSpace();

    for (int channel = 0; channel < 3; ++channel)
    {
        double a[9], b[9] = {}, c[9] = {};
        // Undoes the storage scaling to get plain basis coefficients. For index 0 the two factors
        // cancel, 3.5449078·0.2820948 = 1, so the stored value is already the coefficient.
        for (int i = 0; i < 9; ++i)
            a[i] = before.Get(channel, i) / (kSHStorageFactors[i] * (i == 0 ? 3.5449078 : 2.956793));
        // Projects the square of the function onto the nine basis functions. This pass must finish
        // before the next one, which reads every b.
        for (size_t s = 0; s < q.directions.size(); ++s)
        {
            double f = 0;
            for (int i = 0; i < 9; ++i)
                f += a[i] * BasisAt(i, q.directions[s]);
            for (int j = 0; j < 9; ++j)
                b[j] += q.weights[s] * f * f * BasisAt(j, q.directions[s]);
        }
        // The cube is the already projected square times f, not f·f·f. Parts of the square above
        // band 2 are cut off first, so projecting the true cube would give different numbers.
        for (size_t s = 0; s < q.directions.size(); ++s)
        {
            double f = 0, square = 0;
            for (int i = 0; i < 9; ++i)
            {
                f += a[i] * BasisAt(i, q.directions[s]);
                square += b[i] * BasisAt(i, q.directions[s]);
            }
            for (int j = 0; j < 9; ++j)
                c[j] += q.weights[s] * square * f * BasisAt(j, q.directions[s]);
        }
        for (int j = 0; j < 9; ++j)
        {
            const double r = 2.3 * a[j] - 2.05455 * b[j] + 0.754545 * c[j];
            // Puts the storage scaling back, so that the comparison is made on stored
            // coefficients.
            const double expected = r * kSHStorageFactors[j] * (j == 0 ? 3.5449078 : 2.956793);
            EXPECT_NEAR(sh.Get(channel, j), expected, 2e-5) << channel << " " << j;
        }
    }
}
