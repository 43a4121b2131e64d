/*
 * Checks how sounds get into the kit and what they cost: containers from disk, file callbacks,
 * streams and memory callbacks. TwoSubSounds builds a valid container in memory, which the tests
 * write to disk, damage byte by byte or serve through Files. Wait polls a sound that opens in the
 * background until it is ready or has failed. Files and Memory are sets of static callbacks whose
 * state lasts from test to test, so it is reset before use, and memory callbacks must be in place
 * before the fixture makes its system.
 */
#include "KitTestSupport.h"
#include "platform/fmod/FmodSoundBank.h"
#include "tests/support/TempFolder.h"
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

namespace
{
using kittest::KitTest;

// Writes the samples low byte first whatever the machine's own order. Going through uint16_t keeps
// the bit pattern of negative values: -8192 is 0xE000 and becomes 00 E0.
std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> bytes;
    for (int16_t s : samples)
    {
        bytes.push_back(uint8_t(uint16_t(s)));
        bytes.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return bytes;
}

// Two sub-sounds: 100 mono frames at 22050 Hz, 441 stereo frames at 44100
// Hz looping from 10 to 400.
std::vector<uint8_t> TwoSubSounds()
{
    FMOD::SoundBankPart first, second;
    first.entry.format = FMOD::SOUND_FORMAT_PCM16;
    first.entry.channels = 1;
    first.entry.frequency = 22050;
    first.entry.frames = 100;
    // 16384 is 0.5 of full scale. The second part's -8192 is -0.25, so a mixed sample shows which
    // sub-sound it came from.
    first.bytes = Pcm16(std::vector<int16_t>(100, 16384));
    second.entry.format = FMOD::SOUND_FORMAT_PCM16;
    second.entry.channels = 2;
    second.entry.frequency = 44100;
    second.entry.frames = 441;
    second.entry.loopStart = 10;
    second.entry.loopEnd = 400;
    // 882 samples, because 441 frames have two channels.
    second.bytes = Pcm16(std::vector<int16_t>(882, -8192));
    return FMOD::WriteSoundBank({first, second});
}

std::string WriteFile(const TempFolder& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = folder / name;
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

// Tries up to 2000 times with a millisecond between, so a sound that stays stuck comes back as
// LOADING after two seconds or more and fails the caller's check instead of hanging the test.
FMOD::OPENSTATE Wait(FMOD::Sound* sound)
{
    FMOD::OPENSTATE state = FMOD::OPENSTATE_LOADING;
    for (int i = 0; i < 2000 && state == FMOD::OPENSTATE_LOADING; ++i)
    {
        sound->getOpenState(&state, nullptr, nullptr, nullptr);
        if (state == FMOD::OPENSTATE_LOADING)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return state;
}

// A container opened without blocking goes from loading to ready; its
// second sub-sound has its own shape, lengths and loop points.
TEST_F(KitTest, ContainerOpensInTheBackground)
{
    TempFolder folder;
    const std::string path = WriteFile(folder, "two.qsb", TwoSubSounds());
    FMOD::Sound* bank = nullptr;
    ASSERT_EQ(system->createSound(path.c_str(), FMOD::CREATESAMPLE | FMOD::NONBLOCKING | FMOD::_3D, nullptr, &bank),
              FMOD::OK);
    FMOD::OPENSTATE state = FMOD::OPENSTATE_ERROR;
    bank->getOpenState(&state, nullptr, nullptr, nullptr);
    // The background open may already be done by now, so both states are right; only an error is
    // not.
    EXPECT_TRUE(state == FMOD::OPENSTATE_LOADING || state == FMOD::OPENSTATE_READY);
    ASSERT_EQ(Wait(bank), FMOD::OPENSTATE_READY);
    int count = 0;
    ASSERT_EQ(bank->getNumSubSounds(&count), FMOD::OK);
    ASSERT_EQ(count, 2);
    FMOD::Sound* second = nullptr;
    ASSERT_EQ(bank->getSubSound(1, &second), FMOD::OK);
    unsigned length = 0, start = 0, end = 0;
    ASSERT_EQ(second->getLength(&length, FMOD::TIMEUNIT_PCM), FMOD::OK);
    EXPECT_EQ(length, 441u);
    // 441 frames at 44100 Hz are exactly 10 ms.
    ASSERT_EQ(second->getLength(&length, FMOD::TIMEUNIT_MS), FMOD::OK);
    EXPECT_EQ(length, 10u);
    float frequency = 0.0f;
    ASSERT_EQ(second->getDefaults(&frequency, nullptr, nullptr, nullptr), FMOD::OK);
    EXPECT_EQ(frequency, 44100.0f);
    ASSERT_EQ(second->getLoopPoints(&start, FMOD::TIMEUNIT_PCM, &end, FMOD::TIMEUNIT_PCM), FMOD::OK);
    EXPECT_EQ(start, 10u);
    EXPECT_EQ(end, 400u);
    // The loop end is the last frame played, not the one after it: with 441 frames, 440 is the
    // highest end accepted and 441 is refused.
    EXPECT_EQ(second->setLoopPoints(0, FMOD::TIMEUNIT_PCM, 441, FMOD::TIMEUNIT_PCM), FMOD::ERR_INVALID_PARAM);
    EXPECT_EQ(second->setLoopPoints(5, FMOD::TIMEUNIT_PCM, 440, FMOD::TIMEUNIT_PCM), FMOD::OK);
    FMOD::Sound* missing = nullptr;
    EXPECT_EQ(bank->getSubSound(2, &missing), FMOD::ERR_INVALID_PARAM);
    // The sub-sound plays; the container itself does not.
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(system->playSound(FMOD::CHANNEL_FREE, bank, false, &channel), FMOD::ERR_FORMAT);
    channel = Play(second);
    EXPECT_EQ(Pump(8)[0], -0.25f);
    // Releasing the container ends the sub-sound's channel.
    ASSERT_EQ(bank->release(), FMOD::OK);
    bool playing = false;
    // The handle is stale right after the release, with no update in between.
    EXPECT_EQ(channel->isPlaying(&playing), FMOD::ERR_INVALID_HANDLE);
    std::remove(path.c_str());
}

// A container whose header lies fails: open state 2 without blocking, the
// format error when blocking.
TEST_F(KitTest, CorruptContainersFail)
{
    // Each bad container is a copy of this one with a single thing wrong, so a failure points at
    // one check. The offsets count a 16-byte header and 40 bytes for each entry.
    std::vector<uint8_t> good = TwoSubSounds();
    std::vector<std::vector<uint8_t>> bad;
    // 40 bytes hold the header and only 24 bytes of the first entry.
    bad.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 40));  // table cut short
    std::vector<uint8_t> count = good;
    // 65535 entries of 40 bytes would need more than 2.6 million bytes of table.
    count[8] = 0xFF;  // more sub-sounds than the file holds
    count[9] = 0xFF;
    bad.push_back(count);
    std::vector<uint8_t> length = good;
    length[16 + 12] = 0xFF;  // the first sub-sound longer than its data
    length[16 + 13] = 0xFF;
    bad.push_back(length);
    std::vector<uint8_t> offset = good;
    offset[16 + 24 + 7] = 0x7F;  // data far past the end
    bad.push_back(offset);
    std::vector<uint8_t> loop = good;
    loop[16 + 40 + 20] = 0xFF;  // the second's loop past its length
    loop[16 + 40 + 21] = 0xFF;
    bad.push_back(loop);
    TempFolder folder;
    for (size_t i = 0; i < bad.size(); ++i)
    {
        const std::string path = WriteFile(folder, "bad.qsb", bad[i]);
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(path.c_str(), FMOD::CREATESAMPLE, nullptr, &sound), FMOD::ERR_FORMAT) << i;
        EXPECT_EQ(sound, nullptr);
        // Without blocking, the call itself succeeds and the error shows up in the open state
        // later. The failed sound still exists, so it has to be released.
        ASSERT_EQ(system->createSound(path.c_str(), FMOD::CREATESAMPLE | FMOD::NONBLOCKING, nullptr, &sound), FMOD::OK);
        EXPECT_EQ(Wait(sound), FMOD::OPENSTATE_ERROR) << i;
        FMOD::Sound* sub = nullptr;
        EXPECT_NE(sound->getSubSound(0, &sub), FMOD::OK);
        sound->release();
        std::remove(path.c_str());
    }
    // The undamaged container parses, so the failures above come from the changes and not from the
    // container they started with.
    ASSERT_EQ(FMOD::ParseSoundBank(good.data(), good.size(), nullptr), FMOD::OK);
}

