/*
 * Turns a list of nodes into a path and finds points along it. Spline picks a solver from the node
 * count and forwards to it through runtime virtual calls, so the concrete solver's overrides run.
 * Curved solvers sample themselves in BuildPath into a table of lengths, which GetPointOnPath uses
 * to turn a share of the distance into a curve parameter; the straight solver measures its
 * segments instead. ClosePath and ReverseNodes change the shared node list, so they belong before
 * BuildPath, and BuildPath before GetPointOnPath. Nodes can also be read from a path file.
 */
#include "game/frontend/Spline.h"
#include "core/utility/PathNameUtility.h"
#include "files/FileSystem.h"
#include "game/GameLiterals.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/app/Debug.h"
#include "scriptapi/math/Gizmos.h"
#include "scriptapi/math/Mathf.h"
#include "scriptapi/net/WWW.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

MRT_LIST_INSTANCE(QuarnEngine::Vector3)

namespace Game
{
using QuarnEngine::Color;
using QuarnEngine::Gizmos;
using QuarnEngine::Vector3;

namespace
{
// NewSlot opens a new virtual slot on the base solver. The override flags below leave it out, so a
// derived method takes over the base slot and is found by calls made through SplineSolver.
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;

// Looks the method up on the base class, where its slot is declared, and not on the concrete
// solver. It raises when the name is absent, so callers never get null to cache.
const mrt::MethodInfo* FindDeclared(const char* name, int parameterCount)
{
    const mrt::MethodInfo* method = mrt::ClassFindMethod(mrt::GetClass<SplineSolver>(), name, parameterCount, 1 | 8);
    if (method == nullptr)
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "MissingMethodException", name);
    return method;
}

// The static local makes the lookup happen once per function. The macro declares a variable and
// returns, so each use needs a function of its own.
#define SOLVER_METHOD(name, count)                                                                                     \
    static const mrt::MethodInfo* s_Method = FindDeclared(name, count);                                               \
    return s_Method;
const mrt::MethodInfo* BuildPathMethod() { SOLVER_METHOD("BuildPath", 0) }
const mrt::MethodInfo* ClosePathMethod() { SOLVER_METHOD("ClosePath", 0) }
const mrt::MethodInfo* GetPointMethod() { SOLVER_METHOD("GetPoint", 1) }
const mrt::MethodInfo* GetPointOnPathMethod() { SOLVER_METHOD("GetPointOnPath", 1) }
const mrt::MethodInfo* DrawGizmosMethod() { SOLVER_METHOD("DrawGizmos", 0) }
#undef SOLVER_METHOD

Vector3 Add(Vector3 a, Vector3 b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
Vector3 Sub(Vector3 a, Vector3 b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
Vector3 Mul(Vector3 a, float k) { return Vector3(a.x * k, a.y * k, a.z * k); }

mrt::ArrayOf<float>* NewFloats(int64_t count) { return mrt::ArrayNewOf<float>(mrt::GetClass<float>(), count); }

// The callers index the array right after their check, so they count on this not returning.
void RaiseIndex() { mrt::RaiseFromName(mrt::GetCorlib(), "System", "ArgumentOutOfRangeException", "index"); }

// Appends first so that Vector3ListAdd takes care of the null test, growth and version, then
// shifts. With [A, B] and X: the list becomes [A, B, X], A and B move one place up, and X is
// written to the front, giving [X, A, B].
void Vector3ListInsertFront(Vector3List* list, Vector3 value)
{
    Vector3ListAdd(list, value);
    Vector3* items = list->items->Items();
    // Copied from the back because source and target overlap and the move is upwards; a forward
    // copy would overwrite nodes before they are moved.
    std::copy_backward(items, items + list->size - 1, items + list->size);
    items[0] = value;
}

// Closes the gap by moving the later nodes down by one. The array keeps its length, so only size
// tells which entries are valid.
void Vector3ListRemoveAt(Vector3List* list, int32_t index)
{
    if (list == nullptr)
        mrt::RaiseNullReference();
    if (index < 0 || index >= list->size)
        RaiseIndex();
    Vector3* items = list->items->Items();
    std::copy(items + index + 1, items + list->size, items + index);
    --list->size;
    ++list->version;
}

std::string Utf8(mrt::String* text)
{
    if (text == nullptr)
        mrt::RaiseNullReference();
    // Four bytes per UTF-16 unit is more than UTF-8 can need, so the conversion fits; the string
    // is then cut to the count that was written.
    std::string out(size_t(text->length) * 4, '\0');
    out.resize(mrt::Utf16ToUtf8(text->chars, size_t(text->length), out.data()));
    return out;
}

void LogError(const std::string& text) { QuarnEngine::Debug::LogError(mrt::StringNewLen(text.data(), text.size())); }

// A name that would reach outside the path folder.
bool NameLeavesFolder(const std::string& name)
{
    // Allows only a plain file name. The two dots are searched for anywhere, so a name like a..b
    // is refused as well.
    return name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
           name.find("..") != std::string::npos;
}

// Draws one line in the colour given, putting the previous gizmo colour back.
struct GizmoColorScope
{
    Color saved;
    // The old colour is read in the initialiser, before the body sets the new one. The destructor
    // restores it at the end of the drawing method, however that is left.
    explicit GizmoColorScope(Color color) : saved(Gizmos::get_color()) { Gizmos::set_color(color); }
    ~GizmoColorScope() { Gizmos::set_color(saved); }
};
} // namespace

// The constructor has to run before the list is used, because Vector3ListAdd reads the item array
// without testing it for null.
Vector3List* NewVector3List()
{
    auto* list = static_cast<Vector3List*>(mrt::ObjectNew(mrt::GetClass<Vector3List>()));
    list->Constructor();
    return list;
}

void Vector3ListAdd(Vector3List* list, Vector3 value)
{
    if (list == nullptr)
        mrt::RaiseNullReference();
    // When full, the array is replaced by one of twice the length and at least 4: lengths go 0, 4,
    // 8, 16. An items pointer taken before an Add may therefore point to the old array afterwards,
    // which is why the write below reads list->items again.
    mrt::ArrayOf<Vector3>* array = list->items;
    if (list->size == int32_t(array->Length()))
    {
        auto* grown = mrt::ArrayNewOf<Vector3>(mrt::GetClass<Vector3>(), std::max<int64_t>(4, 2 * int64_t(array->Length())));
        std::copy(array->Items(), array->Items() + list->size, grown->Items());
        list->items = grown;
    }
    list->items->Items()[list->size++] = value;
    ++list->version;
}

// ---------------------------------------------------------------------------
// SplineSolver

void SplineSolver::CallBuildPath(SplineSolver* solver) { mrt::CallVirtual<void>(BuildPathMethod(), solver); }
// Dispatches on the solver's runtime class, so the override of the concrete solver runs although
// the pointer is to the base.
void SplineSolver::CallClosePath(SplineSolver* solver) { mrt::CallVirtual<void>(ClosePathMethod(), solver); }
Vector3 SplineSolver::CallGetPoint(SplineSolver* solver, float t) { return mrt::CallVirtual<Vector3>(GetPointMethod(), solver, t); }
Vector3 SplineSolver::CallGetPointOnPath(SplineSolver* solver, float fraction)
{
    return mrt::CallVirtual<Vector3>(GetPointOnPathMethod(), solver, fraction);
}
void SplineSolver::CallDrawGizmos(SplineSolver* solver) { mrt::CallVirtual<void>(DrawGizmosMethod(), solver); }

int32_t SplineSolver::NodeCount() const
{
    if (nodes == nullptr)
        mrt::RaiseNullReference();
    return nodes->size;
}

// Checks against the node count and not the array length, since the array usually has spare
// entries behind the last node.
Vector3 SplineSolver::Node(int32_t index) const
{
    if (index < 0 || index >= NodeCount())
        RaiseIndex();
    return nodes->items->Items()[index];
}

// Walks the curve in equal steps of t and records the running length at each step. Three nodes
// with 5 subdivisions give 15 entries, for t = 1/15 up to 1. The start, t = 0 with length 0, is
// not stored; GetPointOnPath supplies it. The table describes the nodes as they are now, so a
// later change to them needs another build.
void SplineSolver::BuildPath()
{
    const int32_t total = NodeCount() * subdivisionsPerNode;
    pathLength = 0.0f;
    segmentParameters = NewFloats(total);
    segmentLengths = NewFloats(total);
    segmentCount = 0;
    Vector3 previous = CallGetPoint(this, 0.0f);
    for (int32_t i = 1; i <= total; ++i)
    {
        const float t = (1.0f / float(total)) * float(i);
        const Vector3 p = CallGetPoint(this, t);
        // Straight distances between samples, so the total is slightly short on curved parts; more
        // subdivisions bring it closer.
        pathLength += Vector3::Distance(p, previous);
        segmentParameters->Items()[segmentCount] = t;
        segmentLengths->Items()[segmentCount] = pathLength;
        ++segmentCount;
        previous = p;
    }
}

// Converts a share of the length into a curve parameter, which keeps the speed nearly even where
// equal steps of t would not. With a path length of 10 and a fraction of 0.5 the target is 5;
// between entries (t 0.2, length 4) and (t 0.4, length 6) that gives t = 0.2 + 0.2 * 1/2 = 0.3.
Vector3 SplineSolver::GetPointOnPath(float fraction)
{
    if (segmentParameters == nullptr || segmentLengths == nullptr)
        mrt::RaiseNullReference();
    const float target = pathLength * fraction;
    float t0 = 0.0f;
    float l0 = 0.0f;
    const float* parameters = segmentParameters->Items();
    const float* lengths = segmentLengths->Items();
    for (int32_t i = 0; i < segmentCount; ++i)
    {
        // The lengths never decrease, so the first entry not below the target ends the search, and
        // the entry before it is the lower end for the interpolation.
        if (lengths[i] < target)
        {
            t0 = parameters[i];
            l0 = lengths[i];
            continue;
        }
        const float t1 = parameters[i];
        const float l1 = lengths[i];
        // A piece of path of length 0 (equal recorded lengths) has no inside:
        // its earlier end stands for it.
        if (l1 - l0 <= 0.0f)
            return CallGetPoint(this, t0);
        return CallGetPoint(this, t0 + (t1 - t0) * (target - l0) / (l1 - l0));
    }
    // Only beyond the recorded length (a fraction above 1): the walk finds no
    // entry, the last one remembered stands.
    return CallGetPoint(this, t0);
}

// Reverses the list in place, so everyone holding it sees the new order. The length table is left
// as it was and has to be built again.
void SplineSolver::ReverseNodes()
{
    if (nodes == nullptr)
        mrt::RaiseNullReference();
    std::reverse(nodes->items->Items(), nodes->items->Items() + nodes->size);
    ++nodes->version;
}

// ---------------------------------------------------------------------------
// StraightLineSolver

void StraightLineSolver::BuildPath()
{
    // Up to two nodes need no tables: GetPointOnPath then interpolates between the nodes directly.
    const int32_t count = NodeCount();
    if (count < 3)
        return;
    // For nodes at 0, 3 and 10 on a line, the distances are 3 and 7, the path length is 10 and the
    // segments start at fractions 0 and 0.3.
    const int32_t segments = count - 1;
    segmentStartLocations = NewFloats(segments);
    segmentDistances = NewFloats(segments);
    pathLength = 0.0f;
    for (int32_t i = 0; i < segments; ++i)
    {
        segmentDistances->Items()[i] = Vector3::Distance(Node(i), Node(i + 1));
        pathLength += segmentDistances->Items()[i];
    }
    float sum = 0.0f;
    // Each pass writes the start of the following segment, so it stops one short of the last.
    // Entry 0 is never written and keeps the 0 of a new array.
    for (int32_t i = 0; i <= segments - 2; ++i)
    {
        sum += segmentDistances->Items()[i];
        // A path of length 0 has all its segments at its start.
        segmentStartLocations->Items()[i + 1] = pathLength > 0.0f ? sum / pathLength : 0.0f;
    }
}

// Adds a copy of the first node unless the path already ends there. This turns two nodes into
// three, so BuildPath has to come afterwards: GetPointOnPath would then want the tables and raise
// without them.
void StraightLineSolver::ClosePath()
{
    if (Vector3::op_Inequality(Node(0), Node(NodeCount() - 1)))
        Vector3ListAdd(nodes, Node(0));
}

Vector3 StraightLineSolver::GetPointOnPath(float fraction)
{
    // Below three nodes there are no tables. Two nodes are the least that work, as Node(1) raises
    // on a shorter list.
    if (NodeCount() < 3)
        return Vector3::Lerp(Node(0), Node(1), fraction);
    if (segmentStartLocations == nullptr || segmentDistances == nullptr)
        mrt::RaiseNullReference();
    // A path of length 0 is its first node.
    if (pathLength <= 0.0f)
        return Node(0);
    // Finds the last segment that starts before the fraction. A fraction exactly on a boundary
    // stays in the earlier segment, at its end, which is the same point.
    currentSegment = 0;
    const int32_t segments = int32_t(segmentDistances->Length());
    for (int32_t i = 1; i < segments; ++i)
    {
        if (segmentStartLocations->Items()[i] < fraction)
            currentSegment = i;
        else
            break;
    }
    // What is left of the distance after the earlier segments. For nodes at 0, 3 and 10 and a
    // fraction of 0.5: 5 - 3 = 2 into the second segment, and 2/7 of the way from 3 to 10 is 5.
    float d = pathLength * fraction;
    for (int32_t i = 0; i < currentSegment; ++i)
        d -= segmentDistances->Items()[i];
    const float length = segmentDistances->Items()[currentSegment];
    // A repeated node makes a segment of length 0: its start node.
    if (length <= 0.0f)
        return Node(currentSegment);
    return Vector3::Lerp(Node(currentSegment), Node(currentSegment + 1), d / length);
}

// ---------------------------------------------------------------------------
// Bezier solvers

Vector3 QuadraticBezierSolver::GetPoint(float t)
{
    const float u = 1.0f - t;
    // The weights add up to 1; at t = 0.5 they are 0.25, 0.5 and 0.25. Node 1 only pulls the
    // curve, which starts at node 0 and ends at node 2.
    return Add(Add(Mul(Node(0), u * u), Mul(Node(1), (u + u) * t)), Mul(Node(2), t * t));
}

void QuadraticBezierSolver::DrawGizmos()
{
    GizmoColorScope colour(Color(1, 0, 0, 1));
    Gizmos::DrawLine(Node(0), Node(1));
    Gizmos::DrawLine(Node(1), Node(2));
}

// The nodes are not in path order: 0 is the start, 1 the end, and 2 and 3 are the control points
// of the start and the end. At t = 0 only node 0 has weight, at t = 1 only node 1.
Vector3 CubicBezierSolver::GetPoint(float t)
{
    const float u = 1.0f - t;
    return Add(Add(Mul(Node(0), u * u * u), Mul(Node(2), 3.0f * u * u * t)),
               Add(Mul(Node(3), 3.0f * u * t * t), Mul(Node(1), t * t * t)));
}

void CubicBezierSolver::DrawGizmos()
{
    GizmoColorScope colour(Color(1, 0, 0, 1));
    // Joins each end of the curve to its own control point, following the same node order as
    // GetPoint.
    Gizmos::DrawLine(Node(0), Node(2));
    Gizmos::DrawLine(Node(3), Node(1));
}

// ---------------------------------------------------------------------------
// CatmullRomSolver

Vector3 CatmullRomSolver::GetPoint(float t)
{
    const int32_t count = NodeCount();
    // The first and last nodes only shape the curve, which runs from the second node to the last
    // but one. Six nodes give 3 sections; t = 0.5 falls at 1.5, so section 1 is used, halfway in,
    // with nodes 1 to 4. Fewer than four nodes leave no section, and Node raises on the negative
    // index.
    const int32_t sections = count - 3;
    // The section saturates (a parameter that is not a number, from a path
    // through a node at infinity, takes the first), as the conversion does on
    // the device, instead of an undefined conversion.
    const int32_t i = std::min(QuarnEngine::Mathf::FloorToInt(t * float(sections)), count - 4);
    // At t = 1 the cap keeps the last section, so w becomes 1 there instead of starting a section
    // that does not exist.
    const float w = t * float(sections) - float(i);
    const Vector3 a = Node(i), b = Node(i + 1), c = Node(i + 2), d = Node(i + 3);
    // The polynomial coefficients, all doubled and halved at the end. At w = 0 only 2b remains,
    // giving b; at w = 1 the terms add up to 2c, giving c. Each section thus passes through its
    // two middle nodes and meets the next without a gap.
    const Vector3 cubic = Add(Add(Mul(a, -1.0f), Mul(b, 3.0f)), Add(Mul(c, -3.0f), d));
    const Vector3 square = Add(Add(Mul(a, 2.0f), Mul(b, -5.0f)), Add(Mul(c, 4.0f), Mul(d, -1.0f)));
    const Vector3 linear = Sub(c, a);
    return Mul(Add(Add(Mul(cubic, w * w * w), Mul(square, w * w)), Add(Mul(linear, w), Mul(b, 2.0f))), 0.5f);
}

void CatmullRomSolver::ClosePath()
{
    // Drops the old control nodes at both ends, closes the loop on the real nodes and puts new
    // controls around it. [X, A, B, D, Y] becomes [A, B, D, A] and finally [backward, A, B, D, A,
    // forward].
    Vector3ListRemoveAt(nodes, 0);
    // The count is read after the first removal, so this is the index of the last node in the
    // shortened list.
    Vector3ListRemoveAt(nodes, NodeCount() - 1);
    if (Vector3::op_Inequality(Node(0), Node(NodeCount() - 1)))
        Vector3ListAdd(nodes, Node(0));
    const int32_t count = NodeCount();
    const Vector3 p = Node(0);
    // The node before the closing one. The list now ends with the same point it starts with, so
    // count - 1 would be p again.
    const Vector3 q = Node(count - 2);
    const Vector3 next = Node(1);
    const float dFirst = Vector3::Distance(p, next);
    const float dLast = Vector3::Distance(p, q);
    // A neighbour on the closing node leaves no direction to go: the control
    // point stays on the closing node.
    const float toNext = Vector3::Distance(next, p);
    const float toLast = Vector3::Distance(q, p);
    // From A, forward lies towards B at the distance of D, and backward towards D at the distance
    // of B. The tangents at the start and the end of the loop then point the same way, so there is
    // no corner at A.
    const Vector3 forward = toNext > 0.0f ? Add(p, Mul(Sub(next, p), dLast / toNext)) : p;
    const Vector3 backward = toLast > 0.0f ? Add(p, Mul(Sub(q, p), dFirst / toLast)) : p;
    // Both points were computed beforehand, because inserting at the front shifts every index.
    Vector3ListInsertFront(nodes, backward);
    Vector3ListAdd(nodes, forward);
}

void CatmullRomSolver::DrawGizmos()
{
    const int32_t count = NodeCount();
    if (count < 2)
        return;
    GizmoColorScope colour(Color(1, 1, 1, 0.3f));
    // Shows the control node at each end, faintly, joined to the node where the curve begins or
    // stops.
    Gizmos::DrawLine(Node(0), Node(1));
    Gizmos::DrawLine(Node(count - 1), Node(count - 2));
}

// ---------------------------------------------------------------------------
// Spline

Spline* Spline::New(Vector3List* nodes, bool useStraightLines)
{
    // The list is handed to the solver and not copied, so ClosePath and ReverseNodes change the
    // list the caller passed in.
    Spline* spline = static_cast<Spline*>(mrt::ObjectNew(mrt::GetClass<Spline>()));
    spline->Constructor(nodes, useStraightLines);
    return spline;
}

// Copies the array into a list of its own, so closing or reversing the spline leaves the caller's
// array as it was.
Spline* Spline::New(mrt::ArrayOf<Vector3>* nodes, bool useStraightLines)
{
    if (nodes == nullptr)
        mrt::RaiseNullReference();
    Vector3List* list = NewVector3List();
    for (int32_t i = 0; i < nodes->Length(); ++i)
        Vector3ListAdd(list, nodes->Items()[i]);
    return New(list, useStraightLines);
}

// When the file can't be used, NodesFromPathFile logs an error and gives null, and the constructor
// then raises a null reference.
Spline* Spline::New(mrt::String* pathFileName, bool useStraightLines, int32_t platform)
{
    return New(NodesFromPathFile(pathFileName, platform), useStraightLines);
}

// Chooses the solver by node count: 2 straight, 3 quadratic, 4 cubic, anything else Catmull-Rom,
// with useStraightLines overriding the count. The choice is made once, so a node added later by
// ClosePath does not change the solver.
void Spline::Constructor(Vector3List* nodes, bool useStraightLines)
{
    if (nodes == nullptr)
        mrt::RaiseNullReference();
    mrt::Class* solverClass;
    if (useStraightLines || nodes->size == 2)
    {
        splineType = SplineType::StraightLine;
        solverClass = mrt::GetClass<StraightLineSolver>();
    }
    else if (nodes->size == 3)
    {
        splineType = SplineType::QuadraticBezier;
        solverClass = mrt::GetClass<QuadraticBezierSolver>();
    }
    else if (nodes->size == 4)
    {
        splineType = SplineType::CubicBezier;
        solverClass = mrt::GetClass<CubicBezierSolver>();
    }
    else
    {
        splineType = SplineType::CatmullRom;
        solverClass = mrt::GetClass<CatmullRomSolver>();
    }
    solver = static_cast<SplineSolver*>(mrt::ObjectNew(solverClass));
    solver->nodes = nodes;
    // BuildPath multiplies this by the node count to get its number of samples, so it trades
    // accuracy of the length against build time.
    solver->subdivisionsPerNode = 5;
}

void Spline::BuildPath() { SplineSolver::CallBuildPath(solver); }

// Takes effect once. Since the solver may add or replace nodes, the path has to be built after
// this call and not before. The flag also makes GetPointOnPath wrap around.
void Spline::ClosePath()
{
    if (isClosed)
        return;
    isClosed = true;
    SplineSolver::CallClosePath(solver);
}

// t is the raw curve parameter and needs no built path; equal steps of t are not equal distances.
// GetPointOnPath is the one that goes by distance.
Vector3 Spline::GetPoint(float t) { return SplineSolver::CallGetPoint(solver, t); }

Vector3 Spline::GetPointOnPath(float fraction)
{
    if (fraction < 0.0f || fraction > 1.0f)
    {
        // A closed path wraps by one lap: 1.25 becomes 0.25 and -0.25 becomes 0.75. Only one lap
        // is added or taken off, so the fraction is expected between -1 and 2. An open path stops
        // at its ends.
        if (isClosed)
            fraction += fraction < 0.0f ? 1.0f : -1.0f;
        else
            fraction = std::clamp(fraction, 0.0f, 1.0f);
    }
    return SplineSolver::CallGetPointOnPath(solver, fraction);
}

// The flag makes repeated calls harmless: a second one would otherwise turn the nodes back.
// UnreverseNodes undoes it only if it is set.
void Spline::ReverseNodes()
{
    if (nodesReversed)
        return;
    solver->ReverseNodes();
    nodesReversed = true;
}

void Spline::UnreverseNodes()
{
    if (!nodesReversed)
        return;
    solver->ReverseNodes();
    nodesReversed = false;
}

// The last entry of the list as it stands now. On a Catmull-Rom path this is the end control node,
// not the point where the curve stops.
Vector3 Spline::LastNode()
{
    Vector3List* nodes = Nodes();
    if (nodes == nullptr)
        mrt::RaiseNullReference();
    if (nodes->size == 0)
        RaiseIndex();
    return nodes->items->Items()[nodes->size - 1];
}

Vector3List* Spline::Nodes() { return solver->nodes; }

void Spline::DrawGizmos(float resolution)
{
    SplineSolver::CallDrawGizmos(solver);
    Vector3 previous = SplineSolver::CallGetPoint(solver, 0.0f);
    // Five nodes at a resolution of 10 give 50 line pieces. The points come from GetPoint, so the
    // path can be drawn before it is built.
    const float steps = float(Nodes()->size) * resolution;
    for (int32_t i = 1; float(i) <= steps; ++i)
    {
        const Vector3 p = SplineSolver::CallGetPoint(solver, float(i) / steps);
        Gizmos::DrawLine(p, previous);
        previous = p;
    }
}

void Spline::DrawGizmosForNodes(mrt::ArrayOf<Vector3>* nodes, float resolution)
{
    // Builds a temporary spline, with the solver chosen by the number of nodes, just for this
    // drawing.
    New(nodes, false)->DrawGizmos(resolution);
}

// Returns the nodes of a named path file, or null after logging an error when the platform is
// unsupported, the name is refused or the file can't be read. The platform value decides between a
// request by URL and a direct file read, and both end in NodesFromBytes.
Vector3List* Spline::NodesFromPathFile(mrt::String* name, int32_t platform)
{
    if (platform == 3 || platform == 5)
    {
        QuarnEngine::Debug::LogError(mrt::StringNew(GameLiterals::kPathFileUnsupported));
        return nullptr;
    }
    std::string fileName = Utf8(name);
    // Tested before the name is joined to any folder, so both the URL and the file route are
    // covered.
    if (NameLeavesFolder(fileName))
    {
        LogError(GameLiterals::kPathFileRefused + fileName);
        return nullptr;
    }
    const std::string extension = GameLiterals::kPathFileExtension;
    // Adds the extension only when the name does not end in it. The length is compared first
    // because the subtraction is unsigned and would wrap round for a shorter name.
    if (fileName.size() < extension.size() || fileName.compare(fileName.size() - extension.size(), extension.size(), extension) != 0)
        fileName += extension;
    const std::string dataPath = Utf8(QuarnEngine::Application::get_dataPath());
    if (platform == 11)
    {
        const std::string url =
            AppendPathName(GameLiterals::kPathUrlPrefix + dataPath + GameLiterals::kPathUrlSuffix, fileName);
        QuarnEngine::WWW* request = static_cast<QuarnEngine::WWW*>(mrt::ObjectNew(mrt::GetClass<QuarnEngine::WWW>()));
        request->Constructor(mrt::StringNewLen(url.data(), url.size()));
        // The nodes are the return value, so the call holds its thread here until the request is
        // done.
        while (!request->get_isDone())
        {
        }
        return NodesFromBytes(request->get_bytes());
    }
    const char* folder = platform == 8 ? GameLiterals::kPathFolderDevice : GameLiterals::kPathFolderOther;
    const std::string path = AppendPathName(AppendPathName(dataPath, folder), fileName);
    std::string bytes;
    if (!ReadStringFromFile(&bytes, path))
    {
        LogError(GameLiterals::kPathFileUnreadable + path);
        return nullptr;
    }
    // NodesFromBytes takes a runtime byte array, as the request delivers, so the file's bytes are
    // copied into one.
    auto* array = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), int64_t(bytes.size()));
    std::memcpy(array->Items(), bytes.data(), bytes.size());
    return NodesFromBytes(array);
}

