// The optional modules inside a system: the call order of one step, their
// stored forms, and the bounds over many random steps.
#include "ParticleModuleTestSupport.h"
#include "ParticleSystemTestSupport.h"
#include "particles/ParticleRandom.h"
#include "particles/ClampVelocityModule.h"
#include "particles/ColorBySpeedModule.h"
#include "particles/ColorModule.h"
#include "particles/ExternalForcesModule.h"
#include "particles/RotationBySpeedModule.h"
#include "particles/RotationModule.h"
#include "particles/SizeBySpeedModule.h"
#include "particles/SizeModule.h"
#include "particles/UVModule.h"
#include "particles/VelocityModule.h"
#include "render/trees/WindSource.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace particletest;

namespace
{
// Switches on eleven modules, each otherwise left at its current settings. Collision and
// sub-emitters are not among them.
void EnableEveryModule(ParticleSystem& s)
{
    s.GetSizeModule().enabled = true;
    s.GetRotationModule().enabled = true;
    s.GetColorModule().enabled = true;
    s.GetUVModule().enabled = true;
    s.GetVelocityModule().enabled = true;
    s.GetForceModule().enabled = true;
    s.GetExternalForcesModule().enabled = true;
    s.GetClampVelocityModule().enabled = true;
    s.GetSizeBySpeedModule().enabled = true;
    s.GetRotationBySpeedModule().enabled = true;
    s.GetColorBySpeedModule().enabled = true;
}

// Trace callback: user must be the vector of strings given to SetParticleModuleTrace. The text is
// copied, so the operation pointer need not outlive the call.
void Record(void* user, const char* operation)
{
    static_cast<std::vector<std::string>*>(user)->push_back(operation);
}

// Size, colour and sheet modules are missing here on purpose of the design: they do not take part
// in the step and run when render data is prepared.
const std::vector<std::string> kUpdateOrder = {
    "InitialModule::Update", "RotationModule::Update", "VelocityModule::Update", "ForceModule::Update",
    "ExternalForcesModule::Update", "ClampVelocityModule::Update", "RotationBySpeedModule::Update"};

TEST_F(ParticleSystemTest, OneStepCallsTheModulesInTheirOrder)
{
    ParticleSystem& system = MakeSystem([](ParticleSystem& s) {
        EnableEveryModule(s);
        // At 100 per second a frame of 0.02 seconds emits about two particles, enough for the
        // start modules to be called.
        SetConstant(s.GetEmissionModule().rate, 100.0f);
    });
    std::vector<std::string> trace;
    // The trace is on only around the frame, so calls made while building the system are not
    // recorded. It is taken off again afterwards because it points at a local vector.
    SetParticleModuleTrace(&Record, &trace);
    Frame(system, 0.02f);
    SetParticleModuleTrace(nullptr, nullptr);
    ASSERT_GT(system.GetParticleCount(), 0);

    // The step over the live particles, then the new particles' start and
    // their share of the step, each through the same update order.
    ASSERT_GE(trace.size(), 2 * kUpdateOrder.size() + 2);
    // The check above guarantees at least 2 · 7 + 2 = 16 entries, so this range and the two start
    // entries at 7 and 8 exist.
    EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + kUpdateOrder.size()), kUpdateOrder);
    const size_t start = kUpdateOrder.size();
    EXPECT_EQ(trace[start], "InitialModule::Start");
    EXPECT_EQ(trace[start + 1], "ShapeModule::Start");
    // From entry 9 on the trace is read in groups of seven. The min keeps the last group inside
    // the trace; an incomplete group is then shorter than the expected order and fails.
    for (size_t i = start + 2; i < trace.size(); i += kUpdateOrder.size())
        EXPECT_EQ(std::vector<std::string>(trace.begin() + i, trace.begin() + std::min(trace.size(), i + kUpdateOrder.size())), kUpdateOrder);

    trace.clear();
    SetParticleModuleTrace(&Record, &trace);
    std::vector<ColorRGBA32> colors(system.GetParticleCount());
    std::vector<float> sizes(system.GetParticleCount());
    ParticleRenderData output;
    output.colors = colors.data();
    output.sizes = sizes.data();
    // Both arrays hold exactly one entry per live particle, and the capacity tells
    // PrepareRenderData how far it may write.
    output.capacity = colors.size();
    system.PrepareRenderData(system.GetParticles(), output, 0, colors.size());
    SetParticleModuleTrace(nullptr, nullptr);
    const std::vector<std::string> renderOrder = {"ColorModule::Update", "ColorBySpeedModule::Update", "SizeModule::Update",
                                                  "SizeBySpeedModule::Update", "UVModule::ComputeSheetPositions"};
    // The whole trace is compared, so a motion module running during render preparation would fail
    // the test too.
    EXPECT_EQ(trace, renderOrder);
}

