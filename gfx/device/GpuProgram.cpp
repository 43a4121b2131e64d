/*
 * Picks the back end for a GPU program text from the tag at its start, and holds helpers for GLSL
 * sources and for the objects made along with a program. IsSupportedProgramType only answers load
 * or skip, while CreateFromSource runs its own tag tests and passes an accepted text to a builder.
 * Both read the current renderer and capabilities on each call. Builders come from
 * SetGpuProgramFactories, which has to run before a program can be made.
 */
#include "gfx/device/GpuProgram.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/StringUtility.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/device/GraphicsCaps.h"
#include <algorithm>
#include <cstring>

namespace
{
// Shared by all program creation; both builders are null until SetGpuProgramFactories is called.
GpuProgramFactories gFactories;

// Other platforms' program tags: never loaded here.
const char* const kOtherPlatformTags[] = {
    "vs_2_0", "vs_3_0", "ps_2_0", "ps_3_0", "vs_4_0_level_9", "ps_4_0_level_9", "vs_dx11", "vs_4_0", "vs_5_0",
    "ps_dx11", "ps_4_0", "ps_5_0", "gs_4_0", "gs_5_0", "hs_5_0", "ds_5_0", "vs_360", "ps_360", "sce_vp_rsx",
    "sce_fp_rsx", "agal_vs", "agal_ps", "sce_vp_psp2", "sce_fp_psp2", "sce_vp_psm", "sce_fp_psm", "sce_vs",
    "sce_ps", "sce_hs", "sce_ds", "sce_gs",
};

bool StartsWithAny(const char* text, const char* const* tags, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (BeginsWith(text, tags[i]))
            return true;
    return false;
}

struct DeviceProgramContext
{
    int renderer;
    bool openGL;
    int level;
    const GraphicsCapsGLES* gles;
};

DeviceProgramContext GetDeviceProgramContext()
{
    DeviceProgramContext context;
    // Without a device the renderer is none, which counts as neither OpenGL nor Metal, so texts
    // tagged for those are refused.
    context.renderer = IsGfxDevice() ? GetRealGfxDevice().GetRenderer() : kGfxRendererNone;
    context.openGL = IsOpenGLGfxDeviceRenderer(context.renderer);
    context.gles = &GetGraphicsCaps().gles;
    context.level = context.gles->deviceLevel;
    return context;
}

bool LevelIn(int level, int low, int high)
{
    return level >= low && level <= high;
}

// The OpenGL ES tags, longest first, with the levels they are built at and
// the compatibility flag that lets them run at other levels.
enum GLESTag { kTagES31AEP, kTagES31, kTagES3, kTagES2, kTagCount };
struct GLESTagInfo
{
    const char* tag;
    int lowLevel;
    int highLevel;
};
// Rows are indexed by GLESTag, so both orders must match. Longest first matters because a
// "!!GLES31AEP" text also starts with the three shorter tags and would otherwise be taken for one
// of them.
const GLESTagInfo kGLESTags[kTagCount] = {
    {"!!GLES31AEP", 4, 5},
    {"!!GLES31", 3, 5},
    {"!!GLES3", 2, 5},
    {"!!GLES", 1, 1},
};

bool HasCompatibility(const GraphicsCapsGLES& gles, int tag)
{
    switch (tag)
    {
        case kTagES31AEP:
        case kTagES31: return gles.hasES31Compatibility;
        case kTagES3: return gles.hasES3Compatibility;
        default: return gles.hasES2Compatibility;
    }
}

GpuProgram* BuildGLSL(const char* text, size_t tagLength, GpuProgramCreationOutput& output)
{
    if (gFactories.createGLSL == nullptr)
        return nullptr;
    return gFactories.createGLSL(text + tagLength, output);
}
}  // namespace

void SetGpuProgramFactories(const GpuProgramFactories& factories)
{
    // The set is replaced as a whole: a null member removes a builder installed earlier.
    gFactories = factories;
}

GpuProgram::GpuProgram() : m_ImplementedStage(-1), m_NotSupported(false), m_Flag(false), m_BackEndValue(0)
{
}

GpuProgram::~GpuProgram()
{
}

