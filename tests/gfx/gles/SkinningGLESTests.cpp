// GPU skinning on the OpenGL ES device: pose buffers and their transfer
// methods, and transform-feedback skinning checked against the CPU skinning
// routines on Mesa.
#include "ScopedBrokenShaders.h"
#include "TextureDrawTest.h"
#include "SkinReference.h"
#include "gfx/gles/DrawBufferGLES.h"
#include "gfx/gles/FramebufferGLES.h"
#include "gfx/gles/SkinningGLES.h"
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Recording stand-ins; each calls the real entry point saved in gSaved.
GLESEntryPoints gSaved;
// What the recorders saw, in call order. GL entry points carry no user argument, so the results go
// to globals, which a test clears before it installs the recorders.
std::vector<GLuint> gUsedPrograms;
std::vector<GLuint> gFeedbackBuffers;
// One entry for each glDrawArrays, at the same index as its vertex count in gDrawCounts.
std::vector<bool> gDiscardAtDraw;
std::vector<GLsizei> gDrawCounts;
void GL_APIENTRY RecordUseProgram(GLuint program)
{
    gUsedPrograms.push_back(program);
    gSaved.glUseProgram(program);
}
void GL_APIENTRY RecordBindBufferBase(GLenum target, GLuint index, GLuint buffer)
{
    // Binding 0 is an unbind, and other targets such as uniform buffers are of no interest here,
    // so neither is recorded.
    if (target == GL_TRANSFORM_FEEDBACK_BUFFER && buffer != 0)
        gFeedbackBuffers.push_back(buffer);
    gSaved.glBindBufferBase(target, index, buffer);
}
void GL_APIENTRY RecordDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    // Asks GL itself at the moment of the draw, not the API layer's own record of the state.
    gDiscardAtDraw.push_back(gSaved.glIsEnabled(GL_RASTERIZER_DISCARD) == GL_TRUE);
    gDrawCounts.push_back(count);
    gSaved.glDrawArrays(mode, first, count);
}
void GL_APIENTRY MisnameVaryings(GLuint program, GLsizei count, const GLchar* const*, GLenum mode)
{
    // The shaders still compile, but the link fails because no output has these names. Three
    // entries are enough for position, normal and tangent; count must not exceed them.
    const GLchar* wrong[3] = {"no_such_output", "no_such_output", "no_such_output"};
    gSaved.glTransformFeedbackVaryings(program, count, wrong, mode);
}

// Influence records as the skinning streams hold them.
struct TwoBones
{
    // All weights come before all indices, 16 bytes a vertex. With one bone per vertex there is no
    // record, just a bare 32-bit index.
    float weight0, weight1;
    int32_t index0, index1;
};
struct FourBones
{
    float weight[4];
    int32_t boneIndex[4];
};
// The same numbers SkinOnCPUForTest takes as its format.
enum { kSkinPosition = 0, kSkinPositionNormal = 1, kSkinPositionNormalTangent = 2 };

// Channel masks as SkinOnGPU takes them, one bit per channel. They are combined with |, unlike the
// format numbers above.
const uint32_t kPosition = 1u << kShaderChannelVertex;
const uint32_t kNormal = 1u << kShaderChannelNormal;
const uint32_t kTangent = 1u << kShaderChannelTangent;

// A rigid bone that differs for each b: a turn of 0.4 + 0.7b radians about (1, 2, 3) and a shift,
// (0, -1, 0.5) for bone 0. It has no scale, yet a blend of several such bones still shortens
// directions.
Matrix4x4f Bone(int b)
{
    Matrix4x4f m;
    const float angle = 0.4f + 0.7f * float(b);
    const float axisLength = std::sqrt(1.0f + 4.0f + 9.0f);
    const float s = std::sin(angle * 0.5f) / axisLength;
    const Quaternionf q(s, 2.0f * s, 3.0f * s, std::cos(angle * 0.5f));
    m.SetTR(Vector3f(float(b), 2.0f * float(b) - 1.0f, 0.5f - float(b)), q);
    return m;
}

