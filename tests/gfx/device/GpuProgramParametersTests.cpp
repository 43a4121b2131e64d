#include "GfxTestHelpers.h"
#include "gfx/device/GpuProgramParameters.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include <cstring>
#include <vector>

namespace
{
int32_t Id(const char* name) { return FastPropertyName::GetOrRegisterIndex(name); }
}  // namespace

TEST(GpuProgramParameters, PackedSizePerKindOfEntry)
{
    ScopedRecordingDevice device(kGfxRendererMetal);
    GpuProgramParameters params;
    EXPECT_EQ(params.GetStatus(), GpuProgramParameters::kStatusNew);
    params.AddVectorParam(0, 0, 4, "_Color", -1, nullptr);
    params.AddMatrixParam(1, 0, "_Transform", 4, 4, -1, nullptr);
    params.AddTextureParam(0, 0, "_MainTex", 2, nullptr);
    params.AddBufferParam(0, "_Data", nullptr, 0);
    EXPECT_EQ(params.GetValuesSize(), 16 + 68 + 16 + 8);
    EXPECT_EQ(params.GetStatus(), GpuProgramParameters::kStatusChanged);

    const GpuProgramParameters::ValueParameter& matrix = params.GetValueParams()[1];
    EXPECT_EQ(matrix.nameID, Id("_Transform"));
    EXPECT_EQ(matrix.rows, 4);
    EXPECT_EQ(matrix.isMatrix, 1);
    EXPECT_EQ(params.GetValueParams()[0].isMatrix, 0);
    EXPECT_EQ(params.GetValueParams()[0].arraySize, 1);
    EXPECT_EQ(params.GetTextureParams()[0].dimension, 2);
}

TEST(GpuProgramParameters, BuiltinPerObjectMatrixOnlyFillsItsSlot)
{
    InitializeMemoryLabelIDs();
    GpuProgramParameters params;
    const int cb = params.AddConstantBuffer(3, 256, 0);
    params.MakeReady();
    params.AddMatrixParam(12, 0, "glstate_matrix_mvp", 4, 4, -1, nullptr);
    params.AddMatrixParam(64, 0, "_glesNormalMatrix", 3, 3, cb, nullptr);
    EXPECT_EQ(params.GetValuesSize(), 0);
    EXPECT_EQ(params.GetStatus(), GpuProgramParameters::kStatusReady);
    EXPECT_TRUE(params.GetValueParams().empty());
    const BuiltinMatrixParamSlot& mvp = params.GetBuiltinMatrixSlot(kShaderInstanceMatMVP);
    EXPECT_EQ(mvp.location, 12);
    EXPECT_EQ(mvp.rows, 4);
    EXPECT_EQ(mvp.columns, 4);
    EXPECT_EQ(mvp.constantBufferWord, 0);
    const BuiltinMatrixParamSlot& normal = params.GetBuiltinMatrixSlot(kShaderInstanceMatNormalMatrix);
    EXPECT_EQ(normal.location, 64);
    EXPECT_EQ(normal.constantBufferWord, 3 | (256 << 16));
    EXPECT_EQ(params.GetBuiltinMatrixSlot(kShaderInstanceMatMV).location, -1);
}

TEST(GpuProgramParameters, BufferBindIndicesOnOpenGLAndElsewhere)
{
    {
        ScopedRecordingDevice device(kGfxRendererOpenGLES3x);
        GpuProgramParameters params;
        params.AddBufferParam(3, "_Particles", nullptr, 9);
        ASSERT_EQ(params.GetBufferParams().size(), 4u);
        EXPECT_EQ(params.GetValuesSize(), 32);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(params.GetBufferParams()[i].nameID, -1);
            EXPECT_EQ(params.GetBufferParams()[i].value, -1);
        }
        EXPECT_EQ(params.GetBufferParams()[3].nameID, Id("_Particles"));
        EXPECT_EQ(params.GetBufferParams()[3].bindIndex, 3);
        EXPECT_EQ(params.GetBufferParams()[3].value, 9);
        params.AddBufferParam(1, "_Other", nullptr, 2);
        EXPECT_EQ(params.GetBufferParams().size(), 4u);
        EXPECT_EQ(params.GetValuesSize(), 32);
        EXPECT_EQ(params.GetStatus(), GpuProgramParameters::kStatusNew);
    }
    {
        ScopedRecordingDevice device(kGfxRendererMetal);
        GpuProgramParameters params;
        params.AddBufferParam(3, "_Particles", nullptr, 9);
        EXPECT_EQ(params.GetBufferParams().size(), 1u);
        EXPECT_EQ(params.GetValuesSize(), 8);
    }
}