int GpuProgram::IsSupportedProgramType(const char* text)
{
    if (text == nullptr)
        text = "";
    const DeviceProgramContext device = GetDeviceProgramContext();
    // The null device accepts every text, so this comes before any tag test.
    if (device.renderer == kGfxRendererNull)
        return kProgramLoad;
    if (BeginsWith(text, "!!GLSL"))
        return kProgramSkip;

    for (int tag = 0; tag < kTagCount; ++tag)
    {
        if (!BeginsWith(text, kGLESTags[tag].tag))
            continue;
        if (!device.openGL)
            return kProgramSkip;
        // At level 4 a "!!GLES3" text loads because 4 lies in 2 to 5; at level 7 it loads only
        // with hasES3Compatibility.
        if (LevelIn(device.level, kGLESTags[tag].lowLevel, kGLESTags[tag].highLevel))
            return kProgramLoad;
        // OpenGL ES 2.0 programs run at their own level only.
        if (tag == kTagES2)
            return kProgramSkip;
        return HasCompatibility(*device.gles, tag) ? kProgramLoad : kProgramSkip;
    }

    // An OpenGL device at level 9 loads "!!GL3x" texts but skips "!!GL4x" ones, which need level
    // 12.
    if (BeginsWith(text, "!!GL3x"))
        return !device.openGL || device.level < 7 ? kProgramSkip : kProgramLoad;
    if (BeginsWith(text, "!!GL4x"))
        return !device.openGL || device.level < 12 ? kProgramSkip : kProgramLoad;
    if (StartsWithAny(text, kOtherPlatformTags, sizeof(kOtherPlatformTags) / sizeof(kOtherPlatformTags[0])) ||
        BeginsWith(text, "!!ARBvp1.0") || BeginsWith(text, "3.0-!!ARBvp1.0") || BeginsWith(text, "!!ARBfp1.0"))
        return kProgramSkip;
    if (BeginsWith(text, "metal_vs") || BeginsWith(text, "metal_fs"))
        return device.renderer == kGfxRendererMetal ? kProgramLoad : kProgramSkip;
    if (BeginsWith(text, "3.0-!!ARBfp1.0"))
        return kProgramSkip;
    // Empty, untagged and "!!error" texts also end here as load; CreateFromSource builds nothing
    // from them and logs a message.
    return kProgramLoad;
}

GpuProgram* GpuProgram::CreateFromSource(const char* text, GpuProgramCreationOutput& output)
{
    if (text == nullptr)
        text = "";
    const DeviceProgramContext device = GetDeviceProgramContext();

    // The first tag the text starts with decides; a text is never built twice.
    if (BeginsWith(text, "!!GLSL"))
        return nullptr;
    for (int tag = 0; tag < kTagCount; ++tag)
    {
        if (!BeginsWith(text, kGLESTags[tag].tag))
            continue;
        const bool atLevel = LevelIn(device.level, kGLESTags[tag].lowLevel, kGLESTags[tag].highLevel);
        if (device.openGL && (atLevel || HasCompatibility(*device.gles, tag)))
            return BuildGLSL(text, strlen(kGLESTags[tag].tag), output);
        // A matched tag ends the search even when the device refuses it. Going on would match a
        // "!!GLES31" text against "!!GLES3", and the builder would get a source starting with "1".
        return nullptr;
    }
    // The 6 passed on is the length of these tags, so the builder sees only the source behind
    // them.
    if (BeginsWith(text, "!!GL3x") || BeginsWith(text, "!!GL2x"))
        return device.openGL && device.level >= 7 ? BuildGLSL(text, 6, output) : nullptr;
    if (BeginsWith(text, "!!GL4x"))
        return device.openGL && device.level >= 12 ? BuildGLSL(text, 6, output) : nullptr;
    if (StartsWithAny(text, kOtherPlatformTags, sizeof(kOtherPlatformTags) / sizeof(kOtherPlatformTags[0])))
        return nullptr;
    if (BeginsWith(text, "metal_vs") || BeginsWith(text, "metal_fs"))
    {
        if (device.renderer != kGfxRendererMetal || gFactories.createMetal == nullptr)
            return nullptr;
        return gFactories.createMetal(text);
    }

    // The whole text must equal "!!error"; with anything after it, the text gets the general
    // warning below.
    if (strcmp(text, "!!error") == 0)
    {
        PrintConsole("Shader had programs with errors, disabling subshader\n");
        return nullptr;
    }
    if (text[0] == '\0')
    {
        ReportError(LogModeWarning, __LINE__, "GpuProgram creation error: empty shader string");
        return nullptr;
    }
    // At most 10 characters are quoted, and strnlen stops at the terminator of a shorter text.
    const std::string start(text, strnlen(text, 10));
    ReportError(LogModeWarning, __LINE__,
                "Failed to create a shader variant (starts with '%s'). You probably have precompiled shader asset from an old Quarn version.",
                start.c_str());
    return nullptr;
}

