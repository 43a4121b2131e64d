// The trail slider: its lifetime and the trail that thins with it, its fall
// onto the slope and its slide along the surface, and a new life each time
// the pool hands it out.
#include "ChaseTestSupport.h"
#include "game/gameplay/common/GameUtils.h"

namespace
{
using namespace chasetest;

// Goes through the pool, so a test calls AddPool before this. The result is an instance of the
// prefab, not the prefab itself.
TrailSlider* SpawnSlider(TrailSlider* prefab, Vector3 at)
{
    return GameUtils::SpawnPooledAt(prefab, at, QE::Quaternion::get_identity());
}

TEST_F(ChaseTest, SliderSettingsInOrder)
{
    TrailSlider* slider = AddSliderPrefab();
    using Fields = std::vector<std::pair<std::string, std::string>>;
    const Fields expected = {{"slopeIndex", "int"}, {"speed", "float"},       {"speedDecay", "float"},
                             {"fallBend", "float"},  {"lifetime", "float"},    {"age", "float"},
                             {"trail", "PPtr<$TrailRenderer>"}, {"trailTime", "float"}, {"trailWidth", "float"}};
    // The vectors are compared element by element, so moving, renaming or retyping a stored field
    // fails here even if its default value is right.
    EXPECT_EQ(ScriptFields(*static_cast<MonoBehaviour*>(slider->m_CachedPtr)), expected);
    EXPECT_EQ(slider->speed, 50.0f);
    EXPECT_EQ(slider->speedDecay, 0.1f);
    EXPECT_EQ(slider->fallBend, -40.0f);
    EXPECT_EQ(slider->lifetime, 5.0f);
}

TEST_F(ChaseTest, TheSliderLivesThroughItsLastStepAndItsTrailEndsWithIt)
{
    AddPool();
    const float step = QE::Time::get_fixedDeltaTime();
    // The lifetime is exactly the age after ten steps.
    float lifetime = 0.0f;
    // Summed step by step rather than multiplied, so it carries the same float rounding as an age
    // that grows by one step at a time. The exact comparison of age and lifetime below depends on
    // that.
    for (int i = 0; i < 10; ++i)
        lifetime += step;
    TrailSlider* prefab = AddSliderPrefab([lifetime](TrailSlider* s) {
        s->lifetime = lifetime;
        s->speed = 0.0f;
    });
    // The second pass runs on what the pool hands out after the first despawn, so age and trail
    // must start over.
    for (int life = 0; life < 2; ++life)
    {
        SCOPED_TRACE(life);
        TrailSlider* slider = SpawnSlider(prefab, V(0.0f, 0.0f));
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->age, 0.0f) << "a new life";
        bool sawEnd = false;
        // Forty frames is only a cap. A slider that never despawns ends the loop and then fails
        // the inactive check after it.
        for (int i = 0; i < 40 && slider->get_gameObject()->get_activeInHierarchy(); ++i)
        {
            // Read before the frame, because the frame that despawns the slider is judged by the
            // age it went in with.
            const float before = slider->age;
            Frame();
            if (!slider->get_gameObject()->get_activeInHierarchy())
            {
                EXPECT_GT(before + step, lifetime) << "despawned only past the lifetime";
                break;
            }
            EXPECT_LE(slider->age, lifetime);
            const float f = slider->age / lifetime;
            // Halfway through its life f is 0.5, so the trail time is 1 and the width 0.5. At the
            // lifetime itself both reach 0.
            EXPECT_NEAR(slider->trail->get_time(), 2.0f * (1.0f - f), 1e-5f);
            EXPECT_NEAR(slider->trail->get_startWidth(), 1.0f - f, 1e-5f);
            if (slider->age == lifetime)
            {
                sawEnd = true;
                EXPECT_EQ(slider->trail->get_time(), 0.0f);
                EXPECT_EQ(slider->trail->get_startWidth(), 0.0f);
            }
        }
        EXPECT_TRUE(sawEnd) << "alive for the step that reaches the lifetime";
        EXPECT_FALSE(slider->get_gameObject()->get_activeInHierarchy());
        // The pool has it ready again at its next update.
        Frame();
    }
}

