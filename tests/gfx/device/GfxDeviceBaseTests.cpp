/*
 * Checks what the graphics device base class does for its back ends, through a device that records
 * the calls it receives. Setters for matrices, lights, fades and offsets write into one block of
 * built-in shader values, and the tests read that block back by index. Other tests cover cached
 * state and its invalidation, error reports, the lists of registered buffers, the dynamic vertex
 * buffer made on first use, frame statistics and shared mesh references. Expected values are
 * mostly compared exactly, and matrices that must come back unchanged are compared bit by bit.
 */
#include "GfxTestHelpers.h"
#include "gfx/device/GpuProgram.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/mesh/SharedMeshData.h"
#include <cmath>

namespace
{
// Sixteen different values from 0.5 to 8, none of them zero, so a moved element or a changed sign
// can't go unnoticed. All are exact in binary.
Matrix4x4f SampleProjection()
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = float(i + 1) * 0.5f;
    return m;
}

// Stricter than comparing floats, as it also tells 0 from -0.
bool SameBits(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
}
}  // namespace

TEST(GfxDeviceBase, ConstructionSetsBuiltinDefaultsAndStateCaches)
{
    ScopedRecordingDevice device;
    const BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    for (int i = 0; i < kBuiltinVectorParamCount; ++i)
    {
        const Vector4f& v = values.GetVectorParam(i);
        // The eight light positions start as (1, 0, 0, 0), and the other vectors start at zero.
        const float expectedX = (i >= kShaderVecLightPosition0 && i < kShaderVecLightPosition0 + 8) ? 1.0f : 0.0f;
        EXPECT_EQ(v, Vector4f(expectedX, 0, 0, 0)) << "vector " << i;
    }
    for (int i = 0; i < kBuiltinMatrixParamCount; ++i)
        for (int e = 0; e < 16; ++e)
            EXPECT_EQ(values.GetMatrixParam(i)[e], 0.0f);
    for (int i = 0; i < kBuiltinTextureCount; ++i)
    {
        EXPECT_EQ(device->GetBuiltinTexEnv(i).textureDimension, Lumaform::kTexDimAny);
        EXPECT_EQ(device->GetBuiltinTexEnv(i).textureID, 0);
    }
    // The cull mode and the fog mode begin at the same -1 that an invalidation puts back, as a
    // later test shows.
    EXPECT_EQ(device->GetForceCullMode(), -1);
    EXPECT_EQ(device->GetRenderTargetWord(), -1);
    EXPECT_EQ(device->GetFogParams().mode, -1);
    EXPECT_FALSE(device->GetBackBufferColorSurface().IsValid());
    EXPECT_EQ(device->GetStageProgramRecord(kShaderVertex)->id, -1);
    // Both stages begin with one shared record, so it must not be changed as if it belonged to a
    // single stage.
    EXPECT_EQ(device->GetStageProgramRecord(kShaderVertex), device->GetStageProgramRecord(kShaderFragment));
}

TEST(GfxDeviceBase, InvertProjectionFlipsOnlyOnChangeAndRestores)
{
    ScopedRecordingDevice device;
    const Matrix4x4f original = SampleProjection();
    device->SetBuiltinMatrix(kShaderMatProj, original);
    const BuiltinShaderParamValues& values = device->GetBuiltinParamValues();

    device->SetInvertProjectionMatrix(true);
    // The repeated call must do nothing; a second negation would quietly restore the original
    // signs.
    device->SetInvertProjectionMatrix(true);
    Matrix4x4f expected = original;
    // Only two elements of row 1 change sign. The elements at columns 0 and 2 stay, although the
    // sample matrix has values there.
    expected.Get(1, 1) = -expected.Get(1, 1);
    expected.Get(1, 3) = -expected.Get(1, 3);
    EXPECT_TRUE(SameBits(values.GetMatrixParam(kShaderMatProj), expected));
    EXPECT_EQ(values.GetVectorParam(kShaderVecProjectionParams).x, -1.0f);
    EXPECT_TRUE(device->GetInvertProjectionMatrix());

    device->SetInvertProjectionMatrix(false);
    EXPECT_TRUE(SameBits(values.GetMatrixParam(kShaderMatProj), original));
    // The x of the projection parameters is 0 on a new device; it gets its 1 only from switching
    // the inversion off.
    EXPECT_EQ(values.GetVectorParam(kShaderVecProjectionParams).x, 1.0f);
}