// Each stored level-1 field as "name:type".
std::vector<std::string> Fields(const TypeTree& tree, uint32_t* rangeFlags = nullptr)
{
    std::vector<std::string> fields;
    for (const TypeTreeNode& node : tree.Nodes())
    {
        // Level 0 is the module itself, and deeper levels are the insides of curves and gradients.
        if (node.m_Level != 1)
            continue;
        fields.push_back(std::string(tree.GetString(node.m_NameStrOffset)) + ":" + tree.GetString(node.m_TypeStrOffset));
        if (rangeFlags != nullptr && fields.back() == "range:Vector2f")
            *rangeFlags = node.m_MetaFlag;
    }
    return fields;
}

// Modules are written and read on their own here, without a particle system. The lambda given to
// RoundTrip checks the copy that was read back, after any clamping.
TEST(ParticleModuleTransferTest, MotionModulesRoundTripAndClamp)
{
    using namespace serializetest;
    {
        VelocityModule module;
        module.enabled = true;
        SetConstant(module.y, 3.0f);
        // A straight line is simple enough to be optimized, which the reading side must work out
        // again.
        SetLine(module.z, 1.0f, 2.0f);
        module.inWorldSpace = true;
        RoundTrip(module, [](VelocityModule& m) {
            EXPECT_TRUE(m.enabled);
            EXPECT_EQ(m.y.scalar, 3.0f);
            EXPECT_EQ(m.z.minMaxState, kMinMaxCurve);
            EXPECT_TRUE(m.z.isOptimized);
            EXPECT_TRUE(m.inWorldSpace);
        });
        // Names, types and order are all compared, since stored data depends on the three.
        EXPECT_EQ(Fields(GenerateTree(module)),
                  (std::vector<std::string>{"enabled:bool", "x:MinMaxCurve", "y:MinMaxCurve", "z:MinMaxCurve", "inWorldSpace:bool"}));
    }
    {
        ForceModule module;
        SetTwoConstants(module.x, -1.0f, 1.0f);
        module.inWorldSpace = true;
        module.randomizePerFrame = true;
        RoundTrip(module, [](ForceModule& m) {
            // enabled was never set, and the other settings must survive in a disabled module as
            // well.
            EXPECT_FALSE(m.enabled);
            EXPECT_EQ(m.x.minMaxState, kMinMaxTwoConstants);
            EXPECT_TRUE(m.inWorldSpace);
            EXPECT_TRUE(m.randomizePerFrame);
        });
        ExternalForcesModule external;
        external.enabled = true;
        external.multiplier = 2.5f;
        RoundTrip(external, [](ExternalForcesModule& m) {
            EXPECT_TRUE(m.enabled);
            EXPECT_EQ(m.multiplier, 2.5f);
        });
    }
    // Clamping: dampen into [0, 1], negative limits to 0; separateAxis is
    // stored before inWorldSpace.
    for (float dampen : {3.0f, -1.0f})
    {
        // Dampen 3 is cut to 1 and -1 is raised to 0. The magnitude of -4 becomes 0, while the
        // valid 7 of the y limit passes unchanged.
        ClampVelocityModule module;
        module.dampen = dampen;
        module.separateAxis = true;
        SetConstant(module.magnitude, -4.0f);
        SetConstant(module.y, 7.0f);
        RoundTrip(module, [&](ClampVelocityModule& m) {
            EXPECT_EQ(m.dampen, dampen > 0.0f ? 1.0f : 0.0f);
            EXPECT_EQ(m.magnitude.scalar, 0.0f);
            EXPECT_EQ(m.y.scalar, 7.0f);
            EXPECT_TRUE(m.separateAxis);
            EXPECT_FALSE(m.inWorldSpace);
        });
        const std::vector<std::string> fields = Fields(GenerateTree(module));
        // Fatal, because the lines below index up to field 7.
        ASSERT_EQ(fields.size(), 8u);
        EXPECT_EQ(fields[5], "separateAxis:bool");
        EXPECT_EQ(fields[6], "inWorldSpace:bool");
        EXPECT_EQ(fields[7], "dampen:float");
    }
    // Ranges: the speed modules move one end apart.
    {
        RotationModule rotation;
        SetConstant(rotation.curve, 2.0f);
        RoundTrip(rotation, [](RotationModule& m) { EXPECT_EQ(m.curve.scalar, 2.0f); });
        RotationBySpeedModule bySpeed;
        // Both ends are equal, giving a range of zero width. Reading moves the upper end to 5.001
        // here, whereas the colour and size modules lower the other end to 4.999.
        bySpeed.range = Vector2f(5.0f, 5.0f);
        RoundTrip(bySpeed, [](RotationBySpeedModule& m) {
            EXPECT_EQ(m.range.x, 5.0f);
            // Written as a sum so that the expected value is rounded to float in the same way as
            // the module's.
            EXPECT_EQ(m.range.y, 5.0f + 0.001f);
        });
        uint32_t flags = 0;
        // Called just for the flags of the range field; they start at 0, so a missing field would
        // fail the check.
        Fields(GenerateTree(bySpeed), &flags);
        EXPECT_EQ(flags & 0x200000u, 0x200000u);
    }
}

