// Type detection and the decoders of WAV files (libsndfile's virtual I/O),
// MPEG (libmpg123's reader callbacks) and tracker modules (libopenmpt). Each
// reads through the sound's reader, so the engine's file callbacks or a
// download's callbacks give the bytes.
#include "platform/fmod/FmodInternal.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <mutex>
#include <sndfile.h>

namespace FMOD
{
namespace kit
{
// ---------------------------------------------------------------- bytes

size_t ByteSource::Read(void* buffer, size_t count)
{
    if (position >= size)
        return 0;
    count = size_t(std::min<uint64_t>(count, size - position));
    // Until the count, the end, or a failure: a short answer is taken as
    // the end by the libraries.
    size_t done = 0;
    while (done < count)
    {
        size_t got = 0;
        const RESULT result = reader->ReadSome(base + position, static_cast<uint8_t*>(buffer) + done, count - done, &got);
        if (result != OK)
        {
            error = result;
            break;
        }
        if (got == 0)
            break;
        position += got;
        done += got;
    }
    return done;
}

bool ByteSource::Seek(uint64_t to)
{
    if (to > size)
        return false;
    position = to;
    return true;
}

// ---------------------------------------------------------------- detection

namespace
{
bool Is(const uint8_t* bytes, size_t size, size_t at, const char* text)
{
    const size_t n = std::strlen(text);
    return size >= at + n && std::memcmp(bytes + at, text, n) == 0;
}

// The length of the MPEG frame whose header is at p; 0 when it is no header.
uint32_t MpegFrameBytes(const uint8_t* p)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return 0;
    const int version = (p[1] >> 3) & 3;  // 0 2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1
    const int layer = (p[1] >> 1) & 3;    // 1 layer III, 2 layer II, 3 layer I
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    static const int kBitrates[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const int kRates[3] = {44100, 48000, 32000};
    const int lsf = version == 3 ? 0 : 1;
    const int layerNumber = 4 - layer;  // 1, 2 or 3
    const int bitrate = kBitrates[lsf][layerNumber - 1][bitrateIndex] * 1000;
    const int rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    if (layerNumber == 1)
        return uint32_t((12 * bitrate / rate + padding) * 4);
    if (layerNumber == 3 && lsf)
        return uint32_t(72 * bitrate / rate + padding);
    return uint32_t(144 * bitrate / rate + padding);
}

// A frame header at i whose next frame, when it lies in the bytes, starts
// with a header too.
bool MpegFrameAt(const uint8_t* bytes, size_t size, size_t i)
{
    if (i + 4 > size)
        return false;
    const uint32_t length = MpegFrameBytes(bytes + i);
    if (length < 4)
        return false;
    const size_t next = i + length;
    return next + 4 > size || MpegFrameBytes(bytes + next) != 0;
}

// The bytes of an ID3v2 tag at the start, 0 when there is none.
size_t Id3Bytes(const uint8_t* bytes, size_t size)
{
    if (size < 10 || std::memcmp(bytes, "ID3", 3) != 0 || bytes[3] == 0xFF || bytes[4] == 0xFF ||
        ((bytes[6] | bytes[7] | bytes[8] | bytes[9]) & 0x80) != 0)
        return 0;
    const size_t body = size_t(bytes[6]) << 21 | size_t(bytes[7]) << 14 | size_t(bytes[8]) << 7 | size_t(bytes[9]);
    return 10 + body + ((bytes[5] & 0x10) != 0 ? 10 : 0);
}
} // namespace

long FindMpegStart(const uint8_t* bytes, size_t size, bool search)
{
    const size_t start = Id3Bytes(bytes, size);
    if (start > 0 && start + 4 > size)
        return long(start);  // the tag reaches past what was looked at: trust it
    if (MpegFrameAt(bytes, size, start))
        return long(start);
    if (!search)
        return -1;
    const size_t last = std::min(size, size_t(start) + kMpegSearchBytes);
    for (size_t i = start + 1; i + 4 <= last; ++i)
        if (bytes[i] == 0xFF && MpegFrameAt(bytes, size, i))
            return long(i);
    return -1;
}

SOUND_TYPE DetectSoundType(const uint8_t* bytes, size_t size, bool search)
{
    if (bytes == nullptr || size == 0)
        return SOUND_TYPE_UNKNOWN;
    if (Is(bytes, size, 0, "RIFF") && Is(bytes, size, 8, "WAVE"))
        return SOUND_TYPE_WAV;
    if (Is(bytes, size, 0, "QSBK"))
        return SOUND_TYPE_FSB;
    if (Is(bytes, size, 0, "OggS"))
        return SOUND_TYPE_OGGVORBIS;
    if (Is(bytes, size, 0, "IMPM"))
        return SOUND_TYPE_IT;
    if (Is(bytes, size, 0, "Extended Module: "))
        return SOUND_TYPE_XM;
    if (Is(bytes, size, 44, "SCRM"))
        return SOUND_TYPE_S3M;
    if (size >= 1084)
    {
        const uint8_t* tag = bytes + 1080;
        static const char* const kTags[] = {"M.K.", "M!K!", "M&K!", "FLT4", "FLT8", "4CHN", "6CHN", "8CHN", "OCTA",
                                            "CD81"};
        for (const char* known : kTags)
            if (std::memcmp(tag, known, 4) == 0)
                return SOUND_TYPE_MOD;
        const bool digits2 = tag[0] >= '1' && tag[0] <= '9' && tag[1] >= '0' && tag[1] <= '9';
        if ((digits2 && tag[2] == 'C' && tag[3] == 'H') ||
            (tag[0] >= '1' && tag[0] <= '9' && std::memcmp(tag + 1, "CHN", 3) == 0))
            return SOUND_TYPE_MOD;
    }
    if (FindMpegStart(bytes, size, search) >= 0)
        return SOUND_TYPE_MPEG;
    return SOUND_TYPE_UNKNOWN;
}

// ---------------------------------------------------------------- WAV

namespace
{
class WavDecoder : public Decoder
{
public:
    ~WavDecoder() override
    {
        if (file != nullptr)
            sf_close(file);
    }

