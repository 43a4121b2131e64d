// The pursuing front: its speed toward the target, its phases, the strip it
// samples and sinks, the catch test on that strip, hiding, debris and its
// loop's volume, the corrections of its point settings and a missing slope,
// and a run that it ends by catching the skier.
#include "ChaseTestSupport.h"
#include "animation/Animation.h"
#include "animation/AnimationClip.h"
#include "audio/AudioSource.h"
#include "game/services/SaveStream.h"
#include "tools/make-data/FrontCrest.h"

namespace
{
using namespace chasetest;

// The recorded fields are compared as a list of name and type pairs, so a renamed, retyped or
// merely reordered setting of the front fails here, not just a missing one.
TEST_F(ChaseTest, FrontSettingsInOrder)
{
    FinishZone* front = AddFront(V(0.0f, 0.0f));
    using Fields = std::vector<std::pair<std::string, std::string>>;
    const Fields expected = {
        {"slopeIndex", "int"},         {"minSpeed", "float"},          {"maxSpeed", "float"},
        {"catchUpDistance", "float"},  {"buriedSpeedFactor", "float"}, {"gravity", "float"},
        {"turnRate", "float"},         {"phases", "FinishZonePhase"},  {"stripMaterial", "PPtr<$Material>"},
        {"height", "float"},           {"depth", "float"},             {"headPoints", "int"},
        {"pointCount", "int"},         {"pointSpacing", "float"},      {"sinkRate", "float"},
        {"animation", "PPtr<$Animation>"}, {"visual", "PPtr<$Transform>"}, {"visualTurnRate", "float"},
        {"debrisPrefab", "PPtr<$TrailSlider>"}, {"debrisIntervalMin", "float"}, {"debrisIntervalMax", "float"},
        {"debrisSpeedOffset", "float"}, {"debrisAngle", "float"},      {"debrisForwardOffset", "float"}};
    EXPECT_EQ(ScriptFields(*static_cast<MonoBehaviour*>(front->m_CachedPtr)), expected);
    EXPECT_EQ(front->minSpeed, 20.0f);
    EXPECT_EQ(front->maxSpeed, 40.0f);
    EXPECT_EQ(front->headPoints, 20);
    EXPECT_EQ(front->pointCount, 100);
    // The front with the default slopeIndex answers as the instance, and the second front must not
    // take that place when it wakes later.
    EXPECT_EQ(FinishZone::get_Instance(), front);
    // A front on another slope is not the instance.
    FinishZone* other = AddFront(V(0.0f, 0.0f), [](FinishZone* f) { f->slopeIndex = 1; });
    EXPECT_EQ(FinishZone::get_Instance(), front);
    other->set_enabled(false);
}

TEST_F(ChaseTest, TheStripHasTwoVerticesPerPointAndQuadsBetweenThem)
{
    // Eight points make sixteen vertices and seven quads between neighbours, which is 6 * 8 - 6 =
    // 42 indices.
    FinishZone* front = AddFront(V(0.0f, 0.0f), [](FinishZone* f) { f->pointCount = 8; f->headPoints = 3; });
    ASSERT_EQ(front->vertices->Length(), 16);
    ASSERT_EQ(front->triangles->Length(), 6 * 8 - 6);
    for (int32_t quad = 0; quad < 7; ++quad)
    {
        // Point p owns vertices 2p and 2p + 1, the edges with v = 0 and v = 1. Quad 3 therefore
        // joins points 3 and 4 with the indices 6, 8, 7 and 7, 8, 9, both triangles in the same
        // winding.
        const int32_t i = 2 * quad;
        const int32_t* t = front->triangles->Items() + 6 * quad;
        EXPECT_EQ(std::vector<int32_t>(t, t + 6), (std::vector<int32_t>{i, i + 2, i + 1, i + 1, i + 2, i + 3}));
    }
    for (int32_t point = 0; point < 8; ++point)
    {
        // The divisor is the point count, not the number of gaps, so u ends at 7 / 8 = 0.875 on
        // the last point and does not reach 1.
        EXPECT_FLOAT_EQ(front->uvs->At(2 * point).x, float(point) / 8.0f);
        EXPECT_EQ(front->uvs->At(2 * point).y, 0.0f);
        EXPECT_FLOAT_EQ(front->uvs->At(2 * point + 1).x, float(point) / 8.0f);
        EXPECT_EQ(front->uvs->At(2 * point + 1).y, 1.0f);
    }
    EXPECT_EQ(Game::ToUtf8(front->stripObject->get_name()), GameLiterals::kFinishZoneStripName);
    // The front's end destroys its strip.
    QE::GameObject* strip = front->stripObject;
    // The strip is a separate object, so its pointer is taken while the front still exists. The
    // check below then asks whether the object behind that pointer is gone.
    QE::Object::Destroy(front->get_gameObject());
    Frame();
    Frame();
    EXPECT_FALSE(QE::Object::op_Implicit(strip));
}

TEST_F(ChaseTest, PointSettingsOutsideTheStripAreCorrectedAndLogged)
{
    struct Row
    {
        int32_t head, count, fixedHead, fixedCount;
    };
    // The count is raised to at least 2 and the head then kept within 0 and count - 1. For 5 / 1
    // the count becomes 2 first, which leaves 1 as the highest head; measured against the old
    // count the head would have been 0. The last row is valid and must come through unchanged.
    for (const Row& row : {Row{20, 10, 9, 10}, Row{5, 1, 1, 2}, Row{-3, 10, 0, 10}, Row{3, 10, 3, 10}})
    {
        SCOPED_TRACE(testing::Message() << row.head << " / " << row.count);
        FinishZone* front = AddFront(V(0.0f, 0.0f), [&](FinishZone* f) {
            f->headPoints = row.head;
            f->pointCount = row.count;
        });
        EXPECT_EQ(front->headPoints, row.fixedHead);
        EXPECT_EQ(front->pointCount, row.fixedCount);
        // The message carries the corrected pair, which differs from row to row, so entries logged
        // for earlier rows do not disturb the count for this one.
        const std::string message = std::string(GameLiterals::kFinishZonePointsCorrected) +
                                    std::to_string(row.fixedHead) + " / " + std::to_string(row.fixedCount);
        // The condition spans both comparisons: one message when either number was changed, none
        // when both were kept.
        EXPECT_EQ(scenetest::CountLog(message), row.head != row.fixedHead || row.count != row.fixedCount ? 1 : 0);
        // The visibility step reads the head point: it exists.
        for (int i = 0; i < 30; ++i)
            Frame();
        // At the default minimum of 20 and a step of 0.02 s, thirty frames carry the front 12
        // units, well past the limit of 5.
        EXPECT_GT(front->get_transform()->get_position().x, 5.0f) << "moves";
        // Switched off so that this row's front does not keep running through the frames of the
        // next one.
        front->set_enabled(false);
    }
}

TEST_F(ChaseTest, WithoutItsSlopeTheFrontStaysAndSaysSoOnce)
{
    // No slope woke (a slot no slope fills while another is filled is
    // damage of the front's file).
    Slope::StaticConstructor();
    // The index 2 appears again at the end of the expected message, so the log names the slot that
    // had no slope.
    FinishZone* front = AddFront(V(0.0f, 0.0f), [](FinishZone* f) { f->slopeIndex = 2; });
    for (int i = 0; i < 10; ++i)
        Frame();
    // Ten frames pass with the slope absent. The position must not drift, and the single log entry
    // shows that the report is not repeated each frame.
    ExpectNear(front->get_transform()->get_position(), V(0.0f, 0.0f));
    EXPECT_EQ(scenetest::CountLog(GameLiterals::kFinishZoneNoSlope + std::string("2")), 1);
}

TEST_F(ChaseTest, WhilePausedTheFrontNeitherMovesNorSamples)
{
    FinishZone* front = AddFront(V(0.0f, 0.0f));
    for (int i = 0; i < 5; ++i)
        Frame();
    const Vector3 at = front->get_transform()->get_position();
    const Vector3 sample = front->lastSample;
    // Index 0 holds the latest sample. The pointer is kept because a new sample would put a
    // different point there, while the sink of the point behind it shows whether the strip is
    // still settling.
    FinishZonePoint* newest = ListAt(front->points, 0);
    const float sink = ListAt(front->points, 1)->sink;
    // Without real movement before the pause, the checks for standing still would pass on a front
    // that never ran.
    ASSERT_GT(at.x, 0.0f);
    QE::Time::set_timeScale(0.0f);
    for (int i = 0; i < 10; ++i)
        Frame();
    // The tolerance is zero: with the time scale at 0 even a tiny step counts as movement.
    ExpectNear(front->get_transform()->get_position(), at, 0.0f);
    ExpectNear(front->lastSample, sample, 0.0f);
    EXPECT_EQ(ListAt(front->points, 0), newest);
    EXPECT_EQ(ListAt(front->points, 1)->sink, sink);
    QE::Time::set_timeScale(1.0f);
    // One frame at normal scale is enough to show that the pause left nothing blocked.
    Frame();
    EXPECT_GT(front->get_transform()->get_position().x, at.x);
}

// The target is the main camera when there is no player.
TEST_F(ChaseTest, TheFrontRunsFasterTheFurtherTheTargetLeads)
{
    FinishZone* front = AddFront(V(0.0f, 0.0f));
    // A block over x = -10 .. 10, top 5, underside 2.
    AddSection(-10.0f, 21, 5.0f, 2.0f);
    QE::Transform* camera = QE::Camera::get_main()->get_transform();
    struct Row
    {
        const char* name;
        Vector3 target;
        float speed;
    };
    // The speed runs linearly from 20 to 40 over a lead of 100 and is held at both ends, so a lead
    // of 50 gives 20 + 20 * 0.5 = 30 and a target behind still gives 20. The last two rows share x
    // = 5: on top of the block the lead gives 21, but below its underside the front drops to 15,
    // under its own minimum.
    for (const Row& row : {Row{"far ahead", V(150.0f, 10.0f), 40.0f}, Row{"at catch-up", V(100.0f, 10.0f), 40.0f},
                           Row{"half way", V(50.0f, 10.0f), 30.0f}, Row{"level", V(0.0f, 10.0f), 20.0f},
                           Row{"behind", V(-15.0f, 10.0f), 20.0f}, Row{"buried", V(5.0f, 0.0f), 15.0f},
                           Row{"on the block", V(5.0f, 5.0f), 21.0f}})
    {
        SCOPED_TRACE(row.name);
        // The previous row moved the front, so each row starts again from the origin. Its x after
        // one frame is then exactly one step, for example 40 * 0.02 = 0.8.
        front->get_transform()->set_position(V(0.0f, 0.0f));
        front->get_transform()->set_rotation(QE::Quaternion::get_identity());
        camera->set_position(V(row.target.x, row.target.y, -10.0f));
        Frame();
        EXPECT_NEAR(front->get_Speed(), row.speed, 1e-3f);
        EXPECT_NEAR(front->get_transform()->get_position().x, row.speed * 0.02f, 1e-3f);
    }
}

TEST_F(ChaseTest, TheFrontFollowsTheSurfaceAndItsVisualTurnsAfterIt)
{
    // Downhill at 1 in 2 from x = 0.
    std::vector<float> heights;
    // One height per unit of x, starting at 0 so that the slope meets the end of the flat chunk
    // laid before it.
    for (int i = 0; i <= 400; ++i)
        heights.push_back(-0.5f * float(i));
    ListClear(m_Slope->Chunks);
    AddFlatChunk(-400, 0.0f, 400);
    AddChunk(0, heights);
    Quarn::GameObject& visual = Track(NewGameObject("Visual"));
    // The surface runs along (1, -0.5), and (0.5, 1) is perpendicular to it.
    const Vector3 normal = V(0.5f, 1.0f).get_normalized();
    // Lying on the slope; the visual starts upright.
    FinishZone* front = AddFront(V(5.0f, -2.5f), [&](FinishZone* f) {
        f->visual = Wrap<QE::GameObject>(&visual)->get_transform();
        f->get_transform()->set_rotation(QE::Quaternion::LookRotation(V(0.0f, 0.0f, 1.0f), normal));
    });
    // The camera is the target here. At x = 40 the surface lies at -20, so a camera at -10 is
    // ahead of the front and above the ground, not buried.
    QE::Camera::get_main()->get_transform()->set_position(V(40.0f, -10.0f, -10.0f));
    Frame();
    QE::Transform* transform = front->get_transform();
    const QE::Quaternion turned = transform->get_rotation();
    // The visual lags by interpolation: in one frame it covers visualTurnRate * 0.02 of the way
    // from its upright start to the rotation the front has after its own turn in that frame.
    // Reading the front's rotation before the frame would give the wrong goal.
    const QE::Quaternion lagging =
        QE::Quaternion::Lerp(QE::Quaternion::get_identity(), turned, front->visualTurnRate * 0.02f);
    const QE::Quaternion seen = front->visual->get_rotation();
    EXPECT_NEAR(seen.x, lagging.x, 1e-5f);
    EXPECT_NEAR(seen.y, lagging.y, 1e-5f);
    EXPECT_NEAR(seen.z, lagging.z, 1e-5f);
    EXPECT_NEAR(seen.w, lagging.w, 1e-5f);
    for (int i = 0; i < 60; ++i)
    {
        Frame();
        const Vector3 at = transform->get_position();
        EXPECT_NEAR(at.y, -0.5f * at.x, 1e-3f) << "on the surface";
    }
    // The front has to lie within about 2.6 degrees of the surface normal. The visual trails
    // behind it, so it is allowed about 8 degrees.
    EXPECT_GT(Vector3::Dot(transform->get_up(), normal), 0.999f);
    EXPECT_GT(Vector3::Dot(front->visual->get_up(), normal), 0.99f);
    EXPECT_NEAR(front->surfaceHeight, -0.5f * transform->get_position().x, 1e-3f);
}

TEST_F(ChaseTest, PhasesRaiseTheValuesWithTheRunDistanceAndHoldAfterTheLast)
{
    // The front's body: an animation with one clip and sparks under it.
    ::Animation::InitializeClass();
    Quarn::GameObject& body = Track(CreateGameObjectWithComponents("Body", "Transform", "Animation", nullptr));
    AnimationClip* clip = Produce<AnimationClip>();
    clip->SetName("Grow");
    clip->m_Legacy = true;
    FloatCurve curve;
    curve.curve.AddKey(Keyframe(0.0f, 0.0f));
    // The clip lasts 10 s, so the largest time the phases ask for, 4 s, lies well inside it and is
    // not cut by the clip's end.
    curve.curve.AddKey(Keyframe(10.0f, 1.0f));
    clip->m_FloatCurves.push_back(curve);
    clip->AfterLoad(0);
    body.QueryComponent<::Animation>()->m_Animation = PPtr<AnimationClip>(clip);
    body.QueryComponent<::Animation>()->m_Animations.push_back(PPtr<AnimationClip>(clip));
    QE::ParticleEmitter* sparks = AddEmitter("Sparks");
    sparks->get_transform()->set_parent(Wrap<QE::GameObject>(&body)->get_transform());
    FinishZone* front = AddFront(V(0.0f, 0.0f), [&](FinishZone* f) {
        f->animation = Wrap<QE::Animation>(body.QueryComponent<::Animation>());
        f->phases = mrt::ArrayNewOf<FinishZonePhase*>(mrt::GetClass<FinishZonePhase>(), 2);
        for (int i = 0; i < 2; ++i)
        {
            auto* phase = static_cast<FinishZonePhase*>(mrt::ObjectNew(mrt::GetClass<FinishZonePhase>()));
            phase->Constructor();
            // Both phases are 100 long, and the second gains twice as much speed and height as the
            // first, so a value taken from the wrong phase shows up in the rows below.
            phase->length = 100.0f;
            phase->maxSpeedGain = phase->minSpeedGain = 10.0f * float(i + 1);
            phase->heightGain = float(i + 1);
            phase->animTimeGain = 2.0f;
            f->phases->At(i) = phase;
        }
    });
    struct Row
    {
        float distance;
        int32_t phase;
        float maxSpeed, minSpeed, height, animTime;
    };
    // Finished phases count in full and the current one by its share. At 150 the maximum speed is
    // 40 + 10 + 20 * 0.5 = 60, the height 10 + 1 + 2 * 0.5 = 12 and the clip time 2 + 2 * 0.5 = 3.
    // From 200 on both gains are complete, so 1000 and 5000 expect the same values and the index
    // stays on the last phase.
    for (const Row& row :
         {Row{0.0f, 0, 40.0f, 20.0f, 10.0f, 0.0f}, Row{50.0f, 0, 45.0f, 25.0f, 10.5f, 1.0f},
          Row{150.0f, 1, 60.0f, 40.0f, 12.0f, 3.0f}, Row{1000.0f, 1, 70.0f, 50.0f, 13.0f, 4.0f},
          Row{5000.0f, 1, 70.0f, 50.0f, 13.0f, 4.0f}})
    {
        SCOPED_TRACE(row.distance);
        m_Controller->runDistance = row.distance;
        Frame();
        EXPECT_EQ(front->phaseIndex, row.phase);
        EXPECT_NEAR(front->maxSpeed, row.maxSpeed, 1e-3f);
        EXPECT_NEAR(front->minSpeed, row.minSpeed, 1e-3f);
        EXPECT_NEAR(front->height, row.height, 1e-4f);
        ASSERT_NE(front->animState, nullptr);
        // The tolerance is far below one frame of 0.02 s, so the clip's time has to come from the
        // run distance and not from playback.
        EXPECT_NEAR(front->animState->get_time(), row.animTime, 1e-4f);
    }
    // The emitters under the animation's object are the ones hiding switches.
    ASSERT_EQ(front->emitters->Length(), 1);
    EXPECT_EQ(front->emitters->At(0), sparks);
}

TEST_F(ChaseTest, TheCrestOfTheFrontRisesWithItsPhases)
{
    // The front as the content builder makes it: phases of 1500 with one
    // second of clip each, and the crest child whose clip plays on its own.
    ::Animation::InitializeClass();
    Quarn::GameObject& crest = Track(CreateGameObjectWithComponents(frontcrest::kObjectName, "Transform", "Animation", nullptr));
    AnimationClip* clip = frontcrest::MakeClip();
    clip->AfterLoad(0);
    ::Animation& animation = *crest.QueryComponent<::Animation>();
    frontcrest::SetUp(animation, *clip);
    FinishZone* front = AddFront(V(0.0f, 0.0f), [&](FinishZone* f) {
        // The crest is attached while the front is still inactive, so the hierarchy is complete
        // when the front wakes.
        crest.GetTransformPtr()->SetParent(static_cast<Quarn::GameObject*>(f->get_gameObject()->m_CachedPtr)->GetTransformPtr());
        f->animation = Wrap<QE::Animation>(&animation);
        f->phases = mrt::ArrayNewOf<FinishZonePhase*>(mrt::GetClass<FinishZonePhase>(), 2);
        for (int i = 0; i < 2; ++i)
        {
            auto* phase = static_cast<FinishZonePhase*>(mrt::ObjectNew(mrt::GetClass<FinishZonePhase>()));
            phase->Constructor();
            // Only the length is set; the expected times below rest on the constructor's animation
            // gain being one second per phase.
            phase->length = 1500.0f;
            f->phases->At(i) = phase;
        }
    });
    // The prefab's clone plays the default clip when it is made.
    animation.AfterLoad(4);
    ASSERT_TRUE(animation.GetState(frontcrest::kClipName)->IsEnabled());
    const float heights[] = {1.0f, 1.125f, 1.5f, 1.75f, 2.0f, 2.0f};
    const float distances[] = {0.0f, 375.0f, 1500.0f, 2250.0f, 3000.0f, 9000.0f};
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(distances[i]);
        m_Controller->runDistance = distances[i];
        Frame();
        ASSERT_NE(front->animState, nullptr);
        const float time = front->animState->get_time();
        // The time is distance / 1500 held at 2, so 375 gives 0.25 and 9000 gives 2. The margin of
        // 0.05 leaves room for a frame or two of the clip's own playback.
        EXPECT_NEAR(time, std::min(distances[i] / 1500.0f, 2.0f), 0.05f);
        // The scale is checked twice. Evaluating the curve at the time actually read allows a
        // tight tolerance, while the fixed heights, compared loosely, catch a curve that has
        // itself changed shape.
        const float expected = clip->m_ScaleCurves[0].curve.EvaluateClamp(std::min(time, 2.0f)).y;
        EXPECT_NEAR(crest.GetTransformPtr()->GetLocalScale().y, expected, 1e-4f);
        EXPECT_NEAR(crest.GetTransformPtr()->GetLocalScale().y, heights[i], 0.05f);
        EXPECT_EQ(crest.GetTransformPtr()->GetLocalScale().x, 1.0f);
    }
    // The clip was made by hand and is not tracked by the fixture, so the test destroys it after
    // its last use.
    DestroySingleObject(clip);
}