// Fixture for driving SkinOnGPU directly. Buffers and pose buffers made through its helpers are
// listed here and released in TearDown while the device still exists, so a test that stops at a
// failed assertion needs no cleanup of its own.
class SkinningTest : public TextureDrawTest
{
protected:
    void SetUp() override
    {
        TextureDrawTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CreateDevice(3);
        // Tests narrow the global caps to steer the choice of method; this copy lets CheckSkinning
        // put them back.
        m_DeviceCaps = GetGraphicsCaps();
        // Skinning draws nothing, yet GL draws need a complete framebuffer.
        BindSmallTarget(*m_Device, m_Color, m_Depth);
        m_Device->GetFramebuffer().Apply(*m_Device);
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            for (VertexBuffer* buffer : m_Buffers)
                m_Device->DeleteVertexBuffer(buffer);
            for (GPUSkinPoseBuffer* poses : m_Poses)
                m_Device->DeleteGPUSkinPoseBuffer(poses);
            m_Device->DestroyRenderSurface(m_Color);
            m_Device->DestroyRenderSurface(m_Depth);
        }
        TextureDrawTest::TearDown();
    }
    // Makes a buffer the fixture owns. Data may be null for a destination that only the GPU fills;
    // the tests use usage 0 for inputs and 3 for such destinations.
    VertexBuffer* Buffer(const void* data, size_t size, int usage)
    {
        VertexBuffer* buffer = m_Device->CreateVertexBuffer();
        m_Device->UpdateVertexBuffer(buffer, usage, 0, size, data, 0);
        m_Buffers.push_back(buffer);
        return buffer;
    }
    TransformFeedbackSkinPoseBuffer* Poses()
    {
        m_Poses.push_back(m_Device->CreateGPUSkinPoseBuffer());
        // The cast relies on this device creating the transform feedback kind of pose buffer.
        return static_cast<TransformFeedbackSkinPoseBuffer*>(m_Poses.back());
    }
    // One position skinned by bone 0.
    struct OneVertex
    {
        VertexStreamSource source;
        VertexBuffer* influences;
        VertexBuffer* destination;
    };
    OneVertex MakeOneVertex()
    {
        // There is room for a position only, 12 bytes in and 12 out. Jobs whose mask asks for
        // normals or tangents may be queued with this mesh but must not be flushed.
        const float position[3] = {1, 2, 3};
        const uint32_t index = 0;
        OneVertex mesh;
        mesh.source.buffer = Buffer(position, sizeof(position), 0);
        mesh.source.stride = 12;
        mesh.influences = Buffer(&index, 4, 0);
        mesh.destination = Buffer(nullptr, 12, 3);
        return mesh;
    }
    // Forces the transfer method the pose buffer picks for up to 8 bones.
    void ForceMethod(int kind)
    {
        GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
        // The device's own limits already give uniforms for so few bones, so nothing is changed.
        if (kind == TFMethod::kUniform)
            return;
        // A failure here leaves only this helper; the caller's check of the method kind then stops
        // the test.
        ASSERT_TRUE(gles.hasUniformBuffers);
        // Ten vectors are set aside and each bone takes three: 4 * (10 + 24) = 136 components. The
        // limit comes out at exactly 8 bones, and a capacity of 8 is not below it.
        gles.maxVertexUniformComponents = 4 * (10 + 3 * 8);   // uniforms serve fewer than 8 bones
        // When this is false, the choice falls to the texture.
        gles.useUniformBuffersForSkinning = kind == TFMethod::kUniformBuffer;
    }
    // Skins a small mesh through the device and through the CPU routines.
    void CheckSkinning(int kind, int bonesPerVertex, int format)
    {
        SCOPED_TRACE(testing::Message() << "method " << kind << ", " << bonesPerVertex << " bones, format " << format);
        // 3, 6 or 10 floats for the three formats.
        const int vertexFloats = GetSkinVertexFloatsForTest(format);
        const int vertexCount = 4;
        std::vector<float> vertices;
        for (int v = 0; v < vertexCount; ++v)
        {
            const float s = float(v);
            // Position, normal, tangent and the tangent's sign. Shorter formats copy only the
            // front of the array. Odd vertices take the directions of rotated instead, for vertex
            // 1 a normal of about (0.71, 0.71, 0), so that neighbours differ.
            const float p[10] = {1.0f + s, -0.5f * s, 2.0f - s, 0.0f, 0.6f, 0.8f, 0.8f, 0.0f, -0.6f, v % 2 ? 1.0f : -1.0f};
            const float n = std::sqrt(1.0f + s * s);
            const float rotated[10] = {p[0], p[1], p[2], s / n, 1.0f / n, 0.0f, 0.0f, 0.0f, 1.0f, p[9]};
            const float* source = v % 2 ? rotated : p;
            vertices.insert(vertices.end(), source, source + vertexFloats);
        }
        // Bone 5 is not a matrix at all: every influence that names it has
        // weight 0, so the GPU never reads it (the CPU reads it times 0).
        std::vector<Matrix4x4f> bones;
        for (int b = 0; b < 6; ++b)
            bones.push_back(Bone(b));
        // Zero times NaN is still NaN, so if the shader let bone 5 into a sum, the output would
        // show it. The CPU gets the finite matrix because it does multiply by the zero weight.
        std::vector<Matrix4x4f> gpuBones = bones;
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (float& value : gpuBones[5].m_Data)
            value = nan;

        // The weights of each vertex sum to 1 and bones 0 to 4 all get used. The one-bone table
        // never names bone 5, having no weight to cancel it. In the last four-bone record the zero
        // weight sits in the third slot, so a shader may not stop at the first zero.
        const uint32_t indices1[vertexCount] = {0, 3, 1, 4};
        const TwoBones two[vertexCount] = {{0.75f, 0.25f, 0, 1}, {1.0f, 0.0f, 2, 5}, {0.5f, 0.5f, 3, 4}, {0.2f, 0.8f, 4, 0}};
        const FourBones four[vertexCount] = {{{0.4f, 0.3f, 0.2f, 0.1f}, {0, 1, 2, 3}},
                                                 {{1.0f, 0.0f, 0.0f, 0.0f}, {4, 5, 5, 5}},
                                                 {{0.25f, 0.25f, 0.5f, 0.0f}, {3, 2, 1, 5}},
                                                 {{0.1f, 0.6f, 0.0f, 0.3f}, {1, 4, 5, 0}}};
        // The casts give the branches one common type, as the three arrays have different element
        // types.
        const void* influence = bonesPerVertex == 4 ? static_cast<const void*>(four)
                                : bonesPerVertex == 2 ? static_cast<const void*>(two)
                                                      : static_cast<const void*>(indices1);
        // These are sizes of whole arrays, not of one record.
        const size_t influenceSize = bonesPerVertex == 4 ? sizeof(four) : bonesPerVertex == 2 ? sizeof(two) : sizeof(indices1);

        std::vector<float> expected(vertices.size());
        SkinOnCPUForTest(bonesPerVertex, format, bones.data(), vertices.data(), vertexCount, influence, expected.data());
        // The shader normalises normals and tangents.
        for (int v = 0; v < vertexCount && format != kSkinPosition; ++v)
        {
            for (int offset : {3, 6})
            {
                // Without tangents a vertex ends after its normal, so offset 6 would be the next
                // vertex's position, or past the end for the last one.
                if (offset == 6 && format != kSkinPositionNormalTangent)
                    continue;
                float* d = &expected[size_t(v * vertexFloats + offset)];
                const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                for (int i = 0; i < 3; ++i)
                    d[i] /= length;
            }
        }

        // Must come before the pose update, which is where the buffer picks its method from the
        // caps.
        ForceMethod(kind);
        TransformFeedbackSkinPoseBuffer* poses = Poses();
        ASSERT_NE(poses, nullptr);
        m_Device->UpdateSkinPoseBuffer(poses, gpuBones.data(), int(gpuBones.size()));
        ASSERT_NE(poses->GetMethod(), nullptr);
        // Without this check a run could pass while testing a different method from the one asked
        // for.
        ASSERT_EQ(poses->GetMethod()->m_Kind, uint32_t(kind));

        const size_t bytes = vertices.size() * 4;
        VertexStreamSource source;
        source.buffer = Buffer(vertices.data(), bytes, 0);
        source.stride = uint32_t(vertexFloats * 4);
        VertexBuffer* influences = Buffer(influence, influenceSize, 0);
        VertexBuffer* destination = Buffer(nullptr, bytes, 3);
        // Says the same as format in channel bits: format 1, for example, becomes position and
        // normal.
        const uint32_t mask = kPosition | (format != kSkinPosition ? kNormal : 0) | (format == kSkinPositionNormalTangent ? kTangent : 0);
        // The last argument flushes the queue, so the result is in the destination before it is
        // read back.
        m_Device->SkinOnGPU(source, influences, poses, destination, vertexCount, bonesPerVertex, mask, true);
        ASSERT_EQ(m_Device->GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));

        const std::vector<float> skinned = ReadBackFloats(destination, vertices.size());
        // The generated shader declares the bone sampler without a precision,
        // which a vertex shader takes as low: Mesa fetches its texels at half
        // precision.
        const float tolerance = kind == TFMethod::kTexture ? 2e-3f : 1e-4f;
        for (size_t i = 0; i < skinned.size(); ++i)
            EXPECT_NEAR(skinned[i], expected[i], tolerance * std::max(1.0f, std::fabs(expected[i]))) << "float " << i;
        // The next combination must start with a new pose buffer, since an existing one keeps a
        // method that still accepts its capacity. Taking it off the list stops TearDown from
        // deleting it twice.
        m_Device->DeleteGPUSkinPoseBuffer(poses);
        m_Poses.pop_back();
        GetGraphicsCaps() = m_DeviceCaps;
    }

    std::vector<VertexBuffer*> m_Buffers;
    std::vector<GPUSkinPoseBuffer*> m_Poses;
    GraphicsCaps m_DeviceCaps;
    RenderSurfaceHandle m_Color, m_Depth;
};

