/*
 * Checks how GpuProgramParameters gathers shader parameters by name and packs their values, and
 * how GfxPatchInfo notes which packed values did not come from the material sheet. Parameters
 * enter through the Add calls, are sorted and indexed when the set is made ready, and are then
 * written by PrepareValues as one block of bytes. Values come from a material sheet, a global
 * sheet and the device's built-in values, so the tests fill those first. The recording tests build
 * the expected bytes and patch lists by hand and compare them with the result. Names are handled
 * as FastPropertyName ids, which also decide the sort order.
 */
#include "GfxTestHelpers.h"
#include "gfx/device/GpuProgramParameters.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include <cstring>
#include <vector>

namespace
{
// An unknown name is registered and a known one gives back its old id, so a test may call this
// before or after the parameter is added.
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
    // A vector takes four floats (16), a 4x4 matrix a four-byte count plus 16 floats (68), a
    // texture binding 16 and a buffer pointer 8, which makes 108 bytes.
    EXPECT_EQ(params.GetValuesSize(), 16 + 68 + 16 + 8);
    EXPECT_EQ(params.GetStatus(), GpuProgramParameters::kStatusChanged);

    // The set has not been made ready yet, so the entries still stand in the order of the Add
    // calls and the matrix is at index 1.
    const GpuProgramParameters::ValueParameter& matrix = params.GetValueParams()[1];
    EXPECT_EQ(matrix.nameID, Id("_Transform"));
    EXPECT_EQ(matrix.rows, 4);
    EXPECT_EQ(matrix.isMatrix, 1);
    EXPECT_EQ(params.GetValueParams()[0].isMatrix, 0);
    // A plain vector counts as an array of one, not of zero.
    EXPECT_EQ(params.GetValueParams()[0].arraySize, 1);
    EXPECT_EQ(params.GetTextureParams()[0].dimension, 2);
}

TEST(GpuProgramParameters, BuiltinPerObjectMatrixOnlyFillsItsSlot)
{
    InitializeMemoryLabelIDs();
    GpuProgramParameters params;
    const int cb = params.AddConstantBuffer(3, 256, 0);
    // The set is made ready before the matrices are added. If a per-object matrix went into the
    // value list, the status would leave kStatusReady and the size would grow, and the checks
    // below would catch it.
    params.MakeReady();
    params.AddMatrixParam(12, 0, "glstate_matrix_mvp", 4, 4, -1, nullptr);
    params.AddMatrixParam(64, 0, "_glesNormalMatrix", 3, 3, cb, nullptr);
    EXPECT_EQ(params.GetValuesSize(), 0);
    EXPECT_EQ(params.GetStatus(), GpuProgramParameters::kStatusReady);
    EXPECT_TRUE(params.GetValueParams().empty());
    // Per-object matrices are kept in fixed slots, looked up by their built-in index instead of by
    // name. With -1 as the constant buffer the slot's buffer word stays 0.
    const BuiltinMatrixParamSlot& mvp = params.GetBuiltinMatrixSlot(kShaderInstanceMatMVP);
    EXPECT_EQ(mvp.location, 12);
    EXPECT_EQ(mvp.rows, 4);
    EXPECT_EQ(mvp.columns, 4);
    EXPECT_EQ(mvp.constantBufferWord, 0);
    const BuiltinMatrixParamSlot& normal = params.GetBuiltinMatrixSlot(kShaderInstanceMatNormalMatrix);
    EXPECT_EQ(normal.location, 64);
    // The word joins the constant buffer's id in the low 16 bits with its size in the high 16
    // bits: id 3 and size 256 give 0x01000003.
    EXPECT_EQ(normal.constantBufferWord, 3 | (256 << 16));
    // A slot that no parameter has filled is recognised by location -1, since 0 can be a real
    // location.
    EXPECT_EQ(params.GetBuiltinMatrixSlot(kShaderInstanceMatMV).location, -1);
}

