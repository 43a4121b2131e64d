// What the player's audio outputs write: a WAV path that cannot be written,
// and the sound card reached through an ALSA configuration of the test's own.
#include "tests/support/RunProgram.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
class AudioOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quarn-audio-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        m_Data = m_Root / "bundle" / "Data";
        fs::create_directories(m_Data);
        const ProgramRun made = RunProgram(std::string(QUARN_MAKE_DATA_PROGRAM) + " " + ShellQuote(m_Data));
        ASSERT_EQ(made.status, 0) << made.output;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_Root, ignored);
    }
    ProgramRun RunPlayer(const std::string& extra, const std::string& environment = {})
    {
        return RunProgram(environment + std::string(QUARN_PLAYER_PROGRAM) + " --data " + ShellQuote(m_Data) +
                          " --data-home " + ShellQuote(m_Root / "home") + " " + extra);
    }

    fs::path m_Root;
    fs::path m_Data;
};

// A WAV output that cannot be written ends the player at start, with a line
// that names the path and says why.
TEST_F(AudioOutput, AnUnwritableWavPathIsRefusedAtStart)
{
    const std::string path = (m_Root / "no such folder" / "run.wav").string();
    const ProgramRun run = RunPlayer("--frames 5 --audio-output wav " + ShellQuote(path));
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("cannot write the WAV output " + path + ": No such file or directory"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("-> applicationDidFinishLaunching"), std::string::npos) << run.output;
}

// The sound card through ALSA with no card: the test's own configuration
// makes ALSA's `default` device a file; the player plays on it, says so, and
// the mix (floats, interleaved stereo) arrives there.
TEST_F(AudioOutput, TheDeviceOutputPlaysTheMixThroughAlsasDefaultDevice)
{
    const fs::path raw = m_Root / "card.raw";
    const fs::path config = m_Root / "asound.conf";
    {
        std::ofstream out(config);
        out << "pcm.!default {\n  type file\n  slave.pcm { type null }\n  file \"" << raw.string()
            << "\"\n  format \"raw\"\n}\n";
    }
    const ProgramRun run =
        RunPlayer("--virtual-time --frames 600 --audio-output device", "ALSA_CONFIG_PATH=" + ShellQuote(config) + " ");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string said = "Audio output: playing on the sound device \"default\" (2 channels at 48000 Hz)";
    const size_t first = run.output.find(said);
    EXPECT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(said, first + 1), std::string::npos) << "said once\n" << run.output;
    EXPECT_EQ(run.output.find("FMOD failed"), std::string::npos) << run.output;
    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 48000u * 8u) << "at least a second of the mix";
    size_t heard = 0;
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
    {
        float sample = 0.0f;
        std::memcpy(&sample, &bytes[at], 4);
        heard += std::fabs(sample) > 1e-3f ? 1 : 0;
    }
    EXPECT_GT(heard, 48000u) << "the title music";
}
} // namespace
