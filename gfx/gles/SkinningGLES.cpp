#include "gfx/gles/SkinningGLES.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/DataBufferGLES.h"
#include "gfx/gles/DrawBufferGLES.h"
#include "gfx/gles/GfxDeviceGLES.h"
#include "gfx/gles/VertexDeclarationGLES.h"
#include "render/mesh/VertexData.h"
#include <algorithm>
#include <map>
#include <set>

// GPU skinning on OpenGL ES 3: a generated vertex shader skins each vertex of
// a mesh's first stream by its bone matrices and transform feedback captures
// position, normal and tangent into the destination vertex buffer, with
// rasterisation off. Jobs are queued per frame and drawn grouped by program.

namespace
{
const int kReservedUniformVectors = 10;
const int kBytesPerBone = 48;
const int kFloatsPerBone = 12;

// --- Program cache ---

struct SkinningProgramGLES
{
    uint32_t program = 0;
    uint32_t vertexShader = 0;
    int32_t boneLocation = -1;
};

typedef std::map<uint64_t, SkinningProgramGLES, std::less<uint64_t>, LabelledAllocator<std::pair<const uint64_t, SkinningProgramGLES>>>
    SkinningProgramMap;
typedef std::set<uint64_t, std::less<uint64_t>, LabelledAllocator<uint64_t>> FailedKeySet;

SkinningProgramMap& Programs()
{
    static SkinningProgramMap* programs =
        QuarnNew<SkinningProgramMap>(kMemGfxDevice, std::less<uint64_t>(), LabelledAllocator<std::pair<const uint64_t, SkinningProgramGLES>>(kMemGfxDevice));
    return *programs;
}

// Keys whose program could not be built: not tried (nor reported) again.
FailedKeySet& FailedKeys()
{
    static FailedKeySet* keys = QuarnNew<FailedKeySet>(kMemGfxDevice, std::less<uint64_t>(), LabelledAllocator<uint64_t>(kMemGfxDevice));
    return *keys;
}

// The shared fragment shader: 0 not compiled yet, kGLESNoName failed.
uint32_t gFragmentShader = 0;

const char kFragmentShaderText[] =
    "#version 300 es\n\nprecision lowp float;\nout vec4 outcol;\nvoid main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";

// --- Job queue ---

struct SkinningJobGLES
{
    VertexStreamSource source;
    SkinningProgramGLES program;
    VertexBuffer* destination = nullptr;
    TransformFeedbackSkinPoseBuffer* poses = nullptr;
    VertexBuffer* influences = nullptr;
    int vertexCount = 0;
    int bonesPerVertex = 0;
    uint32_t channelMask = 0;
};

typedef std::multimap<uint32_t, SkinningJobGLES, std::less<uint32_t>, LabelledAllocator<std::pair<const uint32_t, SkinningJobGLES>>>
    SkinningJobQueue;

SkinningJobQueue& Jobs()
{
    static SkinningJobQueue* jobs =
        QuarnNew<SkinningJobQueue>(kMemGfxDevice, std::less<uint32_t>(), LabelledAllocator<std::pair<const uint32_t, SkinningJobGLES>>(kMemGfxDevice));
    return *jobs;
}

bool HasNormal(uint32_t mask) { return (mask & (1u << kShaderChannelNormal)) != 0; }
bool HasTangent(uint32_t mask) { return (mask & (1u << kShaderChannelTangent)) != 0; }

VertexBufferGLES* AsGLES(VertexBuffer* buffer) { return static_cast<VertexBufferGLES*>(buffer); }
}  // namespace

// ---------------------------------------------------------------------------
// Transfer methods

int UniformTFMethod::GetUniformBoneLimit()
{
    return (GetGraphicsCaps().gles.maxVertexUniformComponents / 4 - kReservedUniformVectors) / 3;
}

float* UniformTFMethod::GetBoneStorage(int floatCount)
{
    m_Bones.resize(size_t(std::max(floatCount, 0)));
    return m_Bones.data();
}

void UniformTFMethod::Bind(int location)
{
    m_Device.GetApi().gl.glUniform4fv(location, GLsizei(m_Bones.size() / 4), m_Bones.data());
}

bool UniformTFMethod::CanHoldBones(int boneCount) const { return boneCount < GetUniformBoneLimit(); }

UniformBufferTFMethod::~UniformBufferTFMethod()
{
    if (m_Buffer != nullptr)
        m_Buffer->Release();
}

