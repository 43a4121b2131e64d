/*
 * Compiles Metal shader source, wraps one entry function per program, and feeds that stage its
 * constants and textures. A program comes from a tagged text, a plain source or a library, and
 * each route ends in SetEntryPoint. When values are applied, WriteParameters decodes the packed
 * stream into the stage's constant block and returns the position where the texture bindings
 * begin, so constants must be read before textures. The built-in route shares that decoder but
 * passes no stream. The half conversion tables are shared by all programs.
 */
#include "gfx/metal/GpuProgramMetal.h"
#include "core/log/LogOutput.h"
#include "core/math/HalfConversion.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/metal/GfxDeviceMetal.h"
#include "render/shaders/FastPropertyName.h"
#include <cmath>
#include <cstring>

namespace
{
math::HalfConversionTables gHalfTables;

// Answers null when there is no device or another renderer is active. The renderer test is what
// makes the downcast valid, so callers must handle null.
GfxDeviceMetal* GetMetalDevice()
{
    if (!IsGfxDevice())
        return nullptr;
    GfxDevice& device = GetRealGfxDevice();
    return device.GetRenderer() == kGfxRendererMetal ? static_cast<GfxDeviceMetal*>(&device) : nullptr;
}

// A packed texture binding: the 64-bit handle (its low half is the texture
// id), the mip bias and a word whose low 4 bits are the dimension.
struct PackedTextureBinding
{
    uint32_t idLow;
    uint32_t idHigh;
    float mipBias;
    uint32_t dimensionWord;
};
// Bindings are copied straight out of the stream and the cursor moves by this struct's size, so a
// change of layout here would misplace each later binding.
static_assert(sizeof(PackedTextureBinding) == GpuProgramParameters::kTexturePackedSize);
} // namespace

// The return value depends on the type: three values take 12 bytes as float or int, 6 as half or
// short and 3 as bool. An unknown type writes nothing and answers 0.
size_t WriteConstantValue(uint8_t* destination, int dataType, const float* values, int count)
{
    switch (dataType)
    {
    case 0:
        std::memcpy(destination, values, size_t(count) * 4);
        return size_t(count) * 4;
    case 1:
        for (int i = 0; i < count; ++i)
        {
            const int32_t v = int32_t(values[i]);
            // Copying through memcpy places no alignment demand on the destination.
            std::memcpy(destination + i * 4, &v, 4);
        }
        return size_t(count) * 4;
    case 2:
        for (int i = 0; i < count; ++i)
            destination[i] = values[i] != 0.0f ? 1 : 0;
        return size_t(count);
    case 3:
        for (int i = 0; i < count; ++i)
        {
            const uint16_t h = math::FloatToHalf(gHalfTables, values[i]);
            std::memcpy(destination + i * 2, &h, 2);
        }
        return size_t(count) * 2;
    case 4:
        for (int i = 0; i < count; ++i)
        {
            // Goes through 32 bits first, then keeps the low 16: 70000.0 becomes 4464, and -2.7
            // becomes -2.
            const int16_t v = int16_t(int32_t(values[i]));
            std::memcpy(destination + i * 2, &v, 2);
        }
        return size_t(count) * 2;
    default:
        return 0;
    }
}

mtl::Ref<mtl::Library> CompileMetalLibrary(const std::string& source)
{
    GfxDeviceMetal* device = GetMetalDevice();
    if (device == nullptr || device->GetMetalDevice() == nullptr)
        return nullptr;
    mtl::Ref<mtl::Error> error;
    mtl::Ref<mtl::Library> library = device->GetMetalDevice()->newLibraryWithSource(source, &error);
    // An error object alone does not mean failure, so the result is judged by whether the library
    // is null.
    if (error)
    {
        const std::string& description = error->localizedDescription();
        PrintConsole("%s\n%s\n\n", description.empty() ? "<unknown>" : description.c_str(),
                     error->localizedFailureReason().c_str());
        PrintConsoleLines(source.c_str(), -1);
    }
    return library;
}

GpuProgramMetal::GpuProgramMetal(const char* text)
{
    m_BackEndValue = 2;
    // Shorter texts have no source after the tag: an empty source, which fails.
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    // Any text without the vertex tag, including a null or short one, is treated as fragment.
    m_Stage = length >= 8 && std::strncmp(text, "metal_vs", 8) == 0 ? kShaderVertex : kShaderFragment;
    m_ImplementedStage = m_Stage;
    // Skips the eight tag characters and one separator. The length test keeps text + 9 from
    // pointing beyond the terminator.
    const std::string source = length >= 10 ? std::string(text + 9) : std::string();
    mtl::Ref<mtl::Library> library = CompileMetalLibrary(source);
    if (!library || !SetEntryPoint(library.get(), "xlatMtlMain"))
    {
        m_NotSupported = true;
        m_BuildFailed = true;
    }
}

GpuProgramMetal::GpuProgramMetal(int stage, mtl::Library* library, const char* entry) : m_Stage(stage)
{
    m_BackEndValue = 2;
    m_ImplementedStage = stage;
    // Only the unsupported flag is set here, whereas the text constructor also marks the build as
    // failed.
    if (library == nullptr || !SetEntryPoint(library, entry))
        m_NotSupported = true;
}

