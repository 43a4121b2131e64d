/*
 * Turns a parsed shader into what the render loops query: the fallback's subshaders are appended,
 * unsupported ones dropped, and an active subshader and the best one per render path category
 * chosen. The steps share m_SubShaders and depend on order: ResolveFallback first, so that the
 * copies are filtered too, then PostLoadPasses, then PostLoad, which stores indices into the final
 * list. The default sheet must be set before PostLoadPasses, which hands it to the support check
 * and the property collection.
 */
#include "render/shaders/lumaform/RuntimeShader.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderTags.h"
#include "render/shaders/TexEnv.h"
#include "render/shaders/lumaform/Pass.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/shaders/lumaform/ShaderErrors.h"
#include "render/shaders/lumaform/SubShader.h"

namespace Lumaform
{
RuntimeShader::RuntimeShader()
    : m_SubShaders(LabelledAllocator<SubShader*>(kMemShader))
    , m_ActiveSubShader(0)
    , m_Queue(kGeometryRenderQueue)
    , m_MaximumLOD(-1)
    , m_IgnoreProjector(false)
    , m_DisableBatching(kBatchingAllowed)
    , m_HasLitPathSubShader(false)
    , m_ReferencedProperties(LabelledAllocator<FastPropertyName>(kMemShader))
    , m_DefaultProperties(nullptr)
    , m_Dependencies(LabelledAllocator<Dependency>(kMemShader))
{
    // -1 means that no subshader serves the category; it stands until PostLoad fills the table.
    for (int32_t& best : m_BestSubShader)
        best = -1;
}

RuntimeShader::~RuntimeShader()
{
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release();
    for (SubShader* subShader : m_SubShaders)
        QuarnDelete(subShader, kMemShader);
}

// The old reference is released before the new one is stored, so a caller passing the sheet
// already held must bring a separate reference. Null clears the sheet.
void RuntimeShader::SetDefaultProperties(PropertySheet* sheet)
{
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release();
    m_DefaultProperties = sheet;
}

void RuntimeShader::ResolveFallback(const ShaderDependencyContext& context)
{
    if (m_FallbackName.empty())
        return;
    Shader* fallback = FindShaderForParser(m_FallbackName, *context.dependencies, context.baked);
    if (fallback == nullptr)
    {
        PrintConsole("Shader '%s': fallback shader '%s' not found\n", CurrentShaderName.c_str(), m_FallbackName.c_str());
        return;
    }
    const RuntimeShader* parsed = fallback->GetParsedForm();
    if (parsed == nullptr)
    {
        PrintConsole("Shader '%s': failed to set fallback shader '%s'\n", CurrentShaderName.c_str(),
                     m_FallbackName.c_str());
        return;
    }
    m_SubShaders.reserve(m_SubShaders.size() + parsed->m_SubShaders.size());
    // The copies belong to this shader and are deleted by its destructor. They go behind its own
    // subshaders, which therefore come first in the first-match searches of PostLoad and GetTag.
    for (const SubShader* subShader : parsed->m_SubShaders)
        m_SubShaders.push_back(QuarnNew<SubShader>(kMemShader, *subShader));
}

void RuntimeShader::PostLoadPasses(const ShaderDependencyContext& context)
{
    for (const Dependency& dependency : m_Dependencies)
        if (FindShaderForParser(dependency.second, *context.dependencies, context.baked) == nullptr)
            PrintConsole("Shader '%s': dependency '%s' shader '%s' not found\n", CurrentShaderName.c_str(),
                         dependency.first.c_str(), dependency.second.c_str());

    // Removal comes before the loop, so that properties used only by dropped subshaders are not
    // collected as referenced.
    RemoveUnsupportedSubShaders();

    for (SubShader* subShader : m_SubShaders)
    {
        subShader->SetupFixedFunctionChannels(m_DefaultProperties);
        for (int i = 0; i < subShader->GetValidPassCount(); ++i)
            subShader->GetPass(i)->GetState().CollectReferencedProperties(m_DefaultProperties, m_ReferencedProperties);
    }
}

void RuntimeShader::RemoveUnsupportedSubShaders()
{
    // From the last subshader to the first: a shadow pass kept by a later
    // subshader decides for the earlier ones.
    bool shadowFlag = false;
    for (int i = int(m_SubShaders.size()) - 1; i >= 0; --i)
    {
        if (m_SubShaders[i]->RemoveUnsupportedPasses(m_DefaultProperties, shadowFlag))
            continue;
        QuarnDelete(m_SubShaders[i], kMemShader);
        // Only entries already visited shift down, so the next i still names an unvisited
        // subshader.
        m_SubShaders.erase(m_SubShaders.begin() + i);
    }
}

void RuntimeShader::PostLoad()
{
    m_HasLitPathSubShader = false;
    for (SubShader* subShader : m_SubShaders)
    {
        subShader->PostLoad();
        m_HasLitPathSubShader |= subShader->HasLitPathPass();
    }

    // A limit of -1 defers to the global one. With a limit of 200, a subshader of LOD 300 is
    // passed over and one of LOD 200 is eligible.
    const int maximumLOD = m_MaximumLOD == -1 ? GetGlobalMaximumLOD() : m_MaximumLOD;
    m_ActiveSubShader = -1;
    for (int category = 0; category < kRenderPathCategoryCount; ++category)
    {
        m_BestSubShader[category] = -1;
        for (int i = 0; i < int(m_SubShaders.size()); ++i)
        {
            const SubShader& subShader = *m_SubShaders[i];
            if (subShader.GetValidPassCount() < 1 || subShader.GetLOD() > maximumLOD)
                continue;
            // The first eligible subshader becomes active whether or not it serves the category.
            // The scan for category 0 already finds it, since no scan can stop before it.
            if (m_ActiveSubShader == -1)
                m_ActiveSubShader = i;
            if ((subShader.GetRenderPathMask() >> category) & 1)
            {
                m_BestSubShader[category] = i;
                break;
            }
        }
    }
    // A subshader earlier in the list that serves a simpler path wins.
    for (int category = kRenderPathCategoryForward; category < kRenderPathCategoryCount; ++category)
        for (int simpler = 0; simpler < category; ++simpler)
            if (m_BestSubShader[simpler] != -1 && m_BestSubShader[simpler] < m_BestSubShader[category])
            {
                // If a simpler category has index 0 and this one index 2, this one becomes -1.
                // Equal indices are kept, as one subshader may serve several paths.
                m_BestSubShader[category] = -1;
                break;
            }
    // With nothing eligible the index falls back to 0, so GetActiveSubShader still works as long
    // as the list is not empty.
    if (m_ActiveSubShader == -1)
        m_ActiveSubShader = 0;

    m_Queue = kGeometryRenderQueue;
    m_IgnoreProjector = false;
    m_DisableBatching = kBatchingAllowed;
    // An empty list has no active subshader to read tags from, so the defaults set above stand.
    if (m_SubShaders.empty())
        return;
    const ParsedTagMap& tags = GetActiveSubShader().GetTags();
    ParseQueueTag(tags, m_Queue);
    m_IgnoreProjector = TagValueEquals(tags, kShaderTagIgnoreProjector, "true");
    ParsedTagMap::const_iterator batching = tags.find(ShaderTagNameToID("DisableBatching"));
    if (batching != tags.end())
    {
        if (batching->second == ShaderTagNameToID("true"))
            m_DisableBatching = kBatchingDisabled;
        else if (batching->second == ShaderTagNameToID("LodFading"))
            m_DisableBatching = kBatchingDisabledWhileLodFading;
    }
}

PropertySheet* RuntimeShader::MakeProperties() const
{
    if (m_DefaultProperties == nullptr)
        return QuarnNew<PropertySheet>(kMemShader);
    return QuarnNew<PropertySheet>(kMemShader, *m_DefaultProperties);
}

int RuntimeShader::GetTag(int tagName, bool activeSubShaderOnly) const
{
    if (m_SubShaders.empty())
        return -1;
    if (activeSubShaderOnly)
    {
        const ParsedTagMap& tags = GetActiveSubShader().GetTags();
        ParsedTagMap::const_iterator it = tags.find(tagName);
        return it != tags.end() ? it->second : -1;
    }
    for (const SubShader* subShader : m_SubShaders)
    {
        ParsedTagMap::const_iterator it = subShader->GetTags().find(tagName);
        if (it != subShader->GetTags().end())
            return it->second;
    }
    return -1;
}

// A subshader queue of -1 gives way to the shader's queue, which PostLoad took from the active
// subshader's tags. The index must lie within the list.
int RuntimeShader::GetQueue(int subShaderIndex) const
{
    const int queue = m_SubShaders[subShaderIndex]->GetQueue();
    return queue != -1 ? queue : m_Queue;
}

void RuntimeShader::PrepareStateObjects(int32_t key, const PropertySheet* sheet, const PropertySheet* global)
{
    for (SubShader* subShader : m_SubShaders)
        for (int i = 0; i < subShader->GetValidPassCount(); ++i)
            subShader->GetPass(i)->GetState().GetOrCreateStateObjects(key, sheet, global);
}
}  // namespace Lumaform