    RESULT Open(MODE = 0)
    {
        io.get_filelen = [](void* user) -> sf_count_t { return sf_count_t(static_cast<WavDecoder*>(user)->source.size); };
        io.seek = [](sf_count_t offset, int whence, void* user) -> sf_count_t {
            ByteSource& s = static_cast<WavDecoder*>(user)->source;
            const sf_count_t from = whence == SEEK_CUR ? sf_count_t(s.position) : whence == SEEK_END ? sf_count_t(s.size) : 0;
            const sf_count_t to = from + offset;
            if (offset > sf_count_t(INT64_MAX / 2) || offset < -sf_count_t(INT64_MAX / 2) || to < 0 ||
                !s.Seek(uint64_t(to)))
                return -1;
            return to;
        };
        io.read = [](void* buffer, sf_count_t count, void* user) -> sf_count_t {
            if (count <= 0)
                return 0;
            return sf_count_t(static_cast<WavDecoder*>(user)->source.Read(buffer, size_t(count)));
        };
        io.write = [](const void*, sf_count_t, void*) -> sf_count_t { return 0; };
        io.tell = [](void* user) -> sf_count_t { return sf_count_t(static_cast<WavDecoder*>(user)->source.position); };
        SF_INFO info;
        std::memset(&info, 0, sizeof(info));
        file = sf_open_virtual(&io, SFM_READ, &info, this);
        if (file == nullptr)
            return source.error != OK ? source.error : ERR_FORMAT;
        const int container = info.format & SF_FORMAT_TYPEMASK;
        const int coding = info.format & SF_FORMAT_SUBMASK;
        if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX)
            return ERR_FORMAT;
        switch (coding)
        {
        case SF_FORMAT_PCM_U8: format = SOUND_FORMAT_PCM8; break;
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_IMA_ADPCM:
        case SF_FORMAT_MS_ADPCM: format = SOUND_FORMAT_PCM16; break;
        case SF_FORMAT_PCM_24: format = SOUND_FORMAT_PCM24; break;
        case SF_FORMAT_PCM_32: format = SOUND_FORMAT_PCM32; break;
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE: format = SOUND_FORMAT_PCMFLOAT; break;
        default: return ERR_FORMAT;
        }
        if (info.channels < 1 || info.channels > int(kMaxDecodeChannels) || info.samplerate < 1 ||
            info.samplerate > int(kMaxDecodeRate) || info.frames < 0)
            return ERR_FORMAT;
        type = SOUND_TYPE_WAV;
        channels = info.channels;
        rate = info.samplerate;
        frames = uint32_t(std::min<sf_count_t>(info.frames, 0xFFFFFFFEu));
        return OK;
    }

