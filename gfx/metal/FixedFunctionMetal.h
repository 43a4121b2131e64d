#pragma once
#include "gfx/fixedfunction/FixedFunctionCombiners.h"

class GpuProgramParameters;

// Metal Shading Language sources that emulate the fixed-function state of a
// key. The vertex function is "ffpMtlVProgMain", the fragment function
// "ffpMtlFShaderMain"; each reads one constant buffer at index 0
// ("ffpMtlVProgUniform", 912 bytes; "ffpMtlFShaderUniform", 80 bytes).

// Both functions in one source (one library).
FixedFunctionSource GenerateFixedFunctionProgramMetal(const FixedFunctionKey& key);
// Only the vertex function, or only the fragment function.
FixedFunctionSource GenerateFixedFunctionVertexSourceMetal(const FixedFunctionKey& key);
FixedFunctionSource GenerateFixedFunctionFragmentSourceMetal(const FixedFunctionKey& key);

// Whether the stage's texture is sampled: its colour or alpha word has a
// supported operation (0, 1, 2, 4, 5, 8) and one of its three sources is the
// texture. Stages that are not sampled have no texture coordinate.
bool IsStageTextureSampled(const FixedFunctionKey& key, int stage);

// Describes the two constant buffers of the generated programs: each list
// loses its constant buffers and gets the one buffer with its members, bound
// to the built-in values of the same names, then is made ready. The three
// matrices of the vertex buffer go to the per-object matrix table.
void BindFixedFunctionUniformsMetal(GpuProgramParameters& vertexParams, GpuProgramParameters& fragmentParams);
