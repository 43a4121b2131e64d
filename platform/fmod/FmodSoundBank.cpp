/*
 * Reads and writes the sound-bank container through plain byte buffers. Parsing runs in two steps:
 * the header gives the sub-sound count, and that count then bounds the walk over the table. The
 * two steps can be called apart with the container's total size, so the sample data need not be in
 * memory. ParseSoundBank runs both over a complete buffer, and WriteSoundBank builds the same
 * layout in the opposite direction. Nothing is kept between calls.
 */
#include "platform/fmod/FmodSoundBank.h"
#include <cstring>

namespace FMOD
{
namespace
{
// The value is built from single bytes, so neither the host's byte order nor the alignment of p
// matters: 28 01 00 00 in hex gives 0x128, or 296.
uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t Read64(const uint8_t* p) { return uint64_t(Read32(p)) | uint64_t(Read32(p + 4)) << 32; }
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void Put64(std::vector<uint8_t>& out, uint64_t v)
{
    Put32(out, uint32_t(v));
    Put32(out, uint32_t(v >> 32));
}
} // namespace

int SoundFormatBytes(SOUND_FORMAT format)
{
    switch (format)
    {
    case SOUND_FORMAT_PCM8: return 1;
    case SOUND_FORMAT_PCM16: return 2;
    case SOUND_FORMAT_PCM24: return 3;
    case SOUND_FORMAT_PCM32:
    case SOUND_FORMAT_PCMFLOAT: return 4;
    default: return 0;
    }
}

RESULT ParseSoundBankHeader(const uint8_t* header, size_t headerSize, uint64_t totalSize, uint32_t* count)
{
    if (header == nullptr || count == nullptr || headerSize < kSoundBankHeaderSize || totalSize < kSoundBankHeaderSize)
        return ERR_FORMAT;
    if (std::memcmp(header, "QSBK", 4) != 0 || Read32(header + 4) != 1 || Read32(header + 12) != 0)
        return ERR_FORMAT;
    const uint32_t n = Read32(header + 8);
    if (n < 1 || n > kSoundBankMaxSubSounds)
        return ERR_FORMAT;
    // The subtraction cannot wrap because totalSize was checked above, and the product is taken in
    // 64 bits. With 3 sub-sounds the table needs 120 bytes, so a container under 136 bytes is
    // refused.
    if (uint64_t(n) * kSoundBankEntrySize > totalSize - kSoundBankHeaderSize)
        return ERR_FORMAT;
    *count = n;
    return OK;
}

RESULT ParseSoundBankEntries(const uint8_t* table, size_t tableSize, uint32_t count, uint64_t totalSize,
                             SoundBankEntry* entries)
{
    if (table == nullptr || entries == nullptr || uint64_t(count) * kSoundBankEntrySize > tableSize)
        return ERR_FORMAT;
    const uint64_t dataStart = kSoundBankHeaderSize + uint64_t(count) * kSoundBankEntrySize;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* p = table + size_t(i) * kSoundBankEntrySize;
        SoundBankEntry e;
        const uint32_t format = Read32(p);
        const uint32_t channels = Read32(p + 4);
        const uint32_t rate = Read32(p + 8);
        e.frames = Read32(p + 12);
        e.loopStart = Read32(p + 16);
        e.loopEnd = Read32(p + 20);
        e.dataOffset = Read64(p + 24);
        e.dataSize = Read64(p + 32);
        // MPEG sub-sounds keep their frames compressed: only their data size is checked.
        const bool mpeg = format == SOUND_FORMAT_MPEG;
        // The raw number is compared before the cast, so only values up to PCMFLOAT reach
        // SoundFormatBytes; larger ones get 0 and pass only if they are MPEG.
        const int bytes = format <= SOUND_FORMAT_PCMFLOAT ? SoundFormatBytes(SOUND_FORMAT(format)) : 0;
        if ((bytes == 0 && !mpeg) || (mpeg && e.dataSize == 0) || channels < 1 || channels > 32 || rate < 1 || rate > 768000)
            return ERR_FORMAT;
        // The size is compared with what remains after the offset. Adding offset and size instead
        // could wrap in 64 bits and let a huge entry through.
        if (e.dataOffset < dataStart || e.dataOffset > totalSize || e.dataSize > totalSize - e.dataOffset)
            return ERR_FORMAT;
        // This product cannot overflow: 32-bit frames times at most 32 channels times 4 bytes
        // stays below 2^39.
        if (!mpeg && uint64_t(e.frames) * channels * uint64_t(bytes) > e.dataSize)
            return ERR_FORMAT;
        // An empty sound keeps a loop end of 0 rather than wrapping to the largest number; 1000
        // frames give 999.
        if (e.loopStart == 0 && e.loopEnd == 0)
            e.loopEnd = e.frames > 0 ? e.frames - 1 : 0;
        else if (e.loopStart > e.loopEnd || e.loopEnd >= e.frames)
            return ERR_FORMAT;
        e.format = SOUND_FORMAT(format);
        e.channels = int(channels);
        e.frequency = int(rate);
        entries[i] = e;
    }
    return OK;
}

RESULT ParseSoundBank(const uint8_t* data, size_t size, std::vector<SoundBankEntry>* entries)
{
    uint32_t count = 0;
    if (RESULT result = ParseSoundBankHeader(data, size, size, &count))
        return result;
    std::vector<SoundBankEntry> parsed(count);
    if (RESULT result = ParseSoundBankEntries(data + kSoundBankHeaderSize, size - kSoundBankHeaderSize, count, size,
                                              parsed.data()))
        return result;
    // A null entries only validates. The swap comes last, so a failed parse leaves the caller's
    // list as it was.
    if (entries != nullptr)
        entries->swap(parsed);
    return OK;
}

std::vector<uint8_t> WriteSoundBank(const std::vector<SoundBankPart>& parts)
{
    std::vector<uint8_t> out = {'Q', 'S', 'B', 'K'};
    Put32(out, 1);
    Put32(out, uint32_t(parts.size()));
    Put32(out, 0);
    // Sample data starts right after the table and is packed without gaps: for two parts the first
    // offset is 16 + 80 = 96, and if that part holds 100 bytes the second starts at 196. The data
    // loop below must keep the same order of parts.
    uint64_t offset = kSoundBankHeaderSize + uint64_t(parts.size()) * kSoundBankEntrySize;
    for (const SoundBankPart& part : parts)
    {
        Put32(out, uint32_t(part.entry.format));
        Put32(out, uint32_t(part.entry.channels));
        Put32(out, uint32_t(part.entry.frequency));
        Put32(out, part.entry.frames);
        Put32(out, part.entry.loopStart);
        Put32(out, part.entry.loopEnd);
        Put64(out, offset);
        Put64(out, part.bytes.size());
        offset += part.bytes.size();
    }
    for (const SoundBankPart& part : parts)
        out.insert(out.end(), part.bytes.begin(), part.bytes.end());
    return out;
}
} // namespace FMOD
