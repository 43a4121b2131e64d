// MPEG layers 2 and 3: lengths with the encoder's gapless info, samples
// within the codec's tolerance, frame-accurate positions, the search and
// ignore-tags modes.
#include "KitTestSupport.h"
#include "MpegFixtures.h"
#include "platform/fmod/FmodDecode.h"
#include "platform/fmod/FmodSoundBank.h"
#include "tests/support/TempFolder.h"
#include <algorithm>
#include <chrono>
#include <thread>

namespace
{
using fixtures::Clip;

class MpegTest : public kittest::KitTest
{
protected:
    FMOD::RESULT Open(const std::vector<uint8_t>& bytes, FMOD::MODE mode, FMOD::Sound** sound)
    {
        FMOD::CREATESOUNDEXINFO info;
        info.cbsize = sizeof(info);
        info.length = unsigned(bytes.size());
        return system->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD::OPENMEMORY | FMOD::_2D | mode,
                                   &info, sound);
    }
    // Returns the mixed output as interleaved stereo, so frame f sits at indexes 2 * f and 2 * f +
    // 1. The channel starts paused so that the seek to from, counted in PCM frames, takes effect
    // before anything is mixed.
    std::vector<float> Played(FMOD::Sound* sound, unsigned frames, unsigned from = 0)
    {
        FMOD::Channel* channel = Play(sound, true);
        if (from != 0)
        {
            EXPECT_EQ(channel->setPosition(from, FMOD::TIMEUNIT_PCM), FMOD::OK);
        }
        channel->setPaused(false);
        std::vector<float> mixed = Pump(frames);
        channel->stop();
        return mixed;
    }
    unsigned Length(FMOD::Sound* sound)
    {
        unsigned length = 0;
        EXPECT_EQ(sound->getLength(&length, FMOD::TIMEUNIT_PCM), FMOD::OK);
        return length;
    }
    // Largest absolute difference over the half-open range from..to, which counts interleaved
    // samples, not frames. The range is cut to the shorter vector and an empty one gives 0, so
    // callers check lengths separately.
    static double MaxError(const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to)
    {
        double worst = 0.0;
        for (size_t i = from; i < to && i < a.size() && i < b.size(); ++i)
            worst = std::max(worst, double(std::fabs(a[i] - b[i])));
        return worst;
    }
};

TEST_F(MpegTest, Mp3DecodesGaplessWithFrameAccuratePositions)
{
    const Clip clip = fixtures::Mp3();
    FMOD::Sound* sample = nullptr;
    ASSERT_EQ(Open(clip.file, FMOD::CREATESAMPLE | FMOD::ACCURATETIME, &sample), FMOD::OK);
    FMOD::SOUND_TYPE type = FMOD::SOUND_TYPE_UNKNOWN;
    sample->getFormat(&type, nullptr, nullptr, nullptr);
    EXPECT_EQ(type, FMOD::SOUND_TYPE_MPEG);
    EXPECT_EQ(Length(sample), 24000u);
    const std::vector<float> decoded = Played(sample, 24000);
    // MP3 is lossy, so the source is matched loosely: 0.03 is about 983 steps of 16 bits, against
    // a tone peak of 12000.
    EXPECT_LT(MaxError(decoded, clip.samples, 0, clip.samples.size()), 0.03);
    // A stream and a compressed sample give the same, from the start and
    // from a position.
    for (FMOD::MODE mode : {FMOD::CREATESTREAM, FMOD::CREATECOMPRESSEDSAMPLE})
    {
        FMOD::Sound* other = nullptr;
        ASSERT_EQ(Open(clip.file, mode, &other), FMOD::OK);
        EXPECT_EQ(Length(other), 24000u);
        // From here the reference is the decoded sample, not the source. All modes decode the same
        // bytes, so the limit can be far tighter than the codec's own error.
        EXPECT_LT(MaxError(Played(other, 24000), decoded, 0, decoded.size()), 1e-6);
        // Frame 13001 lies inside an MPEG frame (11 * 1152 = 12672, plus 329), so a seek that
        // lands on a frame boundary would fail. The 5000 frames played are the 10000 samples
        // compared.
        const std::vector<float> tail = Played(other, 5000, 13001);
        EXPECT_LT(MaxError(tail, std::vector<float>(decoded.begin() + 2 * 13001, decoded.end()), 0, 10000), 1e-5);
        other->release();
    }
    sample->release();
}

