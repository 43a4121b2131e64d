// Sounds: opening (blocking, or on the loader thread), our sound-bank
// container, raw PCM, decoded samples, and streams whose ring buffers the
// stream thread fills.
#include "platform/fmod/FmodInternal.h"
#include <algorithm>
#include <chrono>
#include <cstring>

namespace FMOD
{
namespace kit
{
// ---------------------------------------------------------------- PCM

int BytesPerSample(SOUND_FORMAT format) { return SoundFormatBytes(format); }

// Converts interleaved samples stored low byte first into floats between -1 and 1. The count is in
// samples, not frames, so a caller with stereo data passes twice its frame count. A format without
// a case here comes out as silence.
void Decode(SOUND_FORMAT format, const uint8_t* in, float* out, size_t samples)
{
    for (size_t i = 0; i < samples; ++i)
        switch (format)
        {
        // 8-bit samples are unsigned with their middle at 128: 0 gives -1.0, 128 gives 0.0 and 255
        // gives about 0.992.
        case SOUND_FORMAT_PCM8: out[i] = (float(in[i]) - 128.0f) / 128.0f; break;
        case SOUND_FORMAT_PCM16:
            // The value is put together byte by byte, so the result does not depend on the host's
            // byte order. Bytes 00 80 make -32768, which becomes -1.0.
            out[i] = float(int16_t(uint16_t(in[2 * i] | in[2 * i + 1] << 8))) / 32768.0f;
            break;
        case SOUND_FORMAT_PCM24:
        {
            // The three bytes go into the top of the word, so the shift back down by 8 carries the
            // sign along: FF FF FF becomes FFFFFF00 and then -1, not 16777215.
            const int32_t v = int32_t(uint32_t(in[3 * i]) << 8 | uint32_t(in[3 * i + 1]) << 16 |
                                      uint32_t(in[3 * i + 2]) << 24) >> 8;
            out[i] = float(v) / 8388608.0f;
            break;
        }
        case SOUND_FORMAT_PCM32:
        {
            const int32_t v = int32_t(uint32_t(in[4 * i]) | uint32_t(in[4 * i + 1]) << 8 |
                                      uint32_t(in[4 * i + 2]) << 16 | uint32_t(in[4 * i + 3]) << 24);
            out[i] = float(double(v) / 2147483648.0);
            break;
        }
        case SOUND_FORMAT_PCMFLOAT:
        {
            uint32_t bits = uint32_t(in[4 * i]) | uint32_t(in[4 * i + 1]) << 8 | uint32_t(in[4 * i + 2]) << 16 |
                            uint32_t(in[4 * i + 3]) << 24;
            float v;
            std::memcpy(&v, &bits, 4);
            // NaN is the one value that differs from itself. It is turned into silence here,
            // because one NaN would spread through every sum it is mixed into.
            out[i] = v == v ? v : 0.0f;
            break;
        }
        default: out[i] = 0.0f; break;
        }
}

// ---------------------------------------------------------------- files

Reader::~Reader()
{
    // The close callback runs only for a handle that the open callback really gave, and it may be
    // missing altogether.
    if (opened && close != nullptr)
        close(handle, userdata);
    if (file != nullptr)
        std::fclose(file);
    // The memory is the reader's own copy, made in Open, so it is freed here and not by the caller
    // who supplied the bytes.
    if (memory != nullptr)
        Free(const_cast<uint8_t*>(memory), MEMORY_NORMAL);
}

// Picks the source (a copy of the caller's memory, a set of callbacks, or a plain file) and sets
// base and size, so that later offsets count from the sound's own start. With a file offset of 100
// and no length, a 1000-byte file gives a base of 100 and a size of 900.
RESULT Reader::Open(const char* name, MODE mode, const CREATESOUNDEXINFO* exinfo, const SystemObject& system)
{
    uint64_t total = 0;
    base = exinfo != nullptr ? exinfo->fileoffset : 0;
    if ((mode & OPENMEMORY) != 0)
    {
        // A memory block carries no length of its own, so without extra info, or with a length of
        // 0, it is refused.
        total = exinfo != nullptr ? exinfo->length : 0;
        if (name == nullptr || total == 0)
            return ERR_INVALID_PARAM;
        uint8_t* copy = static_cast<uint8_t*>(Allocate(size_t(total), MEMORY_NORMAL));
        if (copy == nullptr)
            return ERR_MEMORY;
        std::memcpy(copy, name, size_t(total));
        memory = copy;
        // A file offset has no effect on a memory source: the copy is read from its first byte.
        base = 0;
        size = total;
        return OK;
    }
    // The callbacks are taken as a set. When the sound brings its own open, a missing close or
    // read is not filled in from the system's.
    if (exinfo != nullptr && exinfo->useropen != nullptr)
    {
        open = exinfo->useropen;
        close = exinfo->userclose;
        read = exinfo->userread;
        seek = exinfo->userseek;
    }
    else
    {
        open = system.fileOpen;
        close = system.fileClose;
        read = system.fileRead;
        seek = system.fileSeek;
    }
    if (open != nullptr)
    {
        // ReadSome needs both read and seek, so their absence is caught before anything is opened.
        // A missing close is accepted.
        if (read == nullptr || seek == nullptr)
            return ERR_INVALID_PARAM;
        unsigned int fileSize = 0;
        userdata = exinfo != nullptr ? exinfo->userdata : nullptr;
        // The open callback gets the address of userdata and may replace it; read, seek and close
        // are then handed whatever it left there.
        if (RESULT result = open(name, 0, &fileSize, &handle, &userdata))
            return result;
        // Set only after open succeeded, so that the destructor does not close a handle that never
        // came to be.
        opened = true;
        total = fileSize;
    }
    else
    {
        if (name == nullptr)
            return ERR_INVALID_PARAM;
        file = std::fopen(name, "rb");
        if (file == nullptr)
            return ERR_FILE_NOTFOUND;
        // The length is found by going to the end. The file position is left there, which does no
        // harm since ReadSome seeks before it reads a plain file.
        if (std::fseek(file, 0, SEEK_END) != 0)
            return ERR_FILE_BAD;
        const long end = std::ftell(file);
        if (end < 0)
            return ERR_FILE_BAD;
        total = uint64_t(end);
    }
    // An offset exactly at the end passes and leaves a size of 0. Checking first also keeps the
    // subtraction below from wrapping.
    if (base > total)
        return ERR_FILE_COULDNOTSEEK;
    size = total - base;
    if (exinfo != nullptr && exinfo->length != 0)
    {
        // A given length may narrow the window but not reach past the data: 1000 bytes with an
        // offset of 900 leave 100, so a length of 200 fails.
        if (exinfo->length > size)
            return ERR_FILE_EOF;
        size = exinfo->length;
    }
    return OK;
}

// Reads all of the count or fails: a short answer from ReadSome becomes ERR_FILE_EOF. Use it where
// a partial block would be useless, and ReadSome where the end may come early.
RESULT Reader::ReadAt(uint64_t offset, void* buffer, size_t count)
{
    // Written as a subtraction, since offset + count could wrap round and pass the test.
    if (offset > size || count > size - offset)
        return ERR_FILE_EOF;
    size_t got = 0;
    if (RESULT result = ReadSome(offset, buffer, count, &got))
        return result;
    return got == count ? OK : ERR_FILE_EOF;
}

// Reads up to count bytes and reports how many came. A short or empty read at the end of the data
// is OK, not an error, so callers must look at got.
RESULT Reader::ReadSome(uint64_t offset, void* buffer, size_t count, size_t* got)
{
    // Held through both the seek and the read. The sub sounds of a container share one reader, and
    // two threads moving its file position in turn would get each other's bytes.
    std::lock_guard<std::mutex> guard(lock);
    *got = 0;
    if (offset >= size || count == 0)
        return OK;
    // The minimum is taken in 64 bits before narrowing, so a large remainder is not cut short
    // where size_t is smaller.
    count = size_t(std::min<uint64_t>(count, size - offset));
    if (memory != nullptr)
    {
        std::memcpy(buffer, memory + offset, count);
        *got = count;
        return OK;
    }
    const uint64_t where = base + offset;
    if (file != nullptr)
    {
        if (where > uint64_t(INT64_MAX) || fseeko(file, off_t(where), SEEK_SET) != 0)
            return ERR_FILE_COULDNOTSEEK;
        *got = std::fread(buffer, 1, count, file);
        return OK;
    }
    // cursor is where the callback's file stands after the last read. Reads that follow one
    // another skip the seek; any other offset needs one.
    if (where != cursor)
    {
        // The seek callback takes a 32-bit position, so a place beyond that cannot be expressed to
        // it.
        if (where > 0xFFFFFFFFu)
            return ERR_FILE_COULDNOTSEEK;
        // Marked unknown before the call, so that if the seek fails the next read seeks again
        // instead of trusting the old position.
        cursor = UINT64_MAX;
        if (RESULT result = seek(handle, unsigned(where), userdata))
            return result;
    }
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    // A callback may hand over less than it was asked for, so it is called until the count is met
    // or the data ends.
    while (done < count)
    {
        // The callback's count is an unsigned int while count is a size_t; asking for at most 2^30
        // bytes at a time keeps the conversion exact.
        const unsigned ask = unsigned(std::min<size_t>(count - done, 1u << 30));
        unsigned read = 0;
        const RESULT result = this->read(handle, bytes + done, ask, &read, userdata);
        // A callback that claims more than it was asked for has a count that cannot be used.
        // Adding it would push done past the buffer's end, so the read fails and the position
        // counts as unknown.
        if (read > ask)
        {
            cursor = UINT64_MAX;
            return ERR_FILE_BAD;
        }
        done += read;
        // Both an end-of-file result and an OK with no bytes mean the end of the data; without the
        // second test the loop would not finish.
        if (result == ERR_FILE_EOF || (result == OK && read == 0))
            break;
        if (result != OK && done > 0)
            break;  // what came is answered; the next read meets the failure
        if (result != OK)
        {
            cursor = UINT64_MAX;
            return result;
        }
    }
    cursor = where + done;
    *got = done;
    return OK;
}

// ---------------------------------------------------------------- opening

namespace
{
// Frees a sound with everything it owns. Sub sounds go first, as they and their decoders read
// through the parent's reader, and the decoder goes before the reader for the same reason. It does
// not touch the system's lists: the caller must have taken the sound out of them and made sure no
// thread is working on it.
void FreeSoundObject(SoundObject* sound)
{
    for (SoundObject* sub : sound->subSounds)
        FreeSoundObject(sub);
    sound->subSounds.clear();
    if (sound->ring != nullptr)
        Delete(sound->ring, MEMORY_STREAM_DECODE);
    DeleteDecoder(sound->decoder);
    // A sub sound only borrows its parent's reader, so only the top sound deletes it.
    if (!sound->isSubSound && sound->reader != nullptr)
        Delete(sound->reader, MEMORY_NORMAL);
    Delete(sound, MEMORY_NORMAL);
}

// Gives a stream its ring, or keeps the one it has. The sound's channels, format and decoder must
// be set beforehand, because the buffer sizes follow from them.
RESULT MakeRing(SystemObject* system, SoundObject* sound)
{
    if (sound->ring != nullptr)
        return OK;
    StreamRing* ring = New<StreamRing>(MEMORY_STREAM_DECODE);
    if (ring == nullptr)
        return ERR_MEMORY;
    const uint32_t wanted = sound->exinfo.decodebuffersize != 0 ? sound->exinfo.decodebuffersize : 16384u;
    // The capacity is in frames: what was asked for, at most 2^22, but never less than four mixer
    // blocks plus 8. With blocks of 1024 frames a wish of 1000 becomes 4104, and the default of
    // 16384 stays. The lower bound is applied last and so wins over the cap.
    ring->capacity = std::max<uint32_t>(std::min<uint32_t>(wanted, 1u << 22), system->bufferLength.load() * 4u + 8u);
    // A decoder hands out floats; raw PCM is read as it is stored.
    const size_t frameBytes =
        size_t(sound->channels) * size_t(sound->decoder != nullptr ? sizeof(float) : BytesPerSample(sound->format));
    // At least one whole frame must fit, or a fill could never move forward.
    const size_t fileBytes = std::max(size_t(system->streamBufferBytes), frameBytes);
    try
    {
        ring->samples.resize(size_t(ring->capacity) * size_t(sound->channels));
        // For each slot of the ring, source holds the number of the sound's frame stored there,
        // since after loops and turns this no longer follows from the slot.
        ring->source.resize(ring->capacity);
        // Rounded down to whole frames so that no frame is split between two reads: 16384 bytes
        // with 6-byte frames become 16380.
        ring->fileBuffer.resize(fileBytes - fileBytes % frameBytes);
    }
    catch (const std::bad_alloc&)
    {
        // The ring is attached to the sound only once complete, so a failure here leaves the sound
        // as it was.
        Delete(ring, MEMORY_STREAM_DECODE);
        return ERR_MEMORY;
    }
    // The fills go by these two flags in the ring, not by the sound's mode.
    ring->loop = (sound->mode & (LOOP_NORMAL | LOOP_BIDI)) != 0;
    ring->bidi = (sound->mode & LOOP_BIDI) != 0;
    sound->ring = ring;
    return OK;
}

// Decodes a whole sound's PCM into memory.
RESULT LoadSamples(SoundObject* sound)
{
    // Counts samples, that is frames times channels. The stored data is read in pieces and
    // converted, so the whole file image and the floats are not in memory together.
    const size_t samples = size_t(sound->frames) * size_t(sound->channels);
    const size_t bytes = samples * size_t(BytesPerSample(sound->format));
    try
    {
        sound->pcm.resize(samples);
    }
    catch (const std::bad_alloc&)
    {
        return ERR_MEMORY;
    }
    const size_t chunk = 1 << 16;
    uint8_t* buffer = static_cast<uint8_t*>(Allocate(chunk, MEMORY_NORMAL));
    if (buffer == nullptr)
        return ERR_MEMORY;
    const size_t sampleBytes = size_t(BytesPerSample(sound->format));
    RESULT result = OK;
    for (size_t done = 0; done < bytes && result == OK;)
    {
        // Each piece is cut to whole samples. For 24-bit data 65536 becomes 65535, so no sample
        // lies across two reads and done / sampleBytes stays exact.
        const size_t n = std::min(chunk - chunk % sampleBytes, bytes - done);
        result = sound->reader->ReadAt(sound->dataOffset + done, buffer, n);
        if (result == OK)
            Decode(sound->format, buffer, sound->pcm.data() + done / sampleBytes, n / sampleBytes);
        // Moves on even after a failed read; the loop then ends on the result.
        done += n;
    }
    Free(buffer, MEMORY_NORMAL);
    return result;
}

// Longest sound decoded into memory: a lying length cannot make the kit
// hold more than this (a tracker module plays as long as its patterns say).
const uint64_t kMaxDecodedSamples = uint64_t(1) << 27;

// A decoded sound: as a stream the decoder stays with it; as a sample (or
// compressed sample) it is decoded whole now, as far as the data goes.
RESULT UseDecoder(SystemObject* system, SoundObject* sound, Decoder* decoder)
{
    // From here on this function owns the decoder: it either passes to the stream or is deleted
    // before returning, so the caller must not free it. The decoder's own figures replace what the
    // sound held.
    sound->type = decoder->type;
    sound->format = decoder->format;
    sound->channels = decoder->channels;
    sound->frequency = float(decoder->rate);
    sound->frames = decoder->frames;
    if (sound->stream)
    {
        sound->decoder = decoder;
        sound->loopStart = 0;
        sound->loopEnd = sound->frames > 0 ? sound->frames - 1 : 0;
        // A sub sound gets no ring yet; getSubSound makes it when the sub sound is first asked
        // for.
        return sound->isSubSound ? OK : MakeRing(system, sound);
    }
    const size_t chunk = 4096;
    // The limit counts samples over all channels, so a stereo sound may hold 67108864 frames.
    const uint64_t wanted = std::min<uint64_t>(decoder->frames, kMaxDecodedSamples / uint64_t(decoder->channels));
    RESULT result = OK;
    uint64_t done = 0;
    try
    {
        while (done < wanted)
        {
            const uint32_t ask = uint32_t(std::min<uint64_t>(chunk, wanted - done));
            // The memory grows by one chunk at a time as data really arrives, so a header that
            // states a huge length costs nothing in advance.
            sound->pcm.resize(size_t(done + ask) * size_t(sound->channels));
            uint32_t got = 0;
            result = decoder->Read(sound->pcm.data() + size_t(done) * size_t(sound->channels), ask, &got);
            done += std::min(got, ask);
            // Fewer frames than asked for mean the data ended early. With an OK result this is
            // accepted, and the sound becomes as long as what came.
            if (result != OK || got < ask)
                break;
        }
        // Drops the unfilled tail of the last chunk: 4196 decoded frames had grown the memory to
        // 8192.
        sound->pcm.resize(size_t(done) * size_t(sound->channels));
    }
    catch (const std::bad_alloc&)
    {
        result = ERR_MEMORY;
    }
    DeleteDecoder(decoder);
    if (result != OK)
        return result;
    // The length is what was decoded, not what the header stated, so frames and pcm agree. The
    // loop then covers all of it.
    sound->frames = uint32_t(done);
    sound->loopStart = 0;
    sound->loopEnd = sound->frames > 0 ? sound->frames - 1 : 0;
    return OK;
}

// Shows the decoder the bytes from dataOffset to the reader's end as its whole source, and passes
// the decoder on to UseDecoder, which takes it over.
RESULT OpenDecoded(SystemObject* system, SoundObject* sound, SOUND_TYPE type)
{
    ByteSource source;
    source.reader = sound->reader;
    source.base = sound->dataOffset;
    source.size = sound->reader->Size() - sound->dataOffset;
    Decoder* decoder = nullptr;
    if (RESULT result = OpenDecoder(type, source, sound->mode, &decoder))
        return result;
    return UseDecoder(system, sound, decoder);
}

// Reads the header, then the table, and makes one sub sound for each entry, all on the parent's
// reader. If an entry fails, those made so far stay in the parent's list, where OpenAs or
// FreeSoundObject finds and frees them.
RESULT OpenContainer(SystemObject* system, SoundObject* sound)
{
    Reader& reader = *sound->reader;
    uint8_t header[kSoundBankHeaderSize];
    if (reader.Size() < kSoundBankHeaderSize)
        return ERR_FORMAT;
    if (RESULT result = reader.ReadAt(0, header, sizeof(header)))
        return result;
    uint32_t count = 0;
    if (RESULT result = ParseSoundBankHeader(header, sizeof(header), reader.Size(), &count))
        return result;
    // The header's count was checked against the bytes present.
    const size_t tableBytes = size_t(count) * kSoundBankEntrySize;
    uint8_t* table = static_cast<uint8_t*>(Allocate(tableBytes, MEMORY_NORMAL));
    SoundBankEntry* entries = static_cast<SoundBankEntry*>(Allocate(sizeof(SoundBankEntry) * count, MEMORY_NORMAL));
    RESULT result = table == nullptr || entries == nullptr ? ERR_MEMORY : OK;
    if (result == OK)
        result = reader.ReadAt(kSoundBankHeaderSize, table, tableBytes);
    if (result == OK)
        result = ParseSoundBankEntries(table, tableBytes, count, reader.Size(), entries);
    for (uint32_t i = 0; i < count && result == OK; ++i)
    {
        SoundObject* sub = New<SoundObject>(MEMORY_NORMAL);
        if (sub == nullptr)
        {
            result = ERR_MEMORY;
            break;
        }
        sub->system = system;
        // A sub sound is opened as part of its parent's opening, on whichever thread that runs, so
        // it does not carry the nonblocking flag.
        sub->mode = sound->mode & ~NONBLOCKING;
        sub->type = SOUND_TYPE_FSB;
        sub->format = entries[i].format;
        sub->channels = entries[i].channels;
        sub->frequency = float(entries[i].frequency);
        sub->frames = entries[i].frames;
        sub->loopStart = entries[i].loopStart;
        sub->loopEnd = entries[i].loopEnd;
        sub->dataOffset = entries[i].dataOffset;
        sub->reader = sound->reader;
        // Marks the reader as borrowed; without this, FreeSoundObject would delete it once for
        // each sub sound.
        sub->isSubSound = true;
        sub->parent = sound;
        sub->stream = sound->stream;
        sub->exinfo = sound->exinfo;
        sub->openState = OPENSTATE_READY;
        // Listed before its data is loaded, so that a failed load still leaves it where the
        // parent's cleanup reaches it.
        sound->subSounds.push_back(sub);
        // MPEG entries go through a decoder that sees just their own bytes. The others are read
        // directly: now for samples, later by the stream thread for streams.
        if (entries[i].format == SOUND_FORMAT_MPEG)
        {
            ByteSource source;
            source.reader = sound->reader;
            source.base = entries[i].dataOffset;
            source.size = entries[i].dataSize;
            Decoder* decoder = nullptr;
            result = OpenDecoder(SOUND_TYPE_MPEG, source, sub->mode, &decoder);
            if (result == OK)
            {
                const uint32_t stated = entries[i].frames;
                result = UseDecoder(system, sub, decoder);
                // UseDecoder has put in the decoder's type; a sub sound reports that of its
                // container.
                sub->type = SOUND_TYPE_FSB;
                // The table's length holds where it is shorter than the data.
                if (result == OK && stated > 0 && stated < sub->frames)
                {
                    // If the table says 1000 frames and the decoder gave 1152, frames becomes
                    // 1000, the loop end drops from 1151 to 999, and the decoded samples are cut
                    // to match.
                    sub->frames = stated;
                    sub->loopEnd = std::min(sub->loopEnd, stated - 1);
                    if (!sub->stream)
                        sub->pcm.resize(size_t(stated) * size_t(sub->channels));
                }
            }
        }
        else if (!sub->stream)
            result = LoadSamples(sub);
    }
    Free(table, MEMORY_NORMAL);
    Free(entries, MEMORY_NORMAL);
    // The container itself has no audio. Not being playable keeps it off the stream list, where a
    // fill would look for a ring it does not have. Its channels and format are those of its first
    // sub sound.
    sound->playable = false;
    sound->frames = 0;
    sound->channels = count > 0 && !sound->subSounds.empty() ? sound->subSounds[0]->channels : 0;
    sound->format = !sound->subSounds.empty() ? sound->subSounds[0]->format : SOUND_FORMAT_NONE;
    return result;
}
} // namespace

// Opens a sound on the caller's thread or the loader's. It makes the reader, then takes the sound
// as raw PCM, as the suggested type, or as the type detected. On failure it leaves the parts made
// so far attached to the sound, for FreeSoundObject to drop later.
RESULT SystemObject::OpenSound(SoundObject* sound)
{
    const CREATESOUNDEXINFO* exinfo = sound->hasExinfo ? &sound->exinfo : nullptr;
    sound->reader = New<Reader>(MEMORY_NORMAL);
    if (sound->reader == nullptr)
        return ERR_MEMORY;
    // name holds either a path with its closing zero or, for memory sounds, the bytes themselves;
    // both are passed on as one pointer.
    const char* name = sound->name.empty() ? nullptr : sound->name.data();
    if (RESULT result = sound->reader->Open(name, sound->mode, exinfo, *this))
        return result;
    const bool raw = (sound->mode & OPENRAW) != 0 || (exinfo != nullptr && exinfo->suggestedsoundtype == SOUND_TYPE_RAW);
    if (raw)
    {
        // Raw data has no header, so channels, rate and a format of known sample size must come
        // from the caller. The check also keeps the division below from dividing by zero.
        if (exinfo == nullptr || exinfo->numchannels < 1 || exinfo->numchannels > 32 ||
            exinfo->defaultfrequency < 1 || BytesPerSample(exinfo->format) == 0)
            return ERR_FORMAT;
        sound->type = SOUND_TYPE_RAW;
        sound->format = exinfo->format;
        sound->channels = exinfo->numchannels;
        sound->frequency = float(exinfo->defaultfrequency);
        // An incomplete last frame is dropped: 1003 bytes of 16-bit stereo give 250 frames and
        // leave 3 bytes unused.
        const uint64_t frames = sound->reader->Size() / (uint64_t(sound->channels) * BytesPerSample(sound->format));
        if (frames > 0xFFFFFFFFu)
            return ERR_FORMAT;
        sound->frames = uint32_t(frames);
        sound->loopStart = 0;
        sound->loopEnd = sound->frames > 0 ? sound->frames - 1 : 0;
        sound->dataOffset = 0;
        return sound->stream ? MakeRing(this, sound) : LoadSamples(sound);
    }
    // The suggested type first; with none, or when the bytes are not of it,
    // the type the first bytes tell.
    const SOUND_TYPE suggested = exinfo != nullptr ? exinfo->suggestedsoundtype : SOUND_TYPE_UNKNOWN;
    // Starting from ERR_FORMAT sends a sound without a suggestion straight to detection.
    RESULT result = ERR_FORMAT;
    if (suggested != SOUND_TYPE_UNKNOWN)
        result = OpenAs(sound, suggested);
    // Only a wrong format leads to a second try. A memory or read error from the suggested type is
    // returned as it is.
    if (result == ERR_FORMAT)
    {
        uint8_t* head = static_cast<uint8_t*>(Allocate(kMpegSearchBytes, MEMORY_NORMAL));
        if (head == nullptr)
            return ERR_MEMORY;
        size_t got = 0;
        // ReadSome rather than ReadAt, because a sound shorter than the search window is normal.
        result = sound->reader->ReadSome(0, head, kMpegSearchBytes, &got);
        const SOUND_TYPE detected = result == OK ? DetectSoundType(head, got, (sound->mode & MPEGSEARCH) != 0)
                                                 : SOUND_TYPE_UNKNOWN;
        Free(head, MEMORY_NORMAL);
        if (result != OK)
            return result;
        // The suggested type has already failed on these bytes, so detecting it again ends the
        // search instead of repeating the work.
        if (detected == SOUND_TYPE_UNKNOWN || detected == suggested)
            return ERR_FORMAT;
        result = OpenAs(sound, detected);
    }
    return result;
}

// Tries one type on a sound that may hold the remains of an earlier try. It answers ERR_FORMAT
// when the bytes do not fit, which lets OpenSound go on to detection.
RESULT SystemObject::OpenAs(SoundObject* sound, SOUND_TYPE type)
{
    // What a failed try left is dropped before the next.
    for (SoundObject* sub : sound->subSounds)
        FreeSoundObject(sub);
    sound->subSounds.clear();
    sound->pcm.clear();
    // Reset for each try, since a container opened before would have left the sound marked as not
    // playable.
    sound->playable = true;
    if (type == SOUND_TYPE_FSB)
    {
        if (RESULT result = OpenContainer(this, sound))
            return result;
        sound->type = SOUND_TYPE_FSB;
        const CREATESOUNDEXINFO* exinfo = sound->hasExinfo ? &sound->exinfo : nullptr;
        // A rate given by the caller replaces the one the table or the decoder gave for each sub
        // sound.
        if (exinfo != nullptr && exinfo->defaultfrequency > 0)
            for (SoundObject* sub : sound->subSounds)
                sub->frequency = float(exinfo->defaultfrequency);
        return OK;
    }
    return OpenDecoded(this, sound, type);
}

// The loader thread. It holds workLock except while opening, so a slow file holds up neither
// callers adding to the queue nor the stream thread.
void SystemObject::LoaderMain()
{
    std::unique_lock<std::mutex> guard(workLock);
    for (;;)
    {
        workWake.wait(guard, [&] { return workQuit || !loadQueue.empty(); });
        // On quitting, sounds still in the queue are left unopened.
        if (workQuit)
            break;
        SoundObject* sound = loadQueue.front();
        loadQueue.erase(loadQueue.begin());
        // Set before the lock is let go, so ReleaseSound finds the sound either in the queue or
        // here, with no gap between the two.
        loading = sound;
        guard.unlock();
        const RESULT result = OpenSound(sound);
        guard.lock();
        if (result == OK && sound->stream && sound->playable)
            streams.push_back(sound);
        // Changed last, once the sound's fields are written: while the state says loading, the
        // Sound methods built on SOUND_BEGIN answer ERR_NOTREADY and do not read them.
        sound->openState = result == OK ? OPENSTATE_READY : OPENSTATE_ERROR;
        loading = nullptr;
        loadDone.notify_all();
    }
}

// Decodes the next part of a stream into its ring; false when it had no
// room or nothing more to read.
namespace
{
// A bidirectional loop bounces off its end (one past the last frame filled):
// the fill turns and goes on from the frame before the end. Under the ring's
// lock.
uint32_t BounceFromEnd(const SoundObject& sound, StreamRing& ring, uint32_t end)
{
    // The frame at end - 1 has just been filled, so the way back starts at end - 2 and the turning
    // frame is not heard twice: for frames 0 to 9, end is 10 and the next frame is 8. A loop too
    // short for that goes on at its start.
    ring.bounce = !ring.bounce;
    return end >= sound.loopStart + 2 ? end - 2 : sound.loopStart;
}
} // namespace

// Works in three steps: it copies the ring's state under its lock, reads and decodes without the
// lock, then takes the lock again and moves end and next. The frames written in between lie past
// ring.end and do not count as filled until then, so slow reading does not keep others from the
// ring.
bool SystemObject::FillStream(SoundObject* sound)
{
    StreamRing& ring = *sound->ring;
    uint64_t epoch, end;
    uint32_t next;
    bool loop;
    uint32_t room;
    bool backward;
    {
        std::lock_guard<std::mutex> guard(ring.lock);
        if (ring.finished || ring.failed)
            return false;
        // begin and end are running counts, not slots. With a capacity of 16384, a begin of 10000
        // and an end of 20000, the ring holds 10000 frames, has room for 6384, and writes next at
        // slot 3616.
        room = ring.capacity - uint32_t(ring.end - ring.begin);
        if (room == 0)
            return false;
        epoch = ring.epoch;
        end = ring.end;
        next = ring.next;
        loop = ring.loop;
        // The direction turns with a negative pitch and again with each bounce, so a backward
        // stream that has bounced runs forward.
        backward = ring.backward != ring.bounce;
    }
    if (backward)
        return FillBackward(sound, epoch, end, next, loop, room);
    // One past the last frame to play. loopEnd itself still belongs to the loop, so a loop end of
    // 999 gives 1000.
    const uint32_t last = loop ? std::min(sound->loopEnd + 1, sound->frames) : sound->frames;
    if (sound->decoder != nullptr)
        return FillDecoded(sound, epoch, end, next, loop, room, last);
    const uint32_t frameBytes = uint32_t(sound->channels) * uint32_t(BytesPerSample(sound->format));
    uint32_t n = std::min<uint32_t>(room, uint32_t(ring.fileBuffer.size() / frameBytes));
    // With next at or past the end n is 0, but the code goes on: the part below then loops or
    // finishes the stream.
    n = next < last ? std::min(n, last - next) : 0;
    RESULT result = OK;
    if (n > 0)
        result = sound->reader->ReadAt(sound->dataOffset + uint64_t(next) * frameBytes, ring.fileBuffer.data(),
                                       size_t(n) * frameBytes);
    if (result == OK)
        for (uint32_t i = 0; i < n; ++i)
        {
            // The slot is worked out for each frame, so a fill may run over the ring's end and go
            // on at its start.
            const size_t slot = size_t((end + i) % ring.capacity);
            Decode(sound->format, ring.fileBuffer.data() + size_t(i) * frameBytes,
                   ring.samples.data() + slot * size_t(sound->channels), size_t(sound->channels));
            ring.source[slot] = next + i;
        }
    std::lock_guard<std::mutex> guard(ring.lock);
    if (ring.epoch != epoch)
        return true;  // sought meanwhile: the frames belong to the old place
    if (result != OK)
        ring.failed = true;
    else
    {
        ring.end = end + n;
        ring.next = next + n;
        if (ring.next >= last)
        {
            // A loop goes on from its start, or turns if bidirectional. A sound without frames or
            // with its loop points reversed finishes instead, since it could never yield another
            // frame.
            if (loop && sound->loopEnd >= sound->loopStart && sound->frames > 0)
                ring.next = ring.bidi ? BounceFromEnd(*sound, ring, last) : sound->loopStart;
            else
                ring.finished = true;
        }
    }
    ring.changed.notify_all();
    return n > 0;
}

// A stream whose bytes stay not ready this long ends there: the mixer waits
// on streams.
const auto kNotReadyPatience = std::chrono::seconds(2);

// The decoder's part of FillStream: floats straight into the ring. The
// source ending before the length its header gave ends the stream there (or
// loops); a part not downloaded yet is tried again later.
bool SystemObject::FillDecoded(SoundObject* sound, uint64_t epoch, uint64_t end, uint32_t next, bool loop,
                               uint32_t room, uint32_t last)
{
    StreamRing& ring = *sound->ring;
    Decoder& decoder = *sound->decoder;
    // The file buffer serves as scratch space for floats. MakeRing sized it in whole float frames
    // because the sound has a decoder.
    float* buffer = reinterpret_cast<float*>(ring.fileBuffer.data());
    uint32_t n = std::min<uint32_t>(room, uint32_t(ring.fileBuffer.size() / (sizeof(float) * size_t(sound->channels))));
    n = next < last ? std::min(n, last - next) : 0;
    RESULT result = OK;
    uint32_t got = 0;
    // Fills that follow one another find the decoder already in place; it seeks only after a loop,
    // a turn or a jump.
    if (n > 0 && decoder.position != next)
        result = decoder.Seek(next);
    if (n > 0 && result == OK)
        result = decoder.Read(buffer, n, &got);
    got = std::min(got, n);
    // Not ready: what came is kept and the rest is asked for again later.
    const auto now = std::chrono::steady_clock::now();
    // Notes when the waiting began. A default time point means that the stream is not waiting.
    if (result == ERR_NOTREADY && ring.notReadySince == std::chrono::steady_clock::time_point())
        ring.notReadySince = now;
    // Once the patience is used up the result stays ERR_NOTREADY and marks the ring as failed
    // below.
    const bool waiting = result == ERR_NOTREADY && now - ring.notReadySince < kNotReadyPatience;
    if (waiting)
    {
        decoder.position = UINT32_MAX;  // where it stopped is not known: seek first
        result = OK;
        // Nothing came, so the ring stays as it is, and the false lets the stream thread sleep
        // before it tries again.
        if (got == 0)
            return false;
    }
    else if (result == OK)
        ring.notReadySince = std::chrono::steady_clock::time_point();
    for (uint32_t i = 0; i < got; ++i)
    {
        const size_t slot = size_t((end + i) % ring.capacity);
        std::memcpy(ring.samples.data() + slot * size_t(sound->channels), buffer + size_t(i) * size_t(sound->channels),
                    sizeof(float) * size_t(sound->channels));
        ring.source[slot] = next + i;
    }
    std::lock_guard<std::mutex> guard(ring.lock);
    if (ring.epoch != epoch)
        return true;
    if (result != OK)
        ring.failed = true;
    else
    {
        ring.end = end + got;
        ring.next = next + got;
        // Fewer frames than asked for, without waiting, mean that the source ended before its
        // stated length, so that place is treated as the end.
        if (ring.next >= last || (got < n && !waiting))
        {
            // The extra test against loopStart covers data that ends at or before the loop's
            // start: going back there would yield nothing again and again, so the stream finishes.
            if (loop && sound->loopEnd >= sound->loopStart && sound->frames > 0 && ring.next > sound->loopStart)
                ring.next = ring.bidi ? BounceFromEnd(*sound, ring, ring.next) : sound->loopStart;
            else
                ring.finished = true;
        }
    }
    ring.changed.notify_all();
    return got > 0;
}

// A stream played at a negative pitch: the ring takes the frames from the
// next one down, a chunk at a time (read forward, stored reversed). Inside
// its loop a looping stream turns from the loop's start to its end; else it
// ends after its first frame.
bool SystemObject::FillBackward(SoundObject* sound, uint64_t epoch, uint64_t end, uint32_t next, bool loop,
                                uint32_t room)
{
    StreamRing& ring = *sound->ring;
    const int channels = sound->channels;
    // Handled first, because frames - 1 would wrap round for an empty sound.
    if (sound->frames == 0)
    {
        std::lock_guard<std::mutex> guard(ring.lock);
        if (ring.epoch == epoch)
            ring.finished = true;
        ring.changed.notify_all();
        return false;
    }
    const bool looping = loop && sound->loopEnd >= sound->loopStart && sound->frames > 0;
    // A place inside the loop goes down to the loop's start; a place before the loop plays on down
    // to frame 0.
    const uint32_t lowest = looping && next >= sound->loopStart ? sound->loopStart : 0;
    // A place past the end is drawn back to the last frame, so 1000 in a sound of 1000 frames
    // becomes 999.
    if (sound->frames == 0 || next >= sound->frames)
        next = sound->frames > 0 ? sound->frames - 1 : 0;
    const size_t frameFloats = size_t(channels);
    const uint32_t fit = sound->decoder != nullptr
                             ? uint32_t(ring.fileBuffer.size() / (sizeof(float) * frameFloats))
                             : uint32_t(ring.fileBuffer.size() / (size_t(channels) * size_t(BytesPerSample(sound->format))));
    const uint32_t n = std::min({room, fit, next - lowest + 1});
    // With next at 9999, lowest at 0 and a limit of 4096 frames, first is 5904. Frames 5904 to
    // 9999 are read in order and stored with 9999 in front, and the next fill starts at 5903.
    const uint32_t first = next + 1 - n;
    RESULT result = OK;
    if (n > 0 && sound->decoder != nullptr)
    {
        Decoder& decoder = *sound->decoder;
        float* buffer = reinterpret_cast<float*>(ring.fileBuffer.data());
        uint32_t got = 0;
        if (decoder.position != first)
            result = decoder.Seek(first);
        if (result == OK)
            result = decoder.Read(buffer, n, &got);
        // Bytes not downloaded yet are asked for again on a later pass; a
        // stream whose bytes stay not ready for long ends there, as forward.
        const auto now = std::chrono::steady_clock::now();
        // Unlike the forward fill, this keeps no part of the chunk: the frames that came are its
        // lower ones, and those missing would have to be stored first.
        if (result == ERR_NOTREADY)
        {
            decoder.position = UINT32_MAX;
            if (ring.notReadySince == std::chrono::steady_clock::time_point())
                ring.notReadySince = now;
            if (now - ring.notReadySince < kNotReadyPatience)
                return false;
            std::lock_guard<std::mutex> guard(ring.lock);
            if (ring.epoch == epoch)
                ring.finished = true;
            ring.changed.notify_all();
            return false;
        }
        if (result == OK)
            ring.notReadySince = std::chrono::steady_clock::time_point();
        // A short read is filled up with silence, so that each frame keeps its place when the
        // chunk is turned round.
        if (result == OK && got < n)
            std::fill(buffer + size_t(got) * frameFloats, buffer + size_t(n) * frameFloats, 0.0f);
        for (uint32_t i = 0; result == OK && i < n; ++i)
        {
            const size_t slot = size_t((end + i) % ring.capacity);
            std::memcpy(ring.samples.data() + slot * frameFloats, buffer + size_t(n - 1 - i) * frameFloats,
                        sizeof(float) * frameFloats);
            ring.source[slot] = next - i;
        }
    }
    else if (n > 0)
    {
        const uint32_t frameBytes = uint32_t(channels) * uint32_t(BytesPerSample(sound->format));
        result = sound->reader->ReadAt(sound->dataOffset + uint64_t(first) * frameBytes, ring.fileBuffer.data(),
                                       size_t(n) * frameBytes);
        for (uint32_t i = 0; result == OK && i < n; ++i)
        {
            const size_t slot = size_t((end + i) % ring.capacity);
            Decode(sound->format, ring.fileBuffer.data() + size_t(n - 1 - i) * frameBytes,
                   ring.samples.data() + slot * frameFloats, frameFloats);
            ring.source[slot] = next - i;
        }
    }
    std::lock_guard<std::mutex> guard(ring.lock);
    if (ring.epoch != epoch)
        return true;  // turned or sought meanwhile
    if (result != OK)
        ring.failed = true;
    else
    {
        ring.end = end + n;
        if (first > lowest)
            ring.next = first - 1;
        else if (looping && lowest == sound->loopStart && ring.bidi)
        {
            // A bidirectional loop bounces off its start.
            ring.bounce = !ring.bounce;
            // The loop's start has just been played, so the way up begins one frame later. The
            // limits matter for tiny loops: one from 5 to 5 stays at 5.
            ring.next = std::min({sound->loopStart + 1, sound->loopEnd, sound->frames - 1});
        }
        else if (looping && lowest == sound->loopStart)
            ring.next = std::min(sound->loopEnd, sound->frames - 1);
        else
            ring.finished = true;
    }
    ring.changed.notify_all();
    return n > 0;
}

// The stream thread. It goes round the streams, adding one part to each, and lets go of workLock
// while it fills so that the other threads can use the lists.
void SystemObject::StreamMain()
{
    std::unique_lock<std::mutex> guard(workLock);
    while (!workQuit)
    {
        bool progress = false;
        // The list may change while the lock is open, so it is walked by index and its size is
        // read anew each time. A stream skipped because another was removed gets its turn on the
        // next round.
        for (size_t i = 0; i < streams.size() && !workQuit; ++i)
        {
            SoundObject* sound = streams[i];
            // Tells ReleaseSound which sound is in use while the lock is open; the notification
            // after the fill wakes it.
            filling = sound;
            guard.unlock();
            progress = FillStream(sound) || progress;
            guard.lock();
            filling = nullptr;
            loadDone.notify_all();
        }
        // When no stream took any frames, the thread rests until it is woken or 5 ms have passed.
        // The timeout means that a new stream is found even without a wake.
        if (!progress)
            streamWake.wait_for(guard, std::chrono::milliseconds(5));
    }
}

// Takes a sound apart in a fixed order: stop its voices, get it away from the loader and the
// stream thread, remove it from the lists, then free it. Freeing any earlier would leave one of
// them with a dead pointer.
void SystemObject::ReleaseSound(SoundObject* sound)
{
    StopVoicesOf(sound, nullptr, nullptr);
    {
        std::unique_lock<std::mutex> guard(workLock);
        loadQueue.erase(std::remove(loadQueue.begin(), loadQueue.end(), sound), loadQueue.end());
        // Waits until the loader is not opening this sound and the stream thread is filling
        // neither it nor one of its sub sounds. Both threads signal loadDone when they are done
        // with one.
        loadDone.wait(guard, [&] {
            if (loading == sound)
                return false;
            if (filling == sound)
                return false;
            for (SoundObject* sub : sound->subSounds)
                if (filling == sub)
                    return false;
            return true;
        });
        // Comes after the wait, because a loader that has just finished may have added the sound.
        // Sub sounds are on the list in their own right and must leave it too, as they are freed
        // with their parent.
        streams.erase(std::remove_if(streams.begin(), streams.end(),
                                     [&](SoundObject* s) { return s == sound || s->parent == sound; }),
                      streams.end());
    }
    // workLock has been let go by now. createSound and getSubSound take workLock while holding
    // this lock, so taking them here in the opposite order could block both threads for good.
    std::lock_guard<std::recursive_mutex> guard(lock);
    sounds.erase(std::remove(sounds.begin(), sounds.end(), sound), sounds.end());
    // A sub sound released by itself leaves its parent's list, or the parent would later free it a
    // second time.
    if (sound->isSubSound && sound->parent != nullptr)
    {
        Vec<SoundObject*>& siblings = sound->parent->subSounds;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), sound), siblings.end());
    }
    FreeSoundObject(sound);
}
} // namespace kit

