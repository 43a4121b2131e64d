// What the player's audio outputs write: the seeded run's WAV file read back
// as any tool reads it (checked in the scripted-run test, whose first run
// writes it), a WAV path that cannot be written, and the sound card reached
// through an ALSA configuration of the test's own.
#include "PlayerRun.h"
#include "SeededRunSound.h"
#include "tests/support/RunProgram.h"
#include "tests/support/SoundFile.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The bands a sound's spectrum is measured in.
const double kBandEdges[] = {20, 150, 500, 1200, 3000, 8000, 20000};
const char* const kBandNames[] = {"below 150 Hz", "150-500 Hz", "500-1200 Hz", "1.2-3 kHz", "3-8 kHz", "above 8 kHz"};
const int kBands = 6;

// The power in each band of the frames [first, first + count) of the mix
// (both channels summed), through a Hann window.
std::vector<double> BandPower(const SoundFile& file, int64_t first, int64_t count)
{
    size_t n = 1;
    while (n < size_t(count))
        n <<= 1;
    std::vector<std::complex<double>> a(n);
    for (int64_t i = 0; i < count; ++i)
    {
        const int64_t frame = std::clamp<int64_t>(first + i, 0, file.frames - 1);
        double v = 0.0;
        for (int c = 0; c < file.channels; ++c)
            v += file.samples[size_t(frame) * size_t(file.channels) + size_t(c)];
        a[size_t(i)] = v * (0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(count - 1)));
    }
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1)
    {
        const std::complex<double> step = std::polar(1.0, -2.0 * M_PI / double(length));
        for (size_t i = 0; i < n; i += length)
        {
            std::complex<double> w = 1.0;
            for (size_t j = 0; j < length / 2; ++j, w *= step)
            {
                const std::complex<double> u = a[i + j], v = a[i + j + length / 2] * w;
                a[i + j] = u + v;
                a[i + j + length / 2] = u - v;
            }
        }
    }
    std::vector<double> bands(kBands, 0.0);
    for (size_t k = 1; k < n / 2; ++k)
    {
        const double frequency = double(k) * double(file.rate) / double(n);
        for (int b = 0; b < kBands; ++b)
            if (frequency >= kBandEdges[b] && frequency < kBandEdges[b + 1])
                bands[size_t(b)] += std::norm(a[k]);
    }
    return bands;
}

int Loudest(const std::vector<double>& bands)
{
    return int(std::max_element(bands.begin(), bands.end()) - bands.begin());
}

// The level of the frames [first, first + count) in dBFS: peak and RMS.
std::pair<double, double> Level(const SoundFile& file, int64_t first, int64_t count)
{
    double peak = 0.0, sum = 0.0;
    const size_t begin = size_t(std::max<int64_t>(first, 0)) * size_t(file.channels);
    const size_t end = std::min(file.samples.size(), size_t(first + count) * size_t(file.channels));
    for (size_t i = begin; i < end; ++i)
    {
        peak = std::max(peak, double(std::fabs(file.samples[i])));
        sum += double(file.samples[i]) * double(file.samples[i]);
    }
    const double rms = end > begin ? std::sqrt(sum / double(end - begin)) : 0.0;
    return {20.0 * std::log10(std::max(peak, 1e-9)), 20.0 * std::log10(std::max(rms, 1e-9))};
}

// The moments (" at T s") of the log's lines that start with the prefix, in
// the order they came.
std::vector<double> Moments(const std::string& output, const std::string& prefix)
{
    std::vector<double> moments;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0 && line.rfind(" at ") != std::string::npos)
            moments.push_back(std::stod(line.substr(line.rfind(" at ") + 4)));
    return moments;
}

double Rms(const SoundFile& file, double from, double to)
{
    return Level(file, int64_t(from * file.rate), int64_t((to - from) * file.rate)).second;
}

} // namespace

std::string playertest::WavOutputOption(const fs::path& wav) { return "--audio-output wav " + ShellQuote(wav); }

