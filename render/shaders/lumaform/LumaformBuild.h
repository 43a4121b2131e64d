#pragma once
#include "render/shaders/lumaform/ParsedShader.h"
#include "render/shaders/lumaform/RuntimeShader.h"
#include <cstddef>

struct GpuProgramPropertyCollector;
class Shader;
class ShaderErrors;

namespace Lumaform
{
class Pass;
class PassState;
class Program;
class SubProgram;
class SubShader;
}

// Parses a shader text and builds its run-time form for the current device.
// The parse tree goes to outParsed (the caller's, null when the text did not
// parse). Null when the text did not parse, the parse recorded an error, or
// no subshader can run here.
Lumaform::RuntimeShader* LumaformParseShader(const char* text, size_t length, ShaderDependencyList& dependencies,
                                             bool baked, ParsedShader*& outParsed, ShaderErrors& errors, int renderer,
                                             Shader* shader);
Lumaform::RuntimeShader* LumaformBuildShader(const ParsedShader& parsed, ShaderDependencyList& dependencies, bool baked,
                                             ShaderErrors& errors, Shader* shader);
// Null when the subshader is dropped (a UsePass that added no pass).
Lumaform::SubShader* LumaformBuildSubShader(const ParsedSubShader& parsed, ShaderDependencyList& dependencies,
                                            bool baked, ShaderErrors& errors, Shader* shader);
// Null for a Deferred pass on a device without deferred shading.
Lumaform::Pass* LumaformBuildPass(const Lumaform::ParserPass& parsed, Shader* shader);
Lumaform::Pass* LumaformBuildGrabPass(const Lumaform::ParserGrabPass& parsed);
void LumaformBuildPassState(Lumaform::PassState& state, const ParsedState& parsed, GpuProgramPropertyCollector& context);
// The program of the stage with one reference (the caller's).
Lumaform::Program* LumaformBuildProgram(const ParsedSubProgramList& parsed, int stage, int gpuProgramID,
                                        GpuProgramPropertyCollector& context, Shader* shader);
Lumaform::SubProgram* LumaformBuildSubProgram(const ParsedSubProgram& parsed, GpuProgramPropertyCollector& context);

// 1 when a SubProgram with this platform string is not for the device of the
// given renderer type, else 0 (a missing string is never excluded).
int LumaformIsPlatformExcluded(int renderer, const char* platform);

// How the build asks whether a program text runs on this device (0 load,
// 1 skip, 2 outdated precompiled form); null restores the device's answer.
typedef int (*LumaformProgramTypeQuery)(const char* programText);
void SetLumaformProgramTypeQuery(LumaformProgramTypeQuery query);
