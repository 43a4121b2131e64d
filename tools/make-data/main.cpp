// make-data <Data folder>: the game's content builder. Writes the player's
// default data with the engine's own serializer: "mainData" (the global
// managers, the script mapper listing every shader, and the boot scene with
// a lit cube and a textured quad), "sharedassets0.assets" (the shaders that
// are not built-in and the boot scene's materials), "level0" (the main scene)
// with "sharedassets1.assets" (its prefabs and assets), "quarn default
// resources" (the built-in objects
// whose classes exist: the error, clear, font and GUI shaders, the default
// dynamic font with its glyph texture and material, the default GUI skin with
// its textures, and the primitive meshes) and
// "Managed/global-metadata.dat" for the managed classes of this build.
//
// The shaders are the Lumaform files of the shader folder the build names,
// loaded on a device that renders nothing, on which every sub-program of a
// shader is kept.
#include "BuiltinMeshes.h"
#include "ContentFile.h"
#include "DefaultSkin.h"
#include "GameContent.h"
#include "ParticleSetup.h"
#include "scene/TagManager.h"
#include "scene/TimeManager.h"
#include "scripting/ScriptingRuntime.h"
#include "scriptapi/RegisterInternalCalls.h"
#include "gfx/device/NullGfxDevice.h"
#include "core/log/LogOutput.h"
#include "core/math/Color.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadID.h"
#include "core/utility/InitializeAndCleanup.h"
#include "core/utility/PathNameUtility.h"
#include "files/BuildSettings.h"
#include "files/PlayerSettings.h"
#include "files/BuiltinResources.h"
#include <cmath>
#include "files/ResourceManager.h"
#include "files/FileAccessor.h"
#include "files/FileSystem.h"
#include "files/PreloadData.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/QuitSignals.h"
#include "platform/ios/ToolArguments.h"
#include "platform/ios/ShownText.h"
#include "platform/runtime/Mrt.h"
#include "particles/EllipsoidParticleEmitter.h"
#include "particles/ParticleRenderer.h"
#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemRenderer.h"
#include "render/camera/Camera.h"
#include "render/camera/GraphicsSettings.h"
#include "render/camera/RenderTexture.h"
#include "platform/enlighten/EnlightenData.h"
#include "platform/enlighten/EnlightenDataFiles.h"
#include "render/lighting/EnlightenSceneMapping.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightmapSettings.h"
#include "render/lighting/gi/GIFiles.h"
#include "platform/enlighten/GeoCore.h"
#include "render/lighting/RenderSettings.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshFilter.h"
#include "render/mesh/MeshRenderer.h"
#include "render/shaders/Material.h"
#include "render/shaders/ScriptMapper.h"
#include "render/shaders/Shader.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoManager.h"
#include "scripting/RuntimeInitializeOnLoadManager.h"
#include "scene/MessageHandler.h"
#include "game/GameLiterals.h"
#include "game/services/input/InputBootstrap.h"
#include "input/InputManager.h"
#include "scripting/MonoScript.h"
#include "serialize/SerializedFileWriter.h"
#include "shell/player/RegisterAllClasses.h"
#include "render/textures/Texture2D.h"
#include "text/Font.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <vector>

using Quarn::GameObject;

namespace
{
// Which scenes the folder gets: the game's (the default); with --empty-scene
// the same managers and built-in resources with one scene that holds nothing
// (the baseline of the run benchmark); with --render-check one scene of
// drawn objects that shows whether the cameras draw (the captured-frame test);
// with --input-check one scene of a camera and the input bootstrap, under
// the name the bootstrap reloads.
enum class SceneChoice
{
    kGame,
    kEmpty,
    kRenderCheck,
    kInputCheck,
};
SceneChoice s_Scenes = SceneChoice::kGame;

Object* Make(int classID, const char* name = nullptr)
{
    Object* object = ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault);
    object->ResetToDefaults();
    if (name != nullptr)
        object->SetName(name);
    return object;
}

GameObject* AddGameObject(FileContents& file, const char* name, const Vector3f& position)
{
    GameObject* object = static_cast<GameObject*>(Make(ClassID::GameObject, name));
    Transform* transform = static_cast<Transform*>(Make(ClassID::Transform));
    object->AttachComponent(*transform);
    transform->SetLocalPosition(position);
    object->Activate();
    file.Add(object);
    file.Add(transform);
    return object;
}

// The shader files and where they are written: the built-in ones at their
// local IDs in the default resources, the others into the shared assets.
struct ShaderFile
{
    const char* file;
    int64_t builtinID;  // 0: not built-in
};
const ShaderFile kShaderFiles[] = {
    {"Internal-ErrorShader.shader", 17}, {"Internal-Clear.shader", 68}, {"Font.shader", 10101},
    {"Diffuse.shader", 0},               {"Unlit-Texture.shader", 0},   {"Unlit-VertexColor.shader", 0},
    {"Unlit-Alpha.shader", 0},           {"Unlit-AlphaTest.shader", 0},
    {"Internal-BlitCopy.shader", 66},
    {"Internal-GUITexture.shader", 9002},
    {"Internal-GUITextureClip.shader", 9000},
    {"Internal-GUITextureClipText.shader", 9001},
    {"Camera-DepthNormalTexture.shader", 62}, {"Internal-Flare.shader", 102}, {"Internal-Halo.shader", 105},
    {"Internal-CombineDepthNormals.shader", 65},
    {"Internal-PrePassCollectShadows.shader", 64},
    {"Internal-PrePassLighting.shader", 0},
    {"Internal-DeferredShading.shader", 0},
    {"Deferred-Check.shader", 0},
    {"Skybox-6Sided.shader", 0},
};

struct LoadedShader
{
    Shader* shader;
    int64_t builtinID;
    int64_t localID = 0;  // in the file it is written to
};

// What the engine printed while a shader loaded: any line is a fault of the
// shader's text.
std::string* s_Console = nullptr;

int CollectConsole(int, const char* format, va_list args)
{
    if (s_Console == nullptr)
        return 0;
    char line[2048];
    const int length = std::vsnprintf(line, sizeof(line), format, args);
    s_Console->append(line);
    return length;
}

