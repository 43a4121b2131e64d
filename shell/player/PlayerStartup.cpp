#include "shell/player/PlayerStartup.h"
#include "core/utility/PlayerPrefs.h"
#include "gui/GUIManager.h"
#include "render/camera/GraphicsSettings.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderManager.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/GlobalShaderTime.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/JobScheduler.h"
#include "core/threads/ThreadID.h"
#include "core/utility/CommandLine.h"
#include "core/utility/GlobalCallbacks.h"
#include "core/utility/InitializeAndCleanup.h"
#include "core/utility/PathNameUtility.h"
#include "files/AsyncReadManager.h"
#include "files/BuildSettings.h"
#include "files/BuiltinResources.h"
#include "files/FileSystem.h"
#include "files/LocalFileSystem.h"
#include "files/PlayerSettings.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "net/HardwareStatistics.h"
#include "net/ServiceSettings.h"
#include "scene/BatchDelete.h"
#include "scene/ClassRegistry.h"
#include "scene/GlobalManagerLoading.h"
#include "scene/ManagerContext.h"
#include "scene/MessageHandler.h"
#include "scripting/MonoManager.h"
#include "scripting/RuntimeInitializeOnLoadManager.h"
#include "scripting/ScriptingRuntime.h"
#include "serialize/AfterLoadQueue.h"
#include "serialize/PersistentManager.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include "input/Sensors.h"
#include "input/PlatformEvents.h"
#include "input/ScreenManager.h"
#include "platform/ios/ShownText.h"
#include "input/TouchInput.h"
#include "shell/player/DataFolderCheck.h"
#include "playerservices/LevelLoading.h"
#include "playerservices/ModuleInterfaces.h"
#include "shell/player/ModuleRegistration.h"
#include "playerservices/PlayerPause.h"
#include "shell/player/RegisterAllClasses.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace
{
bool s_RuntimeStarted = false;
bool s_EngineGraphicsInitialized = false;
const char* const kEngineVersion = "5.1.3p2 (bebcb01d8ab6)";
} // namespace

void RuntimeInitialize(int, const char**)
{
    if (s_RuntimeStarted)
        return;
    s_RuntimeStarted = true;
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize();
    CreateFileSystem();
    ExecuteInitializeCallbacks();
}

void SetCommandLineArguments(int argc, const char** argv)
{
    RuntimeInitialize(argc, argv);
    ParseCommandLineSwitches(argc, argv);
}

bool IsRuntimeStarted()
{
    return s_RuntimeStarted;
}

void ResetRuntimeStarted()
{
    s_RuntimeStarted = false;
}

void QuarnStartupFailed(const char* reason)
{
    PrintConsole("   %s\n", reason);
    std::fflush(stdout);
    std::exit(1);
}

