/*
 * Turns the device's recorded state into the GL calls of a draw. DrawBuffers sets up the vertex
 * attributes, calls BeforeDrawCall once, then issues a GL draw for each usable range and counts it
 * in the statistics. BeforeDrawCall writes built-in vectors into m_BuiltinParamValues, takes
 * either the current program or a fixed-function one, and passes its parameters to
 * ApplyBuiltinMatrices. Matrices that live in uniform blocks are first collected in
 * m_ConstantBuffers, so the block upload has to follow the matrices and precede the GL draw.
 */
#include "gfx/gles/GfxDeviceGLES.h"
#include "core/log/LogOutput.h"
#include "core/math/Matrix3x3.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/DataBufferGLES.h"
#include "gfx/gles/DrawBufferGLES.h"
#include "gfx/gles/FixedFunctionGLES.h"
#include "gfx/gles/FixedFunctionProgramGLES.h"
#include "gfx/gles/GfxDeviceGLESInternal.h"
#include <algorithm>
#include <cmath>

// The OpenGL ES device's draw calls: the state applied before a draw, the
// built-in matrices of its program and the draw of buffers.

// ---------------------------------------------------------------------------
// Draws

void GfxDeviceGLES::BeforeDrawCall()
{
    // 1.
    ApplyCurrentTarget();
    // 2. The bits as they were decide which matrices are sent.
    const uint32_t dirty = m_State.transformDirty;
    // Called for its effect on m_State, since the result is dropped: ApplyBuiltinMatrices later
    // reads m_State.worldViewMatrix.
    GetWorldViewMatrix();

    const GfxDeviceGLESInternal::FixedFunctionVectors& v = GfxDeviceGLESInternal::GetFixedFunctionVectors();
    BuiltinShaderParamValues& values = m_BuiltinParamValues;
    auto set = [&values](int index, const Vector4f& value) {
        // A negative index means the built-in name was not found, and the value is dropped.
        if (index >= 0)
            values.SetVectorParam(index, value);
    };
    auto broadcast = [](float x) { return Vector4f(x, x, x, x); };
    // 3.
    if (m_State.lighting)
    {
        set(v.emission, m_Material.emission);
        set(v.ambient, m_Material.ambient);
        set(v.diffuse, m_Material.diffuse);
        set(v.specular, m_Material.specular);
        set(v.shininess, broadcast(m_Material.shininess));
        // Bounds the count by kMaxLights; a negative count sends no light.
        const int lights = std::clamp(m_State.lightCount, 0, int(DeviceStateGLES::kMaxLights));
        for (int i = 0; i < lights; ++i)
        {
            // Lights are sent at half strength: (1, 0.8, 0.6, 1) becomes (0.5, 0.4, 0.3, 0.5).
            const Vector4f& color = values.GetVectorParam(kShaderVecLightColor0 + i);
            set(v.lightColor[i], Vector4f(color.x * 0.5f, color.y * 0.5f, color.z * 0.5f, color.w * 0.5f));
        }
    }
    // 4.
    const GfxFogParams& fog = GetFogParams();
    if (fog.mode > 0)
    {
        const float range = fog.end - fog.start;
        // Only mode 1 uses the start and end distances. With start 10 and end 110 the scale is
        // 0.01, so the last two parameters become -0.01 and 1.1, and distance * -0.01 + 1.1 gives
        // 1 at the start and 0 at the end. A range within 0.0001 of zero is not divided by; the
        // scale stays 0.
        const float scale = fog.mode == 1 && std::fabs(range) > 1.0e-4f ? 1.0f / range : 0.0f;
        set(v.fogColor, fog.color);
        if (fog.mode == 1)
            set(v.fogParams, Vector4f(fog.density * 1.2011224f, fog.density * 1.442695f, -scale, fog.end * scale));
        else
            set(v.fogParams, Vector4f(fog.density * 1.2011224f, fog.density * 1.442695f, 0.0f, 0.0f));
    }
    // 5.
    set(v.alphaTestReference, broadcast(m_State.alphaTestReference));

    // 6. The fixed-function path.
    const GpuProgramParameters* params = m_State.currentParameters;
    if (m_State.currentProgram == nullptr)
    {
        set(v.ffColor, m_State.currentColor);
        // At most four stages, the length of textureEnvColor and textureST. A unit whose bit is
        // set in lightmapMask takes the shared lightmap scale and offset instead of its own.
        const int stages = std::clamp(m_State.usedUnitCount, 0, 4);
        for (int i = 0; i < stages; ++i)
        {
            set(v.textureEnvColor[i], m_State.textures[i].color);
            set(v.textureST[i], (m_State.lightmapMask >> i) & 1 ? values.GetVectorParam(kShaderVecLightmapST)
                                                                 : m_State.textures[i].scaleOffset);
        }
        // The program is looked up by a key made from the state and the fog mode, so whatever
        // should affect the choice has to be in m_State before this point.
        FixedFunctionKey key;
        BuildFixedFunctionStateGLES(m_State, fog.mode, key);
        m_FixedFunctionProgram = GetFixedFunctionProgramGLES(m_Api, key, GetGraphicsCaps().gles.glslVersion);
        // Leaves before any matrix or block is sent; DrawBuffers sees the null program and draws
        // nothing.
        if (m_FixedFunctionProgram == nullptr)
            return;
        // The block bindings are reset before the program is applied; the loop further down then
        // binds the blocks this program declares.
        m_ConstantBuffers.ResetBindings();
        m_FixedFunctionProgram->Apply(m_State, m_ConstantBuffers, values);
        params = &m_FixedFunctionProgram->GetParameters();
    }
    if (params == nullptr)
        return;
    // The program's uniform blocks are bound at their binding points.
    for (const GpuProgramParameters::ConstantBuffer& buffer : params->GetConstantBuffers())
        m_ConstantBuffers.Find(buffer.nameID, buffer.size, buffer.bindIndex);
    // 7.
    ApplyBuiltinMatrices(*params, dirty);
    // 8.
    m_ConstantBuffers.Update(m_Api);
    // 9.
    BindRandomWriteTargets();
    // 10.
    FlushMemoryBarriers();
}

