// Vertex declarations, pipeline states and the draw of the Metal device.
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "gfx/metal/GfxDeviceMetal.h"
#include "gfx/metal/GpuProgramMetal.h"
#include "gfx/metal/MetalClasses.h"
#include "render/mesh/VertexData.h"
#include <algorithm>

namespace
{
// The record of a program input no channel feeds: four floats of 1 from the
// default attribute buffer at buffer index 5.
constexpr ChannelInfo kDefaultChannel = {4, 0, kChannelFormatFloat, 4};

// Byte channels are signed and normalised (by 127) everywhere in the engine,
// so they reach programs as signed normalised chars. One-component bytes and
// 32-bit integers have no vertex format here.
mtl::VertexFormat ToVertexFormat(const ChannelInfo& c)
{
    // The component count indexes the small tables, whose entry 0 is invalid; a count above 4 is
    // refused before the table is read. A Float channel of dimension 3 gives Float3, while a
    // dimension of 5 gives VertexFormatInvalid.
    switch (c.format)
    {
    case kChannelFormatFloat:
    {
        static const mtl::VertexFormat f[5] = {mtl::VertexFormatInvalid, mtl::VertexFormatFloat, mtl::VertexFormatFloat2,
                                               mtl::VertexFormatFloat3, mtl::VertexFormatFloat4};
        return c.dimension <= 4 ? f[c.dimension] : mtl::VertexFormatInvalid;
    }
    case kChannelFormatFloat16:
    {
        // Half floats start at two components; a single half has no entry and comes out invalid,
        // like an empty channel.
        static const mtl::VertexFormat f[5] = {mtl::VertexFormatInvalid, mtl::VertexFormatInvalid,
                                               mtl::VertexFormatHalf2, mtl::VertexFormatHalf3, mtl::VertexFormatHalf4};
        return c.dimension <= 4 ? f[c.dimension] : mtl::VertexFormatInvalid;
    }
    // Colours are four unsigned bytes whatever dimension the channel states, so no table is
    // needed. They reach the program as 0 to 1, unlike the signed byte channels below.
    case kChannelFormatColor: return mtl::VertexFormatUChar4Normalized;
    case kChannelFormatByte:
    {
        static const mtl::VertexFormat f[5] = {mtl::VertexFormatInvalid, mtl::VertexFormatInvalid,
                                               mtl::VertexFormatChar2Normalized, mtl::VertexFormatChar3Normalized,
                                               mtl::VertexFormatChar4Normalized};
        return c.dimension <= 4 ? f[c.dimension] : mtl::VertexFormatInvalid;
    }
    default: return mtl::VertexFormatInvalid;
    }
}

// The table is indexed by the engine's factor number, so its order must follow that numbering: 5
// gives SourceAlpha and 10 gives OneMinusSourceAlpha. A number outside 0 to 10 falls back to One.
mtl::BlendFactor ToBlendFactor(int f)
{
    static const mtl::BlendFactor kTable[11] = {
        mtl::BlendFactorZero, mtl::BlendFactorOne, mtl::BlendFactorDestinationColor, mtl::BlendFactorSourceColor,
        mtl::BlendFactorOneMinusDestinationColor, mtl::BlendFactorSourceAlpha, mtl::BlendFactorOneMinusSourceColor,
        mtl::BlendFactorDestinationAlpha, mtl::BlendFactorOneMinusDestinationAlpha,
        mtl::BlendFactorSourceAlphaSaturated, mtl::BlendFactorOneMinusSourceAlpha};
    return f >= 0 && f <= 10 ? kTable[f] : mtl::BlendFactorOne;
}

// The number is cast straight to the Metal enumeration, so the engine's operations 0 to 4 must
// keep Metal's order. Other numbers become Add.
mtl::BlendOperation ToBlendOperation(int op) { return op >= 0 && op <= 4 ? mtl::BlendOperation(op) : mtl::BlendOperationAdd; }

// Quads have no case of their own and fall to the default with plain triangles, as does an unknown
// topology.
mtl::PrimitiveType ToPrimitiveType(int topology)
{
    switch (topology)
    {
    case kPrimitiveTriangleStrip: return mtl::PrimitiveTypeTriangleStrip;
    case kPrimitiveLines: return mtl::PrimitiveTypeLine;
    case kPrimitiveLineStrip: return mtl::PrimitiveTypeLineStrip;
    case kPrimitivePoints: return mtl::PrimitiveTypePoint;
    default: return mtl::PrimitiveTypeTriangle;
    }
}

// Counts what a range adds to the statistics; n is the index count of an indexed draw and the
// vertex count otherwise. A quad counts as two triangles and an incomplete one is dropped, so 10
// quad indices give 10 / 4 * 2 = 4, while a strip of 5 gives 3.
int PrimitiveCount(int topology, int n)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return n / 3;
    case kPrimitiveTriangleStrip: return n - 2;
    case kPrimitiveQuads: return n / 4 * 2;
    case kPrimitiveLines: return n / 2;
    case kPrimitiveLineStrip: return n - 1;
    case kPrimitivePoints: return n;
    default: return 0;
    }
}

