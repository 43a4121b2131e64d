/*
 * Copies the values a recorded display list takes from property sheets into its data and notes
 * which copies must be refreshed at replay. A resolver looks a value up, writes it at the caller's
 * output address, then appends a patch entry if the place it was found calls for one. Outputs must
 * lie in the buffer that starts at base, since a patch keeps only the distance between the two.
 */
#include "gfx/device/GfxPatchInfo.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/shaders/lumaform/StateValue.h"
#include <cstring>

void GfxPatchInfo::Clear()
{
    // Only the sizes are reset; the arrays keep their storage for the next recording.
    for (GfxPatchArray<GfxPatch>& list : values)
        list.clear();
    textures.clear();
}

void GfxPatchInfo::AddValuePatch(Kind kind, int where, int32_t nameID, const void* source, const void* at, const void* base)
{
    if (!NeedsPatch(where))
        return;
    // Unlike a pointer, an offset still holds when the recorded data is copied elsewhere: a value
    // written 20 bytes after base is stored as 20.
    const uint32_t offset = uint32_t(static_cast<const uint8_t*>(at) - static_cast<const uint8_t*>(base));
    values[kind].push_back(GfxPatch{nameID, where == Lumaform::kFoundDefault ? nullptr : source, offset});
}

void ResolveFloatForRecording(GfxPatchInfo& patches, const Lumaform::StateValue& value, float* out, const void* base,
                              const Lumaform::PropertySheet* materialSheet, const Lumaform::PropertySheet* globalSheet)
{
    if (value.name.index == -1)
    {
        *out = value.value;
        return;
    }
    Lumaform::WhereFound where;
    const float* found = Lumaform::PropertySheet::FindFloatValuePointer(materialSheet, globalSheet, value.name, where);
    *out = found != nullptr ? *found : 0.0f;
    patches.AddValuePatch(GfxPatchInfo::kFloat, where, value.name.index, found, out, base);
}

void ResolveVectorForRecording(GfxPatchInfo& patches, const Lumaform::StateVector& value, Vector4f* out, const void* base,
                               const Lumaform::PropertySheet* materialSheet, const Lumaform::PropertySheet* globalSheet)
{
    if (value.name.index == -1)
    {
        // Each component may be a literal or a property of its own, so one vector adds between
        // zero and four float patches. With the vector at offset 32, a named z alone adds one at
        // offset 40.
        ResolveFloatForRecording(patches, value.components[0], &out->x, base, materialSheet, globalSheet);
        ResolveFloatForRecording(patches, value.components[1], &out->y, base, materialSheet, globalSheet);
        ResolveFloatForRecording(patches, value.components[2], &out->z, base, materialSheet, globalSheet);
        ResolveFloatForRecording(patches, value.components[3], &out->w, base, materialSheet, globalSheet);
        return;
    }
    Lumaform::WhereFound where;
    // This must stay a reference: its address becomes the patch source, and a local copy would be
    // gone by replay.
    const Vector4f& found = Lumaform::PropertySheet::FindVectorValue(materialSheet, globalSheet, value.name, where);
    *out = found;
    patches.AddValuePatch(GfxPatchInfo::kVector, where, value.name.index, &found, out, base);
}

bool ResolveTexEnvForRecording(GfxPatchInfo& patches, int32_t nameID, int dimension, void* outBinding,
                               Vector4f* outTexelParams, const void* base, const Lumaform::PropertySheet* materialSheet,
                               const Lumaform::PropertySheet* globalSheet)
{
    Lumaform::WhereFound where;
    Lumaform::TexEnv* env =
        Lumaform::PropertySheet::FindTexEnv(materialSheet, globalSheet, FastPropertyName(nameID), dimension, where);
    // Zeroed first: the padding of the binding is copied into the data too.
    Lumaform::TextureBinding binding;
    std::memset(static_cast<void*>(&binding), 0, sizeof(binding));
    env->PrepareTextureBinding(binding);
    std::memcpy(outBinding, &binding, sizeof(binding));
    if (outTexelParams != nullptr)
        *outTexelParams = Vector4f(env->scale[0] * env->uvScale[0], env->scale[1] * env->uvScale[1], env->offset[0], env->offset[1]);
    // A texture found in the material sheet gets no patch, yet the function still returns true for
    // it.
    if (where == Lumaform::kFoundInGlobalSheet || where == Lumaform::kFoundBuiltin)
    {
        const uint32_t offset = uint32_t(static_cast<const uint8_t*>(outBinding) - static_cast<const uint8_t*>(base));
        patches.textures.push_back(GfxTexturePatch{env, dimension, offset});
    }
    return where != Lumaform::kFoundDefault;
}
