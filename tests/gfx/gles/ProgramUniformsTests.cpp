/*
 * Checks how the uniforms of a linked GL program become engine parameters and how values then
 * reach them, with GL itself as the judge of locations, bindings and stored values. The first test
 * compares what DiscoverProgramUniforms records with what GL reports. The second builds a
 * UniformCacheGLES from discovered parameters and uploads through it, first from a table and then
 * from a byte stream. The order matters: the program must be linked and current, and the cache
 * built, before values are sent. The last test maps names alone and needs no device.
 */
#include "GLESTestSupport.h"
#include "LinkTestProgram.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/gles/ProgramUniformsGLES.h"
#include "gfx/gles/UniformCacheGLES.h"
#include "render/shaders/FastPropertyName.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const char* const kFragment300 = "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";

class ProgramUniformsTest : public GLESDeviceTest
{
protected:
    // Links the pair and makes the program current; 0 on failure.
    uint32_t Link(GLESApi& api, const char* vertexSource, const char* fragmentSource)
    {
        const uint32_t program = LinkTestProgram(api, vertexSource, fragmentSource);
        // glUniform calls write to the program in use, so it is made current here, before a test
        // uploads anything. A failed link returns 0 and leaves the current program as it was.
        if (program != 0)
            api.UseProgram(program, false);
        return program;
    }

    // Looks a parameter up by the index of its name. GetOrRegisterIndex adds a name it has not
    // met, so even a lookup that ends in null takes an index. The buffer, when given, receives the
    // constant buffer of the parameter.
    static const GpuProgramParameters::ValueParameter* Find(const GpuProgramParameters& params, const char* name, int* buffer = nullptr)
    {
        return params.FindValueParam(FastPropertyName::GetOrRegisterIndex(name), buffer);
    }
    static int CountNamed(const GpuProgramParameters& params, const char* name)
    {
        const int32_t id = FastPropertyName::GetOrRegisterIndex(name);
        int count = 0;
        for (const auto& entry : params.GetNameIndex())
            count += entry.nameID == id;
        return count;
    }
};
}  // namespace