// On OpenGL ES the bind index is the position in the list, so gaps must be filled with
// placeholders. On Metal the entry is simply appended and its bind index does not decide its
// place.
TEST(GpuProgramParameters, BufferBindIndicesOnOpenGLAndElsewhere)
{
    {
        ScopedRecordingDevice device(kGfxRendererOpenGLES3x);
        GpuProgramParameters params;
        params.AddBufferParam(3, "_Particles", nullptr, 9);
        ASSERT_EQ(params.GetBufferParams().size(), 4u);
        // The three placeholders take space in the packed block as well: 4 entries of 8 bytes are
        // 32.
        EXPECT_EQ(params.GetValuesSize(), 32);
        for (int i = 0; i < 3; ++i)
        {
            // A placeholder has -1 as its name and value. Built-in ids can be negative too, but -1
            // is what marks the empty place here.
            EXPECT_EQ(params.GetBufferParams()[i].nameID, -1);
            EXPECT_EQ(params.GetBufferParams()[i].value, -1);
        }
        EXPECT_EQ(params.GetBufferParams()[3].nameID, Id("_Particles"));
        EXPECT_EQ(params.GetBufferParams()[3].bindIndex, 3);
        EXPECT_EQ(params.GetBufferParams()[3].value, 9);
        // Bind index 1 already has a place among the four, so neither the list nor the packed size
        // may grow a second time.
        params.AddBufferParam(1, "_Other", nullptr, 2);
        EXPECT_EQ(params.GetBufferParams().size(), 4u);
        EXPECT_EQ(params.GetValuesSize(), 32);
        EXPECT_EQ(params.GetStatus(), GpuProgramParameters::kStatusNew);
    }
    {
        ScopedRecordingDevice device(kGfxRendererMetal);
        GpuProgramParameters params;
        params.AddBufferParam(3, "_Particles", nullptr, 9);
        // The same call with bind index 3 gives one entry here, so code that walks this list must
        // not take a position for a bind index.
        EXPECT_EQ(params.GetBufferParams().size(), 1u);
        EXPECT_EQ(params.GetValuesSize(), 8);
    }
}

