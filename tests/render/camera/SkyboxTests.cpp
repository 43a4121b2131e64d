// The sky on the recording device: which passes draw which geometry, the
// infinite-far projection, the sun handed to the sky shader, the stereo
// scale, the generated sphere, and the release of the two sky buffers.
#include "RenderLoopSupport.h"
#include "core/utility/ModuleInterfaces.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "render/lighting/Light.h"
#include "render/lighting/ReflectionProbes.h"
#include "render/lighting/RenderSettings.h"
#include "render/lighting/Skybox.h"
#include "scene/Transform.h"
#include <cmath>
#include <cstring>

namespace
{
using namespace renderlooptest;

// Only GetStereoEnabled has an effect. The other members do nothing, so the matrices passed to
// them keep their values and a test must put the eye projection on the device itself.
class SkyStereoDevice : public IStereoDevice
{
public:
    void SetPaused(bool) override {}
    bool GetStereoEnabled() override { return true; }
    void BeginCamera(Camera&) override {}
    void GetCullingMatrices(Camera&, Matrix4x4f&, Matrix4x4f&) override {}
    void SetEye(Camera&, int) override {}
    void GetEyeMatrices(Camera&, int, Matrix4x4f&, Matrix4x4f&) override {}
    void EndEye(Camera&, int) override {}
    void EndEyes(int) override {}
    void FinishCamera(Camera&) override {}
};

class SkyboxTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        // The flag is set before a test asks for a sky buffer, because several tests cast the
        // buffer to RecordingVertexBuffer and read its bytes.
        m_LoopDevice->recordBuffers = true;
        m_Settings = Produce<RenderSettings>();
        m_Settings->ResetToDefaults();
        // Camera::RenderSkybox takes no material, so the settings have to sit in the manager table
        // for a material set on them to reach the draw.
        SetManagerInTable(kRenderSettingsSlot, m_Settings);
    }
    void TearDown() override
    {
        // The buffers are released first, before the base class tears down its own state. A stereo
        // device is a local of the test body and is gone by now, so the pointer to it is cleared
        // as well.
        ReleaseSkyboxBuffers();
        SetStereoDeviceInterface(nullptr);
        SetManagerInTable(kRenderSettingsSlot, nullptr);
        RenderLoopTest::TearDown();
    }
    // A sky shader of the passes (each a Lumaform pass body).
    Quarn::Material* MakeSky(const std::vector<std::string>& passes)
    {
        // The passes are joined in vector order, so the position in the vector becomes the pass
        // index. The sky tests rely on this to match passes to faces.
        std::string text = "Shader \"T/Sky\" { SubShader { ";
        for (const std::string& pass : passes)
            text += pass + " ";
        return MakeMaterial(MakeShader(text + "} }"));
    }
    Camera& MakeSkyCamera()
    {
        Camera& camera = MakeCamera();
        // With clear flags 1 the sky is drawn, while 2 turns it off in the first test. The near
        // plane, far plane and position set here come back in the expected numbers: 0.3 x 0.01,
        // 0.99 x 1000 and the translation (1, 2, 3).
        camera.SetClearFlags(1);
        camera.SetNear(0.3f);
        camera.SetFar(1000.0f);
        camera.GetGameObject().GetTransformPtr()->SetPosition(Vector3f(1, 2, 3));
        GetRenderManager().SetCurrentCamera(&camera);
        return camera;
    }
    Vector4f Builtin(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(name, &index));
        // Reading the value back from the device shows what SetupSkyboxLight stored there, not
        // what the settings hold.
        return GetGfxDevice().GetBuiltinParamValues().GetVectorParam(index);
    }

    RenderSettings* m_Settings = nullptr;
};

TEST_F(SkyboxTest, NoMaterialOrOtherClearFlagsDrawNothing)
{
    Camera& camera = MakeSkyCamera();
    camera.RenderSkybox();
    EXPECT_TRUE(m_LoopDevice->draws.empty());
    RenderSkybox(nullptr, camera);
    EXPECT_TRUE(m_LoopDevice->draws.empty());
    m_Settings->SetSkyboxMaterial(MakeSky({PassWith("")}));
    camera.SetClearFlags(2);
    camera.RenderSkybox();
    EXPECT_TRUE(m_LoopDevice->draws.empty());
    // The same camera and material draw once the flags are back at 1, so the empty result before
    // came from the flags and not from a material that cannot draw.
    camera.SetClearFlags(1);
    camera.RenderSkybox();
    EXPECT_EQ(m_LoopDevice->draws.size(), 1u);
}

