#pragma once
// Our sound-bank container (sound type 8): one file holding sub-sounds.
//
// Layout, every number little-endian:
//   0   char[4]  "QSBK"
//   4   uint32   version, 1
//   8   uint32   sub-sound count, 1 to 65536
//   12  uint32   0 (reserved)
//   16  count entries of 40 bytes:
//       0  uint32  format (SOUND_FORMAT: 1 PCM8, 2 PCM16, 3 PCM24, 4 PCM32, 5 PCMFLOAT,
//                  10 MPEG: the data is an MPEG file, decoded as it plays)
//       4  uint32  channels, 1 to 32
//       8  uint32  sample rate in Hz, 1 to 768000
//       12 uint32  length in PCM frames
//       16 uint32  loop start, PCM frame
//       20 uint32  loop end, PCM frame (inclusive); 0 and 0: the whole sound
//       24 uint64  data offset from the start of the container
//       32 uint64  data size in bytes (at least length x channels x bytes per sample)
//   then the sub-sounds' interleaved samples.
// Every count, rate, length and offset is checked against the bytes present
// before anything is sized from it.
#include "platform/fmod/Fmod.h"
#include <cstddef>
#include <cstdint>
#include <vector>

namespace FMOD
{
struct SoundBankEntry
{
    SOUND_FORMAT format = SOUND_FORMAT_NONE;
    int channels = 0;
    int frequency = 0;
    uint32_t frames = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint64_t dataOffset = 0;
    uint64_t dataSize = 0;
};

enum : uint32_t
{
    kSoundBankHeaderSize = 16,
    kSoundBankEntrySize = 40,
    kSoundBankMaxSubSounds = 65536,
};

// Bytes of one sample of a PCM format; 0 for any other format.
int SoundFormatBytes(SOUND_FORMAT format);

// The sub-sound count of a header (16 bytes) of a container of totalSize
// bytes; ERR_FORMAT when the header is not ours or its table cannot fit.
RESULT ParseSoundBankHeader(const uint8_t* header, size_t headerSize, uint64_t totalSize, uint32_t* count);
// The entries of a table of count x 40 bytes; ERR_FORMAT for an entry that
// lies about its shape or reaches past the container.
RESULT ParseSoundBankEntries(const uint8_t* table, size_t tableSize, uint32_t count, uint64_t totalSize,
                             SoundBankEntry* entries);
// Both, over a whole container in memory.
RESULT ParseSoundBank(const uint8_t* data, size_t size, std::vector<SoundBankEntry>* entries);

// A container of the given sub-sounds, each with its sample bytes (of its
// format, channels and length); offsets and sizes are filled in.
struct SoundBankPart
{
    SoundBankEntry entry;
    std::vector<uint8_t> bytes;
};
std::vector<uint8_t> WriteSoundBank(const std::vector<SoundBankPart>& parts);
} // namespace FMOD
