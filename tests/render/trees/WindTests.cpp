/*
 * Checks tree wind from the bottom up: first the random draws, the curve lookup and the output
 * block of a TreeWindSimulation used alone, then the TreeWindManager that feeds simulations from
 * WindSource components. The standalone tests write the parameter block directly and step time
 * with Advance. The fixture tests mark a simulation dirty and then call Update, because an
 * unmarked one only has its stored time moved. The random generator and the manager come from
 * global accessors, so the tests that compare draws or run gusts seed first, and the fixture
 * destroys the simulations left in the manager after each test.
 */
#include "TreeTestSupport.h"
#include "core/memory/MemoryPool.h"
#include "core/utility/PlayerLoopCallbacks.h"
#include "particles/ParticleRandom.h"
#include "render/trees/TreeWindManager.h"
#include "render/trees/WindSource.h"
#include "scene/Transform.h"
#include <cmath>

namespace treetest
{
namespace
{
// Maps the low 23 bits of a random word onto 0 to 1, with 1 within reach: the largest masked word,
// 0x7FFFFF = 8388607, times this scale is 1 to float precision.
const float kDrawScale = 1.192093e-7f;

// A parameter block whose curve starting at each index holds the value of
// that index in all ten samples, so every curve reads the same at any
// strength; the single values hold their own index plus 0.5.
TreeWindParameters ConstantCurves()
{
    TreeWindParameters p = {};
    for (int i = 0; i < kTreeWindParameterCount; ++i)
        p.values[i] = float(i) + 0.5f;
    // The starts are not evenly spaced. They step by 10 up to 94, and again from 106 to 146, but
    // leave gaps for single values, such as 104 and 105, or 156 to 158.
    const int curves[] = {4, 14, 24, 34, 44, 54, 64, 74, 84, 94, 106, 116, 126, 136, 146, 159, 169, 179, 192, 202, 212,
                          222, 232, 248, 258, 268, 278, 288, 304};
    // Must run after the loop above: it overwrites the ten samples of each curve, and the gaps
    // between curves keep their index plus 0.5.
    for (int start : curves)
        for (int s = 0; s < 10; ++s)
            p.values[start + s] = float(start);
    return p;
}

// Seeding with 0 gives a known state, so the draws can be worked out by hand and compared exactly.
// The state is checked before the first draw, since each draw moves it on.
TEST(TreeWindRandom, FirstDrawsFollowTheXorshiftStep)
{
    XorshiftRandom& random = GetTreeWindRandom();
    random.SetSeed(0);
    const Xorshift128& state = random.GetState();
    EXPECT_EQ(state.x, 0u);
    EXPECT_EQ(state.y, 1u);
    EXPECT_EQ(state.z, 0x6C078966u);
    EXPECT_EQ(state.w, 0x714ACB3Fu);
    // By hand: t = 0, w = 0x714ACB3F ^ 0xE29 = 0x714AC516; then t = 1 ^ (1 << 11) = 0x801,
    // w = 0x714AC516 ^ 0xE29 ^ 0x801 ^ 0x8 = 0x714AC336; then t = 0x6C078966 ^ 0x3C4B3000, ...
    const uint32_t words[3] = {0x714AC516u, 0x714AC336u, 0x215638C0u};
    // The third word in full: t = 0x504CB966 and t >> 8 = 0x504CB9, so w = 0x714AC336 ^ 0xE29 ^
    // 0x504CB966 ^ 0x504CB9 = 0x215638C0.
    for (uint32_t word : words)
        EXPECT_EQ(DrawTreeWindRandom(), float(word & 0x7FFFFFu) * kDrawScale);
}

// A curve is ten samples spread evenly over strengths 0 to 1. The strength is clamped to that
// range and multiplied by 9, and the two samples around the result are blended linearly.
TEST(TreeWindSimulation, CurvesBlendNeighbourSamples)
{
    TreeWindSimulation simulation;
    float* w = simulation.GetParameters().values;
    // Squares make the step between neighbours different everywhere, so a wrong index or a wrong
    // weight changes the result.
    for (int s = 0; s < 10; ++s)
        w[4 + s] = float(s * s);
    w[14] = 1000.0f;  // the sample after the curve is never read
    struct Case
    {
        float strength;
        float value;
    };
    // Strength 0.5 lands at 4.5, halfway between 4 x 4 and 5 x 5, which gives 20.5. Strength 1/9
    // lands on sample 1. Strengths 1.5 and -2 are clamped to the last and the first sample.
    const Case cases[] = {
        {0.0f, 0.0f}, {0.5f, 0.5f * 16 + 0.5f * 25}, {1.0f / 9.0f, 1.0f}, {1.0f, 81.0f}, {1.5f, 81.0f}, {-2.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(simulation.EvaluateCurve(4, c.strength), c.value, 1e-3f) << c.strength;
    // Compared exactly, because at full strength even a small weight on the 1000 stored behind the
    // curve would show.
    EXPECT_EQ(simulation.EvaluateCurve(4, 1.0f), 81.0f);
}

// Feeds one parameter block through a single effective step of 2 seconds and checks where each
// parameter ends up in the outputs. The second case repeats this with divisors at or near zero.
TEST(TreeWindSimulation, OutputsOfAHandSetBlock)
{
    struct Case
    {
        // Output 1.z is the reciprocal of this value: 4 gives 0.25, while 0 gives 1 instead of an
        // infinite result.
        float w104;
        float ripple;  // the samples of the curves at 54 and 84
        float outZ1;
        // This is 10 x W[242] / ripple, so 10 x 242.5 / 2 = 1212.5. A ripple of 1e-8 is treated as
        // zero and gives 0, where a plain division would give about 2.4e11. The next field does
        // the same with W[298].
        float out10y;
        float out13y;
    };
    const Case cases[] = {
        {4.0f, 2.0f, 0.25f, 10.0f * 242.5f / 2.0f, 10.0f * 298.5f / 2.0f},
        {0.0f, 1e-8f, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        TreeWindSimulation simulation;
        TreeWindParameters& p = simulation.GetParameters();
        // Replaces the whole block, so the single settings below have to come after it.
        p = ConstantCurves();
        p.values[104] = c.w104;
        for (int s = 0; s < 10; ++s)
            p.values[54 + s] = p.values[84 + s] = c.ripple;
        p.values[kWindGlobalMotionScale] = 2.0f;
        p.values[kWindAnchorOffset] = 0.0f;
        p.values[kWindAnchorScale] = 2.0f;
        p.values[kWindAnchorAdherenceScale] = 3.0f;
        // Indices 333 to 335 hold the x, y and z of the vector (1, 0, 0) to which the scaled wind
        // direction is added for output 5.
        p.values[333] = 1.0f;
        p.values[334] = 0.0f;
        p.values[335] = 0.0f;
        // With this flag set, output 6.y becomes 136 x 3 = 408, the 3 being the value given to
        // kWindAnchorAdherenceScale.
        p.flags[kWindFlagAdherenceA] = 1;
        // Zero durations make direction and strength reach their targets within the same Advance,
        // so the outputs can be compared with the targets themselves.
        p.values[kWindStrengthDuration] = 0.0f;
        p.values[kWindDirectionDuration] = 0.0f;

        // This call only sets the starting time. Oscillator 0 ends at 2 x 4 = 8, so nothing was
        // added for the first second.
        simulation.Advance(1.0);
        simulation.SetWindTarget(Vector3f(0, 0, 1), 0.5f);
        simulation.Advance(3.0);  // dt = 2; both transitions end at once

        // Indexing from the address of output 0 relies on outputs 0 to 14 lying next to each other
        // in memory.
        const Vector4f* o = &simulation.GetOutput(0);
        EXPECT_EQ(o[0].x, 0.0f);
        EXPECT_EQ(o[0].z, 1.0f);
        EXPECT_EQ(o[0].w, 0.5f);
        // The oscillators advanced by dt x their curve (curve k at 4 + 10k).
        // Oscillators 5 and 8 read the curves at 54 and 84.
        const float acc[10] = {8, 28, 48, 68, 88, 2 * c.ripple, 128, 148, 2 * c.ripple, 188};
        EXPECT_EQ(o[1].x, acc[0]);
        // In the checks below, a literal ending in .5 is a single parameter passed through, such
        // as 105.5 for W[105], and a curve shows up as its start index, such as 106.
        EXPECT_EQ(o[1].y, 106.0f);
        EXPECT_EQ(o[1].z, c.outZ1);
        EXPECT_EQ(o[1].w, 105.5f);
        EXPECT_EQ(o[2].x, acc[1]);
        EXPECT_EQ(o[2].y, 126.0f);
        EXPECT_EQ(o[2].z, acc[2]);
        EXPECT_EQ(o[2].w, 159.0f);
        EXPECT_EQ(o[3].x, 157.5f);
        EXPECT_EQ(o[3].y, 158.5f);
        EXPECT_EQ(o[3].z, 190.5f);
        EXPECT_EQ(o[3].w, 191.5f);
        EXPECT_EQ(o[4].x, 146.0f);
        EXPECT_EQ(o[4].y, 179.0f);
        // Anchor: (1, 0, 0) + (0, 0, 1) x 3 x 2 = (1, 0, 6).
        const float length = std::sqrt(37.0f);
        // The anchor is stored as a unit vector in x, y and z, with its former length, about
        // 6.083, in w.
        EXPECT_NEAR(o[5].x, 1.0f / length, 1e-6f);
        EXPECT_EQ(o[5].y, 0.0f);
        EXPECT_NEAR(o[5].z, 6.0f / length, 1e-6f);
        EXPECT_NEAR(o[5].w, length, 1e-5f);
        EXPECT_EQ(o[6].x, 116.0f);
        EXPECT_EQ(o[6].y, 136.0f * 3.0f);  // flag A
        EXPECT_EQ(o[6].z, 169.0f);         // no flag B
        EXPECT_EQ(o[7].x, 156.5f);
        EXPECT_EQ(o[7].y, 189.5f);
        EXPECT_EQ(o[8].x, acc[3]);
        EXPECT_EQ(o[8].y, 192.0f);
        EXPECT_EQ(o[8].z, 247.5f);
        EXPECT_EQ(o[9].x, acc[4]);
        EXPECT_EQ(o[9].y, 202.0f);
        EXPECT_EQ(o[9].z, 212.0f);
        EXPECT_EQ(o[9].w, 222.0f);
        EXPECT_EQ(o[10].x, 232.0f);
        EXPECT_FLOAT_EQ(o[10].y, c.out10y);
        EXPECT_EQ(o[10].z, acc[5]);
        EXPECT_EQ(o[11].x, acc[6]);
        EXPECT_EQ(o[11].y, 248.0f);
        EXPECT_EQ(o[11].z, 303.5f);
        EXPECT_EQ(o[12].x, acc[7]);
        EXPECT_EQ(o[12].y, 258.0f);
        EXPECT_EQ(o[12].z, 268.0f);
        EXPECT_EQ(o[12].w, 278.0f);
        EXPECT_EQ(o[13].x, 288.0f);
        EXPECT_FLOAT_EQ(o[13].y, c.out13y);
        EXPECT_EQ(o[13].z, acc[8]);
        EXPECT_EQ(o[14].x, acc[9]);
        EXPECT_EQ(o[14].y, 304.0f);
        EXPECT_EQ(o[14].z, 314.5f);
        EXPECT_EQ(o[14].w, 315.5f);
        // Global motion: dt x W[320] x D x F.
        EXPECT_EQ(simulation.GetGlobalMotion()[0], 0.0f);
        // D is (0, 0, 1), so components 0 and 1 stay 0 whatever the scale, the time step and the
        // strength are.
        EXPECT_EQ(simulation.GetGlobalMotion()[1], 0.0f);
    }
}

// Passing false to Advance writes a fixed set of neutral outputs instead of computing them from
// the parameters, yet the time is still stored, so a later step would not span the skipped period.
TEST(TreeWindSimulation, NeutralOutputsWithoutTheUpdateFlag)
{
    TreeWindSimulation simulation;
    simulation.GetParameters() = ConstantCurves();
    simulation.Advance(1.0);
    // This step fills the outputs with non-zero curve values, so the neutral values seen
    // afterwards must have been written by the call with false.
    simulation.Advance(2.0);
    simulation.Advance(3.0, false);
    const Vector4f* o = &simulation.GetOutput(0);
    auto is = [](const Vector4f& v, float x, float y, float z, float w) {
        return v.x == x && v.y == y && v.z == z && v.w == w;
    };
    EXPECT_TRUE(is(o[0], 1, 0, 0, 0));
    EXPECT_TRUE(is(o[1], 0, 0, 1, 1));
    for (int i : {2, 3, 5, 9, 12})
        EXPECT_TRUE(is(o[i], 0, 0, 0, 0)) << i;
    EXPECT_TRUE(o[4].x == 0 && o[4].y == 0 && o[6].x == 0 && o[6].y == 0 && o[6].z == 0);
    EXPECT_TRUE(o[7].x == 0 && o[7].y == 0 && o[8].x == 0 && o[8].y == 0 && o[8].z == 1);
    EXPECT_TRUE(o[10].x == 0 && o[10].y == 0 && o[10].z == 0 && o[11].x == 0 && o[11].y == 0 && o[11].z == 1);
    EXPECT_TRUE(o[13].x == 0 && o[13].y == 0 && o[13].z == 0);
    EXPECT_TRUE(is(o[14], 0, 0, 0, 1));
    // Components the table leaves out keep their values.
    EXPECT_EQ(o[4].z, 0.0f);
    EXPECT_EQ(simulation.GetLastTime(), 3.0);
}

// Runs 20 seconds at 30 frames a second with gust strengths far too large for the room available,
// and checks that wind plus gust stays at or below 1.
TEST(TreeWindSimulation, GustsNeverLiftTheStrengthAboveOne)
{
    GetTreeWindRandom().SetSeed(0);
    TreeWindSimulation simulation;
    TreeWindParameters& p = simulation.GetParameters();
    p.values[kWindStrengthDuration] = 1.0f;
    p.values[kWindGustFrequency] = 100.0f;  // a gust may start whenever none is running
    // Both gust strengths exceed 1, so the cap decides the result: with the wind settled at 0.6, a
    // gust may add at most 0.4.
    p.values[kWindGustStrengthMin] = 5.0f;
    p.values[kWindGustStrengthMax] = 3.0f;
    p.values[kWindGustHoldMin] = 0.2f;
    p.values[kWindGustHoldMax] = 0.5f;
    p.values[kWindGustRiseScale] = 1.0f;
    p.values[kWindGustFallScale] = 1.0f;
    simulation.SetGustsEnabled(true);
    simulation.SetWindTarget(Vector3f(1, 0, 0), 0.6f);
    float highest = 0.0f;
    bool gusted = false;
    for (int frame = 0; frame < 600; ++frame)
    {
        simulation.Advance(frame / 30.0);
        const float f = simulation.GetOutput(0).w;
        EXPECT_LE(f, 1.0f);
        // The room for a gust shrinks while the wind itself rises, so the limit is taken from the
        // current strength in each frame. The small margin covers float rounding.
        EXPECT_LE(simulation.GetGustTarget(), 1.0 - simulation.GetStrength() + 1e-6);
        highest = std::max(highest, f);
        gusted = gusted || simulation.GetGust() > 0.0f;
    }
    // Without this check the limits in the loop would also hold if no gust had ever started.
    EXPECT_TRUE(gusted);
    // The wind alone settles at 0.6, so passing 0.9 takes a gust of more than 0.3.
    EXPECT_GT(highest, 0.9f);
}

// Gives each test the shared manager and owns the wind sources the test creates. Clearing
// m_Sources in the middle of a test is how the wind is made to stop.
class TreeWindTest : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        manager = GetTreeWindManager();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        // Takes the first entry until the list is empty, because DestroySimulation removes entries
        // from the very list being walked. Global entries point to their simulation, whereas local
        // entries contain it, hence the address below.
        while (!manager->GetGlobalWinds().empty())
            manager->DestroySimulation(manager->GetGlobalWinds()[0].simulation);
        while (!manager->GetLocalWinds().empty())
            manager->DestroySimulation(&manager->GetLocalWinds()[0]->simulation);
        // The sources were built on the fixture's game objects, so they are deleted before the
        // base class cleans up.
        m_Sources.clear();
        TreeTest::TearDown();
    }
    // A source on a new game object at the position, facing along forward.
    WindSource& AddSource(int mode, const Vector3f& position, float radius, float strength,
                          const Quaternionf& rotation = Quaternionf::identity())
    {
        Quarn::GameObject& gameObject = MakeGameObject("wind");
        gameObject.GetTransformPtr()->SetPosition(position);
        gameObject.GetTransformPtr()->SetRotation(rotation);
        // The vector holds pointers, so the returned reference stays valid while more sources are
        // added. It ends with m_Sources.clear().
        m_Sources.emplace_back(new WindSource(&gameObject, mode, radius, strength));
        return *m_Sources.back();
    }
    // Runs frames of 1/8 s from the time through the end, marking the
    // simulation dirty before each.
    void Run(TreeWindSimulation* simulation, double from, double to)
    {
        // Each time is computed from the frame number, so no rounding error builds up, and the
        // 1e-9 keeps the end frame in. From 10 to 14 this makes 33 frames; equal limits give
        // exactly one.
        for (int frame = 0; from + frame * 0.125 <= to + 1e-9; ++frame)
        {
            manager->MarkDirty(simulation);
            manager->Update(from + frame * 0.125);
        }
    }

    // Borrowed from GetTreeWindManager and not deleted here.
    TreeWindManager* manager = nullptr;
    std::vector<std::unique_ptr<WindSource>> m_Sources;
};

TEST_F(TreeWindTest, ManagerOwnsItsPoolAndTheWindStep)
{
    // The wind step is reached through this slot of the player loop table; the next test calls it
    // the same way.
    EXPECT_EQ(GetPlayerLoopCallbacks().slots[kTreeWindPlayerLoopSlot], &TreeWindManager::PlayerLoopStep);
    EXPECT_EQ(manager->GetLocalWindPool().GetBlockSize(), 1904);
    const TreeWindShaderNames& names = GetTreeWindShaderNames();
    EXPECT_STREQ(names.outputs[0].GetName(), "_ST_WindVector");
    EXPECT_STREQ(names.outputs[14].GetName(), "_ST_WindFrondRipple");
    EXPECT_STREQ(names.windEnabled.GetName(), "_WindEnabled");
    TreeWindSimulation* local = manager->CreateLocalSimulation(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(manager->GetLocalWinds().size(), 1u);
    manager->DestroySimulation(local);
    EXPECT_TRUE(manager->GetLocalWinds().empty());
}

TEST_F(TreeWindTest, PlayerLoopStepRunsAtTheFrameTime)
{
    TreeWindSimulation* simulation = manager->CreateGlobalSimulation();
    TimeManager& time = InstallTimeManager();
    // The step takes no argument and uses the current time of the time manager, so the manager has
    // to be installed and advanced before the slot is called.
    AdvanceFrame(time, 0.5);
    manager->MarkDirty(simulation);
    GetPlayerLoopCallbacks().slots[kTreeWindPlayerLoopSlot]();
    EXPECT_EQ(manager->GetLastUpdateTime(), time.GetCurTime());
    EXPECT_EQ(simulation->GetLastTime(), time.GetCurTime());
}

TEST_F(TreeWindTest, CalmGlobalWindFadesAndKeepsItsDirection)
{
    struct Case
    {
        float strength;
        double fade;  // W[0] x e + 0.5 x W[0] x (1 - e), e = the strength lost
    };
    // With W[0] = 2, losing strength 0.5 takes 2 x 0.5 + 0.5 x 2 x 0.5 = 1.5 seconds, and losing
    // 0.2 takes 0.4 + 0.8 = 1.2. Even a tiny loss thus takes at least half of W[0].
    const Case cases[] = {{1.0f, 2.0}, {0.5f, 1.5}, {0.2f, 1.2}};
    for (const Case& c : cases)
    {
        TreeWindSimulation* simulation = manager->CreateGlobalSimulation();
        simulation->GetParameters().values[kWindStrengthDuration] = 2.0f;
        simulation->GetParameters().values[kWindDirectionDuration] = 1.0f;
        // Blowing along +x at the case's strength until it settles.
        const Quaternionf turn(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f));
        m_Sources.clear();
        // The rotation is a quarter turn about y, which takes the forward axis from +z to +x.
        AddSource(kWindSourceDirectional, Vector3f(0, 0, 0), 0.0f, c.strength, turn);
        // Four seconds exceed both the 2 second strength duration and the 1 second direction
        // duration, so the wind has settled.
        Run(simulation, 10.0, 14.0);
        ASSERT_NEAR(simulation->GetStrength(), c.strength, 1e-5f);
        const Vector3f direction = simulation->GetDirection();
        EXPECT_NEAR(direction.x, 1.0f, 1e-5f);

        // Every source gone: the target is (kept direction, 0) from the last
        // update time on.
        m_Sources.clear();
        manager->MarkDirty(simulation);
        manager->Update(14.1);
        // Run ended exactly at 10 + 32 x 0.125 = 14.0, and the fade counts from there although the
        // update that noticed the calm came at 14.1.
        const double start = 14.0;
        EXPECT_EQ(simulation->GetStrengthTarget(), 0.0f);
        // Between 0.5 x W[0] and W[0] seconds.
        const double fade = simulation->GetStrengthEndTime() - start;
        EXPECT_NEAR(fade, c.fade, 1e-6);
        EXPECT_GE(fade, 1.0);
        EXPECT_LE(fade, 2.0);
        // Brackets the end of the fade: the strength is still positive shortly before it and
        // exactly 0 just after it.
        Run(simulation, 14.2, start + c.fade - 0.05);
        EXPECT_GT(simulation->GetStrength(), 0.0f);
        Run(simulation, start + c.fade + 0.05, start + c.fade + 0.05);
        EXPECT_EQ(simulation->GetStrength(), 0.0f);
        EXPECT_TRUE(simulation->GetDirection() == direction);
        // The next case needs a simulation that starts without wind, since the fade time depends
        // on the strength lost.
        manager->DestroySimulation(simulation);
    }
}

// The distance is measured to the nearest point of the tree's box, not to its centre, and it must
// be strictly less than the radius.
TEST_F(TreeWindTest, SphericalSourcesReachOnlyWithinTheirRadius)
{
    const AABB tree(Vector3f(0, 2, 0), Vector3f(1, 2, 1));  // box from (-1, 0, -1) to (1, 4, 1)
    struct Case
    {
        Vector3f position;
        bool reaches;
    };
    const Case cases[] = {
        {Vector3f(0, 2, 0), true},     // inside the box
        {Vector3f(3.9f, 2, 0), true},  // 2.9 from the box
        {Vector3f(4, 2, 0), false},    // exactly the radius away
        {Vector3f(3, 7, 0), false},    // sqrt(4 + 9) > 3
        {Vector3f(2, 5, 0), true},     // sqrt(1 + 1) < 3
    };
    for (const Case& c : cases)
    {
        m_Sources.clear();
        AddSource(kWindSourceSpherical, c.position, 3.0f, 2.5f);
        const Vector3f wind = ComputeWindAtPoint(tree, kWindSourceSpherical);
        if (!c.reaches)
        {
            EXPECT_EQ(SqrMagnitude(wind), 0.0f) << c.position.x << "," << c.position.y;
            continue;
        }
        // No fall-off: the full strength, towards the centre raised by half the y extent.
        EXPECT_NEAR(Magnitude(wind), 2.5f, 1e-5f);
        // The aim point is the centre height 2 plus half of the y extent 2, so y = 3. From (2, 5,
        // 0) the wind heads along (-2, -2, 0) and comes to about (-1.77, -1.77, 0).
        const Vector3f toTree = Vector3f(0, 3, 0) - c.position;
        if (SqrMagnitude(toTree) > 0.0f)
        {
            const Vector3f expected = Normalize(toTree) * 2.5f;
            EXPECT_NEAR(wind.x, expected.x, 1e-5f);
            EXPECT_NEAR(wind.y, expected.y, 1e-5f);
        }
        // Sources of the other mode are ignored, so the same position has no directional wind.
        EXPECT_EQ(SqrMagnitude(ComputeWindAtPoint(tree, kWindSourceDirectional)), 0.0f);
    }
}

// The two kinds of wind are added as vectors: (0, 0, 1) + (1, 0, 0) has length sqrt(2), so a
// strength target may exceed 1. The near box starts 2 units from the spherical source, within its
// radius of 5, while the far box is 92 units away.
TEST_F(TreeWindTest, LocalWindAddsSphericalSourcesToTheDirectionalWind)
{
    // A y extent of 0 keeps the aim point at the height of the source, so the spherical wind runs
    // exactly along +x.
    TreeWindSimulation* near = manager->CreateLocalSimulation(AABB(Vector3f(10, 0, 0), Vector3f(1, 0, 1)));
    TreeWindSimulation* far = manager->CreateLocalSimulation(AABB(Vector3f(100, 0, 0), Vector3f(1, 0, 1)));
    AddSource(kWindSourceDirectional, Vector3f(0, 0, 0), 0.0f, 1.0f);  // along +z
    AddSource(kWindSourceSpherical, Vector3f(7, 0, 0), 5.0f, 1.0f);   // along +x at the near tree
    manager->MarkAllDirty();
    manager->Update(1.0);
    EXPECT_NEAR(near->GetStrengthTarget(), std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(near->GetDirectionTarget().x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(near->GetDirectionTarget().z, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(far->GetStrengthTarget(), 1.0f, 1e-5f);
    EXPECT_NEAR(far->GetDirectionTarget().z, 1.0f, 1e-5f);
}

TEST_F(TreeWindTest, OnlyDirtySimulationsAdvance)
{
    TreeWindSimulation* simulation = manager->CreateGlobalSimulation();
    simulation->GetParameters() = ConstantCurves();
    manager->MarkDirty(simulation);
    manager->Update(1.0);
    const float first = simulation->GetOscillators()[0];

    // Frames without the mark only move the stored time.
    manager->Update(2.0);
    manager->Update(3.0);
    EXPECT_EQ(simulation->GetOscillators()[0], first);
    EXPECT_EQ(simulation->GetLastTime(), 3.0);
    EXPECT_EQ(manager->GetLastUpdateTime(), 3.0);

    // The next advance spans only the time since the last stored time.
    manager->MarkDirty(simulation);
    manager->Update(4.0);
    // Curve 0 holds 4, so one second adds 4. If the unmarked frames had left the stored time at 1,
    // this step would have added 12.
    EXPECT_EQ(simulation->GetOscillators()[0], first + 1.0f * 4.0f);
}
} // namespace
} // namespace treetest
