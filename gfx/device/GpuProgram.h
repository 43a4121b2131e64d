#pragma once
#include "gfx/device/GfxDeviceTypes.h"
#include <cstddef>
#include <string>

class ChannelAssigns;
class GpuProgramParameters;

// Filled while a program is created; owned by the caller.
struct GpuProgramCreationOutput
{
    GpuProgramParameters* parameters = nullptr;
    ChannelAssigns* channelAssigns = nullptr;
};

// Allocates an empty parameter set into the output's first field.
GpuProgramParameters* CreateGpuProgramParameters(GpuProgramCreationOutput& output);
// Allocates an empty ChannelAssigns (all targets unbound) into the second.
ChannelAssigns* CreateChannelAssigns(GpuProgramCreationOutput& output);
// Frees both (the parameter set's arrays first) and clears the fields.
void DestroyCreationOutput(GpuProgramCreationOutput& output);

// A compiled GPU program of a back end.
class GpuProgram
{
public:
    // Whether a program text is loaded on this device.
    enum SupportCode { kProgramLoad = 0, kProgramSkip = 1, kProgramOutdated = 2 };

    GpuProgram();
    virtual ~GpuProgram();

    // Binds what the program needs with the packed values of its parameters.
    virtual void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* values) = 0;
    virtual bool IsSupported() const { return !m_NotSupported; }
    // The back end could not build the program from its text (compile or
    // link errors, which it has logged); such a program is not supported.
    bool DidNotBuild() const { return m_BuildFailed; }

    int GetImplementedStage() const { return m_ImplementedStage; }

    // 0 when the text is to be loaded on the current device, 1 when it is to
    // be skipped, decided by the type tag at its start.
    static int IsSupportedProgramType(const char* programText);
    // The program of the right back end for the text, or null: texts for
    // other devices or levels, failed passes, empty and untagged texts.
    static GpuProgram* CreateFromSource(const char* programText, GpuProgramCreationOutput& output);

protected:
    int m_ImplementedStage;   // ShaderType; -1 until the back end sets it
    bool m_NotSupported;
    bool m_BuildFailed = false;
    bool m_Flag;
    int m_BackEndValue;
};

// The back ends' program constructors used by CreateFromSource. The OpenGL ES
// builder takes the text after its tag, the Metal builder the whole text. A
// back end installs its builder when it is built; without one, no program of
// that kind is made.
struct GpuProgramFactories
{
    GpuProgram* (*createGLSL)(const char* source, GpuProgramCreationOutput& output) = nullptr;
    GpuProgram* (*createMetal)(const char* source) = nullptr;
};
void SetGpuProgramFactories(const GpuProgramFactories& factories);

// Collects the bodies of all blocks of the source opened by "#ifdef " and the
// define name (a whole word) and closed by their matching "#endif". The text
// outside the blocks goes to remainder when it is not null.
std::string PreprocessGLSLDefines(const std::string& defineName, const std::string& source, std::string* remainder);

// Whether a uniform is an array: its name ends in "[0]" (outIsArray) or its
// size is above 1.
bool IsArrayUniformName(const char* name, int length, int arraySize, bool* outIsArray);
