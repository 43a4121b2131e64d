/*
 * Gives render tests a fixture on top of the scene fixture that installs a recording graphics
 * device before each test and removes it afterwards. Tests use the kept device pointer to change
 * its behaviour and read its counters. The texture subclass reports whatever size and dimension it
 * was built with, so no image data is needed.
 */
#pragma once
// A fixture with a graphics device that renders nothing (for its built-in
// values and texture slots) and a texture whose values tests set directly.
#include "gfx/device/GfxDevice.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/textures/Texture.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include "tests/scene/SceneTestSupport.h"

namespace shadertest
{
class TestTexture : public Texture
{
public:
    TestTexture(int id, int dimension, int width, int height) : Texture(kMemTexture, kCreateObjectDefault), m_Dimension(dimension), m_Width(width), m_Height(height)
    {
        m_TexID = TextureID(id);
        // A width of 4 gives 0.25; width and height must not be zero, or the texel size is no
        // longer finite.
        m_TexelSizeX = 1.0f / float(width);
        m_TexelSizeY = 1.0f / float(height);
    }
    int GetDimension() const override { return m_Dimension; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }

    void SetMipBias(float bias) { m_TextureSettings.m_MipBias = bias; }
    void SetUVScale(float x, float y) { m_UVScaleX = x; m_UVScaleY = y; }
    void SetLightmapFormat(int format) { m_LightmapFormat = format; }

private:
    int m_Dimension, m_Width, m_Height;
};

class ShaderTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        m_Device = RecordingGfxDevice::Create();
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        // Uninstalled before it is deleted, so the current device is never a deleted one; the base
        // teardown runs last, in reverse of SetUp.
        SetGfxDevice(nullptr);
        QuarnDelete(m_Device, kMemGfxDevice);
        SceneTest::TearDown();
    }
    static FastPropertyName Name(const char* name) { return FastPropertyName(FastPropertyName::GetOrRegisterIndex(name)); }
    Lumaform::PropertySheet& Global() { return GetGlobalShaderProperties().GetSheet(); }

    RecordingGfxDevice* m_Device = nullptr;
};

// Each component has its own check, so a failure shows which one differs, and small rounding
// errors are tolerated.
inline void ExpectVector(const Vector4f& v, float x, float y, float z, float w)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}
}  // namespace shadertest