// Sources outside this range name no mesh channel. Callers must test this before they use the
// source as an index into the layout's channels.
bool IsFedByChannel(int source) { return source >= 0 && source < kShaderChannelCount; }
} // namespace

VertexDeclaration* VertexDeclarationCacheMetal::CreateVertexDeclaration(const VertexChannelsLayout& layout)
{
    return QuarnNew<VertexDeclarationMetal>(kMemGfxDevice, layout);
}

void VertexDeclarationCacheMetal::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    // The cast back to the concrete type and the memory label must match the allocation in
    // CreateVertexDeclaration.
    QuarnDelete(static_cast<VertexDeclarationMetal*>(declaration), kMemGfxDevice);
}

VertexDeclaration* GfxDeviceMetal::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return m_Declarations.GetVertexDeclaration(layout);
}

// Gathers the state a pipeline depends on: programs, blend state, vertex layout, target formats
// and sample count. The declaration must not be null, since its layout is read below; DrawBuffers
// returns before the call when it is. Programs are taken from m_Programs, so generated ones must
// already be in place.
void GfxDeviceMetal::BuildPipelineKey(PipelineStateKey& key, const VertexDeclarationMetal* declaration,
                                      const VertexStreamSource* streams, int streamCount,
                                      const ChannelAssigns& channels) const
{
    // Clears every byte, padding included. The code below writes several fields only under a
    // condition and relies on the rest reading as 0.
    std::memset(static_cast<void*>(&key), 0, sizeof(key));
    key.vertexProgram = m_Programs[kShaderVertex];
    key.fragmentProgram = m_Programs[kShaderFragment];
    key.declaration = declaration;
    key.blendState = m_BlendState;
    std::memcpy(static_cast<void*>(&key.channels), &channels, sizeof(ChannelAssigns));
    for (int s = 0; s < std::min(streamCount, 4); ++s)
        key.strides[s] = uint8_t(streams[s].stride);
    // A missing surface or texture leaves format 0, Metal's invalid pixel format, which
    // GetPipelineState also takes as the sign to set up no blending for that target.
    for (int i = 0; i < std::min<int>(m_Setup.colorCount, 8); ++i)
        if (const RenderSurfaceMetal* c = m_Setup.color[i])
            key.colorFormats[i] = c->texture ? uint64_t(c->texture->pixelFormat()) : 0;
    const RenderSurfaceMetal* d = m_Setup.depth;
    if (d != nullptr && d->texture)
        key.depthFormat = uint64_t(d->texture->pixelFormat());
    // The stencil format comes from the depth surface's second texture, and is left at 0 when the
    // surface is marked as a colour surface.
    if (d != nullptr && !d->colorSurface && d->secondTexture)
        key.stencilFormat = uint64_t(d->secondTexture->pixelFormat());
    key.sampleCount = m_Setup.color[0] != nullptr ? m_Setup.color[0]->samples : 1;
    key.depthWrite = m_DepthState != nullptr ? m_DepthState->sourceState.depthWrite : 0;
    key.hasStencil = key.stencilFormat != 0 ? 1 : 0;
    // One channel-fed target among the first 12 is enough to switch the whole key to the
    // fixed-function inputs. The range is then 0 to 11; otherwise it runs from 12 to the end.
    // GetPipelineState derives the same range from this flag.
    for (int c = 0; c < 12; ++c)
        if (IsFedByChannel(channels.GetSourceForTarget(c)))
            key.fixedFunctionInputs = 1;
    const int first = key.fixedFunctionInputs ? 0 : 12;
    const int last = key.fixedFunctionInputs ? 12 : kShaderInputCount;
    for (int c = first; c < last; ++c)
    {
        if (!(channels.GetTargetMap() & (1u << c)))
            continue;
        const int source = channels.GetSourceForTarget(c);
        // This is the condition under which GetPipelineState keeps kDefaultChannel for an input.
        // The two must agree, or the pipeline would read buffer index 5 without DrawBuffers having
        // bound it.
        if (!IsFedByChannel(source) || declaration->layout.channels[source].dimension == 0)
            key.needsDefaultAttribute = 1;
    }
}

