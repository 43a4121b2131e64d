/*
 * Keeps the ordered passes of one shader alternative and boils them down to what drawing needs to
 * know. Each entry of the pass array owns one reference, given back on erase or destruction. The
 * first m_ValidPassCount entries are the usable ones; a shadow pass the device cannot run may lie
 * behind them. RemoveUnsupportedPasses trims the array against the device, while PostLoad derives
 * the path mask, shadow pass index and queue from passes and tags as they stand at that moment, so
 * a later change shows only once it runs again.
 */
#include "render/shaders/lumaform/SubShader.h"
#include "core/log/LogOutput.h"
#include "core/utility/StringUtility.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/shaders/ShaderTags.h"
#include "render/shaders/lumaform/Pass.h"
#include "render/shaders/lumaform/ShaderErrors.h"
#include <algorithm>

namespace Lumaform
{
namespace
{
// Render-path categories of lit drawing: vertex-lit, forward, light prepass.
const int kLitPathMask = 0xD;
}  // namespace

bool TagValueEquals(const ParsedTagMap& tags, int tagName, const char* text)
{
    ParsedTagMap::const_iterator it = tags.find(tagName);
    return it != tags.end() && StrICmp(ShaderTagIDToName(it->second).c_str(), text) == 0;
}

bool ParseQueueTag(const ParsedTagMap& tags, int& outQueue)
{
    ParsedTagMap::const_iterator it = tags.find(kShaderTagQueue);
    if (it == tags.end())
        return false;
    const std::string value = ShaderTagIDToName(it->second);
    if (ParseRenderQueueName(value.c_str(), outQueue))
        return true;
    ReportError(LogModeError, __LINE__, "%s", ("Undefined Queue: '" + value + "'").c_str());
    return false;
}

SubShader::SubShader()
    : m_Passes(LabelledAllocator<Pass*>(kMemShader))
    , m_ValidPassCount(0)
    , m_Tags(MakeParsedTagMap())
    , m_LOD(0)
    , m_RenderPathMask(0)
    , m_HasForwardAddPass(false)
    , m_ForwardAddSupportsShadows(false)
    , m_NeedsDefaultPass(false)
    , m_HasLitPathPass(false)
    , m_CastsShadows(true)
    , m_ShadowCasterPass(-1)
    , m_Queue(-1)
{
}

// The path mask and pass flags start cleared and mean nothing until PostLoad has run on the copy.
// The valid count covers the whole array, so a shadow pass the source left uncounted is checked
// again by the copy's RemoveUnsupportedPasses.
SubShader::SubShader(const SubShader& other)
    : m_Passes(other.m_Passes)
    , m_ValidPassCount(int32_t(other.m_Passes.size()))
    , m_Tags(other.m_Tags)
    , m_LOD(other.m_LOD)
    , m_RenderPathMask(0)
    , m_HasForwardAddPass(false)
    , m_ForwardAddSupportsShadows(false)
    , m_NeedsDefaultPass(false)
    , m_HasLitPathPass(false)
    , m_CastsShadows(other.m_CastsShadows)
    , m_ShadowCasterPass(other.m_ShadowCasterPass)
    , m_Queue(-1)
{
    // Copying the vector duplicates bare pointers; without a reference for each, both destructors
    // would release the same one.
    for (Pass* pass : m_Passes)
        pass->AddRef();
}

SubShader::~SubShader()
{
    for (Pass* pass : m_Passes)
        pass->Release();
}

void SubShader::AddPass(Pass* pass)
{
    m_Passes.push_back(pass);
    ++m_ValidPassCount;
}

// Later passes move down by one, so a loop that erases at i must look at i again instead of
// advancing.
void SubShader::ErasePass(int index)
{
    m_Passes[index]->Release();
    m_Passes.erase(m_Passes.begin() + index);
    --m_ValidPassCount;
}

void SubShader::PostLoad()
{
    m_RenderPathMask = 0;
    m_HasForwardAddPass = false;
    m_ForwardAddSupportsShadows = false;
    m_HasLitPathPass = false;
    bool hasAlwaysPass = false;
    for (Pass* pass : m_Passes)
    {
        const int mode = pass->GetLightMode();
        // Light modes whose bit is clear belong to no category and add nothing. A pass of category
        // 2 adds 1 << 2 = 4 to the mask.
        if ((kPassLightModesWithCategory >> mode) & 1)
            m_RenderPathMask |= 1 << GetPassLightModeCategory(mode);
        // Taken before the fallback for unlit passes fills the mask, so a subshader with only such
        // passes serves two paths and still reports no lit pass.
        m_HasLitPathPass = (m_RenderPathMask & kLitPathMask) != 0;
        if (mode == kPassAlways)
            hasAlwaysPass = true;
        if (mode == kPassForwardAdd)
        {
            m_HasForwardAddPass = true;
            m_ForwardAddSupportsShadows |=
                pass->GetState().HasShadowVariants() || pass->GetTags().count(kShaderTagShadowSupport) != 0;
        }
    }
    // A shader of unlit passes draws in the vertex-lit and forward paths.
    if (m_RenderPathMask == 0 && hasAlwaysPass)
        m_RenderPathMask = (1 << kRenderPathCategoryVertex) | (1 << kRenderPathCategoryForward);

    // The first match wins and only counted passes are searched; -1 means there is none.
    m_ShadowCasterPass = -1;
    for (int i = 0; i < m_ValidPassCount; ++i)
        if (TagValueEquals(m_Passes[i]->GetTags(), kShaderTagLightMode, "SHADOWCASTER"))
        {
            m_ShadowCasterPass = i;
            break;
        }

    ParsedTagMap::const_iterator noShadows = m_Tags.find(kShaderTagForceNoShadowCasting);
    if (noShadows != m_Tags.end() && noShadows->second == kShaderTagTrue)
        m_CastsShadows = false;

    // The parse result is ignored because -1 already stands for both a missing tag and an unknown
    // queue name.
    m_Queue = -1;
    ParseQueueTag(m_Tags, m_Queue);
}

bool SubShader::RemoveUnsupportedPasses(const PropertySheet* sheet, bool& shadowFlag)
{
    const char* shaderName = CurrentShaderName.c_str();
    if (m_Passes.empty())
    {
        PrintShaderUnsupported("Unsupported: '%s' - All passes removed\n", shaderName);
        return false;
    }
    int removedCategories = 0;
    bool removedWithMessage = false;
    // The counted passes: a shadow pass left uncounted by an earlier check
    // lies behind them and is not checked again.
    int end = std::min(int(m_Passes.size()), int(m_ValidPassCount));
    // i advances only past a kept pass; a removal pulls the next pass into slot i and lowers end
    // instead. With three passes and the second dropped, i stays 1 while end goes from 3 to 2.
    for (int i = 0; i < end;)
    {
        Pass* pass = m_Passes[i];
        pass->ComputeLightMode();
        const bool shadowPass = pass->IsShadowPass();
        if (pass->IsSupported(sheet))
        {
            if (shadowPass)
                shadowFlag = true;
            ++i;
            continue;
        }
        if (shadowPass)
        {
            // An unsupported shadow pass stays in the array without counting;
            // only one subshader of a shader may hold one. It goes behind
            // the counted passes, which are the first ones of the array.
            if (shadowFlag)
                return false;
            // The pointer only changes place, so its reference is neither released nor taken
            // again.
            m_Passes.erase(m_Passes.begin() + i);
            m_Passes.push_back(pass);
            --m_ValidPassCount;
            --end;
            shadowFlag = true;
            continue;
        }
        ParsedTagMap::const_iterator lightMode = pass->GetTags().find(kShaderTagLightMode);
        if (lightMode != pass->GetTags().end() && lightMode->second == kShaderTagVertexLMRGBM)
        {
            ErasePass(i);
            --end;
            continue;
        }
        if (lightMode != pass->GetTags().end() && lightMode->second != kShaderTagVertex &&
            lightMode->second != kShaderTagVertexLM)
        {
            // A failing pass with a light mode of its own costs just its render path, without a
            // message. Passes with no such tag, or with Vertex or VertexLM, go on to the stricter
            // handling below.
            const int category = GetPassLightModeCategory(pass->GetLightMode());
            if (category != kRenderPathCategoryNone)
                removedCategories |= 1 << category;
            ErasePass(i);
            --end;
            continue;
        }
        // With fixed function the whole subshader is rejected here; without it the pass goes and
        // the rest is judged after the loop.
        if (GetGraphicsCaps().hasFixedFunction)
            return false;
        PrintShaderUnsupported("Unsupported: '%s' - Pass '%s' removed.\n", shaderName, pass->GetName().c_str());
        ErasePass(i);
        --end;
        removedWithMessage = true;
    }

    // A path with one pass gone cannot draw with the rest of its passes.
    if (removedCategories != 0)
        for (int i = 0; i < int(m_Passes.size());)
        {
            // If a pass of category 2 was dropped, removedCategories is 4, and (4 >> 2) & 1
            // selects the remaining passes of that category.
            const int category = GetPassLightModeCategory(m_Passes[i]->GetLightMode());
            if (category != kRenderPathCategoryNone && ((removedCategories >> category) & 1))
                ErasePass(i);
            else
                ++i;
        }

    if (m_Passes.empty())
    {
        PrintShaderUnsupported("Unsupported: '%s' - All passes removed\n", shaderName);
        return false;
    }
    if (removedWithMessage)
    {
        // After a reported removal the subshader survives only when nothing but shadow passes is
        // left, and then asks for a default pass. A single other pass makes it fail.
        bool onlyShadowPasses = true;
        for (Pass* pass : m_Passes)
            onlyShadowPasses &= pass->IsShadowPass();
        if (onlyShadowPasses)
        {
            m_NeedsDefaultPass = true;
            return true;
        }
        PrintShaderUnsupported("Unsupported: '%s' - Has unsupported passes\n", shaderName);
        return false;
    }
    return true;
}

void SubShader::SetupFixedFunctionChannels(const PropertySheet* sheet)
{
    for (Pass* pass : m_Passes)
        pass->SetupFixedFunctionChannels(sheet);
}

void SubShader::AddPassesByName(const SubShader& source, const std::string& name)
{
    for (Pass* pass : source.m_Passes)
        if (pass->GetName() == name)
        {
            // AddPass takes over a reference without adding one, so the pass shared with the
            // source needs its own first.
            pass->AddRef();
            AddPass(pass);
        }
}

void SubShader::InsertPassAtFront(Pass* pass)
{
    pass->AddRef();
    m_Passes.insert(m_Passes.begin(), pass);
    ++m_ValidPassCount;
}
}  // namespace Lumaform