// Loads every shader file, each listed in the script mapper once loaded so
// that the ones after it find it by name. False, with what the engine
// reported, when a file is missing, does not parse cleanly or cannot run.
bool LoadShaders(ScriptMapper& mapper, std::vector<LoadedShader>& loaded)
{
    for (const ShaderFile& entry : kShaderFiles)
    {
        const std::string path = AppendPathName(QUARN_SHADER_FOLDER, entry.file);
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        if (!file || text.str().empty())
        {
            std::fprintf(stderr, "make-data: cannot read the shader %s\n", path.c_str());
            return false;
        }
        std::string console;
        s_Console = &console;
        Shader* shader = static_cast<Shader*>(Make(ClassID::Shader));
        const bool supported = shader->SetScriptText(text.str());
        s_Console = nullptr;
        loaded.push_back(LoadedShader{shader, entry.builtinID});
        if (!supported || !console.empty())
        {
            std::fprintf(stderr, "make-data: the shader %s does not load cleanly:\n%s\n", path.c_str(), console.c_str());
            return false;
        }
        shader->SetName(shader->GetShaderName().c_str());
        mapper.GetShaders().Add(PPtr<Shader>(shader->GetInstanceID()), shader->GetShaderName());
    }
    return true;
}

Shader* FindLoaded(const std::vector<LoadedShader>& shaders, const char* name)
{
    for (const LoadedShader& entry : shaders)
        if (entry.shader->GetShaderName() == name)
            return entry.shader;
    return nullptr;
}

// The files and what one refers to in another.
struct DataFiles
{
    FileContents main{"mainData"};
    FileContents shared{"sharedassets0.assets"};
    FileContents level{"level0"};
    FileContents levelShared{"sharedassets1.assets"};
    FileContents resources{BuiltinResourceTable::kResourceFilePath};
    std::vector<LoadedShader> shaders;
    std::vector<std::pair<int64_t, Mesh*>> meshes;
    Quarn::Material* fontMaterial = nullptr;
    Font* defaultFont = nullptr;
    ResourceManager* resourceManager = nullptr;

    ~DataFiles()
    {
        level.Destroy();
        levelShared.Destroy();
        main.Destroy();
        shared.Destroy();
        resources.Destroy();
    }

    const std::pair<int64_t, Mesh*>* FindMesh(const char* name) const
    {
        for (const std::pair<int64_t, Mesh*>& mesh : meshes)
            if (std::strcmp(mesh.second->GetName(), name) == 0)
                return &mesh;
        return nullptr;
    }
};

// A material of the shader in the shared assets, answering its local ID.
Quarn::Material* AddMaterial(DataFiles& files, const char* name, Shader* shader, int64_t& localID)
{
    Quarn::Material* material = static_cast<Quarn::Material*>(Make(ClassID::Material, name));
    material->SetShader(shader);
    localID = files.shared.Add(material);
    return material;
}

// A root object drawing a built-in mesh with one material of the shared
// assets.
MeshRenderer* AddDrawnObject(DataFiles& files, const char* name, const Vector3f& position, const char* meshName,
                             Quarn::Material* material, int64_t materialID)
{
    GameObject* object = AddGameObject(files.main, name, position);
    const std::pair<int64_t, Mesh*>* mesh = files.FindMesh(meshName);
    MeshFilter* filter = static_cast<MeshFilter*>(Make(ClassID::MeshFilter));
    object->AttachComponent(*filter);
    filter->SetSharedMeshID(PPtr<Mesh>(mesh->second->GetInstanceID()));
    files.main.ReferTo(files.resources, *mesh->second, mesh->first);
    files.main.Add(filter);
    MeshRenderer* renderer = static_cast<MeshRenderer*>(Make(ClassID::MeshRenderer));
    object->AttachComponent(*renderer);
    renderer->SetMaterialCount(1);
    renderer->SetMaterialID(0, material->GetInstanceID());
    files.main.ReferTo(files.shared, *material, materialID);
    files.main.Add(renderer);
    return renderer;
}

// The render check: the main camera clears to a solid colour; four quads
// show "Unlit/Texture" materials over one-colour textures in RGBA32,
// PVRTC_RGBA4 and ETC2_RGB (blocks made here) and over the render texture of
// an off-screen camera, which only clears it to the scene's six-sided sky
// and so shows the colour of the sky's +Z face, the way it looks.
const ColorRGBAf kRenderCheckClearColor(0.2f, 0.3f, 0.4f, 1.0f);
// The render check's flat ambient sky colour, its one baked lightmap's
// colour and the albedo of the quad drawn with it.
const ColorRGBAf kRenderCheckAmbientSky(0.4f, 0.4f, 0.4f, 1.0f);
const uint8_t kRenderCheckLightmap[4] = {128, 255, 64, 255};
const uint8_t kRenderCheckLightmappedAlbedo[4] = {255, 128, 255, 255};
// The render check's one real-time GI system: its input (kit GUID) and data
// hashes, its atlas's hash, and its output of 16 x 16 texels filling the
// 16 x 16 atlas, every texel on the GI quad facing the camera (-z).
const Hash128 kRenderCheckGISystem(0x5157a11ull, 0x1ull);
const Hash128 kRenderCheckGIData(0x5157a11ull, 0x2ull);
const Hash128 kRenderCheckGIAtlas(0x5157a11ull, 0x3ull);
const Hash128 kRenderCheckGIInstance(0x5157a11ull, 0x4ull);
const int kRenderCheckGIOutputSize = 16;
const Vector3f kRenderCheckGIQuadPosition(1.5f, 4.0f, 0.0f);
// The render check's sun: a directional light turned down by 30 degrees about
// x (forward (0, -0.5, 0.866), so it falls on the faces towards the camera),
// warm white at intensity 0.8. It lights every layer but the GI layer, which
// holds the GI quad and a plain diffuse quad beside it: the kit receives the
// sun as a real-time GI light and puts its direct term into the GI quad's
// solution, which the quad then shows alone.
const ColorRGBAf kRenderCheckSunColor(1.0f, 0.8f, 0.6f, 1.0f);
const float kRenderCheckSunIntensity = 0.8f;
const float kRenderCheckSunPitchDegrees = 30.0f;
const int kRenderCheckGILayer = 11;
// The sun casts hard shadows. A cube of size 0.5 at (-0.25, 0.905, -2) lies
// on the sun's rays to the left half of a lightmapped quad at (0, -0.25, 0),
// while the camera's rays to that quad pass below the cube.
const Vector3f kRenderCheckShadowedQuadPosition(0.0f, -0.25f, 0.0f);
const Vector3f kRenderCheckShadowCasterPosition(-0.25f, 0.905f, -2.0f);
const float kRenderCheckShadowCasterSize = 0.5f;
// The sky's face colours, +Z, -Z, +X, -X, +Y, -Y.
const uint8_t kRenderCheckSkyFaces[6][4] = {
    {0, 255, 255, 255}, {128, 0, 0, 255}, {0, 128, 0, 255}, {0, 0, 128, 255}, {128, 128, 0, 255}, {128, 0, 128, 255},
};