TEST_F(ChaseTest, APointSampledAboveTheSnowSinksToTheSurfaceAtTheSinkRate)
{
    // Level flight 3 above the ground.
    FinishZone* front = AddFront(V(0.0f, 3.0f), [](FinishZone* f) {
        // Without gravity and with equal speed limits the front flies straight on at y = 3, 0.6
        // units per frame, so each sample lies the same distance above the ground.
        f->gravity = 0.0f;
        f->minSpeed = f->maxSpeed = 30.0f;
    });
    Frame();
    FinishZonePoint* point = nullptr;
    // Not each frame adds a sample, so the loop waits up to five frames for a point that has
    // somewhere to sink. Taking it in the frame it appears lets the sinking be followed from 0.
    for (int i = 0; i < 5 && point == nullptr; ++i)
    {
        Frame();
        if (ListAt(front->points, 0)->targetSink > 0.0f)
            point = ListAt(front->points, 0);
    }
    ASSERT_NE(point, nullptr);
    // The goal is the point's height over the surface, 3 - 0 = 3.
    EXPECT_NEAR(point->targetSink, 3.0f, 1e-4f);
    EXPECT_EQ(point->sink, 0.0f);
    for (int frame = 1; frame <= 40; ++frame)
    {
        Frame();
        // The point sinks by 0.1 per frame, reaches 3 after thirty frames and must hold there for
        // the last ten without overshooting.
        EXPECT_NEAR(point->sink, std::min(3.0f, 0.1f * float(frame)), 1e-4f) << frame;
    }
    // Its lower edge (without the depth of its width) is on the snow.
    EXPECT_NEAR(point->position.y - point->sink, 0.0f, 1e-4f);
    const int32_t index = ListIndexOf(front->points, point);
    // By now newer samples have pushed the point down the list. It has to be past the head points
    // before its vertex can be compared with the full depth.
    ASSERT_GE(index, front->headPoints);
    ExpectNear(front->vertices->At(2 * index), point->position - point->up * (point->sink + front->depth));
}