// Reads 12 bytes per node, as three floats x, y and z with no header. 24 bytes give two nodes and
// an empty array gives an empty list.
Vector3List* Spline::NodesFromBytes(mrt::ArrayOf<uint8_t>* bytes)
{
    if (bytes == nullptr)
        mrt::RaiseNullReference();
    const int64_t count = bytes->Length();
    Vector3List* nodes = NewVector3List();
    for (int64_t offset = 0; offset < count; offset += 12)
    {
        // A length that is not a multiple of 12 raises at the incomplete node: with 30 bytes, the
        // third node would need bytes 24 to 35. Without the test the copy would read past the
        // array.
        if (offset + 12 > count)
            mrt::RaiseFromName(mrt::GetCorlib(), "System", "ArgumentException",
                               "Destination array is not long enough to copy all the items in the collection.");
        float xyz[3];
        // Little-endian on every machine this runs on.
        std::memcpy(xyz, bytes->Items() + offset, sizeof xyz);
        Vector3ListAdd(nodes, Vector3(xyz[0], xyz[1], xyz[2]));
    }
    return nodes;
}

// ---------------------------------------------------------------------------
// Registration

MRT_ENUM(SplineType, GameLiterals::kImage, "", "SplineType") {}

// FindDeclared searches this class by name and parameter count, so the names and signatures here
// must match the ones it is given. ClosePath and GetPoint are abstract: each concrete solver has
// to supply them.
MRT_CLASS(SplineSolver, mrt::Object, GameLiterals::kImage, "", "SplineSolver")
{
    c.Abstract();
    c.Field("nodes", &SplineSolver::nodes, mrt::kFieldFamily);
    c.Field("pathLength", &SplineSolver::pathLength, mrt::kFieldFamily);
    c.Field("subdivisionsPerNode", &SplineSolver::subdivisionsPerNode, mrt::kFieldFamily);
    c.Field("segmentParameters", &SplineSolver::segmentParameters, mrt::kFieldFamily);
    c.Field("segmentLengths", &SplineSolver::segmentLengths, mrt::kFieldFamily);
    c.Field("segmentCount", &SplineSolver::segmentCount, mrt::kFieldFamily);
    c.Method<&SplineSolver::BuildPath>("BuildPath", kNewVirtual);
    c.AbstractMethod<void()>("ClosePath");
    c.AbstractMethod<Vector3(float)>("GetPoint");
    c.Method<&SplineSolver::GetPointOnPath>("GetPointOnPath", kNewVirtual);
    c.Method<&SplineSolver::DrawGizmos>("DrawGizmos", kNewVirtual);
    c.Method<&SplineSolver::ReverseNodes>("ReverseNodes");
    c.Method<&SplineSolver::get_nodes>("get_nodes", mrt::kMethodPublic | mrt::kMethodSpecialName);
}

