// Decoding of sound files: detection of the type from the first bytes, WAV
// through every format, the opening modes, and files read through download
// callbacks that stop short or are not ready.
#include "AudioFixtures.h"
#include "KitTestSupport.h"
#include "platform/fmod/FmodDecode.h"
#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace
{
using fixtures::Clip;

class DecodeTest : public kittest::KitTest
{
protected:
    FMOD::Sound* Open(const std::vector<uint8_t>& bytes, FMOD::MODE mode, FMOD::RESULT* result = nullptr,
                      FMOD::SOUND_TYPE type = FMOD::SOUND_TYPE_UNKNOWN)
    {
        FMOD::CREATESOUNDEXINFO info;
        info.cbsize = sizeof(info);
        info.length = unsigned(bytes.size());
        info.suggestedsoundtype = type;
        FMOD::Sound* sound = nullptr;
        const FMOD::RESULT answer = system->createSound(reinterpret_cast<const char*>(bytes.data()),
                                                        FMOD::OPENMEMORY | FMOD::_2D | mode, &info, &sound);
        if (result != nullptr)
        {
            *result = answer;
        }
        else
        {
            EXPECT_EQ(answer, FMOD::OK);
        }
        return sound;
    }
    // What the sound gives through the mixer (stereo output at the sound's
    // rate mixes sample for sample).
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
    std::vector<float> Expected(const Clip& clip, unsigned frames, unsigned from = 0)
    {
        std::vector<float> tail(clip.samples.begin() + std::min<size_t>(clip.samples.size(), size_t(from) * clip.channels),
                                clip.samples.end());
        FMOD::Sound* raw = Raw(tail, clip.channels, clip.rate);
        std::vector<float> mixed = Played(raw, frames);
        raw->release();
        return mixed;
    }
};

// A download in progress: the bytes that came so far, and the share of the
// whole they are. The callbacks answer as the web-request reader does.
struct Download
{
    static std::vector<uint8_t> bytes;
    static size_t received;
    static double progress;
    static std::mutex lock;
    struct State
    {
        size_t position = 0;
        size_t total = 0;
    };
    static FMOD::RESULT Open(const char*, int, unsigned* size, void** handle, void** userdata)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (received == 0)
            return FMOD::ERR_NOTREADY;
        State* state = new State;
        state->total = size_t((1.0 / progress) * double(received));
        *size = unsigned(state->total);
        *handle = &bytes;
        *userdata = state;
        return FMOD::OK;
    }
    static FMOD::RESULT Close(void*, void* userdata)
    {
        delete static_cast<State*>(userdata);
        return FMOD::OK;
    }
    static FMOD::RESULT Read(void*, void* buffer, unsigned count, unsigned* got, void* userdata)
    {
        std::lock_guard<std::mutex> guard(lock);
        State* state = static_cast<State*>(userdata);
        if (received < state->position)
            return FMOD::ERR_NOTREADY;
        const size_t n = std::min<size_t>(received - state->position, count);
        std::memcpy(buffer, bytes.data() + state->position, n);
        state->position += n;
        *got = unsigned(n);
        return n < count ? FMOD::ERR_FILE_EOF : FMOD::OK;
    }
    static FMOD::RESULT Seek(void*, unsigned position, void* userdata)
    {
        std::lock_guard<std::mutex> guard(lock);
        State* state = static_cast<State*>(userdata);
        if (position > received || position > state->total)
            return FMOD::ERR_FILE_COULDNOTSEEK;
        state->position = position;
        return FMOD::OK;
    }
    static FMOD::CREATESOUNDEXINFO Info()
    {
        FMOD::CREATESOUNDEXINFO info;
        info.cbsize = sizeof(info);
        info.useropen = &Open;
        info.userclose = &Close;
        info.userread = &Read;
        info.userseek = &Seek;
        return info;
    }
};
std::vector<uint8_t> Download::bytes;
size_t Download::received = 0;
double Download::progress = 1.0;
std::mutex Download::lock;