float* UniformBufferTFMethod::GetBoneStorage(int floatCount)
{
    if (m_Buffer != nullptr)
        m_Buffer->Release();
    const int bytes = std::max(floatCount, 1) * 4;
    m_Buffer = GetBufferManagerGLES().AcquireBuffer(bytes, kDataBufferUniform);
    m_Buffer->EnsureSize(bytes);
    return static_cast<float*>(m_Buffer->Map(0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
}

void UniformBufferTFMethod::Upload()
{
    if (m_Buffer == nullptr)
        return;
    m_Buffer->Unmap();
    m_Buffer->RecordUpdate();
}

void UniformBufferTFMethod::Bind(int)
{
    m_Device.GetApi().BindUniformBuffer(0, m_Buffer != nullptr ? m_Buffer->GetGLName() : 0);
}

void UniformBufferTFMethod::AfterDraw()
{
    if (m_Buffer != nullptr)
        m_Buffer->RecordRender();
}

bool UniformBufferTFMethod::CanHoldBones(int boneCount) const
{
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    return gles.hasUniformBuffers && gles.maxUniformBlockSize / kBytesPerBone >= boneCount;
}

TextureTFMethod::TextureTFMethod(GfxDeviceGLES& device) : TFMethod(kTexture), m_Device(device)
{
    m_Device.GetApi().gl.glGenTextures(kRingSize, m_Textures);
}

TextureTFMethod::~TextureTFMethod()
{
    for (int i = 0; i < kRingSize; ++i)
        if (m_Device.GetApi().GetBoundTexture(0) == m_Textures[i])
            m_Device.BindTextureGLES(0, 2, 0, 4);
    m_Device.GetApi().gl.glDeleteTextures(kRingSize, m_Textures);
}

float* TextureTFMethod::GetBoneStorage(int floatCount)
{
    m_RowCount = std::max(floatCount, 0) / kFloatsPerBone;
    if (m_Bones.size() < size_t(std::max(floatCount, 0)))
        m_Bones.resize(size_t(floatCount));
    return m_Bones.data();
}

void TextureTFMethod::Upload()
{
    if (m_RowCount <= 0)
        return;
    const GLESEntryPoints& gl = m_Device.GetApi().gl;
    uint32_t& texture = m_Textures[m_RingIndex];
    // The shader addresses bone i at v = (i + 0.5) / rows, so the texture must
    // be exactly as high as the row count: a taller one would be read at
    // the wrong rows after the capacity shrank.
    m_Device.BindTextureGLES(texture, 2, 0, 4);
    if (m_Heights[m_RingIndex] != m_RowCount)
    {
        m_Device.BindTextureGLES(0, 2, 0, 4);
        gl.glDeleteTextures(1, &texture);
        gl.glGenTextures(1, &texture);
        m_Device.BindTextureGLES(texture, 2, 0, 4);
        gl.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA32F, 3, m_RowCount);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        m_Heights[m_RingIndex] = m_RowCount;
    }
    gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, m_RowCount, GL_RGBA, GL_FLOAT, m_Bones.data());
}

void TextureTFMethod::Bind(int)
{
    m_Device.GetApi().ActiveTexture(0);
    m_Device.BindTextureGLES(m_Textures[m_RingIndex], 2, 0, 4);
}

void TextureTFMethod::AfterDraw()
{
    m_Device.BindTextureGLES(0, 2, 0, 4);
    m_RingIndex = (m_RingIndex + 1) % kRingSize;
}

bool TextureTFMethod::CanHoldBones(int boneCount) const { return GetGraphicsCaps().maxTextureSize >= boneCount; }

// ---------------------------------------------------------------------------
// Pose buffer

TransformFeedbackSkinPoseBuffer::~TransformFeedbackSkinPoseBuffer()
{
    if (m_Method != nullptr)
        QuarnDelete(m_Method, kMemGfxDevice);
}