TEST_F(MpegTest, Mp2DecodesWithinTheCodecsTolerance)
{
    const Clip clip = fixtures::Mp2();
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(Open(clip.file, FMOD::CREATESAMPLE, &sound), FMOD::OK);
    // Without gapless info the length is whole frames of 1152.
    const unsigned length = Length(sound);
    // The source's 24000 frames are 20.8 MPEG frames, so the smallest length that passes both
    // checks is 21 * 1152 = 24192.
    EXPECT_GE(length, 24000u);
    EXPECT_EQ(length % 1152, 0u);
    // Layer II's filter bank delays the signal by 481 frames.
    const std::vector<float> decoded = Played(sound, length);
    // 481 frames of silence, 962 samples, put the source in line with the delayed output.
    std::vector<float> shifted(2 * 481, 0.0f);
    shifted.insert(shifted.end(), clip.samples.begin(), clip.samples.end());
    // Compares frames 2000 to 20000, keeping clear of the codec's start and of the padded end.
    EXPECT_LT(MaxError(decoded, shifted, 2 * 2000, 2 * 20000), 0.03);
    FMOD::Sound* stream = nullptr;
    ASSERT_EQ(Open(clip.file, FMOD::CREATESTREAM, &stream), FMOD::OK);
    // Again a position inside an MPEG frame: 7777 = 6 * 1152 + 865.
    const std::vector<float> tail = Played(stream, 3000, 7777);
    EXPECT_LT(MaxError(tail, std::vector<float>(decoded.begin() + 2 * 7777, decoded.end()), 0, 6000), 1e-5);
    stream->release();
    sound->release();
}

TEST_F(MpegTest, SearchFindsFramesBehindJunkAndTagsAreSkipped)
{
    const Clip clip = fixtures::Mp3(4800);
    // The filler holds no 0xFF byte, so no MPEG frame sync can appear within it; the first real
    // frame starts at offset 777.
    std::vector<uint8_t> junk(777, 0x21);
    junk.insert(junk.end(), clip.file.begin(), clip.file.end());
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(Open(junk, FMOD::CREATESAMPLE, &sound), FMOD::ERR_FORMAT);
    ASSERT_EQ(Open(junk, FMOD::CREATESAMPLE | FMOD::MPEGSEARCH, &sound), FMOD::OK);
    // The exact length shows that the gapless tag is still found and applied when the frames start
    // behind the junk.
    EXPECT_EQ(Length(sound), 4800u);
    sound->release();

    // An ID3v2 tag of 300 bytes before the frames.
    std::vector<uint8_t> tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 2, 44};
    tagged.resize(310, 0);
    // One title frame of 15 bytes: a 10-byte frame header, then the 5 bytes its size field gives,
    // an encoding byte and "Song". The other 285 bytes of the tag stay zero as padding.
    std::memcpy(tagged.data() + 10, "TIT2\0\0\0\x05\0\0\0Song", 15);
    tagged.insert(tagged.end(), clip.file.begin(), clip.file.end());
    for (FMOD::MODE mode : {FMOD::MODE(0), FMOD::MODE(FMOD::IGNORETAGS)})
    {
        ASSERT_EQ(Open(tagged, FMOD::CREATESAMPLE | mode, &sound), FMOD::OK) << mode;
        EXPECT_EQ(Length(sound), 4800u);
        sound->release();
    }
    EXPECT_EQ(FMOD::kit::DetectSoundType(tagged.data(), tagged.size(), false), FMOD::SOUND_TYPE_MPEG);
    const Clip mp2 = fixtures::Mp2(4800);
    EXPECT_EQ(FMOD::kit::DetectSoundType(mp2.file.data(), mp2.file.size(), false), FMOD::SOUND_TYPE_MPEG);
}
} // namespace

