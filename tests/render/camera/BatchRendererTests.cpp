// The batch renderer and the per-object shader parameters: batching of
// same-pass draws, the level-of-detail fade keywords, draw-state keys, and
// the caches that send SH, reflection-probe and lightmap values only when
// they change.
#include "RenderLoopSupport.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/device/ChannelAssigns.h"
#include "render/camera/BatchRenderer.h"
#include "render/shaders/ShaderKeywords.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include <limits>

namespace
{
using namespace renderlooptest;

// Gives the batching tests one node and three channel sets, which decide whether draws may be
// joined. The fixture is built anew for each test, so a test may change the node.
class BatchRendererTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, since the tests rely on the device and the draw log it
        // provides.
        RenderLoopTest::SetUp();
        m_Node.worldMatrix.SetIdentity();
        m_Position.Bind(0, 0);
        m_OtherPass.Bind(0, 0);
        // The second binding makes this a different pass from m_Position. It reads positions too,
        // so draws with it are still queued.
        m_OtherPass.Bind(1, 1);
    }
    // Reads a value from the device's built-in parameters. The setup functions write there at
    // once, while the matching properties wait in the batch until ApplyPendingProperties, so tests
    // can check both sides separately.
    Vector4f Builtin(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
        return GetGfxDevice().GetBuiltinParamValues().GetVectorParam(index);
    }

    RenderNode m_Node;
    ChannelAssigns m_Position;    // reads vertex positions: batchable
    ChannelAssigns m_OtherPass;
    ChannelAssigns m_NoPosition;  // nothing bound: never batched
};

TEST_F(BatchRendererTest, SamePassDrawsBatchAndAnotherPassFlushesThemFirst)
{
    // The flag says whether a renderer can be batched; all three write to the same log, which
    // records the order of draws.
    LogRenderer a(draws, "a", true), b(draws, "b", true), c(draws, "c", true);
    BatchRenderer batch;
    batch.Add(&a, m_Node, 0, &m_Position);
    batch.Add(&b, m_Node, 0, &m_Position);
    // Adding only queues: nothing is drawn until an entry that does not fit arrives or Flush is
    // called.
    EXPECT_TRUE(draws.empty());
    // The new pass pushes out a and b as one draw, and c then waits as the start of the next run.
    batch.Add(&c, m_Node, 0, &m_OtherPass);
    EXPECT_EQ(draws, std::vector<std::string>{"multi a b"});
    // A single pending instance is drawn plainly.
    batch.Flush();
    EXPECT_EQ(draws, (std::vector<std::string>{"multi a b", "draw c 0"}));
    // A flush with nothing pending draws nothing, so calling it twice does no harm.
    batch.Flush();
    EXPECT_EQ(draws.size(), 2u);
}

// Batch renderers of one thread take over the storage of the last one: a
// later one starts with nothing pending, and one made while another lives
// (a loop inside a loop) keeps to its own.
TEST_F(BatchRendererTest, ALaterBatchRendererStartsEmptyAndANestedOneKeepsToItsOwn)
{
    LogRenderer a(draws, "a", true), b(draws, "b", true);
    {
        BatchRenderer first;
        // Leaves a property behind in the storage that the next batch renderer takes over, which
        // must not see it.
        first.GetPendingProperties().AddPropertyFloat(FastPropertyName(1), 2.0f);
        first.Add(&a, m_Node, 0, &m_Position);
        first.Flush();
    }
    BatchRenderer outer;
    EXPECT_TRUE(outer.GetPendingProperties().IsEmpty());
    EXPECT_FALSE(outer.HasPendingInstances());
    outer.Add(&a, m_Node, 0, &m_Position);
    outer.GetPendingProperties().AddPropertyFloat(FastPropertyName(1), 3.0f);
    {
        // Made while the outer one still holds a draw and a property, so it cannot share that
        // storage.
        BatchRenderer inner;
        EXPECT_TRUE(inner.GetPendingProperties().IsEmpty());
        EXPECT_FALSE(inner.HasPendingInstances());
        inner.Add(&b, m_Node, 0, &m_Position);
        inner.Flush();
    }
    // The inner flush drew b alone; the outer draw and property are still waiting, untouched.
    EXPECT_EQ(outer.GetPendingInstanceCount(), 1);
    ASSERT_NE(outer.GetPendingProperties().GetFloat(FastPropertyName(1)), nullptr);
    EXPECT_EQ(*outer.GetPendingProperties().GetFloat(FastPropertyName(1)), 3.0f);
    outer.Flush();
    EXPECT_EQ(draws, (std::vector<std::string>{"draw a 0", "draw b 0", "draw a 0"}));
}

