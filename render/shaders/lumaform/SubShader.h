#pragma once
#include "gfx/device/LabelledAllocator.h"
#include "render/shaders/lumaform/ParsedShader.h"
#include <cstdint>

namespace Lumaform
{
class Pass;
class PropertySheet;

// One alternative implementation of a shader: its passes in source order,
// tags and level of detail, with what the render loops read of it (render
// paths served, shadow casting, queue).
class SubShader
{
public:
    SubShader();
    // A copy for a shader that falls back to this one's shader: the passes
    // are shared, the summaries start over.
    SubShader(const SubShader& other);
    ~SubShader();
    SubShader& operator=(const SubShader&) = delete;

    // Appends a pass the subshader takes over (one reference) and counts it.
    void AddPass(Pass* pass);
    void PostLoad();
    // Drops the passes the device cannot run; false when the subshader cannot
    // be used. shadowFlag is shared by the subshaders of one shader: it is
    // set once some subshader keeps a shadow pass.
    bool RemoveUnsupportedPasses(const PropertySheet* sheet, bool& shadowFlag);
    void SetupFixedFunctionChannels(const PropertySheet* sheet);
    // Appends (with a reference) every pass of the source named exactly so.
    void AddPassesByName(const SubShader& source, const std::string& name);
    // Puts the pass before the first one, with a reference, and counts it.
    void InsertPassAtFront(Pass* pass);

    int GetTotalPassCount() const { return int(m_Passes.size()); }
    int GetValidPassCount() const { return m_ValidPassCount; }
    Pass* GetPass(int index) const { return m_Passes[index]; }
    ParsedTagMap& GetTags() { return m_Tags; }
    const ParsedTagMap& GetTags() const { return m_Tags; }
    int GetLOD() const { return m_LOD; }
    void SetLOD(int lod) { m_LOD = lod; }
    int GetRenderPathMask() const { return m_RenderPathMask; }
    bool HasForwardAddPass() const { return m_HasForwardAddPass; }
    bool GetForwardAddSupportsShadows() const { return m_ForwardAddSupportsShadows; }
    bool GetNeedsDefaultPass() const { return m_NeedsDefaultPass; }
    bool HasLitPathPass() const { return m_HasLitPathPass; }
    bool GetCastsShadows() const { return m_CastsShadows; }
    int GetShadowCasterPassIndex() const { return m_ShadowCasterPass; }
    int GetQueue() const { return m_Queue; }

private:
    void ErasePass(int index);

    LabelledVector<Pass*> m_Passes;
    int32_t m_ValidPassCount;
    ParsedTagMap m_Tags;
    int32_t m_LOD;
    int32_t m_RenderPathMask;
    bool m_HasForwardAddPass;
    bool m_ForwardAddSupportsShadows;
    bool m_NeedsDefaultPass;
    bool m_HasLitPathPass;
    bool m_CastsShadows;
    int32_t m_ShadowCasterPass;
    int32_t m_Queue;
};

// Whether the tag's value spells the text, ignoring ASCII case.
bool TagValueEquals(const ParsedTagMap& tags, int tagName, const char* text);
// The QUEUE tag's value as a render queue; reports "Undefined Queue: '...'"
// and leaves outQueue alone when it does not parse. False without the tag.
bool ParseQueueTag(const ParsedTagMap& tags, int& outQueue);
}  // namespace Lumaform