// An 8 x 8 texture of the format in the shared assets, its data the block
// repeated.
Texture2D* AddBlockTexture(DataFiles& files, const char* name, TextureFormat format, const std::vector<uint8_t>& block)
{
    Texture2D* texture = static_cast<Texture2D*>(Make(ClassID::Texture2D, name));
    if (!texture->InitTexture(8, 8, format, 0, 1))
        return nullptr;
    uint8_t* data = texture->GetTexData()->GetData();
    const size_t size = size_t(texture->GetTexData()->GetDataSize());
    for (size_t i = 0; i < size; ++i)
        data[i] = block[i % block.size()];
    texture->SetFilterMode(0);
    files.shared.Add(texture);
    return texture;
}

void AddCamera(FileContents& main, GameObject* object, const ColorRGBAf& clearColor)
{
    Camera* camera = static_cast<Camera*>(Make(ClassID::Camera));
    object->AttachComponent(*camera);
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(clearColor);
    main.Add(camera);
}

// The scene's render and lightmap settings with their defaults. The game's
// scenes keep real-time GI on, its default, though they hold nothing for it
// to solve; the empty and input check scenes have it off.
std::pair<RenderSettings*, LightmapSettings*> AddSceneLighting(FileContents& scene, bool realtimeGI)
{
    RenderSettings* render = static_cast<RenderSettings*>(Make(ClassID::RenderSettings));
    render->ResetToDefaults();
    LightmapSettings* lightmaps = static_cast<LightmapSettings*>(Make(ClassID::LightmapSettings));
    lightmaps->ResetToDefaults();
    lightmaps->m_GISettings.m_EnableRealtimeLightmaps = realtimeGI;
    scene.Add(render);
    scene.Add(lightmaps);
    return {render, lightmaps};
}

// A renderer's one material: "Unlit/Vertex Color" tinted by _Color.
void SetTintedMaterial(DataFiles& files, Renderer& renderer, const char* name, const Quarn::QuarnSavedColor& color)
{
    int64_t materialID = 0;
    Quarn::Material* material = AddMaterial(files, name, FindLoaded(files.shaders, "Unlit/Vertex Color"), materialID);
    FastPropertyName tint;
    tint.Init("_Color");
    material->SetColor(tint, color);
    renderer.SetMaterialCount(1);
    renderer.SetMaterialID(0, material->GetInstanceID());
    files.main.ReferTo(files.shared, *material, materialID);
}

// Two particle effects in view: a particle system that bursts one resting
// particle of size 1 at its start, drawn magenta, and a one-shot legacy
// emitter of one resting particle of size 1, drawn cyan.
void AddRenderCheckParticles(DataFiles& files)
{
    GameObject* systemObject = AddGameObject(files.main, "Particle System", Vector3f(-2.0f, 5.0f, 0.0f));
    ParticleSystem* system = static_cast<ParticleSystem*>(Make(ClassID::ParticleSystem));
    ParticleSetup resting;
    resting.burst = 1;
    SetUpParticles(*system, resting);
    systemObject->AttachComponent(*system);
    files.main.Add(system);
    ParticleSystemRenderer* systemRenderer = static_cast<ParticleSystemRenderer*>(Make(ClassID::ParticleSystemRenderer));
    systemObject->AttachComponent(*systemRenderer);
    SetTintedMaterial(files, *systemRenderer, "Particle System Tint", Quarn::QuarnSavedColor{1.0f, 0.0f, 1.0f, 1.0f});
    files.main.Add(systemRenderer);

    GameObject* legacyObject = AddGameObject(files.main, "Legacy Particles", Vector3f(2.0f, 5.0f, 0.0f));
    EllipsoidParticleEmitter* emitter = static_cast<EllipsoidParticleEmitter*>(Make(ClassID::EllipsoidParticleEmitter));
    emitter->m_Ellipsoid = Vector3f(0, 0, 0);
    emitter->m_MinSize = emitter->m_MaxSize = 1.0f;
    emitter->m_MinEnergy = emitter->m_MaxEnergy = 100.0f;
    emitter->m_MinEmission = emitter->m_MaxEmission = 1.0f;
    emitter->m_OneShot = true;
    legacyObject->AttachComponent(*emitter);
    files.main.Add(emitter);
    ParticleRenderer* legacyRenderer = static_cast<ParticleRenderer*>(Make(ClassID::ParticleRenderer));
    legacyObject->AttachComponent(*legacyRenderer);
    SetTintedMaterial(files, *legacyRenderer, "Legacy Particles Tint", Quarn::QuarnSavedColor{0.0f, 1.0f, 1.0f, 1.0f});
    files.main.Add(legacyRenderer);
}