// A file system in memory. Open hands out a read position on the heap as the handle, which Close
// deletes, and passes the shared bytes as user data, so Read depends on nothing but its arguments.
struct Files
{
    static std::vector<uint8_t> bytes;
    static FMOD::RESULT openResult;
    static int opens, closes;
    static FMOD::RESULT Open(const char*, int, unsigned* size, void** handle, void** userdata)
    {
        // Counted before the result is decided, so refused opens count too. A refused open makes
        // no handle and leaves nothing to close.
        ++opens;
        if (openResult != FMOD::OK)
            return openResult;
        *size = unsigned(bytes.size());
        *handle = new size_t(0);
        *userdata = &bytes;
        return FMOD::OK;
    }
    static FMOD::RESULT Close(void* handle, void*)
    {
        ++closes;
        delete static_cast<size_t*>(handle);
        return FMOD::OK;
    }
    static FMOD::RESULT Read(void* handle, void* buffer, unsigned count, unsigned* read, void* userdata)
    {
        size_t& at = *static_cast<size_t*>(handle);
        const std::vector<uint8_t>& data = *static_cast<std::vector<uint8_t>*>(userdata);
        // The inner minimum keeps the subtraction from wrapping when a seek went past the end; the
        // read then gives zero bytes. With 12 bytes, position 10 and 8 wanted, it copies 2.
        const size_t n = std::min<size_t>(count, data.size() - std::min(at, data.size()));
        std::memcpy(buffer, data.data() + at, n);
        at += n;
        *read = unsigned(n);
        // A short read still delivers its bytes and reports the end with them. Reading exactly up
        // to the end is OK.
        return n < count ? FMOD::ERR_FILE_EOF : FMOD::OK;
    }
    static FMOD::RESULT Seek(void* handle, unsigned position, void*)
    {
        *static_cast<size_t*>(handle) = position;
        return FMOD::OK;
    }
};
std::vector<uint8_t> Files::bytes;
FMOD::RESULT Files::openResult = FMOD::OK;
int Files::opens = 0, Files::closes = 0;