TEST_F(ChaseTest, APointExactlyHeightAboveTheStripIsInsideAndSlightlyAboveIsNot)
{
    // Equal limits keep the speed at 30 wherever the target is, so the strip laid in fifty frames
    // is the same in each run.
    FinishZone* front = AddFront(V(0.0f, 0.0f), [](FinishZone* f) { f->minSpeed = f->maxSpeed = 30.0f; });
    for (int i = 0; i < 50; ++i)
        Frame();
    // Switched off so that the strip stays as it was laid while the points around its edges are
    // tested.
    front->set_enabled(false);
    // A point of the flat body of the strip, away from both ends.
    FinishZonePoint* r = ListAt(front->points, 40);
    // Index 40 is beyond the default twenty head points, and a width of exactly 1 means that
    // height and depth apply there unscaled.
    ASSERT_EQ(r->width, 1.0f);
    ExpectNear(r->up, V(0.0f, 1.0f), 1e-4f);
    const Vector3 top = r->position + V(0.0f, front->height);
    EXPECT_TRUE(front->Contains(top));
    EXPECT_FALSE(front->Contains(top + V(0.0f, 0.01f)));
    // The lower edge belongs to the strip just as the upper one does, and one hundredth further
    // down is outside.
    EXPECT_TRUE(front->Contains(r->position - V(0.0f, front->depth)));
    EXPECT_FALSE(front->Contains(r->position - V(0.0f, front->depth + 0.01f)));
    EXPECT_FALSE(front->Contains(top + V(0.0f, 0.0f, 0.5f))) << "outside the mesh's bounds";
}

