// The default shaders as the data builder writes them: the built-in error,
// clear, depth-normals, flare and halo shaders in the default resources, the
// script mapper of "mainData" finding every shader by name (old names
// through the legacy table), the unlit shader's shadow-caster pass, and
// scene 0's cube and quad drawing with the diffuse and unlit materials.
#include "tests/scene/ManagerTestSupport.h"
#include "files/BuiltinResources.h"
#include "files/FileSystem.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshFilter.h"
#include "render/mesh/MeshRenderer.h"
#include "render/shaders/Material.h"
#include "render/shaders/ScriptMapper.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/SubShader.h"
#include "scene/GameObject.h"
#include "text/Font.h"
#include "scene/ObjectRegistry.h"
#include "serialize/DataFaults.h"
#include "serialize/PersistentManager.h"
#include "gfx/device/GraphicsCaps.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include "tests/support/DefaultResources.h"
#include "tests/support/TempFolder.h"
#include <fstream>
#include <iterator>

namespace
{
class DefaultShaderDataTest : public scenetest::ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        CreateFileSystem();
        CreatePersistentManager();
        // The data builder's own kind of device: every sub-program is kept.
        m_Device = RecordingGfxDevice::Create(kGfxRendererNull);
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        GetBuiltinResourceTable().UnloadAllResources();
        // The shaders go before the placeholder and the device.
        dynamic_array<Object*> shaders(kMemTempAlloc);
        CollectObjectsOfClass(Shader::kClassID, &shaders, false);
        for (Object* shader : shaders)
            DestroySingleObject(shader);
        CleanupPersistentManager();
        CleanupShaders();
        SetGfxDevice(nullptr);
        QuarnDelete(m_Device, kMemGfxDevice);
        DestroyFileSystem();
        ManagerTest::TearDown();
    }

    // The object of the class in the file (the first when several).
    template<class T>
    T* FirstInFile(const std::string& path, const char* name = nullptr)
    {
        std::vector<int64_t> localIDs;
        std::vector<int> classIDs;
        GetPersistentManager()->GetObjectsInFile(path.c_str(), localIDs, &classIDs);
        for (size_t i = 0; i < localIDs.size(); ++i)
        {
            if (classIDs[i] != T::kClassID)
                continue;
            T* object = dynamic_cast<T*>(
                PPtr<Object>(GetPersistentManager()->InstanceIDForPathAndLocalID(path.c_str(), localIDs[i])).Dereference());
            if (object != nullptr && (name == nullptr || std::string(object->GetName()) == name))
                return object;
        }
        return nullptr;
    }

    RecordingGfxDevice* m_Device = nullptr;
};