TEST_F(ProgramUniformsTest, DiscoveryNamesArraysBlocksAndSamplers)
{
    GfxDeviceGLES& device = CreateDevice(2);
    GLESApi& api = device.GetApi();
    // main uses every uniform because a GLSL compiler may drop unused ones, and then GL would not
    // list them. big and colors are indexed by a vertex input, so the compiler cannot tell which
    // elements are read and has to keep the arrays whole.
    const char* vertex =
        "#version 300 es\n"
        "uniform vec4 foo[1];\n"
        "uniform vec4 bar[3];\n"
        "uniform vec4 big[120];\n"
        "uniform vec4 hlslcc_zcmpShadowParams;\n"
        "uniform mat2 twoByTwo;\n"
        "uniform mat3 threeByThree;\n"
        "uniform ivec3 counts;\n"
        "uniform uint flags;\n"
        "layout(std140) uniform Lights { vec4 pad; vec4 colors[3]; };\n"
        "in vec4 p;\n"
        "void main() {\n"
        "  vec4 v = foo[0] + bar[0] + bar[1] + bar[2] + big[int(p.w)] + hlslcc_zcmpShadowParams + colors[int(p.x)] + pad;\n"
        "  v.xy += twoByTwo * p.xy; v.xyz += threeByThree * p.xyz + vec3(counts) + float(flags);\n"
        "  gl_Position = v;\n"
        "}\n";
    const char* fragment =
        "#version 300 es\nprecision mediump float;\n"
        "uniform sampler2D first; uniform samplerCube second; uniform mediump sampler3D third;\n"
        "out vec4 c;\n"
        "void main() { c = texture(first, vec2(0.5)) + texture(second, vec3(1.0)) + texture(third, vec3(0.5)); }\n";
    uint32_t program = Link(api, vertex, fragment);
    ASSERT_NE(program, 0u) << ::testing::PrintToString(m_Log->console);

    GpuProgramParameters params;
    GpuProgramPropertyCollector names;
    m_Log->reports.clear();
    DiscoverProgramUniforms(program, params, &names, true);
    params.MakeReady();

    // foo[0] of size 1: once as foo0, at the location of foo[0].
    EXPECT_EQ(CountNamed(params, "foo0"), 1);
    ASSERT_NE(Find(params, "foo0"), nullptr);
    EXPECT_EQ(Find(params, "foo0")->index, api.gl.glGetUniformLocation(program, "foo[0]"));

    // bar[0] of size 3: the base without columns and one entry per element.
    ASSERT_NE(Find(params, "bar"), nullptr);
    EXPECT_EQ(Find(params, "bar")->columns, 0);
    for (int i = 0; i < 3; ++i)
    {
        const auto* element = Find(params, ("bar" + std::to_string(i)).c_str());
        ASSERT_NE(element, nullptr) << i;
        EXPECT_EQ(element->columns, 4);
        EXPECT_EQ(element->index, api.gl.glGetUniformLocation(program, ("bar[" + std::to_string(i) + "]").c_str()));
    }

    // Inside a block: byte offsets every 16 bytes in the block's constant buffer.
    ASSERT_EQ(params.GetConstantBuffers().size(), 1u);
    const GpuProgramParameters::ConstantBuffer& block = params.GetConstantBuffers()[0];
    EXPECT_EQ(block.nameID, FastPropertyName::GetOrRegisterIndex("Lights"));
    EXPECT_EQ(block.bindIndex, 0);
    // pad takes 16 bytes and the three elements of colors 16 each under std140: 16 + 3 * 16 = 64.
    EXPECT_EQ(block.size, 64);
    GLint binding = -1;
    api.gl.glGetActiveUniformBlockiv(program, 0, GL_UNIFORM_BLOCK_BINDING, &binding);
    EXPECT_EQ(binding, 0);
    for (int i = 0; i < 3; ++i)
    {
        int buffer = -2;
        const auto* element = Find(params, ("colors" + std::to_string(i)).c_str(), &buffer);
        ASSERT_NE(element, nullptr) << i;
        EXPECT_EQ(buffer, 0);
        // For a block member the index is a byte offset, where a uniform outside a block has its
        // GL location. pad fills bytes 0 to 15, so colors0 lies at 16, colors1 at 32 and colors2
        // at 48.
        EXPECT_EQ(element->index, 16 + 16 * i);
    }
    int padBuffer = -2;
    ASSERT_NE(Find(params, "pad", &padBuffer), nullptr);
    EXPECT_EQ(padBuffer, 0);
    EXPECT_EQ(Find(params, "pad")->index, 0);

    // Names of the shader compiler, types and data types.
    ASSERT_NE(Find(params, "ShadowParams"), nullptr);
    EXPECT_EQ(Find(params, "ShadowParams")->index, api.gl.glGetUniformLocation(program, "hlslcc_zcmpShadowParams"));
    EXPECT_EQ(Find(params, "hlslcc_zcmpShadowParams"), nullptr);
    EXPECT_EQ(Find(params, "twoByTwo"), nullptr);
    ASSERT_NE(Find(params, "threeByThree"), nullptr);
    EXPECT_EQ(Find(params, "threeByThree")->isMatrix, 1);
    EXPECT_EQ(Find(params, "threeByThree")->rows, 3);
    ASSERT_NE(Find(params, "counts"), nullptr);
    EXPECT_EQ(Find(params, "counts")->dataType, 1);
    EXPECT_EQ(Find(params, "counts")->columns, 3);
    ASSERT_NE(Find(params, "flags"), nullptr);
    EXPECT_EQ(Find(params, "flags")->dataType, 5);

    // An array of 100 or more is reported and cut to 99 elements.
    EXPECT_NE(Find(params, "big98"), nullptr);
    // big is declared with 120 elements; indices 0 to 98 make the 99 that are kept, so big99 is
    // the first one missing.
    EXPECT_EQ(Find(params, "big99"), nullptr);
    ASSERT_EQ(m_Log->reports.size(), 1u);
    EXPECT_EQ(m_Log->reports[0].message, "GLSL: array sizes larger than 99 not supported");

    // Samplers take units in the order GL lists them, and the program reads them.
    ASSERT_EQ(params.GetTextureParams().size(), 3u);
    GLint active = 0;
    api.gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &active);
    // GL may list active uniforms in an order other than the declared one, so the expected unit
    // order is read from GL here. Texture parameter n has to belong to the nth sampler GL names.
    std::vector<std::string> samplerOrder;
    for (GLint index = 0; index < active; ++index)
    {
        char name[256];
        GLint size = 0;
        GLenum type = 0;
        api.gl.glGetActiveUniform(program, GLuint(index), sizeof(name), nullptr, &size, &type, name);
        if (type == GL_SAMPLER_2D || type == GL_SAMPLER_CUBE || type == GL_SAMPLER_3D)
            samplerOrder.push_back(name);
    }
    ASSERT_EQ(samplerOrder.size(), 3u);
    const std::pair<const char*, int> dimensions[] = {{"first", 2}, {"second", 4}, {"third", 3}};
    for (int unit = 0; unit < 3; ++unit)
    {
        const GpuProgramParameters::TextureParameter& texture = params.GetTextureParams()[unit];
        EXPECT_EQ(texture.nameID, FastPropertyName::GetOrRegisterIndex(samplerOrder[unit].c_str()));
        EXPECT_EQ(texture.textureUnit, unit);
        EXPECT_EQ(texture.samplerUnit, -1);
        for (const auto& d : dimensions)
        {
            if (samplerOrder[unit] == d.first)
            {
                EXPECT_EQ(texture.dimension, d.second);
            }
        }
        // Reads the sampler uniform back from the program, which shows that discovery also wrote
        // the unit to GL and did not just record it.
        GLint bound = -1;
        api.gl.glGetUniformiv(program, api.gl.glGetUniformLocation(program, samplerOrder[unit].c_str()), &bound);
        EXPECT_EQ(bound, unit);
    }
    // User names went to the property-name set.
    EXPECT_EQ(names.names.count(FastPropertyName::GetOrRegisterIndex("foo0")), 1u);

    // Without unit assignment samplers are not recorded.
    GpuProgramParameters plain;
    DiscoverProgramUniforms(program, plain, nullptr, false);
    EXPECT_TRUE(plain.GetTextureParams().empty());
    // GL keeps a deleted program alive while it is in use, so it is released first and the delete
    // takes effect at once.
    api.UseProgram(0, false);
    api.DeleteProgram(program);
}