TEST_F(ChaseTest, HidingSwitchesTheEmittersOnlyOnAChange)
{
    FinishZone* front = AddFront(V(0.0f, 0.0f));
    // While disabled, the front does not decide about its visibility by itself, so only the calls
    // below change the flag.
    front->set_enabled(false);
    QE::ParticleEmitter* emitter = AddEmitter("Sparks");
    front->emitters = mrt::ArrayNewOf<QE::ParticleEmitter*>(mrt::GetClass<QE::ParticleEmitter>(), 1);
    front->emitters->At(0) = emitter;
    front->set_Hidden(true);
    EXPECT_FALSE(Emitting(emitter));
    // The emitter is switched on behind the property's back. If setting the same value again did
    // any work, it would be switched off once more.
    emitter->set_emit(true);
    front->set_Hidden(true);
    EXPECT_TRUE(Emitting(emitter)) << "the same value changes nothing";
    front->set_Hidden(false);
    EXPECT_TRUE(Emitting(emitter));
    // The same check in the other direction: a repeated false must not turn the emitter on.
    emitter->set_emit(false);
    front->set_Hidden(false);
    EXPECT_FALSE(Emitting(emitter));

    // Far to the left of the view the front hides; in view it shows; beyond
    // the right edge it hides and waits. The view spans x = 0 .. 40.
    front->set_enabled(true);
    emitter->set_emit(true);
    front->get_transform()->set_position(V(-100.0f, 0.0f));
    Frame();
    EXPECT_TRUE(front->get_Hidden());
    EXPECT_FALSE(Emitting(emitter));
    // The visibility test reads a point of the strip as well as the front, so the points are moved
    // along with it. The last sample moves too, so that the jump is not taken for distance
    // travelled since that sample.
    const auto placeAt = [front](float x) {
        front->get_transform()->set_position(V(x, 0.0f));
        front->lastSample = V(x, 0.0f);
        for (int32_t i = 0; i < ListCount(front->points); ++i)
            ListAt(front->points, i)->position = V(x, 0.0f);
    };
    placeAt(10.0f);
    Frame();
    EXPECT_FALSE(front->get_Hidden());
    EXPECT_TRUE(Emitting(emitter));
    placeAt(200.0f);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_TRUE(front->get_Hidden());
    EXPECT_FALSE(Emitting(emitter));
    // Compared exactly: three frames beyond the edge must not move the front at all.
    EXPECT_EQ(front->get_transform()->get_position().x, 200.0f) << "waits beyond the right edge";
}