TEST_F(BatchRendererTest, ARendererKindOrARendererThatDoesNotBatchFlushesAndDrawsAtOnce)
{
    LogRenderer a(draws, "a", true), b(draws, "b", true);
    LogRenderer lone(draws, "lone", false);
    LogRenderer line(draws, "line", true, kRendererLine);
    BatchRenderer batch;
    batch.Add(&a, m_Node, 0, &m_Position);
    batch.Add(&b, m_Node, 0, &m_Position);
    // A renderer that cannot batch first pushes out what is queued, which keeps the order of
    // submission, and is then drawn at once without a Flush. The 2 reappears in its log entry.
    batch.Add(&lone, m_Node, 2, &m_Position);
    EXPECT_EQ(draws, (std::vector<std::string>{"multi a b", "draw lone 2"}));
    // Another renderer kind starts a new run; a pass without positions is
    // not batched.
    batch.Add(&a, m_Node, 0, &m_Position);
    // Pushes out a and waits in its place. The next Add, without positions, pushes out the line
    // and is drawn directly, so three entries appear although Flush is never called.
    batch.Add(&line, m_Node, 0, &m_Position);
    batch.Add(&b, m_Node, 1, &m_NoPosition);
    EXPECT_EQ(draws, (std::vector<std::string>{"multi a b", "draw lone 2", "draw a 0", "draw line 0", "draw b 1"}));
    // A mirrored node flips the front face for its draw.
    m_LoopDevice->calls.clear();
    m_Node.transformType = 4;
    batch.DrawImmediate(&lone, m_Node, 0, &m_Position);
    EXPECT_TRUE(m_LoopDevice->Called("SetInvertFrontFace true"));
}

#if defined(QUARN_DEBUG)
// The destructor does not draw what is left: it reports the number in debug builds and the draws
// are lost. Code that fills a batch renderer has to flush it before it goes out of scope.
TEST_F(BatchRendererTest, DrawsLeftQueuedAtDestructionAreReported)
{
    LogRenderer a(draws, "a", true), b(draws, "b", true);
    {
        BatchRenderer batch;
        batch.Add(&a, m_Node, 0, &m_Position);
        batch.Add(&b, m_Node, 0, &m_Position);
    }
    EXPECT_EQ(Reports(), std::vector<std::string>{"A batch renderer was destroyed with 2 queued draws"});
    EXPECT_TRUE(draws.empty());
}
#endif

// The sign of the fade picks the keyword, positive for crossfade and negative for percentage, and
// zero picks neither. The shader gets the magnitude, so -0.5 arrives as 0.5.
TEST_F(BatchRendererTest, LODFadeSelectsItsKeyword)
{
    struct Case
    {
        float fade;
        bool crossfade, percentage;
    } cases[] = {{0.5f, true, false}, {-0.5f, false, true}, {0.0f, false, false}};
    GlobalShaderProperties& state = GetGlobalShaderProperties();
    // The rows share one keyword state, so each also proves that the keyword of the row before was
    // switched off.
    for (const Case& c : cases)
    {
        SetupObjectLODFade(GetGfxDevice(), state, c.fade);
        EXPECT_EQ(state.keywords.IsEnabled(kKeywordLODFadeCrossfade), c.crossfade) << c.fade;
        EXPECT_EQ(state.keywords.IsEnabled(kKeywordLODFadePercentage), c.percentage) << c.fade;
        EXPECT_FLOAT_EQ(Builtin("quarn_LODFade").x, std::fabs(c.fade));
    }
}