    RESULT Read(float* out, uint32_t count, uint32_t* got) override
    {
        *got = 0;
        source.error = OK;
        const sf_count_t n = sf_readf_float(file, out, sf_count_t(count));
        const uint32_t read = n > 0 ? uint32_t(n) : 0;
        for (size_t i = 0; i < size_t(read) * size_t(channels); ++i)
            if (!std::isfinite(out[i]))
                out[i] = 0.0f;
        position += read;
        *got = read;
        if (source.error != OK)
            stale = true;
        return source.error;
    }

    RESULT Seek(uint32_t frame) override
    {
        source.error = OK;
        // After a failed read the library keeps its error: open afresh.
        if (sf_error(file) != SF_ERR_NO_ERROR || stale)
        {
            sf_close(file);
            file = nullptr;
            stale = false;
            source.position = 0;
            if (RESULT result = Open())
                return result;
        }
        if (sf_seek(file, sf_count_t(frame), SEEK_SET) < 0)
            return source.error != OK ? source.error : ERR_FILE_COULDNOTSEEK;
        position = frame;
        return OK;
    }

    SF_VIRTUAL_IO io;
    SNDFILE* file = nullptr;
    bool stale = false;
};


// ---------------------------------------------------------------- MPEG

class MpegDecoder : public Decoder
{
public:
    ~MpegDecoder() override
    {
        if (handle != nullptr)
        {
            mpg123_close(handle);
            mpg123_delete(handle);
        }
    }

    static mpg123_ssize_t ReadBytes(void* self, void* buffer, size_t count)
    {
        ByteSource& s = static_cast<MpegDecoder*>(self)->source;
        const size_t got = s.Read(buffer, count);
        return got == 0 && s.error != OK ? -1 : mpg123_ssize_t(got);
    }
    static off_t SeekBytes(void* self, off_t offset, int whence)
    {
        ByteSource& s = static_cast<MpegDecoder*>(self)->source;
        const int64_t from = whence == SEEK_CUR ? int64_t(s.position) : whence == SEEK_END ? int64_t(s.size) : 0;
        if (offset > INT64_MAX / 2 || offset < -(INT64_MAX / 2) || from + offset < 0 || !s.Seek(uint64_t(from + offset)))
            return -1;
        return off_t(s.position);
    }