TEST(ParticleModuleTransferTest, RenderModulesRoundTripAndClamp)
{
    using namespace serializetest;
    {
        ColorModule module;
        module.gradient.minMaxState = kMinMaxTwoCurves;
        // Four different bytes show that no channel is swapped or lost on the way.
        module.gradient.minColor = ColorRGBA32(1, 2, 3, 4);
        RoundTrip(module, [](ColorModule& m) {
            EXPECT_EQ(m.gradient.minMaxState, kMinMaxTwoCurves);
            EXPECT_EQ(m.gradient.minColor, ColorRGBA32(1, 2, 3, 4));
        });
        ColorBySpeedModule bySpeed;
        bySpeed.range = Vector2f(5.0f, 5.0f);
        bySpeed.gradient.maxColor = ColorRGBA32(9, 8, 7, 6);
        RoundTrip(bySpeed, [](ColorBySpeedModule& m) {
            // The lower end is the one that moves, by 0.001, so the upper end stays exactly where
            // it was set.
            EXPECT_EQ(m.range.x, 5.0f - 0.001f);
            EXPECT_EQ(m.range.y, 5.0f);
            EXPECT_EQ(m.gradient.maxColor, ColorRGBA32(9, 8, 7, 6));
        });
        uint32_t flags = 0;
        EXPECT_EQ(Fields(GenerateTree(bySpeed), &flags), (std::vector<std::string>{"enabled:bool", "gradient:MinMaxGradient", "range:Vector2f"}));
        EXPECT_EQ(flags & 0x200000u, 0x200000u);
    }
    {
        SizeModule size;
        SetConstant(size.curve, 0.25f);
        RoundTrip(size, [](SizeModule& m) { EXPECT_EQ(m.curve.scalar, 0.25f); });
        SizeBySpeedModule bySpeed;
        bySpeed.range = Vector2f(5.0f, 5.0f);
        RoundTrip(bySpeed, [](SizeBySpeedModule& m) {
            EXPECT_EQ(m.range.x, 5.0f - 0.001f);
            EXPECT_EQ(m.range.y, 5.0f);
        });
    }
    {
        UVModule module;
        // Values out of range on purpose: no columns, row 9 of 4, and a broken number of cycles.
        // They come back as 1 column, row 3 (the last of 4, counted from 0) and 2.0 cycles with
        // the fraction dropped.
        module.tilesX = 0;
        module.tilesY = 4;
        module.rowIndex = 9;
        module.cycles = 2.7f;
        module.animationType = UVModule::kSingleRow;
        module.randomRow = false;
        RoundTrip(module, [](UVModule& m) {
            EXPECT_EQ(m.tilesX, 1);
            EXPECT_EQ(m.tilesY, 4);
            EXPECT_EQ(m.rowIndex, 3);
            EXPECT_EQ(m.cycles, 2.0f);
            EXPECT_EQ(m.animationType, UVModule::kSingleRow);
            EXPECT_FALSE(m.randomRow);
        });
        EXPECT_EQ(Fields(GenerateTree(module)),
                  (std::vector<std::string>{"enabled:bool", "frameOverTime:MinMaxCurve", "tilesX:int", "tilesY:int", "animationType:int",
                                            "rowIndex:int", "cycles:float", "randomRow:bool"}));
    }
}