TEST_F(ChaseTest, ASliderTakenFromThePoolAgainStartsANewLife)
{
    AddPool();
    TrailSlider* prefab = AddSliderPrefab([](TrailSlider* s) { s->lifetime = 1.0f; }, 1);
    TrailSlider* first = SpawnSlider(prefab, V(0.0f, 0.0f));
    // Long enough for an age worth resetting, yet short of the lifetime of 1, so it is the
    // explicit despawn that ends this life.
    for (int i = 0; i < 20; ++i)
        Frame();
    ASSERT_GT(first->age, 0.3f);
    ObjectPool::Despawn(first->get_gameObject());
    // The despawned slider becomes available only at the pool's update. Without this frame the
    // next spawn would make a fresh instance.
    Frame();
    TrailSlider* again = SpawnSlider(prefab, V(0.0f, 0.0f));
    ASSERT_EQ(again, first) << "the same instance";
    EXPECT_EQ(again->age, 0.0f);
    EXPECT_EQ(again->trail->get_time(), 2.0f);
    EXPECT_EQ(again->trail->get_startWidth(), 1.0f);
    Frame();
    EXPECT_TRUE(again->get_gameObject()->get_activeInHierarchy());
}

TEST_F(ChaseTest, TheSliderFallsOntoTheSlopeAndSlidesAlongItsSurface)
{
    AddPool();
    // Downhill at 1 in 2 from x = 100 on; flat before. The slider starts 3
    // above the slope.
    std::vector<float> heights;
    for (int i = 0; i <= 200; ++i)
        heights.push_back(-0.5f * float(i));
    ListClear(m_Slope->Chunks);
    AddFlatChunk(-400, 0.0f, 500);
    // Entry i is the height at x = 100 + i. At x = 110 that is -5, which puts the start at y = -2
    // three units above it.
    AddChunk(100, heights);
    TrailSlider* prefab = AddSliderPrefab([](TrailSlider* s) {
        s->speed = 10.0f;
        // Outlasts the 200 frames, so the slider is not despawned in mid-slide.
        s->lifetime = 100.0f;
    });
    TrailSlider* slider = SpawnSlider(prefab, V(110.0f, -2.0f));
    float lastSpeed = slider->speed;
    bool landed = false;
    for (int i = 0; i < 200; ++i)
    {
        Frame();
        EXPECT_LE(slider->speed, lastSpeed) << "the speed decays";
        lastSpeed = slider->speed;
        const Vector3 at = slider->get_transform()->get_position();
        float h = 0.0f;
        Vector3 normal;
        ASSERT_TRUE(m_Slope->TryGetSurfaceHeightAndNormal(at.x, h, normal));
        EXPECT_GE(at.y, h - 1e-4f) << "never below the surface";
        // Once set, this stays set, so after the first contact every later frame must also find
        // the slider on the surface.
        landed = landed || at.y <= h + 1e-4f;
        if (landed)
        {
            EXPECT_NEAR(at.y, h, 1e-3f) << "stays on the surface";
            EXPECT_GT(Vector3::Dot(slider->get_transform()->get_up(), normal), 0.99f) << "along its normal";
            // The normal of a 1 in 2 descent leans downhill: 0.5 / sqrt(1.25) is about 0.447.
            EXPECT_NEAR(normal.x, V(0.5f, 1.0f).get_normalized().x, 1e-3f);
        }
    }
    EXPECT_TRUE(landed);
    // The check in the loop also accepts a constant speed, so this one demands a real loss of more
    // than 3 percent.
    EXPECT_LT(slider->speed, 10.0f * 0.97f);
    EXPECT_GT(slider->get_transform()->get_position().x, 130.0f);
}
} // namespace
