/*
 * Builds command lines for the player program, runs them on data homes in the test's folder, and
 * picks facts out of the text and files they leave. SetUp must come first, since it writes the
 * data and the profile that the commands name. Ordinary runs pass through RunPlayerAt and
 * PlayerCommand, while the render check composes a command for its own data. The readers search
 * plain text and give an empty result where nothing matches. Variables set for the drawing modes
 * go into one process-wide list, which TearDown empties.
 */
#include "PlayerRun.h"
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <png.h>
#include <stdlib.h>

namespace playertest
{
std::string ReportLines(const std::string& output)
{
    std::string lines;
    size_t at = 0;
    while ((at = output.find("Report: ", at)) != std::string::npos)
    {
        const size_t end = output.find('\n', at);
        // On a last line with no newline, end is npos: substr takes the rest, and the next search
        // from npos ends the loop.
        lines += output.substr(at, end - at) + "\n";
        at = end;
    }
    return lines;
}

std::string Line(const std::string& output, const std::string& start)
{
    const size_t at = output.find(start);
    return at == std::string::npos ? std::string() : output.substr(at, output.find('\n', at) - at);
}

size_t Count(const std::string& output, const std::string& text)
{
    size_t found = 0;
    // The search resumes after the whole match, so overlaps are not counted: "aa" in "aaaa" gives
    // 2.
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + text.size()))
        ++found;
    return found;
}

std::vector<uint8_t> ReadPNG(const fs::path& path, int& width, int& height)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> pixels;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return pixels;
    // The format must be set before PNG_IMAGE_SIZE, which works out the buffer from it: four bytes
    // a pixel here.
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        pixels.clear();
    // Reached even when decoding failed, so callers tell failure by the empty vector, not by the
    // size. If the header could not be read, width and height keep the caller's values.
    width = int(image.width);
    height = int(image.height);
    return pixels;
}

const ShownText* Layout::Find(const std::string& name) const
{
    for (const ShownText& t : texts)
        if (t.name == name)
            return &t;
    return nullptr;
}

Layout ReadLayout(const std::string& output, size_t before)
{
    Layout layout;
    const size_t start = output.rfind("Layout: screen ", before);
    if (start == std::string::npos)
        return layout;
    std::sscanf(output.c_str() + start, "Layout: screen %d %d", &layout.width, &layout.height);
    // The report's lines follow one another; the next screen line starts
    // another frame's.
    const size_t end = output.find("Layout: screen ", start + 1);
    // For the last report end is npos, so the texts are read up to the end of the output.
    for (size_t at = output.find("Layout: text \"", start); at != std::string::npos && at < end;
         at = output.find("Layout: text \"", at + 1))
    {
        const std::string line = output.substr(at, output.find('\n', at) - at);
        ShownText t;
        // 14 is the length of the prefix up to and including the opening quote. In: Layout: text
        // "Score" "12" at 10 20, the name ends at 19, the text starts at 22 and ends at 24.
        const size_t nameEnd = line.find('"', 14);
        t.name = line.substr(14, nameEnd - 14);
        const size_t textStart = line.find('"', nameEnd + 1) + 1;
        // Searching for the quote together with " at " lets a shown text contain quotes of its
        // own.
        const size_t textEnd = line.find("\" at ", textStart);
        t.text = line.substr(textStart, textEnd - textStart);
        std::sscanf(line.c_str() + textEnd, "\" at %f %f size %f %f magnified %f", &t.x, &t.y, &t.width, &t.height,
                    &t.magnified);
        // Searched from the back, as the shown text may hold the same word. A line without the
        // colour keeps the white default.
        if (const size_t ink = line.rfind(" ink "); ink != std::string::npos)
            std::sscanf(line.c_str() + ink, " ink %d %d %d", &t.ink[0], &t.ink[1], &t.ink[2]);
        layout.texts.push_back(t);
    }
    return layout;
}

std::string SeededRunOptions(int seed)
{
    return "--seed " + std::to_string(seed) + " --virtual-time --input-script " + ShellQuote(QUARN_DEFAULT_INPUT_SCRIPT);
}

std::string ShortSessionOptions()
{
    return "--seed 1 --virtual-time --input-script " + ShellQuote(QUARN_SHORT_SESSION_SCRIPT);
}

const char* const kSmallScreenProfile = "screen.size = 375 x 667\nscreen.scale = 0.5\nscreen.native_scale = 0.5\n";

std::vector<fs::path> SaveFiles(const fs::path& documents)
{
    std::vector<fs::path> saves;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives no entries instead of an
    // exception. The order of the files is unspecified.
    for (const auto& entry : fs::directory_iterator(documents, error))
        if (entry.path().extension() == ".sav")
            saves.push_back(entry.path());
    return saves;
}
} // namespace playertest