// Looks the key up and builds the pipeline on a miss. The map keeps the reference, and the caller
// gets a plain pointer that it must not release. The number of colour attachments is read from
// m_Setup and not from the key, so the key has to be built from the current setup, as DrawBuffers
// does.
mtl::RenderPipelineState* GfxDeviceMetal::GetPipelineState(const PipelineStateKey& key)
{
    auto it = m_Pipelines.find(key);
    if (it != m_Pipelines.end())
        return it->second.get();
    mtl::Ref<mtl::RenderPipelineState> state;
    mtl::Ref<mtl::RenderPipelineDescriptor> d =
        MakeDescriptor<mtl::RenderPipelineDescriptor>(m_Classes, kClassRenderPipelineDescriptor);
    mtl::Ref<mtl::VertexDescriptor> vd = MakeDescriptor<mtl::VertexDescriptor>(m_Classes, kClassVertexDescriptor);
    // If either descriptor could not be made, state stays null and is stored under the key like a
    // failed creation.
    if (d && vd)
    {
        d->depthAttachmentPixelFormat = mtl::PixelFormat(key.depthFormat);
        d->stencilAttachmentPixelFormat = mtl::PixelFormat(key.stencilFormat);
        d->sampleCount = key.sampleCount;
        for (int i = 0; i < std::min<int>(m_Setup.colorCount, 8); ++i)
        {
            mtl::Ref<mtl::RenderPipelineColorAttachmentDescriptor> a =
                MakeDescriptor<mtl::RenderPipelineColorAttachmentDescriptor>(m_Classes,
                                                                            kClassRenderPipelineColorAttachmentDescriptor);
            if (!a)
                continue;
            a->pixelFormat = mtl::PixelFormat(key.colorFormats[i]);
            if (key.blendState != nullptr && key.colorFormats[i] != 0)
            {
                const GfxBlendState& b = key.blendState->sourceState;
                // Source times One plus destination times Zero, with all four channels written, is
                // what a new attachment descriptor already describes. Such a state is left at
                // Metal's defaults, with blending disabled.
                const bool opaque = b.srcBlend == 1 && b.dstBlend == 0 && b.srcBlendAlpha == 1 && b.dstBlendAlpha == 0 &&
                                    b.blendOp == 0 && b.blendOpAlpha == 0 && b.renderTargetWriteMask == 15;
                if (!opaque)
                {
                    a->blendingEnabled = true;
                    a->rgbBlendOperation = ToBlendOperation(b.blendOp);
                    a->alphaBlendOperation = ToBlendOperation(b.blendOpAlpha);
                    a->sourceRGBBlendFactor = ToBlendFactor(b.srcBlend);
                    a->destinationRGBBlendFactor = ToBlendFactor(b.dstBlend);
                    a->sourceAlphaBlendFactor = ToBlendFactor(b.srcBlendAlpha);
                    a->destinationAlphaBlendFactor = ToBlendFactor(b.dstBlendAlpha);
                    // The mask is passed on unchanged, so its bits must be in Metal's order; 15
                    // writes all four channels.
                    a->writeMask = b.renderTargetWriteMask;
                }
            }
            d->colorAttachments[i] = a;
        }
        d->vertexFunction = key.vertexProgram != nullptr ? key.vertexProgram->GetFunction() : nullptr;
        d->fragmentFunction = key.fragmentProgram != nullptr ? key.fragmentProgram->GetFunction() : nullptr;
        if (key.fragmentProgram != nullptr && !key.fragmentProgram->GetLabel().empty())
            d->label = key.fragmentProgram->GetLabel();

        // Entries 0 to 3 stand for the vertex streams and entry 4 for the default attribute
        // buffer, the stream number that kDefaultChannel carries.
        bool streamUsed[5] = {};
        const int first = key.fixedFunctionInputs ? 0 : 12;
        const int last = key.fixedFunctionInputs ? 12 : kShaderInputCount;
        int attributes = 0;
        for (int c = first; c < last; ++c)
        {
            if (!(key.channels.GetTargetMap() & (1u << c)))
                continue;
            const int source = key.channels.GetSourceForTarget(c);
            ChannelInfo record = kDefaultChannel;
            if (IsFedByChannel(source) && key.declaration != nullptr &&
                key.declaration->layout.channels[source].dimension != 0)
                record = key.declaration->layout.channels[source];
            // Fixed-function attributes are numbered without gaps in target order, to match the
            // generated input struct: targets 0, 1 and 3 become attributes 0, 1 and 2. Other
            // programs use the distance from target 12, so a target missing from the map leaves a
            // gap there.
            const int index = key.fixedFunctionInputs ? attributes++ : c - 12;
            mtl::VertexAttributeDescriptor& a = *vd->attributes[index];
            a.format = ToVertexFormat(record);
            a.offset = record.offset;
            // Stream s is bound at buffer index s + 1, because index 0 holds the constants in the
            // generated vertex function. The default record's stream 4 thus lands on index 5.
            a.bufferIndex = record.stream + 1;
            streamUsed[std::min<int>(record.stream, 4)] = true;
        }
        for (int s = 0; s < 4; ++s)
            if (key.strides[s] != 0 && streamUsed[s])
            {
                mtl::VertexBufferLayoutDescriptor& l = *vd->layouts[s + 1];
                l.stride = key.strides[s];
                l.stepFunction = mtl::VertexStepFunctionPerVertex;
                l.stepRate = 1;
            }
        // With the constant step function all vertices read the same 16 bytes, the four floats of
        // 1. Metal requires a step rate of 0 for it.
        if (streamUsed[4])
        {
            mtl::VertexBufferLayoutDescriptor& l = *vd->layouts[5];
            l.stride = 16;
            l.stepFunction = mtl::VertexStepFunctionConstant;
            l.stepRate = 0;
        }
        d->vertexDescriptor = vd;
        mtl::Ref<mtl::Error> error;
        state = m_Device->newRenderPipelineStateWithDescriptor(d.get(), &error);
        if (error)
            PrintConsole("Metal: Error creating pipeline state: %s\n%s\n", error->localizedDescription().c_str(),
                         error->localizedFailureReason().c_str());
    }
    // A failed creation is kept as nil and never tried again.
    return m_Pipelines.emplace(key, state).first->second.get();
}