TEST(GfxDeviceBase, DeviceProjectionMatrixForEachClipSpace)
{
    ScopedRecordingDevice device;
    const Matrix4x4f original = SampleProjection();

    Matrix4x4f gl = original;
    // With the first flag true the matrix stays as it is, even though the second flag asks for a
    // flip.
    device->CalculateDeviceProjectionMatrix(gl, true, true);
    EXPECT_TRUE(SameBits(gl, original));

    Matrix4x4f flipped = original;
    device->CalculateDeviceProjectionMatrix(flipped, false, true);
    Matrix4x4f plain = original;
    device->CalculateDeviceProjectionMatrix(plain, false, false);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(flipped.Get(0, c), original.Get(0, c));
        // Here the whole of row 1 is negated, unlike SetInvertProjectionMatrix, which changes two
        // elements.
        EXPECT_EQ(flipped.Get(1, c), -original.Get(1, c));
        EXPECT_EQ(plain.Get(1, c), original.Get(1, c));
        // Half of row 2 plus half of row 3 moves depth from the range -w to w into 0 to w: z = -w
        // gives 0 and z = w gives w. The flip has no part in this, so both matrices get the same
        // row 2.
        EXPECT_FLOAT_EQ(flipped.Get(2, c), 0.5f * original.Get(2, c) + 0.5f * original.Get(3, c));
        EXPECT_EQ(flipped.Get(3, c), original.Get(3, c));
        EXPECT_EQ(plain.Get(2, c), flipped.Get(2, c));
    }
}

TEST(GfxDeviceBase, WorldMatrixAndTypeInvertsFrontFaceFromMirrorBit)
{
    ScopedRecordingDevice device;
    Matrix4x4f m;
    m.SetIdentity();
    // Type 4 has the bit of value 4 set and asks for an inverted front face. Type 3 has only the
    // bits of 1 and 2, so the second call must switch the inversion off again.
    device->SetWorldMatrixAndType(m, 4);
    device->SetWorldMatrixAndType(m, 3);
    const std::vector<std::string> expected = {"SetWorldMatrix", "SetInvertFrontFace true", "SetWorldMatrix",
                                               "SetInvertFrontFace false"};
    EXPECT_EQ(device->calls, expected);
}

TEST(GfxDeviceBase, LODFadeQuantisesToSixteenths)
{
    ScopedRecordingDevice device;
    // x keeps the fade as given, while y is cut down to sixteenths and stops at 15/16. So 0.5
    // gives 8/16, 0.03 * 16 = 0.48 gives 0, and both 1.0 and 2.0 end at 0.9375.
    const struct { float fade; Vector4f expected; } cases[] = {
        {1.0f, Vector4f(1.0f, 0.9375f, 0, 0)},
        {0.5f, Vector4f(0.5f, 0.5f, 0, 0)},
        {0.03f, Vector4f(0.03f, 0.0f, 0, 0)},
        {2.0f, Vector4f(2.0f, 0.9375f, 0, 0)},
    };
    for (const auto& c : cases)
    {
        device->SetLODFade(c.fade);
        EXPECT_EQ(device->GetBuiltinParamValues().GetVectorParam(kShaderVecLODFade), c.expected) << c.fade;
    }
}

TEST(GfxDeviceBase, ScaleOffsetSetsVectorAndLightmapMatrix)
{
    ScopedRecordingDevice device;
    device->SetScaleOffsetVector(Vector4f(2, 3, 4, 5));
    const BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    EXPECT_EQ(values.GetVectorParam(kShaderVecLightmapST), Vector4f(2, 3, 4, 5));
    Matrix4x4f expected;
    expected.SetIdentity();
    // The scale, x and y of the vector, goes on the diagonal; the offset, z and w, goes into the
    // last column.
    expected.Get(0, 0) = 2;
    expected.Get(1, 1) = 3;
    expected.Get(0, 3) = 4;
    expected.Get(1, 3) = 5;
    EXPECT_TRUE(SameBits(values.GetMatrixParam(kShaderMatLightmapMatrix), expected));
}