TEST(GpuProgramParameters, MakeReadySortsByNameAndIndexesEveryBuffer)
{
    InitializeMemoryLabelIDs();
    GpuProgramParameters params;
    const int cb0 = params.AddConstantBuffer(1, 64, 0);
    const int cb1 = params.AddConstantBuffer(2, 64, 1);
    const int cb2 = params.AddConstantBuffer(3, 64, 2);
    (void)cb0;
    (void)cb1;
    const int32_t late = Id("_ParamsTestLate");    // registered first: the lower id
    const int32_t early = Id("_ParamsTestEarly");
    ASSERT_LT(late, early);
    params.AddVectorParam(0, 0, 4, "_ParamsTestEarly", -1, nullptr);
    params.AddVectorParam(1, 0, 4, "_ParamsTestLate", -1, nullptr);
    params.AddVectorParam(16, 0, 4, "_ParamsTestInBuffer", cb2, nullptr);

    EXPECT_EQ(params.FindValueParam(late, nullptr), nullptr);   // not indexed before it is ready
    params.MakeReadyIfDirty();
    EXPECT_EQ(params.GetStatus(), GpuProgramParameters::kStatusReady);
    ASSERT_EQ(params.GetValueParams().size(), 2u);
    EXPECT_EQ(params.GetValueParams()[0].nameID, late);
    EXPECT_EQ(params.GetValueParams()[1].nameID, early);
    for (size_t i = 1; i < params.GetNameIndex().size(); ++i)
        EXPECT_LE(params.GetNameIndex()[i - 1].nameID, params.GetNameIndex()[i].nameID);

    int buffer = 99;
    const GpuProgramParameters::ValueParameter* found = params.FindValueParam(Id("_ParamsTestInBuffer"), &buffer);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(buffer, 2);
    EXPECT_EQ(found->index, 16);
    found = params.FindValueParam(early, &buffer);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(buffer, -1);
    EXPECT_EQ(found->index, 0);
    EXPECT_EQ(params.FindValueParam(Id("_ParamsTestMissing"), &buffer), nullptr);

    params.AddTextureParam(3, 4, "_ParamsTestTex", 4, nullptr);
    params.AddTextureParam(5, 5, "_ParamsTestTex", 2, nullptr);
    const GpuProgramParameters::TextureParameter* texture = params.FindTextureParam(Id("_ParamsTestTex"), 2);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->textureUnit, 5);
    EXPECT_EQ(params.FindTextureParam(Id("_ParamsTestTex"), 3), nullptr);
}

TEST(GpuProgramParameters, CollectorCountsUserNamesOnce)
{
    ScopedRecordingDevice device(kGfxRendererMetal);
    LogCapture log;
    GpuProgramParameters params;
    GpuProgramPropertyCollector collector;
    params.AddVectorParam(0, 0, 4, "_CollectA", -1, &collector);
    params.AddVectorParam(1, 0, 4, "_CollectA", -1, &collector);
    params.AddMatrixParam(2, 0, "_CollectM", 4, 4, -1, &collector);
    params.AddTextureParam(0, 0, "_CollectT", 2, &collector);
    params.AddBufferParam(0, "_CollectB", &collector, 0);
    params.AddVectorParam(3, 0, 4, "_Time", -1, &collector);                 // built-in vector
    params.AddMatrixParam(4, 0, "quarn_MatrixV", 4, 4, -1, &collector);      // built-in matrix
    params.AddTextureParam(1, 1, "quarn_Lightmap", 2, &collector);           // built-in texture
    EXPECT_EQ(collector.names.size(), 4u);
    EXPECT_EQ(collector.byteTotal, 16 + 68 + 16 + 8);

    // A constant buffer that does not exist is reported and nothing is added.
    params.AddVectorParam(5, 0, 4, "_CollectBad", 7, &collector);
    EXPECT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(collector.names.size(), 4u);
}

