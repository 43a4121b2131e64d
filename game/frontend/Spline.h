#pragma once
// A path through a list of nodes, evaluated by one of four solvers chosen by
// the node count (straight segments, one quadratic or cubic Bezier curve, or
// Catmull-Rom), with an arc-length table that turns a fraction of the path's
// length into a curve parameter so movers travel at constant speed.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/math/Vector3.h"
#include <cstdint>

namespace Game
{
using Vector3List = mrt::corlib::List<QuarnEngine::Vector3>;

enum class SplineType : int32_t
{
    StraightLine = 0,
    QuadraticBezier = 1,
    CubicBezier = 2,
    CatmullRom = 3,
};

struct SplineSolver : mrt::Object
{
    Vector3List* nodes;
    float pathLength;
    int32_t subdivisionsPerNode;
    // The arc-length table: curve parameter -> path length up to it, in
    // increasing parameter order; segmentCount entries are in use.
    mrt::ArrayOf<float>* segmentParameters;
    mrt::ArrayOf<float>* segmentLengths;
    int32_t segmentCount;

    // Virtual operations, in slot order after System.Object's.
    void BuildPath();
    // ClosePath and GetPoint are abstract.
    QuarnEngine::Vector3 GetPointOnPath(float fraction);
    void DrawGizmos() {}

    void ReverseNodes();
    Vector3List* get_nodes() { return nodes; }

    static void CallBuildPath(SplineSolver* solver);
    static void CallClosePath(SplineSolver* solver);
    static QuarnEngine::Vector3 CallGetPoint(SplineSolver* solver, float t);
    static QuarnEngine::Vector3 CallGetPointOnPath(SplineSolver* solver, float fraction);
    static void CallDrawGizmos(SplineSolver* solver);

protected:
    QuarnEngine::Vector3 Node(int32_t index) const;
    int32_t NodeCount() const;
};

struct StraightLineSolver : SplineSolver
{
    // Segment index -> the fraction of the path's length where it starts
    // (index 0 unused), and segment index -> its length.
    mrt::ArrayOf<float>* segmentStartLocations;
    mrt::ArrayOf<float>* segmentDistances;
    int32_t currentSegment;

    void BuildPath();
    void ClosePath();
    QuarnEngine::Vector3 GetPoint(float t) { return GetPointOnPath(t); }
    QuarnEngine::Vector3 GetPointOnPath(float fraction);
};

struct QuadraticBezierSolver : SplineSolver
{
    void ClosePath() {}
    QuarnEngine::Vector3 GetPoint(float t);
    void DrawGizmos();
};

struct CubicBezierSolver : SplineSolver
{
    void ClosePath() {}
    QuarnEngine::Vector3 GetPoint(float t);
    void DrawGizmos();
};

struct CatmullRomSolver : SplineSolver
{
    void ClosePath();
    QuarnEngine::Vector3 GetPoint(float t);
    void DrawGizmos();
};

struct Spline : mrt::Object
{
    bool nodesReversed;
    SplineSolver* solver;
    bool isClosed;
    SplineType splineType;

    // Uses the list itself, not a copy.
    static Spline* New(Vector3List* nodes, bool useStraightLines);
    static Spline* New(mrt::ArrayOf<QuarnEngine::Vector3>* nodes, bool useStraightLines);
    // The nodes of the path file, read for the platform code given (the game
    // passes Application::get_platform).
    static Spline* New(mrt::String* pathFileName, bool useStraightLines, int32_t platform);
    void Constructor(Vector3List* nodes, bool useStraightLines);

    bool get_isClosed() const { return isClosed; }
    void set_isClosed(bool value) { isClosed = value; }
    SplineType get_splineType() const { return splineType; }
    void set_splineType(SplineType value) { splineType = value; }

    void BuildPath();
    void ClosePath();
    QuarnEngine::Vector3 GetPoint(float t);
    QuarnEngine::Vector3 GetPointOnPath(float fraction);
    void ReverseNodes();
    void UnreverseNodes();
    QuarnEngine::Vector3 LastNode();
    Vector3List* Nodes();
    void DrawGizmos(float resolution);
    static void DrawGizmosForNodes(mrt::ArrayOf<QuarnEngine::Vector3>* nodes, float resolution);

    // None on the platforms that cannot read path files, for a name that would
    // leave the path folder, for a missing file and for a byte count that is
    // not a whole number of nodes.
    static Vector3List* NodesFromPathFile(mrt::String* name, int32_t platform);
    static Vector3List* NodesFromBytes(mrt::ArrayOf<uint8_t>* bytes);
};

// The Vector3 list helpers the path code shares.
Vector3List* NewVector3List();
void Vector3ListAdd(Vector3List* list, QuarnEngine::Vector3 value);
} // namespace Game
