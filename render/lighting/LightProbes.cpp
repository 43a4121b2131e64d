/*
 * Finds the spherical harmonics lighting at a position by walking a tetrahedral mesh of probes and
 * blending the probes of the cell where the walk ends. GetInterpolatedSH drives this:
 * FindTetrahedron steps from the hinted cell to its neighbours, taking weights from the cell
 * matrix inside the mesh and from OuterCellWeights beyond the hull, and InterpolateCellSH sums the
 * coefficients with those weights. The caller keeps the hint, so a later query starts near the
 * last cell. Probe sets are found by hash in a sorted copy, which RebuildProbeSetMap must refresh
 * after m_ProbeSets changes.
 */
#include "render/lighting/LightProbes.h"
#include "core/math/ColorSpace.h"
#include "core/memory/MemoryMacros.h"
#include "render/lighting/LightmapSettings.h"
#include <algorithm>
#include <cmath>

namespace
{
bool IsGamma() { return GetActiveColorSpace() != 1; }

// Signed area (twice) of a projected triangle.
float Area(float ax, float ay, float bx, float by, float cx, float cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}
} // namespace

// Substituting t = y - A removes the squared term and leaves y^3 + 3By + 2D = 0; the sign of C + D
// * D then selects the algebraic or the trigonometric form.
double SolveProbeCubic(double a, double b, double c)
{
    const double A = a / 3.0;
    const double B = b / 3.0 - A * A;
    const double C = B * B * B;
    const double D = A * A * A - b * A / 2.0 + c / 2.0;
    if (C + D * D >= 0.0)
    {
        const double w = std::cbrt(std::sqrt(C + D * D) - D);
        // w is 0 only when B is 0 too: the root is -A.
        if (w == 0.0)
            return -A;
        // For t^3 + 3t - 4 = 0, A = 0, B = 1 and D = -2, so w = cbrt(sqrt(5) + 2) = 1.618 and the
        // result is 1.618 - 0 - 0.618 = 1.
        return w - A - B / w;
    }
    // With three real roots C is negative, and the cosine form gives the largest. Roots 1, 2 and 3
    // (a = -6, b = 11, c = -6) make A = -2, B = -1/3 and D = 0, so the result is 1.1547 * cos(30
    // degrees) + 2 = 3. The clamp stops rounding from giving acos an argument outside its domain.
    const double r = std::cbrt(std::sqrt(-C));
    return (r - B / r) * std::cos(std::acos(std::clamp(-D / std::sqrt(-C), -1.0, 1.0)) / 3.0) - A;
}

float SolveProbeQuadratic(float a, float b, float c)
{
    // Dividing by a tiny 2a would blow up, so the equation is treated as linear; if b is tiny too,
    // the answer is 0, which means no extrusion.
    if (std::fabs(a) < 1e-5f)
        return std::fabs(b) > 1e-5f ? -c / b : 0.0f;
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f)
        return 0.0f;
    return (std::sqrt(discriminant) - b) / (2.0f * a);
}

// The weights are ratios of signed areas, so the winding cancels out and a point beyond an edge
// gets a negative weight, which the walk steers by. Dropping the normal's largest axis keeps the
// projected triangle as large as possible.
void ProbeTriangleWeights(const Vector3f& p, const Vector3f& q0, const Vector3f& q1, const Vector3f& q2, float out[3])
{
    const Vector3f m = Cross(q1 - q0, q2 - q0);
    const float ax = std::fabs(m.x), ay = std::fabs(m.y), az = std::fabs(m.z);
    // The two kept axes, as (u, v) per point.
    auto project = [&](const Vector3f& v, float& u, float& w) {
        if (ax >= ay && ax >= az)
        {
            u = v.y;
            w = v.z;
        }
        else if (ay >= az)
        {
            u = v.x;
            w = v.z;
        }
        else
        {
            u = v.x;
            w = v.y;
        }
    };
    float pu, pv, u0, v0, u1, v1, u2, v2;
    project(p, pu, pv);
    project(q0, u0, v0);
    project(q1, u1, v1);
    project(q2, u2, v2);
    const float total = Area(u0, v0, u1, v1, u2, v2);
    // A triangle without projected area yields the weights 0, 0, 1 instead of a division by zero.
    const float k = total != 0.0f ? 1.0f / total : 0.0f;
    // For corners (0, 0), (1, 0), (0, 1) and the point (0.25, 0.25), the total is 1 and the
    // weights are 0.5, 0.25 and 0.25.
    out[0] = Area(pu, pv, u1, v1, u2, v2) * k;
    out[1] = Area(u0, v0, pu, pv, u2, v2) * k;
    out[2] = 1.0f - out[0] - out[1];
}

