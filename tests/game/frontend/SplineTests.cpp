// Splines: each solver's points, the constant-speed fraction, closing,
// rebuilding, and path files read from the data folder or over the web.
#include "TweenTestSupport.h"
#include "core/utility/PathNameUtility.h"
#include "files/FileSystem.h"
#include "tests/support/ScopedFileSystem.h"
#include "game/GameLiterals.h"
#include "game/frontend/Spline.h"
#include "scriptapi/app/Application.h"
#include "tests/support/HandFedWWW.h"
#include <cmath>
#include <cstring>
#include <limits>
#include <filesystem>
#include <fstream>

namespace tweentest
{
namespace
{
using SplineTest = TweenTest;

Vector3List* Nodes(std::initializer_list<QE::Vector3> points)
{
    Vector3List* list = NewVector3List();
    for (const QE::Vector3& p : points)
        Vector3ListAdd(list, p);
    return list;
}

QE::Vector3 NodeAt(Spline* spline, int index) { return spline->Nodes()->items->Items()[index]; }

std::string Utf8(mrt::String* text)
{
    // Four bytes per UTF-16 unit is more than UTF-8 can need, so the conversion fits and the
    // string is then cut to the length returned.
    std::string out(size_t(text->length) * 4, '\0');
    out.resize(mrt::Utf16ToUtf8(text->chars, size_t(text->length), out.data()));
    return out;
}

// A path file is bare coordinates with no header or count: 12 bytes a node, so two nodes make 24
// bytes.
std::string PathBytes(std::initializer_list<QE::Vector3> points)
{
    std::string bytes;
    for (const QE::Vector3& p : points)
        bytes.append(reinterpret_cast<const char*>(&p), 12);
    return bytes;
}

// Without the straight-line flag the node count picks the solver: two nodes give a line, three a
// quadratic, four a cubic, and the lists of five or six used in these tests a Catmull-Rom curve.
TEST_F(SplineTest, SolversByNodeCount)
{
    Spline* quadratic = Spline::New(Nodes({V(0, 0, 0), V(1, 2, 0), V(2, 0, 0)}), false);
    EXPECT_EQ(quadratic->splineType, SplineType::QuadraticBezier);
    // The weights at 0.5 are 1/4, 1/2 and 1/4: x = 0.5 * 1 + 0.25 * 2 = 1 and y = 0.5 * 2 = 1.
    ExpectNear(quadratic->GetPoint(0.5f), V(1, 1, 0));

    Spline* cubic = Spline::New(Nodes({V(0, 0, 0), V(3, 0, 0), V(1, 1, 0), V(2, 1, 0)}), false);
    EXPECT_EQ(cubic->splineType, SplineType::CubicBezier);
    ExpectNear(cubic->GetPoint(0.0f), V(0, 0, 0));
    ExpectNear(cubic->GetPoint(1.0f), V(3, 0, 0)); // start, end, then the two control points

    Spline* catmull = Spline::New(Nodes({V(-1, 0, 0), V(0, 0, 0), V(1, 1, 0), V(2, 0, 0), V(3, 1, 0), V(4, 0, 0)}), false);
    EXPECT_EQ(catmull->splineType, SplineType::CatmullRom);
    // The outer two of the six nodes are only control points, so the curve has three sections from
    // node 1 to node 4, and fraction i / 3 lands on node i + 1.
    for (int i = 0; i <= 3; ++i)
        ExpectNear(catmull->GetPoint(float(i) / 3.0f), NodeAt(catmull, i + 1));
    ExpectNear(catmull->GetPoint(1.0f), V(3, 1, 0));

    EXPECT_EQ(Spline::New(Nodes({V(0, 0, 0), V(1, 0, 0)}), false)->splineType, SplineType::StraightLine);
    // Three nodes would make a quadratic; the flag overrides the count.
    EXPECT_EQ(Spline::New(Nodes({V(0, 0, 0), V(1, 0, 0), V(1, 1, 0)}), true)->splineType, SplineType::StraightLine);
}

TEST_F(SplineTest, FractionsRunAtConstantSpeedAndWrapOnlyWhenClosed)
{
    Spline* line = Spline::New(Nodes({V(0, 0, 0), V(1, 0, 0), V(10, 0, 0)}), true);
    line->BuildPath();
    // The path is 10 long, so half of it is x = 5. Giving each segment an equal share of the
    // fraction would stop at the middle node, x = 1.
    ExpectNear(line->GetPointOnPath(0.5f), V(5, 0, 0));
    ExpectNear(line->GetPointOnPath(1.0f), V(10, 0, 0));

    // The quadratic's table: the point at half the length lies on its axis of
    // symmetry.
    Spline* arc = Spline::New(Nodes({V(0, 0, 0), V(1, 2, 0), V(2, 0, 0)}), false);
    arc->BuildPath();
    EXPECT_NEAR(arc->GetPointOnPath(0.5f).x, 1.0f, 1e-3f);

    Spline* open = Spline::New(Nodes({V(0, 0, 0), V(1, 0, 0), V(1, 1, 0)}), true);
    open->BuildPath();
    // An open path clamps: 1.25 gives the end and -0.5 the start.
    ExpectNear(open->GetPointOnPath(1.25f), open->GetPointOnPath(1.0f));
    ExpectNear(open->GetPointOnPath(-0.5f), V(0, 0, 0));
    Spline* closed = Spline::New(Nodes({V(0, 0, 0), V(1, 0, 0), V(1, 1, 0)}), true);
    // Closing comes before building, so that the lengths measured include the edge back to the
    // first node.
    closed->ClosePath();
    closed->BuildPath();
    EXPECT_EQ(closed->Nodes()->size, 4) << "the loop closes at the first node";
    // A closed path wraps by whole turns: 1.25 becomes 0.25 and -0.25 becomes 0.75.
    ExpectNear(closed->GetPointOnPath(1.25f), closed->GetPointOnPath(0.25f));
    ExpectNear(closed->GetPointOnPath(-0.25f), closed->GetPointOnPath(0.75f));
}

TEST_F(SplineTest, RebuildingGivesTheSameLengthForEverySolver)
{
    const std::vector<Vector3List*> lists = {
        Nodes({V(0, 0, 0), V(1, 0, 0), V(10, 0, 0)}),
        Nodes({V(0, 0, 0), V(1, 2, 0), V(2, 0, 0)}),
        Nodes({V(0, 0, 0), V(3, 0, 0), V(1, 1, 0), V(2, 1, 0)}),
        Nodes({V(-1, 0, 0), V(0, 0, 0), V(1, 1, 0), V(2, 0, 0), V(3, 1, 0), V(4, 0, 0)}),
    };
    for (size_t i = 0; i < lists.size(); ++i)
    {
        // Only the first list asks for straight lines; the other three get their solver from their
        // node count, so all four solvers are covered.
        Spline* spline = Spline::New(lists[i], i == 0);
        spline->BuildPath();
        const float once = spline->solver->pathLength;
        spline->BuildPath();
        EXPECT_GT(once, 0.0f) << i;
        // Exact equality catches a rebuild that adds to the old length instead of starting again
        // from 0.
        EXPECT_EQ(spline->solver->pathLength, once) << i;
    }
}

TEST_F(SplineTest, DegeneratePathsGiveNodesNotNaN)
{
    // A repeated node, a path of length 0, and a curve of length 0.
    Spline* repeated = Spline::New(Nodes({V(0, 0, 0), V(0, 0, 0), V(2, 0, 0)}), true);
    repeated->BuildPath();
    // The first segment has length 0, so dividing by it would give NaN. The whole path is 2 long,
    // which puts the half at x = 1.
    ExpectNear(repeated->GetPointOnPath(0.0f), V(0, 0, 0));
    ExpectNear(repeated->GetPointOnPath(0.5f), V(1, 0, 0));
    Spline* still = Spline::New(Nodes({V(1, 1, 1), V(1, 1, 1), V(1, 1, 1)}), true);
    still->BuildPath();
    ExpectNear(still->GetPointOnPath(0.5f), V(1, 1, 1));
    // The same coinciding nodes without the flag go through the quadratic solver, whose measured
    // length is 0 too.
    Spline* point = Spline::New(Nodes({V(2, 2, 2), V(2, 2, 2), V(2, 2, 2)}), false);
    point->BuildPath();
    for (float f : {0.0f, 0.3f, 1.0f})
        ExpectNear(point->GetPointOnPath(f), V(2, 2, 2));
}

TEST_F(SplineTest, ClosingCatmullRomReplacesBothControlPoints)
{
    // The inner first and last points coincide: no closing copy.
    Spline* loop = Spline::New(Nodes({V(9, 9, 9), V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 0, 0), V(8, 8, 8)}), false);
    loop->ClosePath();
    Vector3List* nodes = loop->Nodes();
    ASSERT_EQ(nodes->size, 6);
    // Backward control on the way to (1, 1, 0) at the distance of (1, 0, 0);
    // forward control on the way to (1, 0, 0) at the distance of (1, 1, 0).
    const float s = std::sqrt(2.0f);
    // (1, 1, 0) is sqrt(2) from the closing node and (1, 0, 0) is 1 from it. Scaling the first
    // direction to length 1 gives 1 / s in x and y; scaling the second to sqrt(2) gives (s, 0, 0).
    ExpectNear(NodeAt(loop, 0), V(1 / s, 1 / s, 0));
    ExpectNear(NodeAt(loop, 1), V(0, 0, 0));
    ExpectNear(NodeAt(loop, 4), V(0, 0, 0));
    ExpectNear(NodeAt(loop, 5), V(s, 0, 0));
    loop->ClosePath();
    EXPECT_EQ(loop->Nodes()->size, 6) << "closing is one-way";

