#pragma once
#include "gfx/device/LabelledAllocator.h"
#include "render/shaders/FastPropertyName.h"
#include "scene/PPtr.h"
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Shader;
typedef std::vector<PPtr<Shader>, LabelledAllocator<PPtr<Shader>>> ShaderDependencyList;

// Where the names of other shaders that a source refers to are resolved: the
// shader's dependency list and whether it is complete (baked).
struct ShaderDependencyContext
{
    ShaderDependencyList* dependencies;
    bool baked;
};

namespace Lumaform
{
class PropertySheet;
class SubShader;

// The parsed, loaded form of a shader asset: its subshaders (those of the
// fallback shader appended), default property sheet, fallback and
// dependencies, and what the render loops read of it.
class RuntimeShader
{
public:
    enum { kRenderPathCategoryCount = 5 };
    enum DisableBatching { kBatchingAllowed = 0, kBatchingDisabled = 1, kBatchingDisabledWhileLodFading = 2 };
    typedef std::pair<std::string, std::string> Dependency;   // dependency name, shader name

    RuntimeShader();
    ~RuntimeShader();
    RuntimeShader(const RuntimeShader&) = delete;
    RuntimeShader& operator=(const RuntimeShader&) = delete;

    // Takes ownership.
    void AddSubShader(SubShader* subShader) { m_SubShaders.push_back(subShader); }
    // Appends copies of the fallback shader's subshaders.
    void ResolveFallback(const ShaderDependencyContext& context);
    // Dependency check, unsupported subshader removal, channel set-up and the
    // referenced properties.
    void PostLoadPasses(const ShaderDependencyContext& context);
    void RemoveUnsupportedSubShaders();
    // Subshader summaries, active subshader, queue and flags.
    void PostLoad();
    // A new sheet copied from the default sheet (one reference, the caller's).
    PropertySheet* MakeProperties() const;
    // The tag's value in the active subshader only, or in the first subshader
    // that has it; -1 when none.
    int GetTag(int tagName, bool activeSubShaderOnly) const;
    int GetQueue(int subShaderIndex) const;
    void PrepareStateObjects(int32_t key, const PropertySheet* sheet, const PropertySheet* global);

    int GetSubShaderCount() const { return int(m_SubShaders.size()); }
    SubShader& GetSubShader(int index) const { return *m_SubShaders[index]; }
    int GetActiveSubShaderIndex() const { return m_ActiveSubShader; }
    SubShader& GetActiveSubShader() const { return *m_SubShaders[m_ActiveSubShader]; }
    int GetBestSubShaderForRenderPath(int category) const { return m_BestSubShader[category]; }
    int GetShaderQueue() const { return m_Queue; }
    int GetMaximumLOD() const { return m_MaximumLOD; }
    void SetMaximumLOD(int lod) { m_MaximumLOD = lod; }
    bool GetIgnoreProjector() const { return m_IgnoreProjector; }
    int GetDisableBatching() const { return m_DisableBatching; }
    bool HasLitPathSubShader() const { return m_HasLitPathSubShader; }
    const LabelledVector<FastPropertyName>& GetReferencedProperties() const { return m_ReferencedProperties; }
    PropertySheet* GetDefaultProperties() const { return m_DefaultProperties; }
    // Takes over one reference of the sheet.
    void SetDefaultProperties(PropertySheet* sheet);
    std::string& GetCustomEditorName() { return m_CustomEditorName; }
    std::string& GetFallbackName() { return m_FallbackName; }
    LabelledVector<Dependency>& GetDependencies() { return m_Dependencies; }

private:
    LabelledVector<SubShader*> m_SubShaders;
    int32_t m_BestSubShader[kRenderPathCategoryCount];
    int32_t m_ActiveSubShader;
    int32_t m_Queue;
    int32_t m_MaximumLOD;
    bool m_IgnoreProjector;
    int32_t m_DisableBatching;
    bool m_HasLitPathSubShader;
    LabelledVector<FastPropertyName> m_ReferencedProperties;
    PropertySheet* m_DefaultProperties;
    std::string m_CustomEditorName;
    std::string m_FallbackName;
    LabelledVector<Dependency> m_Dependencies;
};
}  // namespace Lumaform