TEST_F(SkyboxTest, SixPassesDrawTheirFacesAndSkipAPassThatDrawsNothing)
{
    // Exactly six passes select the cube faces, and pass i draws face i.
    std::vector<std::string> passes(6, PassWith(""));
    passes[3] = "GrabPass { }";
    m_Settings->SetSkyboxMaterial(MakeSky(passes));
    Camera& camera = MakeSkyCamera();
    camera.RenderSkybox();
    ASSERT_EQ(m_LoopDevice->draws.size(), 5u);
    // A skipped pass does not shift the later ones. The draw at i = 3 belongs to pass 4, so it
    // starts at vertex 6 x 4 = 24 and not at 18.
    const int faces[5] = {0, 1, 2, 4, 5};
    VertexBuffer* buffer = GetSkyboxFaceBuffer();
    for (int i = 0; i < 5; ++i)
    {
        const RecordedDraw& draw = m_LoopDevice->draws[size_t(i)];
        ASSERT_EQ(draw.ranges.size(), 1u);
        EXPECT_EQ(draw.ranges[0].firstVertex, uint32_t(6 * faces[i]));
        EXPECT_EQ(draw.ranges[0].vertexCount, 6u);
        EXPECT_EQ(draw.ranges[0].topology, kPrimitiveTriangles);
        EXPECT_EQ(draw.streams[0].buffer, buffer);
        EXPECT_EQ(draw.streams[0].stride, 24u);
    }
    // Face 2 (+X): corners top-left, top-right, bottom-right as the first
    // triangle, with their texture coordinates and opaque white.
    const std::vector<uint8_t>& bytes = static_cast<RecordingVertexBuffer*>(buffer)->bytes;
    // Six faces of six vertices make 36. A vertex takes 24 bytes: 12 for the position, 4 for the
    // colour and 8 for the texture coordinates.
    ASSERT_EQ(bytes.size(), 36u * 24u);
    struct V
    {
        float p[3];
        uint8_t c[4];
        float uv[2];
    };
    V v[6];
    // Face 2 begins at vertex 2 x 6 = 12, which is byte 288. Copying into V avoids reading
    // structures straight out of a byte array.
    std::memcpy(v, bytes.data() + 12 * 24, sizeof(v));
    // Each row is x, y, z, u, v. Rows 0 and 3 are equal and so are rows 2 and 4, because the two
    // triangles share the diagonal of the face.
    const float expected[6][5] = {{1, 1, 1, 0, 1}, {1, 1, -1, 1, 1}, {1, -1, -1, 1, 0},
                                  {1, 1, 1, 0, 1}, {1, -1, -1, 1, 0}, {1, -1, 1, 0, 0}};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(v[i].p[0], expected[i][0]) << i;
        EXPECT_EQ(v[i].p[1], expected[i][1]) << i;
        EXPECT_EQ(v[i].p[2], expected[i][2]) << i;
        EXPECT_EQ(v[i].uv[0], expected[i][3]) << i;
        EXPECT_EQ(v[i].uv[1], expected[i][4]) << i;
        // The AND of the four bytes is 0xFF only when each of them is 0xFF, so one comparison
        // covers all channels.
        EXPECT_EQ(v[i].c[0] & v[i].c[1] & v[i].c[2] & v[i].c[3], 0xFF) << i;
    }
}

