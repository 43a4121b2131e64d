#pragma once
#include "gfx/fixedfunction/FixedFunctionCombiners.h"

// GLSL sources that emulate the fixed-function state of a key on OpenGL ES.
// glslVersion is the device's GLSL version (100, 300 or 310): from 300 on the
// texts open with "#version N es" and use in/out declarations. The transform
// matrices sit in the uniform block "_ffTransform" when the device can use
// uniform buffers (the capability record's hasUniformBuffers).
FixedFunctionSource GenerateFixedFunctionVertexShaderGLES(const FixedFunctionKey& key, int glslVersion);
FixedFunctionSource GenerateFixedFunctionFragmentShaderGLES(const FixedFunctionKey& key, int glslVersion);

struct DeviceStateGLES;

// The fixed-function key of the OpenGL ES device's state: the combiner words
// of the first min(used units, 4) stages (all ones beyond), with lighting the
// light types (4 bits per light below the light count, every other bit one;
// all ones without lights), the light count, the cube stages, the fog mode
// (-1 stored as 0), the blend state's alpha-test function when it is 1-7 and
// GL cannot test alpha itself, and the flags (bit 7 stays 0). A colour
// material mode other than 0-2 is reported and sets no bit.
void BuildFixedFunctionStateGLES(const DeviceStateGLES& state, int fogMode, FixedFunctionKey& key);

// The orderings of the device's three caches, field by field (padding never
// takes part). Programs compare every field that shapes either shader;
// vertex shaders the same without the alpha test, so keys that differ only
// in it share one; fragment shaders only the stage, fog and alpha-test
// fields, so keys that differ only in lighting or vertex colour share one.
struct FixedFunctionProgramLessGLES
{
    bool operator()(const FixedFunctionKey& a, const FixedFunctionKey& b) const;
};
struct FixedFunctionVertexShaderLessGLES
{
    bool operator()(const FixedFunctionKey& a, const FixedFunctionKey& b) const;
};
struct FixedFunctionFragmentShaderLessGLES
{
    bool operator()(const FixedFunctionKey& a, const FixedFunctionKey& b) const;
};