    RESULT Open(MODE mode)
    {
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
        // Where the frames begin: after an ID3 tag, and in the search mode
        // after whatever bytes come before the first frame.
        uint8_t* head = static_cast<uint8_t*>(Allocate(kMpegSearchBytes, MEMORY_NORMAL));
        if (head == nullptr)
            return ERR_MEMORY;
        const size_t got = source.Read(head, kMpegSearchBytes);
        const long start = FindMpegStart(head, got, (mode & MPEGSEARCH) != 0);
        Free(head, MEMORY_NORMAL);
        if (got == 0 && source.error != OK)
            return source.error;
        if (start < 0 || uint64_t(start) >= source.size)
            return ERR_FORMAT;
        // Without the ignore-tags mode the library reads the tag itself.
        const uint64_t skip = (mode & (IGNORETAGS | MPEGSEARCH)) != 0 || start > 0 ? uint64_t(start) : 0;
        source.base += skip;
        source.size -= skip;
        source.position = 0;
        int error = MPG123_OK;
        handle = mpg123_new(nullptr, &error);
        if (handle == nullptr)
            return ERR_MEMORY;
        long flags = MPG123_GAPLESS | MPG123_QUIET;
        if ((mode & IGNORETAGS) != 0)
            flags |= MPG123_SKIP_ID3V2;
        mpg123_param(handle, MPG123_FLAGS, flags, 0.0);
        mpg123_param(handle, MPG123_RESYNC_LIMIT, (mode & MPEGSEARCH) != 0 ? long(kMpegSearchBytes) : 1024, 0.0);
        mpg123_format_none(handle);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        if (mpg123_replace_reader_handle(handle, &ReadBytes, &SeekBytes, nullptr) != MPG123_OK ||
            mpg123_open_handle(handle, this) != MPG123_OK)
            return source.error != OK ? source.error : ERR_FORMAT;
        long frameRate = 0;
        int channelCount = 0, encoding = 0;
        if (mpg123_getformat(handle, &frameRate, &channelCount, &encoding) != MPG123_OK)
            return source.error != OK ? source.error : ERR_FORMAT;
        if (channelCount < 1 || channelCount > 2 || frameRate < 1 || frameRate > long(kMaxDecodeRate) ||
            encoding != MPG123_ENC_FLOAT_32)
            return ERR_FORMAT;
        // One format from here on.
        mpg123_format_none(handle);
        mpg123_format(handle, frameRate, channelCount, MPG123_ENC_FLOAT_32);
        // The exact length: every frame is looked at once (the gapless info
        // of the encoder taken off).
        if (mpg123_scan(handle) != MPG123_OK && source.error != OK)
            return source.error;
        const off_t length = mpg123_length(handle);
        if (length <= 0)
            return source.error != OK ? source.error : ERR_FORMAT;
        if (mpg123_seek(handle, 0, SEEK_SET) < 0)
            return source.error != OK ? source.error : ERR_FORMAT;
        type = SOUND_TYPE_MPEG;
        format = SOUND_FORMAT_PCM16;
        channels = channelCount;
        rate = int(frameRate);
        frames = uint32_t(std::min<int64_t>(length, 0xFFFFFFFE));
        return OK;
    }

    RESULT Read(float* out, uint32_t count, uint32_t* got) override
    {
        *got = 0;
        source.error = OK;
        const size_t frameBytes = sizeof(float) * size_t(channels);
        size_t doneBytes = 0;
        const size_t wanted = size_t(count) * frameBytes;
        for (int formatChanges = 0; doneBytes < wanted;)
        {
            size_t n = 0;
            const int result =
                mpg123_read(handle, reinterpret_cast<unsigned char*>(out) + doneBytes, wanted - doneBytes, &n);
            doneBytes += std::min(n, wanted - doneBytes);
            if (result == MPG123_NEW_FORMAT && ++formatChanges < 4)
                continue;
            if (result != MPG123_OK || n == 0)
                break;
        }
        const uint32_t frameCount = uint32_t(doneBytes / frameBytes);
        for (size_t i = 0; i < size_t(frameCount) * size_t(channels); ++i)
            if (!std::isfinite(out[i]))
                out[i] = 0.0f;
        position += frameCount;
        *got = frameCount;
        return source.error;
    }

    RESULT Seek(uint32_t frame) override
    {
        source.error = OK;
        if (mpg123_seek(handle, off_t(frame), SEEK_SET) < 0)
            return source.error != OK ? source.error : ERR_FILE_COULDNOTSEEK;
        position = frame;
        return OK;
    }

    mpg123_handle* handle = nullptr;
};

// ---------------------------------------------------------------- trackers

// The mixing rate of tracker modules, and their longest length.
const int kTrackerRate = 48000;
const double kMaxTrackerSeconds = 30.0 * 60.0;
const uint64_t kMaxTrackerBytes = uint64_t(64) << 20;

class TrackerDecoder : public Decoder
{
public:
    explicit TrackerDecoder(SOUND_TYPE wanted) : wanted(wanted) {}
    ~TrackerDecoder() override
    {
        if (module != nullptr)
            openmpt_module_destroy(module);
    }