std::string QuarnInitApplicationNoGraphicsChecked(const char* bundlePath)
{
    const std::string applicationFolder = bundlePath;
    const std::string dataFolder = AppendPathName(applicationFolder, "Data");
    const std::string managedFolder = AppendPathName(dataFolder, "Managed");

    // Everything the player loads lives in the data folder: say so when it is
    // missing or empty, before the runtime looks for its metadata there.
    // A path the system cannot look at (too long, for one) is said for what it
    // is: the folder may well be there.
    struct stat status;
    if (stat(dataFolder.c_str(), &status) != 0 && errno != ENOENT && errno != ENOTDIR)
    {
        const int reason = errno;
        PrintConsole("The Data folder at %s cannot be looked at: %s, quitting player!\n",
                     ios::ShownPath(dataFolder).c_str(), std::strerror(reason));
        return "engine intialization failed";
    }
    if (!DirectoryExists(dataFolder))
    {
        PrintConsole("No Data folder was found at %s, quitting player!\n", ios::ShownPath(dataFolder).c_str());
        return "engine intialization failed";
    }
    // Empty, or not to be read (its permissions): each said for what it is.
    if (const std::string listing = CheckDataFolderListing(dataFolder); !listing.empty())
    {
        PrintConsole("%s\n", listing.c_str());
        return "engine intialization failed";
    }

    // The managed metadata must be this build's before the runtime reads it.
    const std::string metadata = CheckDataFolderMetadata(dataFolder);
    if (!metadata.empty())
    {
        PrintConsole("%s\n", metadata.c_str());
        return "AOTRUN intialization failed";
    }
    const char* arguments[] = {""};
    if (!InitializeScriptingRuntime(managedFolder.c_str(), managedFolder.c_str(), 1, arguments))
        return "AOTRUN intialization failed";
    // Damage of a file the start needs ends the start with a line that
    // names it: the last line says so again, as the line that ends the run.
    std::string damage;
    if (!PlayerInitEngineNoGraphics(dataFolder, applicationFolder, &damage))
        return damage.empty() ? std::string("engine intialization failed") : "engine intialization failed: " + damage;

    ScreenManager& screen = GetScreenManager();
    PlayerSettings& settings = GetPlayerSettings();
    ApplyAutorotationSettings(screen, settings.allowedAutorotateToPortrait, settings.allowedAutorotateToPortraitUpsideDown,
                              settings.allowedAutorotateToLandscapeRight, settings.allowedAutorotateToLandscapeLeft);
    if (settings.defaultScreenOrientation == 4)
        screen.SetRequestedOrientation(kAutoRotation);
    else
        SetRequestedOrientationFromSettings(screen, settings.defaultScreenOrientation);
    return std::string();
}

void QuarnInitApplicationNoGraphics(const char* bundlePath)
{
    const std::string failure = QuarnInitApplicationNoGraphicsChecked(bundlePath);
    if (!failure.empty())
        QuarnStartupFailed(failure.c_str());
}

