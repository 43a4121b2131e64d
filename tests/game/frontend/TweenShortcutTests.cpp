// The one-call tweens, unclamped interpolation and the drawn path: the lines
// a spline and the path component draw are recorded through the gizmo
// natives.
#include "TweenTestSupport.h"
#include "game/frontend/TweenShortcuts.h"
#include "scripting/ScriptingRuntime.h"

namespace tweentest
{
namespace
{
using ShortcutTest = TweenTest;

// Endpoints are stored by value, because the recorder receives only references that need not
// outlive the call.
struct Line
{
    QE::Vector3 from;
    QE::Vector3 to;
};
std::vector<Line> s_Lines;
std::vector<QE::Color> s_Colors;
// The colour that drawing code reads back. Recording the setter here lets that code save the
// colour and restore it afterwards.
QE::Color s_Current(1, 1, 1, 1);

void RecordLine(QE::Vector3& from, QE::Vector3& to) { s_Lines.push_back({from, to}); }
void RecordSetColor(QE::Color& value)
{
    s_Current = value;
    s_Colors.push_back(value);
}
void RecordGetColor(QE::Color& value) { value = s_Current; }

// The gizmo natives record what is drawn for the rest of the process.
void RecordGizmos()
{
    // The pointers pass as const void*, so the compiler cannot check the signatures. The recorders
    // must take their structs by reference, just as the callers pass them.
    ScriptingRegisterInternalCall("QuarnEngine.Gizmos::INTERNAL_CALL_DrawLine", reinterpret_cast<const void*>(&RecordLine));
    ScriptingRegisterInternalCall("QuarnEngine.Gizmos::INTERNAL_set_color", reinterpret_cast<const void*>(&RecordSetColor));
    ScriptingRegisterInternalCall("QuarnEngine.Gizmos::INTERNAL_get_color", reinterpret_cast<const void*>(&RecordGetColor));
    // The recordings are global and would otherwise carry over from an earlier use.
    s_Lines.clear();
    s_Colors.clear();
}

// Exact equality is right here, since colours are handed through and not computed.
bool SameColor(QE::Color a, QE::Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

TEST_F(ShortcutTest, ShortcutsBuildOnePropertyTweens)
{
    QE::Transform* byFloat = NewTarget("Float");
    QE::Transform* byVector = NewTarget("Vector");
    Tween* a = TweenShortcuts::ToScale(byFloat, 1.0f, 0.5f, false);
    Tween* b = TweenShortcuts::ToScale(byVector, 1.0f, V(0.5f, 0.5f, 0.5f), false);
    ASSERT_EQ(ListCount(a->properties), 1);
    ASSERT_EQ(ListCount(b->properties), 1);
    // The two properties are separate objects, so this asks the property's own equality and not
    // pointer identity. A scale given as one float must equal the same scale given as a vector.
    EXPECT_TRUE(TweenProperty::CallEquals(ListAt(a->properties, 0), ListAt(b->properties, 0)));
    TweenManager::RunPass(UpdateType::Update, 1.0f);
    ExpectNear(byFloat->get_localScale(), byVector->get_localScale());
    ExpectNear(byFloat->get_localScale(), V(0.5f, 0.5f, 0.5f));

    QE::Transform* from = NewTarget("From", V(1, 0, 0));
    Tween* tween = TweenShortcuts::FromPosition(from, 1.0f, V(0, 4, 0), false);
    EXPECT_TRUE(tween->isFrom);
    ExpectNear(from->get_position(), V(0, 4, 0));
    TweenManager::RunPass(UpdateType::Update, 1.0f);
    ExpectNear(from->get_position(), V(1, 0, 0));

    QE::Transform* local = NewTarget("Local");
    Tween* moved = TweenShortcuts::ToLocalPosition(local, 2.0f, V(2, 0, 0), true);
    EXPECT_EQ(moved->duration, 2.0f);
    EXPECT_EQ(moved->target, local);
    // World and local moves share one property class and differ in this flag.
    EXPECT_TRUE(static_cast<PositionProperty*>(ListAt(moved->properties, 0))->useLocal);
}

// The second argument acts as a change, not as an end value: the result is the first plus the
// second times the factor. For the 2D case, x = 1 + 1 * -1 = 0 and y = 1 + -1 * -1 = 2. Likewise w
// = 1 + 1 * 2 = 3.
TEST_F(ShortcutTest, LerpUnclampedOvershoots)
{
    ExpectNear(TweenMath::LerpUnclamped(V(0, 0, 0), V(2, 0, 0), 1.5f), V(3, 0, 0));
    const QE::Vector2 v2 = TweenMath::LerpUnclamped(QE::Vector2(1, 1), QE::Vector2(1, -1), -1.0f);
    EXPECT_FLOAT_EQ(v2.x, 0.0f);
    EXPECT_FLOAT_EQ(v2.y, 2.0f);
    const QE::Vector4 v4 = TweenMath::LerpUnclamped(QE::Vector4(0, 0, 0, 1), QE::Vector4(1, 1, 1, 1), 2.0f);
    EXPECT_FLOAT_EQ(v4.w, 3.0f);
    const QE::Color c = TweenMath::LerpUnclamped(QE::Color(0, 0, 0, 1), QE::Color(1, 0, 0, -1), 1.5f);
    EXPECT_FLOAT_EQ(c.r, 1.5f);
    EXPECT_FLOAT_EQ(c.a, -0.5f);
}

TEST_F(ShortcutTest, SplinesAndPathGizmosDrawTheirLines)
{
    RecordGizmos();
    Vector3List* nodes = NewVector3List();
    for (QE::Vector3 p : {V(0, 0, 0), V(1, 2, 0), V(2, 0, 0)})
        Vector3ListAdd(nodes, p);
    Spline* quadratic = Spline::New(nodes, false);
    // Green is set before drawing so that the restored colour can be told from the red of the
    // control lines.
    s_Current = QE::Color(0, 1, 0, 1);
    quadratic->DrawGizmos(2.0f);
    // The solver's two control lines in red, then 6 lines along the curve.
    ASSERT_EQ(s_Lines.size(), 8u);
    ExpectNear(s_Lines[0].from, V(0, 0, 0));
    ExpectNear(s_Lines[1].to, V(2, 0, 0));
    // Each curve segment is drawn from the newer point back to the previous one, so the first has
    // the start of the curve as its end, and the last begins at the final node. The six segments
    // are 3 nodes times the resolution 2.
    ExpectNear(s_Lines[2].to, V(0, 0, 0));
    ExpectNear(s_Lines[7].from, V(2, 0, 0));
    ASSERT_EQ(s_Colors.size(), 2u);
    EXPECT_TRUE(SameColor(s_Colors[0], QE::Color(1, 0, 0, 1)));
    EXPECT_TRUE(SameColor(s_Colors[1], QE::Color(0, 1, 0, 1))) << "the gizmo colour is put back";

    Quarn::GameObject& object = NewGameObject("Path");
    m_Objects.push_back(&object);
    MonoBehaviour* behaviour = AddScript(object, mrt::GetClass<PathGizmo>());
    ASSERT_NE(behaviour, nullptr);
    auto* gizmo = static_cast<PathGizmo*>(behaviour->GetInstance());
    EXPECT_EQ(gizmo->resolution, 50);
    s_Lines.clear();
    s_Colors.clear();
    gizmo->OnDrawGizmos();
    // The component's default nodes both lie at the origin, so all its lines have zero length but
    // are still drawn.
    EXPECT_EQ(s_Lines.size(), 100u) << "two nodes at 50 segments each";
    for (const Line& line : s_Lines)
    {
        ExpectNear(line.from, V(0, 0, 0));
        ExpectNear(line.to, V(0, 0, 0));
    }
    ASSERT_FALSE(s_Colors.empty());
    EXPECT_TRUE(SameColor(s_Colors[0], QE::Color(1, 0, 1, 1)));

    // The flag is read on every draw, so setting it stops the lines at once.
    gizmo->hidden = true;
    s_Lines.clear();
    gizmo->OnDrawGizmos();
    EXPECT_TRUE(s_Lines.empty());
}
} // namespace
} // namespace tweentest