// Fades that are close enough may share a draw state. Positive ones compare by whole sixteenths:
// 0.5 x 16 is 8 and 0.52 x 16 is 8.32, both 8, while 0.5625 x 16 is 9. Zero and 0.01 fall into the
// same sixteenth and still differ, because the sign is compared too.
TEST(DrawStateKeyTest, FadesCompareWithinASixteenthAndBySign)
{
    struct Case
    {
        float a, b;
        bool equal;
    } cases[] = {
        {0.5f, 0.52f, true},       // same sixteenth
        {0.5f, 0.5625f, false},    // next sixteenth
        {0.0f, 0.01f, false},      // zero and positive differ in sign
        {-0.5f, -0.5f, true},
        {-0.5f, -0.5000005f, true},
        {-0.5f, -0.51f, false},    // negative fades within 1e-6 only
        {-0.01f, 0.01f, false},
    };
    for (const Case& c : cases)
    {
        DrawStateKey a, b;
        a.lodFade = c.a;
        b.lodFade = c.b;
        EXPECT_EQ(a == b, c.equal) << c.a << " " << c.b;
    }
    DrawStateKey a, b;
    b.lightmapIndices = 1;
    EXPECT_NE(a, b);
    // Makes the keys equal again, so the next check depends on the mirrored flag alone.
    b = a;
    b.mirrored = 1;
    EXPECT_NE(a, b);
}

TEST_F(BatchRendererTest, LightmapScaleOffsetsResetOnceAfterALightmappedObject)
{
    LogRenderer lightmapped(draws, "l"), plain(draws, "p");
    lightmapped.SetLightmapIndices(0, 0xFFFF);
    lightmapped.SetLightmapTilingOffset(0, Vector4f(2, 2, 0.5f, 0.25f));
    BatchRenderer batch;
    // Creating the cache sets the default scale and offset and queues them as properties. Applying
    // these empties the list, so later checks see only what the setup calls add.
    ObjectLightmapSTCache cache(batch);
    EXPECT_EQ(Builtin("quarn_LightmapST"), Vector4f(1, 1, 0, 0));
    batch.ApplyPendingProperties();

    // Defaults are set: nothing is sent for a plain object.
    SetupObjectLightmapST(batch, cache, plain, false);
    EXPECT_TRUE(batch.GetPendingProperties().IsEmpty());
    SetupObjectLightmapST(batch, cache, lightmapped, false);
    EXPECT_EQ(Builtin("quarn_LightmapST"), Vector4f(2, 2, 0.5f, 0.25f));
    // The static and the dynamic value go out together, even though only one was given a tiling.
    EXPECT_EQ(batch.GetPendingProperties().GetProperties().size(), 2u);
    batch.ApplyPendingProperties();
    // The first plain object after a lightmapped one has to restore the defaults, or it would be
    // drawn with the other's offsets. The second plain object below finds them set and sends
    // nothing.
    SetupObjectLightmapST(batch, cache, plain, false);
    EXPECT_EQ(Builtin("quarn_LightmapST"), Vector4f(1, 1, 0, 0));
    EXPECT_EQ(Builtin("quarn_DynamicLightmapST"), Vector4f(1, 1, 0, 0));
    EXPECT_EQ(batch.GetPendingProperties().GetProperties().size(), 2u);
    batch.ApplyPendingProperties();
    SetupObjectLightmapST(batch, cache, plain, false);
    EXPECT_TRUE(batch.GetPendingProperties().IsEmpty());
    // A lightmapped object that asks for the defaults gets them.
    SetupObjectLightmapST(batch, cache, lightmapped, true);
    EXPECT_TRUE(batch.GetPendingProperties().IsEmpty());
}

