// The light-probe walk and blend over small hand-made probe meshes, the
// extrusion solves, the probe-set map and real-time coefficients.
#include "render/lighting/LightProbes.h"
#include <cmath>
#include <gtest/gtest.h>

namespace
{
ProbeTetrahedron Cell(std::initializer_list<int> indices, std::initializer_list<int> neighbors,
                      std::initializer_list<float> matrix)
{
    ProbeTetrahedron cell = {};
    std::copy(indices.begin(), indices.end(), cell.indices);
    std::copy(neighbors.begin(), neighbors.end(), cell.neighbors);
    std::copy(matrix.begin(), matrix.end(), cell.matrix);
    return cell;
}

// Two inner cells sharing the face x + y + z = 1: A has the origin as its
// fourth probe, B the point (1, 1, 1). A third cell stands apart.
LightProbes TwoCells()
{
    LightProbes probes;
    probes.m_Positions = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0), Vector3f(1, 1, 1)};
    probes.m_Tetrahedra = {
        Cell({0, 1, 2, 3}, {0, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}),
        Cell({0, 1, 2, 4}, {1, 1, 1, 0}, {0.5f, -0.5f, -0.5f, -0.5f, 0.5f, -0.5f, -0.5f, -0.5f, 0.5f}),
        Cell({0, 1, 2, 3}, {2, 2, 2, 2}, {1, 0, 0, 0, 1, 0, 0, 0, 1}),
    };
    probes.m_BakedCoefficients.resize(5);
    for (int i = 0; i < 5; ++i)
    {
        probes.m_BakedCoefficients[size_t(i)].SetZero();
        probes.m_BakedCoefficients[size_t(i)].sh[0] = float(i + 1);
    }
    return probes;
}

TEST(LightProbesTest, WalkThroughInnerCells)
{
    LightProbes probes = TwoCells();
    float w[4];
    float extrusion = 0.0f;
    // On the shared face: the first cell reached takes it, from either side.
    for (int start : {0, 1})
    {
        int hint = start;
        probes.FindTetrahedron(Vector3f(0.5f, 0.25f, 0.25f), hint, w, extrusion);
        EXPECT_EQ(hint, start);
        EXPECT_EQ(w[3], 0.0f);
    }
    // Inside B from A: one step across face 3.
    int hint = 0;
    EXPECT_EQ(probes.FindTetrahedron(Vector3f(0.6f, 0.6f, 0.6f), hint, w, extrusion), 1);
    EXPECT_EQ(hint, 1);
    EXPECT_NEAR(w[0], 0.2f, 1e-6f);
    EXPECT_NEAR(w[3], 0.4f, 1e-6f);
    // The blend: weights times the probes' constant terms (gamma: converted).
    SphericalHarmonicsL2 sh;
    hint = 5; // out of range: the walk starts at 0
    probes.GetInterpolatedSH(Vector3f(0.6f, 0.6f, 0.6f), hint, w, extrusion, sh, 1.0f);
    SphericalHarmonicsL2 expected;
    expected.SetZero();
    expected.sh[0] = 0.2f * 1 + 0.2f * 2 + 0.2f * 3 + 0.4f * 5;
    expected.LinearToGammaSpace();
    EXPECT_NEAR(sh.sh[0], expected.sh[0], 1e-5f);
    EXPECT_EQ(hint, 1);

    // A and B point at each other for a position outside both: one
    // back-and-forth, then the walk stops where it started.
    probes.m_Tetrahedra[0] = Cell({0, 1, 2, 3}, {1, 1, 1, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    probes.m_Tetrahedra[1].neighbors[3] = 0;
    hint = 0;
    EXPECT_EQ(probes.FindTetrahedron(Vector3f(-1, -1, -1), hint, w, extrusion), 2);
    EXPECT_EQ(hint, 0);

    // Indices from data outside the arrays end the walk without a cell.
    probes.m_Tetrahedra[1].neighbors[2] = 9;
    hint = 1;
    probes.GetInterpolatedSH(Vector3f(0.6f, 0.6f, 0.6f), hint, w, extrusion, sh, 1.0f);
    EXPECT_EQ(hint, -1);
    EXPECT_EQ(sh.sh[0], 0.0f);
    probes.m_Tetrahedra[1].neighbors[2] = 1;
    probes.m_Tetrahedra[1].indices[1] = -3;
    hint = 1;
    probes.GetInterpolatedSH(Vector3f(0.6f, 0.6f, 0.6f), hint, w, extrusion, sh, 1.0f);
    EXPECT_EQ(hint, -1);

    // No cells: zero SH, hint -1.
    LightProbes none;
    hint = 3;
    none.GetInterpolatedSH(Vector3f(0, 0, 0), hint, w, extrusion, sh, 1.0f);
    EXPECT_EQ(hint, -1);
    EXPECT_EQ(w[0], 0.0f);
}

TEST(LightProbesTest, OuterCellsExtrudeTheHull)
{
    // Hull triangle (origin, +x, +y) extruded along +z (quadratic form:
    // t = z), and below it an inner cell down to (0, 0, -1).
    LightProbes probes;
    probes.m_Positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, -1)};
    probes.m_HullRays = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, -1)};
    probes.m_Tetrahedra = {
        Cell({0, 1, 2, -2}, {0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 1, 0}),
        Cell({1, 2, 3, 0}, {1, 1, 1, 0}, {1, 0, 0, 0, 1, 0, 0, 0, -1}),
    };
    float w[4];
    float extrusion = 0.0f;
    int hint = 0;
    probes.FindTetrahedron(Vector3f(0.25f, 0.25f, 2.0f), hint, w, extrusion);
    EXPECT_EQ(hint, 0);
    EXPECT_FLOAT_EQ(extrusion, 2.0f);
    EXPECT_FLOAT_EQ(w[0], 0.5f);
    EXPECT_FLOAT_EQ(w[1], 0.25f);
    EXPECT_FLOAT_EQ(w[2], 0.25f);
    EXPECT_EQ(w[3], 0.0f);
    // Behind the hull face the walk goes inward.
    hint = 0;
    probes.FindTetrahedron(Vector3f(0.25f, 0.25f, -0.25f), hint, w, extrusion);
    EXPECT_EQ(hint, 1);
    EXPECT_FLOAT_EQ(w[3], 0.25f);

    // Equal largest x and y of the normal: the y-z plane is used.
    float t[3];
    ProbeTriangleWeights(Vector3f(0.25f, 0.25f, 0.25f), Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, -1, 0), t);
    EXPECT_FLOAT_EQ(t[0], 1.0f);
    EXPECT_FLOAT_EQ(t[1], 0.25f);
    EXPECT_FLOAT_EQ(t[2], -0.25f);
}