void AddRenderCheckObjects(DataFiles& files, GameObject* mainCamera, RenderSettings& render,
                           LightmapSettings& lightmaps)
{
    AddCamera(files.main, mainCamera, kRenderCheckClearColor);
    // Flat ambient: diffuse objects take the sky colour times 0.5.
    render.m_AmbientMode = kAmbientFlat;
    render.m_AmbientSkyColor = kRenderCheckAmbientSky;

    RenderTexture* target = static_cast<RenderTexture*>(Make(ClassID::RenderTexture, "Offscreen Target"));
    target->SetWidth(16);
    target->SetHeight(16);
    target->SetDepthFormat(RenderTexture::kDepth24);
    const int64_t targetID = files.shared.Add(target);
    GameObject* offscreen = AddGameObject(files.main, "Offscreen Camera", Vector3f(0.0f, 0.0f, -10.0f));
    AddCamera(files.main, offscreen, ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f));
    Camera* offscreenCamera = offscreen->QueryComponent<Camera>();
    offscreenCamera->SetClearFlags(Camera::kClearSkybox);
    offscreenCamera->SetCullingMask(0);
    offscreenCamera->SetDepth(-1.0f);
    offscreenCamera->SetTargetTexture(target);
    files.main.ReferTo(files.shared, *target, targetID);

    // PVRTC: both colours opaque green; ETC2: a differential block of base
    // colour (2, 2, 28), no delta, table 0, every pixel index 0.
    const uint32_t green = (0x8000u | 31u << 5) | (0x80000000u | 31u << 21);
    struct Entry
    {
        const char* name;
        TextureFormat format;
        std::vector<uint8_t> block;
        Vector3f position;
    } entries[] = {
        {"RGBA32 Quad", kTexFormatRGBA32, {255, 0, 0, 255}, Vector3f(-1.5f, -1.5f, 0.0f)},
        {"PVRTC Quad", kTexFormatPVRTC_RGBA4,
         {0, 0, 0, 0, uint8_t(green), uint8_t(green >> 8), uint8_t(green >> 16), uint8_t(green >> 24)},
         Vector3f(0.0f, -1.5f, 0.0f)},
        {"ETC2 Quad", kTexFormatETC2_RGB, {2 << 3, 2 << 3, 28 << 3, 0x02, 0, 0, 0, 0}, Vector3f(1.5f, -1.5f, 0.0f)},
    };
    Shader* unlit = FindLoaded(files.shaders, "Unlit/Texture");
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");

    // The sky: one one-colour texture per face.
    int64_t skyID = 0;
    Quarn::Material* sky = AddMaterial(files, "Render Check Sky", FindLoaded(files.shaders, "Skybox/6 Sided"), skyID);
    static const char* const kFaceProperties[6] = {"_FrontTex", "_BackTex", "_LeftTex", "_RightTex", "_UpTex",
                                                   "_DownTex"};
    for (int face = 0; face < 6; ++face)
    {
        FastPropertyName property;
        property.Init(kFaceProperties[face]);
        const std::string name = std::string("Sky ") + kFaceProperties[face];
        sky->SetTexture(property, AddBlockTexture(files, name.c_str(), kTexFormatRGBA32,
                                                  std::vector<uint8_t>(kRenderCheckSkyFaces[face],
                                                                       kRenderCheckSkyFaces[face] + 4)));
    }
    render.SetSkyboxMaterial(sky);
    files.main.ReferTo(files.shared, *sky, skyID);
    for (const Entry& entry : entries)
    {
        int64_t materialID = 0;
        Quarn::Material* material = AddMaterial(files, entry.name, unlit, materialID);
        material->SetTexture(mainTex, AddBlockTexture(files, entry.name, entry.format, entry.block));
        AddDrawnObject(files, entry.name, entry.position, "Quad.fbx", material, materialID);
    }
    int64_t materialID = 0;
    Quarn::Material* material = AddMaterial(files, "Render Texture Quad", unlit, materialID);
    material->SetTexture(mainTex, target);
    AddDrawnObject(files, "Render Texture Quad", Vector3f(0.0f, 4.0f, 0.0f), "Quad.fbx", material, materialID);

    // One baked lightmap of one colour, and a diffuse quad drawn with it.
    Texture2D* lightmap = AddBlockTexture(files, "Baked Lightmap",
                                          kTexFormatRGBA32, std::vector<uint8_t>(kRenderCheckLightmap, kRenderCheckLightmap + 4));
    LightmapData data;
    data.m_Lightmap = PPtr<Texture2D>(lightmap->GetInstanceID());
    lightmaps.m_Lightmaps.push_back(data);
    files.main.ReferTo(files.shared, *lightmap, files.shared.LocalIDOf(*lightmap));
    int64_t lightmappedID = 0;
    Quarn::Material* lightmapped =
        AddMaterial(files, "Lightmapped Quad", FindLoaded(files.shaders, "Legacy Shaders/Diffuse"), lightmappedID);
    lightmapped->SetTexture(mainTex, AddBlockTexture(files, "Lightmapped Quad", kTexFormatRGBA32,
                                                     std::vector<uint8_t>(kRenderCheckLightmappedAlbedo,
                                                                          kRenderCheckLightmappedAlbedo + 4)));
    AddDrawnObject(files, "Lightmapped Quad", Vector3f(-1.5f, 4.0f, 0.0f), "Quad.fbx", lightmapped, lightmappedID)
        ->SetLightmapIndex(0, 0);
    // A second quad with the same lightmap below the middle row, and a small
    // diffuse cube between it and the sun whose shadow falls on the quad's
    // left half (x -0.5 to 0) and nowhere else; the camera sees the cube above
    // the quad, clear of every other object.
    AddDrawnObject(files, "Shadowed Lightmapped Quad", kRenderCheckShadowedQuadPosition, "Quad.fbx", lightmapped,
                   lightmappedID)
        ->SetLightmapIndex(0, 0);
    int64_t casterID = 0;
    Quarn::Material* caster =
        AddMaterial(files, "Shadow Caster Cube", FindLoaded(files.shaders, "Legacy Shaders/Diffuse"), casterID);
    AddDrawnObject(files, "Shadow Caster Cube", kRenderCheckShadowCasterPosition, "Cube.fbx", caster, casterID)
        ->GetGameObject()
        .QueryComponent<Transform>()
        ->SetLocalScale(Vector3f(kRenderCheckShadowCasterSize, kRenderCheckShadowCasterSize,
                                 kRenderCheckShadowCasterSize));

    // The sun, on every layer but the GI layer.
    const float halfPitch = kRenderCheckSunPitchDegrees * 0.5f * 3.14159265f / 180.0f;
    GameObject* sunObject = AddGameObject(files.main, "Sun", Vector3f(0.0f, 10.0f, -10.0f));
    sunObject->QueryComponent<Transform>()->SetLocalRotation(
        Quaternionf(std::sin(halfPitch), 0.0f, 0.0f, std::cos(halfPitch)));
    Light* sun = static_cast<Light*>(Make(Light::kClassID));
    sun->SetType(kLightDirectional);
    sun->SetColor(kRenderCheckSunColor);
    sun->SetIntensity(kRenderCheckSunIntensity);
    sun->m_CullingMask = ~(1u << kRenderCheckGILayer);
    sun->m_ShadowType = 1;
    sunObject->AttachComponent(*sun);
    files.main.Add(sun);

    // The GI quad: white diffuse, lit by the dynamic lightmap of the one
    // system of the one atlas (dynamic lightmap 0); its GI folder is written
    // by WriteRenderCheckGI.
    int64_t giID = 0;
    Quarn::Material* gi = AddMaterial(files, "GI Quad", FindLoaded(files.shaders, "Legacy Shaders/Diffuse"), giID);
    gi->SetTexture(mainTex, AddBlockTexture(files, "GI Quad", kTexFormatRGBA32, std::vector<uint8_t>(4, 255)));
    MeshRenderer* giQuad = AddDrawnObject(files, "GI Quad", kRenderCheckGIQuadPosition, "Quad.fbx", gi, giID);
    giQuad->SetLightmapIndex(0, 1);
    giQuad->GetGameObject().SetLayer(kRenderCheckGILayer);
    // A white diffuse quad on the GI layer without GI: the sun leaves it out,
    // so it shows the ambient light alone.
    int64_t shadedID = 0;
    Quarn::Material* shaded =
        AddMaterial(files, "GI Layer Quad", FindLoaded(files.shaders, "Legacy Shaders/Diffuse"), shadedID);
    AddDrawnObject(files, "GI Layer Quad", Vector3f(0.0f, 2.0f, 0.0f), "Quad.fbx", shaded, shadedID)
        ->GetGameObject()
        .SetLayer(kRenderCheckGILayer);
    EnlightenSceneMapping& mapping = lightmaps.GetEnlightenSceneMapping();
    EnlightenRendererInformation rendererInfo;
    rendererInfo.renderer = PPtr<Object>(giQuad->GetInstanceID());
    rendererInfo.systemId = 0;
    rendererInfo.instanceHash = kRenderCheckGIInstance;
    mapping.m_Renderers.push_back(rendererInfo);
    EnlightenSystemInformation system;
    system.rendererIndex = 0;
    system.rendererSize = 1;
    system.atlasIndex = 0;
    system.inputSystemHash = kRenderCheckGISystem;
    system.radiositySystemHash = kRenderCheckGIData;
    mapping.m_Systems.push_back(system);
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = kRenderCheckGIOutputSize;
    atlas.atlasHash = kRenderCheckGIAtlas;
    atlas.firstSystemId = 0;
    mapping.m_SystemAtlases.push_back(atlas);
    mapping.BuildRendererLookup();

    AddRenderCheckParticles(files);
}