// The sort in RebuildProbeSetMap and the search in FindProbeSetOffset must share this order, or
// look-ups miss.
bool ProbeSetKeyLess(const Hash128& a, const Hash128& b)
{
    if (a.hashData.u64[0] != b.hashData.u64[0])
        return a.hashData.u64[0] < b.hashData.u64[0];
    return a.hashData.u64[1] < b.hashData.u64[1];
}

LightProbes* GetLightProbes()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? settings->GetLightProbes() : nullptr;
}

LightProbes::LightProbes(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}

LightProbes::LightProbes(LightProbes&& other) noexcept
    : Object(other.GetMemoryLabel(), kCreateObjectDefault)
    , m_Tetrahedra(std::move(other.m_Tetrahedra))
    , m_HullRays(std::move(other.m_HullRays))
    , m_Positions(std::move(other.m_Positions))
    , m_ProbeSets(std::move(other.m_ProbeSets))
    , m_BakedCoefficients(std::move(other.m_BakedCoefficients))
    , m_ProbeSetMap(std::move(other.m_ProbeSetMap))
    , m_RealtimeCoefficients(other.m_RealtimeCoefficients)
    , m_RealtimeCount(other.m_RealtimeCount)
{
    // Moving does not reset a raw pointer; the source has lost its probes, so it must let go of
    // the coefficients and their count too.
    other.m_RealtimeCoefficients = nullptr;
    other.m_RealtimeCount = 0;
}

LightProbes::~LightProbes() {}

LightProbes* LightProbes::Create()
{
    LightProbes* probes = QuarnNew<LightProbes>(kMemBaseObject, kMemBaseObject, kCreateObjectDefault);
    probes->AssignNewInstanceID();
    return probes;
}

LightProbes* LightProbes::AsLightProbes(Object* object)
{
    // No class ID to compare: the type itself tells.
    return dynamic_cast<LightProbes*>(object);
}

bool LightProbes::IsCellUsable(const ProbeTetrahedron& cell) const
{
    const int probes = int(m_Positions.size());
    const int cells = int(m_Tetrahedra.size());
    const bool outer = cell.indices[3] < 0;
    for (int k = 0; k < (outer ? 3 : 4); ++k)
    {
        if (cell.indices[k] < 0 || cell.indices[k] >= probes)
            return false;
        // Hull rays are indexed by probe, like the positions, and an outer cell reads both.
        if (outer && size_t(cell.indices[k]) >= m_HullRays.size())
            return false;
    }
    // All four neighbours are checked because the walk may cross whichever face has the smallest
    // weight.
    for (int k = 0; k < 4; ++k)
        if (cell.neighbors[k] < 0 || cell.neighbors[k] >= cells)
            return false;
    return true;
}