TEST(GpuProgramParameters, MakeReadySortsByNameAndIndexesEveryBuffer)
{
    InitializeMemoryLabelIDs();
    GpuProgramParameters params;
    // AddConstantBuffer returns the buffer's position in the list, and later Add calls take that
    // position to place a value inside the buffer. It is not the id passed as the first argument.
    const int cb0 = params.AddConstantBuffer(1, 64, 0);
    const int cb1 = params.AddConstantBuffer(2, 64, 1);
    const int cb2 = params.AddConstantBuffer(3, 64, 2);
    (void)cb0;
    (void)cb1;
    const int32_t late = Id("_ParamsTestLate");    // registered first: the lower id
    const int32_t early = Id("_ParamsTestEarly");
    // Guards the premise of the sort check. If the ids were not in this order, the values added
    // below would already be sorted and the test would prove nothing.
    ASSERT_LT(late, early);
    // Added with the higher id first, so making the set ready has to swap the two entries.
    params.AddVectorParam(0, 0, 4, "_ParamsTestEarly", -1, nullptr);
    params.AddVectorParam(1, 0, 4, "_ParamsTestLate", -1, nullptr);
    params.AddVectorParam(16, 0, 4, "_ParamsTestInBuffer", cb2, nullptr);

    EXPECT_EQ(params.FindValueParam(late, nullptr), nullptr);   // not indexed before it is ready
    params.MakeReadyIfDirty();
    EXPECT_EQ(params.GetStatus(), GpuProgramParameters::kStatusReady);
    // The third vector belongs to a constant buffer and is stored with that buffer, so the
    // top-level list holds two entries.
    ASSERT_EQ(params.GetValueParams().size(), 2u);
    EXPECT_EQ(params.GetValueParams()[0].nameID, late);
    EXPECT_EQ(params.GetValueParams()[1].nameID, early);
    // Neighbours may be equal but must not fall. A lookup by name relies on this order, whichever
    // buffer an entry lives in.
    for (size_t i = 1; i < params.GetNameIndex().size(); ++i)
        EXPECT_LE(params.GetNameIndex()[i - 1].nameID, params.GetNameIndex()[i].nameID);

    // Starts at 99, a position no buffer here has, so the results 2 and -1 show that the lookup
    // really writes it.
    int buffer = 99;
    const GpuProgramParameters::ValueParameter* found = params.FindValueParam(Id("_ParamsTestInBuffer"), &buffer);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(buffer, 2);
    EXPECT_EQ(found->index, 16);
    found = params.FindValueParam(early, &buffer);
    ASSERT_NE(found, nullptr);
    // A value outside the constant buffers is reported as buffer -1.
    EXPECT_EQ(buffer, -1);
    EXPECT_EQ(found->index, 0);
    EXPECT_EQ(params.FindValueParam(Id("_ParamsTestMissing"), &buffer), nullptr);

    // Two textures share one name and differ in dimension, 4 and 2. The lookup must match both
    // name and dimension, so asking for 2 finds the second entry on unit 5, and asking for 3 finds
    // nothing.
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
    // The collector is optional, and the other tests pass null. When given, it notes each user
    // property by name along with the bytes it needs.
    GpuProgramPropertyCollector collector;
    params.AddVectorParam(0, 0, 4, "_CollectA", -1, &collector);
    // The same name again, at another index. It becomes a second parameter of the program but must
    // not be counted twice by the collector.
    params.AddVectorParam(1, 0, 4, "_CollectA", -1, &collector);
    params.AddMatrixParam(2, 0, "_CollectM", 4, 4, -1, &collector);
    params.AddTextureParam(0, 0, "_CollectT", 2, &collector);
    params.AddBufferParam(0, "_CollectB", &collector, 0);
    params.AddVectorParam(3, 0, 4, "_Time", -1, &collector);                 // built-in vector
    params.AddMatrixParam(4, 0, "quarn_MatrixV", 4, 4, -1, &collector);      // built-in matrix
    params.AddTextureParam(1, 1, "quarn_Lightmap", 2, &collector);           // built-in texture
    EXPECT_EQ(collector.names.size(), 4u);
    // One _CollectA (16), the matrix (68), the texture (16) and the buffer (8) make 108. The
    // repeated vector and the three built-in names add nothing.
    EXPECT_EQ(collector.byteTotal, 16 + 68 + 16 + 8);

    // A constant buffer that does not exist is reported and nothing is added.
    params.AddVectorParam(5, 0, 4, "_CollectBad", 7, &collector);
    // Only buffer positions that AddConstantBuffer has handed out are accepted. None was added
    // here, so 7 is out of range, and the collector must not keep a name whose parameter was
    // refused.
    EXPECT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(collector.names.size(), 4u);
}