// Sends only the matrices that depend on a transform whose bit is set in dirty, and expects
// m_State.worldViewMatrix to be up to date. A projection change alone resends just the combined
// matrix, while a world change resends all of them.
void GfxDeviceGLES::ApplyBuiltinMatrices(const GpuProgramParameters& params, uint32_t dirty)
{
    const Matrix4x4f& world = m_State.worldMatrix;
    const Matrix4x4f& worldView = m_State.worldViewMatrix;
    const bool worldOrView = (dirty & (kTransformWorldDirty | kTransformViewDirty)) != 0;
    auto send = [this, &params](int slotIndex, const float* value, bool threeByThree) {
        const BuiltinMatrixParamSlot& slot = params.GetBuiltinMatrixSlot(slotIndex);
        // A negative location means the program has no use for this matrix.
        if (slot.location < 0)
            return;
        // A zero word marks a plain uniform, which is set at once on the program in use. Any other
        // value sends the matrix to the copy of a uniform block.
        if (slot.constantBufferWord == 0)
        {
            if (threeByThree)
                m_Api.gl.glUniformMatrix3fv(slot.location, 1, GL_FALSE, value);
            else
                m_Api.gl.glUniformMatrix4fv(slot.location, 1, GL_FALSE, value);
            return;
        }
        // The word packs the block's name ID in the low 16 bits and its size in the high 16:
        // 0x01000005 is block 5 with 256 bytes. It is made unsigned first so that a size of 0x8000
        // or more does not come out negative. The location then serves as an offset inside the
        // block.
        const uint32_t word = uint32_t(slot.constantBufferWord);
        const int index = m_ConstantBuffers.Find(int(word & 0xFFFFu), int(word >> 16), -1);
        m_ConstantBuffers.SetData(index, size_t(slot.location), value, threeByThree ? 36 : 64);
    };
    if ((dirty & kTransformAllDirty) != 0)
    {
        // Projection times world-view, so it is out of date after a change to any of the
        // transforms.
        Matrix4x4f mvp;
        MultiplyMatrices4x4(&m_State.projectionMatrix, &worldView, &mvp);
        send(kShaderInstanceMatMVP, mvp.m_Data, false);
    }
    if (worldOrView)
    {
        send(kShaderInstanceMatMV, worldView.m_Data, false);
        Matrix4x4f transposed = worldView;
        transposed.Transpose();
        send(kShaderInstanceMatTransMV, transposed.m_Data, false);
        // An affine inverse is enough here because the projection is kept out of the world-view
        // matrix.
        Matrix4x4f inverse;
        worldView.InvertAffine(inverse);
        inverse.Transpose();
        send(kShaderInstanceMatInvTransMV, inverse.m_Data, false);
    }
    if ((dirty & kTransformWorldDirty) != 0)
    {
        send(kShaderInstanceMatM, world.m_Data, false);
        Matrix4x4f inverse;
        world.InvertAffine(inverse);
        send(kShaderInstanceMatInvM, inverse.m_Data, false);
    }
    if (worldOrView)
    {
        // Normals need the inverse transpose of the upper 3x3 part to stay perpendicular to a
        // surface under uneven scaling: a scale of 2 along x multiplies their x by 0.5.
        Matrix3x3f normal;
        normal.FromMatrix4x4(worldView);
        normal.InvertTranspose();
        send(kShaderInstanceMatNormalMatrix, normal.m_Data, true);
    }
}

