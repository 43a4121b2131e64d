// The forward loop: the two sort orders, pass entries and batching across
// objects, render-queue callbacks by range and the camera's command-buffer
// events around each list.
#include "RenderLoopSupport.h"
#include "gfx/device/RenderingCommandBuffer.h"
#include "render/camera/ForwardRenderLoop.h"
#include "render/shaders/ShaderTags.h"
#include <algorithm>

namespace
{
using namespace renderlooptest;
using Quarn::Material;

// Two render objects differing in one field; the entries are (object,
// pass, first-pass) pairs.
struct SortCase
{
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // one changes only the fields its case is about.
    void (*change)(RenderObject& a, RenderObject& b);
    // Which of the two sorts first in each order: 0 a, 1 b.
    int opaqueFirst;
    int transparentFirst;
};

RenderObject BaseObject()
{
    RenderObject object;
    // Zeroes every field, so two base objects tie on everything and a case is decided only by what
    // it changes. The fields set below are the ones whose neutral value is not 0.
    memset(static_cast<void*>(&object), 0, sizeof(object));
    object.queue = 2000;
    object.sortingKey = 0x80008000u;
    object.lightmapIndices = 0xFFFFFFFFu;
    return object;
}

TEST(ForwardSortTest, OrdersCompareFieldByField)
{
    // The direction differs by field. The smaller sorting key, queue and lightmap value sorts
    // first, but the larger order key does. The distance sorting order and the material index put
    // the larger value first when opaque and the smaller first when transparent.
    const SortCase cases[] = {
        {"sorting key", [](RenderObject& a, RenderObject& b) { a.sortingKey = 2; b.sortingKey = 1; }, 1, 1},
        {"queue", [](RenderObject& a, RenderObject& b) { a.queue = 2001; b.queue = 2000; }, 1, 1},
        // Nearer objects have the larger distance key: front to back when
        // opaque, back to front when transparent.
        {"distance", [](RenderObject& a, RenderObject& b) { a.sortDistance = -1; b.sortDistance = -9; }, 0, 1},
        {"lightmaps", [](RenderObject& a, RenderObject& b) { a.lightmapIndices = 5; b.lightmapIndices = 4; }, 1, 1},
        {"order key", [](RenderObject& a, RenderObject& b) { a.rendererOrderKey = 1; b.rendererOrderKey = 2; }, 1, 1},
        {"distance sorting order",
         [](RenderObject& a, RenderObject& b) { a.distanceSortingOrder = 1; b.distanceSortingOrder = 2; }, 1, 0},
        {"material index", [](RenderObject& a, RenderObject& b) { a.materialIndex = 1; b.materialIndex = 0; }, 0, 1},
        // The transparent order puts distance before lightmaps.
        {"distance over lightmaps",
         [](RenderObject& a, RenderObject& b) {
             a.lightmapIndices = 4; b.lightmapIndices = 5;
             // The transparent column decides this case: by lightmaps a (4) would come first, but
             // distance is compared earlier and -9 puts b first.
             a.sortDistance = -1; b.sortDistance = -9;
         },
         0, 1},
    };
    for (const SortCase& c : cases)
    {
        RenderObject objects[2] = {BaseObject(), BaseObject()};
        c.change(objects[0], objects[1]);
        const ForwardPassEntry a = MakeForwardPassEntry(0, 0, 0, true, false);
        const ForwardPassEntry b = MakeForwardPassEntry(1, 0, 0, true, false);
        // An entry carries only the index of its object, so the comparators need the object array
        // to reach the fields. The array must stay in place while they are in use.
        const ForwardOpaqueLess opaque{objects, false};
        const ForwardTransparentLess transparent{objects};
        EXPECT_EQ(opaque(a, b), c.opaqueFirst == 0) << c.what;
        // Each pair is compared both ways round, so an order that calls the two equal, or that is
        // true in both directions, fails as well.
        EXPECT_EQ(opaque(b, a), c.opaqueFirst == 1) << c.what;
        EXPECT_EQ(transparent(a, b), c.transparentFirst == 0) << c.what;
        EXPECT_EQ(transparent(b, a), c.transparentFirst == 1) << c.what;
    }
    // Equal objects: first passes first, then by pass, then by index.
    RenderObject same[2] = {BaseObject(), BaseObject()};
    const ForwardOpaqueLess opaque{same, false};
    // In each of these checks the lower-ranking keys point the other way. Here the left entry has
    // the higher pass and the higher index and still wins, because it is a first pass.
    EXPECT_TRUE(opaque(MakeForwardPassEntry(1, 1, 0, true, false), MakeForwardPassEntry(0, 0, 0, false, false)));
    EXPECT_TRUE(opaque(MakeForwardPassEntry(1, 0, 0, false, false), MakeForwardPassEntry(0, 1, 0, false, false)));
    EXPECT_TRUE(opaque(MakeForwardPassEntry(0, 0, 0, true, false), MakeForwardPassEntry(1, 0, 0, true, false)));
    // An entry must not sort before itself; std::sort requires a strict weak ordering.
    EXPECT_FALSE(opaque(MakeForwardPassEntry(0, 0, 0, true, false), MakeForwardPassEntry(0, 0, 0, true, false)));
}

TEST(ForwardSortTest, DistanceGroupsComeBeforeLightmapsWhenGroupingIsOn)
{
    RenderObject objects[2] = {BaseObject(), BaseObject()};
    // Far apart in distance (different top bits), lightmaps the other way.
    objects[0].sortDistance = -1.0f;
    objects[0].lightmapIndices = 1;
    // As IEEE bits, -1 is 0xBF800000 and -1000 is 0xC47A0000, so the two differ in their top bits
    // and land in separate groups.
    objects[1].sortDistance = -1000.0f;
    objects[1].lightmapIndices = 2;
    const ForwardPassEntry a = MakeForwardPassEntry(0, 0, 0, true, false);
    const ForwardPassEntry b = MakeForwardPassEntry(1, 0, 0, true, false);
    // -1 has a smaller bit pattern than -1000: a's group sorts first.
    EXPECT_TRUE((ForwardOpaqueLess{objects, true})(a, b));
    // The lightmaps now favour b (2 before 3). With grouping a still wins by its distance group;
    // without it the lightmap value is compared first and a loses.
    objects[0].lightmapIndices = 3;
    EXPECT_TRUE((ForwardOpaqueLess{objects, true})(a, b));
    EXPECT_FALSE((ForwardOpaqueLess{objects, false})(a, b));

    struct GroupCase
    {
        // Mode 1 groups on either kind of GPU and mode 2 does not group. Mode 0 leaves the choice
        // to the hardware: on in general, off on PowerVR.
        int sortMode;
        bool powerVR;
        bool grouping;
    } groups[] = {{0, false, true}, {0, true, false}, {1, true, true}, {1, false, true}, {2, false, false}};
    ScopedGraphicsCaps caps;
    for (const GroupCase& c : groups)
    {
        // The function takes only the sort mode and reads the GPU kind from the shared
        // capabilities, so they have to be set before each call.
        caps->isPowerVRGPU = c.powerVR;
        EXPECT_EQ(UseForwardDistanceGrouping(c.sortMode), c.grouping) << c.sortMode << " " << c.powerVR;
    }
}

// Whether a pass is drawn depends on its light mode and the object. ForwardAdd needs additive
// lighting. The vertex modes are used only in fallback, where the lightmapped and rgbm flags pick
// exactly one of the three, and ForwardBase is not used in fallback.
TEST(ForwardSortTest, PassFilter)
{
    struct Case
    {
        int mode;
        bool lightmapped, rgbm, fallback, additive;
        bool used;
    } cases[] = {
        {kPassAlways, false, false, false, false, true},
        {kPassForwardBase, false, false, false, false, true},
        {kPassForwardAdd, false, false, false, false, false},
        {kPassForwardAdd, false, false, false, true, true},
        {kPassVertex, false, false, false, false, false},
        {kPassVertex, false, false, true, false, true},
        {kPassVertex, true, false, true, false, false},
        {kPassVertexLM, true, false, true, false, true},
        {kPassVertexLM, true, true, true, false, false},
        {kPassVertexLMRGBM, true, true, true, false, true},
        {kPassForwardBase, false, false, true, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsForwardPassUsed(0, 0, c.mode, c.lightmapped, c.rgbm, c.fallback, c.additive), c.used)
            << c.mode << c.lightmapped << c.rgbm << c.fallback << c.additive;
    // Required options must be available.
    EXPECT_FALSE(IsForwardPassUsed(0, 1, kPassAlways, false, false, false, false));
    EXPECT_TRUE(IsForwardPassUsed(1, 1, kPassAlways, false, false, false, false));
}

class ForwardLoopTest : public RenderLoopTest
{
protected:
    // A buffer at the event whose single unknown command reports its name.
    void AddEventBuffer(Camera& camera, int event)
    {
        RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create();
        // The name is what ties a report to its event: CommandBufferEventsFrameEachList reads it
        // back from the end of the report text.
        buffer->SetName(("event" + std::to_string(event)).c_str());
        const uint32_t unknown = 99;
        // Writes the raw four bytes of the command id as the entire command stream. The bytes are
        // copied into the buffer, so the local variable may go out of scope.
        buffer->GetCommands().assign(reinterpret_cast<const uint8_t*>(&unknown),
                                     reinterpret_cast<const uint8_t*>(&unknown) + 4);
        camera.GetCommandBuffers().GetList(event).push_back(buffer);
    }
};

TEST_F(ForwardLoopTest, AnUnusedAdditivePassLeavesOneEntryAndObjectsBatch)
{
    Camera& camera = MakeCamera();
    // Nothing lights these objects additively, so the ForwardAdd pass is filtered out and must not
    // count as a second pass.
    Material* baseAndAdd = MakeMaterial(MakeShader(
        "Shader \"T/BaseAdd\" { SubShader { " + PassWith("Tags { \"LightMode\"=\"ForwardBase\" }") +
        PassWith("Tags { \"LightMode\"=\"ForwardAdd\" }") + " } }"));
    Material* twoBase = MakeMaterial(MakeShader(
        "Shader \"T/TwoBase\" { SubShader { " + PassWith("Tags { \"LightMode\"=\"ForwardBase\" }") +
        PassWith("Tags { \"LightMode\"=\"ForwardBase\" }") + " } }"));
    LogRenderer& a = MakeRenderer("a", {baseAndAdd}, true);
    LogRenderer& b = MakeRenderer("b", {baseAndAdd}, true);
    CullResults results;
    // At 5 and 6 units the two objects have a fixed front-to-back order, which makes the order of
    // names in the expected strings predictable.
    AddNode(results, a, Vector3f(0, 0, 5));
    AddNode(results, b, Vector3f(0, 0, 6));
    Render(camera, results);
    // One pass each, without the two-pass bit: the two are one batch.
    EXPECT_EQ(draws, std::vector<std::string>{"multi a b"});

    // Two usable passes keep consecutive objects out of one batch.
    draws.clear();
    // The materials are swapped on the same renderers, so the second Render differs from the first
    // only in its shader passes.
    a.materials[0] = PPtr<Material>(twoBase->GetInstanceID());
    b.materials[0] = PPtr<Material>(twoBase->GetInstanceID());
    Render(camera, results);
    // First passes sort ahead of later ones, so both objects draw their first pass before either
    // draws its second. The trailing 0 is the same for both passes, so it does not tell them
    // apart.
    EXPECT_EQ(draws, (std::vector<std::string>{"draw a 0", "draw b 0", "draw a 0", "draw b 0"}));
}

class RecordingRenderable : public Renderable
{
public:
    // Takes the log that the renderers write to as well, so callbacks and draws end up in one
    // sequence and their relative order can be checked.
    RecordingRenderable(std::vector<std::string>& log, int key) : m_Log(&log), m_Key(key) {}
    void RenderRenderable(const CullResults&) override { m_Log->push_back("callback " + std::to_string(m_Key)); }

private:
    // Not owned. The log must outlive the renderable.
    std::vector<std::string>* m_Log;
    int m_Key;
};

TEST_F(ForwardLoopTest, QueueCallbacksRunInKeyOrderWithinTheirRange)
{
    Camera& camera = MakeCamera();
    Shader* shader = MakeUnlitShader("T/Unlit");
    LogRenderer& opaque = MakeRenderer("o", {MakeMaterial(shader, 2000)});
    LogRenderer& transparent = MakeRenderer("t", {MakeMaterial(shader, 3000)});
    std::vector<std::unique_ptr<RecordingRenderable>> renderables;
    // The keys are added out of order, so the sequence must come from sorting. They include the
    // bounds: 4999 is the last key that runs and 5000 is already outside.
    for (int key : {5000, 2400, 1000, 3500, 2000, 2600, 4999})
    {
        // The manager is given raw pointers. Holding each object through a unique_ptr keeps its
        // address fixed when the vector grows.
        renderables.push_back(std::make_unique<RecordingRenderable>(draws, key));
        GetRenderManager().AddRenderable(renderables.back().get(), key);
    }
    CullResults results;
    AddNode(results, opaque, Vector3f(0, 0, 5));
    AddNode(results, transparent, Vector3f(0, 0, 5));
    Render(camera, results);
    // Callbacks and objects merge by queue, and on a tie the callback goes first: callback 2000
    // runs before the opaque object at 2000. Callback 2400 still follows the opaque draw, and 2600
    // comes before the transparent object at 3000.
    const std::vector<std::string> expected = {"callback 1000", "callback 2000", "draw o 0",      "callback 2400",
                                               "callback 2600", "draw t 0",      "callback 3500", "callback 4999"};
    EXPECT_EQ(draws, expected);
    // The renderables are unregistered so that they can be added again below under a different
    // key.
    for (const std::unique_ptr<RecordingRenderable>& renderable : renderables)
        GetRenderManager().RemoveRenderable(renderable.get());

    // A loop that skips callbacks runs none.
    draws.clear();
    // All seven now sit at 2000, inside the queue range set below, so the range cannot be the
    // reason that none of them runs.
    for (const std::unique_ptr<RecordingRenderable>& renderable : renderables)
        GetRenderManager().AddRenderable(renderable.get(), 2000);
    camera.GetRenderLoop().SetQueueRange(0, 2501);
    results.isCulled = true;
    // The loop is called directly, since the last argument is what turns the callbacks off. The
    // expected list still holds t at queue 3000, so the range ending at 2501 does not hold back
    // objects here.
    DoRenderLoop(camera.GetRenderLoop(), Camera::kRenderPathForward, results, nullptr, true);
    EXPECT_EQ(draws, (std::vector<std::string>{"draw o 0", "draw t 0"}));
    // Must happen before the vector is destroyed at the end of the test, or the manager would keep
    // pointers to dead objects.
    for (const std::unique_ptr<RecordingRenderable>& renderable : renderables)
        GetRenderManager().RemoveRenderable(renderable.get());
}

TEST_F(ForwardLoopTest, CommandBufferEventsFrameEachList)
{
    Camera& camera = MakeCamera();
    Shader* shader = MakeUnlitShader("T/Unlit");
    LogRenderer& opaque = MakeRenderer("o", {MakeMaterial(shader, 2000)});
    LogRenderer& transparent = MakeRenderer("t", {MakeMaterial(shader, 3000)});
    // Registered out of order, so the order seen later comes from when the loop runs each event
    // and not from when the buffers were added.
    for (int event : {17, 10, 16, 11})
        AddEventBuffer(camera, event);
    // The vertex-lit path runs the same events around its lists.
    for (int path : {Camera::kRenderPathForward, Camera::kRenderPathVertexLit})
    {
        draws.clear();
        CullResults results;
        AddNode(results, opaque, Vector3f(0, 0, 5));
        AddNode(results, transparent, Vector3f(0, 0, 5));
        // Both paths produce the same report texts. Without this, messages reported once in the
        // first round could be held back in the second.
        ClearLogOutputOnceSet();
        // The device log is emptied for each path as well, so the count of Clear calls below
        // covers one render only.
        m_LoopDevice->calls.clear();
        Render(camera, results, path);
        std::vector<std::string> events;
        for (const std::string& report : Reports())
        {
            // The match starts at the space before "in", so adding 4 skips " in " and keeps the
            // name: a report ending in " in event10" yields "event10".
            const size_t at = report.find(" in event");
            // Both conditions are needed, so that other messages logged during the render are not
            // taken for events.
            if (report.find("RenderingCommandBuffer") != std::string::npos && at != std::string::npos)
                events.push_back(report.substr(at + 4));
        }
        // Four entries in ascending order show that each buffer ran exactly once per render, with
        // 10 and 11 belonging to the opaque list and 16 and 17 to the transparent one.
        EXPECT_EQ(events, (std::vector<std::string>{"event10", "event11", "event16", "event17"})) << path;
        EXPECT_EQ(draws, (std::vector<std::string>{"draw o 0", "draw t 0"})) << path;
        // The opaque part clears the camera target once.
        EXPECT_EQ(std::count(m_LoopDevice->calls.begin(), m_LoopDevice->calls.end(), "Clear"), 1) << path;
    }
}
} // namespace