// With this view a point (x, y, z) becomes (y + 10, x + 20, z + 30) and a direction becomes (y, x,
// z). A skipped transform, or a translation wrongly applied to a direction, is therefore easy to
// see in the results.
class GfxDeviceLightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A view that swaps x and y and moves by (10, 20, 30).
        view.SetIdentity();
        view.Get(0, 0) = 0; view.Get(0, 1) = 1;
        view.Get(1, 0) = 1; view.Get(1, 1) = 0;
        view.Get(0, 3) = 10; view.Get(1, 3) = 20; view.Get(2, 3) = 30;
        device->SetViewMatrix(view);
    }
    // Refers to the device's live values, so a result that must survive another SetLight has to be
    // copied.
    const Vector4f& Vec(int index) { return device->GetBuiltinParamValues().GetVectorParam(index); }

    ScopedRecordingDevice device;
    Matrix4x4f view;
};

TEST_F(GfxDeviceLightTest, DirectionalLightUsesNegatedViewDirection)
{
    GfxVertexLight light;
    light.type = kGfxLightDirectional;
    light.position = Vector4f(1, 2, 3, 0);
    light.color = Vector4f(0.1f, 0.2f, 0.3f, 1);
    light.range = 5;
    light.quadAtten = 0.25f;
    device->SetLight(2, light);
    EXPECT_EQ(Vec(kShaderVecLightColor0 + 2), light.color);
    // The direction (1, 2, 3) becomes (2, 1, 3) in view space and is then negated. A w of 0 marks
    // it as a direction, so the translation is left out.
    EXPECT_EQ(Vec(kShaderVecLightPosition0 + 2), Vector4f(-2, -1, -3, 0));
    EXPECT_EQ(Vec(kShaderVecSpotDirection0 + 2), Vector4f(0, 0, 1, 0));
    // Without a cone, x and y are fixed at -1 and 1. z is the quadratic attenuation and w the
    // squared range, 5 * 5.
    EXPECT_EQ(Vec(kShaderVecLightAtten0 + 2), Vector4f(-1, 1, 0.25f, 25));
}

TEST_F(GfxDeviceLightTest, PointLightAndSpotAngleZeroAreTreatedAlike)
{
    GfxVertexLight light;
    light.type = 2;
    light.position = Vector4f(1, 2, 3, 7);
    light.spotDirection = Vector4f(0, 0, -1, 0);
    light.spotAngle = 0.0f;
    light.range = 2;
    device->SetLight(0, light);
    // (1, 2, 3) swaps to (2, 1, 3) and moves to (12, 21, 33). The w of 7 is not kept; 1 is stored
    // for a position.
    EXPECT_EQ(Vec(kShaderVecLightPosition0), Vector4f(12, 21, 33, 1));
    EXPECT_EQ(Vec(kShaderVecSpotDirection0), Vector4f(0, 0, 1, 0));
    EXPECT_EQ(Vec(kShaderVecLightAtten0), Vector4f(-1, 1, 0, 4));
}

TEST_F(GfxDeviceLightTest, SpotLightAttenuationFromConeAngle)
{
    GfxVertexLight light;
    light.type = 0;
    light.position = Vector4f(0, 0, 0, 1);
    light.spotDirection = Vector4f(1, 0, 0, 0);
    light.spotAngle = 60.0f;
    light.range = 3;
    light.quadAtten = 0.5f;
    device->SetLight(7, light);
    // The cone angle in radians, a third of pi for 60 degrees.
    const float a = 60.0f / 360.0f * 2.0f * 3.14159265f;
    // The light falls off between a quarter and a half of the cone angle, here 15 and 30 degrees.
    // The cosines are about 0.966 and 0.866, so the stored factor 1 / (c1 - c2) is about 10.01.
    const float c1 = std::cos(a / 4), c2 = std::cos(a / 2);
    // The spot direction is handled like a directional light: (1, 0, 0) becomes (0, 1, 0) in view
    // space and is negated.
    EXPECT_EQ(Vec(kShaderVecSpotDirection0 + 7), Vector4f(0, -1, 0, 0));
    const Vector4f atten = Vec(kShaderVecLightAtten0 + 7);
    EXPECT_FLOAT_EQ(atten.x, c2);
    EXPECT_FLOAT_EQ(atten.y, 1.0f / (c1 - c2));
    EXPECT_EQ(atten.z, 0.5f);
    EXPECT_EQ(atten.w, 9.0f);

    // Out-of-range indices touch nothing.
    const BuiltinShaderParamValues before = device->GetBuiltinParamValues();
    // Light 7, set above, is the last one. Without the limit, index 8 would spill into the entries
    // behind each group of eight.
    device->SetLightShaderParams(8, light);
    device->SetLightShaderParams(-1, light);
    EXPECT_EQ(std::memcmp(&before, &device->GetBuiltinParamValues(), sizeof(before)), 0);
}