TEST_F(SkinningTest, EachMethodSkinsAsTheCPURoutinesDo)
{
    // 27 combinations of method, bone count and vertex format.
    for (int kind : {TFMethod::kUniform, TFMethod::kUniformBuffer, TFMethod::kTexture})
        for (int bones : {1, 2, 4})
            for (int format : {kSkinPosition, kSkinPositionNormal, kSkinPositionNormalTangent})
                CheckSkinning(kind, bones, format);
}

TEST_F(SkinningTest, CapacitiesRoundUpToEightAndTheMethodFollowsTheLimits)
{
    // Zero bones stay at capacity 0; any other count goes up to the next multiple of eight.
    const struct
    {
        int bones;
        uint32_t capacity;
    } capacities[] = {{1, 8}, {8, 8}, {9, 16}, {0, 0}};
    // Nothing is skinned in this test, so the values of the matrices do not matter.
    const Matrix4x4f bones[16] = {};
    for (const auto& c : capacities)
    {
        TransformFeedbackSkinPoseBuffer* poses = Poses();
        m_Device->UpdateSkinPoseBuffer(poses, bones, c.bones);
        EXPECT_EQ(poses->GetBoneCapacity(), c.capacity) << c.bones << " bones";
    }

    // Mesa's limits: uniforms for a few bones.
    TransformFeedbackSkinPoseBuffer* poses = Poses();
    m_Device->UpdateSkinPoseBuffer(poses, bones, 8);
    ASSERT_EQ(poses->GetMethod()->m_Kind, uint32_t(TFMethod::kUniform));
    // Kept to tell by its address whether a later update replaced the method.
    TFMethod* first = poses->GetMethod();
    // A capacity the method accepts keeps it.
    m_Device->UpdateSkinPoseBuffer(poses, bones, 16);
    EXPECT_EQ(poses->GetMethod(), first);

    // Uniforms for fewer than 18 bones: 24 takes a uniform buffer, or with
    // uniform buffers not used for skinning always a texture.
    GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    // 256 components are 64 vectors; less 10 that leaves 54, or 18 bones at three vectors each.
    gles.maxVertexUniformComponents = 256;
    gles.useUniformBuffersForSkinning = true;
    // A bone takes 48 bytes, three rows of four floats. A capacity of 24 just fits in the block's
    // 1152 bytes, while 32 would need 1536.
    gles.maxUniformBlockSize = 24 * 48;
    m_Device->UpdateSkinPoseBuffer(poses, bones, 16);
    EXPECT_EQ(poses->GetMethod(), first) << "the capacity did not change";
    m_Device->UpdateSkinPoseBuffer(poses, bones, 9);
    EXPECT_EQ(poses->GetMethod(), first) << "16 is still below the uniform limit of 18";
    Matrix4x4f many[32] = {};
    // 20 bones round up to 24, above the uniform limit of 18 but within the block.
    m_Device->UpdateSkinPoseBuffer(poses, many, 20);
    EXPECT_EQ(poses->GetMethod()->m_Kind, uint32_t(TFMethod::kUniformBuffer)) << "refused: replaced";
    m_Device->UpdateSkinPoseBuffer(poses, many, 32);
    EXPECT_EQ(poses->GetMethod()->m_Kind, uint32_t(TFMethod::kTexture)) << "too large for the uniform block";

    gles.useUniformBuffersForSkinning = false;
    // A fresh buffer, so that the choice is made from the caps alone and not influenced by a
    // method already held.
    TransformFeedbackSkinPoseBuffer* adreno = Poses();
    m_Device->UpdateSkinPoseBuffer(adreno, many, 20);
    EXPECT_EQ(adreno->GetMethod()->m_Kind, uint32_t(TFMethod::kTexture));
}