void TransformFeedbackSkinPoseBuffer::Update(const Matrix4x4f* bones, int boneCount)
{
    if (boneCount < 0 || (bones == nullptr && boneCount > 0))
        return;
    // 1.
    const uint32_t capacity = (uint32_t(boneCount) + 7u) & ~7u;
    // 2.
    if (capacity != m_BoneCapacity && m_Method != nullptr && !m_Method->CanHoldBones(int(capacity)))
    {
        QuarnDelete(m_Method, kMemGfxDevice);
        m_Method = nullptr;
    }
    // 3.
    m_BoneCapacity = capacity;
    // 4.
    if (m_Method == nullptr)
    {
        const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
        if (int(capacity) < UniformTFMethod::GetUniformBoneLimit())
            m_Method = QuarnNew<UniformTFMethod>(kMemGfxDevice, m_Device);
        else if (gles.useUniformBuffersForSkinning && gles.maxUniformBlockSize / kBytesPerBone >= int(capacity))
            m_Method = QuarnNew<UniformBufferTFMethod>(kMemGfxDevice, m_Device);
        else
            m_Method = QuarnNew<TextureTFMethod>(kMemGfxDevice, m_Device);
    }
    // 5.
    float* storage = m_Method->GetBoneStorage(int(capacity) * kFloatsPerBone);
    if (storage == nullptr)
        return;
    for (int b = 0; b < boneCount; ++b)
    {
        const float* m = bones[b].m_Data;
        float* out = storage + b * kFloatsPerBone;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                out[row * 4 + column] = m[column * 4 + row];
    }
    // 6.
    m_Method->Upload();
}

// ---------------------------------------------------------------------------
// Shader text and program cache

uint64_t MakeSkinningProgramKeyGLES(uint32_t capacity, uint32_t methodKind, int bonesPerVertex, uint32_t channelMask)
{
    return (uint64_t(capacity) << 25) | (uint64_t(methodKind) << 19) | (uint64_t(uint32_t(bonesPerVertex)) << 16) |
           uint64_t(channelMask & 0xFFFFu);
}

std::string GenerateSkinningVertexShaderGLES(uint32_t capacity, int bonesPerVertex, uint32_t methodKind, uint32_t channelMask)
{
    const bool normal = HasNormal(channelMask);
    const bool tangent = HasTangent(channelMask);
    std::string s;
    s += "#version 300 es\n\nconst int max_bone_count = ";
    s += std::to_string(capacity);
    s += ";\nconst highp float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst highp float half_texel = 0.5 * "
         "max_bone_count_inv; \nlayout(location=0) in vec3 in_vertex;\n";
    if (normal)
        s += "layout(location=2) in vec3 in_normal;\n";
    if (tangent)
        s += "layout(location=3) in vec4 in_tangent;\n";
    if (bonesPerVertex == 2)
        s += "layout(location=4) in ivec2 in_boneIndices;\nlayout(location=5) in vec2  in_boneWeights;\n";
    else if (bonesPerVertex == 4)
        s += "layout(location=4) in ivec4 in_boneIndices;\nlayout(location=5) in vec4  in_boneWeights;\n";
    else
        s += "layout(location=4) in int in_boneIndices;\n";
    s += "out vec3 out_pos;\n";
    if (normal)
        s += "out vec3 out_normal;\n";
    if (tangent)
        s += "out vec4 out_tangent;\n";
    s += "\n";
    if (methodKind == TFMethod::kUniformBuffer)
        s += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n";
    else if (methodKind == TFMethod::kTexture)
        s += "uniform sampler2D bones;\n";
    else
        s += "uniform vec4 bones[max_bone_count*3];\n";
    s += "#define GET_MATRIX(idx) ";
    if (methodKind == TFMethod::kUniformBuffer)
        s += "mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
    else if (methodKind == TFMethod::kTexture)
        s += "mat4(textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
    else
        s += "mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
    s += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (bonesPerVertex == 2 || bonesPerVertex == 4)
    {
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n";
        s += "\tif(in_boneWeights[1] > 0.0)\n";
        s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n ";
        if (bonesPerVertex == 4)
        {
            s += "\tif(in_boneWeights[2] > 0.0)\n";
            s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights[2] ;\n ";
            s += "\tif(in_boneWeights[3] > 0.0)\n";
            s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n ";
        }
    }
    else
    {
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    }
    s += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    if (normal)
        s += "\tout_normal = normalize( ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix)).xyz;\n";
    if (tangent)
        s += "\tout_tangent = vec4( normalize( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix)).xyz, in_tangent.w);\n";
    s += "}\n";
    return s;
}

size_t GetSkinningProgramCountGLES() { return Programs().size(); }
size_t GetSkinningJobCountGLES() { return Jobs().size(); }

uint32_t FindSkinningProgramGLES(uint64_t key)
{
    auto it = Programs().find(key);
    return it != Programs().end() ? it->second.program : 0;
}