TEST_F(ProgramUniformsTest, UploadFromTheBuiltinTableAndFromAValueStream)
{
    GfxDeviceGLES& device = CreateDevice(2);
    GLESApi& api = device.GetApi();
    const char* vertex =
        "#version 300 es\n"
        "uniform vec4 glstate_lightmodel_ambient;\n"
        "uniform mat4 glstate_matrix_projection;\n"
        "uniform mat3 _glesNormalMatrix3;\n"
        "uniform int count;\n"
        "uniform int beyondTheTable;\n"
        "in vec4 p;\n"
        "void main() { gl_Position = glstate_matrix_projection * p + glstate_lightmodel_ambient + vec4(float(count));\n"
        "  gl_Position.x += float(beyondTheTable);\n"
        "  gl_Position.xyz += _glesNormalMatrix3 * p.xyz; }\n";
    // User names take the next free index, so whether "count" lands inside
    // the table depends on how many names the process registered before.
    // "beyondTheTable" is registered after enough others to land outside it.
    for (int i = 0; i < kBuiltinVectorParamCount; ++i)
        FastPropertyName::GetOrRegisterIndex(("uploadTableFiller" + std::to_string(i)).c_str());
    uint32_t program = Link(api, vertex, kFragment300);
    ASSERT_NE(program, 0u);
    GpuProgramParameters params;
    DiscoverProgramUniforms(program, params, nullptr, false);
    UniformCacheGLES cache;
    // The cache is built from the discovered parameters and passed to every later upload; it
    // remembers what was last sent, which is how the second table upload can skip the vectors.
    cache.Create(params);
    // The mask leaves the part of the name index that addresses the table. If this failed, the
    // later check for an untouched zero would prove nothing.
    ASSERT_GE(FastPropertyName::GetOrRegisterIndex("beyondTheTable") & kFastPropertyIndexMask, kBuiltinVectorParamCount);
    const int countIndex = FastPropertyName::GetOrRegisterIndex("count") & kFastPropertyIndexMask;
    const bool countInTable = countIndex < kBuiltinVectorParamCount;

    // Table mode: built-in values by the index of their name.
    BuiltinShaderParamValues table;
    int ambient = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("glstate_lightmodel_ambient", &ambient));
    table.vectors[ambient] = Vector4f(1, 2, 3, 4);
    if (countInTable)
        table.vectors[countIndex] = Vector4f(5, 0, 0, 0);
    // Sixteen different values, 1 to 16, so that a transposed or shifted matrix shows up in the
    // comparison.
    for (int i = 0; i < 16; ++i)
        table.matrices[kShaderMatProj].m_Data[i] = float(i + 1);
    {
        CountingEntryPoints counting(api);
        UploadProgramValues(cache, params, &table, nullptr);
        UploadProgramValues(cache, params, &table, nullptr);
        EXPECT_EQ(counting.Count("glUniform4fv"), 1);          // unchanged vectors are skipped
        EXPECT_EQ(counting.Count("glUniformMatrix4fv"), 2);    // matrices are sent every time
        // A user name reads the table at its index when that lies inside the
        // table; outside it there is no value and nothing is sent.
        EXPECT_EQ(counting.Count("glUniform1iv"), countInTable ? 1 : 0);
    }
    // glGetUniformiv converts float uniforms to integers, so the whole numbers used here come back
    // exact. Linking sets uniforms to zero, so 0 means that nothing was sent.
    GLint values[16] = {};
    api.gl.glGetUniformiv(program, api.gl.glGetUniformLocation(program, "count"), values);
    EXPECT_EQ(values[0], countInTable ? 5 : 0);
    api.gl.glGetUniformiv(program, api.gl.glGetUniformLocation(program, "beyondTheTable"), values);
    EXPECT_EQ(values[0], 0);
    api.gl.glGetUniformiv(program, api.gl.glGetUniformLocation(program, "glstate_lightmodel_ambient"), values);
    EXPECT_EQ(std::vector<GLint>(values, values + 4), (std::vector<GLint>{1, 2, 3, 4}));
    api.gl.glGetUniformiv(program, api.gl.glGetUniformLocation(program, "glstate_matrix_projection"), values);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(values[i], i + 1) << i;

    // Stream mode: each value in parameter order (sorted by name), a vector
    // 16 bytes, a matrix a count and that many words; a 3x3 sends the upper
    // left of the 4x4.
    params.MakeReady();
    std::vector<uint8_t> stream;
    auto put = [&stream](const void* data, size_t bytes) {
        stream.insert(stream.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
    };
    for (const auto& param : params.GetValueParams())
    {
        if (param.isMatrix)
        {
            // The count is in 4-byte words and is 16 even for the 3x3, so a matrix takes 4 + 64 =
            // 68 bytes. Two matrices and three vectors make 2 * 68 + 3 * 16 = 184 bytes in all.
            const uint32_t words = 16;
            put(&words, 4);
            float m[16];
            for (int i = 0; i < 16; ++i)
                m[i] = float(100 + i);
            put(m, sizeof(m));
        }
        else
        {
            // Integers travel as four floats too: both int uniforms take the first component and
            // end up as 7.
            const float v[4] = {7, 8, 9, 10};
            put(v, sizeof(v));
        }
    }
    const uint8_t* position = stream.data();
    UploadProgramValues(cache, params, nullptr, &position);
    // The upload moves position past what it reads; stopping exactly at the end shows that it
    // consumed as many bytes as the loop above wrote.
    EXPECT_EQ(position, stream.data() + stream.size());
    api.gl.glGetUniformiv(program, api.gl.glGetUniformLocation(program, "count"), values);
    EXPECT_EQ(values[0], 7);
    api.gl.glGetUniformiv(program, api.gl.glGetUniformLocation(program, "beyondTheTable"), values);
    // Stream values are matched by order, not by name index, so this uniform gets a value here
    // although the table had none for it.
    EXPECT_EQ(values[0], 7);
    api.gl.glGetUniformiv(program, api.gl.glGetUniformLocation(program, "_glesNormalMatrix3"), values);
    // Of the values 100 to 115 in columns of four, the 3x3 takes the first three of the first
    // three columns and so skips 103, 107 and everything from 111 on.
    EXPECT_EQ(std::vector<GLint>(values, values + 9), (std::vector<GLint>{100, 101, 102, 104, 105, 106, 108, 109, 110}));
    EXPECT_EQ(api.gl.glGetError(), GLenum(GL_NO_ERROR));
    api.UseProgram(0, false);
    api.DeleteProgram(program);
}

TEST(RemapBuiltinName, BuiltinAndCompilerNames)
{
    EXPECT_STREQ(RemapBuiltinName("gl_ModelViewProjectionMatrix"), "glstate_matrix_mvp");
    EXPECT_STREQ(RemapBuiltinName("_glesLightSource[3].atten"), "quarn_LightAtten3");
    EXPECT_STREQ(RemapBuiltinName("_glesLightModel.ambient"), "glstate_lightmodel_ambient");
    EXPECT_STREQ(RemapBuiltinName("hlslcc_zcmpShadowParams"), "ShadowParams");
    // Null means there is no other name to use. Light indices are mapped at 3 but not at 4, and
    // gl_ModelViewMatrixX shows that a longer name that merely starts like a built-in one is not
    // taken for it.
    EXPECT_EQ(RemapBuiltinName("_glesLightSource[4].atten"), nullptr);
    EXPECT_EQ(RemapBuiltinName("gl_ModelViewMatrixX"), nullptr);
    EXPECT_EQ(RemapBuiltinName("_Color"), nullptr);
}