TEST_F(SkinningTest, BonesArePackedAsTheirFirstThreeRows)
{
    Matrix4x4f bones[2];
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < 16; ++i)
            bones[b].m_Data[i] = float(100 * b + i);
    TransformFeedbackSkinPoseBuffer* poses = Poses();
    m_Device->UpdateSkinPoseBuffer(poses, bones, 2);
    ASSERT_EQ(poses->GetMethod()->m_Kind, uint32_t(TFMethod::kUniform));
    // The storage is asked for at the full capacity of 8 bones with 12 floats each; only the first
    // 24 floats were filled.
    const float* packed = poses->GetMethod()->GetBoneStorage(8 * 12);
    const std::vector<float> first(packed, packed + 24);
    // The matrices are stored by column, so the first row is elements 0, 4, 8 and 12. The last
    // row, elements 3, 7, 11 and 15, is left out.
    EXPECT_EQ(first, (std::vector<float>{0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 100, 104, 108, 112, 101, 105, 109, 113, 102,
                                         106, 110, 114}));
}

TEST_F(SkinningTest, ARingTextureIsRemadeWhenTheRowCountChangesEitherWay)
{
    ForceMethod(TFMethod::kTexture);
    std::vector<Matrix4x4f> bones(16, Bone(1));
    TransformFeedbackSkinPoseBuffer* poses = Poses();
    m_Device->UpdateSkinPoseBuffer(poses, bones.data(), 16);
    // The pointer is not used as a texture method until the next line has confirmed the kind.
    TextureTFMethod* method = static_cast<TextureTFMethod*>(poses->GetMethod());
    ASSERT_EQ(method->m_Kind, uint32_t(TFMethod::kTexture));
    // One row per bone of capacity.
    EXPECT_EQ(method->GetTextureHeight(0), 16);
    // A smaller capacity is accepted by the method, and the texture the
    // shader reads must be exactly as high as it addresses.
    m_Device->UpdateSkinPoseBuffer(poses, bones.data(), 3);
    ASSERT_EQ(poses->GetMethod(), method);
    EXPECT_EQ(method->GetTextureHeight(0), 8);
}