// The attributes and the state are set once for all ranges, so ranges can differ only in topology,
// position, counts and instances. With an index buffer a range is drawn by its index fields,
// without one by its vertex fields.
void GfxDeviceGLES::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                const ChannelAssigns& channels)
{
    if (declaration == nullptr)
        return;
    // 1.-4.
    uint32_t largest = 0;
    // The attribute setup gets the largest vertex count of the ranges: 24, 100 and 6 give 100.
    for (int r = 0; r < rangeCount; ++r)
        largest = std::max(largest, ranges[r].vertexCount);
    SetupVertexAttributesGLES(channels, declaration, streams, streamCount, int(largest));
    // Has to be stored before BeforeDrawCall, which hands m_State to the fixed-function key.
    m_State.vertexColor = channels.GetSourceForTarget(1) == kShaderChannelColor;
    BeforeDrawCall();
    // A fixed-function key whose shaders failed has no program: nothing is
    // drawn with whatever GL still has bound (the failure was logged).
    if (m_State.currentProgram == nullptr && m_FixedFunctionProgram == nullptr)
        return;

    // 5.
    DataBufferGLES* indices = indexBuffer != nullptr ? GfxDeviceGLESInternal::AsGLES(indexBuffer)->GetDataBuffer() : nullptr;
    GfxDeviceStats::DrawStats& stats = m_Stats.GetDrawStats();
    bool first = true;
    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        const int count = int(indexBuffer != nullptr ? range.indexCount : range.vertexCount);
        if (range.topology == kPrimitiveQuads)
        {
            // GL has no quads; sending the value would be an invalid primitive.
            // The range is not drawn, so it is not counted either.
            LogOutputOnce("OpenGL ES device: quad ranges cannot be drawn", LogModeError, 0);
            continue;
        }
        if (indexBuffer != nullptr)
        {
            // An index buffer without a data buffer has nothing to draw from; the range is skipped
            // and not counted.
            if (indices == nullptr)
                continue;
            m_Api.BindBuffer(kGLESBufferElementArray, indices->GetGLName());
            m_Api.DrawElements(range.topology, range.firstIndexByte, count, 0, int(range.instanceCount));
        }
        else
            m_Api.DrawArrays(range.topology, int(range.firstVertex), count, int(range.instanceCount));

        int primitives = 0;
        // A count of 10 gives 3 triangles, 8 in a strip, 5 lines, 9 in a line strip or 10 points.
        // Strips too short for one primitive are held at 0, and a topology not listed adds none.
        // The figure is for one instance.
        switch (range.topology)
        {
        case kPrimitiveTriangles: primitives = count / 3; break;
        case kPrimitiveTriangleStrip: primitives = std::max(count - 2, 0); break;
        case kPrimitiveLines: primitives = count / 2; break;
        case kPrimitiveLineStrip: primitives = std::max(count - 1, 0); break;
        case kPrimitivePoints: primitives = count; break;
        default: break;
        }
        // A call to DrawBuffers counts as one draw call however many ranges it draws, and as none
        // if every range was skipped.
        if (first)
            ++stats.calls;
        first = false;
        ++stats.ranges;
        stats.rangePrimitives += primitives;
        stats.rangePrimitivesAlt += primitives;
        stats.rangeVertices += int32_t(range.vertexCount);
    }
    // 6.
    if (indices != nullptr)
        indices->RecordRender();
    // Each stream with a data buffer is recorded once per call, not once per range.
    for (int s = 0; s < streamCount; ++s)
        if (streams[s].buffer != nullptr)
            if (DataBufferGLES* data = GfxDeviceGLESInternal::AsGLES(streams[s].buffer)->GetDataBuffer())
                data->RecordRender();
}