TEST(FastPropertyName, BuiltinNamesTakeTaggedIdentifiers)
{
    // The top two bits hold the tag and the rest is the index, so this name is entry 36 under its
    // tag. The expected numbers depend on the order of the built-in names, so moving one of them
    // changes its id.
    EXPECT_EQ(FastPropertyName::GetOrRegisterIndex("_ProjectionParams"), 0x40000000 | 36);
    EXPECT_EQ(FastPropertyName::GetOrRegisterIndex("glstate_light2_position"), 0x40000000 | 10);
    // The tag sets the sign bit, so the id is negative as an int32_t. Code must not treat each
    // negative id as a missing name.
    EXPECT_EQ(FastPropertyName::GetOrRegisterIndex("quarn_World2Shadow2"), int32_t(0x80000000u | 7));
    EXPECT_EQ(FastPropertyName::GetOrRegisterIndex("quarn_SpecCube1"), int32_t(0xC0000000u | 20));
    const int32_t user = FastPropertyName::GetOrRegisterIndex("_FastNameUser");
    // User ids keep both tag bits clear, which leaves the range from 0 up to 0x3FFFFFFF.
    EXPECT_GE(user, 0);
    EXPECT_LT(user, 0x40000000);
    EXPECT_EQ(FastPropertyName::GetOrRegisterIndex("_FastNameUser"), user);
    FastPropertyName name;
    name.Init("_FastNameUser");
    EXPECT_STREQ(name.GetName(), "_FastNameUser");
    // Index 10 was looked up above as glstate_light2_position, yet the id turns back into another
    // spelling. Two names may share one id, and GetName gives just one of them.
    EXPECT_STREQ(FastPropertyName(0x40000000 | 10).GetName(), "quarn_LightPosition2");
    EXPECT_STREQ(FastPropertyName().GetName(), "<noninit>");
    // An untagged index far beyond the registered names gives the same text as a default name
    // instead of reading past the table.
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
    // The global sheet holds a different value under the same name, so a lookup in the wrong order
    // would show up as nines.
    global.SetVector(FastPropertyName(Id("_Tint")), Vector4f(9, 9, 9, 9));
    // Set in the global sheet alone, so the lookup must go on after the material sheet fails to
    // give a value.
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
    // The 16 extra bytes are a guard. The first of them must still be 0xEE after the call, which
    // shows that the writing stopped at the announced size.
    std::vector<uint8_t> block(size_t(params.GetValuesSize()) + 16, 0xEE);
    uint8_t* end = params.PrepareValues(&material, &global, block.data());
    ASSERT_EQ(end - block.data(), params.GetValuesSize());
    EXPECT_EQ(block[size_t(params.GetValuesSize())], 0xEE) << "written past the block";

    const uint8_t* at = block.data();
    // Reads floats and moves the shared cursor on. Each branch of the loop must consume exactly
    // its own value, or the ones after it are read from the wrong place.
    auto floats = [&](size_t count) {
        std::vector<float> values(count);
        memcpy(values.data(), at, count * sizeof(float));
        at += count * sizeof(float);
        return values;
    };
    // The list is walked after PrepareValues, so it is in the order the block was written. That
    // order depends on the ids, so entries are told apart by name and not by position.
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
            // A matrix starts with its float count, which makes it 4 + 64 bytes and leaves later
            // values aligned to four bytes.
            uint32_t count = 0;
            memcpy(&count, at, 4);
            at += 4;
            EXPECT_EQ(count, 16u);
            EXPECT_EQ(floats(16), std::vector<float>(transform.m_Data, transform.m_Data + 16));
        }
    }
    // The values before it take 3 * 16 + 68 = 116 bytes, which is not a multiple of 8, so the id
    // is copied out instead of read through a pointer.
    int64_t texture = 0;
    memcpy(&texture, at, 8);
    EXPECT_EQ(texture, 7);
    // The dimension shares its byte with other bits, so it is masked to the low four before the
    // comparison.
    EXPECT_EQ(at[12] & 0xF, 2);
}

#include "gfx/device/GfxPatchInfo.h"
#include "render/shaders/lumaform/StateValue.h"
#include <map>

namespace
{
// A plain copy of a patch entry. Equality and printing are defined for it below so that whole
// lists can be compared in one check.
struct ExpectedPatch
{
    int32_t nameID;
    // Compared as an address, not by the value it points to. Null means that the value was a
    // default and has no place to be read from.
    const void* source;
    uint32_t offset;
};
std::vector<ExpectedPatch> Entries(const GfxPatchArray<GfxPatch>& list)
{
    std::vector<ExpectedPatch> entries;
    for (const GfxPatch& patch : list)
        entries.push_back(ExpectedPatch{patch.nameID, patch.source, patch.offset});
    return entries;
}
// Must stay in the namespace of ExpectedPatch: the comparison of two vectors finds it through the
// type of their elements.
bool operator==(const ExpectedPatch& a, const ExpectedPatch& b)
{
    return a.nameID == b.nameID && a.source == b.source && a.offset == b.offset;
}
std::ostream& operator<<(std::ostream& out, const ExpectedPatch& p)
{
    return out << "{" << FastPropertyName(p.nameID).GetName() << ", " << p.source << ", " << p.offset << "}";
}
// Copies the raw bytes of the value, padding included. T must be a plain type, and one with
// padding has to be cleared first or the byte comparison may fail by chance.
template<class T>
void Append(std::vector<uint8_t>& block, const T& value)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    block.insert(block.end(), bytes, bytes + sizeof(T));
}
}  // namespace