GpuProgramMetal::~GpuProgramMetal() = default;

bool GpuProgramMetal::SetEntryPoint(mtl::Library* library, const char* entry)
{
    m_Function = library->newFunctionWithName(entry);
    if (!m_Function)
        PrintConsole("Metal: Failed to get shader entry point '%s'\n", entry);
    return bool(m_Function);
}

GpuProgramMetal* CreateMetalProgramFromLibrary(int stage, mtl::Library* library, const char* entry)
{
    GpuProgramMetal* program = QuarnNew<GpuProgramMetal>(kMemShader, stage, library, entry);
    if (program->GetFunction() == nullptr)
    {
        // The constructor cannot report failure itself, so a program without a function is
        // destroyed here and callers get either a usable program or null.
        QuarnDelete(program, kMemShader);
        return nullptr;
    }
    return program;
}

GpuProgramMetal* CreateMetalProgramFromSource(int stage, const std::string& source, const char* entry)
{
    mtl::Ref<mtl::Library> library = CompileMetalLibrary(source);
    if (!library)
        return nullptr;
    return CreateMetalProgramFromLibrary(stage, library.get(), entry);
}

// Returns the stream position after the last constant read. With no constant buffer, device or
// block, the position comes back unchanged.
const uint8_t* GpuProgramMetal::WriteParameters(const GpuProgramParameters& params, const uint8_t* packed,
                                                const BuiltinShaderParamValues* builtins)
{
    GfxDeviceMetal* device = GetMetalDevice();
    if (params.GetConstantBuffers().empty() || device == nullptr)
        return packed;
    uint8_t* block = device->GetStageConstants(m_Stage);
    if (block == nullptr)
        return packed;
    // Only the first constant buffer is written. Stream entries carry no names, so they must come
    // in the same order as valueParams.
    for (const GpuProgramParameters::ValueParameter& p : params.GetConstantBuffers()[0].valueParams)
    {
        const float* source = nullptr;
        int count = 16;
        float packedValues[16];
        if (p.isMatrix == 0)
        {
            count = p.columns;
            if (packed != nullptr)
            {
                // A vector always occupies a full slot of four floats in the stream, though only
                // p.columns of them are written to the block.
                std::memcpy(packedValues, packed, 16);
                source = packedValues;
                packed += GpuProgramParameters::kVectorPackedSize;
            }
            else if ((uint32_t(p.nameID) & uint32_t(kFastPropertyTagMask)) == uint32_t(kFastPropertyBuiltinVector))
                source = &builtins->GetVectorParam(p.nameID & kFastPropertyIndexMask).x;
        }
        else if (packed != nullptr)
        {
            int32_t rows = 0;
            std::memcpy(&rows, packed, 4);
            // Clamping keeps the copy within the 16 floats of packedValues: -1 becomes 0 and 9
            // becomes 4.
            rows = rows < 0 ? 0 : rows > 4 ? 4 : rows;
            std::memset(packedValues, 0, sizeof(packedValues));
            std::memcpy(packedValues, packed + 4, size_t(rows) * 16);
            source = packedValues;
            // Matrix entries vary in length: three rows take 4 + 48 = 52 bytes. The absent fourth
            // row stays zero from the memset, and all 16 values are still written.
            packed += 4 + rows * 16;
        }
        else if ((uint32_t(p.nameID) & uint32_t(kFastPropertyTagMask)) == uint32_t(kFastPropertyBuiltinMatrix))
            source = builtins->GetMatrixParam(p.nameID & kFastPropertyIndexMask).GetPtr();
        // Without a stream, a parameter whose name lacks the matching built-in tag has no source,
        // and its bytes in the block keep their previous contents.
        if (source != nullptr)
            WriteConstantValue(block + p.index, p.dataType, source, count);
    }
    return packed;
}

void GpuProgramMetal::ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* values)
{
    const uint8_t* packed = WriteParameters(params, values, nullptr);
    GfxDeviceMetal* device = GetMetalDevice();
    if (device == nullptr || packed == nullptr)
        return;
    for (const GpuProgramParameters::TextureParameter& t : params.GetTextureParams())
    {
        PackedTextureBinding binding;
        std::memcpy(&binding, packed, sizeof(binding));
        packed += sizeof(binding);
        // The low half of the handle is enough to identify the texture. Masking drops the upper
        // bits of the dimension word, so 0x12 gives 2, and stages other than fragment get a mip
        // bias of 0.
        device->SetTexture(ShaderType(m_Stage), t.textureUnit, t.samplerUnit, TextureID(int32_t(binding.idLow)),
                           int(binding.dimensionWord & 0xF), m_Stage == kShaderFragment ? binding.mipBias : 0.0f);
    }
}

void GpuProgramMetal::WriteBuiltinParameters(const GpuProgramParameters& params, const BuiltinShaderParamValues& builtins)
{
    // The null stream selects the built-in values, so there is no position to carry on from and no
    // textures are bound.
    WriteParameters(params, nullptr, &builtins);
}