void GfxDeviceGLES::ReleaseSkinningPrograms()
{
    if (IsGLESName(gFragmentShader))
        m_Api.DeleteShader(gFragmentShader);
    gFragmentShader = 0;
    for (auto& entry : Programs())
    {
        m_Api.DeleteProgram(entry.second.program);
        m_Api.DeleteShader(entry.second.vertexShader);
    }
    Programs().clear();
    FailedKeys().clear();
    Jobs().clear();
}

// ---------------------------------------------------------------------------
// Device slots

GPUSkinPoseBuffer* GfxDeviceGLES::CreateGPUSkinPoseBuffer()
{
    if (m_Api.gl.glBeginTransformFeedback == nullptr)
        return nullptr;
    return QuarnNew<TransformFeedbackSkinPoseBuffer>(kMemGfxDevice, *this);
}

void GfxDeviceGLES::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Queued jobs must not reach a freed pose buffer.
    SkinningJobQueue& jobs = Jobs();
    for (auto it = jobs.begin(); it != jobs.end();)
        it = it->second.poses == buffer ? jobs.erase(it) : std::next(it);
    QuarnDelete(static_cast<TransformFeedbackSkinPoseBuffer*>(buffer), kMemGfxDevice);
}

void GfxDeviceGLES::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount)
{
    if (buffer != nullptr)
        static_cast<TransformFeedbackSkinPoseBuffer*>(buffer)->Update(bones, boneCount);
}

