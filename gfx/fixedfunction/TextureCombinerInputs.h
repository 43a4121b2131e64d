#pragma once
#include "core/math/Vector4.h"
#include "render/shaders/TexEnv.h"

class GfxThreadableDevice;
struct ParsedTextureStage;
struct TextureCombinersHandle;
namespace Lumaform
{
class PropertySheet;
}

// What the fixed-function texture stages of a draw take from the property
// sheets: for each of the first (at most four) stages its texture binding,
// its texture's scale and offset, and its constant colour.
struct TextureCombinerInputs
{
    enum { kMaxStages = 4 };
    int stageCount = 0;
    Lumaform::TextureBinding bindings[kMaxStages];
    Vector4f scaleOffsets[kMaxStages];
    Vector4f colors[kMaxStages];
};

// Resolves the first min(stageCount, 4) stages: the stage's texture
// environment (any dimension) gives the binding and scale and offset (1, 1,
// 0, 0 without one), the constant colour is its inline value or its colour
// or vector property.
void ResolveTextureCombinerInputs(const ParsedTextureStage* stages, int stageCount, const Lumaform::PropertySheet* materialSheet,
                                  const Lumaform::PropertySheet* globalSheet, TextureCombinerInputs& out);

// The main-thread combiner binding of a threadable device: resolves the
// stages' inputs from the sheets and hands them to its
// SetTextureCombinersThreadable.
void SetTextureCombinersFromSheets(GfxThreadableDevice& device, TextureCombinersHandle combiners,
                                   const ParsedTextureStage* stages, int stageCount,
                                   const Lumaform::PropertySheet* materialSheet, const Lumaform::PropertySheet* globalSheet);