using namespace kit;

// ---------------------------------------------------------------- System

RESULT System::createSound(const char* nameOrData, MODE mode, CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    KIT_CALL("System::createSound");
    SystemObject* self = SystemOf(this);
    if (sound == nullptr)
        return ERR_INVALID_PARAM;
    *sound = nullptr;
    if (!self->initialised)
        return ERR_UNINITIALIZED;
    // The caller's structure must have exactly the size known here; another size would mean
    // another layout of its fields.
    if (exinfo != nullptr && exinfo->cbsize != int(sizeof(CREATESOUNDEXINFO)))
        return ERR_INVALID_PARAM;
    if (nameOrData == nullptr)
        return ERR_INVALID_PARAM;
    SoundObject* made = New<SoundObject>(MEMORY_NORMAL);
    if (made == nullptr)
        return ERR_MEMORY;
    made->system = self;
    // With no loop flag given, LOOP_OFF is set, so getMode reports a definite loop state.
    made->mode = (mode & (LOOP_NORMAL | LOOP_OFF | LOOP_BIDI)) == 0 ? (mode | LOOP_OFF) : mode;
    made->stream = (mode & CREATESTREAM) != 0;
    if (exinfo != nullptr)
    {
        made->exinfo = *exinfo;
        made->hasExinfo = true;
        made->userData = exinfo->userdata;
    }
    if ((mode & OPENMEMORY) == 0)
    {
        try
        {
            // The closing zero is copied too, as OpenSound passes the name on as a C string.
            made->name.assign(nameOrData, nameOrData + std::strlen(nameOrData) + 1);
        }
        catch (const std::bad_alloc&)
        {
            Delete(made, MEMORY_NORMAL);
            return ERR_MEMORY;
        }
    }
    if ((mode & NONBLOCKING) != 0)
    {
        // Memory is copied now: the caller's bytes need not outlive the call.
        if ((mode & OPENMEMORY) != 0)
        {
            // This reader serves only to check the arguments and copy the bytes, so a bad length
            // is reported here and not later by the loader.
            made->reader = New<Reader>(MEMORY_NORMAL);
            RESULT result = made->reader == nullptr ? ERR_MEMORY : made->reader->Open(nameOrData, mode, exinfo, *self);
            if (result != OK)
            {
                Delete(made->reader, MEMORY_NORMAL);
                Delete(made, MEMORY_NORMAL);
                return result;
            }
            // OpenSound makes its own reader from the copy.
            made->name.assign(reinterpret_cast<const char*>(made->reader->memory),
                              reinterpret_cast<const char*>(made->reader->memory) + made->reader->size);
            // The loader opens the sound from the stored extra info, so the length must stand
            // there.
            made->exinfo.length = made->reader->size;
            made->hasExinfo = true;
            Delete(made->reader, MEMORY_NORMAL);
            made->reader = nullptr;
        }
        // Set before the sound is queued; afterwards it could overwrite the loader's ready or
        // error state.
        made->openState = OPENSTATE_LOADING;
        std::lock_guard<std::recursive_mutex> guard(self->lock);
        self->sounds.push_back(made);
        {
            std::lock_guard<std::mutex> work(self->workLock);
            self->loadQueue.push_back(made);
        }
        self->workWake.notify_all();
        *sound = made;
        // OK means that the sound was queued. Whether it could be opened shows later in
        // getOpenState.
        return OK;
    }
    if ((mode & OPENMEMORY) != 0)
        made->name.assign(nameOrData, nameOrData + (exinfo != nullptr ? exinfo->length : 0));
    const RESULT result = self->OpenSound(made);
    if (result != OK)
    {
        // The sound is not on any list yet, so it can be freed directly without ReleaseSound.
        FreeSoundObject(made);
        return result;
    }
    made->openState = OPENSTATE_READY;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    self->sounds.push_back(made);
    // A container is not added; its sub sounds join the streams one at a time through getSubSound.
    if (made->stream && made->playable)
    {
        std::lock_guard<std::mutex> work(self->workLock);
        self->streams.push_back(made);
    }
    *sound = made;
    return OK;
}