// Solves for the distance t at which the hull triangle, its corners moved along their rays,
// reaches the position, then weighs the position within that moved triangle. The equation's
// coefficients are linear in the position. A fourth index of -1 selects the cubic, other negative
// values the quadratic.
void LightProbes::OuterCellWeights(const ProbeTetrahedron& cell, const Vector3f& position, float weights[4],
                                   float& extrusion) const
{
    const Vector3f& p0 = m_Positions[size_t(cell.indices[0])];
    const Vector3f& p1 = m_Positions[size_t(cell.indices[1])];
    const Vector3f& p2 = m_Positions[size_t(cell.indices[2])];
    const Vector3f n = Cross(p1 - p0, p2 - p0);
    if (Dot(n, position - p0) < 0.0f)
    {
        // Behind the hull face: back into the mesh across face 3.
        weights[0] = weights[1] = weights[2] = 0.0f;
        // The single negative weight makes FindTetrahedron cross face 3; extrusion keeps its
        // former value on this path.
        weights[3] = -1.0f;
        return;
    }
    const float* m = cell.matrix;
    const float a = m[0] * position.x + m[1] * position.y + m[2] * position.z + m[9];
    const float b = m[3] * position.x + m[4] * position.y + m[5] * position.z + m[10];
    const float c = m[6] * position.x + m[7] * position.y + m[8] * position.z + m[11];
    float t;
    if (cell.indices[3] == -1)
        t = float(SolveProbeCubic(a, b, c));
    else
        t = SolveProbeQuadratic(a, b, c);
    const Vector3f q0 = p0 + t * m_HullRays[size_t(cell.indices[0])];
    const Vector3f q1 = p1 + t * m_HullRays[size_t(cell.indices[1])];
    const Vector3f q2 = p2 + t * m_HullRays[size_t(cell.indices[2])];
    ProbeTriangleWeights(position, q0, q1, q2, weights);
    // Zero passes the walk's test, so the three triangle weights alone decide whether to stop or
    // move sideways.
    weights[3] = 0.0f;
    extrusion = t;
}

int LightProbes::FindTetrahedron(const Vector3f& position, int& hint, float weights[4], float& extrusion) const
{
    const int cells = int(m_Tetrahedra.size());
    if (hint < 0 || hint >= cells)
        hint = 0;
    int current = hint;
    int previous = -1, beforePrevious = -1;
    int steps = 0;
    // The step limit ends a walk that circles without settling; the hint and weights then belong
    // to the last cell visited. Without cells the loop does not run and the weights stay
    // unwritten, so GetInterpolatedSH rules that case out first.
    for (; steps < cells; ++steps)
    {
        const ProbeTetrahedron& cell = m_Tetrahedra[size_t(current)];
        // Indices come from data: a cell that points outside the arrays ends
        // the walk without a cell.
        if (!IsCellUsable(cell))
        {
            hint = -1;
            weights[0] = weights[1] = weights[2] = weights[3] = 0.0f;
            return steps;
        }
        if (cell.indices[3] < 0)
            OuterCellWeights(cell, position, weights, extrusion);
        else
        {
            const Vector3f d = position - m_Positions[size_t(cell.indices[3])];
            const float* m = cell.matrix;
            weights[0] = m[0] * d.x + m[1] * d.y + m[2] * d.z;
            weights[1] = m[3] * d.x + m[4] * d.y + m[5] * d.z;
            weights[2] = m[6] * d.x + m[7] * d.y + m[8] * d.z;
            weights[3] = 1.0f - weights[0] - weights[1] - weights[2];
        }
        hint = current;
        if (weights[0] >= 0.0f && weights[1] >= 0.0f && weights[2] >= 0.0f && weights[3] >= 0.0f)
            break;
        // Returning to the cell of two steps ago means the walk bounces between two neighbours, as
        // rounding on a shared face can cause. It accepts this cell, even with a negative weight.
        if (current == beforePrevious)
            break;
        int across;
        // The walk leaves through the face opposite the smallest weight: -0.3, 0.5, 0.9, -0.1
        // crosses face 0. Ties go to the higher index.
        if (weights[0] < weights[1] && weights[0] < weights[2] && weights[0] < weights[3])
            across = 0;
        else if (weights[1] < weights[2] && weights[1] < weights[3])
            across = 1;
        else if (weights[2] < weights[3])
            across = 2;
        else
            across = 3;
        beforePrevious = previous;
        previous = current;
        current = cell.neighbors[across];
    }
    return steps;
}