// At the moments the run's log gives for a coin, a jump, a landing and the
// crash, the sound that starts over the music has a band of its own.
void playertest::CheckSeededRunSound(const fs::path& wav, const std::string& output)
{
    const SoundFile file = ReadSoundFile(wav.string());
    ASSERT_TRUE(file.opened) << file.error;
    EXPECT_EQ(file.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_EQ(file.channels, 2);
    ASSERT_EQ(file.samples.size(), size_t(file.frames) * 2u);
    // The kit plays from start-up to the close after the script's end: the
    // run's whole virtual time.
    const size_t done = output.find("-> input script done at ");
    ASSERT_NE(done, std::string::npos) << output;
    const double seconds = std::stod(output.substr(done + std::strlen("-> input script done at ")));
    EXPECT_EQ(file.frames, int64_t(std::llround(seconds * file.rate)));
    const size_t clipped = size_t(std::count_if(file.samples.begin(), file.samples.end(),
                                                [](float s) { return std::fabs(s) >= 32767.0f / 32768.0f; }));
    EXPECT_EQ(clipped, 0u);

    // The moments of the sounds: "Report: sound "<clip>" at T s".
    const std::map<std::string, std::string> kinds = {{"\"coin\"", "coin"},
                                                      {"\"ski jump\"", "jump"},
                                                      {"\"ride jump", "jump"},
                                                      {"\"ski landing\"", "landing"},
                                                      {"\"crash\"", "crash"}};
    std::map<std::string, std::vector<double>> moments;
    std::vector<double> every;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
        const std::string prefix = "Report: sound ";
        if (line.rfind(prefix, 0) != 0)
            continue;
        const double at = std::stod(line.substr(line.rfind(" at ") + 4));
        every.push_back(at);
        for (const auto& [clip, kind] : kinds)
            if (line.compare(prefix.size(), clip.size(), clip) == 0)
                moments[kind].push_back(at);
    }
    // Each sound is measured where no other starts near it (none in the
    // 0.2 s before it, none in its window): over 80 ms from just after it
    // starts (the mix of a frame plays from the next update on), less the
    // 80 ms before it (the music and the skis' swish).
    const int64_t window = file.rate * 8 / 100;
    std::map<std::string, int> bands;
    std::map<std::string, double> loudness;  // RMS, dBFS
    for (const std::string kind : {"coin", "jump", "landing", "crash"})
    {
        ASSERT_FALSE(moments[kind].empty()) << "no " << kind << " in the run\n" << output;
        bool measured = false;
        for (double at : moments[kind])
        {
            const bool alone = std::none_of(every.begin(), every.end(), [&](double other) {
                return other != at && other > at - 0.2 && other < at + 0.095;
            });
            if (!alone)
                continue;
            const int64_t frame = int64_t(at * file.rate);
            const std::vector<double> under = BandPower(file, frame - window - file.rate / 200, window);
            std::vector<double> over = BandPower(file, frame + file.rate * 15 / 1000, window);
            for (int b = 0; b < kBands; ++b)
                over[size_t(b)] = std::max(0.0, over[size_t(b)] - under[size_t(b)]);
            bands[kind] = Loudest(over);
            const std::pair<double, double> level = Level(file, frame, window);
            loudness[kind] = level.second;
            std::printf("%s at %.2f s: loudest in %s, peak %.1f dBFS, RMS %.1f dBFS\n", kind.c_str(), at,
                        kBandNames[bands[kind]], level.first, level.second);
            measured = true;
            break;
        }
        EXPECT_TRUE(measured) << "every " << kind << " has another sound near it";
    }
    // The music alone: the title, before anything is touched.
    const std::vector<double> music = BandPower(file, int64_t(4.0 * file.rate), int64_t(4.0 * file.rate));
    const std::pair<double, double> musicLevel = Level(file, int64_t(4.0 * file.rate), int64_t(4.0 * file.rate));
    std::printf("title music: loudest in %s, peak %.1f dBFS, RMS %.1f dBFS\n", kBandNames[Loudest(music)],
                musicLevel.first, musicLevel.second);
    EXPECT_STREQ(kBandNames[Loudest(music)], "150-500 Hz") << "the pad and the bass";
    // The music sits under the effects.
    for (const auto& [kind, rms] : loudness)
        EXPECT_GT(rms, musicLevel.second + 6.0) << kind;
    const std::map<std::string, std::string> expected = {
        {"coin", "1.2-3 kHz"}, {"jump", "3-8 kHz"}, {"landing", "below 150 Hz"}, {"crash", "500-1200 Hz"}};
    for (const auto& [kind, band] : expected)
    {
        if (bands.count(kind) != 0)
        {
            EXPECT_STREQ(kBandNames[bands[kind]], band.c_str()) << kind;
        }
    }

    // A landing's thump sounds once, not for as long as the skier rides: at
    // a landing with no sound in the second before it and none of another
    // clip in the second after it, the low band stays far below the thump's
    // once the thump has rung.
    bool landingMeasured = false;
    for (double at : moments["landing"])
    {
        const bool alone = std::none_of(every.begin(), every.end(), [&](double other) {
            return other > at - 1.0 && other < at;
        }) && std::none_of(every.begin(), every.end(), [&](double other) {
            return other > at && other < at + 1.0 &&
                   std::find(moments["landing"].begin(), moments["landing"].end(), other) == moments["landing"].end();
        });
        if (!alone)
            continue;
        const int64_t frame = int64_t(at * file.rate);
        const double under = BandPower(file, frame - window - file.rate / 200, window)[0];
        const double thump = BandPower(file, frame + file.rate * 15 / 1000, window)[0] - under;
        double after = 0.0;
        for (int64_t from = frame + file.rate / 5; from + window <= frame + file.rate; from += window / 2)
            after = std::max(after, BandPower(file, from, window)[0] - under);
        std::printf("landing at %.2f s: low band power %.1f dB over what was before it, at most %.1f dB in the "
                    "second after\n",
                    at, 10.0 * std::log10(std::max(thump, 1e-12)), 10.0 * std::log10(std::max(after, 1e-12)));
        EXPECT_LT(after, thump / 10.0) << "the landing at " << at << " s thumps again";
        landingMeasured = true;
        break;
    }
    EXPECT_TRUE(landingMeasured) << "every landing has another sound in the second before it or after it";

    // Where the log says a sound starts, it is heard: no quieter than the
    // title music less 10 dB, and a click over the shop's music at least
    // 10 dB above the 0.2 s before it in a band of its own. The game-over
    // sting at the run's end (over the run's own sounds), the click of the
    // shop's tab, of the tile tapped on its row (the script's tap on the
    // second character, which ends at 140.1 s: the row knows a tap from a
    // drag when the finger lifts) and of its exit.
    const struct
    {
        const char* line;  // the log's line, or none for the moment below
        double moment;
        const char* what;
        double length;  // seconds measured from just before the moment
        bool click;
    } heard[] = {{"Report: state RunOver at ", 0.0, "the game-over sting", 1.5, false},
                 {"Report: shop category 2 ", 0.0, "the click of the shop's tab", 0.13, true},
                 {nullptr, 140.1, "the click of the shop's tile", 0.13, true},
                 {"Report: state Leaving at ", 0.0, "the click of the shop's exit", 0.13, true}};
    for (const auto& sound : heard)
    {
        std::vector<double> at = {sound.moment};
        if (sound.line != nullptr)
            at = Moments(output, sound.line);
        ASSERT_FALSE(at.empty()) << sound.line << "\n" << output;
        const double before = Rms(file, at[0] - 0.25, at[0] - 0.05);
        const double during = Rms(file, at[0] - 0.05, at[0] - 0.05 + sound.length);
        std::printf("%s at %.2f s: RMS %.1f dBFS, %.1f dBFS before\n", sound.what, at[0], during, before);
        EXPECT_GT(during, musicLevel.second - 10.0) << sound.what;
        if (sound.click)
        {
            // The band's power per frame over the same two spans as the
            // levels above.
            const int64_t under = int64_t(0.2 * file.rate), over = int64_t(sound.length * file.rate);
            const std::vector<double> before = BandPower(file, int64_t((at[0] - 0.25) * file.rate), under);
            const std::vector<double> during = BandPower(file, int64_t((at[0] - 0.05) * file.rate), over);
            double rise = 0.0;
            for (int b = 0; b < kBands; ++b)
                rise = std::max(rise, (during[size_t(b)] / double(over)) /
                                          std::max(before[size_t(b)] / double(under), 1e-12));
            std::printf("%s: %.1f dB above what was before it in its band\n", sound.what, 10.0 * std::log10(rise));
            EXPECT_GT(10.0 * std::log10(rise), 10.0) << sound.what;
        }
    }

    // The shop's music comes with its browsing: from 0.6 s after the shop
    // opened (its fade-in half done) to before the tab's tap, in the
    // music's band and no more than 6 dB under the title music.
    const std::vector<double> shopOpened = Moments(output, "Report: shop opened, coins ");
    ASSERT_FALSE(shopOpened.empty()) << output;
    const std::vector<double> shopMusic =
        BandPower(file, int64_t((shopOpened[0] + 0.6) * file.rate), int64_t(0.8 * file.rate));
    const double shopMusicLevel = Rms(file, shopOpened[0] + 0.6, shopOpened[0] + 1.4);
    std::printf("the shop's music at %.2f s: loudest in %s, RMS %.1f dBFS\n", shopOpened[0] + 0.6,
                kBandNames[Loudest(shopMusic)], shopMusicLevel);
    EXPECT_STREQ(kBandNames[Loudest(shopMusic)], "150-500 Hz");
    EXPECT_GT(shopMusicLevel, musicLevel.second - 6.0) << "the shop is silent as it opens";

    // The title after the run has its music again: from a second and a half
    // after the title comes back (its fade-in done), in the music's band and
    // within 3 dB of the title music before the run.
    const std::vector<double> titles = Moments(output, "Report: state TitleIntro at ");
    ASSERT_EQ(titles.size(), 2u) << output;
    const int64_t titleAgain = int64_t((titles[1] + 1.5) * file.rate);
    const std::vector<double> again = BandPower(file, titleAgain, int64_t(2.5 * file.rate));
    const double againLevel = Level(file, titleAgain, int64_t(2.5 * file.rate)).second;
    std::printf("title music after the run: loudest in %s, RMS %.1f dBFS\n", kBandNames[Loudest(again)], againLevel);
    EXPECT_STREQ(kBandNames[Loudest(again)], "150-500 Hz");
    EXPECT_NEAR(againLevel, musicLevel.second, 3.0);
}

