#pragma once
#include "gfx/device/LabelledAllocator.h"
#include "render/shaders/lumaform/RuntimeShader.h"
#include "scripting/TextAsset.h"
#include <string>

class ChannelAssigns;
struct GlobalShaderProperties;
namespace Lumaform
{
class Pass;
class PropertySheet;
}

// A shader asset: its Lumaform source (the text asset's script) and its
// parsed form for this device. A shader that cannot run here holds the
// placeholder, the parsed form of the default (error) shader, which it never
// owns.
class Shader : public TextAsset
{
    QUARN_DECLARE_OBJECT(Shader, TextAsset)
public:
    Shader(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Shader() override;

    void ReleaseBeforeDelete() override;
    void AfterLoad(int loadMode) override;
    void AfterLoadOnWorker() override;
    const char* GetName() const override { return m_ShaderName.c_str(); }
    // Stores the text and parses it; true when the shader can run.
    bool SetScriptText(const std::string& text, bool flag) override;
    using TextAsset::SetScriptText;
    const std::string& GetAuxiliaryString() const override { return m_ShaderName; }

    // The text asset's fields, m_Dependencies and m_ShaderIsBaked (always
    // written as 1: a written shader carries its resolved dependencies).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

    // Parses the source into a new parsed form (the placeholder when the
    // source cannot be used here).
    void ParseAndPostLoad(const char* source, size_t length);
    // The parsed form's summaries and the shader-wide shadow-caster pass.
    void PostLoad();
    // Names, once per shader, a shader read from a file whose program text
    // the device could not build (compile or link errors): damaged data of
    // its file. Any thread.
    static void ReportProgramThatDoesNotBuild(int shaderInstanceID, const std::string& shaderName);
    // The shader whose program texts are from its file (0 for a text that a
    // script set): their build failures are the file's damage.
    int GetInstanceIDOfFileText() const
    {
        if (m_TextSetByScript)
            return 0;
        m_InstanceIDOfFileText = GetInstanceID();
        return m_InstanceIDOfFileText;
    }

    const std::string& GetShaderName() const { return m_ShaderName; }
    bool IsSupported() const { return m_ParsedForm != GetPlaceholder(); }
    Lumaform::RuntimeShader* GetParsedForm() const { return m_ParsedForm; }
    bool IsParsePending() const { return m_ParsePending; }
    int GetActiveSubShaderIndex() const { return m_ParsedForm != nullptr ? m_ParsedForm->GetActiveSubShaderIndex() : 0; }
    // The first subshader whose tag of that name has that value; -1 when none.
    int FindSubShaderWithTagValue(int tagName, int tagValue) const;
    // The subshader a material's shader draws with under a replacement
    // shader: without a replacement the material shader's active subshader;
    // with one and no tag the replacement's active subshader; else the first
    // subshader of the replacement whose value for the tag equals tagValue
    // (the material's own value; -1 takes the material shader's). -1 when
    // none matches.
    static int GetSubShaderIndexForReplacement(const Shader* materialShader, const Shader* replacement, int tag,
                                               int tagValue);
    // The pass that draws shadows for the subshader, or null.
    Lumaform::Pass* GetShadowCasterPassToUse(int subShaderIndex, int& outPassIndex) const;
    // Applies the pass of the subshader of the parsed form with the state
    // key, the sheet and the context; what the pass's application answers.
    const ChannelAssigns* ApplyPass(int subShaderIndex, int passIndex, int32_t stateKey,
                                    const Lumaform::PropertySheet* sheet, GlobalShaderProperties& context) const;
    Lumaform::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    int GetShadowCasterPassIndex() const { return m_ShadowCasterPassIndex; }
    bool GetDisableBatching(float lodFade) const;
    ShaderDependencyList& GetDependencies() { return m_Dependencies; }
    bool GetShaderIsBaked() const { return m_ShaderIsBaked; }
    void SetShaderIsBaked(bool baked) { m_ShaderIsBaked = baked; }

    // The default shader, "Internal-ErrorShader.shader" of the built-in
    // resources, loaded on the first call (its parsed form becomes the
    // placeholder); null when the resource is missing.
    static Shader* GetDefault();
    static Lumaform::RuntimeShader* GetPlaceholder();

    // The pass whose programs draw in place of programs that cannot run: the
    // first pass of the placeholder's active subshader. Set when the default
    // shader is loaded; null before.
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
    // Checks the listed shaders again and moves those whose programs failed
    // to the placeholder; called at the end of every frame.
    static void ProcessPendingShaders();

private:
    friend void ReloadAllShaders();
    friend void CleanupShaders();
    void DropParsedForm();

    Lumaform::RuntimeShader* m_ParsedForm;
    Lumaform::Pass* m_ShadowCasterPass;
    int32_t m_ShadowCasterPassIndex;
    std::string m_ShaderName;
    ShaderDependencyList m_Dependencies;
    bool m_ShaderIsBaked;
    bool m_ParsePending;
    // The text is a script's (SetScriptText), not its file's.
    bool m_TextSetByScript = false;
    bool m_ReportedUnparsedText = false;
    // The ID its programs were last given to name it by (see
    // ReportProgramThatDoesNotBuild), which it forgets as it goes.
    mutable int m_InstanceIDOfFileText = 0;
};

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    if (transfer.IsWriting())
    {
        bool baked = true;
        transfer.Transfer(baked, "m_ShaderIsBaked");
    }
    else
        transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
    transfer.Align();
}

// "Internal-Clear.shader" of the built-in resources, loaded on the first call.
Shader* GetClearShader();
// Parses every loaded shader again (after a device loss) and marks every
// material's hashes for recomputation.
void ReloadAllShaders();
// Destroys the placeholder and the default environments at shut-down.
void CleanupShaders();
// A shader named by a source (fallback, dependency, used pass): among the
// dependencies when they are baked, else through the script mapper (and then
// recorded as a dependency). Null when none.
Shader* FindShaderForParser(const std::string& name, ShaderDependencyList& dependencies, bool baked);
// The object of the instance ID when it is a shader (loading it when needed).
Shader* DereferenceShader(int instanceID);