TEST_F(SkyboxTest, OtherMaterialsDrawTheSphereWithEveryAlwaysVertexOrForwardBasePass)
{
    // Seven passes do not match the six-face layout, so the light mode decides. ForwardAdd, the
    // grab pass and ShadowCaster drop out, which leaves 7 - 3 = 4 draws.
    m_Settings->SetSkyboxMaterial(MakeSky({PassWith("Tags { \"LightMode\"=\"Always\" }"),
                                           PassWith("Tags { \"LightMode\"=\"ForwardAdd\" }"),
                                           PassWith("Tags { \"LightMode\"=\"Vertex\" }"),
                                           "GrabPass { }",
                                           PassWith("Tags { \"LightMode\"=\"ForwardBase\" }"),
                                           PassWith("Tags { \"LightMode\"=\"ShadowCaster\" }"),
                                           PassWith("")}));
    Camera& camera = MakeSkyCamera();
    camera.RenderSkybox();
    // Seven passes: always, vertex, forward base and the untagged one draw.
    ASSERT_EQ(m_LoopDevice->draws.size(), 4u);
    for (const RecordedDraw& draw : m_LoopDevice->draws)
    {
        EXPECT_EQ(draw.streams[0].buffer, GetSkySphereBuffer());
        EXPECT_EQ(draw.streams[0].stride, 28u);
        EXPECT_EQ(draw.ranges[0].firstVertex, 0u);
        EXPECT_EQ(draw.ranges[0].vertexCount, uint32_t(GetSkySphereVertexCount()));
    }
    // Without this check an empty sphere would pass, since a draw of 0 vertices equals a count of
    // 0.
    EXPECT_GT(GetSkySphereVertexCount(), 0);
}

TEST_F(SkyboxTest, InfiniteFarProjectionAtTheCameraAndTheMatricesRestored)
{
    m_Settings->SetSkyboxMaterial(MakeSky({PassWith("")}));
    for (bool ortho : {false, true})
    {
        Camera& camera = MakeSkyCamera();
        camera.SetOrthographic(ortho);
        GfxDevice& device = GetGfxDevice();
        Matrix4x4f before;
        // The translation (7, 8, 9) is a marker. Finding 7 in the last column after the call shows
        // that both matrices were put back.
        before.SetTranslate(Vector3f(7, 8, 9));
        device.SetWorldMatrix(before);
        device.SetProjectionMatrix(before);
        Matrix4x4f world, projection;
        m_LoopDevice->draws.clear();
        // The matrices are captured during the draw, because RenderSkybox has restored the old
        // ones by the time it returns.
        m_LoopDevice->onDraw = [&] {
            world = device.GetWorldMatrix();
            projection = device.GetProjectionMatrix();
        };
        RenderSkybox(m_Settings->GetSkyboxMaterial(), camera);
        // The callback holds references to locals of this loop body, so it must be removed before
        // they go out of scope.
        m_LoopDevice->onDraw = nullptr;
        ASSERT_EQ(m_LoopDevice->draws.size(), 1u) << ortho;
        uint32_t bits;
        // The bit pattern below is the float nearest to -0.999999. Comparing bits demands that
        // exact value, where a tolerance would also accept -1.
        const float m22 = projection.Get(2, 2);
        std::memcpy(&bits, &m22, sizeof(bits));
        EXPECT_EQ(bits, 0xBF7FFFEFu) << ortho;
        // The near plane is scaled by 0.01, so 0.3 becomes 0.003 and the element is about -0.006.
        // The same 0.003 goes into the perspective comparison below.
        EXPECT_FLOAT_EQ(projection.Get(2, 3), -1.999999f * 0.3f * 0.01f) << ortho;
        EXPECT_EQ(projection.Get(3, 2), -1.0f) << ortho;
        EXPECT_EQ(projection.Get(3, 3), ortho ? 1.0f : 0.0f) << ortho;
        if (ortho)
            EXPECT_EQ(projection.Get(0, 0), 1.0f);
        else
            EXPECT_FLOAT_EQ(projection.Get(0, 0), camera.CalculateProjectionMatrixWithNear(0.003f).Get(0, 0));
        // The geometry is scaled to 10000 around the camera, ten times the far distance of 1000.
        // It stays visible only because the projection has no finite far plane.
        EXPECT_FLOAT_EQ(world.Get(0, 0), 10000.0f);
        EXPECT_FLOAT_EQ(world.Get(2, 2), 10000.0f);
        EXPECT_EQ(world.Get(0, 3), 1.0f);
        EXPECT_EQ(world.Get(1, 3), 2.0f);
        EXPECT_EQ(world.Get(2, 3), 3.0f);
        EXPECT_EQ(device.GetWorldMatrix().Get(0, 3), 7.0f);
        EXPECT_EQ(device.GetProjectionMatrix().Get(0, 3), 7.0f);
    }
}