void GfxDeviceGLES::SkinOnGPU(const VertexStreamSource& source, VertexBuffer* influences, GPUSkinPoseBuffer* poseBuffer,
                              VertexBuffer* destination, int vertexCount, int bonesPerVertex, uint32_t channelMask, bool flush)
{
    TransformFeedbackSkinPoseBuffer* poses = static_cast<TransformFeedbackSkinPoseBuffer*>(poseBuffer);
    const bool valid = poses != nullptr && poses->GetMethod() != nullptr && source.buffer != nullptr && influences != nullptr &&
                       destination != nullptr && vertexCount > 0;
    if (valid)
    {
        // 1.
        const uint32_t capacity = poses->GetBoneCapacity();
        const uint32_t kind = poses->GetMethod()->m_Kind;
        const uint64_t key = MakeSkinningProgramKeyGLES(capacity, kind, bonesPerVertex, channelMask);
        SkinningProgramMap& programs = Programs();
        auto found = programs.find(key);
        // 2.
        if (found == programs.end() && FailedKeys().count(key) == 0)
        {
            SkinningProgramGLES record;
            bool built = false;
            if (gFragmentShader == 0)
            {
                gFragmentShader = m_Api.CompileShader(kGLESShaderFragment, kFragmentShaderText);
                if (!m_Api.CheckShader(gFragmentShader))
                {
                    PrintConsole("ERROR: Unable to compile Transform Feedback fragment shader!\n");
                    m_Api.DeleteShader(gFragmentShader);
                    gFragmentShader = kGLESNoName;
                }
            }
            if (IsGLESName(gFragmentShader))
            {
                const std::string text = GenerateSkinningVertexShaderGLES(capacity, bonesPerVertex, kind, channelMask);
                record.vertexShader = m_Api.CompileShader(kGLESShaderVertex, text.c_str());
                if (!m_Api.CheckShader(record.vertexShader))
                {
                    PrintConsole("ERROR: Unable to compile Transform Feedback vertex shader!\n");
                    m_Api.DeleteShader(record.vertexShader);
                }
                else
                {
                    const GLESEntryPoints& gl = m_Api.gl;
                    record.program = gl.glCreateProgram();
                    gl.glAttachShader(record.program, record.vertexShader);
                    gl.glAttachShader(record.program, gFragmentShader);
                    const char* varyings[3];
                    int varyingCount = 0;
                    if ((channelMask & 1u) != 0)
                        varyings[varyingCount++] = "out_pos";
                    if (HasNormal(channelMask))
                        varyings[varyingCount++] = "out_normal";
                    if (HasTangent(channelMask))
                        varyings[varyingCount++] = "out_tangent";
                    gl.glTransformFeedbackVaryings(record.program, varyingCount, varyings, GL_INTERLEAVED_ATTRIBS);
                    gl.glLinkProgram(record.program);
                    if (!m_Api.CheckProgram(record.program))
                    {
                        PrintConsole("ERROR: Unable to link Transform Feedback shader!\n");
                        m_Api.DeleteShader(record.vertexShader);
                    }
                    else
                    {
                        if (kind == TFMethod::kUniformBuffer)
                        {
                            record.boneLocation = int32_t(gl.glGetUniformBlockIndex(record.program, "MtxBlock"));
                            gl.glUniformBlockBinding(record.program, GLuint(record.boneLocation), 0);
                        }
                        else
                        {
                            record.boneLocation = gl.glGetUniformLocation(record.program, "bones");
                            if (kind == TFMethod::kTexture)
                            {
                                m_Api.UseProgram(record.program, false);
                                gl.glUniform1i(record.boneLocation, 0);
                            }
                        }
                        built = true;
                    }
                }
            }
            if (built)
                found = programs.emplace(key, record).first;
            else
                FailedKeys().insert(key);
        }
        // 3. A request whose program could not be built is not queued.
        if (found != programs.end())
        {
            SkinningJobGLES job;
            job.source = source;
            job.program = found->second;
            job.destination = destination;
            job.poses = poses;
            job.influences = influences;
            job.vertexCount = vertexCount;
            job.bonesPerVertex = bonesPerVertex;
            job.channelMask = channelMask;
            Jobs().emplace(found->second.program, job);
        }
    }
    // 4.
    if (!flush)
        return;
    SkinningJobQueue& jobs = Jobs();
    m_Api.Enable(kGLESCapRasterizerDiscard);
    for (auto& entry : jobs)
    {
        SkinningJobGLES& job = entry.second;
        VertexBufferGLES* out = AsGLES(job.destination);
        // 1.
        out->EnsureDataBuffer(out->GetBufferSize());
        DataBufferGLES* storage = out->GetDataBuffer();
        if (storage == nullptr || job.poses->GetMethod() == nullptr)
            continue;
        // 2.
        m_Api.BindTransformFeedbackBuffer(0, storage->GetGLName());
        m_Api.UseProgram(job.program.program, false);
        // 3.
        job.poses->GetMethod()->Bind(job.program.boneLocation);
        // 4.
        const bool normal = HasNormal(job.channelMask);
        const bool tangent = HasTangent(job.channelMask);
        const int bones = job.bonesPerVertex;
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, 0);
        if (normal)
            channels.Bind(kShaderChannelNormal, 2);
        if (tangent)
            channels.Bind(kShaderChannelTangent, 4);
        channels.Bind(kShaderChannelTexCoord1, 5);
        if (bones >= 2)
            channels.Bind(kShaderChannelTexCoord2, 6);
        // 5.
        VertexChannelsLayout layout = {};
        layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        if (normal)
            layout.channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
        if (tangent)
            layout.channels[kShaderChannelTangent] = {0, uint8_t(normal ? 24 : 12), kChannelFormatFloat, 4};
        uint32_t influenceStride = 1;
        if (bones == 4)
        {
            layout.channels[kShaderChannelTexCoord1] = {1, 16, kChannelFormatUInt32, 4};
            layout.channels[kShaderChannelTexCoord2] = {1, 0, kChannelFormatFloat, 4};
            influenceStride = 32;
        }
        else if (bones == 2)
        {
            layout.channels[kShaderChannelTexCoord1] = {1, 8, kChannelFormatUInt32, 2};
            layout.channels[kShaderChannelTexCoord2] = {1, 0, kChannelFormatFloat, 2};
            influenceStride = 16;
        }
        else
        {
            layout.channels[kShaderChannelTexCoord1] = {1, 0, kChannelFormatUInt32, 1};
            influenceStride = bones == 1 ? 4 : 1;
        }
        // 6.
        const VertexStreamSource streams[2] = {job.source, {job.influences, influenceStride}};
        SetupVertexAttributesGLES(channels, GetVertexDeclaration(layout), streams, 2, 0);
        // 7.
        m_Api.gl.glBeginTransformFeedback(GL_POINTS);
        m_Api.gl.glDrawArrays(GL_POINTS, 0, job.vertexCount);
        m_Api.gl.glEndTransformFeedback();
        // 8.
        job.poses->GetMethod()->AfterDraw();
        storage->RecordUpdate();
    }
    // 3.
    jobs.clear();
    m_Api.Disable(kGLESCapRasterizerDiscard);
    // 4.
    if (GetGraphicsCaps().gles.hasUniformBuffers)
        m_Api.BindUniformBuffer(0, 0);
    m_Api.BindTransformFeedbackBuffer(0, 0);
}