    // A second node on the closing node keeps its control point there.
    Spline* stuck = Spline::New(Nodes({V(9, 9, 9), V(0, 0, 0), V(0, 0, 0), V(1, 1, 0), V(2, 0, 0), V(8, 8, 8)}), false);
    stuck->ClosePath();
    // The index is taken after closing, since closing may add a node. The direction from the
    // closing node to the second node has length 0 here, and normalizing it would give NaN.
    const QE::Vector3 last = NodeAt(stuck, stuck->Nodes()->size - 1);
    EXPECT_FALSE(std::isnan(last.x));
    ExpectNear(last, V(0, 0, 0));
}

// A path file may hold a node at infinity: the curve's parameters along it
// are then not numbers, and a parameter far out of range may be asked for;
// the section taken saturates instead of running off the nodes.
TEST_F(SplineTest, CatmullRomTakesParametersThatAreNotNumbersOrOutOfRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    Spline* far = Spline::New(Nodes({V(0, 0, 0), V(inf, 0, 0), V(1, 1, 0), V(2, 0, 0), V(3, 1, 0)}), false);
    ASSERT_EQ(far->splineType, SplineType::CatmullRom);
    far->BuildPath();
    // No value is expected, only that no exception leaves the call: the infinite node makes the
    // path length useless for finding a section.
    EXPECT_NO_THROW(far->GetPointOnPath(0.5f));
    Spline* plain = Spline::New(Nodes({V(-1, 0, 0), V(0, 0, 0), V(1, 1, 0), V(2, 0, 0), V(3, 1, 0)}), false);
    const QE::Vector3 none = plain->GetPoint(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(none.x));
    QE::Vector3 beyond;
    // Five nodes leave two sections, so 1e10 scales to about 2e10, beyond what a 32-bit section
    // index can hold. The index has to be limited before it is used on the nodes.
    EXPECT_NO_THROW(beyond = plain->GetPoint(1e10f));
    EXPECT_FALSE(std::isnan(beyond.x)) << "the last section, far out";
}

TEST_F(SplineTest, PathFilesFromTheDataFolder)
{
    ScopedFileSystem fileSystem;
    const std::string dataPath = Utf8(QE::Application::get_dataPath());
    const std::string folder = AppendPathName(dataPath, GameLiterals::kPathFolderDevice);
    // The folder must exist first, because an output stream does not create directories and would
    // fail without a word.
    std::filesystem::create_directories(folder);
    const std::string two = PathBytes({V(1, 2, 3), V(4, 5, 6)});
    std::ofstream(AppendPathName(folder, std::string("two") + GameLiterals::kPathFileExtension), std::ios::binary) << two;
    std::ofstream(AppendPathName(folder, std::string("odd") + GameLiterals::kPathFileExtension), std::ios::binary) << two + "x";

    // The name is given without its extension here and with it in the constructor call below; both
    // must find the same file.
    Vector3List* nodes = Spline::NodesFromPathFile(mrt::StringNew("two"), 8);
    ASSERT_NE(nodes, nullptr) << ::testing::PrintToString(Messages());
    ASSERT_EQ(nodes->size, 2);
    ExpectNear(nodes->items->Items()[1], V(4, 5, 6));
    Spline* spline = Spline::New(mrt::StringNew((std::string("two") + GameLiterals::kPathFileExtension).c_str()), false, 8);
    EXPECT_EQ(spline->splineType, SplineType::StraightLine);
    // Halfway between (1, 2, 3) and (4, 5, 6).
    ExpectNear(spline->GetPointOnPath(0.5f), V(2.5f, 3.5f, 4.5f));

    EXPECT_THROW(Spline::NodesFromPathFile(mrt::StringNew("odd"), 8), mrt::ManagedException) << "25 bytes";
    // Drops the messages so far, so that the counts below start from zero; each later call of
    // Messages() does the same for the next pass.
    Messages();
    // Names holding a slash or a backslash are refused with null and one message, unlike a damaged
    // file, which throws.
    for (const char* name : {"../two", "Raw/two", "a\\b"})
    {
        EXPECT_EQ(Spline::NodesFromPathFile(mrt::StringNew(name), 8), nullptr) << name;
        EXPECT_EQ(Messages().size(), 1u) << name;
    }
    for (int code : {3, 5})
    {
        // The file "two" exists and was read with 8 above, so the null comes from the code passed,
        // not from the name.
        EXPECT_EQ(Spline::NodesFromPathFile(mrt::StringNew("two"), code), nullptr);
        EXPECT_EQ(Messages(), std::vector<std::string>{GameLiterals::kPathFileUnsupported});
    }
    EXPECT_EQ(Spline::NodesFromPathFile(mrt::StringNew("missing"), 8), nullptr);
    EXPECT_EQ(Messages().size(), 1u);
}

// These are globals because the factory is passed as a plain function pointer, which a lambda with
// captures cannot become.
std::string s_WebBytes;
std::string s_WebUrl;

TEST_F(SplineTest, PathFilesOverTheWeb)
{
    s_WebBytes = PathBytes({V(0, 0, 0), V(0, 2, 0)});
    WWW::RequestFactory* previous = WWW::SetRequestFactory([](const WWW::CreateArguments& arguments) -> WWW* {
        s_WebUrl = arguments.url;
        WWW* request = HandFedWWW::Factory(arguments);
        // The whole response is fed in before the request is handed back, so the read needs no
        // network.
        request->FeedResponse(s_WebBytes.size(), nullptr);
        request->FeedWebStream(s_WebBytes.data(), s_WebBytes.size(), true);
        return request;
    });
    Vector3List* nodes = Spline::NodesFromPathFile(mrt::StringNew("web"), 11);
    // The factory is put back before the first ASSERT, which leaves the test on failure and would
    // otherwise keep this one installed for later tests.
    WWW::SetRequestFactory(previous);
    ASSERT_NE(nodes, nullptr);
    ASSERT_EQ(nodes->size, 2);
    ExpectNear(nodes->items->Items()[1], V(0, 2, 0));
    const std::string dataPath = Utf8(QE::Application::get_dataPath());
    EXPECT_EQ(s_WebUrl, std::string(GameLiterals::kPathUrlPrefix) + dataPath + GameLiterals::kPathUrlSuffix + "/web" +
                            GameLiterals::kPathFileExtension);
}
} // namespace
} // namespace tweentest