// Stored data without a module's node leaves that module as constructed.
struct StoredModules
{
    // Decides whether the modules take part in Transfer. It is not stored itself, so the writer
    // and the reader can be set differently.
    bool withModules = true;
    float marker = 0.0f;
    ClampVelocityModule clamp;
    UVModule uv;
    SizeBySpeedModule sizeBySpeed;

    static const char* GetTypeString() { return "StoredModules"; }
    // The one function serves for writing, for reading and for building the type tree, so leaving
    // the modules out changes the data and its tree together.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(marker, "marker");
        if (withModules)
        {
            // Each module is stored under its own type name, and that name is what the reader
            // looks for.
            transfer.Transfer(clamp, ClampVelocityModule::GetTypeString());
            transfer.Transfer(uv, UVModule::GetTypeString());
            transfer.Transfer(sizeBySpeed, SizeBySpeedModule::GetTypeString());
        }
    }
};

TEST(ParticleModuleTransferTest, AMissingNodeLeavesTheDefaults)
{
    using namespace serializetest;
    StoredModules stored;
    stored.withModules = false;
    stored.marker = 4.0f;
    const Bytes bytes = WriteValue(stored);
    // withModules is true by default, so this object asks for three modules that neither the bytes
    // nor the tree contain.
    StoredModules read;
    SafeReadValue(read, GenerateTree(stored), bytes);
    // The marker shows that the data was really read, and that the defaults below are not just the
    // result of a failed read.
    EXPECT_EQ(read.marker, 4.0f);
    EXPECT_FALSE(read.clamp.enabled);
    EXPECT_EQ(read.clamp.dampen, 1.0f);
    EXPECT_EQ(read.uv.tilesX, 1);
    EXPECT_TRUE(read.uv.randomRow);
    EXPECT_EQ(read.sizeBySpeed.range.x, 0.0f);
    EXPECT_EQ(read.sizeBySpeed.range.y, 1.0f);
}