TEST_F(DecodeTest, WavFormatsDecodeExactly)
{
    struct Case
    {
        const char* name;
        Clip clip;
        FMOD::SOUND_FORMAT format;
    };
    const Case cases[] = {
        {"8-bit", fixtures::PcmWav(8), FMOD::SOUND_FORMAT_PCM8},
        {"16-bit", fixtures::PcmWav(16), FMOD::SOUND_FORMAT_PCM16},
        {"24-bit", fixtures::PcmWav(24), FMOD::SOUND_FORMAT_PCM24},
        {"32-bit", fixtures::PcmWav(32), FMOD::SOUND_FORMAT_PCM32},
        {"float", fixtures::PcmWav(0), FMOD::SOUND_FORMAT_PCMFLOAT},
        {"IMA ADPCM", fixtures::ImaWav(), FMOD::SOUND_FORMAT_PCM16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FMOD::Sound* sound = Open(c.clip.file, FMOD::CREATESAMPLE);
        ASSERT_NE(sound, nullptr);
        FMOD::SOUND_TYPE type = FMOD::SOUND_TYPE_UNKNOWN;
        FMOD::SOUND_FORMAT format = FMOD::SOUND_FORMAT_NONE;
        int channels = 0;
        ASSERT_EQ(sound->getFormat(&type, &format, &channels, nullptr), FMOD::OK);
        EXPECT_EQ(type, FMOD::SOUND_TYPE_WAV);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(channels, c.clip.channels);
        unsigned length = 0;
        sound->getLength(&length, FMOD::TIMEUNIT_PCM);
        EXPECT_EQ(length, c.clip.samples.size() / size_t(c.clip.channels));
        const unsigned frames = length + 50;
        EXPECT_EQ(Played(sound, frames), Expected(c.clip, frames));
        sound->release();
    }
}

// A decoded stream (WAV, and IMA ADPCM with its blocks) played back at a
// negative pitch gives its frames in reverse, down to its first.
TEST_F(DecodeTest, DecodedStreamsPlayBackwards)
{
    for (const fixtures::Clip& clip : {fixtures::PcmWav(16, 3000), fixtures::ImaWav(8)})
    {
        FMOD::Sound* stream = Open(clip.file, FMOD::CREATESTREAM);
        ASSERT_NE(stream, nullptr);
        FMOD::Channel* channel = Play(stream);
        Pump(2000);
        ASSERT_EQ(channel->setFrequency(-float(clip.rate)), FMOD::OK);
        const std::vector<float> backward = Pump(2001);
        channel->stop();
        const size_t c = size_t(clip.channels);
        std::vector<float> reversed;
        for (size_t frame = 2001; frame-- > 0;)
            reversed.insert(reversed.end(), clip.samples.begin() + long(frame * c),
                            clip.samples.begin() + long((frame + 1) * c));
        FMOD::Sound* raw = Raw(reversed, clip.channels, clip.rate);
        EXPECT_EQ(backward, Played(raw, 2001));
        raw->release();
        stream->release();
    }
}

// Raw PCM takes its shape from the extended info, in every stored format.
TEST_F(DecodeTest, RawPcmIsShapedByTheExtendedInfo)
{
    const Clip clip = fixtures::PcmWav(16, 300);
    // The data chunk of the WAV: 44 bytes of header before it.
    const std::vector<uint8_t> data(clip.file.begin() + 44, clip.file.end());
    FMOD::CREATESOUNDEXINFO info;
    info.cbsize = sizeof(info);
    info.length = unsigned(data.size());
    info.numchannels = 2;
    info.defaultfrequency = 48000;
    info.format = FMOD::SOUND_FORMAT_PCM16;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(data.data()),
                                  FMOD::OPENMEMORY | FMOD::OPENRAW | FMOD::_2D, &info, &sound),
              FMOD::OK);
    EXPECT_EQ(Played(sound, 350), Expected(clip, 350));
    sound->release();
}

TEST_F(DecodeTest, TypesAreDetectedFromTheFirstBytes)
{
    EXPECT_EQ(FMOD::kit::DetectSoundType(fixtures::PcmWav(16, 10).file.data(), 60, false), FMOD::SOUND_TYPE_WAV);
    const std::string ogg = "OggS\0\x02\0\0\0\0\0\0\0\0";
    EXPECT_EQ(FMOD::kit::DetectSoundType(reinterpret_cast<const uint8_t*>(ogg.data()), ogg.size(), false),
              FMOD::SOUND_TYPE_OGGVORBIS);
    // Unknown bytes, and Ogg Vorbis (recognised, not decoded), answer 25,
    // with a suggested type or without.
    const std::vector<uint8_t> junk(3000, 0x5A);
    const std::vector<uint8_t> oggBytes(ogg.begin(), ogg.end());
    for (FMOD::SOUND_TYPE type : {FMOD::SOUND_TYPE_UNKNOWN, FMOD::SOUND_TYPE_WAV, FMOD::SOUND_TYPE_OGGVORBIS})
        for (const std::vector<uint8_t>* bytes : {&junk, &oggBytes})
            for (FMOD::MODE mode : {FMOD::CREATESAMPLE, FMOD::CREATESTREAM})
            {
                FMOD::RESULT result = FMOD::OK;
                EXPECT_EQ(Open(*bytes, mode, &result, type), nullptr);
                EXPECT_EQ(result, FMOD::ERR_FORMAT);
            }
    // A WAV suggested as our container is found all the same.
    const Clip clip = fixtures::PcmWav(16, 100);
    FMOD::Sound* sound = Open(clip.file, FMOD::CREATESAMPLE, nullptr, FMOD::SOUND_TYPE_FSB);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(Played(sound, 120), Expected(clip, 120));
    sound->release();
}