// The only solver here with its own BuildPath and GetPointOnPath, as it measures whole segments
// instead of samples. It registers no DrawGizmos, so the base one runs.
MRT_CLASS(StraightLineSolver, SplineSolver, GameLiterals::kImage, "", "StraightLineSolver")
{
    c.Field("segmentStartLocations", &StraightLineSolver::segmentStartLocations, mrt::kFieldPrivate);
    c.Field("segmentDistances", &StraightLineSolver::segmentDistances, mrt::kFieldPrivate);
    c.Field("currentSegment", &StraightLineSolver::currentSegment, mrt::kFieldPrivate);
    c.Method<&StraightLineSolver::BuildPath>("BuildPath", kOverride);
    c.Method<&StraightLineSolver::ClosePath>("ClosePath", kOverride);
    c.Method<&StraightLineSolver::GetPoint>("GetPoint", kOverride);
    c.Method<&StraightLineSolver::GetPointOnPath>("GetPointOnPath", kOverride);
}

// BuildPath and GetPointOnPath are inherited, so this curve is measured through the sampled table,
// as are the cubic and Catmull-Rom ones.
MRT_CLASS(QuadraticBezierSolver, SplineSolver, GameLiterals::kImage, "", "QuadraticBezierSolver")
{
    c.Method<&QuadraticBezierSolver::ClosePath>("ClosePath", kOverride);
    c.Method<&QuadraticBezierSolver::GetPoint>("GetPoint", kOverride);
    c.Method<&QuadraticBezierSolver::DrawGizmos>("DrawGizmos", kOverride);
}