RESULT System::createStream(const char* nameOrData, MODE mode, CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    return createSound(nameOrData, mode | CREATESTREAM, exinfo, sound);
}

// ---------------------------------------------------------------- Sound

#define SOUND_BEGIN(name)                                                                                              \
    KIT_CALL(name);                                                                                                    \
    SoundObject* self = Of(this);                                                                                      \
    if (self->openState.load() == OPENSTATE_LOADING)                                                                   \
        return ERR_NOTREADY;                                                                                           \
    std::lock_guard<std::recursive_mutex> guard_(self->system->lock)

// Does not go through SOUND_BEGIN, so a sound still loading can be released: ReleaseSound takes it
// from the queue or waits for the loader.
RESULT Sound::release()
{
    KIT_CALL("Sound::release");
    SoundObject* self = Of(this);
    self->system->ReleaseSound(self);
    return OK;
}

RESULT Sound::getSystemObject(System** system)
{
    KIT_CALL("Sound::getSystemObject");
    if (system == nullptr)
        return ERR_INVALID_PARAM;
    *system = Of(this)->system;
    return OK;
}

RESULT Sound::getLength(unsigned int* length, TIMEUNIT unit)
{
    SOUND_BEGIN("Sound::getLength");
    if (length == nullptr)
        return ERR_INVALID_PARAM;
    const uint64_t frames = self->frames;
    switch (unit)
    {
    case TIMEUNIT_PCM: *length = unsigned(frames); return OK;
    // Parts of a millisecond are cut off: at 44100 Hz, 44100 frames give 1000 and 44099 give 999.
    case TIMEUNIT_MS:
        *length = self->frequency > 0.0f ? unsigned(double(frames) * 1000.0 / double(self->frequency)) : 0u;
        return OK;
    // Both units give the frames times the sample size of the format, not the bytes taken up in
    // the file, and stop at the largest 32-bit value.
    case TIMEUNIT_PCMBYTES:
    case TIMEUNIT_RAWBYTES:
        *length = unsigned(std::min<uint64_t>(frames * uint64_t(self->channels) * uint64_t(BytesPerSample(self->format)),
                                              0xFFFFFFFFu));
        return OK;
    default: return ERR_INVALID_PARAM;
    }
}