namespace
{
// The variables a test set for its own players, taken back when it ends so
// that the next test of the same process draws as it asks.
std::vector<const char*> g_SetForTheTest;

void SetForTheTest(const char* name)
{
    // A value already in the environment wins and is not recorded, so TearDown leaves it alone.
    // This also keeps a second call from recording the name twice.
    if (std::getenv(name) != nullptr)
        return;
    setenv(name, "1", 1);
    g_SetForTheTest.push_back(name);
}
} // namespace

void PlayerProgram::DrawNoPixels()
{
    SetForTheTest("LP_NO_RAST");
}

void PlayerProgram::FillCapturedFramesOnly()
{
    SetForTheTest("QUARN_FILL_CAPTURED_FRAMES_ONLY");
}

void PlayerProgram::SetUp()
{
    // Each player's software renderer draws with two threads unless the
    // environment gives its own count: ctest runs several player tests at
    // once, and llvmpipe would otherwise start a thread per processor in each.
    // (None, one or two threads cost a player the same processor time; two
    // end its run soonest.)
    setenv("LP_NUM_THREADS", "2", 0);
    ASSERT_FALSE(m_Folder.Path().empty());
    m_Root = m_Folder.Path();
    m_Data = m_Root / "bundle" / "Data";
    std::filesystem::create_directories(m_Data);
    const ProgramRun made = RunProgram(std::string(QUARN_MAKE_DATA_PROGRAM) + " " + ShellQuote(m_Data));
    ASSERT_EQ(made.status, 0) << made.output;
    // The temporary stream closes at the end of this statement, so the profile is complete before
    // a player starts.
    std::ofstream(m_Root / "bundle" / "small-screen.profile") << playertest::kSmallScreenProfile;
}

void PlayerProgram::TearDown()
{
    for (const char* name : g_SetForTheTest)
        unsetenv(name);
    g_SetForTheTest.clear();
}

ProgramRun PlayerProgram::RunPlayer(const std::string& extra)
{
    return RunPlayerAt("home", extra);
}

ProgramRun PlayerProgram::RunPlayerAt(const std::string& home, const std::string& extra)
{
    // Joining with an absolute path yields that path alone, so home may be a name under m_Root or
    // a full path.
    return RunProgram(PlayerCommand(m_Root / home, extra));
}

std::string PlayerProgram::PlayerCommand(const std::filesystem::path& home, const std::string& extra) const
{
    // The extra options are appended as they are, so callers quote the paths in them.
    return std::string(QUARN_PLAYER_PROGRAM) + " --data " + ShellQuote(m_Data) + " --data-home " + ShellQuote(home) +
           " " + extra;
}

std::string PlayerProgram::SmallScreen() const
{
    return "--profile " + ShellQuote(m_Root / "bundle" / "small-screen.profile");
}

std::vector<ProgramRun> PlayerProgram::RunPlayersAtOnce(const std::vector<std::string>& homes,
                                                        const std::vector<std::string>& options)
{
    std::vector<std::future<ProgramRun>> running;
    // The async policy gives each run its own thread; the default one could put a run off until
    // get() and play them in turn. The shorter list sets the number of runs.
    for (size_t i = 0; i < homes.size() && i < options.size(); ++i)
        running.push_back(std::async(std::launch::async, [this, home = homes[i], extra = options[i]] {
            return RunPlayerAt(home, extra);
        }));
    std::vector<ProgramRun> runs;
    // Waiting in starting order, not finishing order, keeps runs[i] the result of homes[i].
    for (std::future<ProgramRun>& run : running)
        runs.push_back(run.get());
    return runs;
}

ProgramRun PlayerProgram::PlayRenderCheck(const std::string& extra)
{
    const std::filesystem::path check = m_Root / "check" / "Data";
    std::filesystem::create_directories(check);
    const ProgramRun made = RunProgram(std::string(QUARN_MAKE_DATA_PROGRAM) + " --render-check " + ShellQuote(check));
    // ASSERT macros need a void function, so the failure is recorded here and the failed run
    // returned for the caller to check.
    EXPECT_EQ(made.status, 0) << made.output;
    if (made.status != 0)
        return made;
    return RunProgram(std::string(QUARN_PLAYER_PROGRAM) + " --data " + ShellQuote(check) + " --data-home " +
                      ShellQuote(m_Root / "home") + " " + extra);
}

void PlayerProgram::ExpectInOrder(const std::string& output, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines)
    {
        const size_t found = output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing (in order): " << line << "\n--- output ---\n" << output;
        // Moving past the match means a text listed twice must appear twice.
        at = found + line.size();
    }
}
