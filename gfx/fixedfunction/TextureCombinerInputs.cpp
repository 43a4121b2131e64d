/*
 * Gathers each texture stage's binding, scale, offset and constant colour from the material and
 * global property sheets, then hands them to the device as parallel arrays indexed by stage.
 */
#include "gfx/fixedfunction/TextureCombinerInputs.h"
#include "gfx/device/GfxDevice.h"
#include "render/shaders/lumaform/ParsedShader.h"
#include "render/shaders/lumaform/PassState.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include <algorithm>

void ResolveTextureCombinerInputs(const ParsedTextureStage* stages, int stageCount, const Lumaform::PropertySheet* materialSheet,
                                  const Lumaform::PropertySheet* globalSheet, TextureCombinerInputs& out)
{
    // A null stage array counts as no stages, a negative count becomes 0 and six stages are cut to
    // four. Array entries from stageCount on are not written.
    out.stageCount = stages != nullptr ? std::clamp(stageCount, 0, int(TextureCombinerInputs::kMaxStages)) : 0;
    for (int i = 0; i < out.stageCount; ++i)
    {
        const ParsedTextureStage& stage = stages[i];
        Lumaform::WhereFound where;
        Lumaform::TexEnv* env = Lumaform::PropertySheet::FindTexEnvAnyDimension(materialSheet, globalSheet, stage.texture, where);
        // This default stands when no texture environment is found; the stage's binding then stays
        // as the caller passed it.
        out.scaleOffsets[i] = Vector4f(1, 1, 0, 0);
        if (env != nullptr)
        {
            env->PrepareTextureBinding(out.bindings[i]);
            // The two scales multiply per axis, so 2 and 0.5 give 1, while the offset is taken
            // unscaled.
            out.scaleOffsets[i] =
                Vector4f(env->scale[0] * env->uvScale[0], env->scale[1] * env->uvScale[1], env->offset[0], env->offset[1]);
        }
        out.colors[i] = Lumaform::ResolveStateVector(stage.constantColor, materialSheet, globalSheet);
    }
}

void SetTextureCombinersFromSheets(GfxThreadableDevice& device, TextureCombinersHandle combiners,
                                   const ParsedTextureStage* stages, int stageCount,
                                   const Lumaform::PropertySheet* materialSheet, const Lumaform::PropertySheet* globalSheet)
{
    TextureCombinerInputs inputs;
    ResolveTextureCombinerInputs(stages, stageCount, materialSheet, globalSheet, inputs);
    device.SetTextureCombinersThreadable(combiners, inputs.bindings, inputs.scaleOffsets, inputs.colors);
}