// With file callbacks set, sounds are read through them; an open that
// answers 23 fails the sound with 23; the data may begin at an offset.
TEST_F(KitTest, FileCallbacksReadTheSounds)
{
    ASSERT_EQ(system->setFileSystem(&Files::Open, &Files::Close, &Files::Read, &Files::Seek, nullptr, nullptr, -1),
              FMOD::OK);
    const std::vector<uint8_t> bank = TwoSubSounds();
    // Seven filler bytes stand before the container, so it opens only if fileoffset is respected;
    // the length counts the container without them.
    Files::bytes.assign(7, 0xEE);
    Files::bytes.insert(Files::bytes.end(), bank.begin(), bank.end());
    Files::opens = Files::closes = 0;
    FMOD::CREATESOUNDEXINFO info;
    info.cbsize = sizeof(info);
    info.fileoffset = 7;
    info.length = bank.size();
    info.suggestedsoundtype = FMOD::SOUND_TYPE_FSB;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound("bank", FMOD::CREATESAMPLE, &info, &sound), FMOD::OK);
    int count = 0;
    sound->getNumSubSounds(&count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Files::opens, 1);
    sound->release();
    EXPECT_EQ(Files::closes, 1);

    Files::openResult = FMOD::ERR_FILE_NOTFOUND;
    EXPECT_EQ(system->createSound("missing", FMOD::CREATESAMPLE, nullptr, &sound), FMOD::ERR_FILE_NOTFOUND);
    ASSERT_EQ(system->createSound("missing", FMOD::CREATESAMPLE | FMOD::NONBLOCKING, nullptr, &sound), FMOD::OK);
    EXPECT_EQ(Wait(sound), FMOD::OPENSTATE_ERROR);
    sound->release();
    // Opening works again from here, so the refusal below can only come from the wrong structure
    // size.
    Files::openResult = FMOD::OK;
    info.cbsize = 12;
    EXPECT_EQ(system->createSound("bank", FMOD::CREATESAMPLE, &info, &sound), FMOD::ERR_INVALID_PARAM);
}

// Keeps a record of the blocks the kit holds, with counts, current bytes and highest bytes for
// each memory type. The mutex is there because allocations can come from the kit's own threads.
struct Memory
{
    static std::mutex lock;
    static std::map<void*, std::pair<size_t, FMOD::MEMORY_TYPE>> live;
    static std::map<FMOD::MEMORY_TYPE, size_t> seen, current, peak;
    static void* Alloc(unsigned size, FMOD::MEMORY_TYPE type)
    {
        void* p = std::malloc(size);
        std::lock_guard<std::mutex> guard(lock);
        live[p] = {size, type};
        seen[type]++;
        current[type] += size;
        peak[type] = std::max(peak[type], current[type]);
        return p;
    }
    static void* Realloc(void* p, unsigned size, FMOD::MEMORY_TYPE type)
    {
        // The new block is recorded before the old one is freed, so both count towards the peak
        // during the copy. Copying the smaller of the two sizes suits growing and shrinking alike.
        void* q = Alloc(size, type);
        if (p != nullptr)
        {
            std::memcpy(q, p, std::min<size_t>(size, live[p].first));
            Free(p, type);
        }
        return q;
    }
    static void Free(void* p, FMOD::MEMORY_TYPE type)
    {
        std::lock_guard<std::mutex> guard(lock);
        // A block must be given back under the type it was allocated with, or the totals for both
        // types would drift.
        EXPECT_EQ(live[p].second, type);
        current[type] -= live[p].first;
        live.erase(p);
        std::free(p);
    }
};
std::mutex Memory::lock;
std::map<void*, std::pair<size_t, FMOD::MEMORY_TYPE>> Memory::live;
std::map<FMOD::MEMORY_TYPE, size_t> Memory::seen, Memory::current, Memory::peak;