TEST_F(SkyboxTest, StereoKeepsTheEyeProjectionWithTheCubeInsideTheFarPlane)
{
    SkyStereoDevice stereo;
    SetStereoDeviceInterface(&stereo);
    m_Settings->SetSkyboxMaterial(MakeSky({PassWith("")}));
    Camera& camera = MakeSkyCamera();
    // The camera takes its stereo state from the installed device. If this failed, the checks
    // below would run on the mono path.
    ASSERT_TRUE(camera.GetStereoEnabled());
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f eye;
    eye.SetPerspective(60, 1, 0.3f, 1000);
    device.SetProjectionMatrix(eye);
    Matrix4x4f world, projection;
    m_LoopDevice->onDraw = [&] {
        world = device.GetWorldMatrix();
        projection = device.GetProjectionMatrix();
    };
    camera.RenderSkybox();
    m_LoopDevice->onDraw = nullptr;
    ASSERT_EQ(m_LoopDevice->draws.size(), 1u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(projection[i], eye[i]) << i;
    // A corner (1, 1, 1) lands at 0.99 x far from the camera.
    const Vector3f corner = world.MultiplyPoint3(Vector3f(1, 1, 1)) - Vector3f(1, 2, 3);
    // The corner (1, 1, 1) has length sqrt(3), so the scale is 990 / 1.732, about 571.6. That
    // keeps the corners inside the far plane of 1000, which the unchanged eye projection still
    // has.
    EXPECT_NEAR(Magnitude(corner), 990.0f, 0.01f);
}

TEST_F(SkyboxTest, TheSunLightsTheSkyExceptWhileAProbeRenders)
{
    Camera& camera = MakeSkyCamera();
    (void)camera;
    GfxDevice& device = GetGfxDevice();
    // With no sun set, the colour is black and the direction falls back to (0, 0, -1). The last
    // component 0 marks a direction, not a position.
    SetupSkyboxLight(device);
    EXPECT_EQ(Builtin("_LightColor0"), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(Builtin("_WorldSpaceLightPos0"), Vector4f(0, 0, -1, 0));

    Light& sun = *new (AllocateWithLabel(sizeof(Light), 16, kMemBaseObject, 0, "", __LINE__)) Light();
    // The settings refer to the sun through a PPtr built from its instance ID, so the light needs
    // an ID before it can be assigned.
    sun.AssignNewInstanceID();
    sun.m_Type = kLightDirectional;
    sun.m_WorldToLight.SetIdentity();
    // The direction sent to the shader is the third row of this matrix negated: (0, -1, 0) becomes
    // (0, 1, 0).
    sun.m_WorldToLight.Get(2, 0) = 0.0f;
    sun.m_WorldToLight.Get(2, 1) = -1.0f;
    sun.m_WorldToLight.Get(2, 2) = 0.0f;
    sun.m_RenderingColor = ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f);
    m_Settings->m_Sun = PPtr<Light>(sun.GetInstanceID());
    SetupSkyboxLight(device);
    EXPECT_EQ(Builtin("_LightColor0"), Vector4f(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_EQ(Builtin("_WorldSpaceLightPos0"), Vector4f(0, 1, 0, 0));
    {
        // While the scope lives only the colour turns black. The direction still comes from the
        // sun, so a sky shader can place the sun but gets no light from it.
        ReflectionProbeRenderScope probe;
        SetupSkyboxLight(device);
        EXPECT_EQ(Builtin("_LightColor0"), Vector4f(0, 0, 0, 0));
        EXPECT_EQ(Builtin("_WorldSpaceLightPos0"), Vector4f(0, 1, 0, 0));
    }
    // The reference is dropped before the light is destroyed, so the settings do not keep the ID
    // of a dead object.
    m_Settings->m_Sun = PPtr<Light>();
    DestroySingleObject(&sun);
}

// Solid angle of the triangle seen from the origin, signed by its winding.
double SignedSolidAngle(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const double triple = Dot(a, Cross(b, c));
    // This form holds for unit vectors only. For the x, y and z axes the triple product and the
    // denominator are both 1, atan2 gives pi / 4 and the result is pi / 2, one eighth of the
    // sphere. The use of atan2 also covers a denominator that is zero or negative.
    const double denominator = 1.0 + Dot(a, b) + Dot(b, c) + Dot(c, a);
    return 2.0 * std::atan2(triple, denominator);
}

TEST(SkySphere, UnitVerticesConsistentWindingAndEveryDirectionCovered)
{
    dynamic_array<Vector3f> v(kMemRenderer);
    BuildSkySphereDirections(v);
    ASSERT_EQ(v.size() % 3, 0u);
    // 8 x 4^3 triangles before the horizon refinement adds more.
    EXPECT_GT(v.size() / 3, 512u);
    double total = 0.0;
    // A triangle of zero angle counts as negative, so a single degenerate one would fail a sphere
    // that is otherwise wound the positive way.
    int positive = 0, negative = 0;
    for (size_t i = 0; i < v.size(); i += 3)
    {
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(Magnitude(v[i + k]), 1.0f, 1e-5f);
        const double angle = SignedSolidAngle(v[i], v[i + 1], v[i + 2]);
        (angle > 0 ? positive : negative)++;
        total += angle;
    }
    EXPECT_TRUE(positive == 0 || negative == 0) << positive << " " << negative;
    // Same-signed pieces that add up to the whole sphere leave no gap.
    EXPECT_NEAR(std::fabs(total), 4.0 * M_PI, 1e-4);
}

TEST_F(SkyboxTest, SphereVerticesCarryTheirDirectionAsTextureCoordinate)
{
    VertexBuffer* buffer = GetSkySphereBuffer();
    ASSERT_NE(buffer, nullptr);
    const std::vector<uint8_t>& bytes = static_cast<RecordingVertexBuffer*>(buffer)->bytes;
    ASSERT_EQ(bytes.size(), size_t(GetSkySphereVertexCount()) * 28u);
    for (size_t offset = 0; offset < bytes.size(); offset += 28)
    {
        float p[3], t[3];
        std::memcpy(p, bytes.data() + offset, sizeof(p));
        // The texture coordinate starts at byte 16, after 12 bytes of position and 4 of colour. It
        // must equal the position exactly, hence no tolerance.
        std::memcpy(t, bytes.data() + offset + 16, sizeof(t));
        ASSERT_TRUE(p[0] == t[0] && p[1] == t[1] && p[2] == t[2]) << offset;
        ASSERT_EQ(bytes[offset + 12] & bytes[offset + 13] & bytes[offset + 14] & bytes[offset + 15], 0xFF);
    }
}

TEST_F(SkyboxTest, ReleasingTheLightingResourcesFreesBothBuffersOnce)
{
    const int live = m_LoopDevice->vertexBuffersLive;
    ASSERT_NE(GetSkyboxFaceBuffer(), nullptr);
    ASSERT_NE(GetSkySphereBuffer(), nullptr);
    // The getters create the buffers on first use, so the count rises by two from the value taken
    // before them.
    EXPECT_EQ(m_LoopDevice->vertexBuffersLive, live + 2);
    ReleaseLightingDeviceResources();
    EXPECT_EQ(m_LoopDevice->vertexBuffersLive, live);
    EXPECT_EQ(GetSkySphereVertexCount(), 0);
    // The second release must find nothing left, otherwise the live count would fall below its
    // starting value.
    ReleaseLightingDeviceResources();
    EXPECT_EQ(m_LoopDevice->vertexBuffersLive, live);
}

// This is a plain TEST, so no fixture installs a device. The getter must then return null, and
// releasing twice must cope with buffers that never existed.
TEST(SkyboxBuffers, ReleaseWithoutADeviceIsSafe)
{
    ASSERT_FALSE(IsGfxDevice());
    EXPECT_EQ(GetSkyboxFaceBuffer(), nullptr);
    ReleaseLightingDeviceResources();
    ReleaseLightingDeviceResources();
    EXPECT_EQ(GetSkySphereVertexCount(), 0);
}
} // namespace