TEST(GfxDeviceBase, InvalidateStateForgetsCachesAndPluginEventsInvalidate)
{
    ScopedRecordingDevice device;
    // Both values are moved away from their defaults first, so the checks can see them being
    // forgotten.
    device->SetUserBackfaceMode(true);
    device->SetForceCullMode(2);
    device->BeginPluginEvent();
    EXPECT_FALSE(device->GetUserBackfaceMode());
    EXPECT_EQ(device->GetForceCullMode(), -1);
    const GfxFogParams& fog = device->GetFogParams();
    EXPECT_EQ(fog.mode, -1);
    EXPECT_EQ(fog.color, Vector4f(-1, -1, -1, -1));
    EXPECT_EQ(fog.start, -1.0f);
    EXPECT_EQ(fog.end, -1.0f);
    EXPECT_EQ(fog.density, -1.0f);
    device->EndPluginEvent();
    // One invalidation when the event begins and one when it ends, so cached state isn't carried
    // into the event or out of it.
    EXPECT_EQ(device->invalidateCount, 2);
}

TEST(GfxDeviceBase, MisuseIsReportedAndChangesNothing)
{
    ScopedRecordingDevice device;
    LogCapture log;
    // The property references are never read by a device that cannot record.
    alignas(16) static unsigned char storage[64] = {};
    const Lumaform::StateValue& value = *reinterpret_cast<const Lumaform::StateValue*>(storage);
    const Lumaform::StateVector& vector = *reinterpret_cast<const Lumaform::StateVector*>(storage);
    device->RecordSetBlendState(nullptr, value, nullptr, nullptr);
    device->RecordSetMaterial(vector, vector, vector, vector, value, nullptr, nullptr);
    device->RecordSetColor(vector, nullptr, nullptr);
    device->RecordEnableFog(1, vector, value, value, value, nullptr, nullptr);
    Lumaform::SubProgram* programs[kShaderTypeCount] = {};
    device->SetShadersMainThread(programs, nullptr, nullptr);
    device->ImmediateShape(2, 0, 0, 0, 1);
    device->ImmediateShape(0, 0, 0, 0, 1);
    device->ImmediateShape(1, 0, 0, 0, 1);

    // Four reports come from the Record calls, one from SetShadersMainThread and one from shape 2.
    // Shapes 0 and 1 are known and report nothing.
    ASSERT_EQ(log.reports.size(), 6u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(log.reports[i].message, "GfxDevice does not support recording");
        EXPECT_EQ(log.reports[i].mode, LogModeError);
    }
    EXPECT_EQ(log.reports[4].message, "Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
    EXPECT_EQ(log.reports[4].mode, LogModeError);
    EXPECT_EQ(log.reports[5].message, "Unknown ImmediateShape");
    EXPECT_EQ(log.reports[5].mode, 0x8011);
    // The call is refused as well as reported; it is not passed on to the threadable version.
    EXPECT_FALSE(device->Called("SetShadersThreadable"));
}

TEST(GfxDeviceBase, SimpleBaseSlots)
{
    ScopedRecordingDevice device;
    GetGraphicsCaps().maxRenderTextureSize = 2048;
    // The limit itself is still allowed, and each side is checked on its own.
    EXPECT_TRUE(device->IsRenderTargetSizeSupported(2048, 2048));
    EXPECT_FALSE(device->IsRenderTargetSizeSupported(2049, 16));
    EXPECT_FALSE(device->IsRenderTargetSizeSupported(16, 2049));

    RenderSurfaceBase color, depth;
    device->SetBackBufferColorSurface(RenderSurfaceHandle(&color));
    device->SetBackBufferDepthSurface(RenderSurfaceHandle(&depth));
    EXPECT_EQ(device->GetBackBufferColorSurface().object, &color);
    EXPECT_EQ(device->GetBackBufferDepthSurface().object, &depth);

    device->DestroyGpuProgram(nullptr);
    // The base version reaches PresentFrame, which the recorded call shows.
    device->PresentToDisplay(nullptr);
    EXPECT_TRUE(device->Called("PresentFrame"));
    EXPECT_TRUE(device->HandleInvalidState());
    EXPECT_TRUE(device->IsThreadSafe());
    EXPECT_EQ(device->GetDefaultRTFormat(), 0);
    EXPECT_EQ(device->GetDefaultHDRRTFormat(), 2);
    // recordBuffers is left off here, so the device gives no buffers, and callers must cope with
    // null.
    EXPECT_EQ(device->CreateIndexBuffer(), nullptr);
    EXPECT_EQ(device->BeginWriteVertices(nullptr, 0, 16), nullptr);
    int a = 0, b = 0;
    device->GetTextureUploadInfo(1, 2, 3, 4, 5, 6, &a, &b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    device->SetStencilReference(7);
    device->SetDeviceIntParam(3);
    device->SetGlobalDepthBias(1.5f, 2.5f);
    EXPECT_EQ(device->GetStencilReference(), 7);
    EXPECT_EQ(device->GetDeviceIntParam(), 3);
    EXPECT_EQ(device->GetGlobalDepthBias(), 1.5f);
    EXPECT_EQ(device->GetGlobalSlopeDepthBias(), 2.5f);
}

TEST(GfxDeviceBase, BufferListsLinkOnceAtTheFront)
{
    // Declared before the device, so the device is destroyed first, while b is still registered.
    VertexBuffer a, b;
    ScopedRecordingDevice device;
    device->RegisterVertexBuffer(&a);
    device->RegisterVertexBuffer(&b);
    // Registering again moves the buffer to the front and doesn't link it twice: the order b, a
    // becomes a, b.
    device->RegisterVertexBuffer(&a);
    const GfxBufferListNode& head = device->GetVertexBufferList();
    ASSERT_EQ(head.GetNext(), &a);
    ASSERT_EQ(a.GetNext(), &b);
    // The list is a ring through its head, so the last buffer points back to the head and not to
    // null.
    ASSERT_EQ(b.GetNext(), &head);
    EXPECT_EQ(head.GetPrev(), &b);

    device->UnregisterVertexBuffer(&a);
    EXPECT_FALSE(a.IsInList());
    EXPECT_EQ(head.GetNext(), &b);
    // An empty list is a head that points to itself. This also shows that the vertex buffers
    // didn't end up in the index list.
    EXPECT_EQ(device->GetIndexBufferList().GetNext(), &device->GetIndexBufferList());

    {
        // A buffer deleted while registered takes itself out of the list.
        VertexBuffer c;
        device->RegisterVertexBuffer(&c);
        EXPECT_EQ(head.GetNext(), &c);
    }
    EXPECT_EQ(head.GetNext(), &b);
    EXPECT_EQ(b.GetPrev(), &head);
}

TEST(GfxDeviceBase, BuffersOutliveTheirDevice)
{
    InitializeMemoryLabelIDs();
    VertexBuffer buffer;
    // Made by hand, not scoped, so that it can be deleted while the buffer is still alive.
    RecordingGfxDevice* device = RecordingGfxDevice::Create();
    device->RegisterVertexBuffer(&buffer);
    device->DeleteDevice();
    // The device must unlink its buffers when it goes; otherwise the buffer's own destructor would
    // later reach into the freed list.
    EXPECT_FALSE(buffer.IsInList());
}

TEST(GfxDeviceBase, DynamicVBOIsCreatedOnceOnFirstUse)
{
    ScopedRecordingDevice device;
    EXPECT_EQ(device->dynamicVBOsCreated, 0);
    DynamicVBO& first = device->GetDynamicVBO();
    DynamicVBO& second = device->GetDynamicVBO();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(device->dynamicVBOsCreated, 1);
}

TEST(GfxDeviceBase, DeviceWithoutDynamicVBOGivesNoChunks)
{
    ScopedRecordingDevice device;
    // Has to be set before the first GetDynamicVBO, because the object made then is kept.
    device->createNoDynamicVBO = true;
    LogCapture log;
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    // GetDynamicVBO returns a reference, so there is an object to call even here. It refuses the
    // chunk, leaves the outputs alone and reports once.
    EXPECT_FALSE(device->GetDynamicVBO().GetChunk(16, 4, 0, kPrimitiveTriangles, &vertices, &indices));
    EXPECT_EQ(vertices, nullptr);
    EXPECT_EQ(log.reports.size(), 1u);
}

TEST(GfxDeviceBase, StatisticsSlotsAddToTheirGroups)
{
    ScopedRecordingDevice device;
    // The arguments are primitives, vertices and sub-meshes, and the call counts as one draw. The
    // static version below counts one batch of 3 draws in fields of its own, so primitives stays
    // 10 and doesn't become 15.
    device->AddBatchStats(10, 30, 2);
    device->AddStaticBatchStats(5, 15, 3);
    device->IncrementSetPassCount();
    device->IncrementSetPassCount();
    const GfxDeviceStats::DrawStats& draw = device->GetFrameStats().GetDrawStats();
    EXPECT_EQ(draw.draws, 1);
    EXPECT_EQ(draw.subMeshes, 2);
    EXPECT_EQ(draw.primitives, 10);
    EXPECT_EQ(draw.vertices, 30);
    EXPECT_EQ(draw.batches, 1);
    EXPECT_EQ(draw.batchedDraws, 3);
    EXPECT_EQ(draw.batchedPrimitives, 5);
    EXPECT_EQ(draw.batchedVertices, 15);
    EXPECT_EQ(draw.setPassCalls, 2);
}

namespace
{
// Counts its destruction into the test's own counter.
class CountingMeshData : public SharedMeshData
{
public:
    // Keeps a reference to the counter, so the counter must outlive the object.
    explicit CountingMeshData(int& destroyed) : m_Destroyed(destroyed) {}
    ~CountingMeshData() override { ++m_Destroyed; }

private:
    int& m_Destroyed;
};
}  // namespace

TEST(GfxDeviceBase, ReleaseSharedMeshDataDropsOneReference)
{
    ScopedRecordingDevice device;
    int destroyed = 0;
    CountingMeshData* data = QuarnNew<CountingMeshData>(kMemVertexData, destroyed);
    // A new object already holds one reference, so there are two now. The first release leaves 1
    // and the second destroys the object.
    data->AddRef();
    device->ReleaseSharedMeshData(data);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(data->GetRefCount(), 1);
    device->ReleaseSharedMeshData(data);
    EXPECT_EQ(destroyed, 1);
    // Null is accepted and does nothing.
    device->ReleaseSharedMeshData(nullptr);
}

TEST(GfxDeviceBase, PrimitiveCountsPerTopology)
{
    // Separate shapes divide, 12 / 3, 12 / 4 and 12 / 2, while strips share vertices and subtract:
    // 12 - 2 triangles and 12 - 1 lines.
    EXPECT_EQ(GetPrimitiveCount(12, kPrimitiveTriangles), 4);
    EXPECT_EQ(GetPrimitiveCount(12, kPrimitiveTriangleStrip), 10);
    EXPECT_EQ(GetPrimitiveCount(12, kPrimitiveQuads), 3);
    EXPECT_EQ(GetPrimitiveCount(12, kPrimitiveLines), 6);
    EXPECT_EQ(GetPrimitiveCount(12, kPrimitiveLineStrip), 11);
    EXPECT_EQ(GetPrimitiveCount(12, kPrimitivePoints), 12);
    // Too few vertices give 0, not the negative number the subtraction alone would give: 1 - 2 and
    // 0 - 1.
    EXPECT_EQ(GetPrimitiveCount(1, kPrimitiveTriangleStrip), 0);
    EXPECT_EQ(GetPrimitiveCount(0, kPrimitiveLineStrip), 0);
}