RESULT Sound::getFormat(SOUND_TYPE* type, SOUND_FORMAT* format, int* channels, int* bits)
{
    SOUND_BEGIN("Sound::getFormat");
    if (type != nullptr)
        *type = self->type;
    if (format != nullptr)
        *format = self->format;
    if (channels != nullptr)
        *channels = self->channels;
    if (bits != nullptr)
        *bits = BytesPerSample(self->format) * 8;
    return OK;
}

RESULT Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    SOUND_BEGIN("Sound::getDefaults");
    if (frequency != nullptr)
        *frequency = self->frequency;
    if (volume != nullptr)
        *volume = self->volume;
    if (pan != nullptr)
        *pan = self->pan;
    if (priority != nullptr)
        *priority = self->priority;
    return OK;
}

RESULT Sound::setDefaults(float frequency, float volume, float pan, int priority)
{
    SOUND_BEGIN("Sound::setDefaults");
    // The tests state what is allowed and negate it, so that NaN, which fails every comparison, is
    // refused as well.
    if (!(frequency > 0.0f) || !(volume >= 0.0f && volume <= 1.0f) || !(pan >= -1.0f && pan <= 1.0f) ||
        priority < 0 || priority > 256)
        return ERR_INVALID_PARAM;
    self->frequency = frequency;
    self->volume = volume;
    self->pan = pan;
    self->priority = priority;
    return OK;
}

