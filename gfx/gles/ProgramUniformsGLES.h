#pragma once
#include <cstdint>

class GpuProgramParameters;
class UniformCacheGLES;
struct BuiltinShaderParamValues;
struct GpuProgramPropertyCollector;

// The engine name of a uniform name the shader compiler emits: the built-in
// GL state names and "_glesLightSource[i].*" / "_glesLightModel.ambient" map
// to the engine's built-in names, "hlslcc_zcmp<name>" to <name>; null for
// every other name (it stays as it is).
const char* RemapBuiltinName(const char* name);

// Records what the linked program (bound) reads in its parameters: its
// uniform blocks as constant buffers (bound to binding point = block index)
// when the device uses uniform buffers; its vectors (data type 0 float,
// 1 int, 2 bool, 5 unsigned) and 3x3 / 4x4 matrices, array elements as
// base + index; and, with assignTextureUnits, its samplers on units in the
// order GL lists them. The names go to the property-name set when one is
// given. Images, atomic counters and storage blocks of compute programs are
// not recorded here.
void DiscoverProgramUniforms(uint32_t program, GpuProgramParameters& params, GpuProgramPropertyCollector* names,
                             bool assignTextureUnits);

// Sends the plain uniform values of the current program: from the value
// stream at *position (advanced past what is read; a vector is 16 bytes, a
// matrix a 32-bit count n and n words), or, without a position, from the
// built-in value table by the name's index. Vectors go through the cache,
// which skips unchanged values; matrices are sent every time.
void UploadProgramValues(UniformCacheGLES& cache, GpuProgramParameters& params, const BuiltinShaderParamValues* table,
                         const uint8_t** position);