TEST_F(DefaultShaderDataTest, TheWrittenDataHoldsAndFindsEveryDefaultShader)
{
    TempFolder folder;
    const std::string data = folder / "Data";
    const ProgramRun made = UseDefaultResourcesOf(QUARN_MAKE_DATA_PROGRAM, data);
    ASSERT_EQ(made.status, 0) << made.output;
    GetPersistentManager()->SetPathRemap("sharedassets0.assets", (data + "/sharedassets0.assets").c_str());

    // The built-in table hands out the two built-in shaders; the error shader
    // is the default shader.
    Shader* error = GetBuiltinResourceTable().GetResource<Shader>("Internal-ErrorShader.shader");
    Shader* clear = GetBuiltinResourceTable().GetResource<Shader>("Internal-Clear.shader");
    ASSERT_NE(error, nullptr);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(error->GetShaderName(), "Hidden/Internal-ErrorShader");
    EXPECT_EQ(clear->GetShaderName(), "Hidden/Internal-Clear");
    EXPECT_EQ(Shader::GetDefault(), error);
    EXPECT_EQ(GetClearShader(), clear);
    EXPECT_EQ(clear->GetParsedForm()->GetSubShader(0).GetTotalPassCount(), 8);
    // The camera's depth-normals shader, the flare and the halo shaders are
    // built-in resources at their own IDs.
    const struct { const char* file; const char* name; } builtins[] = {
        {"Camera-DepthNormalTexture.shader", "Hidden/Camera-DepthNormalTexture"},
        {"Internal-Flare.shader", "Hidden/Internal-Flare"},
        {"Internal-Halo.shader", "Hidden/Internal-Halo"},
    };
    for (const auto& builtin : builtins)
    {
        Shader* shader = GetBuiltinResourceTable().GetResource<Shader>(builtin.file);
        ASSERT_NE(shader, nullptr) << builtin.file;
        EXPECT_EQ(shader->GetShaderName(), builtin.name);
    }

    // The built-in font draws with its material of the font shader over its
    // glyph texture.
    Font* font = GetBuiltinResourceTable().GetResource<Font>("Arial.ttf");
    Quarn::Material* fontMaterial = GetBuiltinResourceTable().GetResource<Quarn::Material>("Arial.ttf");
    Shader* fontShader = GetBuiltinResourceTable().GetResource<Shader>("Font.shader");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(fontMaterial, nullptr);
    ASSERT_NE(fontShader, nullptr);
    EXPECT_EQ(font->m_DefaultMaterial.GetInstanceID(), fontMaterial->GetInstanceID());
    EXPECT_EQ(fontMaterial->GetShader(), fontShader);
    EXPECT_EQ(fontShader->GetShaderName(), "Hidden/Internal-Font");
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    EXPECT_EQ(fontMaterial->GetTexture(mainTex), font->m_Texture.Dereference());

    // The script mapper of mainData lists every shader, built-in ones too.
    const std::string mainData = data + "/mainData";
    ScriptMapper* mapper = FirstInFile<ScriptMapper>(mainData);
    ASSERT_NE(mapper, nullptr);
    const struct { const char* asked; const char* found; } names[] = {
        {"Diffuse", "Legacy Shaders/Diffuse"},      {" Diffuse", "Legacy Shaders/Diffuse"},
        {"Unlit/Texture", "Unlit/Texture"},         {"Unlit/Vertex Color", "Unlit/Vertex Color"},
        {"Hidden/Internal-Clear", "Hidden/Internal-Clear"}, {"Hidden/Internal-Font", "Hidden/Internal-Font"},
        {"Hidden/Camera-DepthNormalTexture", "Hidden/Camera-DepthNormalTexture"},
        {"Hidden/Internal-Flare", "Hidden/Internal-Flare"},   {"Hidden/Internal-Halo", "Hidden/Internal-Halo"},
    };
    for (const auto& name : names)
    {
        Shader* shader = mapper->FindShader(name.asked);
        ASSERT_NE(shader, nullptr) << name.asked;
        EXPECT_EQ(shader->GetShaderName(), name.found);
        EXPECT_TRUE(shader->IsSupported()) << name.asked;
    }
    EXPECT_EQ(mapper->FindShader("Hidden/Internal-ErrorShader"), error);
    // The unlit shader draws into depth textures with its shadow-caster pass.
    int casterPass = -1;
    ASSERT_NE(mapper->FindShader("Unlit/Texture")->GetShadowCasterPassToUse(0, casterPass), nullptr);
    EXPECT_EQ(casterPass, 1);

    // Scene 0's cube and quad draw built-in meshes with the shared materials.
    const struct { const char* object; const char* mesh; const char* shader; } drawn[] = {
        {"Cube", "Cube.fbx", "Legacy Shaders/Diffuse"}, {"Quad", "Quad.fbx", "Unlit/Texture"}};
    for (const auto& d : drawn)
    {
        Quarn::GameObject* object = FirstInFile<Quarn::GameObject>(mainData, d.object);
        ASSERT_NE(object, nullptr) << d.object;
        MeshFilter* filter = object->QueryComponent<MeshFilter>();
        MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
        ASSERT_NE(filter, nullptr) << d.object;
        ASSERT_NE(renderer, nullptr) << d.object;
        Mesh* mesh = filter->GetSharedMeshID().Dereference();
        ASSERT_NE(mesh, nullptr) << d.object;
        EXPECT_STREQ(mesh->GetName(), d.mesh);
        ASSERT_EQ(renderer->GetMaterialCount(), 1);
        Quarn::Material* material = renderer->GetMaterial(0).Dereference();
        ASSERT_NE(material, nullptr) << d.object;
        ASSERT_NE(material->GetShader(), nullptr) << d.object;
        EXPECT_EQ(material->GetShader()->GetShaderName(), d.shader);
    }
    // (The scene's script behaviours have no scripts here; that is all the
    // console holds.)
    for (const std::string& line : TakeConsole())
        EXPECT_EQ(line.find("Shader"), std::string::npos) << line;
}
// The shaders of a data file are that file's data: one whose text does not
// parse draws as the default shader, and one with a program that the device
// cannot build (compile or link errors) draws without that program; each is
// named once as damaged data of its file, however often it is parsed or its
// programs are asked for. The same texts set by a script are not a file's.
TEST_F(DefaultShaderDataTest, AShaderOfAFileThatDoesNotParseOrBuildIsNamedOnceAsItsDamage)
{
    TempFolder folder;
    const std::string data = folder / "Data";
    const ProgramRun made = UseDefaultResourcesOf(QUARN_MAKE_DATA_PROGRAM, data);
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string path = data + "/sharedassets0.assets";
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The unlit shader's text, zeroed from its Shader statement on.
    const size_t at = bytes.find("Shader \"Unlit/Texture\" {");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find("Shader \"Unlit/Texture\" {", at + 1), std::string::npos);
    std::fill(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + 200), '\0');
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    GetPersistentManager()->SetPathRemap("sharedassets0.assets", path.c_str());
    ResetDataFaults();
    TakeConsole();

    // Every shader of the file; the unlit one alone does not parse.
    std::vector<int64_t> localIDs;
    std::vector<int> classIDs;
    GetPersistentManager()->GetObjectsInFile(path.c_str(), localIDs, &classIDs);
    std::vector<Shader*> shaders;
    for (size_t i = 0; i < localIDs.size(); ++i)
        if (classIDs[i] == Shader::kClassID)
            shaders.push_back(dynamic_cast<Shader*>(
                PPtr<Object>(GetPersistentManager()->InstanceIDForPathAndLocalID(path.c_str(), localIDs[i])).Dereference()));
    ASSERT_GT(shaders.size(), 2u);
    int unsupported = 0;
    for (Shader* shader : shaders)
    {
        ASSERT_NE(shader, nullptr);
        unsupported += shader->IsSupported() ? 0 : 1;
    }
    EXPECT_EQ(unsupported, 1);
    EXPECT_EQ(GetDataFaultCount(), 1u);
    EXPECT_EQ(GetFirstDataFault(), "the file '" + path +
                                       "' has the shader 'Unlit/Texture' whose text does not parse: it draws as the "
                                       "default shader");
    ReloadAllShaders();
    EXPECT_EQ(GetDataFaultCount(), 1u) << "named once";

    // On a device that cannot build the programs: the file's shaders are
    // named, one report each, whatever the number of their programs.
    SetGfxDevice(nullptr);
    QuarnDelete(m_Device, kMemGfxDevice);
    m_Device = RecordingGfxDevice::Create(kGfxRendererOpenGLES3x);
    m_Device->programCreation = RecordingGfxDevice::kCreateNotBuilt;
    SetGfxDevice(m_Device);
    const GraphicsCaps savedCaps = GetGraphicsCaps();
    GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    gles.deviceLevel = 2; // OpenGL ES 3.0
    gles.platformTagCount = 1;
    gles.platformTags[0] = "gles3 ";
    ResetDataFaults();
    ReloadAllShaders();
    ReloadAllShaders();
    EXPECT_GT(m_Device->programsCreated, int(shaders.size()));
    size_t named = 0;
    for (Shader* shader : shaders)
        named += shader->GetShaderName().empty() ? 0 : 1;
    EXPECT_EQ(GetDataFaultCount(), named) << "each shader that parses has programs for this device";
    EXPECT_NE(GetFirstDataFault().find("' with a program that does not build on this device (the compiler's lines "
                                       "are above)"),
              std::string::npos)
        << GetFirstDataFault();

    // A script's text is the script's: not named as the file's damage.
    const size_t faults = GetDataFaultCount();
    std::string text;
    for (Shader* shader : shaders)
        if (shader->GetShaderName() == "Unlit/Vertex Color")
            text = shader->GetScriptText();
    ASSERT_FALSE(text.empty());
    Shader* scripted = shaders.front();
    scripted->SetScriptText(text);
    scripted->SetScriptText("Shader \"Broken\" { SubShader { Pass { ");
    EXPECT_EQ(GetDataFaultCount(), faults);
    GetGraphicsCaps() = savedCaps;
}
}  // namespace