    RESULT Open(MODE)
    {
        // The library reads the whole module anyway: read it first, bounded.
        if (source.size == 0 || source.size > kMaxTrackerBytes)
            return ERR_FORMAT;
        uint8_t* bytes = static_cast<uint8_t*>(Allocate(size_t(source.size), MEMORY_NORMAL));
        if (bytes == nullptr)
            return ERR_MEMORY;
        const size_t got = source.Read(bytes, size_t(source.size));
        RESULT result = got == 0 && source.error != OK ? source.error : OK;
        if (result == OK)
        {
            int error = 0;
            module = openmpt_module_create_from_memory2(bytes, got, &openmpt_log_func_silent, nullptr,
                                                        &openmpt_error_func_ignore, nullptr, &error, nullptr, nullptr);
            result = module != nullptr ? OK : ERR_FORMAT;
        }
        Free(bytes, MEMORY_NORMAL);
        if (result != OK)
            return result;
        const char* kind = openmpt_module_get_metadata(module, "type");
        const char* expected = wanted == SOUND_TYPE_IT    ? "it"
                               : wanted == SOUND_TYPE_XM  ? "xm"
                               : wanted == SOUND_TYPE_S3M ? "s3m"
                                                          : "mod";
        const bool same = kind != nullptr && std::strcmp(kind, expected) == 0;
        openmpt_free_string(kind);
        const double seconds = openmpt_module_get_duration_seconds(module);
        if (!same || !(seconds > 0.0) || seconds > kMaxTrackerSeconds)
            return ERR_FORMAT;
        type = wanted;
        format = SOUND_FORMAT_PCMFLOAT;
        channels = 2;
        rate = kTrackerRate;
        frames = uint32_t(std::llround(seconds * kTrackerRate));
        return OK;
    }

    RESULT Read(float* out, uint32_t count, uint32_t* got) override
    {
        const size_t n = count > 0 ? openmpt_module_read_interleaved_float_stereo(module, kTrackerRate, count, out) : 0;
        *got = uint32_t(std::min<size_t>(n, count));
        position += *got;
        return OK;
    }

    RESULT Seek(uint32_t frame) override
    {
        openmpt_module_set_position_seconds(module, double(frame) / kTrackerRate);
        position = frame;
        return OK;
    }

    SOUND_TYPE wanted;
    openmpt_module* module = nullptr;
};

template <class T, class... A>
RESULT Make(const ByteSource& source, MODE mode, Decoder** decoder, A... args)
{
    T* made = New<T>(MEMORY_NORMAL, args...);
    if (made == nullptr)
        return ERR_MEMORY;
    made->source = source;
    made->source.position = 0;
    const RESULT result = made->Open(mode);
    if (result != OK)
    {
        DeleteDecoder(made);
        return result;
    }
    *decoder = made;
    return OK;
}
} // namespace

RESULT OpenDecoder(SOUND_TYPE type, const ByteSource& source, MODE mode, Decoder** decoder)
{
    *decoder = nullptr;
    switch (type)
    {
    case SOUND_TYPE_WAV: return Make<WavDecoder>(source, mode, decoder);
    case SOUND_TYPE_MPEG: return Make<MpegDecoder>(source, mode, decoder);
    case SOUND_TYPE_IT:
    case SOUND_TYPE_XM:
    case SOUND_TYPE_S3M:
    case SOUND_TYPE_MOD: return Make<TrackerDecoder>(source, mode, decoder, type);
    default: return ERR_FORMAT;  // Ogg Vorbis among them: recognised, not decoded
    }
}

void DeleteDecoder(Decoder* decoder) { Delete(decoder, MEMORY_NORMAL); }
} // namespace kit
} // namespace FMOD