// Draws the ranges with one pipeline and one set of state. The order matters: the generated
// programs are chosen first, since they go into the key, then the pipeline is found, then changed
// state is sent to the encoder, and last the ranges are drawn.
void GfxDeviceMetal::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                 const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                 const ChannelAssigns& channels)
{
    // Has to be set before PrepareFixedFunction, whose key reads it to decide whether the colour
    // comes from the vertices or from the constant colour.
    m_VertexColor = channels.GetSourceForTarget(1) == kShaderChannelColor;
    bool programsReady = true;
    // One missing program is enough: PrepareFixedFunction replaces both stages with a generated
    // pair.
    if (m_Programs[kShaderVertex] == nullptr || m_Programs[kShaderFragment] == nullptr)
        programsReady = PrepareFixedFunction(channels);
    if (declaration == nullptr)
        return;
    PipelineStateKey key;
    BuildPipelineKey(key, static_cast<VertexDeclarationMetal*>(declaration), streams, streamCount, channels);
    // With unready programs the lookup is skipped, so no null pipeline is cached for this key.
    mtl::RenderPipelineState* pipeline = programsReady ? GetPipelineState(key) : nullptr;
    BeforeDrawCall();
    // Nothing is drawn without a pipeline (failed programs or a failed
    // creation) or without constants (a section too large for the ring).
    if (pipeline == nullptr || m_SectionTooLarge || !m_Encoder)
        return;
    // The last pipeline set is remembered, so draws that share one do not set it again.
    if (pipeline != m_LastPipeline)
    {
        m_Encoder->setRenderPipelineState(pipeline);
        m_LastPipeline = pipeline;
    }
    if (m_DepthStencilDirty)
        ApplyDepthStencilState();
    // Without a raster state there is nothing to apply, and the dirty flag stays as it is for a
    // later draw.
    if (m_RasterDirty && m_RasterState != nullptr)
        ApplyRasterState();
    if (m_TexturesDirty)
    {
        // An ID of -1 marks a unit with nothing to bind. The other units of every stage are bound
        // again under their own number.
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
            for (int unit = 0; unit < 32; ++unit)
                if (m_BoundTextures[stage][unit].m_ID != -1)
                    BindTextureAndSampler(ShaderType(stage), unit, unit, m_BoundTextures[stage][unit]);
        m_TexturesDirty = false;
    }
    mtl::Buffer* indices =
        indexBuffer != nullptr ? static_cast<IndexBufferMetal*>(indexBuffer)->GetCurrentBuffer() : nullptr;
    GfxDeviceStats::DrawStats& stats = m_Stats.GetDrawStats();
    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        // The base vertex is applied through the buffer offset, as the draw calls below take none.
        // Streams are therefore looked at again when it differs from the previous range's, and for
        // the first range.
        if ((r == 0 || range.baseVertex != ranges[r - 1].baseVertex) && streamCount > 0)
            for (int s = 0; s < std::min(streamCount, 4); ++s)
            {
                mtl::Buffer* buffer = streams[s].buffer != nullptr
                                          ? static_cast<VertexBufferMetal*>(streams[s].buffer)->GetCurrentBuffer()
                                          : nullptr;
                // With a stride of 32 and a base vertex of 100 the stream starts at byte 3200. The
                // product is formed in 64 bits so that it does not overflow an int.
                const int64_t offset = int64_t(streams[s].stride) * range.baseVertex;
                // Buffer and offset are both compared: a dynamic buffer may have moved to another
                // copy while its offset stayed the same.
                if (buffer != m_StreamBuffers[s] || offset != m_StreamOffsets[s])
                {
                    m_Encoder->setVertexBuffer(buffer, size_t(offset), s + 1);
                    m_StreamBuffers[s] = buffer;
                    m_StreamOffsets[s] = offset;
                }
            }
        if (key.needsDefaultAttribute)
            m_Encoder->setVertexBuffer(m_DefaultAttributeBuffer.get(), 0, 5);
        int count = 0;
        if (indexBuffer != nullptr)
        {
            count = int(range.indexCount);
            // Indices are 16 bits wide, and the start is a byte offset, not an index number: index
            // 300 lies at byte 600.
            m_Encoder->drawIndexedPrimitives(ToPrimitiveType(range.topology), range.indexCount, mtl::IndexTypeUInt16,
                                             indices, range.firstIndexByte);
        }
        else
        {
            count = int(range.vertexCount);
            m_Encoder->drawPrimitives(ToPrimitiveType(range.topology), range.firstVertex, range.vertexCount);
        }
        const int primitives = PrimitiveCount(range.topology, count);
        ++stats.ranges;
        stats.rangePrimitives += primitives;
        stats.rangePrimitivesAlt += primitives;
        stats.rangeVertices += int32_t(range.vertexCount);
        // A call is counted once for all its ranges, and not at all when there are none.
        if (r == 0)
            ++stats.calls;
    }
}
