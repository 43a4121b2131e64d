#pragma once
#include "core/math/SphericalHarmonicsL2.h"
#include "core/math/Vector3.h"
#include "core/utility/Hash128.h"
#include "scene/Object.h"
#include <cstdint>
#include <vector>

// One cell of the probe mesh. The fourth index is negative for an outer cell:
// a hull triangle extruded along the hull rays. Neighbour k lies across the
// face opposite vertex k. An inner cell's matrix (rows of three) maps
// (position - probe 3) to the weights of probes 0-2; an outer cell holds three
// rows of three factors and three constants of its extrusion equation.
struct ProbeTetrahedron
{
    int32_t indices[4];
    int32_t neighbors[4];
    float matrix[12];
};

// A group of probes computed by one GI system.
struct ProbeSetIndex
{
    Hash128 hash;
    int32_t offset = 0;
    int32_t size = 0;
};

// Light probes: probe positions with baked SH, connected into a tetrahedral
// mesh; the SH at a position blends the four probes of its cell, found by a
// walk from a remembered cell. The cell and probe indices come from data and
// are checked as the walk reads them.
//
// Probes are made in code and have no class ID and no stored form of their
// own: they take part in the instance-ID map so that the lightmap settings'
// reference (PPtr<LightProbes>) can name them, and such a reference is told
// apart from one to another object by type when it is dereferenced (see
// AsLightProbes).
class LightProbes : public Object
{
public:
    typedef Object Super;
    static const char* GetClassStringStatic() { return "LightProbes"; }

    explicit LightProbes(MemLabelIdentifier label = kMemBaseObject, ObjectCreationMode mode = kCreateObjectDefault);
    // A new probe object of the same data, not registered (instance ID 0).
    LightProbes(LightProbes&& other) noexcept;
    ~LightProbes() override;
    // Probes made in code, with a run-time instance ID (destroyed like any
    // object, DestroySingleObject).
    static LightProbes* Create();
    // The object as light probes; null for null and for any other object.
    static LightProbes* AsLightProbes(Object* object);

    int GetProbeCount() const { return int(m_Positions.size()); }

    // The SH at a position (cleared first). Without cells or probes, or when
    // the walk finds no valid cell, the hint becomes -1 and the weights 0.
    void GetInterpolatedSH(const Vector3f& position, int& hint, float weights[4], float& extrusion,
                           SphericalHarmonicsL2& sh, float realtimeScale) const;
    // Walks to the cell that holds the position; answers the step count.
    // The hint becomes -1 when the walk meets a cell with indices outside
    // the arrays.
    int FindTetrahedron(const Vector3f& position, int& hint, float weights[4], float& extrusion) const;
    void InterpolateCellSH(int cell, const float weights[4], SphericalHarmonicsL2& sh, float realtimeScale) const;
    bool GetProbeSH(int probe, SphericalHarmonicsL2& sh, float realtimeScale) const;
    void GetProbeCoefficients(int probe, SphericalHarmonicsL2& sh, float realtimeScale) const;
    // Held by reference, 12 floats per probe; accepted only with the probe
    // count, none always (which clears them).
    void SetRealtimeCoefficients(const float* coefficients, int count);
    const float* GetRealtimeCoefficients() const { return m_RealtimeCoefficients; }
    void RebuildProbeSetMap();
    // The first probe of the probe set, -1 for a hash not in the map.
    int FindProbeSetOffset(const Hash128& hash) const;

    std::vector<ProbeTetrahedron> m_Tetrahedra;
    std::vector<Vector3f> m_HullRays;
    std::vector<Vector3f> m_Positions;
    std::vector<ProbeSetIndex> m_ProbeSets;
    std::vector<SphericalHarmonicsL2> m_BakedCoefficients;

    const std::vector<std::pair<Hash128, ProbeSetIndex>>& GetProbeSetMap() const { return m_ProbeSetMap; }

private:
    // False when the cell's probes or neighbours lie outside the arrays.
    bool IsCellUsable(const ProbeTetrahedron& cell) const;
    void OuterCellWeights(const ProbeTetrahedron& cell, const Vector3f& position, float weights[4],
                          float& extrusion) const;

    std::vector<std::pair<Hash128, ProbeSetIndex>> m_ProbeSetMap;
    const float* m_RealtimeCoefficients = nullptr;
    int m_RealtimeCount = 0;
};

// Real root of t^3 + a t^2 + b t + c = 0 by Cardano's method (double
// precision); and the root of a t^2 + b t + c = 0 an outer cell uses.
double SolveProbeCubic(double a, double b, double c);
float SolveProbeQuadratic(float a, float b, float c);
// Barycentric weights of p in the triangle (q0, q1, q2), in the plane of the
// two axes other than the normal's largest (ties drop x before y before z).
void ProbeTriangleWeights(const Vector3f& p, const Vector3f& q0, const Vector3f& q1, const Vector3f& q2, float out[3]);
// Probe-set keys compare as two unsigned 64-bit words, the first first.
bool ProbeSetKeyLess(const Hash128& a, const Hash128& b);

// The light probes of the active scene's lightmap settings, or null.
LightProbes* GetLightProbes();