GpuProgramParameters* CreateGpuProgramParameters(GpuProgramCreationOutput& output)
{
    // An earlier pointer in the output is overwritten, not freed, so call this once per output or
    // run DestroyCreationOutput first. The output keeps ownership; the returned pointer is for
    // filling the set in.
    output.parameters = QuarnNew<GpuProgramParameters>(kMemShader);
    return output.parameters;
}

ChannelAssigns* CreateChannelAssigns(GpuProgramCreationOutput& output)
{
    output.channelAssigns = QuarnNew<ChannelAssigns>(kMemShader);
    return output.channelAssigns;
}

void DestroyCreationOutput(GpuProgramCreationOutput& output)
{
    QuarnDelete(output.parameters, kMemShader);
    output.parameters = nullptr;
    QuarnDelete(output.channelAssigns, kMemShader);
    output.channelAssigns = nullptr;
}

// Scans the source once from front to back, copying block bodies to result and the text between
// blocks to outside. For the name A, the source "x\n#ifdef A\ny\n#endif\nz" returns "\ny\n" and
// leaves "x\nz" as the remainder.
std::string PreprocessGLSLDefines(const std::string& defineName, const std::string& source, std::string* remainder)
{
    const std::string opening = "#ifdef " + defineName;
    std::string result;
    std::string outside;
    size_t outsideFrom = 0;   // start of the text not yet given to a block or the remainder
    size_t searchFrom = 0;
    bool foundBlock = false;

    for (;;)
    {
        // The opening directive, with the name as a whole word.
        size_t open = source.find(opening, searchFrom);
        while (open != std::string::npos)
        {
            const size_t after = open + opening.size();
            // White space must follow the name, so a search for A passes over "#ifdef AB". A name
            // that ends the source does not count either.
            if (after < source.size() && strchr(" \t\n\v\f\r", source[after]) != nullptr)
                break;
            open = source.find(opening, open + 1);
        }
        if (open == std::string::npos)
            break;
        const size_t bodyStart = open + opening.size();

        // The "#endif" that closes level 1; every "#if..." opens a level.
        size_t position = bodyStart;
        size_t close = std::string::npos;
        int level = 1;
        for (;;)
        {
            const size_t endif = source.find("#endif", position);
            if (endif == std::string::npos)
                break;
            const size_t nestedIf = source.find("#if", position);
            // "#if" also matches "#ifdef" and "#ifndef". A body holding one nested block takes the
            // level from 1 to 2, back to 1 at the inner "#endif" and to 0 at its own. "#else" and
            // "#elif" leave the level alone and are copied as plain text.
            if (nestedIf != std::string::npos && nestedIf < endif)
            {
                ++level;
                position = nestedIf + 3;
                continue;
            }
            if (--level == 0)
            {
                close = endif;
                break;
            }
            position = endif + 6;
        }
        // An unclosed block ends the scan: its text stays outside from the directive on, and
        // blocks already collected are kept.
        if (close == std::string::npos)
            break;

        result.append(source, bodyStart, close - bodyStart);
        outside.append(source, outsideFrom, open - outsideFrom);
        foundBlock = true;
        // The "#endif" and the character after it (its line break) are dropped.
        outsideFrom = std::min(close + 6 + 1, source.size());
        searchFrom = outsideFrom;
    }

    // The remainder is assigned only after the last read of source, so a caller may pass the same
    // string for both.
    if (remainder != nullptr)
    {
        if (foundBlock)
        {
            outside.append(source, outsideFrom, std::string::npos);
            *remainder = outside;
        }
        else
            *remainder = source;
    }
    return result;
}

bool IsArrayUniformName(const char* name, int length, int arraySize, bool* outIsArray)
{
    // Needs at least one character before "[0]", and length must not count the terminator. A null
    // name is judged by its size alone.
    const bool isArray = name != nullptr && length >= 4 && strncmp(name + length - 3, "[0]", 3) == 0;
    if (outIsArray != nullptr)
        *outIsArray = isArray;
    // The two answers can differ: "lights" with size 4 returns true but sets outIsArray to false,
    // while "lights[0]" with size 1 gives true for both.
    return isArray || arraySize > 1;
}
