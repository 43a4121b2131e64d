// make-data <Data folder>: writes the player's default data with the engine's
// own serializer: "mainData" (the global managers and the first scene: a
// camera and a few objects), "sharedassets0.assets", "quarn default
// resources" (the built-in objects whose classes exist: the default dynamic
// font with its glyph texture, and the primitive meshes) and
// "Managed/global-metadata.dat" for the managed classes of this build.
#include "BuiltinMeshes.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadID.h"
#include "core/utility/InitializeAndCleanup.h"
#include "core/utility/PathNameUtility.h"
#include "files/BuildSettings.h"
#include "files/FileSystem.h"
#include "files/PreloadData.h"
#include "platform/ios/LaunchArguments.h"
#include "platform/runtime/Mrt.h"
#include "render/mesh/Mesh.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoManager.h"
#include "scripting/MonoScript.h"
#include "serialize/SerializedFileWriter.h"
#include "shell/player/RegisterAllClasses.h"
#include "render/textures/Texture2D.h"
#include "text/Font.h"
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <vector>

using Quarn::GameObject;

namespace
{
// Objects made for one file; they are destroyed once it is written.
struct FileContents
{
    std::vector<Object*> objects;
    SerializedFileWriter writer;
    int64_t next = 1;

    void Add(Object* object, int64_t localID = 0)
    {
        objects.push_back(object);
        writer.AddObject(*object, localID != 0 ? localID : next);
        if (localID == 0)
            ++next;
    }

    bool Write(const std::string& path)
    {
        const bool written = writer.WriteToFile(path.c_str());
        std::vector<int> ids;
        for (Object* object : objects)
            ids.push_back(object->GetInstanceID());
        // A root game object takes its children and components along.
        for (int id : ids)
            if (Object* object = FindObjectInInstanceIDMap(id))
                if (object->IsDerivedFromClassID(ClassID::GameObject))
                    DestroyObjectWithChecks(object, false);
        for (int id : ids)
            if (Object* object = FindObjectInInstanceIDMap(id))
                DestroySingleObject(object);
        objects.clear();
        if (!written)
            std::fprintf(stderr, "make-data: could not write %s\n", path.c_str());
        return written;
    }
};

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

bool WriteMainData(const std::string& folder)
{
    FileContents main;
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        const int classID = GetManagerTable().classIDs[slot];
        if (classID == -1 || slot == kScriptingManagerSlot)
            continue;  // written below with its assemblies
        Object* manager = Make(classID);
        if (slot == kBuildSettingsSlot)
        {
            BuildSettings* build = static_cast<BuildSettings*>(manager);
            build->scenes = {"Assets/Scenes/Main.scene"};
            // Metal first, as a build for devices that have it lists; a
            // device without it falls back to OpenGL ES 3, then 2.
            build->m_GraphicsAPIs = {16, 11, 8};
            build->m_Version = "5.1.3p2";
        }
        main.Add(manager);
    }
    // The scripting manager with the engine's and the game's assemblies.
    MonoManager* scripting = static_cast<MonoManager*>(Make(ClassID::MonoManager));
    scripting->m_AssemblyNames = {"QuarnEngine.dll", "Assembly-CSharp.dll"};
    main.Add(scripting);

    AddGameObject(main, "Main Camera", Vector3f(0.0f, 1.0f, -10.0f));

    // Three objects moved by the "Mover" script.
    MonoScript* script = static_cast<MonoScript*>(Make(ClassID::MonoScript, "Mover"));
    script->Init(std::string(), "Mover", "", "Assembly-CSharp.dll", false);
    const int64_t scriptID = main.next;
    main.Add(script);
    const uint32_t moverTypeHash[4] = {0x4d6f7665u, 0x72000000u, 0u, 1u};
    const char* const names[] = {"Mover A", "Mover B", "Mover C"};
    for (int i = 0; i < 3; ++i)
    {
        GameObject* mover = AddGameObject(main, names[i], Vector3f(float(i - 1) * 2.0f, 0.0f, 0.0f));
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Make(ClassID::MonoBehaviour));
        mover->AttachComponent(*behaviour);
        behaviour->SetScriptInstanceID(script->GetInstanceID());
        const int64_t behaviourID = main.next;
        main.Add(behaviour);
        main.writer.SetScriptType(behaviourID, -1, moverTypeHash, LocalSerializedObjectIdentifier{0, scriptID});
    }
    return main.Write(AppendPathName(folder, "mainData"));
}