void RegisterBuiltinResourcePaths(const std::string& applicationFolder)
{
    PersistentManager* manager = GetPersistentManager();
    manager->SetPathRemap("library/quarn default resources",
                          AppendPathName(applicationFolder, "Data/quarn default resources").c_str());
    manager->SetPathRemap("resources/quarn_builtin_extra", "Resources/quarn_builtin_extra");
}

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder, std::string* damage)
{
    // Each line that names a damaged file is also handed back.
    auto sayDamage = [damage](const std::string& line) {
        PrintConsole("%s\n", line.c_str());
        if (damage != nullptr)
            *damage = line;
    };
    if (!FileExists(AppendPathName(dataFolder, "mainData")))
    {
        // Something else in its place (a directory, a FIFO) is said for what it is.
        const std::string reason = CheckDataFolderFile(dataFolder, "mainData");
        if (reason.empty() || reason == "missing")
            PrintConsole("No mainData file was found, quitting player!\n");
        else
            sayDamage("The Data folder " + ios::ShownPath(dataFolder) + " is damaged: mainData: " + reason);
        return false;
    }
    CreatePersistentManager();
    SetDataFolder(dataFolder);
    // Level and asset file names are relative to the data folder.
    SetCurrentDirectory(dataFolder);
    RegisterBuiltinResourcePaths(applicationFolder);

    LoadServiceSettings();
    if (!InitializeEngineNoGraphics())
    {
        PrintConsole("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    // The files every run reads, whole, before any of them is loaded (the
    // reader needs the engine's asynchronous reads).
    for (const char* file : {"mainData", "quarn default resources"})
    {
        const std::string failure = CheckDataFolderSerializedFile(dataFolder, file);
        if (!failure.empty())
        {
            sayDamage(failure);
            return false;
        }
    }
    int missingClassID = 0;
    const std::string error = PreloadGlobalManagerFile("mainData", &missingClassID);
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        // The manager every run needs is not in mainData as its class: the
        // file is named with the manager it lacks.
        sayDamage("The Data folder " + ios::ShownPath(dataFolder) + " is damaged: mainData: it holds no " +
                  ClassNameOfID(missingClassID) + " (class ID " + std::to_string(missingClassID) +
                  ") that loads, a manager every run needs (" + error + ")");
        return false;
    }
    // Every scene of the build, before the first one runs.
    std::vector<std::string> levelFiles;
    if (BuildSettings* build = GetBuildSettingsPtr())
        for (int index = 0; index < build->GetLevelCount(); ++index)
            levelFiles.push_back(build->GetLevelFileName(index));
    const std::string scenes = CheckDataFolderScenes(dataFolder, levelFiles);
    if (!scenes.empty())
    {
        sayDamage(scenes);
        return false;
    }
    GlobalCallbacks::Get().initializedEngineNoGraphics.Invoke();
    return true;
}

bool InitializeEngineNoGraphics()
{
    SetMainThreadID(GetCurrentThreadID());
    StartBatchDeleteThread();
    RegisterAllClasses();
    BuildClassRegistry();
    CreateAsyncReadManager();
    CreateMessageDispatchTable();
    InitManagerClassIDs();
    CreateRenderBufferManager();
    CreateRenderManager();
    RunModuleStartupOnce(GetModuleCallbackTable());
    RunModuleCallbackGroup(kModuleStartupGroup);
    CreateScreenManager();
    CreateGUIManager();
    RunClassInitializers();
    return true;
}

std::string QuarnInitApplicationGraphicsChecked()
{
    if (!InitializeGfxDevice(QuarnSelectedRenderingAPI()))
        return "gfx device intialization failed";
    NotifyGraphicsInited();
    if (!PlayerInitEngineGraphics())
        return "gfx intialization failed";
    StartMotionSensors();
    InitTouches();
    return std::string();
}

void QuarnInitApplicationGraphics()
{
    const std::string failure = QuarnInitApplicationGraphicsChecked();
    if (!failure.empty())
        QuarnStartupFailed(failure.c_str());
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        PrintConsole("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    const std::string requirements = CheckGraphicsRequirements(GetGraphicsCaps());
    if (!requirements.empty())
    {
        PrintConsole("PlayerInitEngineGraphics: GPU not supported; %s\n", requirements.c_str());
        return false;
    }
    SendHardwareStatistics(GetHardwareStatisticsHolder());
    const std::string error = PlayerLoadGlobalManagers("mainData");
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    if (MonoManager* scripting = GetScriptingManagerPtr())
        CachePlatformEventMethods(scripting->GetCommonClasses());
    UpdateGlobalShaderTimeProperties(-1.0f);
    return true;
}

bool InitializeEngineGraphics()
{
    if (s_EngineGraphicsInitialized)
        return true;
    PrintConsole("Initialize engine version: %s\n", kEngineVersion);
    CreateJobScheduler();
    RunClassPostInitializers();
    BuildMessageDispatchTables();
    InitializeBuiltinResources();
    // The default shader is loaded early: its parsed form is what every
    // shader that cannot run draws with.
    Shader::GetDefault();
    // The preloaded shader variants are compiled before the first frame.
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        settings->WarmupPreloadedShaders();
    s_EngineGraphicsInitialized = true;
    GlobalCallbacks::Get().initializedEngineGraphics.Invoke();
    return true;
}

bool IsEngineGraphicsInitialized()
{
    return s_EngineGraphicsInitialized;
}

void ResetEngineGraphicsInitialized()
{
    s_EngineGraphicsInitialized = false;
}

void PlayerStartFirstLevel()
{
    {
        AfterLoadQueue queue(kMemTempAlloc);
        if (PersistentManager* manager = GetPersistentManager())
            manager->MoveLoadedObjectsToQueue(queue);
        RegisterLoadedManagers(queue);
    }
    PlayerLoadFirstLevel();
    RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(GetRuntimeInitializeOnLoadManager());
}

void QuarnLoadApplication()
{
    PlayerStartFirstLevel();
    if (IsGfxDevice())
        GetGfxDevice().BeginFrameStats();
}