// The bytes a GI file's writer puts out, held until they are whole.
class BytesGeoStream : public Geo::IGeoStream
{
public:
    size_t Write(const void* source, size_t elementSize, size_t elementCount) override
    {
        const size_t size = elementSize * elementCount;
        if (m_Position + size > m_Bytes.size())
            m_Bytes.resize(m_Position + size);
        if (size > 0)
            std::memcpy(m_Bytes.data() + m_Position, source, size);
        m_Position += size;
        return elementCount;
    }
    size_t Read(void*, size_t, size_t) override { return 0; }
    uint64_t GetPosition() const override { return m_Position; }
    bool SetPosition(uint64_t position) override
    {
        m_Position = size_t(position);
        return true;
    }
    bool IsEof() const override { return false; }
    bool IsOk() const override { return true; }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_Position = 0;
};

// One file of the render check's GI system in the scene's GI folder (the
// folder GetSceneGIFolder gives for "mainData", under the Data folder). The
// file is written whole through the atomic write: a build cut short leaves
// the file that was there or the new one, never a torn one, and nothing is
// written through a link at its name.
template<class Writer>
bool WriteRenderCheckGIFile(const std::string& folder, const std::string& extension, Writer writer)
{
    const std::string giFolder = AppendPathName(folder, GetSceneGIFolder("mainData"));
    const std::string name = GetGIFileName(kRenderCheckGIData, extension);
    const std::string path = AppendPathName(giFolder, name);
    errno = 0;
    if (!CreateDirectoryRecursive(DeleteLastPathNameComponent(path)))
    {
        std::fprintf(stderr, "make-data: cannot make the folder %s%s%s\n", DeleteLastPathNameComponent(path).c_str(),
                     errno != 0 ? ": " : "", errno != 0 ? std::strerror(errno) : "");
        return false;
    }
    BytesGeoStream stream;
    if (!writer(stream))
    {
        SayCouldNotWrite(path, 0);
        return false;
    }
    std::string reason;
    if (!ios::WriteFileAtomically(path, stream.Bytes().data(), stream.Bytes().size(), ios::AtomicWriteOptions(), &reason))
    {
        std::fprintf(stderr, "make-data: could not write %s: %s\n", path.c_str(), reason.c_str());
        return false;
    }
    return true;
}

// The render check's GI data, made for our kit: the input workspace, the
// system core (environment resolution 8; every output texel at the GI quad's
// centre facing -z), the normal texture (every texel the packed -z normal)
// and the chart map (one chart over the whole albedo, twice the output size).
bool WriteRenderCheckGI(const std::string& folder)
{
    const int size = kRenderCheckGIOutputSize;
    Enlighten::InputWorkspace workspace;
    std::memset(static_cast<void*>(&workspace), 0, sizeof workspace);
    std::memcpy(workspace.m_Header, kRenderCheckGISystem.hashData.bytes, 16);
    Enlighten::RadSystemCore core;
    std::memset(static_cast<void*>(&core), 0, sizeof core);
    std::memcpy(core.m_Header, kRenderCheckGISystem.hashData.bytes, 16);
    const int32_t fields[6] = {8, int32_t(Enlighten::kCoreSignature), size, size, size, size};
    std::memcpy(core.m_Header + 16, fields, sizeof fields);
    std::vector<float> texels;
    for (int i = 0; i < size * size; ++i)
        texels.insert(texels.end(), {kRenderCheckGIQuadPosition.x, kRenderCheckGIQuadPosition.y,
                                     kRenderCheckGIQuadPosition.z, 0.0f, 0.0f, -1.0f});
    core.m_Blocks[0] = Enlighten::DataBlock{0, 0, int32_t(texels.size() * sizeof(float)), texels.data()};
    std::vector<int32_t> normals = {size, size};
    normals.resize(normals.size() + size_t(size * size), int32_t(0xFF008080u));
    std::vector<int32_t> chart = {size * 2, size * 2};
    chart.resize(chart.size() + size_t(size * size * 4), 1);
    auto ints = [](const std::vector<int32_t>& values) {
        return [&values](Geo::IGeoStream& s) { return s.Write(values.data(), 4, values.size()) == values.size(); };
    };
    // The visibility data, which our kit keeps without reading: a sized blob.
    const std::vector<int32_t> visibility = {16, 0, 0, 0, 0};
    // The albedo workspace: the GI quad's instance, and every output texel
    // of the system belonging to it (index 0).
    Enlighten::TextureAlbedoWorkspaceMaterialData albedo;
    std::memset(static_cast<void*>(&albedo), 0, sizeof albedo);
    std::memcpy(albedo.m_Header, kRenderCheckGISystem.hashData.bytes, 16);
    std::vector<uint8_t> instances(4 + 16);
    const int32_t instanceCount = 1;
    std::memcpy(instances.data(), &instanceCount, 4);
    std::memcpy(instances.data() + 4, kRenderCheckGIInstance.hashData.bytes, 16);
    std::vector<uint8_t> texelInstances(8 + size_t(size * size) * 2, 0);
    const int32_t mapSize[2] = {size, size};
    std::memcpy(texelInstances.data(), mapSize, 8);
    albedo.m_Blocks[0] = Enlighten::DataBlock{0, 0, int32_t(instances.size()), instances.data()};
    albedo.m_Blocks[1] = Enlighten::DataBlock{0, 0, int32_t(texelInstances.size()), texelInstances.data()};
    return WriteRenderCheckGIFile(folder, "iws.neo",
                                  [&](Geo::IGeoStream& s) { return Enlighten::WriteInputWorkspace(s, workspace); }) &&
           WriteRenderCheckGIFile(folder, "rsc.neo",
                                  [&](Geo::IGeoStream& s) {
                                      return Enlighten::WriteDataFile(s, Enlighten::kDataKindRadSystemCore,
                                                                      core.m_Header, core.kHeaderSize, core.m_Blocks,
                                                                      core.kBlockCount);
                                  }) &&
           WriteRenderCheckGIFile(folder, "rnt", ints(normals)) && WriteRenderCheckGIFile(folder, "ecm", ints(chart)) &&
           WriteRenderCheckGIFile(folder, "vis", ints(visibility)) &&
           WriteRenderCheckGIFile(folder, "taw",
                                  [&](Geo::IGeoStream& s) { return Enlighten::WriteTextureAlbedoWorkspace(s, albedo); });
}