MRT_CLASS(CubicBezierSolver, SplineSolver, GameLiterals::kImage, "", "CubicBezierSolver")
{
    c.Method<&CubicBezierSolver::ClosePath>("ClosePath", kOverride);
    c.Method<&CubicBezierSolver::GetPoint>("GetPoint", kOverride);
    c.Method<&CubicBezierSolver::DrawGizmos>("DrawGizmos", kOverride);
}

MRT_CLASS(CatmullRomSolver, SplineSolver, GameLiterals::kImage, "", "CatmullRomSolver")
{
    c.Method<&CatmullRomSolver::ClosePath>("ClosePath", kOverride);
    c.Method<&CatmullRomSolver::GetPoint>("GetPoint", kOverride);
    c.Method<&CatmullRomSolver::DrawGizmos>("DrawGizmos", kOverride);
}

// Makes the spline's state and methods known to the runtime by name. Its virtual behaviour lies
// wholly in the solver, so the methods here need no override flags.
MRT_CLASS(Spline, mrt::Object, GameLiterals::kImage, "", "Spline")
{
    c.Field("nodesReversed", &Spline::nodesReversed, mrt::kFieldPrivate);
    c.Field("solver", &Spline::solver, mrt::kFieldPrivate);
    c.Field("isClosed", &Spline::isClosed, mrt::kFieldPrivate);
    c.Field("splineType", &Spline::splineType, mrt::kFieldPrivate);
    c.Method<&Spline::get_isClosed>("get_isClosed", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&Spline::set_isClosed>("set_isClosed", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&Spline::get_splineType>("get_splineType", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&Spline::set_splineType>("set_splineType", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&Spline::BuildPath>("BuildPath");
    c.Method<&Spline::ClosePath>("ClosePath");
    c.Method<&Spline::GetPoint>("GetPoint");
    c.Method<&Spline::GetPointOnPath>("GetPointOnPath");
    c.Method<&Spline::ReverseNodes>("ReverseNodes");
    c.Method<&Spline::UnreverseNodes>("UnreverseNodes");
    c.Method<&Spline::LastNode>("LastNode");
    c.Method<&Spline::Nodes>("Nodes");
    c.Method<&Spline::DrawGizmos>("DrawGizmos");
    c.Method<&Spline::NodesFromBytes>("NodesFromBytes");
}
} // namespace Game
