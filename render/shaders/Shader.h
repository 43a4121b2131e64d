#pragma once
#include "gfx/device/LabelledAllocator.h"
#include "scripting/TextAsset.h"

namespace Lumaform
{
class Pass;
}

// A shader asset: its source text and parsed passes.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the shader subsystem.
class Shader : public TextAsset
{
    QUARN_DECLARE_OBJECT(Shader, TextAsset)
public:
    Shader(MemLabelIdentifier label, ObjectCreationMode mode) : TextAsset(label, mode) {}
    ~Shader() override;

    // Releases the shaders whose unloading was deferred to the end of the
    // frame. No unload is deferred yet, so there is nothing to release.
    static void UnloadPendingShaders() {}

    // The default shader, "Internal-ErrorShader.shader" of the built-in
    // resources, loaded on the first call; null when the resource is missing.
    static Shader* GetDefault();

    // The pass whose programs draw in place of programs that cannot run: the
    // first pass of the default shader's active subshader. Set when the
    // default shader's parsed form is made; null before.
    static Lumaform::Pass* GetErrorPass();
    static void SetErrorPass(Lumaform::Pass* pass);

    // End-of-frame work: append the shader's instance ID (0 for null) to the
    // list of shaders to switch to the error shader, or to the list of
    // shaders whose subshaders are checked again.
    static void QueueForErrorShader(const Shader* shader);
    static void QueueForSubShaderCheck(const Shader* shader);
    static const LabelledVector<int>& GetErrorShaderQueue();
    static const LabelledVector<int>& GetSubShaderCheckQueue();
    // Frees both lists.
    static void ClearPendingShaderQueues();
};