// A program with floats, vectors, a matrix, a constant buffer, textures and a
// buffer, recorded at an offset of 16 into the recording's data: the block
// is compared byte for byte, and every value that came from the global
// sheet, the built-in values or a default has its patch entry.
TEST(GpuProgramParameters, PrepareValuesRecordsTheBlockAndItsPatchEntries)
{
    ScopedRecordingDevice device(kGfxRendererOpenGLES3x);
    const Vector4f ambient(0.1f, 0.2f, 0.3f, 1.0f);
    device->GetBuiltinParamValues().SetVectorParam(kShaderVecLightModelAmbient, ambient);
    Lumaform::PropertySheet material;
    Lumaform::PropertySheet global;
    Matrix4x4f transform;
    for (int i = 0; i < 16; ++i)
        transform.m_Data[i] = float(i) + 0.5f;
    material.SetVector(FastPropertyName(Id("_RecTint")), Vector4f(1, 2, 3, 4));
    material.SetMatrix(FastPropertyName(Id("_RecTransform")), transform);
    global.SetFloat(FastPropertyName(Id("_RecCutoff")), 0.25f);
    global.SetVector(FastPropertyName(Id("_RecBufferColor")), Vector4f(5, 6, 7, 8));
    material.SetTextureWithPlacement(FastPropertyName(Id("_RecMainTex")), TextureID(7), 2, 2, 0.5f, 0.5f, 1, 1);
    global.SetTextureWithPlacement(FastPropertyName(Id("_RecGlobalTex")), TextureID(9), 4, 4, 0.25f, 0.25f, 1, 1);
    // Only the address of this object matters. It is what the block stores for a buffer.
    int bufferObject = 0;
    global.SetBuffer(FastPropertyName(Id("_RecData")), &bufferObject);

    GpuProgramParameters params;
    const int cb = params.AddConstantBuffer(Id("_RecBlock"), 96, 0);
    params.AddVectorParam(0, 0, 4, "_RecTint", -1, nullptr);
    params.AddVectorParam(1, 0, 1, "_RecCutoff", -1, nullptr);
    // Set in neither sheet. It still packs as zeros and gets a patch entry, with a null source.
    params.AddVectorParam(2, 0, 1, "_RecMissing", -1, nullptr);
    params.AddMatrixParam(3, 0, "_RecTransform", 4, 4, -1, nullptr);
    params.AddVectorParam(4, 0, 4, "glstate_lightmodel_ambient", -1, nullptr);
    params.AddVectorParam(0, 0, 4, "_RecBufferColor", cb, nullptr);
    params.AddMatrixParam(16, 0, "_RecBufferMatrix", 4, 4, cb, nullptr);
    params.AddTextureParam(0, 0, "_RecMainTex", 2, nullptr);
    params.AddTextureParam(1, 1, "_RecGlobalTex", 2, nullptr);
    params.AddTextureParam(2, 2, "_RecNoTex", 2, nullptr);
    params.AddBufferParam(0, "_RecData", nullptr, 0);
    // Made ready before the expected bytes are built, because these are laid out by walking the
    // parameter lists and must follow the final order.
    params.MakeReady();

    // What each value packs to and, when it must be patched, where from.
    struct Value
    {
        std::vector<uint8_t> bytes;
        int kind;   // GfxPatchInfo::Kind, -1 for no patch
        // The element in the global sheet or in the built-in values that the patch entry must
        // point at, or null for a default.
        const void* source;
    };
    auto vector = [](const Vector4f& v) {
        std::vector<uint8_t> b;
        Append(b, v);
        return b;
    };
    auto matrix = [](const Matrix4x4f& m) {
        std::vector<uint8_t> b;
        Append(b, uint32_t(16));
        Append(b, m);
        return b;
    };
    // The expected sources are addresses of elements inside the global sheet, so the sheet is not
    // changed again before PrepareValues has run.
    const Lumaform::PropertySheet::FloatMap& globalFloats = global.GetFloats();
    Matrix4x4f identity;
    identity.SetIdentity();
    // Keyed by name id because the ids decide the order of the lists. The one-component _RecCutoff
    // is patched as a float although it packs to four, and a missing matrix becomes the identity.
    std::map<int32_t, Value> values = {
        {Id("_RecTint"), {vector(Vector4f(1, 2, 3, 4)), -1, nullptr}},
        {Id("_RecCutoff"), {vector(Vector4f(0.25f, 0, 0, 0)), GfxPatchInfo::kFloat,
                            &globalFloats.at(FastPropertyName(Id("_RecCutoff")))}},
        {Id("_RecMissing"), {vector(Vector4f(0, 0, 0, 0)), GfxPatchInfo::kFloat, nullptr}},
        {Id("_RecTransform"), {matrix(transform), -1, nullptr}},
        {Id("glstate_lightmodel_ambient"), {vector(ambient), GfxPatchInfo::kVector,
                                            &device->GetBuiltinParamValues().GetVectorParam(kShaderVecLightModelAmbient)}},
        {Id("_RecBufferColor"), {vector(Vector4f(5, 6, 7, 8)), GfxPatchInfo::kVector,
                                 &global.GetVectors().at(FastPropertyName(Id("_RecBufferColor")))}},
        {Id("_RecBufferMatrix"), {matrix(identity), GfxPatchInfo::kMatrix, nullptr}},
    };

    // These 16 bytes stand for data recorded earlier. They shift each patch offset by 16 and must
    // come through the call unchanged.
    std::vector<uint8_t> expected(16, 0xEE);
    std::vector<ExpectedPatch> patches[GfxPatchInfo::kValueKindCount];
    auto pack = [&](const GpuProgramParameters::ValueParameterArray& set) {
        for (const GpuProgramParameters::ValueParameter& param : set)
        {
            const Value& value = values.at(param.nameID);
            // A matrix patch points at the floats, behind the count. A matrix packed at offset 16
            // is patched at 20, while a vector there is patched at 16.
            const uint32_t offset = uint32_t(expected.size()) + (value.kind == GfxPatchInfo::kMatrix ? 4 : 0);
            if (value.kind >= 0)
                patches[value.kind].push_back(ExpectedPatch{param.nameID, value.source, offset});
            expected.insert(expected.end(), value.bytes.begin(), value.bytes.end());
        }
    };
    // The top-level values come first and those of the constant buffer follow. Textures and
    // buffers are appended after both.
    pack(params.GetValueParams());
    pack(params.GetConstantBuffers()[cb].valueParams);
    auto binding = [&](int64_t id) {
        Lumaform::TextureBinding b;
        // Clears padding and unused bits too, because the whole binding is compared byte for byte.
        std::memset(static_cast<void*>(&b), 0, sizeof(b));
        b.textureID = id;
        b.dimension = 2;
        Append(expected, b);
    };
    const uint32_t mainTexOffset = uint32_t(expected.size());
    binding(7);
    const uint32_t globalTexOffset = uint32_t(expected.size());
    binding(9);
    Lumaform::TextureBinding fallback;
    std::memset(static_cast<void*>(&fallback), 0, sizeof(fallback));
    // A texture found in neither sheet takes the binding of the default environment for its
    // dimension.
    Lumaform::GetDefaultTexEnv(2).PrepareTextureBinding(fallback);
    Append(expected, fallback);
    // The offset is taken before the pointer is appended, so it marks where the pointer starts.
    patches[GfxPatchInfo::kBuffer].push_back(ExpectedPatch{Id("_RecData"), &bufferObject, uint32_t(expected.size())});
    Append(expected, static_cast<void*>(&bufferObject));
    ASSERT_NE(mainTexOffset, 0u);
    // The prefix (16), top-level values (132), constant buffer values (84), three textures (48)
    // and the buffer (8) add up to 288 bytes.
    ASSERT_EQ(expected.size(), 16u + size_t(params.GetValuesSize()));

    std::vector<uint8_t> block(expected.size() + 16, 0xEE);
    GfxPatchInfo recording;
    bool notReusable = false;
    // The write position and the start of the data are passed separately, because patch offsets
    // count from the start of the data and not from this block.
    uint8_t* end = params.PrepareValues(&material, &global, block.data() + 16, block.data(), &recording, &notReusable);
    ASSERT_EQ(size_t(end - block.data()), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + expected.size()), expected);
    EXPECT_EQ(block[expected.size()], 0xEE) << "written past the block";
    // Each kind is compared, even one that expects no entries, so a patch filed under the wrong
    // kind is found on both sides.
    for (int kind = 0; kind < GfxPatchInfo::kValueKindCount; ++kind)
        EXPECT_EQ(Entries(recording.values[kind]), patches[kind]) << "kind " << kind;
    // The material's texture needs no patch. The one that fell back to the default gets none
    // either and is reported through notReusable instead.
    ASSERT_EQ(recording.textures.size(), 1u);
    EXPECT_EQ(recording.textures[0].offset, globalTexOffset);
    EXPECT_EQ(recording.textures[0].dimension, 2);
    EXPECT_EQ(recording.textures[0].texEnv, global.FindTexEnvEntry(FastPropertyName(Id("_RecGlobalTex")))->texEnv);
    EXPECT_TRUE(notReusable) << "_RecNoTex only resolves to the default environment";

    // Without a recording the same block is written, nothing else.
    std::vector<uint8_t> plain(expected.size() - 16, 0);
    bool untouched = false;
    params.PrepareValues(&material, &global, plain.data(), nullptr, nullptr, &untouched);
    EXPECT_EQ(plain, std::vector<uint8_t>(expected.begin() + 16, expected.end()));
    // The flag belongs to recording. Without one it stays false, although _RecNoTex falls back to
    // the default here as well.
    EXPECT_FALSE(untouched);
}