// Lying headers: a data chunk longer than the file, a channel count of 0 or
// past the limit, a rate of 0.
TEST_F(DecodeTest, LyingWavHeadersAreBoundedOrRefused)
{
    Clip clip = fixtures::PcmWav(16, 200);
    std::vector<uint8_t> longer = clip.file;
    longer[40] = 0xFF;
    longer[41] = 0xFF;
    longer[42] = 0xFF;
    longer[43] = 0x7F;
    FMOD::Sound* sound = Open(longer, FMOD::CREATESAMPLE);
    ASSERT_NE(sound, nullptr);
    unsigned length = 0;
    sound->getLength(&length, FMOD::TIMEUNIT_PCM);
    EXPECT_EQ(length, 200u);
    sound->release();
    for (int at : {22, 24})
    {
        for (uint32_t value : {0u, 0xFFFFu})
        {
            std::vector<uint8_t> bad = clip.file;
            bad[size_t(at)] = uint8_t(value);
            bad[size_t(at) + 1] = uint8_t(value >> 8);
            if (at == 24)
                bad[26] = bad[27] = 0;
            if (at == 24 && value != 0)
                continue;
            FMOD::RESULT result = FMOD::OK;
            EXPECT_EQ(Open(bad, FMOD::CREATESAMPLE, &result), nullptr) << at << " " << value;
            EXPECT_NE(result, FMOD::OK);
        }
    }
}

TEST_F(DecodeTest, SampleCompressedSampleAndStreamPlayAlike)
{
    const Clip clip = fixtures::PcmWav(24, 5000);
    const std::vector<float> expected = Expected(clip, 5200);
    for (FMOD::MODE mode : {FMOD::CREATESAMPLE, FMOD::CREATECOMPRESSEDSAMPLE, FMOD::CREATESTREAM})
    {
        SCOPED_TRACE(mode);
        FMOD::Sound* sound = Open(clip.file, mode);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(Played(sound, 5200), expected);
        // A position in PCM gives the samples from that frame on.
        EXPECT_EQ(Played(sound, 1000, 3100), Expected(clip, 1000, 3100));
        sound->release();
    }
}

TEST_F(DecodeTest, DownloadsAreReadAsFarAsTheyCame)
{
    const Clip clip = fixtures::PcmWav(16, 4000);
    Download::bytes = clip.file;
    // Nothing yet: the open is not ready.
    Download::received = 0;
    Download::progress = 0.0;
    FMOD::CREATESOUNDEXINFO info = Download::Info();
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(system->createSound("download", FMOD::CREATESTREAM | FMOD::_2D, &info, &sound), FMOD::ERR_NOTREADY);
    EXPECT_EQ(system->createSound("download", FMOD::CREATESAMPLE | FMOD::_2D, &info, &sound), FMOD::ERR_NOTREADY);

    // Half of it: the stream plays the frames that came, then ends.
    Download::received = 44 + 1500 * 4;
    Download::progress = Download::received / double(clip.file.size());
    ASSERT_EQ(system->createSound("download", FMOD::CREATESTREAM | FMOD::_2D, &info, &sound), FMOD::OK);
    FMOD::Channel* channel = Play(sound);
    const std::vector<float> mixed = Pump(4100);
    std::vector<float> expected = Expected(clip, 1500);
    expected.resize(mixed.size(), 0.0f);
    EXPECT_EQ(mixed, expected);
    system->update();
    bool playing = true;
    EXPECT_NE(channel->isPlaying(&playing) == FMOD::OK && playing, true);
    sound->release();
}

// A reader that is not ready past a mark: the stream waits there, and goes
// on with the right samples once the bytes are in.
TEST_F(DecodeTest, StreamWaitsWhereTheDataIsNotReady)
{
    const Clip clip = fixtures::PcmWav(16, 3000);
    struct Late
    {
        static FMOD::RESULT Read(void*, void* buffer, unsigned count, unsigned* got, void* userdata)
        {
            std::lock_guard<std::mutex> guard(Download::lock);
            Download::State* state = static_cast<Download::State*>(userdata);
            if (state->position >= Download::received && Download::received < Download::bytes.size())
                return FMOD::ERR_NOTREADY;
            const size_t n = std::min<size_t>(Download::received - state->position, count);
            std::memcpy(buffer, Download::bytes.data() + state->position, n);
            state->position += n;
            *got = unsigned(n);
            // Short of the end: more is coming.
            return n < count && state->position == Download::bytes.size() ? FMOD::ERR_FILE_EOF : FMOD::OK;
        }
    };
    Download::bytes = clip.file;
    Download::received = 44 + 1000 * 4;
    // (The estimate of the whole is truncated: a little under the share.)
    Download::progress = Download::received / (double(clip.file.size()) + 0.5);
    FMOD::CREATESOUNDEXINFO info = Download::Info();
    info.userread = &Late::Read;
    info.decodebuffersize = 4096;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound("download", FMOD::CREATESTREAM | FMOD::_2D, &info, &sound), FMOD::OK);
    // The rest comes while the mixer waits on the stream.
    std::thread later([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        std::lock_guard<std::mutex> guard(Download::lock);
        Download::received = Download::bytes.size();
    });
    const std::vector<float> mixed = Played(sound, 3100);
    later.join();
    const std::vector<float> expected = Expected(clip, 3100);
    ASSERT_EQ(mixed.size(), expected.size());
    for (size_t i = 0; i < mixed.size(); ++i)
        ASSERT_EQ(mixed[i], expected[i]) << "sample " << i;
    sound->release();
}
} // namespace