class MemoryKit : public KitTest
{
protected:
    void SetUp() override
    {
        Memory::live.clear();
        Memory::seen.clear();
        Memory::current.clear();
        Memory::peak.clear();
        // This has to come before the fixture creates its system: once one exists, the call is
        // refused, as the test below checks.
        ASSERT_EQ(FMOD::Memory_Initialize(nullptr, 0, &Memory::Alloc, &Memory::Realloc, &Memory::Free, FMOD::MEMORY_ALL),
                  FMOD::OK);
        KitTest::SetUp();
    }
    void TearDown() override
    {
        KitTest::TearDown();
        system = nullptr;
        // The system is gone by now, so a block still recorded is a leak. The callbacks are reset
        // after that, because blocks handed out by Alloc have to go back through Free.
        EXPECT_TRUE(Memory::live.empty());
        FMOD::Testing::ResetMemoryCallbacks();
    }
};

// Every kit allocation reaches the memory callbacks with its type: samples
// 4, stream file and decode buffers 1 and 2, DSP units 8; a stream plays a
// sound longer than everything it holds at once.
TEST_F(MemoryKit, StreamsPlayWithoutHoldingTheSoundAndAllocationsCarryTheirTypes)
{
    EXPECT_EQ(FMOD::Memory_Initialize(nullptr, 0, &Memory::Alloc, &Memory::Realloc, &Memory::Free, FMOD::MEMORY_ALL),
              FMOD::ERR_INITIALIZED);
    const int frames = 48000 * 10;
    std::vector<int16_t> samples(static_cast<size_t>(frames), 0);
    for (int i = 0; i < frames; ++i)
        samples[size_t(i)] = int16_t(i % 1000);
    TempFolder folder;
    const std::string path = folder / "long.raw";
    {
        const std::vector<uint8_t> bytes = Pcm16(samples);
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    FMOD::CREATESOUNDEXINFO info;
    info.cbsize = sizeof(info);
    info.numchannels = 1;
    info.defaultfrequency = 48000;
    info.format = FMOD::SOUND_FORMAT_PCM16;
    FMOD::Sound* stream = nullptr;
    ASSERT_EQ(system->createStream(path.c_str(), FMOD::OPENRAW | FMOD::_2D, &info, &stream), FMOD::OK);
    FMOD::Channel* channel = Play(stream);
    FMOD::Channel* second = nullptr;
    // A stream has one read position, so a second channel on it is refused while the first plays.
    EXPECT_EQ(system->playSound(FMOD::CHANNEL_FREE, stream, false, &second), FMOD::ERR_NOTREADY);
    // Twelve blocks of 40,000 frames cover exactly the ten seconds.
    for (int block = 0; block < 12; ++block)
    {
        const std::vector<float> mixed = Pump(40000);
        // A step of 997 does not line up with the 1000-frame ramp, so the checks land on changing
        // values: frame 40997 must read as 997/32768.
        for (int i = 0; i < 40000; i += 997)
        {
            const int frame = block * 40000 + i;
            const float expected = frame < frames ? float(frame % 1000) / 32768.0f : 0.0f;
            ASSERT_EQ(mixed[size_t(i) * 2], expected) << frame;
        }
    }
    system->update();
    bool playing = false;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD::ERR_INVALID_HANDLE);
    const size_t whole = size_t(frames) * sizeof(float);
    // Decoded to floats the sound would take 1,920,000 bytes, and the stream must stay below
    // 480,000. The two peaks may fall at different times, so their sum is never less than what was
    // held at once.
    EXPECT_LT(Memory::peak[FMOD::MEMORY_STREAM_DECODE] + Memory::peak[FMOD::MEMORY_STREAM_FILE], whole / 4);
    EXPECT_GT(Memory::seen[FMOD::MEMORY_STREAM_FILE], 0u);
    EXPECT_GT(Memory::seen[FMOD::MEMORY_STREAM_DECODE], 0u);
    stream->release();

    std::vector<float> pcm(4800, 0.5f);
    FMOD::Sound* sample = Raw(pcm, 1, 48000);
    // 4800 floats are 19,200 bytes, and a sample, unlike the stream, is held whole.
    EXPECT_GE(Memory::peak[FMOD::MEMORY_SAMPLEDATA], pcm.size() * sizeof(float));
    FMOD::DSP* unit = nullptr;
    ASSERT_EQ(system->createDSPByType(FMOD::DSP_TYPE_MIXER, &unit), FMOD::OK);
    EXPECT_GT(Memory::seen[FMOD::MEMORY_DSP_BUFFER], 0u);
    unit->release();
    sample->release();
    std::remove(path.c_str());
}
} // namespace
