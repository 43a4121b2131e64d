#pragma once
// Shaders built from Lumaform text on the recording device, with the
// device's renderer type, accepted program-platform names and capabilities
// chosen per test, the console captured, and shader assets found by name
// through a script mapper of the test's own.
#include "gfx/device/GraphicsCaps.h"
#include "render/shaders/ScriptMapper.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/LumaformBuild.h"
#include "render/shaders/lumaform/Pass.h"
#include "render/shaders/lumaform/RuntimeShader.h"
#include "render/shaders/lumaform/ShaderErrors.h"
#include "render/shaders/lumaform/SubShader.h"
#include "files/BuiltinResources.h"
#include "scene/ClassRegistry.h"
#include "scene/ManagerContext.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/shaders/LumaformDump.h"
#include "tests/render/shaders/ShaderTestSupport.h"
#include "tests/support/LogCapture.h"
#include <memory>
#include <algorithm>

namespace shadertest
{
// A vertex and a fragment program that load on every device used here.
inline const char* kPrograms = R"(Program "vp" { SubProgram "gles " { "v" } } Program "fp" { SubProgram "gles " { "f" } })";

inline std::string PassWith(const std::string& body)
{
    return std::string("Pass { ") + body + " " + kPrograms + " }";
}

struct DeleteRuntimeShader
{
    void operator()(Lumaform::RuntimeShader* shader) const { QuarnDelete(shader, kMemShader); }
};
typedef std::unique_ptr<Lumaform::RuntimeShader, DeleteRuntimeShader> RuntimeShaderPtr;

class ShaderBuildTest : public rendertest::RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        m_SavedCaps = GetGraphicsCaps();
        UseDevice(kGfxRendererOpenGLES3x);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasFixedFunction = false;
        caps.hasDeferredShading = false;
        caps.hasNativeShadowMaps = false;
        caps.maxMRTs = 1;
        caps.hasRenderTextures = true;
        SetPlatformTags({"gles "});
        Shader::ClearPendingShaderQueues();
        m_Mapper = Produce<ScriptMapper>();
        SetManagerInTable(kScriptMapperSlot, m_Mapper);
    }
    void TearDown() override
    {
        SetManagerInTable(kScriptMapperSlot, nullptr);
        SetLumaformProgramTypeQuery(nullptr);
        // Shaders go before the placeholder they may share and the device
        // that deletes their programs.
        dynamic_array<Object*> shaders(kMemTempAlloc);
        CollectObjectsOfClass(Shader::kClassID, &shaders, false);
        Shader* defaultShader = m_DefaultLoaded ? Shader::GetDefault() : nullptr;
        for (Object* shader : shaders)
            if (shader != defaultShader)
            {
                Forget(shader);
                DestroySingleObject(shader);
            }
        m_Shaders.clear();
        CleanupShaders();
        Shader::ClearPendingShaderQueues();
        if (m_ErrorShader != nullptr)
            DestroySingleObject(m_ErrorShader);
        GetBuiltinResourceTable().UnloadAllResources();
        // Unbuilt again, as the next test expects to find it.
        GetBuiltinResourceTable() = BuiltinResourceTable();
        SetGfxDevice(nullptr);
        QuarnDelete(m_Device, kMemGfxDevice);
        GetGraphicsCaps() = m_SavedCaps;
        RenderTest::TearDown();
    }

    // Replaces the device with a recording device of the renderer type.
    void UseDevice(GfxDeviceRenderer renderer)
    {
        SetGfxDevice(nullptr);
        if (m_Device != nullptr)
            QuarnDelete(m_Device, kMemGfxDevice);
        m_Device = RecordingGfxDevice::Create(renderer);
        m_Device->programCreation = RecordingGfxDevice::kCreateSupported;
        SetGfxDevice(m_Device);
    }
    static void SetPlatformTags(std::initializer_list<const char*> tags)
    {
        GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
        gles.platformTagCount = 0;
        for (const char* tag : tags)
            gles.platformTags[gles.platformTagCount++] = tag;
    }

    // The run-time shader of the text with its post-load done, or null.
    RuntimeShaderPtr Build(const std::string& text, bool baked = false)
    {
        ParsedShader* parsed = nullptr;
        Lumaform::RuntimeShader* shader = LumaformParseShader(text.c_str(), text.size(), m_Dependencies, baked, parsed,
                                                              m_Errors, m_Device->GetRenderer(), nullptr);
        QuarnDelete(parsed, kMemShader);
        if (shader != nullptr)
            shader->PostLoad();
        return RuntimeShaderPtr(shader);
    }
    std::string Messages() const { return lumaformtest::DumpMessages(m_Errors); }
    static std::vector<std::string> PassNames(const Lumaform::SubShader& subShader)
    {
        std::vector<std::string> names;
        for (int i = 0; i < subShader.GetTotalPassCount(); ++i)
            names.push_back(subShader.GetPass(i)->GetName());
        return names;
    }

    // A shader asset made from the text and listed in the script mapper
    // under its shader name.
    Shader* MakeShader(const std::string& text, bool listed = true)
    {
        Shader* shader = Produce<Shader>();
        Forget(shader);
        m_Shaders.push_back(shader);
        shader->SetScriptText(text);
        if (listed)
            m_Mapper->GetShaders().Add(PPtr<Shader>(shader), shader->GetShaderName());
        return shader;
    }
    void DestroyShader(Shader* shader)
    {
        m_Shaders.erase(std::find(m_Shaders.begin(), m_Shaders.end(), shader));
        DestroySingleObject(shader);
    }

    // Loads the default shader from the built-in resources: the error
    // shader's parsed form becomes the placeholder.
    void LoadDefaultShader(const std::string& text = std::string("Shader \"Hidden/InternalErrorShader\" { SubShader { ") +
                                                     PassWith("Name \"ERROR\"") + " } }")
    {
        m_ErrorShader = Produce<Shader>();
        Forget(m_ErrorShader);
        m_ErrorShader->SetScriptText(text);
        s_ErrorShaderID = m_ErrorShader->GetInstanceID();
        GetBuiltinResourceTable().RegisterBuiltinResources(&ResourceInstanceID);
        ASSERT_EQ(Shader::GetDefault(), m_ErrorShader);
        m_ErrorShader = nullptr;   // the table destroys it
        m_DefaultLoaded = true;
    }
    static int ResourceInstanceID(const std::string&, int64_t localID)
    {
        // The error shader's local ID in the built-in file; the other
        // resources name objects that do not exist.
        return localID == 17 ? s_ErrorShaderID : int(0x3FFF0000 + localID);
    }


    RecordingGfxDevice* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
    ShaderDependencyList m_Dependencies{LabelledAllocator<PPtr<Shader>>(kMemShader)};
    ShaderErrors m_Errors;
    ScriptMapper* m_Mapper = nullptr;
    std::vector<Shader*> m_Shaders;
    Shader* m_ErrorShader = nullptr;
    bool m_DefaultLoaded = false;
    static inline int s_ErrorShaderID = 0;
};
}  // namespace shadertest
