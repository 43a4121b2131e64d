#pragma once
#include "gfx/fixedfunction/FixedFunctionCombiners.h"

// GLSL sources that emulate the fixed-function state of a key on OpenGL ES.
// glslVersion is the device's GLSL version (100, 300 or 310): from 300 on the
// texts open with "#version N es" and use in/out declarations. The transform
// matrices sit in the uniform block "_ffTransform" when the device can use
// uniform buffers (the capability record's hasUniformBuffers).
FixedFunctionSource GenerateFixedFunctionVertexShaderGLES(const FixedFunctionKey& key, int glslVersion);
FixedFunctionSource GenerateFixedFunctionFragmentShaderGLES(const FixedFunctionKey& key, int glslVersion);