RESULT Sound::getMode(MODE* mode)
{
    SOUND_BEGIN("Sound::getMode");
    if (mode == nullptr)
        return ERR_INVALID_PARAM;
    *mode = self->mode;
    return OK;
}

// Changes only the loop and 2D/3D flags. A group with no flag in the argument keeps its setting,
// and any other flag is refused before anything changes.
RESULT Sound::setMode(MODE mode)
{
    SOUND_BEGIN("Sound::setMode");
    const MODE loops = LOOP_OFF | LOOP_NORMAL | LOOP_BIDI;
    const MODE dimensions = _2D | _3D;
    const MODE loop = mode & loops;
    // loop & (loop - 1) clears the lowest set bit, so anything left means more than one loop flag:
    // 6 & 5 gives 4, while 4 & 3 gives 0. No flag at all passes too.
    if ((mode & ~(loops | dimensions)) != 0 || (loop & (loop - 1)) != 0 || (mode & dimensions) == dimensions)
        return ERR_INVALID_PARAM;
    if ((mode & loops) != 0)
        self->mode = (self->mode & ~loops) | (mode & loops);
    if ((mode & dimensions) != 0)
        self->mode = (self->mode & ~dimensions) | (mode & dimensions);
    return OK;
}

namespace
{
// Turns a position in one of three units into frames, rounding down: 1500 ms at 44100 Hz are 66150
// frames, and 10 bytes of 4-byte frames are 2. Other units give false.
bool ToFrames(const SoundObject& sound, unsigned value, TIMEUNIT unit, uint32_t* frames)
{
    if (unit == TIMEUNIT_PCM)
        *frames = value;
    else if (unit == TIMEUNIT_MS)
        *frames = uint32_t(std::min(double(value) * 0.001 * double(sound.frequency), 4294967295.0));
    else if (unit == TIMEUNIT_PCMBYTES)
    {
        const unsigned frameBytes = unsigned(sound.channels * BytesPerSample(sound.format));
        if (frameBytes == 0)
            return false;
        *frames = value / frameBytes;
    }
    else
        return false;
    return true;
}
} // namespace