namespace
{
// A container with an MPEG sub-sound between two PCM ones, opened blocking
// and in the background: the MPEG one plays as the file does.
TEST_F(MpegTest, ContainerOpensMpegSubSounds)
{
    const Clip clip = fixtures::Mp3(9600);
    std::vector<FMOD::SoundBankPart> parts(3);
    // The outer parts are mono 16-bit PCM, so 10 frames take exactly the 20 bytes assigned. They
    // give the MPEG part neighbours on both sides, so a wrong offset or size would reach into
    // other data.
    for (int i : {0, 2})
    {
        parts[size_t(i)].entry.format = FMOD::SOUND_FORMAT_PCM16;
        parts[size_t(i)].entry.channels = 1;
        parts[size_t(i)].entry.frequency = 48000;
        parts[size_t(i)].entry.frames = 10;
        parts[size_t(i)].bytes.assign(20, 1);
    }
    parts[1].entry.format = FMOD::SOUND_FORMAT_MPEG;
    parts[1].entry.channels = 2;
    parts[1].entry.frequency = 48000;
    parts[1].entry.frames = 9600;
    parts[1].bytes = clip.file;
    const std::vector<uint8_t> bank = FMOD::WriteSoundBank(parts);
    FMOD::Sound* file = nullptr;
    ASSERT_EQ(Open(clip.file, FMOD::CREATESAMPLE, &file), FMOD::OK);
    // Plays 100 frames more than the clip's 9600, so what follows the end is compared as well.
    const std::vector<float> expected = Played(file, 9700);
    file->release();
    for (FMOD::MODE mode : {FMOD::MODE(FMOD::CREATESAMPLE), FMOD::MODE(FMOD::CREATECOMPRESSEDSAMPLE | FMOD::NONBLOCKING),
                            FMOD::MODE(FMOD::CREATESTREAM | FMOD::NONBLOCKING)})
    {
        SCOPED_TRACE(mode);
        FMOD::Sound* container = nullptr;
        ASSERT_EQ(Open(bank, mode, &container), FMOD::OK);
        FMOD::OPENSTATE state = FMOD::OPENSTATE_LOADING;
        // Polls up to 2000 times with a 1 ms sleep, so a background open that hangs fails the
        // check below instead of blocking the run. A blocking open leaves the loop as soon as its
        // state is read as ready.
        for (int i = 0; i < 2000 && state == FMOD::OPENSTATE_LOADING; ++i)
        {
            container->getOpenState(&state, nullptr, nullptr, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(state, FMOD::OPENSTATE_READY);
        FMOD::Sound* sub = nullptr;
        ASSERT_EQ(container->getSubSound(1, &sub), FMOD::OK);
        EXPECT_EQ(Length(sub), 9600u);
        EXPECT_LT(MaxError(Played(sub, 9700), expected, 0, expected.size()), 1e-6);
        // The sub-sound came from the container and is not released by itself.
        container->release();
    }
}
} // namespace

namespace
{
// Returns an empty vector when the file can't be opened. The "rb" mode keeps the bytes unchanged
// on platforms that translate line ends.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        uint8_t buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(file);
    }
    return bytes;
}

// The WAV writer's file of an MP3 and a WAV clip played for half a second of
// virtual time is the same whether the clip is a sample, a compressed sample
// or a stream.
TEST(MpegOutput, EveryOpeningModeWritesTheSameFile)
{
    TempFolder folder;
    const std::string path = folder / "kit-modes.wav";
    for (const std::vector<uint8_t>& clip : {fixtures::Mp3(24000).file, fixtures::PcmWav(24, 24000).file})
    {
        std::vector<std::vector<uint8_t>> files;
        for (FMOD::MODE mode : {FMOD::CREATESAMPLE, FMOD::CREATECOMPRESSEDSAMPLE, FMOD::CREATESTREAM})
        {
            // Time goes back to zero before the clock and output are set and the system is
            // created, so each mode starts from the same state.
            kittest::VirtualTime() = 0.0;
            FMOD::Host_SetClock(&kittest::ReadVirtualTime, nullptr);
            ASSERT_EQ(FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_WAVWRITER, path.c_str()), FMOD::OK);
            FMOD::System* system = nullptr;
            ASSERT_EQ(FMOD::System_Create(&system), FMOD::OK);
            ASSERT_EQ(system->init(8, 0, nullptr), FMOD::OK);
            FMOD::CREATESOUNDEXINFO info;
            info.cbsize = sizeof(info);
            info.length = unsigned(clip.size());
            FMOD::Sound* sound = nullptr;
            ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(clip.data()),
                                          FMOD::OPENMEMORY | FMOD::_2D | mode, &info, &sound),
                      FMOD::OK);
            FMOD::Channel* channel = nullptr;
            ASSERT_EQ(system->playSound(FMOD::CHANNEL_FREE, sound, false, &channel), FMOD::OK);
            // Thirty steps of 1/60 s end at exactly 0.5 s. Time moves by assignment alone, so the
            // machine's speed has no part in how much is written.
            for (int frame = 1; frame <= 30; ++frame)
            {
                kittest::VirtualTime() = frame / 60.0;
                ASSERT_EQ(system->update(), FMOD::OK);
            }
            system->release();
            // Each run writes to the same path, so the bytes are copied into memory after the
            // release and before the next mode replaces them.
            files.push_back(ReadFile(path));
        }
        // These settings are made outside any system and would carry over into later tests.
        FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_DEVICE, nullptr);
        FMOD::Host_SetClock(nullptr, nullptr);
        // Asks for more than 80044 bytes, the 44-byte header and 20000 frames of 4 bytes, so three
        // equally empty files can't pass as equal.
        ASSERT_GT(files[0].size(), 44u + 20000u * 4u);  // stereo 16-bit frames
        EXPECT_EQ(files[1], files[0]);
        EXPECT_EQ(files[2], files[0]);
    }
}
} // namespace