TEST_F(SkinningTest, ProgramsAreSharedByCapacityAndCaptureOnlyThePresentChannels)
{
    std::vector<Matrix4x4f> bones(16, Bone(2));
    const OneVertex mesh = MakeOneVertex();
    const VertexStreamSource& source = mesh.source;
    VertexBuffer* influences = mesh.influences;
    VertexBuffer* destination = mesh.destination;
    TransformFeedbackSkinPoseBuffer* poses = Poses();
    // Queues one job without drawing it and returns the key of the program it needs, built from
    // the capacity and method the pose buffer really has.
    auto skin = [&](int boneCount, uint32_t mask) {
        m_Device->UpdateSkinPoseBuffer(poses, bones.data(), boneCount);
        m_Device->SkinOnGPU(source, influences, poses, destination, 1, 1, mask, false);
        return MakeSkinningProgramKeyGLES(poses->GetBoneCapacity(), poses->GetMethod()->m_Kind, 1, mask);
    };
    // The count is not tied to this test's buffers, so the checks below compare against its
    // starting value.
    const size_t before = GetSkinningProgramCountGLES();
    const uint64_t eight = skin(8, kPosition);
    const uint64_t nine = skin(9, kPosition);
    EXPECT_NE(eight, nine);
    EXPECT_EQ(GetSkinningProgramCountGLES(), before + 2);
    EXPECT_EQ(skin(16, kPosition), nine);
    EXPECT_EQ(GetSkinningProgramCountGLES(), before + 2) << "9 and 16 bones share one program";
    // Each call queued a job of its own, though two of them share a program.
    EXPECT_EQ(GetSkinningJobCountGLES(), 3u);

    GLint varyings = 0;
    m_Device->GetApi().gl.glGetProgramiv(FindSkinningProgramGLES(nine), GL_TRANSFORM_FEEDBACK_VARYINGS, &varyings);
    EXPECT_EQ(varyings, 1) << "a position-only mesh captures one varying";
    // Asks for three channels of a mesh that has only positions, which works because the job is
    // dropped unflushed by the release below.
    const uint64_t full = skin(16, kPosition | kNormal | kTangent);
    m_Device->GetApi().gl.glGetProgramiv(FindSkinningProgramGLES(full), GL_TRANSFORM_FEEDBACK_VARYINGS, &varyings);
    EXPECT_EQ(varyings, 3);
    const std::string text = GenerateSkinningVertexShaderGLES(8, 1, TFMethod::kUniform, kPosition);
    EXPECT_EQ(text.find("in_normal"), std::string::npos);
    EXPECT_EQ(text.find("in_boneWeights"), std::string::npos) << "one bone per vertex has no weights";

    // Releasing drops the queued jobs along with the programs, so both counts end at zero.
    m_Device->ReleaseSkinningPrograms();
    EXPECT_EQ(GetSkinningProgramCountGLES(), 0u);
    EXPECT_EQ(GetSkinningJobCountGLES(), 0u);
}