RESULT Sound::setLoopPoints(unsigned int start, TIMEUNIT startunit, unsigned int end, TIMEUNIT endunit)
{
    SOUND_BEGIN("Sound::setLoopPoints");
    uint32_t first = 0, last = 0;
    if (!ToFrames(*self, start, startunit, &first) || !ToFrames(*self, end, endunit, &last))
        return ERR_INVALID_PARAM;
    // The end frame belongs to the loop, so it must be below the length, and equal points make a
    // loop of one frame. A sound without frames accepts no loop points.
    if (first > last || last >= self->frames)
        return ERR_INVALID_PARAM;
    self->loopStart = first;
    self->loopEnd = last;
    return OK;
}

RESULT Sound::getLoopPoints(unsigned int* start, TIMEUNIT startunit, unsigned int* end, TIMEUNIT endunit)
{
    SOUND_BEGIN("Sound::getLoopPoints");
    // A null pointer counts as success, so a caller may ask for just one of the two points. The
    // start is written before the end's unit is looked at.
    const auto from = [&](uint32_t frames, TIMEUNIT unit, unsigned* out) {
        if (out == nullptr)
            return true;
        if (unit == TIMEUNIT_PCM)
            *out = frames;
        else if (unit == TIMEUNIT_MS)
            *out = self->frequency > 0.0f ? unsigned(double(frames) * 1000.0 / double(self->frequency)) : 0u;
        else if (unit == TIMEUNIT_PCMBYTES)
            *out = frames * unsigned(self->channels * BytesPerSample(self->format));
        else
            return false;
        return true;
    };
    return from(self->loopStart, startunit, start) && from(self->loopEnd, endunit, end) ? OK : ERR_INVALID_PARAM;
}