// The sticks of four controllers as the input package reads them: axes
// "joystick N axis A" of joystick N, A 0 to 3.
void AddControllerAxes(InputManager& input)
{
    for (int joystick = 1; joystick <= 4; ++joystick)
        for (int index = 0; index < 4; ++index)
        {
            InputAxis axis("joystick " + std::to_string(joystick) + " axis " + std::to_string(index));
            axis.m_Type = InputAxis::kJoystickAxis;
            axis.axis = index;
            axis.joyNum = joystick;
            axis.sensitivity = 1.0f;
            axis.gravity = 0.0f;
            axis.dead = 0.19f;
            input.GetAxes().push_back(axis);
        }
}

// The input bootstrap on an object of its own, stored active; built
// inactive so that none of its messages runs here.
void AddInputBootstrap(FileContents& main)
{
    GameObject& object = CreateGameObjectWithHideFlags("Input Check", false, 0, "Transform", nullptr);
    std::string error;
    if (AddComponentWithScriptClass(object, ClassID::MonoBehaviour, mrt::GetClass<Game::InputBootstrap>(), error) ==
        nullptr)
        std::fprintf(stderr, "make-data: cannot add the input bootstrap: %s\n", error.c_str());
    MarkActive(object);
    main.AddScriptsOf(object);
    main.AddObjectsOf(object);
}

// The cloud project of the game (a plain name: it becomes a folder name).
const char* const kCloudProjectId = "quarn-downhill";

void AddMainData(DataFiles& files, ScriptMapper* mapper, MonoManager* scripting)
{
    FileContents& main = files.main;
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        const int classID = GetManagerTable().classIDs[slot];
        if (classID == -1 || slot == kScriptingManagerSlot)
            continue;  // written below with its assemblies
        if (slot == kScriptMapperSlot)
        {
            main.Add(mapper);
            continue;
        }
        Object* manager = Make(classID);
        if (slot == kBuildSettingsSlot)
        {
            BuildSettings* build = static_cast<BuildSettings*>(manager);
            if (s_Scenes == SceneChoice::kEmpty)
                build->scenes = {"Scenes/Empty.scene"};
            else if (s_Scenes == SceneChoice::kRenderCheck)
                build->scenes = {"Scenes/RenderCheck.scene"};
            else if (s_Scenes == SceneChoice::kInputCheck)
                build->scenes = {GameLiterals::kInputCheckScenePath};
            else
                build->scenes = {kBootScenePath, kMainScenePath};
            // Metal first, as a build for devices that have it lists; a
            // device without it falls back to OpenGL ES 3, then 2.
            build->m_GraphicsAPIs = {16, 11, 8};
            build->m_Version = "5.1.3p2";
        }
        if (slot == kPlayerSettingsSlot)
        {
            // The game's project with the cloud services. The analytics
            // client starts a session only for a project, and only when the
            // device profile names the service's endpoints (none by default).
            static_cast<PlayerSettings*>(manager)->cloudProjectId = kCloudProjectId;
        }
        if (slot == kTagManagerSlot)
        {
            TagManager* tags = static_cast<TagManager*>(manager);
            tags->RegisterLayer(8, "Player");
            tags->RegisterLayer(9, "World");
            tags->RegisterLayer(10, "Interface");
        }
        if (slot == kGraphicsSettingsSlot)
        {
            // The lighting shaders of the two deferred paths.
            GraphicsSettings* graphics = static_cast<GraphicsSettings*>(manager);
            if (Shader* shading = FindLoaded(files.shaders, "Hidden/Internal-DeferredShading"))
                graphics->GetDeferred().m_Shader = PPtr<Shader>(shading->GetInstanceID());
            if (Shader* legacy = FindLoaded(files.shaders, "Hidden/Internal-PrePassLighting"))
                graphics->GetLegacyDeferred().m_Shader = PPtr<Shader>(legacy->GetInstanceID());
        }
        if (slot == kInputManagerSlot && s_Scenes == SceneChoice::kInputCheck)
            AddControllerAxes(*static_cast<InputManager*>(manager));
        if (slot == kRuntimeInitializeOnLoadManagerSlot)
        {
            // The engine's analytics client starts itself once after start-up.
            RuntimeInitializeOnLoadManager* onLoad = static_cast<RuntimeInitializeOnLoadManager*>(manager);
            onLoad->m_AssemblyNames = {"QuarnEngine.dll"};
            onLoad->m_NamespaceNames = {"QuarnEngine.Analytics"};
            RuntimeInitializeClassInfo client;
            client.m_ClassName = "AnalyticsClient";
            client.m_NumOfMethods = 1;
            client.m_IsQuarnClass = true;
            onLoad->m_ClassInfos = {client};
            RuntimeInitializeClassMethodInfo entry;
            entry.m_MethodName = "AnalyticsEntry";
            onLoad->m_ClassMethodInfos = {entry};
            onLoad->m_QuarnMethodExecutionOrders = {0};
        }
        if (slot == kResourceManagerSlot)
            files.resourceManager = static_cast<ResourceManager*>(manager);
        if (slot == kTimeManagerSlot)
        {
            TimeManager* time = static_cast<TimeManager*>(manager);
            time->SetFixedDeltaTime(0.02f);
            time->SetMaximumTimestep(1.0f / 3.0f);
            time->SetTimeScale(1.0f);
        }
        main.Add(manager);
    }
    // The script mapper's shaders live in the other two files.
    for (const LoadedShader& entry : files.shaders)
        main.ReferTo(entry.builtinID != 0 ? files.resources : files.shared, *entry.shader, entry.localID);

    // The scripting manager with the engine's and the game's assemblies.
    main.Add(scripting);

    // A lit cube and a textured quad, drawn with the default shaders.
    int64_t diffuseID = 0;
    int64_t unlitID = 0;
    Quarn::Material* diffuse = AddMaterial(files, "Diffuse", FindLoaded(files.shaders, "Legacy Shaders/Diffuse"), diffuseID);
    Quarn::Material* unlit = AddMaterial(files, "Unlit Texture", FindLoaded(files.shaders, "Unlit/Texture"), unlitID);
    if (s_Scenes != SceneChoice::kRenderCheck)
        AddSceneLighting(main, s_Scenes == SceneChoice::kGame);
    if (s_Scenes == SceneChoice::kEmpty)
        return;
    if (s_Scenes == SceneChoice::kInputCheck)
    {
        AddCamera(main, AddGameObject(main, "Main Camera", Vector3f(0.0f, 1.0f, -10.0f)), kRenderCheckClearColor);
        AddInputBootstrap(main);
        return;
    }
    AddDrawnObject(files, "Cube", Vector3f(-1.5f, 2.0f, 0.0f), "Cube.fbx", diffuse, diffuseID);
    AddDrawnObject(files, "Quad", Vector3f(1.5f, 2.0f, 0.0f), "Quad.fbx", unlit, unlitID);
    if (s_Scenes == SceneChoice::kRenderCheck)
    {
        const auto [render, lightmaps] = AddSceneLighting(main, true);
        AddRenderCheckObjects(files, AddGameObject(main, "Main Camera", Vector3f(0.0f, 1.0f, -10.0f)), *render,
                              *lightmaps);
    }
}