TEST_F(ChaseTest, DebrisComesFromThePoolAtRandomIntervalsWithTheFrontsSpeed)
{
    ObjectPool* pool = AddPool();
    // Twenty-five clones cover the upper limit of 21 expected below, so the pool does not run out
    // of clones it can activate.
    TrailSlider* prefab = AddSliderPrefab({}, 25);
    FinishZone* front = AddFront(V(0.0f, 0.0f), [prefab](FinishZone* f) {
        f->debrisPrefab = prefab;
        f->debrisIntervalMin = 0.1f;
        f->debrisIntervalMax = 0.3f;
    });
    int spawned = 0;
    float sinceLast = 0.0f;
    for (int i = 0; i < 100; ++i)
    {
        // The timer is read before the frame because a spawn sets it to a new random interval.
        // When debris appears, what was left must have been no more than one step of 0.02 s.
        const float timer = front->debrisTimer;
        Frame();
        sinceLast += 0.02f;
        const int now = pool->CountSpawned(prefab->get_gameObject());
        if (now == spawned)
            continue;
        // At most one piece may appear per frame; the assertion also keeps the last entry of the
        // spawned list the one that belongs to this spawn.
        ASSERT_EQ(now, spawned + 1);
        EXPECT_LE(timer, 0.02f + 1e-5f) << "spawned when the timer ran out";
        EXPECT_GE(front->debrisTimer, 0.1f);
        EXPECT_LE(front->debrisTimer, 0.3f);
        spawned = now;
        sinceLast = 0.0f;
        GameObjectList* live = ObjectPool::GetPool(prefab->get_gameObject())->get_Spawned();
        TrailSlider* debris = ListAt(live, live->size - 1)->GetComponent<TrailSlider>();
        // The debris starts 5 slower than the front moves in the same frame, so it falls behind
        // it.
        EXPECT_NEAR(debris->speed, front->get_Speed() - 5.0f, 1e-4f);
        const Vector3 at = debris->get_transform()->get_position();
        const Vector3 expected = front->get_transform()->get_position() + V(0.0f, 0.0f, -5.0f);
        ExpectNear(at, expected, 1e-3f);
        // Euler angles are reported from 0 to 360, so a tilt of -30 degrees reads as 330.
        EXPECT_NEAR(debris->get_transform()->get_eulerAngles().z, 330.0f, 0.5f);
    }
    // A hundred frames are 2 s, which hold at least six whole intervals of 0.3 s and at most
    // twenty of 0.1 s; one more for the first piece gives 7 to 21.
    EXPECT_GE(spawned, 7);
    EXPECT_LE(spawned, 21);
}