// With every module enabled the bounds hold every particle after each of
// 200 random steps, while the emitter moves and turns, in both spaces; and
// on the analytic path with the modules it allows.
TEST_F(ParticleSystemTest, BoundsHoldEveryParticleOverRandomSteps)
{
    Quarn::GameObject& windObject = CreateGameObjectWithComponents("wind", "Transform", nullptr);
    // Both sources sit on one object and stay alive for the whole test, so they act on the systems
    // made for each seed and variant.
    WindSource sphere(&windObject, kWindSourceSpherical, 6.0f, 20.0f);
    WindSource breeze(&windObject, kWindSourceDirectional, 0.0f, 3.0f);
    for (uint32_t seed : {1u, 7u, 42u})
    {
        for (int variant = 0; variant < 3; ++variant)
        {
            // Variant 0 is stepped in world space, variant 1 stepped in the emitter's space, and
            // variant 2 takes the analytic path, also in the emitter's space.
            const bool procedural = variant == 2;
            ParticleSystem& system = MakeSystem([&](ParticleSystem& s) {
                s.GetState().randomSeed = seed;
                s.GetState().moveWithTransform = variant != 0;
                SetConstant(s.GetEmissionModule().rate, 60.0f);
                SetTwoConstants(s.GetInitialModule().startLifetime, 0.5f, 2.0f);
                s.GetInitialModule().startLifetime.minMaxState = kMinMaxCurve;
                SetLine(s.GetInitialModule().startLifetime, 1.0f, 2.0f);
                SetTwoConstants(s.GetInitialModule().startSpeed, 1.0f, 6.0f);
                EnableEveryModule(s);
                SetTwoConstants(s.GetVelocityModule().x, -2.0f, 3.0f);
                SetLine(s.GetVelocityModule().y, 1.0f, -1.0f);
                // World-space velocity on a turning emitter makes its direction in the emitter's
                // space change with each step, which the bounds have to allow for.
                s.GetVelocityModule().inWorldSpace = true;
                SetLine(s.GetForceModule().x, -3.0f, 3.0f);
                SetTwoConstants(s.GetForceModule().z, -4.0f, 2.0f);
                SetConstant(s.GetForceModule().y, -5.0f);
                SetTwoConstants(s.GetSizeModule().curve, 0.5f, 2.0f);
                SetTwoConstants(s.GetSizeBySpeedModule().curve, 0.5f, 1.5f);
                SetConstant(s.GetRotationModule().curve, 3.0f);
                SetConstant(s.GetClampVelocityModule().magnitude, 8.0f);
                s.GetClampVelocityModule().dampen = 0.3f;
                if (procedural)
                {
                    // These three modules have to be off for the analytic path to be allowed; the
                    // assertion below checks the answer for both kinds of variant.
                    s.GetExternalForcesModule().enabled = false;
                    s.GetClampVelocityModule().enabled = false;
                    s.GetRotationBySpeedModule().enabled = false;
                }
            });
            ASSERT_EQ(system.CanUseProcedural(), procedural) << variant;
            // The movement has its own generator, seeded with the same number, so a failing seed,
            // variant and step can be repeated.
            XorshiftRandom random(seed);
            Transform& transform = TransformOf(system);
            for (int step = 0; step < 200; ++step)
            {
                // A draw of 0.25 puts the emitter at x = -1. Position and angle are drawn anew for
                // each step, so the emitter jumps rather than glides.
                transform.SetLocalPosition(Vector3f(random.GetLegacyFloat() * 4.0f - 2.0f, random.GetLegacyFloat(), random.GetLegacyFloat() * 4.0f - 2.0f));
                transform.SetLocalRotation(AxisRotation(Vector3f(0, 1, 0), random.GetLegacyFloat() * 360.0f));
                // The steps are uneven: a draw of 0.25 gives 0.005 + 0.025 = 0.03 seconds.
                const float dt = 0.005f + random.GetLegacyFloat() * 0.1f;
                system.Update(false, procedural, 0, dt);
                const ParticleSystemRunState& rs = system.GetRunState();
                const ParticleBuffer& p = system.GetParticles();
                for (size_t i = 0; i < p.array_size(); ++i)
                {
                    const Vector3f& q = p.position[i];
                    // A small margin for rounding, as position and bounds are not computed by the
                    // same sums.
                    const float e = 1e-3f;
                    // Fatal, so the first particle outside ends the test and its message names the
                    // exact seed, variant, step and particle.
                    ASSERT_TRUE(q.x >= rs.boundsMin.x - e && q.y >= rs.boundsMin.y - e && q.z >= rs.boundsMin.z - e && q.x <= rs.boundsMax.x + e &&
                                q.y <= rs.boundsMax.y + e && q.z <= rs.boundsMax.z + e)
                        << "seed " << seed << " variant " << variant << " step " << step << " particle " << i;
                }
            }
            // Had nothing been emitted, the loop over the particles would have checked nothing.
            EXPECT_GT(system.GetParticleCount(), 0);
        }
    }
}
} // namespace