TEST(LightProbesTest, ExtrusionSolvesAgainstKnownRoots)
{
    struct Cubic
    {
        double a, b, c;
    } cubics[] = {{-6, 11, -6}, {0, 0, -8}, {3, 3, 1}, {0, 0, 0}, {-1, -4, 4}, {2, 0, 0.5}};
    for (const Cubic& q : cubics)
    {
        const double t = SolveProbeCubic(q.a, q.b, q.c);
        EXPECT_TRUE(std::isfinite(t)) << q.a << " " << q.b << " " << q.c;
        EXPECT_NEAR(t * t * t + q.a * t * t + q.b * t + q.c, 0.0, 1e-9) << q.a << " " << q.b << " " << q.c;
    }
    EXPECT_NEAR(SolveProbeCubic(0, 0, -8), 2.0, 1e-12);
    EXPECT_EQ(SolveProbeCubic(3, 3, 1), -1.0); // w = 0: t = -A

    EXPECT_FLOAT_EQ(SolveProbeQuadratic(1, -3, 2), 2.0f);
    EXPECT_FLOAT_EQ(SolveProbeQuadratic(0, 2, -4), 2.0f);
    EXPECT_EQ(SolveProbeQuadratic(0, 0, 5), 0.0f);
    EXPECT_EQ(SolveProbeQuadratic(1, 0, 1), 0.0f);
}

TEST(LightProbesTest, ProbeSetsAndRealtimeCoefficients)
{
    LightProbes probes = TwoCells();
    probes.m_ProbeSets = {{Hash128(0, 0xFFFFFFFFFFFFFFFFull), 3, 1}, {Hash128(0, 1), 1, 2}, {Hash128(1, 0), 4, 1}};
    probes.RebuildProbeSetMap();
    ASSERT_EQ(probes.GetProbeSetMap().size(), 3u);
    EXPECT_EQ(probes.GetProbeSetMap()[0].first, Hash128(0, 1));
    EXPECT_EQ(probes.GetProbeSetMap()[1].first, Hash128(0, 0xFFFFFFFFFFFFFFFFull));
    EXPECT_EQ(probes.FindProbeSetOffset(Hash128(0, 0xFFFFFFFFFFFFFFFFull)), 3);
    EXPECT_EQ(probes.FindProbeSetOffset(Hash128(1, 0)), 4);
    EXPECT_EQ(probes.FindProbeSetOffset(Hash128(0, 2)), -1);
    EXPECT_EQ(probes.FindProbeSetOffset(Hash128(2, 0)), -1);

    // Real-time coefficients: added at their scale; a wrong count keeps the
    // previous array; none clears it.
    std::vector<float> realtime(5 * 12, 0.0f);
    realtime[2 * 12 + 0] = 1.0f; // probe 2, red constant term
    std::vector<float> wrong(4 * 12, 9.0f);
    probes.SetRealtimeCoefficients(realtime.data(), 5);
    probes.SetRealtimeCoefficients(wrong.data(), 4);
    SphericalHarmonicsL2 sh;
    probes.GetProbeCoefficients(2, sh, 2.0f);
    SphericalHarmonicsL2 expected = probes.m_BakedCoefficients[2];
    SphericalHarmonicsL1Record record = {};
    record.channel[0].x = 1.0f;
    expected.AddWeightedL1Record(record, 2.0f);
    for (int i = 0; i < 27; ++i)
        EXPECT_FLOAT_EQ(sh.sh[i], expected.sh[i]) << i;
    probes.SetRealtimeCoefficients(nullptr, 0);
    probes.GetProbeCoefficients(2, sh, 2.0f);
    EXPECT_EQ(sh.sh[0], 3.0f);
    // A probe index past the arrays gives zero.
    probes.GetProbeCoefficients(7, sh, 1.0f);
    EXPECT_EQ(sh.sh[0], 0.0f);
}
} // namespace
