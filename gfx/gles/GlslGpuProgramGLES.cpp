/*
 * Turns one combined GLSL text into a linked GL program and later feeds it packed parameter
 * values. Construction runs the whole chain: the text is cut into stage sources, the program is
 * loaded from the binary cache or else compiled and linked, and its uniforms are discovered into
 * the parameter set from which the uniform cache is made. ApplyGpuProgram then relies on that same
 * parameter layout to walk the value block. GL objects belong to the instance and are released in
 * the destructor, which needs the API layer to still exist.
 */
#include "gfx/gles/GlslGpuProgramGLES.h"
#include "core/log/LogOutput.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/BinaryProgramCacheGLES.h"
#include "gfx/gles/DeviceStateGLES.h"
#include "gfx/gles/FixedFunctionProgramGLES.h"
#include "gfx/gles/GLESApi.h"
#include "gfx/gles/ProgramUniformsGLES.h"
#include "gfx/gles/VertexDeclarationGLES.h"
#include <atomic>
#include <cstring>

namespace
{
// Stage sources in the order CutStageSources gives them.
enum { kSourceVertex, kSourceFragment, kSourceGeometry, kSourceHull, kSourceDomain, kSourceCount };

// A text of blanks alone becomes empty, which matters because CompileAndLink takes an empty
// geometry, hull or domain source to mean that the stage is absent.
std::string Trim(const std::string& text)
{
    const char* blanks = " \n\t";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

const char* DefaultPrecisionLine()
{
    return GetGraphicsCaps().gles.useHighpInFragment ? "precision highp float;\n" : "precision mediump float;\n";
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Compiles header + precision line + body as the stage; 0 when it fails
// (the API layer has logged why and deleted the shader).
uint32_t CompileWithPrecision(GLESApi& api, int stage, const std::string& source, const char* precisionLine)
{
    // The precision line cannot simply go in front: GLSL wants #version first and #extension
    // before other code. With an empty precision line the two parts join up to the unchanged
    // source.
    std::string header, body;
    SplitShaderHeader(source, header, body);
    const std::string text = header + precisionLine + body;
    uint32_t shader = api.CompileShader(stage, text.c_str());
    return api.CheckShader(shader) ? shader : 0;
}

void UseProgram(const GlslGpuProgramGLES& program)
{
    // The device state is preferred so that its record of the current program stays right; the
    // bare API call serves when there is no device state, and then no patch size is passed.
    if (DeviceStateGLES* state = GetDeviceStateGLES())
        UseProgramGLES(*state, program.GetGLProgram(), program.HasTessellation(), program.GetPatchVertices());
    else if (GLESApi* api = GetGLESApi())
        api->UseProgram(program.GetGLProgram(), program.HasTessellation());
}
}  // namespace

std::string ReplaceCubeLodExtensionCalls(std::string source)
{
    // Each replacement swaps three characters for three, so the length stays the same and the
    // search can go on behind the name. "textureCubeLodEXT(" becomes "textureCubeLod   (", where
    // the blanks before the bracket are harmless, and "textureCubeGradEXT(" becomes
    // "textureCubeGradARB(". Plain textureCube calls match neither case.
    const size_t kName = std::strlen("textureCube");
    for (size_t at = source.find("textureCube"); at != std::string::npos; at = source.find("textureCube", at + kName))
    {
        const size_t after = at + kName;
        if (source.compare(after, 6, "LodEXT") == 0)
            source.replace(after + 3, 3, "   ");
        else if (source.compare(after, 7, "GradEXT") == 0)
            source.replace(after + 4, 3, "ARB");
    }
    return source;
}

void SplitShaderHeader(const std::string& source, std::string& header, std::string& body)
{
    size_t position = 0;
    const size_t size = source.size();
    while (position < size)
    {
        const char c = source[position];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
        {
            ++position;
            continue;
        }
        if (c != '#')
            break;
        // Only the directive's text is skipped here; its line end is taken as blank space on the
        // next round. For "#version 100\n\nvoid main()" the header is "#version 100\n\n" and the
        // body starts at "void". A comment also ends the header, as it starts with neither a blank
        // nor '#'.
        const size_t end = source.find_first_of("\n\r", position);
        position = end == std::string::npos ? size : end;
    }
    header = source.substr(0, position);
    body = source.substr(position);
}

void GlslGpuProgramGLES::CutStageSources(const std::string& text, std::string (&sources)[5])
{
    // The two strings take turns: what one call leaves over is the input of the next, so a call
    // never writes into the text it is reading. After the last call the remainder is what no stage
    // claimed, the common part, and it must not be used as such any earlier.
    std::string remainder;
    const std::string vertex = PreprocessGLSLDefines("VERTEX", text, &remainder);
    std::string rest;
    const std::string fragment = PreprocessGLSLDefines("FRAGMENT", remainder, &rest);
    const std::string geometry = PreprocessGLSLDefines("GEOMETRY", rest, &remainder);
    const std::string domain = PreprocessGLSLDefines("DOMAIN", remainder, &rest);
    const std::string hull = PreprocessGLSLDefines("HULL", rest, &remainder);
    const std::string& common = remainder;
    // Blocks of at most two characters hold nothing a stage could be made
    // of; they are kept as they are rather than prefixed with the common part.
    auto optional = [&common](const std::string& block) { return block.size() > 2 ? common + block : block; };
    // Vertex and fragment get the common part unconditionally, so a text without stage blocks
    // still yields two sources to compile.
    sources[kSourceVertex] = Trim(common + vertex);
    sources[kSourceFragment] = Trim(common + fragment);
    sources[kSourceGeometry] = Trim(optional(geometry));
    sources[kSourceHull] = Trim(optional(hull));
    sources[kSourceDomain] = Trim(optional(domain));
}

GlslGpuProgramGLES::GlslGpuProgramGLES(const std::string& text, GpuProgramCreationOutput& output, const char* shaderName)
{
    m_BackEndValue = kImplementationGLSL;
    // Leaving before m_NotSupported is set is what keeps an empty program supported.
    if (text.empty())
        return;
    // Unsupported is assumed until the last step, so every early return below leaves the program
    // marked that way.
    m_NotSupported = true;
    const char* name = shaderName != nullptr ? shaderName : "<unknown>";
    ChannelAssigns* channels = output.channelAssigns != nullptr ? output.channelAssigns : CreateChannelAssigns(output);
    if (!Create(text, *channels))
    {
        PrintConsole("Note: Creation of internal variant of shader '%s' failed.\n", name);
        return;
    }
    // The order counts: the parameters must be filled from the linked program before the uniform
    // cache is created from them, and the texture count is known only then.
    GpuProgramParameters* params = output.parameters != nullptr ? output.parameters : CreateGpuProgramParameters(output);
    FillProgramParameters(*params);
    m_Cache.Create(*params);
    if (int(params->GetTextureParams().size()) > GetGraphicsCaps().maxCombinedTextureUnits)
    {
        PrintConsole("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n", name);
        return;
    }
    m_NotSupported = false;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    m_Cache.Free();
    GLESApi* api = GetGLESApi();
    if (api == nullptr)
        return;
    // Entries of 0 or all ones are not deleted. After a load from the binary cache the entries are
    // all still 0.
    for (uint32_t& shader : m_Shaders)
        if (shader != 0 && shader != 0xFFFFFFFFu)
            api->DeleteShader(shader);
    if (m_Program != 0)
    {
        // GL only marks a program for deletion while it is current, so it is unbound first; the
        // deletion then takes effect at once.
        if (api->GetCurrentProgram() == m_Program)
            api->UseProgram(0, false);
        api->DeleteProgram(m_Program);
    }
}

bool GlslGpuProgramGLES::Create(const std::string& text, ChannelAssigns& channels)
{
    std::string sources[kSourceCount];
    CutStageSources(text, sources);
    return CompileAndLink(sources, channels);
}

bool GlslGpuProgramGLES::CompileAndLink(const std::string (&sources)[5], ChannelAssigns& channels)
{
    GLESApi* apiPointer = GetGLESApi();
    if (apiPointer == nullptr)
        return false;
    GLESApi& api = *apiPointer;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const std::string& vertex = sources[kSourceVertex];
    const std::string& fragment = sources[kSourceFragment];
    const bool useCache = caps.gles.useBinaryProgramCache;
    // An empty path stands for "no cache" from here on and switches off both the load and the
    // later store.
    const std::string cachePath = useCache ? GetBinaryProgramCachePath(sources, kSourceCount) : std::string();

    bool loaded = false;
    // 1. A program the driver accepts from the cache needs no compile at all.
    const bool skipLoad = caps.gles.noBinaryCacheWithGeometry && !sources[kSourceGeometry].empty();
    if (!cachePath.empty() && !skipLoad)
    {
        uint32_t format = 0;
        LabelledVector<uint8_t> binary{LabelledAllocator<uint8_t>(kMemGfxDevice)};
        if (ReadBinaryProgramFile(cachePath, format, binary))
        {
            // The binary brings its own compiled stages, so the program object starts without
            // shaders.
            const uint32_t none[kGLESShaderStageCount - 1] = {0, 0, 0, 0, 0};
            uint32_t program = api.CreateProgram(none);
            if (BindVertexAttributes(api, vertex.c_str(), channels, program))
            {
                api.gl.glProgramBinary(program, format, binary.data(), GLsizei(binary.size()));
                GLint linked = 0;
                api.gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
                // A driver may refuse a binary, for example after an update. The link status is
                // then 0, the program is deleted and the normal compile below takes over, so a
                // stale cache entry costs time but not the shader.
                if (linked != 0)
                {
                    m_Program = program;
                    loaded = true;
                }
            }
            if (!loaded)
                api.DeleteProgram(program);
        }
    }

    if (!loaded)
    {
        // 2.
        if (caps.gles.maxVertexTextureUnits == 0 && (Contains(vertex, "texture2D") || Contains(vertex, "tex2D")))
        {
            ReportError(LogModeError, __LINE__, "GLES20: vprog textures are used, but not supported.\n");
            return false;
        }
        // 3.
        m_Shaders[kShaderVertex] = api.CompileShader(kGLESShaderVertex, vertex.c_str());
        // Compile and link errors of the text (logged by the API layer)
        // mark a program that does not build, unlike what the device lacks.
        if (!api.CheckShader(m_Shaders[kShaderVertex]))
        {
            m_BuildFailed = true;
            return false;
        }
        // 4. OpenGL ES 2.0 fragment sources that state a float precision get
        // the configured one after their preprocessor lines.
        auto compileFragment = [&](const std::string& source) -> uint32_t {
            // Sources for other device levels are compiled exactly as written.
            if (caps.gles.deviceLevel != 1)
            {
                uint32_t shader = api.CompileShader(kGLESShaderFragment, source.c_str());
                return api.CheckShader(shader) ? shader : 0;
            }
            const bool stated = Contains(source, "precision highp float") || Contains(source, "precision mediump float");
            return CompileWithPrecision(api, kGLESShaderFragment, source, stated ? DefaultPrecisionLine() : "");
        };
        m_Shaders[kShaderFragment] = compileFragment(fragment);
        // A driver workaround: a fragment source whose cube-map LOD or
        // gradient calls of GL_EXT_shader_texture_lod failed to compile (the
        // failed shader is gone) is compiled once more with the core names.
        if (m_Shaders[kShaderFragment] == 0 && caps.gles.powerVRCubeLodWorkaround &&
            (Contains(fragment, "textureCubeLodEXT") || Contains(fragment, "textureCubeGradEXT")))
        {
            PrintConsole("textureCubeLodEXT or textureCubeGradEXT usage detected.\n");
            PrintConsole("GL_EXT_shader_texture_lod extension is buggy on PowerVR drivers.\n");
            PrintConsole("replacing textureCubeLodEXT->textureCubeLod and textureCubeGradEXT->textureCubeGradARB as a "
                         "workaround.\n");
            m_Shaders[kShaderFragment] = compileFragment(ReplaceCubeLodExtensionCalls(fragment));
        }
        if (m_Shaders[kShaderFragment] == 0)
        {
            m_BuildFailed = true;
            return false;
        }
        // 5.
        const struct { int source; int shaderType; int stage; } optional[] = {
            {kSourceGeometry, kShaderGeometry, kGLESShaderGeometry},
            {kSourceHull, kShaderHull, kGLESShaderTessControl},
            {kSourceDomain, kShaderDomain, kGLESShaderTessEvaluation},
        };
        // These stages are optional: an empty source leaves the shader entry at 0, while a source
        // that is present but does not compile fails the whole program.
        for (const auto& stage : optional)
        {
            const std::string& source = sources[stage.source];
            if (source.empty())
                continue;
            // The default line is left out only if the source contains both statements; one that
            // has just "precision highp float" still gets it after its header.
            const bool both = Contains(source, "precision highp float") && Contains(source, "precision mediump float");
            m_Shaders[stage.shaderType] = CompileWithPrecision(api, stage.stage, source, both ? "" : DefaultPrecisionLine());
            if (m_Shaders[stage.shaderType] == 0)
            {
                m_BuildFailed = true;
                return false;
            }
        }
        // 6.
        const uint32_t shaders[kGLESShaderStageCount - 1] = {m_Shaders[kShaderVertex], m_Shaders[kShaderHull],
                                                             m_Shaders[kShaderDomain], m_Shaders[kShaderGeometry],
                                                             m_Shaders[kShaderFragment]};
        uint32_t program = api.CreateProgram(shaders);
        // Attribute locations take effect at link time, so they have to be bound before
        // glLinkProgram.
        BindVertexAttributes(api, vertex.c_str(), channels, program);
        api.gl.glLinkProgram(program);
        if (!api.CheckProgram(program))
        {
            m_BuildFailed = true;
            return false;
        }
        m_Program = program;
        // 7.
        if (!cachePath.empty())
        {
            GLint length = 0;
            // The length is 0 when the driver has no binary to give; the program is then used
            // without being stored.
            api.gl.glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
            if (length > 0)
            {
                LabelledVector<uint8_t> binary(size_t(length), 0, LabelledAllocator<uint8_t>(kMemGfxDevice));
                GLenum format = 0;
                GLsizei written = 0;
                api.gl.glGetProgramBinary(program, length, &written, &format, binary.data());
                // The driver may write less than it announced, so the vector is cut to the real
                // size. A count of 0 or less leaves it empty and nothing is stored.
                binary.resize(size_t(std::max(written, 0)));
                // The program works without its cached copy: a cache that
                // cannot be written is said once, not for every program, and
                // again only after a write has gone through.
                static std::atomic<bool> s_WriteFailing{false};
                std::string error;
                if (!binary.empty())
                {
                    // The exchange returns the earlier value: the first failure sees false and
                    // warns, the next ones see true and stay silent, and a success sets it back to
                    // false.
                    if (WriteBinaryProgramFile(cachePath, format, binary, &error))
                        s_WriteFailing = false;
                    else if (!s_WriteFailing.exchange(true))
                        ReportError(LogModeWarning | LogModeNoStackTrace, __LINE__,
                                    "The binary program cache could not keep a program: %s", error.c_str());
                }
            }
        }
    }
    // 8.
    m_HasStage[0] = m_HasStage[1] = true;
    // The stages are read from the sources and not from m_Shaders, because this point is also
    // reached with a program from the cache.
    m_HasStage[2] = !sources[kSourceGeometry].empty();
    m_HasStage[3] = !sources[kSourceHull].empty();
    m_HasStage[4] = !sources[kSourceDomain].empty();
    // Both queries are GL errors on a program that lacks the stage, hence the checks. Without the
    // stage the fields keep their 0.
    if (m_HasStage[3])
        api.gl.glGetProgramiv(m_Program, GL_TESS_CONTROL_OUTPUT_VERTICES, &m_PatchVertices);
    if (m_HasStage[2])
        api.gl.glGetProgramiv(m_Program, GL_GEOMETRY_INPUT_TYPE, &m_GeometryInputType);
    return true;
}

void GlslGpuProgramGLES::FillProgramParameters(GpuProgramParameters& params)
{
    if (m_Program == 0)
        return;
    // The program is made current before its uniforms are discovered, as glUniform calls act on
    // the current program.
    UseProgram(*this);
    DiscoverProgramUniforms(m_Program, params, nullptr, true);
    // The device gets a constant buffer for each block found, with the size the program reports.
    // MakeReady comes last, once the set is complete.
    if (IsGfxDevice())
        for (const GpuProgramParameters::ConstantBuffer& buffer : params.GetConstantBuffers())
            GetRealGfxDevice().CreateConstantBuffer(buffer.nameID, buffer.size);
    params.MakeReady();
}

void GlslGpuProgramGLES::ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* values)
{
    if (m_Program == 0)
        return;
    UseProgram(*this);
    // The upload moves this pointer past the plain values, so that it ends on the first texture
    // entry. If it comes back null there is nothing more to read.
    const uint8_t* position = values;
    // Uploading readies a parameter set that was changed since it was made;
    // its values themselves are only read.
    UploadProgramValues(m_Cache, const_cast<GpuProgramParameters&>(params), nullptr, &position);
    if (position == nullptr)
        return;
    GfxDevice* device = IsGfxDevice() ? &GetRealGfxDevice() : nullptr;
    for (const GpuProgramParameters::TextureParameter& texture : params.GetTextureParams())
    {
        // An entry holds the texture id at byte 0, the bias at byte 8 and the dimension word at
        // byte 12; bytes 4 to 7 are not read here. Copying with memcpy avoids any demand on the
        // alignment of the block.
        int32_t id = 0;
        float bias = 0.0f;
        uint32_t dimensionWord = 0;
        memcpy(&id, position, sizeof(id));
        memcpy(&bias, position + 8, sizeof(bias));
        memcpy(&dimensionWord, position + 12, sizeof(dimensionWord));
        // The position advances even without a device, so the walk does not depend on one. Two
        // textures move it by 32 bytes.
        position += GpuProgramParameters::kTexturePackedSize;
        // Only the low four bits of the word are the dimension: 0x12 gives 2.
        if (device != nullptr)
            device->SetTexture(kShaderFragment, texture.textureUnit, texture.textureUnit, TextureID(id),
                               int(dimensionWord & 0xF), bias);
    }
    // Storage buffers are bound by compute-capable devices; their handles are
    // passed over here so the read position stays right.
    position += params.GetBufferParams().size() * GpuProgramParameters::kBufferPackedSize;
}

GpuProgram* CreateGlslGpuProgramGLES(const char* source, GpuProgramCreationOutput& output)
{
    // A null source is treated as an empty text and so gives an empty, supported program. No
    // shader name is passed, so messages say "<unknown>".
    return QuarnNew<GlslGpuProgramGLES>(kMemShader, std::string(source != nullptr ? source : ""), output);
}