// A WAV output that cannot be written ends the player at start, with a line
// that names the path and says why.
TEST_F(PlayerProgram, AnUnwritableWavPathIsRefusedAtStart)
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
TEST_F(PlayerProgram, TheDeviceOutputPlaysTheMixThroughAlsasDefaultDevice)
{
    const fs::path raw = m_Root / "card.raw";
    const fs::path config = m_Root / "asound.conf";
    {
        std::ofstream out(config);
        out << "pcm.!default {\n  type file\n  slave.pcm { type null }\n  file \"" << raw.string()
            << "\"\n  format \"raw\"\n}\n";
    }
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    // The device plays in real time, so the run keeps the real clock; it
    // ends at a time of that clock (a script of one wait), not after a count
    // of frames, whose length the machine's load decides. The title, whose
    // music the check hears, comes after the boot scene's 2.4 s and the
    // first level's load; under the sanitizers those take seconds more.
    const fs::path script = m_Root / "wait.txt";
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    std::ofstream(script) << "20.0 wait\n";
#else
    std::ofstream(script) << "6.0 wait\n";
#endif
    const ProgramRun run =
        RunPlayer(SmallScreen() + " --frames 100000 --input-script " + ShellQuote(script) + " --audio-output device");
    unsetenv("ALSA_CONFIG_PATH");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_NE(run.output.find("Report: state Title"), std::string::npos) << "the title came before the end\n"
                                                                          << run.output;
    const std::string said = "Audio output: playing on the sound device \"default\" (2 channels at 48000 Hz)";
    const size_t first = run.output.find(said);
    EXPECT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(said, first + 1), std::string::npos) << "said once\n" << run.output;
    EXPECT_EQ(run.output.find("FMOD failed"), std::string::npos) << run.output;
    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 48000u * 8u) << "at least a second of the mix";
    // The music from its first sound to the run's end: how much of it the
    // device got is the part of the run after the title, which the load
    // decides; that it sounds all along once it started does not.
    size_t heard = 0, start = 0, samples = 0;
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4, ++samples)
    {
        float sample = 0.0f;
        std::memcpy(&sample, &bytes[at], 4);
        if (std::fabs(sample) > 1e-3f && heard++ == 0)
            start = samples;
    }
    ASSERT_GT(heard, 4800u) << "the title music reached the device";
    EXPECT_GT(double(heard), 0.5 * double(samples - start)) << heard << " of " << samples - start << " samples";
}
