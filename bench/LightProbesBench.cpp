// Light-probe interpolation: LightProbes::GetInterpolatedSH at positions
// moving through a mesh of 1,000 probes (a 10 x 10 x 10 grid, six cells per
// grid cube) with the cell hint kept from one position to the next, next to
// the bare weighted sum of four probes' 27 coefficients in the same run;
// compare the items_per_second (positions per second).
#include "render/lighting/LightProbes.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <benchmark/benchmark.h>
#include <map>
#include <vector>

namespace
{
const int kGrid = 10;

int ProbeIndex(int x, int y, int z) { return (z * kGrid + y) * kGrid + x; }

// Inverse of the 3 x 3 matrix of columns a, b, c, by rows.
bool InvertColumns(const Vector3f& a, const Vector3f& b, const Vector3f& c, float out[9])
{
    const Vector3f r0 = Cross(b, c), r1 = Cross(c, a), r2 = Cross(a, b);
    const float det = Dot(a, r0);
    if (det == 0.0f)
        return false;
    const float k = 1.0f / det;
    const Vector3f rows[3] = {r0 * k, r1 * k, r2 * k};
    for (int i = 0; i < 3; ++i)
    {
        out[i * 3 + 0] = rows[i].x;
        out[i * 3 + 1] = rows[i].y;
        out[i * 3 + 2] = rows[i].z;
    }
    return true;
}

LightProbes MakeGridProbes()
{
    LightProbes probes;
    for (int z = 0; z < kGrid; ++z)
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x)
            {
                probes.m_Positions.push_back(Vector3f(float(x), float(y), float(z)));
                SphericalHarmonicsL2 sh;
                for (int i = 0; i < 27; ++i)
                    sh.sh[i] = float((x + y * 3 + z * 7 + i) % 11) * 0.05f;
                probes.m_BakedCoefficients.push_back(sh);
            }
    // Six cells per cube along the orders of the three axes.
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int z = 0; z + 1 < kGrid; ++z)
        for (int y = 0; y + 1 < kGrid; ++y)
            for (int x = 0; x + 1 < kGrid; ++x)
                for (const auto& order : orders)
                {
                    int p[3] = {x, y, z};
                    int corners[4];
                    corners[0] = ProbeIndex(p[0], p[1], p[2]);
                    for (int step = 0; step < 2; ++step)
                    {
                        ++p[order[step]];
                        corners[step + 1] = ProbeIndex(p[0], p[1], p[2]);
                    }
                    corners[3] = ProbeIndex(x + 1, y + 1, z + 1);
                    ProbeTetrahedron cell = {};
                    for (int k = 0; k < 4; ++k)
                        cell.indices[k] = corners[k];
                    const Vector3f& p3 = probes.m_Positions[size_t(corners[3])];
                    InvertColumns(probes.m_Positions[size_t(corners[0])] - p3, probes.m_Positions[size_t(corners[1])] - p3,
                                  probes.m_Positions[size_t(corners[2])] - p3, cell.matrix);
                    probes.m_Tetrahedra.push_back(cell);
                }
    // Neighbours across shared faces; a face on the grid's boundary points
    // back at its own cell.
    std::map<std::array<int, 3>, std::vector<std::pair<int, int>>> faces;
    for (int c = 0; c < int(probes.m_Tetrahedra.size()); ++c)
        for (int k = 0; k < 4; ++k)
        {
            std::array<int, 3> face;
            int n = 0;
            for (int j = 0; j < 4; ++j)
                if (j != k)
                    face[size_t(n++)] = probes.m_Tetrahedra[size_t(c)].indices[j];
            std::sort(face.begin(), face.end());
            faces[face].push_back({c, k});
        }
    for (const auto& [face, users] : faces)
    {
        (void)face;
        for (const auto& [cell, k] : users)
        {
            int neighbour = cell;
            for (const auto& [other, unused] : users)
                if (other != cell)
                    neighbour = other;
            probes.m_Tetrahedra[size_t(cell)].neighbors[k] = neighbour;
        }
    }
    return probes;
}

// A path through the grid's inside, a small step per position.
std::vector<Vector3f> Path()
{
    std::vector<Vector3f> path;
    for (int i = 0; i < 4096; ++i)
    {
        const float t = float(i) * 0.01f;
        path.push_back(Vector3f(4.5f + 3.5f * std::sin(t), 4.5f + 3.5f * std::cos(t * 0.7f), 4.5f + 3.0f * std::sin(t * 0.3f)));
    }
    return path;
}

void BM_GetInterpolatedSH(benchmark::State& state)
{
    const LightProbes probes = MakeGridProbes();
    const std::vector<Vector3f> path = Path();
    int hint = -1;
    float weights[4];
    float extrusion = 0.0f;
    SphericalHarmonicsL2 sh;
    size_t i = 0;
    for (auto _ : state)
    {
        probes.GetInterpolatedSH(path[i], hint, weights, extrusion, sh, 1.0f);
        benchmark::DoNotOptimize(sh.sh[0]);
        i = (i + 1) % path.size();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["probes"] = float(probes.GetProbeCount());
    state.counters["cells"] = float(probes.m_Tetrahedra.size());
}
BENCHMARK(BM_GetInterpolatedSH);

// Baseline: the weighted sum of four probes' 27 coefficients, the probes and
// weights already known.
void BM_WeightedSumOfFourProbes(benchmark::State& state)
{
    const LightProbes probes = MakeGridProbes();
    const std::vector<Vector3f> path = Path();
    size_t i = 0;
    for (auto _ : state)
    {
        const ProbeTetrahedron& cell = probes.m_Tetrahedra[i % probes.m_Tetrahedra.size()];
        const float w[4] = {0.1f, 0.2f, 0.3f, 0.4f};
        SphericalHarmonicsL2 sh;
        sh.SetZero();
        for (int k = 0; k < 4; ++k)
            sh.AddWeighted(probes.m_BakedCoefficients[size_t(cell.indices[k])], w[k]);
        benchmark::DoNotOptimize(sh.sh[0]);
        i = (i + 1) % path.size();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_WeightedSumOfFourProbes);
} // namespace

BENCHMARK_MAIN();