TEST_F(ChaseTest, TheLoopFadesOutOnceTheRunIsOver)
{
    AddAudio();
    FinishZone* front = AddFront(V(10.0f, 0.0f), [](FinishZone* f) {
        // The volume is set before the front wakes, so that the first audio frame starts from a
        // known 0.5.
        f->get_gameObject()->AddComponent<QE::AudioSource>()->set_volume(0.5f);
    });
    QE::AudioSource* source = front->GetComponent<QE::AudioSource>();
    AudioFrame();
    const float rising = source->get_volume();
    // During the run each audio frame closes a tenth of the gap to full volume: 0.5 + 0.5 * 0.1 =
    // 0.55.
    EXPECT_NEAR(rising, 0.5f + 0.5f * 0.1f, 1e-4f);
    m_Controller->State = GameController::kStateRunOver;
    AudioFrame();
    // After the run the goal is silence at the same rate, so 0.55 falls to 0.495. A hundred more
    // frames leave 0.9 to the power of 100 of that, far below 0.01.
    EXPECT_NEAR(source->get_volume(), rising * 0.9f, 1e-4f);
    for (int i = 0; i < 100; ++i)
        AudioFrame();
    EXPECT_LT(source->get_volume(), 0.01f);
}

TEST_F(ChaseTest, AFasterFrontCatchesTheSlidingSkierAndTheRunIsOver)
{
    AddPool();
    // The handler is bound before the chase starts, so the end of the run is recorded whenever it
    // comes.
    m_Controller->RunFinished = Bind<PlayerHandler>("OnPlayer", 1);
    PlayerSkier* skier = AddSkier(V(0.0f, 0.6f), [](PlayerSkier*, Skier* s, MotionBody*) { s->cruiseSpeed = 30.0f; });
    // Registering the skier makes it the front's target; otherwise the front would chase the
    // camera.
    PlayerRegistry::Register(skier, 0);
    CameraFollow* follower = AddFollower(QE::Camera::get_main());
    FinishZone* front = AddFront(V(-200.0f, 0.0f), [](FinishZone* f) {
        f->minSpeed = 60.0f;
        f->maxSpeed = 90.0f;
    });
    // The skier is put on the ground first, so that the speed given next carries it along the
    // slope.
    Land(skier);
    // Sliding on at 25 units per second.
    skier->skier->get_Body()->velocity = V(25.0f, 0.0f);
    float skierX = 0.0f;
    // 1500 frames are 30 s. Even at its minimum of 60 the front gains 30 units per second on a
    // skier at its cruise speed of 30, so it needs under 7 s for the 200 units between them.
    for (int frame = 0; frame < 1500 && m_Controller->get_State() != GameController::kStateRunOver; ++frame)
    {
        // Read before the frame, so that after the loop it still holds the skier's place just
        // before it was caught.
        skierX = skier->get_transform()->get_position().x;
        Frame();
        ASSERT_LT(front->get_transform()->get_position().x, skierX + 5.0f) << "never ahead of the skier";
    }
    ASSERT_EQ(m_Controller->get_State(), int32_t(GameController::kStateRunOver)) << "caught within 30 s";
    EXPECT_GT(skierX, 50.0f) << "the skier slid on";
    // Exactly one call is expected: the catch ends the run once, even if the skier stays inside
    // the strip.
    ASSERT_EQ(EventProbe::calls, std::vector<std::string>{"player"});
    EXPECT_EQ(EventProbe::players[0], skier);
    // The camera followed the skier.
    EXPECT_GT(follower->get_transform()->get_position().x, 50.0f);
}
} // namespace
