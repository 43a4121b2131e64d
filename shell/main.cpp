// quarn-player: the process entry. Starts the device host with the launch
// options, brings the engine up through the application delegate and runs
// the main run loop; after the requested number of frames the user closes
// the application (resign active, background, terminate).
#include "core/log/LogOutput.h"
#include "platform/ios/DamagedHomeFiles.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/GLContext.h"
#include "platform/ios/Host.h"
#include "platform/ios/InputScript.h"
#include "platform/ios/Injection.h"
#include "platform/fmod/Fmod.h"
#include "platform/ios/LaunchArguments.h"
#include "platform/ios/QuitSignals.h"
#include "platform/ios/ShownText.h"
#include "platform/ios/SystemLog.h"
#include "platform/ios/UnsavedCopies.h"
#include "platform/ios/UserDefaults.h"
#include "platform/ios/WindowBackendX11.h"
#include "platform/plugins/CloudStorage.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/QuarnAppController.h"
#include "shell/Classes/QuarnAppControllerFrame.h"
#include "input/Sensors.h"
#include "playerservices/CrashReporting.h"
#include "playerservices/EngineServices.h"
#include "shell/player/FrameStats.h"
#include "playerservices/LevelLoading.h"
#include "shell/player/PlayerCleanup.h"
#include "shell/player/PlayerLoop.h"
#include "shell/player/PlayerStartup.h"
#include "tools/make-data/TextLayoutReport.h"
#include "platform/runtime/Mrt.h"
#include "core/math/Random.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include "serialize/DataFaults.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/ScriptingExceptions.h"
#include "scriptapi/analytics/AnalyticsSession.h"
#include "files/PreloadManager.h"
#include "gfx/device/GfxDevice.h"
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{
using ios::ShownPath;

// Every console text also goes to the system log; the console still prints it.
int ForwardConsoleToSystemLog(int, const char* format, va_list args)
{
    char text[4096];
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(text, sizeof(text), format, copy);
    va_end(copy);
    ios::SystemLog("%s", text);
    return 1;
}

// Crash reporting, and the console forwarded to the system log when standard
// output cannot tell its position (not a file). Where the system log already
// writes to the console's own terminal or pipe, forwarding would only show
// every line twice there.
void ProbeOSVersion()
{
    SetupCrashReporting();
    ProbeOSVersionFlags();
    std::fputc('\n', stdout);
    if (lseek(fileno(stdout), 0, SEEK_CUR) < 0 && !ios::SystemLogWritesTo(fileno(stdout)))
        SetConsoleOutputHook(&ForwardConsoleToSystemLog);
    ProbeGameControllerFramework();
}

void CloseApplication(ios::Application& application)
{
    application.ResignActive();
    application.EnterBackground();
    application.Terminate();
}

// Writes the frame that the main display kept (an opaque PNG, as the screen
// showed it); what names the frame in the console line. True when written.
bool WriteKeptFrame(const std::string& path, const std::string& what, bool kept)
{
    ios::GLDrawable* layer = GetMainDisplayLayer();
    std::string reason = "no frame was presented";
    if (kept && layer != nullptr && !layer->LastFrame().empty() &&
        ios::WriteOpaquePNGFile(path, layer->LastFrame().data(), layer->LastFrameWidth(), layer->LastFrameHeight(),
                                &reason))
    {
        PrintConsole("Captured %s to %s\n", what.c_str(), ShownPath(path).c_str());
        return true;
    }
    PrintConsole("Could not capture %s to %s: %s\n", what.c_str(), ShownPath(path).c_str(), reason.c_str());
    return false;
}

// The exit statuses (the usage text lists them).
const int kStatusDone = 0;
const int kStatusFailed = 1;        // did not start, an output or the session's progress was not written
const int kStatusBadCommandLine = 2;
const int kStatusDataDamaged = 3;   // headless: the data reported a damaged or missing file, or a script threw

// What the run writes besides its log, and what became of it; the run's end
// (the frame limit, the script's end or a quit from a script) finishes them.
struct RunOutputs
{
    std::string wavPath;           // the WAV output's file, written under wavTemporary
    std::string wavTemporary;
    FrameStatsRecorder* frameStats = nullptr;
    std::string frameStatsPath;
    bool outputFailed = false;     // an output (a capture, the frame stats) was not written
    bool headless = true;
    long framesRun = 0;            // frames the run loop ran
    // Written by the capture at the run's end: set while the run is closing.
    std::function<void()> captureAtEnd;
};
RunOutputs g_Outputs;

// A run that ends before its sound output started leaves no WAV copy.
void RemoveUnfilledWavCopy()
{
    if (!g_Outputs.wavTemporary.empty())
        unlink(g_Outputs.wavTemporary.c_str());
}

// Each fault of the run's end on a line of its own, after the log.
void SayAtEnd(const std::string& line)
{
    FlushLogOutput();
    std::fflush(stdout);
    std::fprintf(stderr, "quarn-player: %s\n", line.c_str());
}

// Puts the outputs in place once the engine is gone (the sound output has
// closed its file) and answers the exit status: 1 when an output could not
// be written or the session's progress (a save copy, the user defaults) was
// not saved where the next launch reads it, 3 when a headless run's data
// reported a damaged or missing file, its scripts threw an exception that
// nothing handled or none of its scenes' script behaviours ever started, 0
// otherwise. The last lines name the damaged file (or the first
// exception) and the copies not saved.
int FinishRun()
{
    bool outputFailed = g_Outputs.outputFailed;
    std::string reason;
    if (g_Outputs.frameStats != nullptr && !g_Outputs.frameStats->Finish(&reason))
    {
        SayAtEnd(reason);
        outputFailed = true;
    }
    if (!g_Outputs.wavPath.empty())
    {
        char kitReason[1024] = {};
        if (FMOD::Host_GetWavOutputResult(kitReason, int(sizeof(kitReason))) != FMOD::OK)
        {
            // The copy under the temporary name is this run's own: a WAV
            // that is not whole never replaces what is at the path.
            unlink(g_Outputs.wavTemporary.c_str());
            SayAtEnd("the WAV output " + ShownPath(g_Outputs.wavPath) + " was not written: " + kitReason);
            outputFailed = true;
        }
        else if (!ios::MoveTemporaryFileIntoPlace(g_Outputs.wavTemporary, g_Outputs.wavPath, &reason))
        {
            SayAtEnd("the WAV output " + ShownPath(g_Outputs.wavPath) + " was not written: " + reason);
            outputFailed = true;
        }
    }
    // Files the device host found damaged in the data home (the vendor
    // identifier) are damaged data like any other file's.
    for (const ios::DamagedHomeFile& file : ios::GetDamagedHomeFiles())
        NoteDataFault(ShownPath(file.path).c_str(), file.what.c_str());
    const size_t faults = GetDataFaultCount();
    // A run that read script behaviours of its scenes and played frames, none
    // of which started, never ran its game (its first scene's code never got
    // to its first step): whatever its data said of itself, it did not play.
    // Said before the first damage named, which is what led there.
    const ScriptBehaviourStarts starts = GetScriptBehaviourStarts();
    const bool neverStarted = g_Outputs.headless && g_Outputs.framesRun > 0 && starts.sceneBehavioursRead > 0 &&
                              starts.started == 0;
    if (neverStarted)
        SayAtEnd("the run's data is damaged: its game never started: none of the " +
                 std::to_string(starts.sceneBehavioursRead) + " script behaviours of its scenes started in " +
                 std::to_string(g_Outputs.framesRun) + " frames");
    if (g_Outputs.headless && faults > 0)
    {
        std::string line = "the run's data is damaged: " + GetFirstDataFault();
        if (faults > 1)
            line += " (" + std::to_string(faults) + " reports in all)";
        SayAtEnd(line);
    }
    // A run whose scripts threw an exception that nothing handled did not
    // play what its data holds (the game's scripts throw on no data that is
    // whole), whatever the data said of itself: its data is damaged as far as
    // the run can tell, and the last line names the first exception and the
    // object it came from.
    const ScriptExceptionFrames thrown = GetScriptExceptionFrames();
    const bool scriptsBroken = thrown.frames > 0;
    if (g_Outputs.headless && faults == 0 && scriptsBroken)
        SayAtEnd("the run's data is damaged: its scripts threw on " + std::to_string(thrown.frames) + " of " +
                 std::to_string(g_Outputs.framesRun) + " frames, first" +
                 (thrown.firstPlace.empty() ? std::string() : " in " + thrown.firstPlace) + ": " +
                 ios::ShownText(thrown.first, false, ios::kShownPathLength));
    // Checked once the host is gone: its shutdown writes the user defaults.
    const std::vector<ios::UnsavedCopy> unsaved = ios::GetUnsavedCopies();
    for (const ios::UnsavedCopy& copy : unsaved)
        SayAtEnd("the session's progress was not saved in " + ShownPath(copy.path) + ": " +
                 ios::ShownText(copy.reason, false, ios::kShownPathLength));
    if (outputFailed || !unsaved.empty())
        return kStatusFailed;
    return g_Outputs.headless && (faults > 0 || scriptsBroken || neverStarted) ? kStatusDataDamaged : kStatusDone;
}

// A quit asked for by a script ends the process after its frame: the frame
// driver stops first, then the player and the runtime are cleaned up, and the
// run's outputs are finished as at any other end.
void CleanupAfterScriptQuit()
{
    if (g_Outputs.captureAtEnd)
        g_Outputs.captureAtEnd();
    DestroyDisplayLink();
    PlayerCleanup(true);
    RuntimeCleanup();
    std::fflush(stdout);
    const int status = FinishRun();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

// The engine's real clock on a virtual-time host: the host's clock, which
// the frame ticker moves by exactly one refresh per frame.
double HostClockNow()
{
    ios::Host* host = ios::Host::Current();
    return host != nullptr ? host->GetClock().Now() : 0.0;
}

// The analytics client's clock on a virtual-time host: the local wall clock
// as it read when the run began, moved on by the host's clock, so that the
// play time it reports counts the run's own seconds (a run of 900 frames
// plays 15 s, however fast the machine draws them) while its times start
// from the real date.
int64_t g_AnalyticsClockStart = 0;
double g_HostClockAtAnalyticsStart = 0.0;
int64_t VirtualAnalyticsNow()
{
    return g_AnalyticsClockStart + int64_t((HostClockNow() - g_HostClockAtAnalyticsStart) * 1000.0);
}

// The process's peak resident memory so far, in kilobytes (0: unknown).
long PeakResidentKilobytes()
{
    struct rusage usage = {};
    return getrusage(RUSAGE_SELF, &usage) == 0 ? long(usage.ru_maxrss) : 0;
}

const int kRegisteredModulesMarker = 0;
// The longest wait, on virtual time, for the loading thread to settle after a
// frame (wall seconds).
const double kLoadSettleSeconds = 600.0;
// The device's copies of its cloud documents, under the data home.
const char* const kCloudContainerFolder = "CloudDocuments";
} // namespace

int main(int argc, char** argv)
{
    ios::PlayerLaunchArguments launch;
    std::string error;
    if (!ios::ParsePlayerLaunchArguments(argc, argv, &launch, &error))
    {
        std::fprintf(stderr, "quarn-player: %s\nusage: quarn-player [options]\n%s", error.c_str(),
                     ios::PlayerLaunchArgumentsUsage());
        return kStatusBadCommandLine;
    }
    if (launch.help)
    {
        std::printf("usage: quarn-player [options]\n%s", ios::PlayerLaunchArgumentsUsage());
        return 0;
    }
    // The script is read before anything starts, so that a bad one is refused
    // like a bad option.
    ios::InputScript script;
    if (!launch.inputScriptPath.empty() && !ios::ReadInputScript(launch.inputScriptPath, &script, &error))
    {
        std::fprintf(stderr, "quarn-player: %s\n", error.c_str());
        return kStatusBadCommandLine;
    }
    std::vector<double> frameTimes;
    if (!launch.frameTimesPath.empty() && !ios::ReadFrameTimes(launch.frameTimesPath, &frameTimes, &error))
    {
        std::fprintf(stderr, "quarn-player: %s\n", error.c_str());
        return kStatusBadCommandLine;
    }
    // An output written as the run goes that cannot be written is refused
    // before anything starts: a run that asked for the file and wrote none
    // would be a failure (a capture that cannot be written fails the run when
    // it is taken). What is at an output's path stays as it is until the run
    // has the whole new file.
    if (!launch.frameStatsPath.empty() && !ios::CheckOutputFile(launch.frameStatsPath, &error))
    {
        std::fprintf(stderr, "quarn-player: cannot write the frame stats %s: %s\n", ShownPath(launch.frameStatsPath).c_str(),
                     error.c_str());
        return kStatusFailed;
    }
    // The WAV goes to a new copy beside its path, which replaces what is
    // there once the sound output has closed it whole (FinishRun). The copy
    // is made here, exclusively and under a name of its own (opening it
    // checks the path as above), and the sound output fills that very file:
    // nothing another program put at the name in between is written.
    if (launch.audioOutput == ios::PlayerLaunchArguments::AudioOutput::Wav)
    {
        ios::AtomicFileWriter copy;
        if (!copy.Open(launch.audioWavPath, &error))
        {
            std::fprintf(stderr, "quarn-player: cannot write the WAV output %s: %s\n", ShownPath(launch.audioWavPath).c_str(),
                         error.c_str());
            return kStatusFailed;
        }
        g_Outputs.wavPath = launch.audioWavPath;
        g_Outputs.wavTemporary = copy.Release();
    }
    if (launch.hasSeed)
        GetGlobalRandom()->Seed(launch.seed);
    ios::HostOptions options;
    options.virtualTime = launch.virtualTime;
    options.bundleRoot = launch.bundleFolder;
    options.dataHome = launch.dataHome;
    options.profilePath = launch.profilePath;
    options.screenWidth = launch.screenWidth;
    options.screenHeight = launch.screenHeight;
    // From here on a quit signal (TERM, INT, HUP) is noted and the run
    // closes the application at its next turn; a second one ends the
    // process at once.
    ios::InstallQuitSignalHandlers();
    ios::Host* host = ios::Host::Start(options, &error);
    if (host == nullptr)
    {
        std::fprintf(stderr, "quarn-player: the device host did not start: %s\n", error.c_str());
        RemoveUnfilledWavCopy();
        return kStatusFailed;
    }
    // Defaults whose bytes could not be read are damaged data like any other
    // file's: the run starts from empty defaults and ends saying so.
    const ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    if (defaults != nullptr && !defaults->DamagedReason().empty())
        NoteDataFault(ShownPath(defaults->Path()).c_str(),
                      ("could not be read as user defaults (" +
                       ios::ShownText(defaults->DamagedReason(), false, ios::kShownPathLength) + "): they start empty")
                          .c_str());
    // A signal before the application starts: nothing is there to close.
    if (const int signo = ios::ReceivedQuitSignal(); signo != 0)
    {
        std::fprintf(stderr, "quarn-player: %s received before the application started\n", ios::QuitSignalName(signo));
        ios::Host::Shutdown();
        RemoveUnfilledWavCopy();
        return ios::QuitSignalStatus(signo);
    }

    // The cloud document store: the service's root folder from the profile
    // (none: unavailable), this device's container under its data home.
    plugins::CloudStorage::Get().ConfigureService(host->Profile().cloudDocumentsRoot,
                                                  host->DataHome() + "/" + kCloudContainerFolder,
                                                  host->DocumentsFolder());

    if (launch.virtualTime)
    {
        TimeManager::SetRealtimeClock(&HostClockNow);
        g_AnalyticsClockStart = QuarnEngine::Analytics::AnalyticsNow();
        g_HostClockAtAnalyticsStart = HostClockNow();
        QuarnEngine::Analytics::SetAnalyticsClock(&VirtualAnalyticsNow);
    }
    // --frame-times: the frames take the given times of the virtual clock.
    SetDisplayLinkFrameTimes(frameTimes);
    // The audio kit's output, before the audio manager starts the kit.
    typedef ios::PlayerLaunchArguments::AudioOutput AudioOutput;
    const AudioOutput audio = launch.audioOutput != AudioOutput::Default
                                  ? launch.audioOutput
                                  : (launch.window ? AudioOutput::Device : AudioOutput::None);
    FMOD::Host_SetOutput(audio == AudioOutput::Wav      ? FMOD::OUTPUTTYPE_WAVWRITER
                         : audio == AudioOutput::Device ? FMOD::OUTPUTTYPE_DEVICE
                                                        : FMOD::OUTPUTTYPE_NOSOUND,
                         g_Outputs.wavTemporary.c_str());
    FMOD::Host_SetLog([](void*, const char* line) { PrintConsole("%s\n", line); }, nullptr);
    ProbeOSVersion();
    std::vector<const char*> engineArguments;
    for (const std::string& argument : launch.engineArguments)
        engineArguments.push_back(argument.c_str());
    SetCommandLineArguments(int(engineArguments.size()), engineArguments.data());
    ios::SystemLog("-> registered mono modules %p\n", static_cast<const void*>(&kRegisteredModulesMarker));
    RegisterShellFeatures();
    std::signal(SIGPIPE, SIG_IGN);

    SetPlayerQuitCleanup(&CleanupAfterScriptQuit);
    QuarnAppController controller(*host);
    ios::Application& application = host->App();
    application.SetDelegate(&controller);
    application.Launch(ios::LaunchOptions());
    bool windowShown = false;
    if (launch.window)
    {
        std::string reason;
        windowShown = ShowMainWindow(&reason);
        if (!windowShown)
            std::printf("No window (%s): running headless.\n", reason.c_str());
    }
    application.BecomeActive();

    ios::RunLoop& loop = host->MainRunLoop();
    // Shown frames come at their moments on the wall clock, so a virtual-time
    // run in a window plays at normal speed with the same frames.
    if (launch.virtualTime && windowShown)
        loop.SetWallClockPacing(true);
    // --frames N: the application is closed once N frames have run. Closing
    // runs a frame of its own when the application pauses in the background
    // (the frame that tells the scripts they are being paused), so then the
    // close begins after N - 1 frames and its frame is the Nth, which is
    // counted, recorded and captured as any other; with N = 0 the
    // application is terminated before its first frame.
    long framesRun = 0;
    bool closing = false;
    // An output that was asked for and not written (a capture) ends the
    // process with status 1.
    bool& outputFailed = g_Outputs.outputFailed;
    g_Outputs.headless = !windowShown;
    auto closingFrames = [] {
        const int behavior = GetAppInBackgroundBehavior();
        return behavior == 0 || behavior == 1 ? 1L : 0L;
    };
    auto framesDone = [&] { return launch.frameCount >= 0 && framesRun + closingFrames() >= launch.frameCount; };
    // Captures: a frame is read back only when one is wanted of it, the
    // frames of --capture-at and, for --capture, the frames near the close
    // (the last one presented before the close begins is written; the
    // close's own frame when the run presented none before it). The
    // content reports the texts of each such frame when asked to by the
    // environment.
    const double scriptEnd = script.entries.empty() ? -1.0 : script.entries.back().time;
    // Asked for by the environment (QUARN_FILL_CAPTURED_FRAMES_ONLY set and
    // not "0"), a headless run fills the pixels of the frames it captures
    // only: the others make every draw, but no one sees them.
    const char* fillCapturedOnly = std::getenv("QUARN_FILL_CAPTURED_FRAMES_ONLY");
    const bool discardUncaptured =
        !windowShown && fillCapturedOnly != nullptr && std::strcmp(fillCapturedOnly, "0") != 0;
    long keptFrame = 0;          // the frame whose picture the display holds
    uint64_t presentsBefore = 0; // the display's presents before the kept frame
    bool keepingNext = false;
    bool lastCaptured = false;   // --capture was written (or failed)
    // closeFrame: the next frame is the close's own, the last one.
    auto prepareNextFrame = [&](bool closeFrame) {
        const long next = framesRun + 1;
        bool keep = false;
        for (const ios::PlayerLaunchArguments::FrameCapture& capture : launch.frameCaptures)
            keep = keep || capture.frame == next;
        if (!launch.capturePath.empty() && !lastCaptured)
        {
            const bool nearFrameLimit = launch.frameCount >= 0 && next + closingFrames() >= launch.frameCount;
            const bool nearScriptEnd = scriptEnd >= 0.0 && scriptEnd - HostClockNow() <= 1.0;
            keep = keep || nearFrameLimit || nearScriptEnd || closeFrame;
        }
        ios::GLDrawable* layer = GetMainDisplayLayer();
        keepingNext = keep && layer != nullptr;
        if (layer != nullptr)
        {
            layer->SetKeepsPresentedFrames(keepingNext);
            presentsBefore = layer->PresentedFrameCount();
        }
        Content::SetReportsTextLayout(keepingNext);
        if (discardUncaptured && IsGfxDevice())
            GetGfxDevice().SetDiscardsPixels(!keepingNext);
    };
    auto frameRan = [&] {
        ios::GLDrawable* layer = GetMainDisplayLayer();
        const bool kept = keepingNext && layer != nullptr && layer->PresentedFrameCount() > presentsBefore;
        if (kept)
            keptFrame = framesRun;
        for (const ios::PlayerLaunchArguments::FrameCapture& capture : launch.frameCaptures)
            if (capture.frame == framesRun && !WriteKeptFrame(capture.path, "frame " + std::to_string(framesRun), kept))
                outputFailed = true;
    };
    // The captures of the run's end, once the close's own frame has run: the
    // last presented frame, and the frames asked for that the run did not
    // reach (captures that failed).
    auto captureLast = [&] {
        lastCaptured = true;
        if (!WriteKeptFrame(launch.capturePath, "the last presented frame", framesRun > 0 && keptFrame == framesRun))
            outputFailed = true;
    };
    auto captureAtEnd = [&] {
        if (!launch.capturePath.empty() && !lastCaptured)
            captureLast();
        for (const ios::PlayerLaunchArguments::FrameCapture& capture : launch.frameCaptures)
            if (capture.frame > framesRun)
            {
                PrintConsole("Could not capture frame %ld to %s: the run closed after %ld frames\n", capture.frame,
                             ShownPath(capture.path).c_str(), framesRun);
                outputFailed = true;
            }
    };
    g_Outputs.captureAtEnd = captureAtEnd;
    auto closeAfterFrames = [&] {
        closing = true;
        g_Outputs.captureAtEnd = nullptr;
        // --capture: the frame the run presented last before the close.
        if (!launch.capturePath.empty() && framesRun > 0 && keptFrame == framesRun)
            captureLast();
        // 0 frames: terminated before the first; otherwise (a frame limit,
        // the input script's end or a quit signal) the user closes the
        // application, which runs the close's own frame (kept when a
        // capture still wants it).
        if (launch.frameCount != 0)
        {
            prepareNextFrame(true);
            application.ResignActive();
            application.EnterBackground();
        }
        Content::SetReportsTextLayout(false);
        if (ios::GLDrawable* layer = GetMainDisplayLayer())
            layer->SetKeepsPresentedFrames(false);
        captureAtEnd();
        application.Terminate();
        loop.Stop();
    };
    // The input script: each entry at its time on the host's clock; the last
    // one closes the application, as the frame limit does. One entry waits
    // on the loop at a time (each schedules the next as it runs), so a long
    // script costs no more than its entries; the entries' identifiers are
    // set aside now, so that each keeps the place among timers of its time
    // that it would have had if all were scheduled here (before the frames'
    // timers, which are re-armed every frame).
    uint64_t fingers[ios::kInputScriptFingers] = {};
    const ios::RunLoop::TimerID firstScriptTimer = loop.ReserveTimerIDs(script.entries.size());
    size_t nextScriptEntry = 0;
    std::function<void()> playScriptEntry;
    // The scheduled task holds only a reference, small enough to need no
    // heap storage of its own.
    auto playNextScriptEntry = [&playScriptEntry] { playScriptEntry(); };
    auto scheduleScriptEntry = [&] {
        loop.PerformAt(firstScriptTimer + nextScriptEntry, script.entries[nextScriptEntry].time, playNextScriptEntry);
    };
    playScriptEntry = [&] {
        if (closing)
            return;
        const ios::InputScriptEntry& entry = script.entries[nextScriptEntry++];
        const bool last = nextScriptEntry == script.entries.size();
        if (!last)
            scheduleScriptEntry();
        switch (entry.action)
        {
        case ios::InputScriptEntry::kBegin:
            fingers[entry.finger] = ios::Inject::TouchBegan(entry.x, entry.y);
            break;
        case ios::InputScriptEntry::kMove:
            ios::Inject::TouchMoved(fingers[entry.finger], entry.x, entry.y);
            break;
        case ios::InputScriptEntry::kEnd:
            ios::Inject::TouchEnded(fingers[entry.finger]);
            fingers[entry.finger] = 0;
            break;
        case ios::InputScriptEntry::kKey:
            ios::Inject::Key(script.KeyName(entry), entry.pressed);
            break;
        case ios::InputScriptEntry::kWait:
            break;
        }
        if (last)
        {
            PrintConsole("-> input script done at %.3f s\n", entry.time);
            closeAfterFrames();
        }
    };
    if (!script.entries.empty())
        scheduleScriptEntry();
    // --frame-stats: each frame's line is written as the frame ends.
    std::unique_ptr<FrameStatsRecorder> frameStats;
    if (!launch.frameStatsPath.empty())
    {
        frameStats = std::make_unique<FrameStatsRecorder>();
        if (!frameStats->Open(launch.frameStatsPath, &error))
        {
            PrintConsole("Could not write the frame stats to %s: %s\n", ShownPath(launch.frameStatsPath).c_str(), error.c_str());
            frameStats.reset();
            outputFailed = true;
        }
        g_Outputs.frameStats = frameStats.get();
    }
    SetFrameBodyDoneCallback([&] {
        if (frameStats)
        {
            // The time of the frame as scripts see it (realtimeSinceStartup),
            // so that a benchmark can match frames with the run's report.
            Object* time = GetManagerPtrFromTable(kTimeManagerSlot);
            frameStats->RecordFrame(time != nullptr ? static_cast<TimeManager*>(time)->GetRealtimeSinceStartup() : -1.0);
        }
        ++framesRun;
        g_Outputs.framesRun = framesRun;
        if (launch.memoryReportFrames > 0 && framesRun % launch.memoryReportFrames == 0)
            PrintConsole("-> peak resident memory after %ld frames: %ld kB\n", framesRun, PeakResidentKilobytes());
        // The close's own frame is captured as any other; no frame follows it.
        frameRan();
        if (!closing)
            prepareNextFrame(false);
        // On virtual time a background load takes no frames of its own, so
        // a seeded, scripted run reaches every state at the same frame,
        // however long the load takes on the wall clock (a sanitizer build on
        // a busy machine takes minutes). The bound only ends a wait for a
        // loading thread that hangs, and says so.
        if (launch.virtualTime && !GetPreloadManager().WaitForLoadingThreadToSettle(kLoadSettleSeconds))
            PrintConsole("The loading thread did not settle within %.0f s of frame %ld; the run goes on without it\n",
                         kLoadSettleSeconds, framesRun);
        if (!closing && framesDone())
        {
            closing = true;
            loop.Post(closeAfterFrames);
        }
    });

    // A watcher on the main run loop, between the frames: it reports the
    // first level, pumps the window's events and closes the application when
    // the window is closed. It acts from inside the loop, since the loop only
    // returns once no frame is due any more.
    bool reportedFirstLevel = false;
    // The watcher re-arms itself through a task that holds only a
    // reference, small enough to need no heap storage of its own.
    std::function<void()> watch;
    auto rearm = [&watch] { watch(); };
    watch = [&] {
        if (closing)
            return;
        if (!controller.IsEngineStarted())
        {
            if (!controller.IsTerminated())
                loop.PerformAfterDelay(1.0 / 60.0, rearm);
            return;
        }
        if (!reportedFirstLevel)
        {
            reportedFirstLevel = true;
            PrintConsole("-> first level loaded: %d \"%s\" of %d\n", PlayerGetLoadedLevelIndex(),
                         PlayerGetLoadedLevelName().c_str(), PlayerGetLevelCount());
        }
        // A quit signal closes the application as the user would, so that
        // the quit's saves and events run and the outputs are finished.
        if (const int signo = ios::ReceivedQuitSignal(); signo != 0)
        {
            PrintConsole("-> %s received: the application is closed\n", ios::QuitSignalName(signo));
            closeAfterFrames();
            return;
        }
        if (framesDone())
        {
            closeAfterFrames();
            return;
        }
        if (windowShown)
        {
            ios::PumpWindowEvents();
            if (ios::WindowCloseRequested())
            {
                closing = true;
                CloseApplication(application);
                loop.Stop();
                return;
            }
        }
        loop.PerformAfterDelay(1.0 / 60.0, rearm);
    };
    loop.PerformAfterDelay(0.0, watch);
    prepareNextFrame(false);
    loop.Run();
    SetFrameBodyDoneCallback(nullptr);
    TimeManager::SetRealtimeClock(nullptr);
    QuarnEngine::Analytics::SetAnalyticsClock(nullptr);
    g_Outputs.captureAtEnd = nullptr;
    std::fflush(stdout);
    ios::Host::Shutdown();
    const int status = FinishRun();
    g_Outputs.frameStats = nullptr;
    return status;
}