TEST(FastPropertyName, BuiltinNamesTakeTaggedIdentifiers)
{
    EXPECT_EQ(FastPropertyName::GetOrRegisterIndex("_ProjectionParams"), 0x40000000 | 36);
    EXPECT_EQ(FastPropertyName::GetOrRegisterIndex("glstate_light2_position"), 0x40000000 | 10);
    EXPECT_EQ(FastPropertyName::GetOrRegisterIndex("quarn_World2Shadow2"), int32_t(0x80000000u | 7));
    EXPECT_EQ(FastPropertyName::GetOrRegisterIndex("quarn_SpecCube1"), int32_t(0xC0000000u | 20));
    const int32_t user = FastPropertyName::GetOrRegisterIndex("_FastNameUser");
    EXPECT_GE(user, 0);
    EXPECT_LT(user, 0x40000000);
    EXPECT_EQ(FastPropertyName::GetOrRegisterIndex("_FastNameUser"), user);
    FastPropertyName name;
    name.Init("_FastNameUser");
    EXPECT_STREQ(name.GetName(), "_FastNameUser");
    EXPECT_STREQ(FastPropertyName(0x40000000 | 10).GetName(), "quarn_LightPosition2");
    EXPECT_STREQ(FastPropertyName().GetName(), "<noninit>");
    EXPECT_STREQ(FastPropertyName(0x3FFFFFF0).GetName(), "<noninit>");
}

// The packed block takes each value from the material sheet before the
// global sheet, built-in names from the device's built-in values, in the
// ready order: values (a float as one float and three zeros, a matrix as the
// count 16 and its floats), then texture bindings, then buffers.
TEST(GpuProgramParameters, PrepareValuesPacksFromTheSheetsInTheReadyOrder)
{
    ScopedRecordingDevice device(kGfxRendererOpenGLES3x);
    device->GetBuiltinParamValues().SetVectorParam(kShaderVecLightModelAmbient, Vector4f(0.1f, 0.2f, 0.3f, 1.0f));
    Lumaform::PropertySheet material;
    Lumaform::PropertySheet global;
    material.SetVector(FastPropertyName(Id("_Tint")), Vector4f(1, 2, 3, 4));
    global.SetVector(FastPropertyName(Id("_Tint")), Vector4f(9, 9, 9, 9));
    global.SetFloat(FastPropertyName(Id("_Cutoff")), 0.5f);
    Matrix4x4f transform;
    for (int i = 0; i < 16; ++i)
        transform.m_Data[i] = float(i);
    material.SetMatrix(FastPropertyName(Id("_Transform")), transform);
    material.SetTextureWithPlacement(FastPropertyName(Id("_MainTex")), TextureID(7), 2, 2, 0.5f, 0.5f, 1.0f, 1.0f);

    GpuProgramParameters params;
    params.AddVectorParam(0, 0, 4, "_Tint", -1, nullptr);
    params.AddVectorParam(1, 0, 1, "_Cutoff", -1, nullptr);
    params.AddMatrixParam(2, 0, "_Transform", 4, 4, -1, nullptr);
    params.AddVectorParam(3, 0, 4, "glstate_lightmodel_ambient", -1, nullptr);
    params.AddTextureParam(0, 0, "_MainTex", 2, nullptr);
    std::vector<uint8_t> block(size_t(params.GetValuesSize()) + 16, 0xEE);
    uint8_t* end = params.PrepareValues(&material, &global, block.data());
    ASSERT_EQ(end - block.data(), params.GetValuesSize());
    EXPECT_EQ(block[size_t(params.GetValuesSize())], 0xEE) << "written past the block";

    const uint8_t* at = block.data();
    auto floats = [&](size_t count) {
        std::vector<float> values(count);
        memcpy(values.data(), at, count * sizeof(float));
        at += count * sizeof(float);
        return values;
    };
    for (const GpuProgramParameters::ValueParameter& param : params.GetValueParams())
    {
        if (param.nameID == Id("_Tint"))
            EXPECT_EQ(floats(4), (std::vector<float>{1, 2, 3, 4}));
        else if (param.nameID == Id("_Cutoff"))
            EXPECT_EQ(floats(4), (std::vector<float>{0.5f, 0, 0, 0}));
        else if (param.nameID == Id("glstate_lightmodel_ambient"))
            EXPECT_EQ(floats(4), (std::vector<float>{0.1f, 0.2f, 0.3f, 1.0f}));
        else
        {
            uint32_t count = 0;
            memcpy(&count, at, 4);
            at += 4;
            EXPECT_EQ(count, 16u);
            EXPECT_EQ(floats(16), std::vector<float>(transform.m_Data, transform.m_Data + 16));
        }
    }
    int64_t texture = 0;
    memcpy(&texture, at, 8);
    EXPECT_EQ(texture, 7);
    EXPECT_EQ(at[12] & 0xF, 2);
}