// The default font: a dynamic font over the font file the build names, with
// its Alpha8 glyph texture at the font's starting size, cleared, and its
// material ("Arial.ttf" too) drawing the glyph texture with the font shader.
Quarn::Material* AddDefaultFont(FileContents& resources, Shader* fontShader, Font** fontOut)
{
    std::ifstream file(QUARN_DEFAULT_FONT_FILE, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.empty())
    {
        std::fprintf(stderr, "make-data: cannot read the default font %s\n", QUARN_DEFAULT_FONT_FILE);
        return nullptr;
    }
    Font* font = static_cast<Font*>(Make(ClassID::Font, "Arial.ttf"));
    font->m_ConvertCase = Font::kDynamicFont;
    // Glyphs are rasterised at 48 pixels: texts drawn up to about that
    // size stay crisp; smaller ones are drawn from the larger glyphs.
    font->m_FontSize = 48;
    font->m_FontNames = {"Arial"};
    font->m_FontData.assign(bytes.data(), bytes.data() + bytes.size());

    Texture2D* texture = static_cast<Texture2D*>(Make(ClassID::Texture2D, "Arial.ttf"));
    const int size = int(font->GetTextureWidth());
    if (!texture->InitTexture(size, size, kTexFormatAlpha8, 0, 1))
        return nullptr;
    std::memset(texture->GetTexData()->GetData(), 0, size_t(texture->GetTexData()->GetDataSize()));
    // The font writes its glyphs on the device; no CPU copy is kept.
    texture->SetIsReadable(false);
    font->m_Texture = PPtr<Texture>(texture->GetInstanceID());

    Quarn::Material* material = static_cast<Quarn::Material*>(Make(ClassID::Material, "Arial.ttf"));
    material->SetShader(fontShader);
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    material->SetTexture(mainTex, texture);
    font->m_DefaultMaterial = PPtr<Quarn::Material>(material->GetInstanceID());

    resources.Add(material, 10100);
    resources.Add(font, 10102);
    resources.Add(texture, 10103);
    *fontOut = font;
    return material;
}