// The resolution of recorded state values: a literal is written as it is,
// a value of the material sheet needs no patch, one of the global sheet or a
// default gets one; a vector without a name resolves component by component.
TEST(GfxPatchInfo, RecordedStateValuesAreResolvedAndPatched)
{
    ScopedRecordingDevice device(kGfxRendererOpenGLES3x);
    Lumaform::PropertySheet material;
    Lumaform::PropertySheet global;
    material.SetFloat(FastPropertyName(Id("_ResMat")), 2.0f);
    global.SetFloat(FastPropertyName(Id("_ResGlobal")), 3.0f);
    global.SetVector(FastPropertyName(Id("_ResColor")), Vector4f(1, 0.5f, 0.25f, 1));
    const float* globalFloat = &global.GetFloats().at(FastPropertyName(Id("_ResGlobal")));

    struct Case
    {
        // Index -1 marks a literal. With a name, the number beside it is ignored: the last case
        // holds 9 but its name is found nowhere, so it resolves to 0.
        Lumaform::StateValue value;
        float expected;
        bool patched;
        const void* source;
    } cases[] = {
        {Lumaform::StateValue(7.0f, -1), 7.0f, false, nullptr},
        {Lumaform::StateValue(0.0f, Id("_ResMat")), 2.0f, false, nullptr},
        {Lumaform::StateValue(0.0f, Id("_ResGlobal")), 3.0f, true, globalFloat},
        {Lumaform::StateValue(9.0f, Id("_ResNowhere")), 0.0f, true, nullptr},
    };
    float data[8] = {};
    for (const Case& c : cases)
    {
        GfxPatchInfo patches;
        // Writes the fourth float of data, so the patch offset is 3 * 4 = 12 bytes from the start.
        ResolveFloatForRecording(patches, c.value, &data[3], data, &material, &global);
        EXPECT_EQ(data[3], c.expected) << c.value.name.index;
        ASSERT_EQ(patches.floats().size(), c.patched ? 1u : 0u) << c.value.name.index;
        if (c.patched)
        {
            EXPECT_EQ(Entries(patches.floats())[0], (ExpectedPatch{c.value.name.index, c.source, 12}));
        }
    }

    GfxPatchInfo patches;
    Lumaform::StateVector whole;
    whole.name = FastPropertyName(Id("_ResColor"));
    Vector4f out[2];
    ResolveVectorForRecording(patches, whole, &out[1], out, &material, &global);
    EXPECT_EQ(out[1], Vector4f(1, 0.5f, 0.25f, 1));
    ASSERT_EQ(patches.vectors().size(), 1u);
    // The vector is written to out[1], which starts 16 bytes into the data. Being named as a
    // whole, it gets one vector patch and no float patches.
    EXPECT_EQ(patches.vectors()[0].offset, 16u);
    Lumaform::StateVector parts;
    parts.components[0] = Lumaform::StateValue(4.0f, -1);
    parts.components[1] = Lumaform::StateValue(0.0f, Id("_ResMat"));
    parts.components[2] = Lumaform::StateValue(0.0f, Id("_ResGlobal"));
    parts.components[3] = Lumaform::StateValue(0.0f, Id("_ResNowhere"));
    ResolveVectorForRecording(patches, parts, &out[0], out, &material, &global);
    // The parts come from a literal, the material sheet, the global sheet and a default in turn.
    // Only the last two are patched, at offsets 8 and 12.
    EXPECT_EQ(out[0], Vector4f(4, 2, 3, 0));
    EXPECT_EQ(Entries(patches.floats()),
              (std::vector<ExpectedPatch>{{Id("_ResGlobal"), globalFloat, 8}, {Id("_ResNowhere"), nullptr, 12}}));
    // Still the one entry from the named vector: components resolved singly are filed as floats.
    EXPECT_EQ(patches.vectors().size(), 1u);

    // Textures: the texel parameters come with the binding; only the default
    // environment answers false.
    material.SetTextureWithPlacement(FastPropertyName(Id("_ResTex")), TextureID(5), 2, 2, 0.5f, 0.5f, 1, 1);
    material.SetTextureScale(FastPropertyName(Id("_ResTex")), 2, 3);
    material.SetTextureOffset(FastPropertyName(Id("_ResTex")), 0.5f, 0.25f);
    // Room for two bindings of 16 bytes, one at offset 8 and one at 24, ending exactly at 40.
    uint8_t textureData[40] = {};
    Vector4f texel;
    EXPECT_TRUE(ResolveTexEnvForRecording(patches, Id("_ResTex"), 2, textureData + 8, &texel, textureData, &material, &global));
    // The scale fills the first two components and the offset the last two.
    EXPECT_EQ(texel, Vector4f(2, 3, 0.5f, 0.25f));
    int64_t id = 0;
    memcpy(&id, textureData + 8, sizeof(id));
    EXPECT_EQ(id, 5);
    EXPECT_TRUE(patches.textures.empty());
    // The texel result is optional and may be null. A false answer adds no patch, so the caller
    // has to act on it.
    EXPECT_FALSE(ResolveTexEnvForRecording(patches, Id("_ResNoTex"), 2, textureData + 24, nullptr, textureData, &material, &global));
    EXPECT_TRUE(patches.textures.empty());
}

TEST(GfxPatchInfo, PatchArraysDoubleFromOne)
{
    InitializeMemoryLabelIDs();
    GfxPatchArray<GfxPatch> list;
    std::vector<size_t> capacities;
    for (int i = 0; i < 5; ++i)
    {
        list.push_back(GfxPatch{i, nullptr, uint32_t(i)});
        capacities.push_back(list.capacity());
    }
    // Room is added only when the array is full: the first push makes room for 1, the second for
    // 2, the third for 4 and the fifth for 8.
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8}));
    // The fifth push moved the array to a larger block, so this also checks an entry written
    // during growth.
    EXPECT_EQ(list[4].offset, 4u);
    list.clear();
    EXPECT_TRUE(list.empty());
    // Clearing drops the entries but keeps the memory, so the array can be filled again without
    // growing.
    EXPECT_EQ(list.capacity(), 8u);
}
