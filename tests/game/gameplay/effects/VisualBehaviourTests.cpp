// The small visual behaviours on the frame loop: what keeps moving while the
// time scale is 0, the aligner turning on towards its last target, the timed
// despawn's latest schedule and the flipbook's offsets.
#include "EffectTestSupport.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/effects/VisualBehaviours.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/Material.h"
#include "scriptapi/engine/MeshBindings.h"
#include "scriptapi/engine/RenderingBindings.h"
#include <algorithm>
#include <cmath>

namespace effecttest
{
namespace
{
class VisualTest : public EffectTest
{
protected:
    void TearDown() override
    {
        QE::Time::set_timeScale(1.0f);
        EffectTest::TearDown();
    }
    // A component on an object with a renderer and a material of its own.
    template<class T>
    T* AddRendered(const char* name, const std::function<void(T*)>& configure = {})
    {
        return AddEffect<T>(name, V(0.0f, 0.0f), [&](T* component) {
            QE::MeshRenderer* renderer = component->get_gameObject()->template AddComponent<QE::MeshRenderer>();
            Quarn::Material* material = Produce<Quarn::Material>();
            // The main-texture slot a shader declares, which the offset belongs to.
            material->GetSavedProperties()
                .m_TexEnvs[FastPropertyName(QE::Shader::PropertyToID(mrt::StringNew("_MainTex")))];
            renderer->set_material(Wrap<QE::Material>(material));
            if (configure)
                configure(component);
        });
    }
    static QE::Vector2 Offset(QE::Material* material) { return material->get_mainTextureOffset(); }
    static float Dot(QE::Quaternion a, QE::Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
};

TEST_F(VisualTest, AtTimeScaleZeroTheWobblesAndTheScrollerMoveWhileTheSpinnerDriftAndFlipbookStop)
{
    AddMainCamera(20.0f, 10.0f);
    auto* wobble = AddEffect<PositionWobble>("Wobble", V(1.0f, 2.0f));
    auto* rotation = AddEffect<RotationWobble>("RotationWobble", V(3.0f, 4.0f));
    auto* spinner = AddEffect<Spinner>("Spinner", V(0.0f, 0.0f));
    auto* drift = AddEffect<ConstantDrift>("Drift", V(0.0f, 0.0f), [](ConstantDrift* d) { d->velocity = V(2.0f, 0.0f); });
    auto* parallax = AddEffect<CameraParallax>("Parallax", V(0.0f, 0.0f, 7.0f));
    auto* scroller = AddRendered<TextureScroller>("Scroller");
    auto* flipbook = AddRendered<TextureFlipbook>("Flipbook", [](TextureFlipbook* f) { f->frameTime = 0.1f; });
    Frame();
    ExpectNear(parallax->get_transform()->get_position(), V(10.0f, 5.0f, 7.0f), 1e-3f);

    // Moving at time scale 1 first: every one of them changes.
    const QE::Quaternion spun = spinner->get_transform()->get_rotation();
    const Vector3 drifted = drift->get_transform()->get_position();
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_NE(spinner->get_transform()->get_rotation().y, spun.y);
    EXPECT_GT(drift->get_transform()->get_position().x, drifted.x);
    EXPECT_GT(Offset(flipbook->material).x, 0.0f);

    QE::Time::set_timeScale(0.0f);
    Frame();
    const Vector3 wobbleAt = wobble->get_transform()->get_localPosition();
    const QE::Quaternion rotationAt = rotation->get_transform()->get_localRotation();
    const QE::Quaternion spinnerAt = spinner->get_transform()->get_rotation();
    const Vector3 driftAt = drift->get_transform()->get_position();
    const float scrollAt = Offset(scroller->material).x;
    const float flipAt = Offset(flipbook->material).x;
    // The wobbles move on (their paths may come back to where they were, so
    // the farthest point of the second counts).
    float wobbled = 0.0f, turned = 1.0f;
    for (int i = 0; i < 10; ++i)
    {
        Frame(0.1);
        wobbled = std::max(wobbled, (wobble->get_transform()->get_localPosition() - wobbleAt).get_magnitude());
        turned = std::min(turned, std::fabs(Dot(rotation->get_transform()->get_localRotation(), rotationAt)));
    }
    EXPECT_GT(wobbled, 1e-4f);
    EXPECT_LT(turned, 0.99999f);
    EXPECT_NEAR(Offset(scroller->material).x - scrollAt, 1.0f, 1e-3f) << "one second of real time at speed 1";
    EXPECT_FLOAT_EQ(Dot(spinner->get_transform()->get_rotation(), spinnerAt), 1.0f);
    ExpectNear(drift->get_transform()->get_position(), driftAt, 0.0f);
    EXPECT_EQ(Offset(flipbook->material).x, flipAt);
    // The wobble stays around its base.
    EXPECT_LE((wobble->get_transform()->get_localPosition() - V(1.0f, 2.0f)).get_magnitude(), 0.2f * 1.5f);
}

TEST_F(VisualTest, AnAlignerMovingLessThanItsStepKeepsTurningTowardsItsLastTarget)
{
    auto* aligner = AddEffect<MotionAligner>("Aligner", V(0.0f, 0.0f));
    Frame();
    // Straight up: the target rolls the object by 90 degrees.
    MoveTo(aligner, V(0.0f, 1.0f));
    Frame();
    float previous = aligner->get_transform()->get_eulerAngles().z;
    EXPECT_GT(previous, 0.0f);
    EXPECT_LT(previous, 45.0f) << "turning, not there yet";
    for (int i = 1; i <= 80; ++i)
    {
        // Small steps sideways, all within the step of the last target.
        MoveTo(aligner, V(-0.0025f * float(i), 1.0f));
        Frame();
        const float roll = aligner->get_transform()->get_eulerAngles().z;
        EXPECT_GE(roll, previous - 1e-4f);
        previous = roll;
    }
    EXPECT_NEAR(previous, 90.0f, 1.0f);
    ExpectNear(aligner->lastPosition, V(0.0f, 1.0f), 0.0f);

    aligner->Freeze();
    MoveTo(aligner, V(5.0f, 1.0f));
    Frame();
    EXPECT_NEAR(aligner->get_transform()->get_eulerAngles().z, previous, 1e-3f);
}

TEST_F(VisualTest, ASecondDespawnRequestReplacesTheFirstAndTheEnableSchedule)
{
    AddPool();
    auto* despawn = AddEffect<TimedDespawn>("Despawn", V(0.0f, 0.0f), [](TimedDespawn* d) { d->delay = 1.0f; });
    despawn->DespawnAfter(0.5f);
    despawn->DespawnAfter(2.0f);
    for (int i = 0; i < 15; ++i)
        Frame(0.1);
    EXPECT_TRUE(QE::Object::op_Implicit(despawn)) << "neither the enable's 1 s nor the first 0.5 s remain";
    for (int i = 0; i < 7; ++i)
        Frame(0.1);
    EXPECT_FALSE(QE::Object::op_Implicit(despawn));
}

TEST_F(VisualTest, TheFlipbookStepsItsOffsetOncePerFrameTimeWithoutBound)
{
    auto* flipbook = AddRendered<TextureFlipbook>("Flipbook");
    std::vector<float> offsets;
    // Sampled a quarter of a frame time past each start of a frame.
    for (int i = 1; i <= 18; ++i)
    {
        Frame(0.125);
        if (i % 4 == 2)
            offsets.push_back(Offset(flipbook->material).x);
    }
    EXPECT_EQ(offsets, (std::vector<float>{0.0f, 0.5f, 1.0f, 1.5f, 2.0f}));
}
} // namespace
} // namespace effecttest
