#pragma once
#include "gfx/device/GpuProgram.h"
#include "platform/metal/Metal.h"

class GpuProgramParameters;
struct BuiltinShaderParamValues;

// One stage of a Metal program: the library's entry function and the stage
// whose constant block it reads (1 vertex, 2 fragment).
class GpuProgramMetal : public GpuProgram
{
public:
    // Compiles a "metal_vs" or "metal_fs" text: the source starts at its
    // tenth character, the entry is "xlatMtlMain".
    explicit GpuProgramMetal(const char* text);
    // A program of a stage whose function is taken from the library.
    GpuProgramMetal(int stage, mtl::Library* library, const char* entry);
    ~GpuProgramMetal() override;

    void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* values) override;
    // Writes the values of the block from the device's built-in values.
    void WriteBuiltinParameters(const GpuProgramParameters& params, const BuiltinShaderParamValues& builtins);

    bool SetEntryPoint(mtl::Library* library, const char* entry);
    mtl::Function* GetFunction() const { return m_Function.get(); }
    int GetStage() const { return m_Stage; }
    const std::string& GetLabel() const { return m_Label; }
    void SetLabel(const char* name) { m_Label = name != nullptr ? name : ""; }

private:
    // Writes every value of the stage's block: from the packed stream when
    // packed is not null, else from the built-in values.
    const uint8_t* WriteParameters(const GpuProgramParameters& params, const uint8_t* packed,
                                   const BuiltinShaderParamValues* builtins);

    std::string m_Label;
    mtl::Ref<mtl::Function> m_Function;
    int m_Stage = 2;
};

// Compiles a source; compile messages are printed with the source listing.
// A library that comes with warnings is returned.
mtl::Ref<mtl::Library> CompileMetalLibrary(const std::string& source);
// A program of the stage, or null when the entry cannot be made.
GpuProgramMetal* CreateMetalProgramFromSource(int stage, const std::string& source, const char* entry);
GpuProgramMetal* CreateMetalProgramFromLibrary(int stage, mtl::Library* library, const char* entry);

// Writes count values converted to the data type: 0 float, 1 int (truncated),
// 2 bool (one byte each, 1 when not zero), 3 half, 4 short (truncated).
// Answers the bytes written.
size_t WriteConstantValue(uint8_t* destination, int dataType, const float* values, int count);