RESULT Sound::getNumSubSounds(int* count)
{
    SOUND_BEGIN("Sound::getNumSubSounds");
    if (count == nullptr)
        return ERR_INVALID_PARAM;
    *count = int(self->subSounds.size());
    return OK;
}

RESULT Sound::getSubSound(int index, Sound** subsound)
{
    SOUND_BEGIN("Sound::getSubSound");
    if (subsound == nullptr)
        return ERR_INVALID_PARAM;
    *subsound = nullptr;
    if (self->openState.load() == OPENSTATE_ERROR)
        return ERR_FORMAT;
    if (index < 0 || size_t(index) >= self->subSounds.size())
        return ERR_INVALID_PARAM;
    SoundObject* sub = self->subSounds[size_t(index)];
    // The ring is made when a sub sound is first asked for, so those of a large bank that nobody
    // uses cost no buffers. The system's lock is held here, so two callers cannot both make one.
    if (sub->stream && sub->ring == nullptr)
    {
        if (RESULT result = MakeRing(self->system, sub))
            return result;
        std::lock_guard<std::mutex> work(self->system->workLock);
        self->system->streams.push_back(sub);
    }
    *subsound = sub;
    return OK;
}

// Leaves out SOUND_BEGIN, which would answer ERR_NOTREADY during the very loading that callers use
// this to follow.
RESULT Sound::getOpenState(OPENSTATE* state, unsigned int* percentbuffered, bool* starving, bool* diskbusy)
{
    KIT_CALL("Sound::getOpenState");
    SoundObject* self = Of(this);
    const int open = self->openState.load();
    if (state != nullptr)
        *state = OPENSTATE(open);
    unsigned percent = open == OPENSTATE_READY ? 100u : 0u;
    // The ring is looked at only once the sound is ready, as the loader may still be setting it
    // before that.
    if (open == OPENSTATE_READY && self->ring != nullptr)
    {
        std::lock_guard<std::mutex> guard(self->ring->lock);
        // A ring holding 8192 of 16384 frames gives 50. A finished stream counts as 100 however
        // little is left in it, since nothing more will come.
        percent = self->ring->finished ? 100u : unsigned((self->ring->end - self->ring->begin) * 100 / self->ring->capacity);
    }
    if (percentbuffered != nullptr)
        *percentbuffered = percent;
    if (starving != nullptr)
        *starving = false;
    if (diskbusy != nullptr)
        *diskbusy = open == OPENSTATE_LOADING;
    return OK;
}

RESULT Sound::setUserData(void* userdata)
{
    KIT_CALL("Sound::setUserData");
    Of(this)->userData = userdata;
    return OK;
}

RESULT Sound::getUserData(void** userdata)
{
    KIT_CALL("Sound::getUserData");
    if (userdata == nullptr)
        return ERR_INVALID_PARAM;
    *userdata = Of(this)->userData;
    return OK;
}
} // namespace FMOD
