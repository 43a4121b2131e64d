#include "gfx/gles/ProgramUniformsGLES.h"
#include "core/log/LogOutput.h"
#include "core/utility/StringUtility.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/device/GpuProgram.h"
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/GLESApi.h"
#include "gfx/gles/UniformCacheGLES.h"
#include "render/shaders/FastPropertyName.h"
#include <algorithm>
#include <cstring>
#include <string>

namespace
{
struct BuiltinNameRow
{
    const char* glslName;
    const char* engineName;
};

const BuiltinNameRow kBuiltinNames[] = {
    {"gl_ProjectionMatrix", "glstate_matrix_projection"},
    {"gl_NormalMatrix", "_glesNormalMatrix"},
    {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp"},
    {"gl_ModelViewMatrixTranspose", "glstate_matrix_transpose_modelview0"},
    {"gl_ModelViewMatrixInverseTranspose", "glstate_matrix_invtrans_modelview0"},
    {"gl_ModelViewMatrix", "glstate_matrix_modelview0"},
    {"_glesLightSource[0].diffuse", "quarn_LightColor0"},
    {"_glesLightSource[1].diffuse", "quarn_LightColor1"},
    {"_glesLightSource[2].diffuse", "quarn_LightColor2"},
    {"_glesLightSource[3].diffuse", "quarn_LightColor3"},
    {"_glesLightSource[0].position", "quarn_LightPosition0"},
    {"_glesLightSource[1].position", "quarn_LightPosition1"},
    {"_glesLightSource[2].position", "quarn_LightPosition2"},
    {"_glesLightSource[3].position", "quarn_LightPosition3"},
    {"_glesLightSource[0].spotDirection", "quarn_SpotDirection0"},
    {"_glesLightSource[1].spotDirection", "quarn_SpotDirection1"},
    {"_glesLightSource[2].spotDirection", "quarn_SpotDirection2"},
    {"_glesLightSource[3].spotDirection", "quarn_SpotDirection3"},
    {"_glesLightSource[0].atten", "quarn_LightAtten0"},
    {"_glesLightSource[1].atten", "quarn_LightAtten1"},
    {"_glesLightSource[2].atten", "quarn_LightAtten2"},
    {"_glesLightSource[3].atten", "quarn_LightAtten3"},
    {"_glesLightModel.ambient", "glstate_lightmodel_ambient"},
};
static_assert(sizeof(kBuiltinNames) / sizeof(kBuiltinNames[0]) == 23);

enum { kNameCapacity = 1024, kMaxArraySize = 99 };

// How a GL uniform type is registered.
struct UniformKind
{
    enum What { kNone, kVector, kMatrix, kTexture } what = kNone;
    int dataType = 0;
    int columns = 0;     // vectors; matrices: rows = columns
    int dimension = 0;   // textures
};

UniformKind ClassifyUniform(GLenum type)
{
    UniformKind kind;
    auto vector = [&kind](int dataType, int columns) {
        kind.what = UniformKind::kVector;
        kind.dataType = dataType;
        kind.columns = columns;
    };
    switch (type)
    {
    case GL_FLOAT: vector(0, 1); break;
    case GL_FLOAT_VEC2: vector(0, 2); break;
    case GL_FLOAT_VEC3: vector(0, 3); break;
    case GL_FLOAT_VEC4: vector(0, 4); break;
    case GL_INT: vector(1, 1); break;
    case GL_INT_VEC2: vector(1, 2); break;
    case GL_INT_VEC3: vector(1, 3); break;
    case GL_INT_VEC4: vector(1, 4); break;
    case GL_BOOL: vector(2, 1); break;
    case GL_BOOL_VEC2: vector(2, 2); break;
    case GL_BOOL_VEC3: vector(2, 3); break;
    case GL_BOOL_VEC4: vector(2, 4); break;
    case GL_UNSIGNED_INT: vector(5, 1); break;
    case GL_UNSIGNED_INT_VEC2: vector(5, 2); break;
    case GL_UNSIGNED_INT_VEC3: vector(5, 3); break;
    case GL_UNSIGNED_INT_VEC4: vector(5, 4); break;
    case GL_FLOAT_MAT3:
        kind.what = UniformKind::kMatrix;
        kind.columns = 3;
        break;
    case GL_FLOAT_MAT4:
        kind.what = UniformKind::kMatrix;
        kind.columns = 4;
        break;
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_SHADOW:
        kind.what = UniformKind::kTexture;
        kind.dimension = 2;
        break;
    case GL_SAMPLER_3D:
        kind.what = UniformKind::kTexture;
        kind.dimension = 3;
        break;
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_CUBE_SHADOW:
        kind.what = UniformKind::kTexture;
        kind.dimension = 4;
        break;
    default:
        break;   // images and counters belong to compute programs; the rest is not read
    }
    return kind;
}

void DiscoverUniformBlocks(const GLESEntryPoints& gl, uint32_t program, GpuProgramParameters& params)
{
    params.GetConstantBuffers().clear();
    if (gl.glGetActiveUniformBlockName == nullptr || gl.glGetActiveUniformBlockiv == nullptr || gl.glUniformBlockBinding == nullptr)
        return;
    GLint blocks = 0;
    gl.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    for (GLint block = 0; block < blocks; ++block)
    {
        char name[kNameCapacity] = {};
        gl.glGetActiveUniformBlockName(program, GLuint(block), kNameCapacity, nullptr, name);
        GLint size = 0;
        gl.glGetActiveUniformBlockiv(program, GLuint(block), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        gl.glUniformBlockBinding(program, GLuint(block), GLuint(block));
        params.AddConstantBuffer(FastPropertyName::GetOrRegisterIndex(name), size, block);
    }
}
}  // namespace

const char* RemapBuiltinName(const char* name)
{
    for (const BuiltinNameRow& row : kBuiltinNames)
        if (strcmp(row.glslName, name) == 0)
            return row.engineName;
    if (BeginsWith(name, "hlslcc_zcmp"))
        return name + 11;
    return nullptr;
}

void DiscoverProgramUniforms(uint32_t program, GpuProgramParameters& params, GpuProgramPropertyCollector* names,
                             bool assignTextureUnits)
{
    GLESApi* api = GetGLESApi();
    if (api == nullptr)
        return;
    const GLESEntryPoints& gl = api->gl;
    if (GetGraphicsCaps().gles.hasUniformBuffers)
        DiscoverUniformBlocks(gl, program, params);

    GLint uniforms = 0;
    gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    for (GLint index = 0; index < uniforms; ++index)
    {
        char name[kNameCapacity] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.glGetActiveUniform(program, GLuint(index), kNameCapacity, &length, &size, &type, name);
        length = std::clamp<GLsizei>(length, 0, kNameCapacity - 1);
        if (strcmp(name, "_quarn_FogParams") == 0 || strcmp(name, "_quarn_FogColor") == 0 || BeginsWith(name, "gl_"))
            continue;
        const char* remapped = RemapBuiltinName(name);

        GLint location = gl.glGetUniformLocation(program, name);
        int block = -1;
        if (location == -1 && gl.glGetActiveUniformsiv != nullptr)
        {
            // A member of a uniform block: its byte offset in the block.
            const GLuint uniformIndex = GLuint(index);
            GLint offset = -1;
            GLint blockIndex = -1;
            gl.glGetActiveUniformsiv(program, 1, &uniformIndex, GL_UNIFORM_OFFSET, &offset);
            gl.glGetActiveUniformsiv(program, 1, &uniformIndex, GL_UNIFORM_BLOCK_INDEX, &blockIndex);
            location = offset;
            block = blockIndex;
        }

        bool endsWithZero = false;
        const bool isArray = IsArrayUniformName(name, length, size, &endsWithZero);
        if (size >= 100)
        {
            ReportError(LogModeError, __LINE__, "GLSL: array sizes larger than 99 not supported");
            size = kMaxArraySize;
        }
        int baseLength = length;
        if (endsWithZero)
        {
            name[length - 3] = '0';
            name[length - 2] = '\0';
            baseLength = length - 3;
        }
        // The remapped "hlslcc_zcmp" name is the tail of the GL name.
        const bool remappedInside = remapped != nullptr && remapped >= name && remapped < name + kNameCapacity;
        const char* registered = remapped != nullptr ? remapped : name;
        const int skipped = remappedInside ? int(remapped - name) : 0;

        const UniformKind kind = ClassifyUniform(type);
        const int elements = std::max(size, 1);
        const std::string glBase(name, size_t(baseLength));
        const std::string base = remapped != nullptr && !remappedInside ? std::string(remapped)
                                                                         : std::string(name + skipped, size_t(baseLength - skipped));
        auto elementLocation = [&](int element) {
            return gl.glGetUniformLocation(program, (glBase + "[" + std::to_string(element) + "]").c_str());
        };
        switch (kind.what)
        {
        case UniformKind::kVector:
            if (!isArray)
            {
                params.AddVectorParam(location, kind.dataType, kind.columns, registered, block, names);
                break;
            }
            {
                const GLint baseLocation = gl.glGetUniformLocation(program, glBase.c_str());
                params.AddVectorParam(baseLocation >= 0 ? baseLocation : location, kind.dataType, 0, base.c_str(), block, names);
                for (int element = 0; element < elements; ++element)
                {
                    const GLint at = baseLocation >= 0 ? elementLocation(element) : location + 16 * element;
                    params.AddVectorParam(at, kind.dataType, kind.columns, (base + std::to_string(element)).c_str(), block, names);
                }
            }
            break;
        case UniformKind::kMatrix:
            if (!isArray)
            {
                params.AddMatrixParam(location, 0, registered, kind.columns, kind.columns, block, names);
                break;
            }
            for (int element = 0; element < elements; ++element)
                params.AddMatrixParam(elementLocation(element), 0, (base + std::to_string(element)).c_str(), kind.columns,
                                      kind.columns, block, names);
            break;
        case UniformKind::kTexture:
            if (assignTextureUnits)
            {
                const int unit = int(params.GetTextureParams().size());
                gl.glUniform1i(location, unit);
                params.AddTextureParam(unit, -1, registered, kind.dimension, names);
            }
            break;
        case UniformKind::kNone:
            break;
        }
    }
}

void UploadProgramValues(UniformCacheGLES& cache, GpuProgramParameters& params, const BuiltinShaderParamValues* table,
                         const uint8_t** position)
{
    GLESApi* api = GetGLESApi();
    if (api == nullptr)
        return;
    params.MakeReadyIfDirty();
    for (const GpuProgramParameters::ValueParameter& param : params.GetValueParams())
    {
        const bool matrix = param.isMatrix != 0 || param.arraySize != 1;
        float value[16] = {};
        if (position != nullptr && *position != nullptr)
        {
            if (matrix)
            {
                uint32_t words = 0;
                memcpy(&words, *position, sizeof(words));
                memcpy(value, *position + sizeof(words), std::min<size_t>(words, 16) * sizeof(float));
                *position += sizeof(words) + size_t(words) * sizeof(float);
            }
            else
            {
                memcpy(value, *position, 4 * sizeof(float));
                *position += 4 * sizeof(float);
            }
        }
        else
        {
            // Table mode reads the built-in values; an index outside the
            // table has no value there.
            if (table == nullptr)
                continue;
            const int index = param.nameID & kFastPropertyIndexMask;
            if (matrix)
            {
                if (index >= kBuiltinMatrixParamCount)
                    continue;
                memcpy(value, table->matrices[index].m_Data, sizeof(value));
            }
            else
            {
                if (index >= kBuiltinVectorParamCount)
                    continue;
                memcpy(value, &table->vectors[index], 4 * sizeof(float));
            }
        }

        if (matrix)
        {
            if (param.rows == 3 && param.columns == 3)
            {
                float upperLeft[9];
                for (int column = 0; column < 3; ++column)
                    for (int row = 0; row < 3; ++row)
                        upperLeft[3 * column + row] = value[4 * column + row];
                api->gl.glUniformMatrix3fv(param.index, 1, GL_FALSE, upperLeft);
            }
            else
                api->gl.glUniformMatrix4fv(param.index, 1, GL_FALSE, value);
            continue;
        }
        switch (param.columns)
        {
        case 1: cache.Set1(param.dataType, param.index, value); break;
        case 2: cache.Set2(param.dataType, param.index, value); break;
        case 3: cache.Set3(param.dataType, param.index, value); break;
        case 4: cache.Set4(param.dataType, param.index, value); break;
        default: break;   // the base entry of an array
        }
    }
}