bool WriteSharedAssets(const std::string& folder)
{
    FileContents shared;
    shared.Add(Make(ClassID::PreloadData));
    return shared.Write(AppendPathName(folder, "sharedassets0.assets"));
}

// The default font: a dynamic font over the font file the build names, with
// its Alpha8 glyph texture at the font's starting size, cleared.
bool AddDefaultFont(FileContents& resources)
{
    std::ifstream file(QUARN_DEFAULT_FONT_FILE, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.empty())
    {
        std::fprintf(stderr, "make-data: cannot read the default font %s\n", QUARN_DEFAULT_FONT_FILE);
        return false;
    }
    Font* font = static_cast<Font*>(Make(ClassID::Font, "Arial.ttf"));
    font->m_ConvertCase = Font::kDynamicFont;
    font->m_FontSize = 16;
    font->m_FontNames = {"Arial"};
    font->m_FontData.assign(bytes.data(), bytes.data() + bytes.size());

    Texture2D* texture = static_cast<Texture2D*>(Make(ClassID::Texture2D, "Arial.ttf"));
    const int size = int(font->GetTextureWidth());
    if (!texture->InitTexture(size, size, kTexFormatAlpha8, 0, 1))
        return false;
    std::memset(texture->GetTexData()->GetData(), 0, size_t(texture->GetTexData()->GetDataSize()));
    // The font writes its glyphs on the device; no CPU copy is kept.
    texture->SetIsReadable(false);
    font->m_Texture = PPtr<Texture>(texture->GetInstanceID());

    resources.Add(font, 10102);
    resources.Add(texture, 10103);
    return true;
}

bool WriteDefaultResources(const std::string& folder)
{
    FileContents resources;
    // Of the built-in objects the default font and the primitive meshes have
    // their classes so far.
    if (!AddDefaultFont(resources))
        return false;
    for (const std::pair<int64_t, Mesh*>& mesh : MakeBuiltinMeshes())
        resources.Add(mesh.second, mesh.first);
    return resources.Write(AppendPathName(folder, "quarn default resources"));
}

bool MakeFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST)
        return true;
    std::fprintf(stderr, "make-data: cannot make the folder %s\n", path.c_str());
    return false;
}

int SilenceConsole(int, const char*, va_list)
{
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> operands;
    const int usage = ios::ParseOperands(argc, argv, 1, 1, "<Data folder>\n"
        "Writes the player's default data (mainData, sharedassets0.assets, \"quarn default resources\",\n"
        "Managed/global-metadata.dat) into the folder, which is made when missing.\n", &operands);
    if (usage >= 0)
        return usage;
    const std::string folder = operands[0];
    const std::string managed = AppendPathName(folder, "Managed");
    if (!MakeFolder(folder) || !MakeFolder(managed))
        return 1;

    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize();
    ExecuteInitializeCallbacks();
    SetConsoleOutputHook(&SilenceConsole);
    RegisterAllClasses();
    BuildClassRegistry();
    InitManagerClassIDs();
    GameObject::InitializeClass();
    CreateFileSystem();

    bool ok = WriteMainData(folder) && WriteSharedAssets(folder) && WriteDefaultResources(folder);
    const std::string metadata = AppendPathName(managed, "global-metadata.dat");
    if (ok && !mrt::WriteMetadataFile(metadata.c_str()))
    {
        std::fprintf(stderr, "make-data: could not write %s\n", metadata.c_str());
        ok = false;
    }
    SetConsoleOutputHook(nullptr);
    if (ok)
        std::printf("make-data: wrote the default data into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