// Every file's objects; the shaders are written into their files first, so
// that the script mapper and the materials know their local IDs.
bool WriteData(const std::string& folder, MonoManager* scripting)
{
    ScriptMapper* mapper = static_cast<ScriptMapper*>(Make(ClassID::ScriptMapper));
    SetManagerInTable(kScriptMapperSlot, mapper);
    DataFiles files;
    const bool loaded = LoadShaders(*mapper, files.shaders);
    SetManagerInTable(kScriptMapperSlot, nullptr);
    if (!loaded)
    {
        for (const LoadedShader& entry : files.shaders)
            DestroySingleObject(entry.shader);
        DestroySingleObject(mapper);
        return false;
    }
    files.shared.Add(Make(ClassID::PreloadData));
    for (LoadedShader& entry : files.shaders)
        entry.localID = (entry.builtinID != 0 ? files.resources : files.shared).Add(entry.shader, entry.builtinID);

    // Of the other built-in objects the default font and the primitive
    // meshes have their classes so far.
    files.fontMaterial = AddDefaultFont(files.resources, FindLoaded(files.shaders, "Hidden/Internal-Font"), &files.defaultFont);
    if (files.fontMaterial == nullptr)
    {
        DestroySingleObject(mapper);
        return false;
    }
    if (!AddDefaultSkin(files.resources))
    {
        DestroySingleObject(mapper);
        return false;
    }
    files.meshes = MakeBuiltinMeshes();
    for (const std::pair<int64_t, Mesh*>& mesh : files.meshes)
        files.resources.Add(mesh.second, mesh.first);
    // The default spot cookie: a soft round falloff, full in the middle and
    // clear from the edge of the inscribed circle on.
    {
        const int size = 32;
        Texture2D* soft = static_cast<Texture2D*>(Make(ClassID::Texture2D, "Soft.psd"));
        if (!soft->InitTexture(size, size, kTexFormatAlpha8, 0, 1))
        {
            DestroySingleObject(mapper);
            return false;
        }
        uint8_t* texels = soft->GetTexData()->GetData();
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const float dx = (float(x) + 0.5f) / float(size) * 2.0f - 1.0f;
                const float dy = (float(y) + 0.5f) / float(size) * 2.0f - 1.0f;
                const float r = std::sqrt(dx * dx + dy * dy);
                const float v = r >= 1.0f ? 0.0f : (1.0f - r) * (1.0f - r);
                texels[y * size + x] = uint8_t(v * 255.0f + 0.5f);
            }
        soft->SetIsReadable(false);
        files.resources.Add(soft, 10001);
    }

    AddMainData(files, mapper, scripting);
    if (s_Scenes == SceneChoice::kRenderCheck && !WriteRenderCheckGI(folder))
        return false;
    if (s_Scenes != SceneChoice::kGame)
        return files.main.Write(AppendPathName(folder, "mainData")) &&
               files.shared.Write(AppendPathName(folder, "sharedassets0.assets")) &&
               files.resources.Write(AppendPathName(folder, "quarn default resources"));
    GameContentFiles game{files.main, files.level, files.levelShared, {}, {}, {}, {}, {}, {}, {}, nullptr, {}, {}};
    for (const LoadedShader& entry : files.shaders)
    {
        const SharedObject<Shader> shared{entry.shader, entry.builtinID != 0 ? &files.resources : &files.shared,
                                          entry.localID};
        if (entry.shader->GetShaderName() == "Unlit/Texture")
            game.unlitShader = shared;
        else if (entry.shader->GetShaderName() == "Unlit/Transparent")
            game.transparentShader = shared;
        else if (entry.shader->GetShaderName() == "Unlit/Transparent Cutout")
            game.cutoutShader = shared;
        else if (entry.shader->GetShaderName() == "Hidden/Internal-Font")
            game.fontShader = shared;
    }
    game.fontMaterial = {files.fontMaterial, &files.resources, 10100};
    {
        FastPropertyName mainTex;
        mainTex.Init("_MainTex");
        game.fontTexture = {files.fontMaterial->GetTexture(mainTex), &files.resources, 10103};
    }
    game.defaultFont = files.defaultFont;
    if (const std::pair<int64_t, Mesh*>* quad = files.FindMesh("Quad.fbx"))
        game.quad = {quad->second, &files.resources, quad->first};
    if (!BuildGameContent(game))
        return false;
    AddSceneLighting(files.level, true);
    // The resource index of mainData: the paths scripts load, which refer to
    // the main scene's assets.
    if (files.resourceManager != nullptr && !game.resourcePaths.empty())
    {
        ResourceManager::Container container;
        for (const auto& [path, object] : game.resourcePaths)
        {
            files.main.ReferTo(files.levelShared, *object, files.levelShared.LocalIDOf(*object));
            container.push_back({path, PPtr<Object>(object->GetInstanceID())});
        }
        files.resourceManager->SetContainer(container);
    }
    // A quit signal stops the program between two files: each file is
    // written whole or not at all.
    auto go = [] { return ios::ReceivedQuitSignal() == 0; };
    if (!go())
        return false;
    errno = 0;
    if (!game.soundResource.empty() &&
        !WriteBufferToFile(game.soundResource.data(), game.soundResource.size(), AppendPathName(folder, kSoundResourcePath)))
    {
        SayCouldNotWrite(AppendPathName(folder, kSoundResourcePath), errno);
        return false;
    }
    return go() && files.level.Write(AppendPathName(folder, "level0")) && go() &&
           files.levelShared.Write(AppendPathName(folder, "sharedassets1.assets")) && go() &&
           files.main.Write(AppendPathName(folder, "mainData")) && go() &&
           files.shared.Write(AppendPathName(folder, "sharedassets0.assets")) && go() &&
           files.resources.Write(AppendPathName(folder, "quarn default resources"));
}

bool MakeFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST)
        return true;
    std::fprintf(stderr, "make-data: cannot make the folder %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    ios::MakeDataArguments arguments;
    if (const int status = ios::ParseMakeDataArguments(argc, argv, &arguments); status >= 0)
        return status;
    s_Scenes = arguments.scenes == "--empty-scene"    ? SceneChoice::kEmpty
               : arguments.scenes == "--render-check" ? SceneChoice::kRenderCheck
               : arguments.scenes == "--input-check"  ? SceneChoice::kInputCheck
                                                      : SceneChoice::kGame;
    const std::string folder = arguments.folder;
    // A quit signal (TERM, INT, HUP) stops the writing between two files; a
    // second one ends the program at once.
    ios::InstallQuitSignalHandlers();
    const std::string managed = AppendPathName(folder, "Managed");
    if (!MakeFolder(folder) || !MakeFolder(managed))
        return 1;

    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize();
    ExecuteInitializeCallbacks();
    SetConsoleOutputHook(&CollectConsole);
    RegisterAllClasses();
    BuildClassRegistry();
    InitManagerClassIDs();
    GameObject::InitializeClass();
    CreateFileSystem();
    NullGfxDevice* device = QuarnNew<NullGfxDevice>(kMemGfxDevice);
    SetGfxDevice(device);
    SetRealGfxDevice(device);

    // The game's classes are built and their fields set through the managed
    // runtime, started on the metadata of this build as the player starts it.
    const std::string metadata = AppendPathName(managed, "global-metadata.dat");
    errno = 0;
    if (!mrt::WriteMetadataFile(metadata.c_str()))
    {
        SayCouldNotWrite(metadata, errno);
        return 1;
    }
    const char* runtimeArguments[] = {""};
    if (!InitializeScriptingRuntime(managed.c_str(), managed.c_str(), 1, runtimeArguments))
    {
        std::fprintf(stderr, "make-data: the managed runtime did not start: %s\n", mrt::LastError());
        return 1;
    }
    CreateMessageDispatchTable();
    RunClassInitializers();
    BuildMessageDispatchTables();
    RunClassPostInitializers();
    MonoManager* scripting = static_cast<MonoManager*>(Make(ClassID::MonoManager));
    scripting->m_AssemblyNames = {"QuarnEngine.dll", GameLiterals::kImage};
    SetManagerInTable(kScriptingManagerSlot, scripting);
    scripting->LoadAssemblies();
    scripting->ResolveCommonClasses();
    scripting->RebuildClassIDToScriptingClass();

    bool ok = WriteData(folder, scripting);
    // The managed wrappers made while writing (the skin's styles among them)
    // free the engine values they own.
    ReleaseInternalCallStatics();
    CleanupShaders();
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    device->DeleteDevice();
    SetConsoleOutputHook(nullptr);
    // Stopped by a quit signal before the last file: the data is not whole.
    if (const int signo = ios::ReceivedQuitSignal(); signo != 0 && !ok)
    {
        std::fprintf(stderr, "make-data: %s received: stopped before the data in %s was whole\n",
                     ios::QuitSignalName(signo), ios::ShownPath(folder).c_str());
        return ios::QuitSignalStatus(signo);
    }
    if (ok)
        std::printf("make-data: wrote the default data into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