void LightProbes::GetInterpolatedSH(const Vector3f& position, int& hint, float weights[4], float& extrusion,
                                    SphericalHarmonicsL2& sh, float realtimeScale) const
{
    sh.SetZero();
    if (!m_Tetrahedra.empty() && !m_Positions.empty())
    {
        FindTetrahedron(position, hint, weights, extrusion);
        if (hint >= 0 && hint < int(m_Tetrahedra.size()))
        {
            InterpolateCellSH(hint, weights, sh, realtimeScale);
            return;
        }
    }
    hint = -1;
    weights[0] = weights[1] = weights[2] = weights[3] = 0.0f;
}

// Adds to what sh already holds, so the caller clears it first. The gamma conversion comes after
// the sum, once for the whole blend.
void LightProbes::InterpolateCellSH(int cell, const float weights[4], SphericalHarmonicsL2& sh, float realtimeScale) const
{
    if (cell < 0 || cell >= int(m_Tetrahedra.size()))
        return;
    const ProbeTetrahedron& t = m_Tetrahedra[size_t(cell)];
    const int count = t.indices[3] < 0 ? 3 : 4;
    for (int k = 0; k < count; ++k)
    {
        SphericalHarmonicsL2 probe;
        GetProbeCoefficients(t.indices[k], probe, realtimeScale);
        sh.AddWeighted(probe, weights[k]);
    }
    if (IsGamma())
        sh.LinearToGammaSpace();
}

void LightProbes::GetProbeCoefficients(int probe, SphericalHarmonicsL2& sh, float realtimeScale) const
{
    if (probe >= 0 && size_t(probe) < m_BakedCoefficients.size())
        sh = m_BakedCoefficients[size_t(probe)];
    else
        sh.SetZero();
    if (m_RealtimeCoefficients != nullptr && probe >= 0 && probe < m_RealtimeCount)
    {
        SphericalHarmonicsL1Record record;
        // Twelve floats per probe, four per colour channel: probe 2 starts at float 24 and its
        // second channel at 28.
        const float* values = m_RealtimeCoefficients + size_t(probe) * 12;
        for (int c = 0; c < 3; ++c)
            record.channel[c] = Vector4f(values[c * 4 + 0], values[c * 4 + 1], values[c * 4 + 2], values[c * 4 + 3]);
        sh.AddWeightedL1Record(record, realtimeScale);
    }
}

bool LightProbes::GetProbeSH(int probe, SphericalHarmonicsL2& sh, float realtimeScale) const
{
    GetProbeCoefficients(probe, sh, realtimeScale);
    if (IsGamma())
        sh.LinearToGammaSpace();
    return true;
}

void LightProbes::SetRealtimeCoefficients(const float* coefficients, int count)
{
    if (coefficients == nullptr)
    {
        m_RealtimeCoefficients = nullptr;
        m_RealtimeCount = 0;
        return;
    }
    // A mismatched count leaves the previously set coefficients in place.
    if (count != GetProbeCount())
        return;
    m_RealtimeCoefficients = coefficients;
    m_RealtimeCount = count;
}

void LightProbes::RebuildProbeSetMap()
{
    m_ProbeSetMap.clear();
    m_ProbeSetMap.reserve(m_ProbeSets.size());
    for (const ProbeSetIndex& set : m_ProbeSets)
        m_ProbeSetMap.emplace_back(set.hash, set);
    // A stable sort keeps sets with equal hashes in their m_ProbeSets order, so the search finds
    // the earliest one.
    std::stable_sort(m_ProbeSetMap.begin(), m_ProbeSetMap.end(),
                     [](const std::pair<Hash128, ProbeSetIndex>& a, const std::pair<Hash128, ProbeSetIndex>& b) {
                         return ProbeSetKeyLess(a.first, b.first);
                     });
}

int LightProbes::FindProbeSetOffset(const Hash128& hash) const
{
    auto it = std::lower_bound(m_ProbeSetMap.begin(), m_ProbeSetMap.end(), hash,
                               [](const std::pair<Hash128, ProbeSetIndex>& pair, const Hash128& key) {
                                   return ProbeSetKeyLess(pair.first, key);
                               });
    // The search stops at the first key not less than the hash, which may be a different key or
    // the end.
    if (it == m_ProbeSetMap.end() || it->first != hash)
        return -1;
    return it->second.offset;
}