TEST_F(BatchRendererTest, SHAndProbesAreSentOnlyWhenTheyChange)
{
    LogRenderer a(draws, "a", true), b(draws, "b", true);
    BatchRenderer batch;
    ObjectSHCache sh(batch);
    ObjectReflectionProbeCache probes(batch);
    // Both caches queue starting values when created; without this step the checks for an empty
    // list would fail.
    batch.ApplyPendingProperties();

    // Nine coefficients for each of three colours. All zero equals what the cache starts with, so
    // nothing is sent.
    float coefficients[27] = {};
    SetupObjectSH(batch, sh, coefficients);
    EXPECT_TRUE(batch.GetPendingProperties().IsEmpty());
    // Red's coefficients 0, 3 and 6: quarn_SHAr = (L3, L1, L2, L0 - L6).
    coefficients[0] = 1.0f;
    coefficients[3] = 0.25f;
    coefficients[6] = 0.5f;
    batch.Add(&a, m_Node, 0, &m_Position);
    batch.Add(&b, m_Node, 0, &m_Position);
    // Queued draws still need the old values, so a change flushes them before the new ones are
    // set.
    SetupObjectSH(batch, sh, coefficients);
    // The pending draws went out first.
    EXPECT_EQ(draws, std::vector<std::string>{"multi a b"});
    EXPECT_EQ(batch.GetPendingProperties().GetProperties().size(), 7u);
    // With L3 = 0.25, L0 = 1 and L6 = 0.5 the result is (0.25, 0, 0, 1 - 0.5). The third value of
    // quarn_SHBr below is 3 x L6 = 1.5.
    EXPECT_EQ(Builtin("quarn_SHAr"), Vector4f(0.25f, 0, 0, 0.5f));
    EXPECT_EQ(Builtin("quarn_SHBr"), Vector4f(0, 0, 1.5f, 0));
    EXPECT_EQ(Builtin("quarn_SHC"), Vector4f(0, 0, 0, 1));
    batch.ApplyPendingProperties();
    SetupObjectSH(batch, sh, coefficients);
    EXPECT_TRUE(batch.GetPendingProperties().IsEmpty());

    ObjectReflectionProbes record;
    // An all-zero record, padding included, matches the cache's starting state, so the first call
    // sends nothing.
    memset(static_cast<void*>(&record), 0, sizeof(record));
    SetupObjectReflectionProbes(batch, probes, record);
    EXPECT_TRUE(batch.GetPendingProperties().IsEmpty());
    record.blendWeight = 1.0f;
    record.probes[0].boxCenter = Vector3f(1, 2, 3);
    record.probes[0].boxExtents = Vector3f(1, 1, 1);
    SetupObjectReflectionProbes(batch, probes, record);
    // Two textures and eight vectors.
    EXPECT_EQ(batch.GetPendingProperties().GetProperties().size(), 10u);
    // The box corners are centre minus and plus extents: (1, 2, 3) - 1 gives (0, 1, 2), and + 1
    // gives (2, 3, 4).
    EXPECT_EQ(Builtin("quarn_SpecCube0_BoxMin"), Vector4f(0, 1, 2, 1));
    EXPECT_EQ(Builtin("quarn_SpecCube0_BoxMax"), Vector4f(2, 3, 4, 1));
    batch.ApplyPendingProperties();
    SetupObjectReflectionProbes(batch, probes, record);
    EXPECT_TRUE(batch.GetPendingProperties().IsEmpty());
    batch.Flush();
}
} // namespace

namespace
{
// With no probe added, the result depends only on whether the renderer uses probes: both ways the
// default probe fills the record, but the blend weight is 0 without use and 1 with it.
TEST(ReflectionProbesTest, WithoutProbesObjectsGetTheDefaultRecord)
{
    std::vector<std::string> log;
    renderlooptest::LogRenderer renderer(log, "r");
    ReflectionProbes probes;
    ObjectReflectionProbes record;
    const AABB bounds(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    probes.GetObjectReflectionProbes(renderer, bounds, record);
    EXPECT_EQ(record, probes.GetDefaultRecord());
    EXPECT_EQ(record.blendWeight, 0.0f);
    // Infinite extents mean the default probe's box has no walls at any distance.
    EXPECT_EQ(record.probes[0].boxExtents.x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(record.probes[0], record.probes[1]);
    // A renderer that uses probes blends the default fully.
    renderer.SetReflectionProbeUsage(1);
    probes.GetObjectReflectionProbes(renderer, bounds, record);
    EXPECT_EQ(record.blendWeight, 1.0f);
    EXPECT_EQ(record.probes[0], probes.GetDefaultRecord().probes[0]);
    // The default intensity scales the decode values.
    probes.SetDefaultTexture(TextureID(0), 2.0f);
    EXPECT_FLOAT_EQ(probes.GetDefaultRecord().probes[0].hdrDecode.x, 2.0f);
}
} // namespace
