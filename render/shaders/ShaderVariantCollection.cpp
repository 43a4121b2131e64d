/*
 * Collects pairs of keyword set and pass type per shader and, once per collection, draws a small
 * triangle with each usable one, so the device meets those programs before they are needed.
 * AddVariant fills a map keyed by shader instance ID; WarmUp resolves each ID to a loaded shader,
 * picks a pass, applies it under the variant's keywords and draws. The drawing changes the global
 * keywords and the device matrices, which are saved first and put back afterwards.
 */
#include "render/shaders/ShaderVariantCollection.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/DynamicVBO.h"
#include "gfx/device/GfxDevice.h"
#include "render/camera/CameraUtil.h"
#include "render/mesh/MeshVertexFormat.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderTags.h"
#include "render/shaders/TexEnv.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/Pass.h"
#include "render/shaders/lumaform/RuntimeShader.h"
#include "render/shaders/lumaform/SubShader.h"
#include "scene/ObjectRegistry.h"

ShaderVariantCollection::ShaderVariantCollection(MemLabelIdentifier label, ObjectCreationMode mode)
    : Object(label, mode)
    , m_Shaders(std::less<int32_t>(), LabelledAllocator<std::pair<const int32_t, VariantList>>(kMemShader))
    , m_WarmedUp(false)
{
}

ShaderVariantCollection* ShaderVariantCollection::Create()
{
    ShaderVariantCollection* collection =
        QuarnNew<ShaderVariantCollection>(kMemShader, kMemShader, kCreateObjectDefault);
    collection->AssignNewInstanceID();
    return collection;
}

ShaderVariantCollection* ShaderVariantCollection::AsCollection(Object* object)
{
    // No class ID to compare: the type itself tells.
    return dynamic_cast<ShaderVariantCollection*>(object);
}

// Answers true only when the variant is new; a null shader or an equal pair of keywords and pass
// type gives false. The key is the instance ID rather than the pointer, so the collection does not
// depend on the shader staying loaded. Add variants before the first WarmUp, since m_WarmedUp is
// left as it is here.
bool ShaderVariantCollection::AddVariant(const Shader* shader, const ShaderKeywordSet& keywords, int passType)
{
    if (shader == nullptr)
        return false;
    ShaderMap::iterator it = m_Shaders.find(shader->GetInstanceID());
    if (it == m_Shaders.end())
        it = m_Shaders.emplace(shader->GetInstanceID(), VariantList(LabelledAllocator<ShaderVariant>(kMemShader))).first;
    for (const ShaderVariant& variant : it->second)
        if (variant.passType == passType && variant.keywords == keywords)
            return false;
    it->second.push_back(ShaderVariant{keywords, passType});
    return true;
}

namespace
{
// The first pass of the pass type in the first subshader within the LOD
// limit that has one; null when there is none or it is not an ordinary pass.
Lumaform::Pass* FindWarmupPass(const Lumaform::RuntimeShader& parsed, int passType)
{
    const int maximumLOD = GetGlobalMaximumLOD();
    for (int s = 0; s < parsed.GetSubShaderCount(); ++s)
    {
        const Lumaform::SubShader& subShader = parsed.GetSubShader(s);
        if (subShader.GetLOD() > maximumLOD)
            continue;
        for (int p = 0; p < subShader.GetTotalPassCount(); ++p)
        {
            Lumaform::Pass* pass = subShader.GetPass(p);
            if (pass->GetLightMode() != passType)
                continue;
            // The first pass with the light mode decides: if it is not an ordinary pass the search
            // ends with null, and later passes and subshaders are not tried.
            return pass->GetType() == Lumaform::Pass::kNormal ? pass : nullptr;
        }
    }
    return nullptr;
}
}  // namespace

void ShaderVariantCollection::WarmUp()
{
    if (m_WarmedUp)
        return;
    // Set ahead of the early exits, so a call that finds no variants, no device or an invalid
    // device state also counts as the single run.
    m_WarmedUp = true;
    if (m_Shaders.empty() || !IsGfxDevice())
        return;

    GfxDevice& device = GetGfxDevice();
    // A frame is opened only when the caller has none running, and the same flag decides whether
    // it is closed at the end. Inside a running frame, the frame is left to its owner.
    const bool openFrame = !device.IsInsideFrame();
    if (openFrame)
    {
        device.BeginFrame();
        if (!device.IsValidState())
        {
            device.EndFrame();
            return;
        }
    }
    // Without a triangle nothing is drawn or changed, but control still reaches the EndFrame
    // below.
    if (DynamicVBO* triangle = CreateWarmupTriangle())
    {
        // Taken before the orthographic set-up replaces the camera matrices, so that the caller's
        // transforms can be restored after the draws.
        const Matrix4x4f world = device.GetWorldMatrix();
        const Matrix4x4f view = device.GetViewMatrix();
        const Matrix4x4f projection = device.GetProjectionMatrix();
        LoadFullScreenOrthoMatrix(false, device, -1.0f, 100.0f);
        GlobalShaderProperties& properties = GetGlobalShaderProperties();
        const ShaderKeywordSet savedKeywords = properties.keywords;

        for (const ShaderMap::value_type& entry : m_Shaders)
        {
            // Only shaders already in memory: a warm-up loads nothing.
            Shader* shader = dynamic_cast<Shader*>(FindObjectInInstanceIDMap(entry.first));
            // One test covers an ID with no loaded object, an object that is not a shader (the
            // cast gives null) and a shader without a parsed form.
            if (shader == nullptr || shader->GetParsedForm() == nullptr)
                continue;
            const Lumaform::RuntimeShader& parsed = *shader->GetParsedForm();
            for (const ShaderVariant& variant : entry.second)
            {
                // AddVariant stores the pass type unchecked, so values outside the light modes 0
                // to 11 are dropped here.
                if (variant.passType < 0 || variant.passType >= kPassLightModeCount)
                    continue;
                Lumaform::Pass* pass = FindWarmupPass(parsed, variant.passType);
                if (pass == nullptr)
                    continue;
                // The keywords must be in the global properties before ApplyPass, which receives
                // those properties. Each variant overwrites the set of the one before, so a single
                // restore after the loops is enough.
                properties.keywords = variant.keywords;
                const ChannelAssigns* channels = pass->ApplyPass(0, parsed.GetDefaultProperties(), properties, shader);
                // Null channels mean there is no vertex layout to draw with, so the variant is
                // skipped.
                if (channels == nullptr)
                    continue;
                const uint32_t mask = channels->GetSourceMap();
                MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormatForChannels(mask);
                // The declaration is requested for exactly the channels this pass reads; when no
                // format exists for that mask, the draw gets a null declaration.
                triangle->DrawChunk(*channels, format != nullptr ? format->GetVertexDeclaration(mask, nullptr) : nullptr);
            }
        }

        properties.keywords = savedKeywords;
        // The view first: setting it resets the world matrix on some devices.
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
        device.SetProjectionMatrix(projection);
    }
    if (openFrame)
        device.EndFrame();
}

void WarmupShaderVariantCollections(ShaderVariantCollection* const* collections, size_t count)
{
    // Null entries are skipped, and a collection listed twice is warmed once, because its second
    // call returns at the m_WarmedUp test.
    for (size_t i = 0; i < count; ++i)
        if (collections[i] != nullptr)
            collections[i]->WarmUp();
}