TEST_F(SkinningTest, TheFlushDrawsByProgramWithRasterisationOffAndResetsTheBindings)
{
    std::vector<Matrix4x4f> bones(8, Bone(1));
    // Five vertices of six floats, room for position and normal of the largest job.
    std::vector<float> vertices(5 * 6, 0.5f);
    const uint32_t indices[5] = {0, 1, 2, 3, 4};
    VertexStreamSource source;
    source.buffer = Buffer(vertices.data(), vertices.size() * 4, 0);
    source.stride = 24;
    VertexBuffer* influences = Buffer(indices, sizeof(indices), 0);
    VertexBuffer* destination = Buffer(nullptr, vertices.size() * 4, 3);
    TransformFeedbackSkinPoseBuffer* poses = Poses();
    m_Device->UpdateSkinPoseBuffer(poses, bones.data(), 8);
    // Jobs are told apart by their vertex counts. The position-normal
    // program is made first, so its id is the lower.
    auto skin = [&](int vertexCount, uint32_t mask, bool flush) {
        m_Device->SkinOnGPU(source, influences, poses, destination, vertexCount, 1, mask, flush);
    };
    skin(4, kPosition | kNormal, false);
    skin(1, kPosition, false);
    const uint32_t low = FindSkinningProgramGLES(MakeSkinningProgramKeyGLES(8, 0, 1, kPosition | kNormal));
    const uint32_t high = FindSkinningProgramGLES(MakeSkinningProgramKeyGLES(8, 0, 1, kPosition));
    // The expected draw order rests on these ids, so the test stops if GL handed them out the
    // other way round.
    ASSERT_LT(low, high);
    skin(2, kPosition, false);
    skin(3, kPosition | kNormal, false);

    GLESApi& api = m_Device->GetApi();
    // The recorders forward through this copy, so it must be taken before they are installed. Both
    // programs exist by now, which leaves only the flush to call glUseProgram.
    gSaved = api.gl;
    gUsedPrograms.clear();
    gFeedbackBuffers.clear();
    gDiscardAtDraw.clear();
    gDrawCounts.clear();
    api.gl.glUseProgram = &RecordUseProgram;
    api.gl.glBindBufferBase = &RecordBindBufferBase;
    api.gl.glDrawArrays = &RecordDrawArrays;
    skin(5, kPosition, true);
    // Restored before the checks, so their own GL calls go straight to the driver.
    api.gl = gSaved;

    // The jobs arrived as 4 (low), 1 (high), 2 (high), 3 (low) and 5 (high).
    EXPECT_EQ(gDrawCounts, (std::vector<GLsizei>{4, 3, 1, 2, 5})) << "lowest program first, equal ones by arrival";
    // Two program changes serve all five jobs.
    EXPECT_EQ(gUsedPrograms, (std::vector<GLuint>{low, high}));
    EXPECT_FALSE(gFeedbackBuffers.empty());
    EXPECT_EQ(gDiscardAtDraw, std::vector<bool>(5, true));
    EXPECT_EQ(GetSkinningJobCountGLES(), 0u);
    // Checks the API layer's record and GL's real state apart, since later code trusts the former.
    EXPECT_FALSE(api.IsEnabled(kGLESCapRasterizerDiscard));
    EXPECT_EQ(api.gl.glIsEnabled(GL_RASTERIZER_DISCARD), GL_FALSE);
    // Starts at -1 so that a query that writes nothing cannot pass for an unbound buffer.
    GLint bound = -1;
    api.gl.glGetIntegerv(GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    api.gl.glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(api.gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SkinningTest, ProgramsThatCannotBeBuiltAreReportedOnceAndQueueNothing)
{
    std::vector<Matrix4x4f> bones(8, Bone(1));
    const OneVertex mesh = MakeOneVertex();
    const VertexStreamSource& source = mesh.source;
    VertexBuffer* influences = mesh.influences;
    VertexBuffer* destination = mesh.destination;
    TransformFeedbackSkinPoseBuffer* poses = Poses();
    m_Device->UpdateSkinPoseBuffer(poses, bones.data(), 8);
    GLESApi& api = m_Device->GetApi();

    // Each case breaks one step of the build and gives the console line expected for it.
    const struct
    {
        GLenum brokenStage;   // 0: the link fails
        const char* message;
    } cases[] = {
        {GL_FRAGMENT_SHADER, "ERROR: Unable to compile Transform Feedback fragment shader!\n"},
        {GL_VERTEX_SHADER, "ERROR: Unable to compile Transform Feedback vertex shader!\n"},
        {0, "ERROR: Unable to link Transform Feedback shader!\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        // A failed build is remembered, so without the release the next case would find its key
        // already marked and report nothing.
        m_Device->ReleaseSkinningPrograms();
        m_Log->console.clear();
        // Saves the whole table: MisnameVaryings forwards through it, and the end of the case
        // restores from it.
        gSaved = api.gl;
        // Held by pointer because the link case does not install it, and because it has to go
        // before the table is restored.
        std::unique_ptr<ScopedBrokenShaders> broken;
        if (c.brokenStage != 0)
            broken = std::make_unique<ScopedBrokenShaders>(api, c.brokenStage);
        else
            api.gl.glTransformFeedbackVaryings = &MisnameVaryings;
        m_Device->SkinOnGPU(source, influences, poses, destination, 1, 1, kPosition, false);
        int printed = 0;
        for (const std::string& line : m_Log->console)
            printed += line == c.message;
        // Exactly one line must match the full message, newline included.
        EXPECT_EQ(printed, 1);
        EXPECT_EQ(GetSkinningJobCountGLES(), 0u);
        // A program that failed to build is not counted.
        EXPECT_EQ(GetSkinningProgramCountGLES(), 0u);
        {
            // The same key again: neither compiled nor reported again.
            CountingEntryPoints counts(api);
            m_Device->SkinOnGPU(source, influences, poses, destination, 1, 1, kPosition, false);
            EXPECT_EQ(counts.Count("glCompileShader"), 0);
        }
        if (c.brokenStage == GL_FRAGMENT_SHADER)
        {
            // A failed shared fragment shader is not compiled again for other keys.
            CountingEntryPoints counts(api);
            // Another mask means another key, so only the memory of the failed fragment shader can
            // prevent a compile here.
            m_Device->SkinOnGPU(source, influences, poses, destination, 1, 1, kPosition | kNormal, false);
            EXPECT_EQ(counts.Count("glCompileShader"), 0);
        }
        EXPECT_EQ(GetSkinningJobCountGLES(), 0u);
        // This puts glCompileShader back; the table copy after it also undoes MisnameVaryings.
        broken.reset();
        api.gl = gSaved;
    }
    // The last case left this key marked as failed, so it has to be forgotten before the real
    // entry points can build it.
    m_Device->ReleaseSkinningPrograms();
    m_Device->SkinOnGPU(source, influences, poses, destination, 1, 1, kPosition, false);
    EXPECT_EQ(GetSkinningJobCountGLES(), 1u) << "after a release the program is built again";
    // Flushes, so that no queued job still refers to the buffers when TearDown deletes them.
    m_Device->SkinOnGPU(source, influences, poses, destination, 1, 1, kPosition, true);
}
}  // namespace
