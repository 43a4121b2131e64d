#pragma once
#include "gfx/device/ChannelAssigns.h"
#include <cstdint>

class ShaderErrors;

// Which mesh channel (0 vertex, 1 normal, 2 color, 3-6 texture coordinates
// 0-3, 7 tangent) feeds which program input (0 vertex, 1 color, 2 normal,
// 3 the generic texture coordinate, 4-11 texture coordinates 0-7, 12-27
// generic attributes 0-15), as written by a shader.
struct ChannelBindings
{
    int32_t sources[kShaderInputCount];  // source channel per target input, -1 unbound
    uint32_t targetMask;                  // bit per bound target
    uint32_t sourceMask;                  // bit per used source

    ChannelBindings();

    // Stores the pair (unless the target is -1) and marks the source as used.
    // With validate an invalid pair is reported to errors and nothing is stored.
    bool Bind(int source, int target, bool validate, ShaderErrors* errors);
    // Copies every target the other record binds over this one.
    void Merge(const ChannelBindings& other);
    // The same sources and both masks as run-time channel assignments.
    ChannelAssigns ToChannelAssigns() const;
};

// True for the pairs a program can take; any other pair is recorded in errors
// (when given) as "Invalid channel binding (source to target)" at the line the
// parse has reached.
bool IsValidChannelBinding(int source, int target, ShaderErrors* errors);
