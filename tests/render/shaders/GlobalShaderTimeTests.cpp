/*
 * Runs UpdateGlobalShaderTimeProperties against a recording device and reads the builtin vector
 * parameters back by index. A time of zero or more is used as given, while a negative one takes
 * the current time from the time manager. The colour space comes from a callback that the fixture
 * installs, so a test sets s_ColorSpace first and then updates.
 */
#include "core/math/ColorSpace.h"
#include "gfx/device/GfxDevice.h"
#include "render/shaders/lumaform/GlobalShaderTime.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include "tests/scene/ManagerTestSupport.h"
#include <gtest/gtest.h>

namespace
{
// At namespace scope because the source is a plain function pointer and can't carry state. It
// keeps its value between tests.
int s_ColorSpace = -1;
int TestColorSpace() { return s_ColorSpace; }

class GlobalShaderTime : public scenetest::ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        m_Device = RecordingGfxDevice::Create();
        SetGfxDevice(m_Device);
        SetActiveColorSpaceSource(&TestColorSpace);
    }
    void TearDown() override
    {
        // The global callback and device pointer are cleared before the device is deleted, so
        // neither is left pointing at something gone.
        SetActiveColorSpaceSource(nullptr);
        SetGfxDevice(nullptr);
        QuarnDelete(m_Device, kMemGfxDevice);
        ManagerTest::TearDown();
    }
    const Vector4f& Vector(int index) const { return m_Device->GetBuiltinParamValues().GetVectorParam(index); }
    void ExpectVector(int index, Vector4f expected) const
    {
        const Vector4f& v = Vector(index);
        EXPECT_FLOAT_EQ(v.x, expected.x) << index;
        EXPECT_FLOAT_EQ(v.y, expected.y) << index;
        EXPECT_FLOAT_EQ(v.z, expected.z) << index;
        EXPECT_FLOAT_EQ(v.w, expected.w) << index;
    }
    RecordingGfxDevice* m_Device = nullptr;
};

TEST_F(GlobalShaderTime, TimeVectorsAndClampedSteps)
{
    // No time manager: the steps are 0 and clamp to the smallest step.
    UpdateGlobalShaderTimeProperties(8.0f);
    // The components are t/20, t, 2t and 3t, so t = 8 gives 0.4, 8, 16 and 24.
    ExpectVector(68, Vector4f(0.4f, 8.0f, 16.0f, 24.0f));
    EXPECT_FLOAT_EQ(Vector(71).x, 1.7168146f);
    EXPECT_FLOAT_EQ(Vector(69).w, sinf(8.0f));
    // This component is the cosine of t/8, here 8/8 = 1.
    EXPECT_FLOAT_EQ(Vector(70).x, cosf(1.0f));
    // Two pairs of a step and its reciprocal: 1 / 0.005 = 200.
    ExpectVector(72, Vector4f(0.005f, 200.0f, 0.005f, 200.0f));

    TimeManager& time = InstallTimeManager();
    // Raised so that the manager reports the full one-second step; the 0.2 expected below is then
    // the shader property's own upper clamp, with 1 / 0.2 = 5.
    time.SetMaximumTimestep(10.0f);
    AdvanceFrame(time, 1.0);
    ASSERT_FLOAT_EQ(time.GetDeltaTime(), 1.0f);
    UpdateGlobalShaderTimeProperties(-1.0f);
    EXPECT_FLOAT_EQ(Vector(68).y, float(time.GetCurTime()));
    EXPECT_FLOAT_EQ(Vector(72).x, 0.2f);
    EXPECT_FLOAT_EQ(Vector(72).y, 5.0f);

    time.SetTimeScale(0.0f);
    AdvanceFrame(time, 1.0);
    ASSERT_FLOAT_EQ(time.GetDeltaTime(), 0.0f);
    // Zero is not negative, so it is taken as the time itself even though the manager's clock has
    // advanced.
    UpdateGlobalShaderTimeProperties(0.0f);
    EXPECT_FLOAT_EQ(Vector(68).y, 0.0f);
    EXPECT_FLOAT_EQ(Vector(72).x, 0.005f);
    EXPECT_FLOAT_EQ(Vector(72).y, 200.0f);
    Destroy(&time);
}

TEST_F(GlobalShaderTime, ColorSpaceConstants)
{
    s_ColorSpace = 1;
    UpdateGlobalShaderTimeProperties(0.0f);
    // 0.21404114 is 0.5 converted from sRGB to linear; w stays 0.5.
    ExpectVector(82, Vector4f(0.21404114f, 0.21404114f, 0.21404114f, 0.5f));
    ExpectVector(83, Vector4f(4.5947938f, 4.5947938f, 4.5947938f, 2.0f));
    ExpectVector(84, Vector4f(0.0396819152f, 0.4580217898f, 0.0060965396f, 1.0f));
    // The first and last components add up to 1 here and in the gamma case: 0.22092226 +
    // 0.77907774.
    ExpectVector(96, Vector4f(0.04000205f, 0.04000205f, 0.04000205f, 0.95999795f));
    ExpectVector(85, Vector4f(0.78539819f, 0.15915494f, 8.0f, 0.79788452f));

    s_ColorSpace = 0;
    UpdateGlobalShaderTimeProperties(0.0f);
    ExpectVector(82, Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    ExpectVector(83, Vector4f(2.0f, 2.0f, 2.0f, 2.0f));
    ExpectVector(84, Vector4f(0.22f, 0.707f, 0.071f, 0.0f));
    ExpectVector(96, Vector4f(0.22092226f, 0.22092226f, 0.22092226f, 0.77907774f));
    ExpectVector(85, Vector4f(0.57937318f, 0.021774162f, 97.005867f, 0.60024792f));

    // No player settings: the gamma constants, the second gamma-correction row.
    s_ColorSpace = -1;
    UpdateGlobalShaderTimeProperties(0.0f);
    ExpectVector(82, Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    ExpectVector(96, Vector4f(0.22092226f, 0.22092226f, 0.22092226f, 0.77907774f));
    // These are the numbers of the linear case, so -1 is not handled simply as gamma.
    ExpectVector(85, Vector4f(0.78539819f, 0.15915494f, 8.0f, 0.79788452f));
}
}  // namespace
